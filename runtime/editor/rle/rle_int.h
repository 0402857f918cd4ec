// Ruler section editor: helpers shared by its modules.
#pragma once

#include <string>

#include "veq/rle.h"

struct VTH_LS;

namespace rle {

constexpr uint16_t kData = 0xD41A;  // a ruler's sub-buffer in data and page descriptions

Rle_Sect *rec(SSM_SD *sd);
// The list window of a shown section, or null.
VTH_LS *win(SSM_SD *sd);
// Sets the drawing attribute of a shown section's window.
void attr(SSM_SD *sd, uint32_t value);
// The start rulers when there are none yet.
void ensure();
// Gives the section a width (through the page when it has one).
void narrow(SSM_SD *sd, int to);
// A text item (bounded by the item): false when missing.
bool readText(TLV_ADM *buf, uint16_t type, const char *name, std::string *out);

}  // namespace rle
