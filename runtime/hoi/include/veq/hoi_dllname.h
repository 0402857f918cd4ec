// DLL names of the runtime's modules (creator DLLs, plug-in controls): the
// name cut to 255 characters with its first "$$" replaced by the platform
// code ("p2"), so "veqged$$" names the module veqgedp2.
#pragma once

#include <cstddef>

inline constexpr size_t HOI_DLLNAME_MAX = 255;

extern "C" {

// Writes the module name into out (HOI_DLLNAME_MAX + 1 bytes); returns out.
const char *hoi_dllname(const char *given, char *out);

}  // extern "C"
