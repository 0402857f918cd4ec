// Loading of the X11 back end: libveqpmx11.so, looked for in the folder of
// libveqpm.so itself (the staged lib/ folder, or the installed one), so any
// copy of the tree finds its own plug-in. It is loaded once, with its
// symbols kept to itself (RTLD_LOCAL), and never unloaded: the back end's
// reading thread and exit handler live in it.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "pm_internal.h"

namespace veq::pm {
namespace {

// Opened by hand, not through its first-use pointers: a plug-in that cannot
// be loaded is a reason to run headless, not to end the process.
kn_lazy_lib plugin{"libveqpmx11.so", true};

const back_calls kCalls = {&back_mouse, &back_key,      &back_configure,
                           &back_close, &back_activate, &back_expose};

}  // namespace

std::unique_ptr<backend> x11_load(std::string &error) {
  static std::once_flag once;
  static x11_entry entry = nullptr;
  static std::string load_error;
  std::call_once(once, [] {
    const std::string path = kn_lazyPath(plugin);
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char *e = dlerror();
      load_error = e ? e : path + ": cannot be loaded";
      return;
    }
    entry = reinterpret_cast<x11_entry>(dlsym(h, PM_X11_ENTRY));
    if (!entry) load_error = path + ": no entry point " PM_X11_ENTRY;
  });
  if (!entry) {
    error = load_error;
    return nullptr;
  }
  return std::unique_ptr<backend>(entry(&kCalls, &error));
}

}  // namespace veq::pm
