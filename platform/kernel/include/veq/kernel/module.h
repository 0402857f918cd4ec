// Modules (shared libraries) loaded by the names the system uses.
//
// Name rule (module_file_name):
//   1. Platform code: find the first '$'; when the next character is also '$'
//      and the one after is the end of the name or a '.', those two '$'
//      become the platform code "p2". Only that first "$$" is replaced:
//      "veqged$$" -> "veqgedp2", "veqtbi$$.dll" -> "veqtbip2.dll", while
//      "a$$b" and "a$b$$" stay as they are.
//   2. A name with a '/' is a path: that very file is loaded (callers map
//      the system's "\" paths and drive letters before).
//   3. A bare name that ends in ".so" or holds ".so." is a file name.
//   4. Any other bare name loses its extension (from the last '.') and is
//      lower-cased: "NAME", "NAME.DLL" -> "libname.so".
// A bare file name is looked for in each directory of VEQ_LIBPATH (';' or
// ':' separated; default $VEQROOT/lib, VEQROOT defaulting to the directory
// above the running program's bin/), then along the system's library search
// path. Loading uses dlopen(RTLD_NOW | RTLD_LOCAL).
//
// Entry points are looked up as named, then with a leading '_'. A library
// that exports by ordinal has the table `veq_ordinals` (below). A library may
// export `int veq_module_init(void)`: it is called once per process, at the
// library's first load by name (also when the library came in before,
// linked to the program or to another library; again after it left the
// process), and a result other than 0 refuses the load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veq/kernel/base.h"

extern "C" {
// One entry of a library's `veq_ordinals` table; the table ends with an
// entry of ordinal 0. In C++ declare the table `extern` before defining
// it (a const array has internal linkage otherwise):
//   VEQ_API extern const veq_ordinal veq_ordinals[];
//   const veq_ordinal veq_ordinals[] = {{1, (void *)&fn}, {0, nullptr}};
struct veq_ordinal {
  uint32_t ordinal;
  void *address;
};
typedef int (*veq_module_init_fn)(void);
}

namespace veq::kernel {

inline constexpr std::string_view platform_code = "p2";

// Steps 1 to 4 of the name rule: the path or file name to load.
VEQ_API std::string module_file_name(std::string_view name);
// The directories of VEQ_LIBPATH in which a bare file name is looked for,
// in order (the system's own search path comes after them).
VEQ_API std::vector<std::string> module_search_dirs();

class VEQ_API module {
 public:
  module() = default;
  ~module();  // dlclose
  module(module &&) noexcept;
  module &operator=(module &&) noexcept;
  module(const module &) = delete;
  module &operator=(const module &) = delete;

  // not_found: no such file; refused: veq_module_init said no; io: the
  // loader failed (module_last_error() has its text); invalid: empty name.
  static err load(std::string_view name, module &out);
  // The export `name`, else `_name`; nullptr when neither exists.
  void *symbol(std::string_view name) const;
  // The address for `ordinal` in veq_ordinals; nullptr when none.
  void *symbol(uint32_t ordinal) const;
  bool loaded() const { return handle_ != nullptr; }
  const std::string &path() const { return path_; }
  void *native_handle() const { return handle_; }
  // Unloads now; ok, io.
  err unload();

 private:
  void *handle_ = nullptr;
  std::string path_;
};

// The loader's text for the last failed load on this thread.
VEQ_API std::string module_last_error();

}  // namespace veq::kernel
