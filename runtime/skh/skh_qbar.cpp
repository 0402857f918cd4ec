// Soft-key bars: insert and delete, in their least form (veq/skh.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"
#include "veq/vth_key.h"
#include "veq/vth_tbar.h"

struct SKH_BAR {
  int kind;
  std::string set;
  std::string directory;
  int formNo;  // form whose section built it from an action list, -1 none
  int level = 1;     // home level
  int curLevel = 1;  // level in use: another one after an "s" action
  void *window = nullptr;
  int dialNo = 0;
  SKH_BAR *first = nullptr;          // the first bar of its action list, for a sub-bar
  std::vector<SKH_BAR *> subs;       // the sub-bars of a first bar, in list order
  int number = 0;                    // bar number given by the send operation, 0 none
  bool empty = false;                // its set was given back; the bar stays listed
  std::vector<uint8_t> data;         // the set as loaded, converted; empty when none
  int groupNo = 0;                   // dialogue number of its parallel group, 0 none
  int mark = 0;                      // 0 own dialogue, 1 all dialogues, 2 its parallel group
  bool keep = false;                 // keeps its place as the action bar's last entry
  bool switchable = true;            // the switch key may leave it
};

namespace {

SKH_BAR *g_current = nullptr;    // its keys are on display
SKH_BAR *g_answering = nullptr;  // its keys answer soft-key events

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
    // The tool bar's own set stays put while the tool bar also shows messages.
    b->switchable = !(vth_tbar_issoftkey() != 0 && b->set == "VEQ_SK" && vth_tbar_ismessage() != 0);
    bars().push_back(std::move(b));
  } catch (const std::bad_alloc &) {
    return 51;
  }
  g_current = bars().back().get();  // the newest bar is the one shown
  if (bar != nullptr) *bar = g_current;
  return 0;
}

