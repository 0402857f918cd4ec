// CKTbiAdm: one control's rows and tabs, the active and the query
// position, selection by click, message and mnemonic, deletion, design and
// running mode, focus, and the layout of rows and page area.
#include <cctype>
#include <cstdio>
#include <new>

#include "tbi_int.h"
#include "veq/pm_ctl.h"

namespace {

constexpr uint16_t kNone = 0xFFFF;
constexpr int32_t kTabHeight = 20;

}  // namespace

CKTbiAdm::CKTbiAdm(PM_HWND window) : hab(pm_queryAnchorBlock(window)), hwnd(window) {}

CKTbiAdm::~CKTbiAdm() { DeleteGroups(); }

CKTbiAdm *CKTbiAdm::Of(PM_HWND window) {
  for (CSelfList *s = CSelfList::First(); s; s = s->Next()) {
    auto *a = static_cast<CKTbiAdm *>(s);
    if (a->hwnd == window) return a;
  }
  return nullptr;
}

CKTbiAdm *CKTbiAdm::TbiNewAdm(PM_HWND window) {
  if (CKTbiAdm *a = Of(window)) return a;
  // A new instance takes the focus mark of every other one.
  for (CSelfList *s = CSelfList::First(); s; s = s->Next()) {
    auto *other = static_cast<CKTbiAdm *>(s);
    if (other->focus) {
      other->focus = false;
      other->Notify(TBN_KILLFOCUS, 0);
    }
  }
  return new (std::nothrow) CKTbiAdm(window);
}

void CKTbiAdm::Notify(uint16_t code, PM_MP mp2) const {
  PM_HWND parent = pm_queryWindow(hwnd, QW_PARENT);
  const uint32_t id = pm_queryWindowId(hwnd);
  if (parent) pm_sendMsg(parent, WM_COMMAND, static_cast<PM_MP>(code) << 16 | (id & 0xFFFF), mp2);
}

CKTbiGroup *CKTbiAdm::Group(uint16_t groupId) const {
  for (POSITION p = groups.GetHeadPosition(); p;) {
    auto *g = static_cast<CKTbiGroup *>(groups.GetNext(p));
    if (g->id == groupId) return g;
  }
  return nullptr;
}

CKTbiGroup *CKTbiAdm::GroupAt(int32_t index) const {
  POSITION p = groups.FindIndex(index);
  return p ? static_cast<CKTbiGroup *>(groups.GetAt(p)) : nullptr;
}

