// Soft-key bars: insert and delete, in their least form (veq/skh.h).
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "veq/skh.h"

struct SKH_BAR {
  int kind;
  std::string set;
  std::string directory;
};

namespace {

std::vector<std::unique_ptr<SKH_BAR>> &bars() {
  static std::vector<std::unique_ptr<SKH_BAR>> list;
  return list;
}

}  // namespace

extern "C" {

int skh_qins(int kind, const char *set, const char *directory, SKH_BAR **bar) {
  if (bar != nullptr) *bar = nullptr;
  try {
    auto b = std::make_unique<SKH_BAR>(SKH_BAR{kind, set ? set : "", directory ? directory : ""});
    bars().push_back(std::move(b));
  } catch (const std::bad_alloc &) {
    return 51;
  }
  if (bar != nullptr) *bar = bars().back().get();
  return 0;
}

int skh_qdel(SKH_BAR *bar) {
  auto &list = bars();
  auto it = std::find_if(list.begin(), list.end(), [bar](const auto &b) { return b.get() == bar; });
  if (bar == nullptr || it == list.end()) return 95;
  list.erase(it);
  return 0;
}

int skh_qcount(void) { return static_cast<int>(bars().size()); }

const char *skh_qname(SKH_BAR *bar) {
  auto &list = bars();
  auto it = std::find_if(list.begin(), list.end(), [bar](const auto &b) { return b.get() == bar; });
  return bar != nullptr && it != list.end() ? bar->set.c_str() : nullptr;
}

}  // extern "C"
