// Soft-key bars: insert and delete, in their least form (veq/skh.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/vth_key.h"

struct SKH_BAR {
  int kind;
  std::string set;
  std::string directory;
  int formNo;  // form whose section built it from an action list, -1 none
  int level = 1;
  void *window = nullptr;
  int dialNo = 0;
  SKH_BAR *first = nullptr;          // the first bar of its action list, for a sub-bar
  std::vector<SKH_BAR *> subs;       // the sub-bars of a first bar, in list order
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
    auto b = std::make_unique<SKH_BAR>();
    b->kind = kind;
    b->set = set ? set : "";
    b->directory = directory ? directory : "";
    b->formNo = -1;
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
  // A first bar takes its sub-bars along; a sub-bar leaves its first bar.
  const std::vector<SKH_BAR *> subs = bar->subs;
  if (bar->first != nullptr) std::erase(bar->first->subs, bar);
  bars().erase(it);
  for (SKH_BAR *sub : subs) {
    sub->first = nullptr;
    skh_qdel(sub);
  }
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

int skh_gact(void *window, int formNo, int mode, int dialNo, const char *directory, const char *actions,
             SKH_BAR **bar) {
  if (bar == nullptr) return 0;
  // The bars made before: the first and its sub-bars, reloaded in place.
  std::vector<SKH_BAR *> old;
  if (*bar != nullptr && registered(*bar) != bars().end()) {
    old.push_back(*bar);
    old.insert(old.end(), (*bar)->subs.begin(), (*bar)->subs.end());
  } else {
    *bar = nullptr;
  }
  std::vector<SKH_AELEM> elems;
  try {
    const size_t most = actions != nullptr ? std::count(actions, actions + std::strlen(actions), ',') + 1 : 0;
    elems.resize(most);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  elems.resize(static_cast<size_t>(skh_alist(actions, directory, mode, vth_tbar_issoftkey(), elems.data(),
                                             static_cast<int>(elems.size()))));
  std::vector<SKH_BAR *> used;
  size_t reuse = 0;
  for (const SKH_AELEM &e : elems) {
    SKH_BAR *b = nullptr;
    if (reuse < old.size()) {
      b = old[reuse++];
      b->kind = e.kind;
      b->set = e.name;
      b->directory = e.directory;
    } else if (skh_qins(e.kind, e.name, e.directory, &b) != 0) {
      continue;  // a failed element is left out
    }
    b->level = e.level;
    b->window = window;
    b->formNo = formNo;
    b->dialNo = dialNo;
    used.push_back(b);
  }
  // Bars no element used go; the rest are the first and its sub-bars.
  for (size_t i = reuse; i < old.size(); ++i) {
    old[i]->subs.clear();
    if (old[i]->first != nullptr) std::erase(old[i]->first->subs, old[i]);
    old[i]->first = nullptr;
    skh_qdel(old[i]);
  }
  *bar = used.empty() ? nullptr : used[0];
  if (!used.empty()) {
    used[0]->first = nullptr;
    used[0]->subs.assign(used.begin() + 1, used.end());
    for (size_t i = 1; i < used.size(); ++i) {
      used[i]->first = used[0];
      used[i]->subs.clear();
    }
  }
  return 0;
}

int skh_qfno(int formNo) {
  auto &list = bars();
  for (auto &b : list)
    if (b->formNo != formNo && b->first != nullptr && b->first->formNo == formNo) b->first = nullptr;
  std::erase_if(list, [formNo](const auto &b) { return b->formNo == formNo; });
  for (auto &b : list) std::erase_if(b->subs, [formNo](SKH_BAR *s) { return s->formNo == formNo; });
  return 0;
}

int skh_qlevel(SKH_BAR *bar) { return registered(bar) != bars().end() ? bar->level : -1; }
int skh_qkind(SKH_BAR *bar) { return registered(bar) != bars().end() ? bar->kind : -1; }
const char *skh_qdir(SKH_BAR *bar) { return registered(bar) != bars().end() ? bar->directory.c_str() : nullptr; }
SKH_BAR *skh_qsub(SKH_BAR *bar, int n) {
  if (registered(bar) == bars().end() || n < 0 || static_cast<size_t>(n) >= bar->subs.size()) return nullptr;
  return bar->subs[static_cast<size_t>(n)];
}

const char *skh_qname(SKH_BAR *bar) {
  return registered(bar) != bars().end() ? bar->set.c_str() : nullptr;
}

}  // extern "C"
