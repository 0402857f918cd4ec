// Bitmap infos of animations: each bitmap's window over its parent, the
// window's procedure (painting, movement ticks, the end of a display), the
// legs of a movement, the visible region, and the table of parent windows
// that keeps the bitmap windows at their distance from the parent's top
// edge when the parent changes its size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bam_int.h"
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace {

constexpr const char *kBitmapClass = "BamBitmapWindowClass";
constexpr const char *kParentClass = "subFather";
constexpr uint32_t kDisplayEnded = 0x1001, kNextLeg = 0x1002, kStop = 0x1003, kTimer = 1, kWindowId = 100;

// The parent table starts with room for 8 records and grows by 8.
std::vector<bam_parent> &parents() {
  std::vector<bam_parent> &p = bam_global().parents;
  if (p.capacity() == 0) p.reserve(8);
  return p;
}

bam_parent *parentRecord(PM_HWND hwnd) {
  for (bam_parent &p : parents())
    if (p.hwnd == hwnd) return &p;
  return nullptr;
}

int32_t windowHeight(PM_HWND hwnd) {
  PM_RECT r{};
  return pm_queryWindowRect(hwnd, &r) ? r.yTop - r.yBottom : 0;
}

// The classes are registered once per process; a failed registration of
// the bitmap window class is error 13.
bool registerClasses(PM_HWND parent) {
  bam_state &s = bam_global();
  if (s.classes) return true;
  PM_HAB hab = pm_queryAnchorBlock(parent);
  if (!hab) hab = pm_queryThreadHab();
  pm_registerClass(hab, kParentClass, bmi_parentProc, 0, 0);
  if (!pm_registerClass(hab, kBitmapClass, bmi_ChildWndProc, CS_SIZEREDRAW, 0)) return false;
  s.classes = true;
  return true;
}

// The first bitmap window of a parent puts the parent into the table and
// hooks its procedure.
bool noteParent(PM_HWND parent) {
  if (parentRecord(parent)) return true;
  std::vector<bam_parent> &t = parents();
  if (t.size() == t.capacity()) t.reserve(t.size() + 8);
  bam_parent rec{parent, nullptr, windowHeight(parent)};
  rec.oldProc = pm_subclassWindow(parent, bmi_parentProc);
  if (!rec.oldProc) return false;
  t.push_back(rec);
  return true;
}

void freeRegions(bam_bmi *bmi) {
  if (bmi->hRgn) pm_gpiDestroyRegion(0, bmi->hRgn);
  if (bmi->displayRgn) pm_gpiDestroyRegion(0, bmi->displayRgn);
  bmi->hRgn = bmi->displayRgn = 0;
}

// The rectangle of a bitmap in the parent's coordinates (y up).
PM_RECT parentRect(const bam_bmi *bmi) {
  const bam_psi &d = bmi->displayPsi;
  int32_t h = bmi_parentHeight(bmi->seq ? bmi->seq->parent : 0);
  int32_t bottom = h - d.sy - d.sCy;
  return PM_RECT{d.sx, bottom, d.sx + d.sCx, bottom + d.sCy};
}

// Ends the bitmap's leg: no record, no timer.
void endLeg(bam_bmi *bmi) {
  bmi->move.reset();
  if (bmi->hwndBitmap) pm_stopTimer(pm_queryAnchorBlock(bmi->hwndBitmap), bmi->hwndBitmap, kTimer);
}

// Bit 15 of a width or height marks it as unusable.
bam_psi completed(bam_psi p, int16_t cx, int16_t cy) {
  if (p.sCx == 0 || p.sCy == 0) {
    p.sCx = cx;
    p.sCy = cy;
  }
  return p;
}

void startLeg(bam_bmi *bmi) {
  if (bmi->seq) bmi->seq->current = bmi;
  if (bmi->posSizeInfo + 1 >= bmi->positions.size()) {
    pm_postMsg(bmi->hwndBitmap, kDisplayEnded, 0, 0);
    return;
  }
  const bam_psi &from = bmi->positions[bmi->posSizeInfo];
  const bam_psi &to = bmi->positions[++bmi->posSizeInfo];
  bmi->move.reset(new (std::nothrow) bam_leg(bam_leg::make(from, to, bmi->steps)));
  if (!bmi->move) {
    bmi->errno_ = 13;
    pm_postMsg(bmi->hwndBitmap, kDisplayEnded, 0, 0);
    return;
  }
  pm_startTimer(pm_queryAnchorBlock(bmi->hwndBitmap), bmi->hwndBitmap, kTimer,
                std::max<uint32_t>(bmi->timeBetweenSteps, 1));
}

void tick(bam_bmi *bmi) {
  if (!bmi->move) return;
  bam_psi next;
  if (!bmi->move->tick(next)) {
    endLeg(bmi);
    bool last = bmi->posSizeInfo + 1 >= bmi->positions.size();
    pm_postMsg(bmi->hwndBitmap, last ? kDisplayEnded : kNextLeg, 0, 0);
    return;
  }
  bmi->resize = next.sCx != bmi->displayPsi.sCx || next.sCy != bmi->displayPsi.sCy;
  int wasHidden = bmi->hidden;
  bmi->displayPsi = next;
  bmi_visibleRegion(bmi);
  bmi_place(bmi, !(wasHidden && bmi->hidden));
}

// The end of a bitmap's display: the next sequence number follows.
void displayEnded(bam_bmi *bmi) {
  bmi->displaying = 0;
  bam_seq *seq = bmi->seq;
  if (!seq) return;
  bam_bmi *next = nullptr, *first = nullptr;
  for (auto &b : seq->bitmaps) {
    if (b->sequenceNumber == bmi->sequenceNumber + 1) next = b.get();
    if (b->sequenceNumber == 1) first = b.get();
  }
  if (next) {
    seq->current = next;
    bmi_display(next);
    return;
  }
  if (first) first->errno_ = 0;
  bmi->errno_ = 0;
}

void stop(bam_bmi *bmi) {
  bmi->displaying = 0;
  endLeg(bmi);
  if (bmi->seq) bmi->seq->error = 50;
}

}  // namespace

