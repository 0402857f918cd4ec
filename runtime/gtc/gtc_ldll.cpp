// Loading the plug-in DLLs, looking up their procedures, and the names of
// the controls' application objects.
#include <cctype>
#include <cstring>
#include <string>

#include "veq/gtc_rt.h"
#include "veq/hoi_dllname.h"

namespace {

// The entry of a name given with its leading '_': looked up without it,
// then with it.
void *lookup(OSD_HMODULE m, const char *name) {
  const char *bare = name[0] == '_' ? name + 1 : name;
  if (void *p = osd_lib_getFunc(m, bare)) return p;
  return osd_lib_getFunc(m, name);
}

}  // namespace

extern "C" {

int gtc_ldll(const char *name, OSD_HMODULE *module, const char *const *names, int count, void **entries) {
  if (!module) return 2;
  if (*module) return 0;
  if (!name || !*name) return 2;
  char work[HOI_DLLNAME_MAX + 1];
  OSD_HMODULE m = osd_lib_load(hoi_dllname(name, work));
  if (!m) return 2;
  for (int i = 0; i < count; ++i) {
    entries[i] = lookup(m, names[i]);
    if (!entries[i]) {
      osd_lib_free(m);
      for (int j = 0; j < count; ++j) entries[j] = nullptr;
      return 3;
    }
  }
  *module = m;
  return 0;
}

void gtc_fdll(OSD_HMODULE *module) {
  if (module && *module) {
    osd_lib_free(*module);
    *module = nullptr;
  }
}

int gtc_proc(GTC_OBJ *obj, int which, const char *name, void **entry) {
  if (entry) *entry = nullptr;
  if (!obj || !name) return 2;
  OSD_HMODULE m = which == 0 ? obj->ctlModule : obj->frmModule;
  if (!m) return 2;
  std::string n = name[0] == '_' ? std::string(name) : "_" + std::string(name, strnlen(name, 59));
  void *p = lookup(m, n.c_str());
  if (entry) *entry = p;
  return p ? 0 : 3;
}

int gtc_objname(const char *name, char *part, char *object, int size) {
  if (!name || !part || !object || size <= 0) return 4;
  std::string n = name, a, b;
  bool path = n[0] == '\\' || (n.size() >= 3 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':' &&
                               n[2] == '\\');
  if (path) {
    size_t slash = n.rfind('\\');
    std::string last = n.substr(slash + 1);
    if (last.empty()) return 4;
    a = n.substr(0, slash);
    b = last.substr(0, last.find('.'));  // the extension is dropped
    if (b.empty()) return 4;
  } else {
    size_t dot = n.find('.');
    if (dot == std::string::npos) return 4;
    a = n.substr(0, dot);
    b = n.substr(dot + 1);
  }
  if (a.size() >= static_cast<size_t>(size) || b.size() >= static_cast<size_t>(size)) return 4;
  std::memcpy(part, a.c_str(), a.size() + 1);
  std::memcpy(object, b.c_str(), b.size() + 1);
  return 0;
}

}  // extern "C"
