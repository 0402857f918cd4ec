// The indexed-tab control "VeqIndexedTab": tabs grouped in sets, one row of
// tabs per set, the row of the active tab in front directly above the page
// area, which the control leaves empty for the owner's page window.
//
// Every control window has one instance in the process-wide list; the
// window procedure finds it by its window handle. Sets are kept back row
// first, front row last; the active set is always the front row. The
// control keeps a query position (set and tab) besides the active tab, on
// which the owner's queries and the deletion of the current tab work.
//
// A new control is in design mode with four sample tabs; the owner switches
// it to running mode (empty) and adds its tabs. Each row is drawn as plain
// labels of equal width.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "veq/api.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/tbi.h"

namespace {

constexpr int32_t kTabHeight = 20;                    // height of a row of tabs
constexpr int32_t kRowStep = kTabHeight - 3;          // visible strip of a back row
constexpr int32_t kMargin = 3;                        // frame around the page area
constexpr uint16_t kNone = 0xFFFF;

struct tbi_tab {
  int16_t id = 0;
  std::string label;  // as given, without the disabled marker
  char mnemonic = 0;
  bool disabled = true;
  void *user = nullptr;
};

struct tbi_set {
  int16_t id = 0;
  int16_t active = -1;  // id of the set's active tab, -1 none
  std::vector<tbi_tab> tabs;  // ordered by id
  tbi_tab *find(int16_t tab) {
    for (tbi_tab &t : tabs)
      if (t.id == tab) return &t;
    return nullptr;
  }
  // Puts t in its place by id (no tab of its id is there yet).
  void insert(const tbi_tab &t) {
    tabs.insert(std::find_if(tabs.begin(), tabs.end(), [&](const tbi_tab &x) { return x.id > t.id; }), t);
  }
};

struct tbi_adm {
  PM_HWND hwnd = 0;
  std::vector<tbi_set> sets;  // back row first; the active set is the last
  bool hasActive = false;     // the last set is the active one
  int16_t queryTab = -1, querySet = -1;  // ids, -1 unset
  bool focus = false;         // the parent was told that the control has the focus
  bool inhibit = false;
  bool running = false;

