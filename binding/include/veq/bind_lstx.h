// Binding-library forwarders of the tagged-list-text conversions of
// veqcomp2 (veq/com_lstx.h): the module's own context added.
#pragma once

#include "veq/bind.h"
#include "veq/com_lstx.h"

extern "C" {

int com_li2a(const char *text, COM_LIST **list);
int com_li2ax(const char *text, COM_LIST **list, char *firstLine, int size);
int com_a2li(const COM_LIST *list, int mode, char **text);

}  // extern "C"
