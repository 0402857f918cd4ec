// Binding-library forwarders of the text-unit conversions of veqcomp2
// (veq/com_unit.h): the module's own context added.
#pragma once

#include <cstdint>

#include "veq/bind.h"
#include "veq/com_unit.h"

extern "C" {

const char *com_stunit(int mode, const char *pos, const char *last, char *out, uint16_t size);
char *com_wnts(const COM_CELL *cells, int32_t size, int32_t *length);

}  // extern "C"