  std::vector<tbi_set>::iterator place(int16_t id) {
    return std::find_if(sets.begin(), sets.end(), [&](const tbi_set &x) { return x.id == id; });
  }
  tbi_set *set(int16_t id) {
    auto it = place(id);
    return it == sets.end() ? nullptr : &*it;
  }
  tbi_set *activeSet() { return hasActive && !sets.empty() ? &sets.back() : nullptr; }
  tbi_tab *activeTab() {
    tbi_set *s = activeSet();
    return s && s->active >= 0 ? s->find(s->active) : nullptr;
  }
};

std::list<std::unique_ptr<tbi_adm>> &instances() {
  static std::list<std::unique_ptr<tbi_adm>> l;
  return l;
}

tbi_adm *adm_of(PM_HWND hwnd) {
  for (auto &a : instances())
    if (a->hwnd == hwnd) return a.get();
  return nullptr;
}

PM_MP ids(int16_t set, int16_t tab) {
  return static_cast<PM_MP>(static_cast<uint16_t>(set)) << 16 | static_cast<uint16_t>(tab);
}
int16_t high(PM_MP mp) { return static_cast<int16_t>((mp >> 16) & 0xFFFF); }
int16_t low(PM_MP mp) { return static_cast<int16_t>(mp & 0xFFFF); }

// The label as shown: '~' dropped, the character after it the mnemonic.
void set_label(tbi_tab &t, const char *label) {
  std::string l = label ? label : "";
  t.disabled = l.empty() || l[0] == '_';
  if (!l.empty() && l[0] == '_') l.erase(0, 1);
  if (l.size() > 127) l.resize(127);
  t.label = l;
  t.mnemonic = 0;
  size_t tilde = l.find('~');
  if (tilde != std::string::npos && tilde + 1 < l.size()) t.mnemonic = l[tilde + 1];
}

void notify(tbi_adm *a, uint16_t code, PM_MP mp2) {
  PM_HWND parent = pm_queryWindow(a->hwnd, QW_PARENT);
  uint32_t id = pm_queryWindowId(a->hwnd);
  if (parent) pm_sendMsg(parent, WM_COMMAND, static_cast<PM_MP>(code) << 16 | (id & 0xFFFF), mp2);
}

void repaint(tbi_adm *a) {
  if (!a->inhibit) pm_invalidateRect(a->hwnd, nullptr, 1);
}

void add_tab(tbi_adm *a, int16_t setId, int16_t tabId, const char *label, void *user) {
  tbi_set *s = a->set(setId);
  if (!s) {
    tbi_set fresh;
    fresh.id = setId;
    a->sets.push_back(std::move(fresh));
    s = &a->sets.back();
    a->hasActive = true;  // the new set is the front row
  }
  // Missing lower ids are filled with disabled tabs without label.
  for (int16_t gap = 0; gap < tabId; ++gap)
    if (!s->find(gap)) {
      tbi_tab t;
      t.id = gap;
      s->insert(t);
    }
  tbi_tab t;
  t.id = tabId;
  t.user = user;
  set_label(t, label);
  if (tbi_tab *old = s->find(tabId)) *old = t;
  else s->insert(t);
  if (!t.disabled) {
    s->active = tabId;
    // The set of an enabled tab comes to the front.
    auto it = a->place(setId);
    std::rotate(it, it + 1, a->sets.end());
    a->hasActive = true;
  }
  repaint(a);
}

// Moves the set to the front row, the old front row to the back.
void bring_to_front(tbi_adm *a, int16_t setId) {
  auto it = a->place(setId);
  if (it == a->sets.end() || it + 1 == a->sets.end()) return;
  tbi_set front = std::move(a->sets.back());
  tbi_set chosen = std::move(*it);
  a->sets.pop_back();  // it is not the last, so it still holds
  a->sets.erase(it);
  a->sets.insert(a->sets.begin(), std::move(front));
  a->sets.push_back(std::move(chosen));
}

// The change of the active tab with its three notifications; the old tab
// is still active while 0x1204 and 0x1203 are sent.
PM_MR select_tab(tbi_adm *a, int16_t setId, int16_t tabId) {
  tbi_set *s = a->set(setId);
  tbi_tab *t = s ? s->find(tabId) : nullptr;
  if (!t || !a->activeTab()) return 1;
  if (t->disabled) return 0;
  notify(a, TBN_CHANGING, 0);
  notify(a, TBN_DEACTIVATED, 0);
  s = a->set(setId);  // the owner may have changed the tabs meanwhile
  t = s ? s->find(tabId) : nullptr;
  if (t && !t->disabled) {
    s->active = tabId;
    bring_to_front(a, setId);
    a->hasActive = true;
  }
  notify(a, TBN_ACTIVATED, 0);
  repaint(a);
  uint32_t id = pm_queryWindowId(a->hwnd);
  pm_sendMsg(a->hwnd, WM_COMMAND, ids(static_cast<int16_t>(setId * 1024 | tabId), 0) | (id & 0xFFFF), a->hwnd);
  return 1;
}

void delete_tab(tbi_adm *a, int16_t setId, int16_t tabId) {
  auto it = a->place(setId);
  if (it == a->sets.end()) return;
  auto t = std::find_if(it->tabs.begin(), it->tabs.end(), [&](const tbi_tab &x) { return x.id == tabId; });
  if (t == it->tabs.end()) return;
  it->tabs.erase(t);
  if (it->active == tabId) {
    it->active = -1;
    for (const tbi_tab &x : it->tabs)
      if (!x.disabled) {
        it->active = x.id;
        break;
      }
  }
  if (it->tabs.empty()) {
    bool front = it + 1 == a->sets.end();
    a->sets.erase(it);
    // The row before the deleted front row becomes the active one.
    if (front) a->hasActive = !a->sets.empty();
  }
  repaint(a);
}

// 0 selectable, 1 disabled, -1 no such tab, -2 no such set.
PM_MR query_answer(tbi_adm *a) {
  tbi_set *s = a->set(a->querySet);
  if (!s || a->querySet < 0) return -2;
  tbi_tab *t = s->find(a->queryTab);
  if (!t) return -1;
  return t->disabled ? 1 : 0;
}

void reset(tbi_adm *a) {
  a->sets.clear();
  a->hasActive = false;
  a->querySet = a->queryTab = -1;
  a->inhibit = false;
  if (a->focus) {
    a->focus = false;
    notify(a, TBN_KILLFOCUS, 0);
  }
}

void design_mode(tbi_adm *a) {
  reset(a);
  a->running = false;
  for (int16_t set = 0; set < 2; ++set)
    for (int16_t tab = 0; tab < 2; ++tab) {
      char label[16];
      std::snprintf(label, sizeof label, "Tab%d%d", set, tab);
      add_tab(a, set, tab, label, nullptr);
    }
}

// ---- Layout and painting ---------------------------------------------------

struct layout {
  int32_t cx = 0, cy = 0;
  int32_t tabArea = 0;
  PM_RECT page{};
};

layout layout_of(tbi_adm *a) {
  layout l;
  PM_RECT r{};
  pm_queryWindowRect(a->hwnd, &r);
  l.cx = r.xRight - r.xLeft;
  l.cy = r.yTop - r.yBottom;
  int32_t g = static_cast<int32_t>(a->sets.size());
  l.tabArea = g ? (g - 1) * kRowStep + kTabHeight : kTabHeight - kRowStep;
  l.page = {kMargin, kMargin, std::max(kMargin, l.cx - kMargin), std::max(kMargin, l.cy - l.tabArea)};
  return l;
}

// Top (exclusive, window y) of the row of set index i.
int32_t row_top(const layout &l, size_t i) { return l.cy - static_cast<int32_t>(i) * kRowStep; }

void paint(tbi_adm *a) {
  PM_HPS ps = pm_beginPaint(a->hwnd, nullptr);
  if (!ps) return;
  if (!a->inhibit) {
    layout l = layout_of(a);
    PM_RECT all{0, 0, l.cx, l.cy};
    pm_gpiFillRect(ps, &all, CLR_PALEGRAY);
    const PM_RECT &page = l.page;
    PM_POINT p{page.xLeft, page.yBottom};
    pm_gpiMove(ps, &p);
    pm_gpiSetColor(ps, CLR_BLACK);
    PM_POINT corner{page.xRight - 1, page.yTop - 1};
    pm_gpiBox(ps, DRO_OUTLINE, &corner, 0, 0);
    for (size_t i = 0; i < a->sets.size(); ++i) {
      tbi_set &s = a->sets[i];
      bool front = i + 1 == a->sets.size() && a->hasActive;
      if (s.tabs.empty()) continue;
      int32_t top = row_top(l, i), bottom = top - kTabHeight;
      int32_t n = static_cast<int32_t>(s.tabs.size()), w = std::max<int32_t>(1, l.cx / n);
      for (int32_t k = 0; k < n; ++k) {
        tbi_tab &t = s.tabs[static_cast<size_t>(k)];
        bool active = front && t.id == s.active;
        PM_RECT r{k * w, bottom, k + 1 == n ? l.cx : (k + 1) * w, top};
        pm_gpiFillRect(ps, &r, active ? CLR_WHITE : CLR_PALEGRAY);
        PM_POINT from{r.xLeft, r.yBottom};
        pm_gpiMove(ps, &from);
        pm_gpiSetColor(ps, active ? CLR_BLACK : CLR_DARKGRAY);
        PM_POINT to{r.xRight - 1, r.yTop - 1};
        pm_gpiBox(ps, DRO_OUTLINE, &to, 0, 0);
        PM_RECT tr{r.xLeft + 2, r.yBottom + 1, r.xRight - 2, r.yTop - 1};
        pm_gpiDrawText(ps, t.label.c_str(), static_cast<int32_t>(t.label.size()), &tr,
                       t.disabled ? CLR_DARKGRAY : CLR_BLACK, active ? CLR_WHITE : CLR_PALEGRAY,
                       DT_CENTER | DT_VCENTER | DT_MNEMONIC);
      }
    }
  }
  pm_endPaint(a->hwnd, ps);
}

// A click outside the page area: the row by y (back rows one row step each
// from the top, the front row its tab height), the tab by x.
void click(tbi_adm *a, int32_t x, int32_t y) {
  layout l = layout_of(a);
  int32_t down = l.cy - 1 - y;
  if (down < 0 || a->sets.empty()) return;
  size_t row = a->sets.size();
  for (size_t i = 0; i < a->sets.size(); ++i) {
    int32_t lower = static_cast<int32_t>(i) * kRowStep + (i + 1 == a->sets.size() ? kTabHeight : kRowStep);
    if (down < lower) {
      row = i;
      break;
    }
  }
  if (row == a->sets.size()) return;
  if (pm_queryFocus() != a->hwnd) pm_setFocus(a->hwnd);
  tbi_set &s = a->sets[row];
  if (s.tabs.empty() || x < 0) return;
  int32_t n = static_cast<int32_t>(s.tabs.size()), w = std::max<int32_t>(1, l.cx / n);
  size_t k = static_cast<size_t>(std::min(n - 1, x / w));
  const tbi_tab &t = s.tabs[k];
  if (t.disabled) return;
  select_tab(a, s.id, t.id);
}

bool has_mnemonic(tbi_adm *a, int ch, int16_t *set, int16_t *tab) {
  int up = std::toupper(ch & 0xFF);
  for (auto it = a->sets.rbegin(); it != a->sets.rend(); ++it)
    for (const tbi_tab &t : it->tabs)
      if (t.mnemonic && std::toupper(static_cast<unsigned char>(t.mnemonic)) == up) {
        *set = it->id;
        *tab = t.id;
        return true;
      }
  return false;
}

// The focus went to w: is it the control or inside it?
bool inside(PM_HWND control, PM_HWND w) {
  for (int guard = 0; w && guard < 64; ++guard, w = pm_queryWindow(w, QW_PARENT))
    if (w == control) return true;
  return false;
}

PM_MR control_message(tbi_adm *a, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case TBM_QUERYUSER: {
      tbi_set *s = a->set(a->querySet);
      tbi_tab *t = s ? s->find(a->queryTab) : nullptr;
      return t ? reinterpret_cast<PM_MR>(t->user) : 0;
    }
    case TBM_QUERYSETS: return a->sets.size();
    case TBM_QUERYTABS: {
      tbi_set *s = a->set(a->querySet);
      return s ? s->tabs.size() : 0;
    }
    case TBM_SELECTTAB: return select_tab(a, high(mp2), low(mp2));
    case TBM_QUERYLABEL: return 0;
    case TBM_SETLABEL:
      if (tbi_tab *t = a->activeTab()) {
        void *user = t->user;
        set_label(*t, reinterpret_cast<const char *>(mp2));
        t->user = user;
      }
      return 0;
    case TBM_INHIBITREDRAW:
      a->inhibit = mp1 != 0;
      if (!a->inhibit) pm_invalidateRect(a->hwnd, nullptr, 1);
      return 0;
    case TBM_ADDTAB: {
      auto *rec = reinterpret_cast<const tagTBIADDTAB *>(mp2);
      if (!rec || rec->setId < 0 || rec->tabId < 0) return 0;
      add_tab(a, rec->setId, rec->tabId, rec->label, rec->user);
      return 1;
    }
    case TBM_DELETETAB:
      delete_tab(a, high(mp2), low(mp2));
      return 1;
    case TBM_MNEMONIC: {
      int16_t set = 0, tab = 0;
      if (!has_mnemonic(a, static_cast<int>(mp1), &set, &tab)) return 0;
      select_tab(a, set, tab);
      return static_cast<PM_MR>(-1);
    }
    case TBM_SETQUERYIDS:
      a->querySet = high(mp2);
      a->queryTab = low(mp2);
      return query_answer(a);
    case TBM_SETQUERYINDEXES: {
      int16_t si = high(mp2), ti = low(mp2);
      if (si < 0 || static_cast<size_t>(si) >= a->sets.size()) {
        a->querySet = a->queryTab = -1;
        return static_cast<PM_MR>(-2);
      }
      tbi_set &s = a->sets[static_cast<size_t>(si)];
      a->querySet = s.id;
      a->queryTab = ti >= 0 && static_cast<size_t>(ti) < s.tabs.size() ? s.tabs[static_cast<size_t>(ti)].id : -1;
      return query_answer(a);
    }
    case TBM_QUERYQUERYIDS: return ids(a->querySet, a->queryTab);
    case TBM_SETRUNNING:
      if (mp1) {
        if (!a->sets.empty()) reset(a);
        a->running = true;
        pm_setWindowStyle(a->hwnd, pm_queryWindowStyle(a->hwnd) | WS_CLIPCHILDREN);
        pm_invalidateRect(a->hwnd, nullptr, 1);
      } else {
        design_mode(a);
      }
      return 1;
    case TBM_QUERYACTIVEIDS: {
      tbi_set *s = a->activeSet();
      tbi_tab *t = a->activeTab();
      return s && t ? ids(s->id, t->id) : ids(static_cast<int16_t>(kNone), static_cast<int16_t>(kNone));
    }
    case TBM_DELETECURRENT:
      delete_tab(a, a->querySet, a->queryTab);
      a->querySet = a->queryTab = 0;
      return 1;
    case TBM_PLACEINPAGE: {
      if (!a->running || !mp1) return 1;
      layout l = layout_of(a);
      pm_setWindowPos(static_cast<PM_HWND>(mp1), PM_HWND_TOP, l.page.xLeft + 1, l.page.yBottom,
                      std::max(0, l.page.xRight - l.page.xLeft - 3), std::max(0, l.page.yTop - l.page.yBottom),
                      SWP_MOVE | SWP_SIZE | SWP_ZORDER);
      return 1;
    }
    default: return 0;
  }
}