// ---- Legs --------------------------------------------------------------------------------

bam_leg bam_leg::make(const bam_psi &from, const bam_psi &to, int32_t step) {
  bam_leg l;
  l.x0 = from.sx, l.y0 = from.sy, l.w0 = from.sCx, l.h0 = from.sCy;
  l.x1 = to.sx, l.y1 = to.sy, l.w1 = to.sCx, l.h1 = to.sCy;
  double s = step < 1 ? 1.0 : step;
  auto ticks = [&](int32_t d) { return static_cast<int32_t>(std::ceil(std::abs(d) / s)); };
  l.n = ticks(std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0)));
  if (l.n == 0) {
    l.resizeOnly = true;
    int32_t dw = std::abs(l.w1 - l.w0), dh = std::abs(l.h1 - l.h0);
    l.n = dw > dh ? ticks(dw) : dh > dw ? ticks(dh) : 1;
  } else {
    l.ix = static_cast<double>(l.x1 - l.x0) / l.n;
    l.iy = static_cast<double>(l.y1 - l.y0) / l.n;
  }
  l.iw = static_cast<double>(l.w1 - l.w0) / l.n;
  l.ih = static_cast<double>(l.h1 - l.h0) / l.n;
  return l;
}

bool bam_leg::tick(bam_psi &out) {
  if (ticks >= n) return false;
  if (ticks == 0) x = x0, y = y0, w = w0, h = h0;
  if (++ticks == n) {
    x = x1, y = y1, w = w1, h = h1;
  } else {
    x += ix, y += iy, w += iw, h += ih;
  }
  // Cut toward zero, as the window takes whole pels.
  out = bam_psi{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h)};
  return true;
}

// ---- Bitmap infos ---------------------------------------------------------------------------

bam_bmi::~bam_bmi() {
  endLeg(this);
  if (hBitmap) {
    if (fileImage) bam_global().pool.countDown(bam_upper(bitmapFileName));
    osd_bitmap_delete(hBitmap);
  }
  freeRegions(this);
  if (hwndBitmap) pm_destroyWindow(hwndBitmap);
}

