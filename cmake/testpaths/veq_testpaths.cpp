// The roots behind veq_tree_path: the only test source compiled with an
// absolute folder in its compile line.
#include "veq_testpaths.h"

#include <mutex>
#include <set>
#include <string>

const char *veq_tree_path(const char *rel) {
  static std::mutex lock;
  static std::set<std::string> kept;  // returned texts stay valid
  const std::string full = std::string(VEQ_SOURCE_ROOT) + "/" + rel;
  std::lock_guard<std::mutex> g(lock);
  return kept.insert(full).first->c_str();
}