int skh_qdel(SKH_BAR *bar) {
  const auto it = registered(bar);
  if (it == bars().end()) return 95;
  // A first bar takes its sub-bars along; a sub-bar leaves its first bar.
  const std::vector<SKH_BAR *> subs = bar->subs;
  if (bar->first != nullptr) std::erase(bar->first->subs, bar);
  bars().erase(it);
  if (g_answering == bar) g_answering = nullptr;
  if (g_current == bar) g_current = skh_qcur(nullptr);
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
  // Bars no element used go; the rest are the first and its sub-bars. The
  // sub-bars go before the first, which they still name.
  for (size_t i = old.size(); i-- > reuse;) {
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

const char *skh_qsetn(SKH_BAR *bar) {
  return registered(bar) != bars().end() ? bar->set.c_str() : nullptr;
}

int skh_qname(SKH_BAR *bar, char *directory, char *name, int *level, char *kindName) {
  if (registered(bar) == bars().end()) return 95;
  if (bar->empty) return 0;
  if (directory != nullptr) std::snprintf(directory, SKH_DIRSIZE, "%s", bar->directory.c_str());
  if (name != nullptr) std::snprintf(name, SKH_NAMESIZE, "%s", bar->set.c_str());
  if (level != nullptr) *level = bar->level;
  if (kindName != nullptr) {
    const char *k = "";
    switch (bar->kind) {
      case 1: k = "tm"; break;
      case 2: k = "cm"; break;
      case 4: k = "pb"; break;
      case 8: k = "dl"; break;
      case 16: k = "pr"; break;
      case 32: k = "dm"; break;
      default: break;
    }
    std::snprintf(kindName, 3, "%s", k);
  }
  return 0;
}

int skh_qcur_toShow(SKH_BAR *bar) {
  if (registered(bar) == bars().end()) return 0;
  if (bar->mark == 1) return 1;
  HOI_DD *cur = hoi_ddge_current();
  const int curNo = cur != nullptr ? cur->dialNo : 0;
  if (bar->mark == 0 && (bar->dialNo == 0 || bar->dialNo == curNo)) return 1;
  HOI_DD *parallel = hoi_ddge_parallel(cur);
  return parallel != nullptr && bar->groupNo != 0 && bar->groupNo == parallel->dialNo ? 1 : 0;
}

SKH_BAR *skh_qcur(SKH_BAR *from) {
  // Backwards from the bar (or the end): the first that is not empty and
  // is shown in the current dialogue.
  auto &list = bars();
  auto it = from != nullptr ? registered(from) : list.end();
  while (it != list.begin()) {
    --it;
    if (!(*it)->empty && skh_qcur_toShow(it->get()) != 0) return it->get();
  }
  return nullptr;
}

int skh_qisempty(SKH_BAR *bar) { return registered(bar) == bars().end() || bar->empty ? 1 : 0; }

int skh_qswitchable(SKH_BAR *bar, int on) {
  if (registered(bar) == bars().end()) return -1;
  if (on >= 0) bar->switchable = on != 0;
  return bar->switchable ? 1 : 0;
}

int skh_qmark(SKH_BAR *bar) { return registered(bar) != bars().end() ? bar->mark : -1; }

SKH_BAR *skh_qcurb(void) { return g_current; }
SKH_BAR *skh_qansw(void) { return g_answering; }

int skh_qactiv(SKH_BAR *bar) {
  if (bar == nullptr)
    g_current = nullptr;
  else if (registered(bar) != bars().end())
    g_current = bar;
  return 0;
}

int skh_qset(int, void *, SKH_BAR *bar) {
  if (bar == nullptr || registered(bar) == bars().end()) {
    g_answering = nullptr;
    return 0;
  }
  g_current = g_answering = bar;
  return 0;
}

int skh_qnumber(SKH_BAR *bar, int number) {
  if (registered(bar) == bars().end()) return 95;
  bar->number = number;
  return 0;
}

SKH_BAR *skh_qsrch(int number) {
  if (number == 0) return nullptr;
  for (const auto &b : bars())
    if (b->number == number) return b.get();
  return nullptr;
}

int skh_qtype(SKH_BAR *bar, int kind, void *window, int formNo) {
  if (registered(bar) == bars().end()) return 0;
  if ((kind & 0x8000) != 0) {
    bar->keep = true;
  } else if (kind != 0) {
    if ((kind & 0x4000) != 0) bar->mark = 1;
    if ((kind & 0x2000) != 0) bar->mark = 2;
    bar->kind = kind & 0x1FFF;
  }
  if (kind == 0) {
    for (SKH_BAR *sub : bar->subs) {
      sub->window = window;
      if (formNo >= 0) sub->formNo = formNo;
    }
  }
  bar->window = window;
  if (formNo >= 0) bar->formNo = formNo;
  return 0;
}

SKH_BAR *skh_dino(SKH_BAR *bar, int dialNo) {
  if (registered(bar) == bars().end()) return bar;
  bar->dialNo = dialNo;
  // Its parallel group: the parallel dialogue of that dialogue, 0 unknown.
  HOI_DD *dd = dialNo != 0 ? hoi_ddget(dialNo, nullptr) : nullptr;
  HOI_DD *parallel = hoi_ddge_parallel(dd);
  bar->groupNo = parallel != nullptr ? parallel->dialNo : 0;
  return bar;
}

int skh_qsetlevel(SKH_BAR *bar, int level) {
  if (registered(bar) == bars().end()) return 95;
  bar->level = bar->curLevel = level == 0 ? 1 : level;
  return 0;
}

int skh_qline(int set, SKH_BAR *bar, int *level) {
  if (registered(bar) == bars().end()) return 95;
  if (set == 0) {
    if (level != nullptr) *level = bar->curLevel;
  } else {
    bar->curLevel = level != nullptr ? *level : bar->level;
  }
  return 0;
}

SKH_BAR *skh_qbarAt(int n) {
  auto &list = bars();
  if (n < 0 || static_cast<size_t>(n) >= list.size()) return nullptr;
  return list[static_cast<size_t>(n)].get();
}

int skh_qempty(SKH_BAR *bar) {
  if (registered(bar) == bars().end() || bar->empty) return 0;
  bar->empty = true;
  bar->data.clear();
  bar->data.shrink_to_fit();
  if (g_answering == bar) g_answering = nullptr;
  if (g_current == bar) g_current = skh_qcur(bar);
  return 0;
}

int skh_cld(int dialNo) {
  std::vector<SKH_BAR *> doomed;
  for (const auto &b : bars())
    if (dialNo == 0 || b->dialNo == dialNo) doomed.push_back(b.get());
  // A first bar takes its sub-bars along, so each is looked up again.
  for (SKH_BAR *b : doomed) skh_qdel(b);
  return 0;
}

}  // extern "C"

int skh_qstore(SKH_BAR *bar, std::vector<uint8_t> &&set) {
  if (registered(bar) == bars().end()) return 95;
  bar->data = std::move(set);
  bar->empty = false;
  return 0;
}

const std::vector<uint8_t> *skh_qbytes(SKH_BAR *bar) {
  if (registered(bar) == bars().end() || bar->data.empty()) return nullptr;
  return &bar->data;
}