bam_bmiPtr bmi_new(bam_seq *seq, const char *name, const char *file, std::vector<bam_psi> positions, int16_t steps,
                   uint16_t time, int imDisp, COM_DLL *ctx, int16_t &error) {
  error = 0;
  if (positions.empty()) {
    error = 14;
    return nullptr;
  }
  bam_bmiPtr bmi(new (std::nothrow) bam_bmi);
  if (!bmi) {
    error = 13;
    return nullptr;
  }
  bmi->bitmapName = name;
  bmi->seq = seq;
  bmi->steps = steps;
  bmi->timeBetweenSteps = time;
  bmi->imDisp = imDisp;
  bmi->positions = std::move(positions);
  bmi->displayPsi = bmi->positions.front();
  if (!registerClasses(seq->parent)) {
    error = 13;
    return nullptr;
  }
  const bam_psi &p = bmi->displayPsi;
  int32_t cx = p.sCx && p.sCy ? p.sCx : 100, cy = p.sCx && p.sCy ? p.sCy : 100;
  int32_t y = bmi_parentHeight(seq->parent) - p.sy - cy;
  bmi->hwndBitmap = pm_createWindow(seq->parent, kBitmapClass, "", WS_CLIPSIBLINGS, p.sx, y, cx, cy, seq->parent,
                                    PM_HWND_TOP, kWindowId, nullptr, nullptr);
  if (!bmi->hwndBitmap || !noteParent(seq->parent)) {
    error = 19;
    return nullptr;
  }
  bam_loaded got = bam_load(file, bmi->hwndBitmap, ctx);
  if (!got.bitmap) {
    error = got.code ? got.code : 1;
    return nullptr;
  }
  bmi->hBitmap = got.bitmap;
  bmi->bitmapFileName = got.resolved;
  std::string suffix = bam_suffix(file);
  bmi->fileImage = suffix == "BMP" || suffix == "PCX" || suffix == "TIF";
  // Sizes the positions lack are the bitmap's own.
  PM_SIZE own{};
  pm_gpiQueryBitmapSize(bmi->hBitmap, &own, nullptr);
  bool lacked = p.sCx == 0 || p.sCy == 0;
  for (bam_psi &q : bmi->positions) q = completed(q, static_cast<int16_t>(own.cx), static_cast<int16_t>(own.cy));
  if (lacked) {
    bmi->displayPsi = completed(bmi->displayPsi, static_cast<int16_t>(own.cx), static_cast<int16_t>(own.cy));
    bmi_place(bmi.get(), false);
  }
  return bmi;
}

int32_t bmi_parentHeight(PM_HWND parent) {
  if (bam_parent *p = parentRecord(parent)) return p->height;
  return windowHeight(parent);
}

void bmi_place(bam_bmi *bmi, bool) {
  const bam_psi &d = bmi->displayPsi;
  int32_t y = bmi_parentHeight(bmi->seq->parent) - d.sy - d.sCy;
  pm_setWindowPos(bmi->hwndBitmap, 0, d.sx, y, d.sCx, d.sCy, SWP_MOVE | SWP_SIZE);
}

void bmi_visibleRegion(bam_bmi *bmi) {
  freeRegions(bmi);
  PM_RECT r = parentRect(bmi);
  bmi->hRgn = pm_gpiCreateRegion(0, 1, &r);
  bmi->displayRgn = pm_gpiCreateRegion(0, 1, &r);
  bool above = false, empty = false;
  for (auto &b : bmi->seq->bitmaps) {
    if (b.get() == bmi) {
      above = true;
      continue;
    }
    if (!above || empty) continue;
    PM_RECT o = parentRect(b.get());
    PM_HRGN other = pm_gpiCreateRegion(0, 1, &o);
    empty = pm_gpiCombineRegion(0, bmi->displayRgn, bmi->displayRgn, other, CRGN_DIFF) == RGN_NULL;
    pm_gpiDestroyRegion(0, other);
  }
  PM_RECT box{};
  bmi->hidden = pm_gpiQueryRegionBox(0, bmi->displayRgn, &box) == RGN_NULL ? 1 : 0;
}

