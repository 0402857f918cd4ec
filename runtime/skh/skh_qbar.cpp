// Soft-key bars: insert, load, replace and delete (veq/skh.h).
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
#include "veq/vth.h"
#include "veq/vth_pb.h"
#include "veq/vth_tbar.h"
#include "skh_bar.h"


namespace {

SKH_BAR *&g_current = skh_curRef();      // its keys are on display
SKH_BAR *&g_answering = skh_answRef();   // its keys answer soft-key events
int32_t g_errFlags = 0;                  // object header flags of the last failed read

std::vector<std::unique_ptr<SKH_BAR>> &bars() { return skh_bars(); }

// The registered bar's place in the list; end() for none (or null).
std::vector<std::unique_ptr<SKH_BAR>>::iterator registered(SKH_BAR *bar) {
  auto &list = bars();
  if (bar == nullptr) return list.end();
  return std::find_if(list.begin(), list.end(), [bar](const auto &b) { return b.get() == bar; });
}

}  // namespace

extern "C" {

int skh_qins(int level, const char *name, const char *directory, SKH_BAR **bar) {
  if (bar != nullptr) *bar = nullptr;
  std::vector<uint8_t> set;
  int32_t flags = 0;
  if (const int rc = skh_sread(directory, name, level, set, &flags); rc != 0) {
    if (flags != 0) g_errFlags = flags;
    return rc;
  }
  return skh_qinsSet(level, name, directory, std::move(set), bar);
}

int skh_qdel(SKH_BAR *bar) {
  const auto it = registered(bar);
  if (it == bars().end()) return 95;
  // A first bar takes its sub-bars along; a sub-bar leaves its first bar.
  const std::vector<SKH_BAR *> subs = bar->subs;
  if (bar->first != nullptr) std::erase(bar->first->subs, bar);
  skh_qdown(bar);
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

int skh_qrepl(int level, const char *name, const char *directory, SKH_BAR *bar) {
  if (registered(bar) == bars().end()) return 95;
  bar->kind = vth_tbar_issoftkey() != 0 ? SKH_KIND_TOOLBAR : SKH_KIND_MENU;
  return skh_qexc(level, name, directory, bar);
}

int skh_qexc(int level, const char *name, const char *directory, SKH_BAR *bar) {
  if (registered(bar) == bars().end()) return 95;
  if (level == 0) level = 1;
  const std::string dir = directory != nullptr ? directory : "", set = name != nullptr ? name : "";
  // The same set on the same level: nothing is read, the bar only becomes
  // current.
  if (!bar->empty && !bar->data.empty() && bar->curLevel == level && bar->level == level && bar->set == set &&
      bar->directory == dir) {
    if (g_current != bar) g_answering = nullptr;
    g_current = bar;
    return 0;
  }
  std::vector<uint8_t> data;
  int32_t flags = 0;
  if (const int rc = skh_sread(dir.c_str(), set.c_str(), level, data, &flags); rc != 0) {
    // A failed load keeps the old set; its old display goes.
    if (flags != 0) g_errFlags = flags;
    skh_qdown(bar);
    return rc;
  }
  const bool wasMenu = bar->shown && bar->kind == SKH_KIND_MENU &&
                       (bar->prevKind == SKH_KIND_MENU || bar->prevKind == 0) && bar->menuNode != nullptr;
  try {
    bar->set = set;
    bar->directory = dir;
  } catch (const std::bad_alloc &) {
    return 51;
  }
  bar->data = std::move(data);
  ++bar->gen;
  bar->level = bar->curLevel = level;
  bar->empty = false;
  if (g_answering == bar) g_answering = nullptr;
  g_current = bar;
  if (wasMenu) {
    // The action-bar entry stays: new text, its items built anew when it
    // opens.
    auto *node = static_cast<VTH_MENU *>(bar->menuNode);
    const std::string text = skh_laabs(bar);
    vth_adme(1, 0, node, text.c_str(), bar, 0, 0);
    vth_rmme(0, node);
    vth_adme(VTH_MENU_ITEM, 0, node, "******", nullptr, VTH_MENU_PLACEHOLDER, 0);
  } else {
    skh_qdown(bar);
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
      if (b->window != window || (formNo >= 0 && b->formNo != formNo)) skh_qtype(b, 0, window, formNo);
      skh_qtype(b, e.kind, window, formNo);
      if (skh_qexc(e.level, e.name, e.directory, b) != 0) {
        // A set that cannot be loaded takes its bar along.
        b->subs.clear();
        if (b->first != nullptr) std::erase(b->first->subs, b);
        b->first = nullptr;
        if (b == *bar) *bar = nullptr;
        skh_qdel(b);
        continue;
      }
    } else if (skh_qins(e.level, e.name, e.directory, &b) != 0) {
      continue;  // a failed element is left out
    } else {
      skh_qtype(b, e.kind, window, formNo);
    }
    b->dialNo = dialNo;
    skh_dino(b, dialNo);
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
  // The form is gone: its bars belong to no form any more.
  for (auto &b : bars())
    if (b->formNo == formNo) b->formNo = -1;
  return 0;
}

int skh_qls(void *window) {
  // Every bar that names the window forgets it, shown or not: a bar built
  // later must not reach a window that is gone.
  if (window == nullptr) return 0;
  for (auto &b : bars()) {
    if (b->window == window) {
      b->window = nullptr;
      if (b->kind != SKH_KIND_MENU && b->kind != SKH_KIND_TOOLBAR) b->shown = false;
    }
    if (b->prevWindow == window) b->prevWindow = nullptr;
  }
  return 0;
}

int skh_gdel(SKH_BAR *bar) {
  static bool running = false;  // a sub-bar deletion is under way
  if (registered(bar) == bars().end() || bar->first != nullptr || running) return 0;
  running = true;
  const std::vector<SKH_BAR *> subs = bar->subs;
  bar->subs.clear();
  for (SKH_BAR *sub : subs) {
    sub->first = nullptr;
    skh_qdel(sub);
  }
  running = false;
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

int skh_qtlv(SKH_BAR *bar) {
  if (registered(bar) == bars().end() || bar->empty) return -1;
  return skh_qkeys(bar, bar->level, nullptr, nullptr) == 0 ? 0 : -1;
}

SKH_QUEUE *skh_qrget(SKH_BAR *bar) {
  // The queue is the handler's bar list; its address names it.
  return registered(bar) != bars().end() ? reinterpret_cast<SKH_QUEUE *>(&bars()) : nullptr;
}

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
    // A shown bar not in the action bar keeps its window when none is given.
    if (bar->shown && bar->kind != SKH_KIND_MENU && window == nullptr) window = bar->window;
    bar->prevKind = bar->kind;
    bar->prevWindow = bar->window;
    if ((kind & 0x4000) != 0) bar->mark = 1;
    if ((kind & 0x2000) != 0) bar->mark = 2;
    bar->kind = kind & 0x1FFF;
  }
  if (kind == 0) {
    // Push buttons in another window go; the next display builds them anew.
    if (bar->shown && bar->kind == SKH_KIND_BUTTONS && bar->window != window) {
      vth_clpb(0, static_cast<VTH_LS *>(bar->window), bar);
      bar->shown = false;
    }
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
  skh_qdown(bar);  // its menu entry or buttons go; a later load shows it anew
  bar->empty = true;
  bar->data.clear();
  bar->data.shrink_to_fit();
  ++bar->gen;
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
  ++bar->gen;
  bar->empty = false;
  return 0;
}

const std::vector<uint8_t> *skh_qbytes(SKH_BAR *bar) {
  if (registered(bar) == bars().end() || bar->data.empty()) return nullptr;
  return &bar->data;
}

std::vector<std::unique_ptr<SKH_BAR>> &skh_bars() {
  static std::vector<std::unique_ptr<SKH_BAR>> list;
  return list;
}
SKH_BAR *&skh_curRef() {
  static SKH_BAR *bar = nullptr;
  return bar;
}
SKH_BAR *&skh_answRef() {
  static SKH_BAR *bar = nullptr;
  return bar;
}
bool skh_known(SKH_BAR *bar) { return registered(bar) != bars().end(); }
int32_t skh_qerrflags(int clear) {
  const int32_t f = g_errFlags;
  if (clear != 0) g_errFlags = 0;
  return f;
}

int skh_qinsSet(int level, const char *name, const char *directory, std::vector<uint8_t> &&set, SKH_BAR **bar) {
  if (bar != nullptr) *bar = nullptr;
  try {
    auto b = std::make_unique<SKH_BAR>();
    b->set = name != nullptr ? name : "";
    b->directory = directory != nullptr ? directory : "";
    b->formNo = -1;
    b->level = b->curLevel = level == 0 ? 1 : level;
    b->data = std::move(set);
    ++b->gen;
    // With the tool bar showing soft keys every set but the debugger's goes
    // there; its own set stays put while it also shows messages.
    b->kind = SKH_KIND_MENU;
    if (vth_tbar_issoftkey() != 0 && b->set != "DEB_SK") {
      b->kind = SKH_KIND_TOOLBAR;
      if (vth_tbar_ismessage() != 0 && b->set == "VEQ_SK") b->switchable = false;
    }
    bars().push_back(std::move(b));
  } catch (const std::bad_alloc &) {
    return 51;
  }
  g_current = bars().back().get();  // the newest bar is the one shown
  if (bar != nullptr) *bar = g_current;
  return 0;
}

int skh_qkeys(SKH_BAR *bar, int level, const std::vector<SKH_KEY> **keys, const std::string **label) {
  static const std::vector<SKH_KEY> none;
  static const std::string noLabel;
  if (keys != nullptr) *keys = &none;
  if (label != nullptr) *label = &noLabel;
  if (bar == nullptr || bar->data.empty()) return -1;
  if (level == 0) level = bar->curLevel;
  if (bar->cacheGen != bar->gen || bar->cacheLevel != level) {
    bar->cacheRc = skh_skeys(bar->data.data(), static_cast<int32_t>(bar->data.size()), level, bar->cacheKeys,
                             &bar->cacheLabel);
    bar->cacheGen = bar->gen;
    bar->cacheLevel = level;
  }
  if (bar->cacheRc != 0) return bar->cacheRc;
  if (keys != nullptr) *keys = &bar->cacheKeys;
  if (label != nullptr) *label = &bar->cacheLabel;
  return 0;
}
