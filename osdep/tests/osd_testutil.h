// Helpers of the operating-system layer tests (and of the libraries' tests
// built on it): a private scratch directory under the test's run directory,
// whole-file reads and writes, and a context with its own VEQ_EXTPATH.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "veq/com.h"
#include "veq/env.h"

namespace osdtest {

// A new empty directory under $VEQ_RUNDIR (made when missing), removed with
// its contents when the object goes.
class Scratch {
 public:
  Scratch() {
    const char *run = std::getenv("VEQ_RUNDIR");
    std::filesystem::path base = run && *run ? run : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    std::string tmpl = (base / "osdXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string &dir() const { return dir_; }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

inline void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A context whose environment holds VEQ_EXTPATH.
class ExtPathCtx {
 public:
  explicit ExtPathCtx(const std::string &list) {
    ctx_ = comxOpenDll();
    comOpenAll(ctx_);
    compenv(ctx_, "VEQ_EXTPATH", list.c_str());
  }
  ~ExtPathCtx() {
    comCloseAll(ctx_);
    comxCloseDll(ctx_);
  }
  ExtPathCtx(const ExtPathCtx &) = delete;
  ExtPathCtx &operator=(const ExtPathCtx &) = delete;
  COM_DLL *get() const { return ctx_; }

 private:
  COM_DLL *ctx_;
};

}  // namespace osdtest
