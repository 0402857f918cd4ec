// Forwarders of the tagged-list-text conversions.
#include "veq/bind_lstx.h"

extern "C" {

int com_li2a(const char *text, COM_LIST **list) { return comli2a(comGetDllHandle(), text, list); }

int com_li2ax(const char *text, COM_LIST **list, char *firstLine, int size) {
  return comli2ax(comGetDllHandle(), text, list, firstLine, size);
}

int com_a2li(const COM_LIST *list, int mode, char **text) { return coma2li(comGetDllHandle(), list, mode, text); }

}  // extern "C"
