// Code-page translation of the window manager: 8-bit texts from one PC or
// ANSI code page to another, for the code pages that have no fixed tables
// in the operating-system layer.
//
// Code pages are given by number (437, 850, 852, 1252, 819 for ISO 8859-1,
// ...). A character that the target code page does not have cannot be
// translated; the callers decide what stands in for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/api.h"

extern "C" {

// Translates one character: 1 with *out set, 0 when either code page is
// unknown or the target has no such character.
VEQ_API int pm_cpTranslateChar(uint32_t cpFrom, uint32_t cpTo, unsigned char ch,
                               unsigned char *out);

}  // extern "C"
