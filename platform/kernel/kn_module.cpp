// Modules loaded by the system's names (see module.h for the name rule).
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "kn_internal.h"
#include "veq/kernel/module.h"

namespace veq::kernel {

namespace {

thread_local std::string t_error;

// The libraries whose veq_module_init has run (by their dlopen handle): a
// library that came in linked to the program or to another library is
// initialised at its first load by name, once per process.
// Never destroyed: modules held in static objects are unloaded after the
// other statics are gone.
std::mutex &init_lock() {
  static auto *lock = new std::mutex;
  return *lock;
}
std::set<void *> &initialised() {
  static auto *handles = new std::set<void *>;
  return *handles;
}

bool is_file(const std::string &p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// $VEQROOT, else the directory above the running program's bin/.
std::string veq_root() {
  if (const char *r = std::getenv("VEQROOT"); r && *r) return r;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<std::size_t>(n));
  auto s = exe.rfind('/');
  if (s == std::string::npos) return {};
  std::string dir = exe.substr(0, s);
  s = dir.rfind('/');
  return s == std::string::npos ? std::string() : dir.substr(0, s);
}

}  // namespace

std::vector<std::string> module_search_dirs() {
  std::vector<std::string> dirs;
  const char *lp = std::getenv("VEQ_LIBPATH");
  std::string list = lp && *lp ? std::string(lp) : veq_root() + "/lib";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(";:", start);
    if (end == std::string::npos) end = list.size();
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

namespace {

bool has_so_suffix(std::string_view n) {
  return (n.size() > 3 && n.substr(n.size() - 3) == ".so") ||
         n.find(".so.") != std::string_view::npos;
}

// dlsym also searches the libraries a module depends on; an entry point
// counts only when the module itself defines it.
void *own_symbol(void *handle, const std::string &name) {
  void *p = dlsym(handle, name.c_str());
  if (!p) return nullptr;
  link_map *lm = nullptr;
  Dl_info info{};
  if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !dladdr(p, &info)) return p;
  if (info.dli_fbase == reinterpret_cast<void *>(lm->l_addr)) return p;
  if (info.dli_fname && lm->l_name && std::strcmp(info.dli_fname, lm->l_name) == 0) return p;
  return nullptr;
}

}  // namespace

std::string module_file_name(std::string_view name) {
  std::string n(name);
  // 1. The first '$', when doubled and followed by the end or a '.'.
  auto d = n.find('$');
  if (d != std::string::npos && d + 1 < n.size() && n[d + 1] == '$' &&
      (d + 2 == n.size() || n[d + 2] == '.'))
    n.replace(d, 2, platform_code);
  // 2., 3. A path or a file name stays.
  if (n.find('/') != std::string::npos || has_so_suffix(n)) return n;
  // 4. A module name: no extension, lower case, lib...so.
  if (auto dot = n.rfind('.'); dot != std::string::npos) n.erase(dot);
  for (char &ch : n)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return "lib" + n + ".so";
}

module::~module() { unload(); }

module::module(module &&o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)), path_(std::move(o.path_)) {}

module &module::operator=(module &&o) noexcept {
  if (this != &o) {
    unload();
    handle_ = std::exchange(o.handle_, nullptr);
    path_ = std::move(o.path_);
  }
  return *this;
}

err module::load(std::string_view name, module &out) {
  t_error.clear();
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return detail::fail(err::invalid);
  std::string file = module_file_name(name);
  std::string path;
  if (file.find('/') != std::string::npos) {
    if (!is_file(file)) {
      t_error = file + ": no such file";
      return detail::fail(err::not_found, ENOENT);
    }
    path = file;
  } else {
    for (const auto &dir : module_search_dirs()) {
      std::string cand = dir + "/" + file;
      if (is_file(cand)) {
        path = std::move(cand);
        break;
      }
    }
    if (path.empty()) path = file;  // the system's search path
  }

  // veq_module_init runs once per process, at the first load by name:
  // when the library comes in now, and also when it came in linked.
  void *already = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (already) dlclose(already);
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char *msg = dlerror();
    t_error = msg ? msg : "cannot load";
    if (path.find('/') == std::string::npos &&
        t_error.find("No such file") != std::string::npos)
      return detail::fail(err::not_found, ENOENT);
    return detail::fail(err::io);
  }
  {
    std::lock_guard<std::mutex> lock(init_lock());
    bool due = !already || initialised().count(h) == 0;
    if (due) {
      if (auto init = reinterpret_cast<veq_module_init_fn>(own_symbol(h, "veq_module_init"))) {
        if (int rc = init(); rc != 0) {
          t_error = path + ": veq_module_init refused the load (" + std::to_string(rc) + ")";
          initialised().erase(h);
          dlclose(h);
          return detail::fail(err::refused);
        }
      }
      initialised().insert(h);
    }
  }
  module m;
  m.handle_ = h;
  m.path_ = std::move(path);
  out = std::move(m);
  return err::ok;
}

void *module::symbol(std::string_view name) const {
  if (!handle_ || name.empty()) return nullptr;
  std::string n(name);
  if (void *p = own_symbol(handle_, n)) return p;
  return own_symbol(handle_, "_" + n);
}

void *module::symbol(uint32_t ordinal) const {
  if (!handle_ || ordinal == 0) return nullptr;
  auto *table = static_cast<const veq_ordinal *>(own_symbol(handle_, "veq_ordinals"));
  for (; table && table->ordinal != 0; ++table)
    if (table->ordinal == ordinal) return table->address;
  return nullptr;
}

err module::unload() {
  if (!handle_) return err::ok;
  void *h = handle_;
  int rc = dlclose(h);
  handle_ = nullptr;
  {
    // A library that left the process is initialised again when it comes
    // back.
    std::lock_guard<std::mutex> lock(init_lock());
    if (void *still = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
      dlclose(still);
    else
      initialised().erase(h);
  }
  path_.clear();
  if (rc != 0) {
    const char *msg = dlerror();
    t_error = msg ? msg : "cannot unload";
    return detail::fail(err::io);
  }
  return err::ok;
}

std::string module_last_error() { return t_error; }

}  // namespace veq::kernel
