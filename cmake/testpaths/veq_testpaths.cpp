// The source root behind veq_tree_path. Test programs are built into the
// build folder's tests/ (veq_tests in cmake/Veq.cmake); VEQ_ROOT_FROM_TESTS
// is the way from there to the source root, the same text in every clone
// whose build folder sits at the same place in it, so this file too is
// served by the compiler cache. The program's own place comes from
// /proc/self/exe.
#include "veq_testpaths.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace {

std::string findRoot() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path root = fs::weakly_canonical(exe.parent_path() / VEQ_ROOT_FROM_TESTS, ec);
  if (!root.has_filename()) root = root.parent_path();  // no trailing '/'
  if (ec || !fs::exists(root / "cmake/testpaths/veq_testpaths.h")) {
    std::fprintf(stderr, "%s: not in the build folder's tests/, cannot find the source tree\n", exe.c_str());
    std::abort();
  }
  return root.string();
}

}  // namespace

const char *veq_tree_path(const char *rel) {
  static std::mutex lock;
  static std::set<std::string> kept;  // returned texts stay valid
  std::lock_guard<std::mutex> g(lock);
  static const std::string root = findRoot();
  return kept.insert(root + "/" + rel).first->c_str();
}

const char *veq_short_path(const char *path) {
  namespace fs = std::filesystem;
  static std::mutex lock;
  static std::set<std::string> kept;
  std::lock_guard<std::mutex> g(lock);
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path dir = run && *run ? fs::path(run) : fs::temp_directory_path();
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "ln-%016zx", std::hash<std::string>{}(path));
  const std::string link = (dir / leaf).string();
  // Another case of the run folder may make the same link at the same time.
  if (::symlink(path, link.c_str()) != 0) {
    std::error_code ec;
    if (fs::read_symlink(link, ec) != fs::path(path)) {
      std::fprintf(stderr, "veq_short_path: %s cannot name %s\n", link.c_str(), path);
      std::abort();
    }
  }
  return kept.insert(link).first->c_str();
}
