// Control registration and the helpers shared by the control modules:
// pm_ctlRegisterAll, pm_ctlClassNumber, pm_ctlQueryCharBox, notifications
// and simple drawing.
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ctl_internal.h"

namespace veq::pm::ctl {
namespace {

ctl_class *&class_list() {
  static ctl_class *head = nullptr;
  return head;
}

// Advances of the 256 characters and the line height of the controls'
// font, measured once.
struct font_table {
  std::array<int32_t, 256> advance{};
  PM_SIZE box{8, 16};
};
const font_table &fonts() {
  static font_table t;
  static std::once_flag once;
  std::call_once(once, [] {
    PM_HPS ps = pm_gpiCreateMemoryPS();
    if (!ps) return;
    PM_FONTMETRICS fm{};
    if (pm_gpiQueryFontMetrics(ps, &fm)) t.box = PM_SIZE{fm.avgCharWidth, fm.maxBaselineExt};
    for (int c = 0; c < 256; ++c) {
      char ch = static_cast<char>(c);
      PM_POINT box[TXTBOX_COUNT];
      t.advance[c] = pm_gpiQueryTextBox(ps, &ch, 1, box) ? box[TXTBOX_CONCAT].x : t.box.cx;
    }
    pm_gpiDestroyPS(ps);
  });
  return t;
}

}  // namespace

ctl_class::ctl_class(const char *n, PM_WNDPROC p, uint32_t b) : name(n), proc(p), bytes(b) {
  next = class_list();
  class_list() = this;
}

PM_HWND owner_of(PM_HWND hwnd) {
  PM_HWND o = pm_queryWindow(hwnd, QW_OWNER);
  if (!o) o = pm_queryWindow(hwnd, QW_PARENT);
  return o == PM_HWND_DESKTOP || o == PM_HWND_OBJECT ? 0 : o;
}

PM_MR notify(PM_HWND hwnd, uint32_t code, PM_MP data) {
  PM_HWND o = owner_of(hwnd);
  if (!o) return 0;
  return pm_sendMsg(o, WM_CONTROL, mp2s(pm_queryWindowId(hwnd), code), data);
}

PM_MR notify(PM_HWND hwnd, uint32_t code) { return notify(hwnd, code, hwnd); }

std::string text_of(PM_HWND hwnd) {
  int32_t n = pm_queryWindowTextLength(hwnd);
  std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  int32_t got = pm_queryWindowText(hwnd, s.data(), static_cast<int32_t>(s.size()));
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

PM_RECT rect_of(PM_HWND hwnd) {
  PM_RECT r{};
  pm_queryWindowRect(hwnd, &r);
  return r;
}

bool clip_put_text(const std::string &t) {
  PM_HAB hab = pm_queryThreadHab();
  if (!pm_clipOpen(hab)) return false;
  bool ok = pm_clipEmpty(hab) && pm_clipSetData(hab, CF_TEXT, t.data(), t.size());
  pm_clipClose(hab);
  return ok;
}

bool clip_get_text(std::string &t) {
  PM_HAB hab = pm_queryThreadHab();
  if (!pm_clipOpen(hab)) return false;
  int64_t n = pm_clipQueryData(hab, CF_TEXT, nullptr, 0);
  bool ok = n >= 0;
  if (ok) {
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    int64_t got = pm_clipQueryData(hab, CF_TEXT, buf.data(), buf.size());
    ok = got >= 0;
    buf.resize(ok ? std::strlen(buf.c_str()) : 0);
    t = std::move(buf);
  }
  pm_clipClose(hab);
  return ok;
}

namespace {
int32_t table_index(PM_HPS ps, int32_t rgb, int32_t index) {
  const int32_t pair[2] = {index, rgb};
  return pm_gpiCreateLogColorTable(ps, 0, LCOLF_INDRGB, 0, 2, pair) ? index : CLR_BLACK;
}
int32_t pp_colour(PM_HWND hwnd, PM_HPS ps, uint32_t id, int32_t deflt, int32_t index) {
  const int32_t rgb = pm_queryPresColor(hwnd, id);
  return rgb < 0 ? deflt : table_index(ps, rgb, index);
}
}  // namespace

int32_t pp_fore(PM_HWND hwnd, PM_HPS ps, int32_t deflt) { return pp_colour(hwnd, ps, PP_FOREGROUNDCOLOR, deflt, 20); }
int32_t pp_back(PM_HWND hwnd, PM_HPS ps, int32_t deflt) { return pp_colour(hwnd, ps, PP_BACKGROUNDCOLOR, deflt, 21); }

int32_t sys_index(PM_HPS ps, int32_t sysColour, int32_t slot) {
  const int32_t rgb = pm_querySysColor(PM_HWND_DESKTOP, sysColour, 0);
  return rgb < 0 ? CLR_WHITE : table_index(ps, rgb, 22 + slot);
}

int32_t field_colour(PM_HWND hwnd, PM_HPS ps) { return pp_back(hwnd, ps, sys_index(ps, SYSCLR_WINDOW)); }

void fill(PM_HPS ps, const PM_RECT &r, int32_t colour) {
  if (r.xRight > r.xLeft && r.yTop > r.yBottom) pm_gpiFillRect(ps, &r, colour);
}

void outline(PM_HPS ps, const PM_RECT &r, int32_t colour) {
  fill(ps, {r.xLeft, r.yBottom, r.xRight, r.yBottom + 1}, colour);
  fill(ps, {r.xLeft, r.yTop - 1, r.xRight, r.yTop}, colour);
  fill(ps, {r.xLeft, r.yBottom, r.xLeft + 1, r.yTop}, colour);
  fill(ps, {r.xRight - 1, r.yBottom, r.xRight, r.yTop}, colour);
}

void edge3d(PM_HPS ps, const PM_RECT &r, bool raised) {
  int32_t tl = raised ? kLight : kShadow, br = raised ? kShadow : kLight;
  fill(ps, {r.xLeft, r.yTop - 1, r.xRight, r.yTop}, tl);
  fill(ps, {r.xLeft, r.yBottom, r.xLeft + 1, r.yTop}, tl);
  fill(ps, {r.xLeft + 1, r.yBottom, r.xRight, r.yBottom + 1}, br);
  fill(ps, {r.xRight - 1, r.yBottom, r.xRight, r.yTop - 1}, br);
}

void text(PM_HPS ps, const std::string &s, PM_RECT r, int32_t fore, uint32_t flags) {
  if (s.empty() || r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
  pm_gpiDrawText(ps, s.data(), static_cast<int32_t>(s.size()), &r, fore, CLR_BACKGROUND,
                 flags & ~static_cast<uint32_t>(DT_ERASERECT | DT_TEXTATTRS));
}

int32_t text_width(const std::string &s, size_t n) {
  const font_table &t = fonts();
  int32_t w = 0;
  for (size_t i = 0; i < n && i < s.size(); ++i) w += t.advance[static_cast<uint8_t>(s[i])];
  return w;
}

PM_SIZE char_box() { return fonts().box; }

PM_RECT inset(PM_RECT r, int32_t d) {
  return PM_RECT{r.xLeft + d, r.yBottom + d, r.xRight - d, r.yTop - d};
}

}  // namespace veq::pm::ctl

using namespace veq::pm::ctl;

extern "C" {

VEQ_API int pm_ctlRegisterAll(PM_HAB hab) {
  if (!hab) return 0;
  static std::mutex mu;
  static bool done = false;
  std::lock_guard lk(mu);
  if (done) return 1;
  for (ctl_class *c = class_list(); c; c = c->next)
    if (!pm_registerClass(hab, c->name, c->proc, 0, c->bytes)) return 0;
  done = true;
  return 1;
}

VEQ_API uint32_t pm_ctlClassNumber(PM_HWND hwnd) {
  char name[32];
  if (pm_queryClassName(hwnd, name, sizeof name) <= 1 || name[0] != '#') return 0;
  char *end = nullptr;
  unsigned long n = std::strtoul(name + 1, &end, 10);
  return end && *end == 0 && end != name + 1 && n <= 0xFFFF ? static_cast<uint32_t>(n) : 0;
}

VEQ_API int pm_ctlQueryCharBox(PM_SIZE *box) {
  if (!box) return 0;
  *box = char_box();
  return 1;
}

}  // extern "C"
