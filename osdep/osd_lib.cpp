// Modules loaded by name: the system's library names ("veqged$$",
// "VEQBAMP2.DLL", "C:\LIB\A.DLL") on the kernel's module loader.
//
// A bare name goes to the loader as it stands (it applies the platform code,
// drops the extension and searches VEQ_LIBPATH). A name with a directory or
// a drive is a path of the system: its first "$$" is given the platform code
// and the path is mapped (osd_path_map); that very file is loaded, with its
// extension. The module handle is the loader's module object.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "osd_int.h"
#include "veq/kernel/module.h"

namespace kn = veq::kernel;

namespace {

bool isPath(const char *name) {
  return std::strpbrk(name, "\\/") || (name[0] && name[1] == ':');
}

}  // namespace

extern "C" {

OSD_HMODULE osd_lib_load(const char *name) {
  if (!name || !*name) return nullptr;
  std::string file = name;
  if (isPath(name)) {
    for (char &c : file)
      if (c == '\\') c = '/';
    // With a '/' the loader's rule only gives "$$" the platform code.
    file = osdi::mapPath(kn::module_file_name(file).c_str());
    if (file.find('/') == std::string::npos) file = "./" + file;
  }
  auto *mod = new (std::nothrow) kn::module;
  if (!mod) return nullptr;
  if (kn::module::load(file, *mod) != kn::err::ok) {
    delete mod;
    return nullptr;
  }
  return mod;
}

void *osd_lib_getFunc(OSD_HMODULE mod, const char *name) {
  if (!mod || !name) return nullptr;
  return static_cast<kn::module *>(mod)->symbol(name);
}

int osd_lib_free(OSD_HMODULE mod) {
  if (!mod) return EINVAL;
  auto *m = static_cast<kn::module *>(mod);
  kn::err e = m->unload();
  delete m;
  return e == kn::err::ok ? 0 : EIO;
}

}  // extern "C"
