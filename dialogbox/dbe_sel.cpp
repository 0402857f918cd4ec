// The selection of the shown box: the dialog (0xFFFF) or one control, by
// mouse (hit test), by keys and by VEQ-Basic calls (First, Next, _Name...),
// marked by a red frame of two outlines one pel apart around it.
#include <algorithm>
#include <cstring>

#include "dbe_int.h"
#include "veq/pm_gpi.h"

namespace {

// Used slots in table order.
int first_slot(DbeBox *box, int from, int step) {
  for (int s = from; s >= 0 && s < static_cast<int>(box->table.size()); s += step)
    if (box->table[static_cast<size_t>(s)].used) return s;
  return -1;
}

int id_of_slot(DbeBox *box, int slot) { return dbe_le16(box->item(slot) + 24); }

void outline(PM_HPS ps, const PM_RECT &r) {
  PM_POINT a{r.xLeft, r.yBottom}, b{r.xRight, r.yTop};
  pm_gpiMove(ps, &a);
  pm_gpiBox(ps, DRO_OUTLINE, &b, 0, 0);
}

intptr_t reselect(DbeBox *box, int id) {
  if (!box) return DBE_NOTHING;
  dbe_select(box, id);
  return DBE_OK;
}

}  // namespace

PM_HWND dbe_controlWindow(DbeBox *box, int id) {
  if (!box->dlg || id == DBE_DIALOG) return 0;
  return pm_windowFromId(box->dlg, static_cast<uint32_t>(id));
}

// The inner outline of the selection in dialog coordinates (corners are
// pels of the outline); false when nothing is drawn.
static bool frame_rect(DbeBox *box, PM_RECT &r) {
  const int32_t bx = pm_querySysValue(SV_CXBORDER), by = pm_querySysValue(SV_CYBORDER);
  if (box->sel == DBE_DIALOG) {
    PM_RECT w{};
    if (!pm_queryWindowRect(box->dlg, &w)) return false;
    r = {w.xLeft + 2 * bx - 1, w.yBottom + 2 * by - 1, w.xRight - 2 * bx, w.yTop - 2 * by};
    return true;
  }
  PM_HWND c = dbe_controlWindow(box, box->sel);
  PM_SWP swp{};
  if (!c || !pm_queryWindowPos(c, &swp)) return false;
  r = {swp.x - bx - 1, swp.y - by - 1, swp.x + swp.cx + bx, swp.y + swp.cy + by};
  return true;
}

void dbe_frame(DbeBox *box, bool show) {
  PM_RECT r{};
  if (!box->dlg || !frame_rect(box, r)) return;
  PM_HPS ps = pm_getPS(box->dlg);
  if (!ps) return;
  pm_gpiSetColor(ps, show ? static_cast<int32_t>(CLR_RED) : static_cast<int32_t>(SYSCLR_DIALOGBACKGROUND));
  outline(ps, r);
  // The second outline one pel further out: around a control outwards,
  // inside the dialog towards its edge.
  PM_RECT o{r.xLeft - 1, r.yBottom - 1, r.xRight + 1, r.yTop + 1};
  outline(ps, o);
  pm_releasePS(box->dlg, ps);
  if (!show && box->sel != DBE_DIALOG) {
    PM_RECT inv{o.xLeft, o.yBottom, o.xRight + 1, o.yTop + 1};
    pm_invalidateRect(box->dlg, &inv, 1);
  }
}

void dbe_select(DbeBox *box, int id) {
  dbe_frame(box, false);
  box->sel = static_cast<uint16_t>(id);
  dbe_frame(box, true);
}

int dbe_hitTest(DbeBox *box, int32_t x, int32_t y) {
  int best = -1, bound = 32000;
  for (size_t s = 0; s < box->table.size(); ++s) {
    if (!box->table[s].used) continue;
    const int id = id_of_slot(box, static_cast<int>(s));
    if (id >> 8 == DBE_COMBO) continue;
    PM_HWND c = dbe_controlWindow(box, id);
    PM_SWP swp{};
    if (!c || !pm_queryWindowPos(c, &swp)) continue;
    PM_POINT o{0, 0};
    pm_mapWindowPoints(c, PM_HWND_DESKTOP, &o, 1);
    const int32_t l = o.x, b = o.y, rt = o.x + swp.cx - 1, t = o.y + swp.cy - 1;
    if (x < l || x > rt || y < b || y > t) continue;  // edges included
    const int32_t dx = std::min(x - l, rt - x), dy = std::min(y - b, t - y);
    const int d = static_cast<int>(std::min(dx, dy));
    if (d < bound && (best < 0 || best >> 8 == DBE_GROUP)) {
      best = id;
      bound = d;
    }
  }
  return best < 0 ? DBE_DIALOG : best;
}

extern "C" {

intptr_t First(DbeBox *box) { return reselect(box, DBE_DIALOG); }
intptr_t Header(DbeBox *box) { return reselect(box, DBE_DIALOG); }

intptr_t Last(DbeBox *box) {
  if (!box) return DBE_NOTHING;
  int s = first_slot(box, static_cast<int>(box->table.size()) - 1, -1);
  return reselect(box, s < 0 ? DBE_DIALOG : id_of_slot(box, s));
}

intptr_t Next(DbeBox *box) {
  if (!box) return DBE_NOTHING;
  int s = first_slot(box, box->sel == DBE_DIALOG ? 0 : (box->sel & 0xFF) + 1, 1);
  if (s < 0) return DBE_OK;  // stays on the last control (or the dialog of an empty box)
  return reselect(box, id_of_slot(box, s));
}

intptr_t Previous(DbeBox *box) {
  if (!box) return DBE_NOTHING;
  if (box->sel == DBE_DIALOG) return DBE_OK;
  int s = first_slot(box, (box->sel & 0xFF) - 1, -1);
  return reselect(box, s < 0 ? DBE_DIALOG : id_of_slot(box, s));
}

intptr_t _Name(DbeBox *box, const char *name) {
  if (!box || !name) return DBE_OK;
  for (size_t s = 0; s < box->table.size(); ++s) {
    if (!box->table[s].used) continue;
    DBF_EXCHANGE r{DBF_X_GET, "name", box->table[s].form, nullptr, 0, 0, nullptr, nullptr};
    const char *v = reinterpret_cast<const char *>(dbe_exchange(box, r));
    if (v && std::strcmp(v, name) == 0) return reselect(box, id_of_slot(box, static_cast<int>(s)));
  }
  return DBE_OK;
}

}  // extern "C"