PM_MR tbi_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_CREATE) {
    if (!adm_of(hwnd)) {
      // A new instance takes the focus mark of every other one.
      for (auto &other : instances())
        if (other->focus) {
          other->focus = false;
          notify(other.get(), TBN_KILLFOCUS, 0);
        }
      auto a = std::make_unique<tbi_adm>();
      a->hwnd = hwnd;
      instances().push_back(std::move(a));
      design_mode(instances().back().get());
    }
    return 0;
  }
  tbi_adm *a = adm_of(hwnd);
  if (msg >= TBM_QUERYUSER && msg <= TBM_PLACEINPAGE) {
    if (a) return control_message(a, msg, mp1, mp2);
    switch (msg) {
      case TBM_SETQUERYIDS:
      case TBM_SETQUERYINDEXES: return static_cast<PM_MR>(-2);
      case TBM_QUERYQUERYIDS:
      case TBM_QUERYACTIVEIDS: return static_cast<PM_MR>(-1);
      default: return 0;
    }
  }
  if (!a) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_DESTROY:
      instances().remove_if([&](const std::unique_ptr<tbi_adm> &x) { return x.get() == a; });
      return 0;
    case WM_PAINT:
      paint(a);
      return 0;
    case WM_ERASEBACKGROUND: return 1;
    case WM_MATCHMNEMONIC: {
      int16_t set = 0, tab = 0;
      return has_mnemonic(a, static_cast<int>(mp1), &set, &tab) ? static_cast<PM_MR>(-1) : 0;
    }
    case WM_SETFOCUS:
      if (mp2) {
        if (!a->focus) {
          a->focus = true;
          notify(a, TBN_SETFOCUS, mp1);
        }
      } else if (a->focus && !inside(hwnd, static_cast<PM_HWND>(mp1))) {
        a->focus = false;
        notify(a, TBN_KILLFOCUS, mp1);
      }
      break;
    case WM_BUTTON1DOWN: {
      if (!a->running) break;
      int32_t x = static_cast<int16_t>(mp1 & 0xFFFF), y = static_cast<int16_t>((mp1 >> 16) & 0xFFFF);
      layout l = layout_of(a);
      if (x >= l.page.xLeft && x < l.page.xRight && y >= l.page.yBottom && y < l.page.yTop) break;
      click(a, x, y);
      return 1;
    }
    case WM_QUERYDLGCODE: return DLGC_TABONCLICK;
    default: break;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

extern "C" {

// Called by the module loader when the library comes into the process.
VEQ_API int veq_module_init(void) {
  return pm_registerClass(pm_queryThreadHab(), "VeqIndexedTab", tbi_proc, 0, 4) ? 0 : 1;
}

}  // extern "C"
