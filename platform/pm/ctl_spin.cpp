// The spin button: an entry field child (class "#6") showing the value and
// up / down arrows beside it. Numeric mode spins an integer between lower
// and upper limits, array mode an index into a list of texts; both wrap
// around at the ends. Up / Down keys in the field and clicks on the arrows
// spin (SPBN_UPARROW / SPBN_DOWNARROW, then SPBN_ENDSPIN when released);
// any change of the field's text is SPBN_CHANGE.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_spin {
namespace {

constexpr int32_t kArrowsCx = 14;

struct spin_state {
  PM_HWND field = 0;
  bool array = false;
  int32_t lower = 0, upper = 0, value = 0;
  std::vector<std::string> items;
  int32_t index = 0;
  bool spinning = false;  // an arrow is held with the mouse
};

std::string value_text(PM_HWND hwnd, const spin_state &s) {
  if (s.array)
    return s.index >= 0 && s.index < static_cast<int32_t>(s.items.size()) ? s.items[s.index] : "";
  std::string t = std::to_string(s.value);
  if (pm_queryWindowStyle(hwnd) & SPBS_PADWITHZEROS) {
    std::string digits = s.value < 0 ? t.substr(1) : t;
    size_t width = std::max(std::to_string(std::abs(static_cast<int64_t>(s.upper))).size(),
                            std::to_string(std::abs(static_cast<int64_t>(s.lower))).size());
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    t = (s.value < 0 ? "-" : "") + digits;
  }
  return t;
}

void show(PM_HWND hwnd, spin_state &s) {
  if (s.field) pm_setWindowText(s.field, value_text(hwnd, s).c_str());
}

// The value the field's text names: true and *out when it is valid.
bool parse(const spin_state &s, const std::string &t, int32_t *out) {
  if (s.array) {
    for (size_t i = 0; i < s.items.size(); ++i)
      if (s.items[i] == t) {
        *out = static_cast<int32_t>(i);
        return true;
      }
    return false;
  }
  if (t.empty()) return false;
  char *end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  if (!end || *end != 0 || v < s.lower || v > s.upper) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int32_t &current(spin_state &s) { return s.array ? s.index : s.value; }

void spin(PM_HWND hwnd, spin_state &s, int32_t steps) {
  int32_t lo = s.array ? 0 : s.lower;
  int32_t hi = s.array ? static_cast<int32_t>(s.items.size()) - 1 : s.upper;
  if (hi < lo) return;
  int32_t typed = 0;
  if (s.field && parse(s, text_of(s.field), &typed)) current(s) = typed;
  int64_t span = static_cast<int64_t>(hi) - lo + 1;
  int64_t v = (static_cast<int64_t>(current(s)) - lo + steps) % span;
  if (v < 0) v += span;
  current(s) = static_cast<int32_t>(lo + v);
  show(hwnd, s);
  if (s.field) pm_sendMsg(s.field, EM_SETSEL, mp2s(0xFFFF, 0xFFFF), 0);
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  PM_RECT r = rect_of(hwnd);
  fill(ps, r, kFace);
  PM_RECT up{r.xRight - kArrowsCx, r.yTop / 2, r.xRight, r.yTop};
  PM_RECT down{r.xRight - kArrowsCx, 0, r.xRight, r.yTop / 2};
  for (int i = 0; i < 2; ++i) {
    const PM_RECT &b = i ? down : up;
    edge3d(ps, b, true);
    int32_t cx = (b.xLeft + b.xRight) / 2, cy = (b.yBottom + b.yTop) / 2;
    for (int32_t row = 0; row < 3; ++row) {
      int32_t y = i ? cy + 1 - row : cy - 1 + row;  // tip away from the middle
      fill(ps, {cx - (2 - row), y, cx + (2 - row) + 1, y + 1}, kInk);
    }
  }
  if (!(pm_queryWindowStyle(hwnd) & SPBS_NOBORDER)) outline(ps, r, kInk);
  pm_endPaint(hwnd, ps);
}

void layout(PM_HWND hwnd, spin_state &s) {
  if (!s.field) return;
  PM_RECT r = rect_of(hwnd);
  int32_t b = (pm_queryWindowStyle(hwnd) & SPBS_NOBORDER) ? 0 : 1;
  pm_setWindowPos(s.field, 0, b, b, std::max(0, r.xRight - kArrowsCx - b), std::max(0, r.yTop - 2 * b),
                  SWP_MOVE | SWP_SIZE);
}

void arrow(PM_HWND hwnd, spin_state &s, bool up, int32_t steps) {
  notify(hwnd, up ? SPBN_UPARROW : SPBN_DOWNARROW, mp2s(0, 0));
  spin(hwnd, s, up ? steps : -steps);
}

PM_MR spin_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  spin_state *s = state_of<spin_state>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      s = make_state<spin_state>(hwnd);
      uint32_t style = pm_queryWindowStyle(hwnd);
      uint32_t es = (style & (SPBS_READONLY)) ? ES_READONLY : 0;
      if ((style & SPBS_JUSTCENTER) == SPBS_JUSTCENTER) es |= ES_CENTER;
      else if (style & SPBS_JUSTRIGHT) es |= ES_RIGHT;
      s->field = pm_createWindow(hwnd, WC_ENTRYFIELD, "0", WS_VISIBLE | es, 0, 0, 0, 0, hwnd,
                                 PM_HWND_TOP, pm_queryWindowId(hwnd), nullptr, nullptr);
      if (!s->field) return 1;
      layout(hwnd, *s);
      return 0;
    }
    case WM_DESTROY:
      free_state<spin_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SIZE:
      layout(hwnd, *s);
      return 0;
    case WM_SETFOCUS:
      if (mp2 && s->field) pm_setFocus(s->field);
      return 0;
    case WM_CONTROL:
      if (static_cast<PM_HWND>(mp2) == s->field) {
        switch (hi16(mp1)) {
          case EN_CHANGE: notify(hwnd, SPBN_CHANGE); break;
          case EN_SETFOCUS: notify(hwnd, SPBN_SETFOCUS); break;
          case EN_KILLFOCUS: notify(hwnd, SPBN_KILLFOCUS); break;
          default: break;
        }
      }
      return 0;
    case WM_CHAR: {
      key k = key_of(mp1, mp2);
      if ((k.flags & KC_VIRTUALKEY) && !k.alt() && (k.vk == VK_UP || k.vk == VK_DOWN)) {
        if (k.up()) notify(hwnd, SPBN_ENDSPIN);
        else arrow(hwnd, *s, k.vk == VK_UP, 1);
        return 1;
      }
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN: {
      PM_POINT p = mouse_of(mp1);
      PM_RECT r = rect_of(hwnd);
      if (p.x < r.xRight - kArrowsCx) return 1;
      if (s->field) pm_setFocus(s->field);
      s->spinning = true;
      pm_setCapture(hwnd);
      arrow(hwnd, *s, p.y >= r.yTop / 2, 1);
      return 1;
    }
    case WM_BUTTON1UP:
      if (s->spinning) {
        s->spinning = false;
        pm_setCapture(0);
        notify(hwnd, SPBN_ENDSPIN);
      }
      return 1;
    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS: {
      int32_t upper = static_cast<int32_t>(static_cast<intptr_t>(mp1));
      int32_t lower = static_cast<int32_t>(static_cast<intptr_t>(mp2));
      if (upper < lower) return 0;
      s->array = false;
      s->items.clear();
      s->upper = upper;
      s->lower = lower;
      s->value = std::clamp(s->value, lower, upper);
      show(hwnd, *s);
      return 1;
    }
    case SPBM_QUERYLIMITS:
      if (mp1) *reinterpret_cast<int32_t *>(mp1) = s->upper;
      if (mp2) *reinterpret_cast<int32_t *>(mp2) = s->lower;
      return 1;
    case SPBM_SETARRAY: {
      auto *items = reinterpret_cast<const char *const *>(mp1);
      uint32_t n = static_cast<uint32_t>(mp2);
      if (n && !items) return 0;
      s->array = true;
      s->items.clear();
      for (uint32_t i = 0; i < n; ++i) s->items.emplace_back(items[i] ? items[i] : "");
      s->index = 0;
      show(hwnd, *s);
      return 1;
    }
    case SPBM_SETCURRENTVALUE: {
      int32_t v = static_cast<int32_t>(static_cast<intptr_t>(mp1));
      bool ok = s->array ? v >= 0 && v < static_cast<int32_t>(s->items.size())
                         : v >= s->lower && v <= s->upper;
      if (!ok) return 0;
      current(*s) = v;
      show(hwnd, *s);
      return 1;
    }
    case SPBM_QUERYVALUE: {
      uint32_t size = lo16(mp2), how = hi16(mp2);
      std::string t = s->field ? text_of(s->field) : std::string();
      int32_t v = 0;
      bool valid = parse(*s, t, &v);
      if (valid && how != SPBQ_DONOTUPDATE) current(*s) = v;
      if (!valid && how == SPBQ_ALWAYSUPDATE) show(hwnd, *s);
      if (!valid) v = current(*s);
      if (size) {
        if (mp1) {
          std::string out = valid || how == SPBQ_ALWAYSUPDATE ? value_text(hwnd, *s) : t;
          if (valid && how == SPBQ_DONOTUPDATE) out = t;
          size_t n = std::min<size_t>(out.size(), size - 1);
          std::memcpy(reinterpret_cast<char *>(mp1), out.data(), n);
          reinterpret_cast<char *>(mp1)[n] = 0;
        }
      } else if (mp1) {
        *reinterpret_cast<int32_t *>(mp1) = v;
      }
      return valid;
    }
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
      int32_t steps = std::max<int32_t>(1, static_cast<int32_t>(mp1));
      spin(hwnd, *s, msg == SPBM_SPINUP ? steps : -steps);
      return 1;
    }
    case SPBM_SETTEXTLIMIT:
      return s->field ? pm_sendMsg(s->field, EM_SETTEXTLIMIT, mp1, 0) : 0;
    case SPBM_SETMASTER:
      return 1;
    case WM_QUERYDLGCODE:
      return DLGC_ENTRYFIELD;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_spin(WC_SPINBUTTON, spin_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_spin
