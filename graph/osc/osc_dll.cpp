// The resources of a module, from its resource file read as data.
//
// Bitmap name table: raw-data resource 999 of the module, a sequence of
// entries, each a u16 bitmap number (little-endian) followed directly by the
// bitmap's name and a NUL; it ends at the end of the resource or at an entry
// whose number is 0. An entry cut short by the end of the resource ends it.
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/osc.h"

namespace {

constexpr uint16_t kRawData = 9, kBitmap = 2, kNameTable = 999;

}  // namespace

oscDll::oscDll(const char *name) {
  if (!name) return;
  size_t n = std::strlen(name);
  name_ = static_cast<char *>(bclObject::operator new[](n + 1));
  if (name_) std::memcpy(name_, name, n + 1);
  // The module is named up to its first '.'.
  std::string module(name, std::strcspn(name, "."));
  loaded_ = used_ = osd_res_open(comGetDllHandle(), module.c_str());
}

oscDll::oscDll(uint32_t module) : given_(module) {}

oscDll::~oscDll() {
  bclObject::operator delete[](name_);
  osd_res_close(loaded_);
}

uint16_t oscDll::GetBinData(const char *name) const {
  uint32_t len = 0;
  auto *t = static_cast<const uint8_t *>(osd_res_data(used_, kRawData, kNameTable, &len));
  if (!t || !name) return 0;
  for (uint32_t pos = 0; len - pos > 2;) {
    uint16_t number = static_cast<uint16_t>(t[pos] | t[pos + 1] << 8);
    if (number == 0) return 0;
    const char *text = reinterpret_cast<const char *>(t + pos + 2);
    const void *nul = std::memchr(text, 0, len - pos - 2);
    if (!nul) return 0;
    if (std::strcmp(text, name) == 0) return number;
    pos += 2 + static_cast<uint32_t>(static_cast<const char *>(nul) - text) + 1;
  }
  return 0;
}

PM_HBM oscDll::GetBitmap(uint16_t number) const {
  uint32_t len = 0;
  const void *data = osd_res_data(used_, kBitmap, number, &len);
  return data ? pm_gpiLoadBitmapBmp(data, len) : 0;
}

BCLBOOL oscDll::StringCompare(const char *a, const char *b) const {
  if (!a || !b) return 0;
  while (*a && *a == *b && *a != '.') {
    ++a;
    ++b;
  }
  return *a == *b || (*a == '.' && *b == '\0') || (*a == '\0' && *b == '.');
}

BCLBOOL oscDll::Equal(const char *name) const { return name && name_ ? StringCompare(name, name_) : 0; }