void CKTbiAdm::ReCalcClientArea() {
  pm_setWindowPos(hwnd, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  // In design mode the layout follows the window's rectangle.
  if (!running) {
    PM_RECT r{};
    pm_queryWindowRect(hwnd, &r);
    CalcSize(r.xRight - r.xLeft, r.yTop - r.yBottom);
  }
}

void CKTbiAdm::AddFlap(uint16_t groupId, uint16_t flapId, const char *label, void *user) {
  CKTbiGroup *g = Group(groupId);
  if (!g) {
    g = new (std::nothrow) CKTbiGroup(this, groupId);
    if (!g) return;
    groups.AddTail(g);
    if (highestGroup < groupId) highestGroup = groupId;
    activeGroup = g;
    activeGroupId = groupId;
    activeFlap = nullptr;
  }
  auto *f = new (std::nothrow) CKTbiFlap(this, g, flapId, label, user);
  if (!f) return;
  measure(f);
  g->AddFlap(f);
  if (!f->disabled) {
    activeGroup = g;
    activeGroupId = groupId;
    activeFlap = f;
  } else if (activeGroup == g) {
    // A replaced active tab: the group's own choice stands.
    activeFlap = g->ActiveFlap();
  }
  ReCalcClientArea();
}

void CKTbiAdm::DeleteFlap(uint16_t groupId, uint16_t flapId) {
  CKTbiGroup *g = Group(groupId);
  if (!g) return;
  const bool wasActiveFlap = activeFlap && activeFlap->group == g && activeFlap->id == flapId;
  if (!g->DeleteFlap(flapId)) return;
  if (g->Count() > 0) {
    if (wasActiveFlap) activeFlap = g->ActiveFlap();
  } else {
    POSITION at = groups.FindItem(g);
    const int32_t index = groups.IndexOf(g);
    groups.RemoveAt(at);
    const bool wasActive = activeGroup == g;
    delete g;
    if (wasActive) {
      // The group before it in the list, or none when it was the first.
      CKTbiGroup *before = index > 0 ? GroupAt(index - 1) : nullptr;
      activeGroup = before;
      activeGroupId = before ? before->id : kNone;
      activeFlap = before ? before->ActiveFlap() : nullptr;
    }
  }
  ReCalcClientArea();
}

void CKTbiAdm::afterSelect(CKTbiGroup *g, CKTbiFlap *f, bool notify) {
  // The owner asks for the active tab as it hears of each step: the old one
  // is active while the change is announced and left, the new one when it
  // has been selected.
  if (notify) {
    Notify(TBN_CHANGING, 0);
    Notify(TBN_DEACTIVATED, 0);
  }
  activeGroup = g;
  activeGroupId = g->id;
  activeFlap = f;
  if (notify) Notify(TBN_ACTIVATED, 0);
  PaintFrame(true);
  const uint32_t id = pm_queryWindowId(hwnd);
  const PM_MP code = static_cast<PM_MP>(static_cast<uint16_t>(g->id * 1024 | f->id));
  pm_sendMsg(hwnd, WM_COMMAND, code << 16 | (id & 0xFFFF), hwnd);
}

int CKTbiAdm::SelectTab(uint16_t groupId, uint16_t flapId) {
  CKTbiGroup *g = Group(groupId);
  CKTbiFlap *f = g ? g->Flap(flapId) : nullptr;
  if (!f || !activeGroup || !activeFlap) return 1;
  if (f->disabled) return 0;
  g->activeFlapId = f->id;
  if (g != activeGroup) {
    // The old front row goes to the back, the chosen one to the front.
    groups.RemoveAt(groups.FindItem(activeGroup));
    groups.AddHead(activeGroup);
  }
  groups.RemoveAt(groups.FindItem(g));
  groups.AddTail(g);
  afterSelect(g, f, true);
  return 1;
}

bool CKTbiAdm::FindMnemonic(int ch, CKTbiGroup **group, CKTbiFlap **flap) const {
  const int up = std::toupper(ch & 0xFF);
  for (POSITION p = groups.GetHeadPosition(); p;) {
    auto *g = static_cast<CKTbiGroup *>(groups.GetNext(p));
    for (POSITION q = g->flaps.GetHeadPosition(); q;) {
      auto *f = static_cast<CKTbiFlap *>(g->flaps.GetNext(q));
      if (f->mnemonic && std::toupper(static_cast<unsigned char>(f->mnemonic)) == up) {
        *group = g;
        *flap = f;
        return true;
      }
    }
  }
  return false;
}

int32_t CKTbiAdm::QueryAnswer() const {
  CKTbiGroup *g = qGroupId < 0 ? nullptr : Group(static_cast<uint16_t>(qGroupId));
  if (!g) return -2;
  CKTbiFlap *f = qFlapId < 0 ? nullptr : g->Flap(static_cast<uint16_t>(qFlapId));
  if (!f) return -1;
  return f->disabled ? 1 : 0;
}

void CKTbiAdm::DeleteGroups() {
  while (!groups.IsEmpty()) delete static_cast<CKTbiGroup *>(groups.RemoveHead());
  activeGroup = nullptr;
  activeFlap = nullptr;
  activeGroupId = kNone;
}

void CKTbiAdm::Reset() {
  qGroupId = qFlapId = qGroupIndex = qFlapIndex = -1;
  activeGroup = nullptr;
  activeFlap = nullptr;
  activeGroupId = kNone;
  highestGroup = 0;
  inhibit = false;
  if (focus) {
    focus = false;
    Notify(TBN_KILLFOCUS, 0);
  }
}

void CKTbiAdm::DesignMode() {
  DeleteGroups();
  Reset();
  running = false;
  for (uint16_t g = 0; g < 2; ++g)
    for (uint16_t f = 0; f < 2; ++f) {
      char label[16];
      std::snprintf(label, sizeof label, "Tab%d%d", g, f);
      AddFlap(g, f, label, nullptr);
    }
}

void CKTbiAdm::RunningMode(bool on) {
  if (!on) {
    DesignMode();
    PaintFrame(true);
    return;
  }
  if (!groups.IsEmpty()) {
    DeleteGroups();
    Reset();
    running = true;
    PaintFrame(true);
  }
  running = true;
  pm_setWindowStyle(hwnd, pm_queryWindowStyle(hwnd) | WS_CLIPCHILDREN);
  pm_setWindowPos(hwnd, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
}

void CKTbiAdm::FocusGained(PM_HWND lost) {
  if (focus) return;
  focus = true;
  Notify(TBN_SETFOCUS, lost);
}

void CKTbiAdm::FocusLost(PM_HWND gained) {
  for (PM_HWND w = gained; w; w = pm_queryWindow(w, QW_PARENT))
    if (w == hwnd) return;
  if (!focus) return;
  focus = false;
  Notify(TBN_KILLFOCUS, gained);
}

// ---- Layout ------------------------------------------------------------------

void CKTbiAdm::CalcSize(int32_t w, int32_t h) {
  width = w;
  height = h;
  rowShift = 5;
  activeLine = 1;
  raise = 2;
  lineWidth = 1;
  innerLine = 1;
  frameMargin = 3;
  textTop = 5;
  textLeft = 4;
  textRight = 4;
  activeInset = 5;
  int32_t tabHeight = kTabHeight;
  if (PM_HPS ps = pm_getPS(hwnd)) {
    SetFont(ps);
    PM_FONTMETRICS m{};
    if (pm_gpiQueryFontMetrics(ps, &m) && m.maxBaselineExt > 0) tabHeight = m.maxBaselineExt + 2 * 5;
    pm_releasePS(hwnd, ps);
  }
  rowStep = tabHeight - 2 - 1;
  const int32_t g = groups.GetCount();
  rowWidth = 0;
  for (POSITION p = groups.GetHeadPosition(); p;) {
    auto *grp = static_cast<CKTbiGroup *>(groups.GetNext(p));
    grp->tabHeight = tabHeight;
    const int32_t n = grp->Count();
    grp->tabWidth = 0;
    if (n == 0) continue;
    const int32_t available = (n - 1) * 1 + w - (g - 1) * rowShift;
    grp->tabWidth = available / n;
    int32_t remainder = available - n * grp->tabWidth;
    for (POSITION q = grp->flaps.GetHeadPosition(); q;) {
      auto *f = static_cast<CKTbiFlap *>(grp->flaps.GetNext(q));
      f->extra = remainder > 0 ? 1 : 0;
      if (remainder > 0) --remainder;
    }
    rowWidth = n * grp->tabWidth - (n - 1) * 1;
  }
  frontTop = h - (g > 0 ? (g - 1) * rowStep : 0);
  tabAreaHeight = g > 0 ? (g - 1) * rowStep + (activeGroup ? activeGroup->tabHeight : tabHeight) : kTabHeight - rowStep;
  leftMargin = bottomMargin = 3;
  rightMargin = 3 + w - rowWidth;
  pageWidth = w - leftMargin - rightMargin;
  pageHeight = h - bottomMargin - tabAreaHeight;
  page = PM_RECT{leftMargin, bottomMargin, leftMargin + pageWidth, bottomMargin + pageHeight};
}

void CKTbiAdm::PlaceInPage(PM_HWND window) const {
  if (!running || !window) return;
  pm_setWindowPos(window, PM_HWND_TOP, leftMargin + 1, bottomMargin, pageWidth - 3 > 0 ? pageWidth - 3 : 0,
                  pageHeight > 0 ? pageHeight : 0, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

// ---- Clicks --------------------------------------------------------------------

void CKTbiAdm::LeftButtonDown(int32_t x, int32_t y) {
  // The row from the top down: back rows one row step each, the front row
  // its tab height.
  CKTbiGroup *hit = nullptr;
  int32_t lower = height;
  for (POSITION p = groups.GetHeadPosition(); p;) {
    auto *g = static_cast<CKTbiGroup *>(groups.GetNext(p));
    if (g == activeGroup) continue;
    lower -= rowStep;
    if (lower < y) {
      hit = g;
      break;
    }
  }
  if (!hit && activeGroup && lower - activeGroup->tabHeight < y) hit = activeGroup;
  if (!hit) return;
  if (pm_queryFocus() != hwnd) pm_setFocus(hwnd);
  CKTbiFlap *f = nullptr;
  int32_t sum = 0;
  for (POSITION q = hit->flaps.GetHeadPosition(); q;) {
    auto *t = static_cast<CKTbiFlap *>(hit->flaps.GetNext(q));
    sum += hit->tabWidth;
    if (sum > x) {
      f = t;
      break;
    }
  }
  if (!f || f->disabled) return;
  if (!activeGroup || !activeFlap) return;
  PM_HPTR old = pm_queryPointer();
  pm_setPointer(pm_querySysPointer(SPTR_WAIT));
  bool changed = false;
  if (hit != activeGroup) {
    hit->activeFlapId = f->id;
    groups.RemoveAt(groups.FindItem(activeGroup));
    groups.AddHead(activeGroup);
    groups.RemoveAt(groups.FindItem(hit));
    groups.AddTail(hit);
    changed = true;
  } else if (f != activeFlap) {
    hit->activeFlapId = f->id;
    changed = true;
  }
  if (changed) {
    afterSelect(hit, f, true);
  } else {
    const uint32_t id = pm_queryWindowId(hwnd);
    const PM_MP code = static_cast<PM_MP>(static_cast<uint16_t>(hit->id * 1024 | f->id));
    pm_sendMsg(hwnd, WM_COMMAND, code << 16 | (id & 0xFFFF), hwnd);
  }
  pm_setPointer(old);
}
