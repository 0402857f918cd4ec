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
  int formNo;  // form whose section built it from an action list, -1 none
};

namespace {

std::vector<std::unique_ptr<SKH_BAR>> &bars() {
  static std::vector<std::unique_ptr<SKH_BAR>> list;
  return list;
}

// The registered bar's place in the list; end() for none (or null).
std::vector<std::unique_ptr<SKH_BAR>>::iterator registered(SKH_BAR *bar) {
  auto &list = bars();
  if (bar == nullptr) return list.end();
  return std::find_if(list.begin(), list.end(), [bar](const auto &b) { return b.get() == bar; });
}

}  // namespace

extern "C" {

int skh_qins(int kind, const char *set, const char *directory, SKH_BAR **bar) {
  if (bar != nullptr) *bar = nullptr;
  try {
    auto b = std::make_unique<SKH_BAR>(SKH_BAR{kind, set ? set : "", directory ? directory : "", -1});
    bars().push_back(std::move(b));
  } catch (const std::bad_alloc &) {
    return 51;
  }
  if (bar != nullptr) *bar = bars().back().get();
  return 0;
}

int skh_qdel(SKH_BAR *bar) {
  const auto it = registered(bar);
  if (it == bars().end()) return 95;
  bars().erase(it);
  return 0;
}

int skh_qcount(void) { return static_cast<int>(bars().size()); }

int skh_qrepl(int number, const char *set, const char *directory, SKH_BAR *bar) {
  if (registered(bar) == bars().end()) return 95;
  try {
    bar->kind = number;
    bar->set = set ? set : "";
    bar->directory = directory ? directory : "";
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

int skh_gact(void *, int formNo, int, int, const char *directory, const char *actions, SKH_BAR **bar) {
  const int rc = skh_qins(-1, actions, directory, bar);
  if (rc == 0 && bar != nullptr && *bar != nullptr) (*bar)->formNo = formNo;
  return rc;
}

int skh_qfno(int formNo) {
  auto &list = bars();
  std::erase_if(list, [formNo](const auto &b) { return b->formNo == formNo; });
  return 0;
}

const char *skh_qname(SKH_BAR *bar) {
  return registered(bar) != bars().end() ? bar->set.c_str() : nullptr;
}

}  // extern "C"
