// Forwarders of the text-unit conversions.
#include "veq/bind_unit.h"

extern "C" {

const char *com_stunit(int mode, const char *pos, const char *last, char *out, uint16_t size) {
  return comstunit(comGetDllHandle(), mode, pos, last, out, size);
}

char *com_wnts(const COM_CELL *cells, int32_t size, int32_t *length) {
  return comwnts(comGetDllHandle(), cells, size, length);
}

}  // extern "C"
