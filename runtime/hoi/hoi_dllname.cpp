// The module name of a DLL name as the runtime's modules give it.
#include <cstring>
#include <string>

#include "veq/hoi_dllname.h"
#include "veq/osd.h"

extern "C" {

const char *hoi_dllname(const char *given, char *out) {
  std::string name(given ? given : "", given ? strnlen(given, HOI_DLLNAME_MAX) : 0);
  if (size_t pos = name.find("$$"); pos != std::string::npos) name.replace(pos, 2, osd_platform());
  if (name.size() > HOI_DLLNAME_MAX) name.resize(HOI_DLLNAME_MAX);
  std::memcpy(out, name.c_str(), name.size() + 1);
  return out;
}

}  // extern "C"