int16_t bmi_display(bam_bmi *bmi) {
  if (bmi->positions.empty()) return bmi->errno_ = 14;
  // The display runs the window's message loop: only on the window's own
  // thread (elsewhere the loop would get no message and never end).
  if (pm_queryThreadHab() != pm_queryAnchorBlock(bmi->hwndBitmap)) return bmi->errno_ = 19;
  bmi->imDisp = 1;
  bmi_visibleRegion(bmi);
  bmi->displaying = 1;
  bmi->posSizeInfo = 0;
  bmi->displayPsi = bmi->positions.front();
  bmi_place(bmi, true);
  pm_showWindow(bmi->hwndBitmap, 1);
  pm_updateWindow(bmi->hwndBitmap);
  PM_HWND w = bmi->hwndBitmap;
  pm_sendMsg(w, bmi->positions.size() > 1 ? kNextLeg : kDisplayEnded, 0, 0);
  // The modal loop: until the display ends, or the bitmap goes.
  PM_HAB hab = pm_queryAnchorBlock(w);
  PM_QMSG m{};
  while (bmi_ofWindow(w) == bmi && bmi->displaying) {
    pm_getMsg(hab, &m, 0, 0, 0);
    pm_dispatchMsg(hab, &m);
  }
  bam_bmi *still = bmi_ofWindow(w);
  return still ? still->errno_ : 0;
}

bam_bmi *bmi_ofWindow(PM_HWND hwnd) {
  bam_animRoot *root = bam_global().root.get();
  if (!root || !hwnd) return nullptr;
  for (auto &s : root->seqs)
    for (auto &b : s->bitmaps)
      if (b->hwndBitmap == hwnd) return b.get();
  return nullptr;
}

void bmi_forgetParent(PM_HWND parent) {
  std::vector<bam_parent> &t = parents();
  for (auto it = t.begin(); it != t.end(); ++it)
    if (it->hwnd == parent) {
      pm_subclassWindow(parent, it->oldProc);
      t.erase(it);
      return;
    }
}

PM_MR bmi_parentProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  bam_parent *rec = parentRecord(hwnd);
  PM_WNDPROC next = rec ? rec->oldProc : nullptr;
  if (msg == WM_SIZE && rec) {
    rec->height = static_cast<int32_t>((mp2 >> 16) & 0xFFFF);
    // Every bitmap window keeps its distance from the top edge.
    for (PM_HWND c = pm_queryWindow(hwnd, QW_TOP); c; c = pm_queryWindow(c, QW_NEXT))
      if (bam_bmi *b = bmi_ofWindow(c)) {
        const bam_psi &d = b->displayPsi;
        pm_setWindowPos(c, 0, d.sx, rec->height - d.sy - d.sCy, 0, 0, SWP_MOVE);
      }
  } else if (msg == WM_DESTROY && rec) {
    std::vector<bam_parent> &t = parents();
    t.erase(t.begin() + (rec - t.data()));
  }
  return next ? next(hwnd, msg, mp1, mp2) : osd_win_defProc(hwnd, msg, mp1, mp2);
}

extern "C" {

PM_MR bmi_ChildWndProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  bam_bmi *bmi = bmi_ofWindow(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PM_HPS ps = pm_beginPaint(hwnd, nullptr);
      if (ps && bmi && bmi->hBitmap) {
        pm_gpiSetColor(ps, CLR_NEUTRAL);
        pm_gpiSetBackColor(ps, CLR_BACKGROUND);
        PM_RECT r{0, 0, bmi->displayPsi.sCx, bmi->displayPsi.sCy};
        pm_gpiDrawBitmap(ps, bmi->hBitmap, &r, ROP_SRCCOPY);
      }
      if (ps) pm_endPaint(hwnd, ps);
      return 0;
    }
    case WM_ERASEBACKGROUND: return 1;
    case WM_CREATE: return 0;
    case WM_TIMER:
      if (bmi) tick(bmi);
      return 0;
    case kDisplayEnded:
      if (bmi) displayEnded(bmi);
      return 0;
    case kNextLeg:
      if (bmi) startLeg(bmi);
      return 0;
    case kStop:
      if (bmi) stop(bmi);
      return 0;
    default: return osd_win_defProc(hwnd, msg, mp1, mp2);
  }
}

}  // extern "C"
