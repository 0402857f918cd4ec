// Presentation parameters of windows and the system colours of the
// process: what the standard controls paint with besides their built-in
// colours.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "pm_internal.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

using namespace veq::pm;

// The system colours by number, with their defaults (the colours veqpm
// draws with when nobody changed them).
struct sys_colour {
  int32_t number;
  int32_t deflt;
};
constexpr std::array<sys_colour, 9> kSysDefaults = {{
    {SYSCLR_BUTTONLIGHT, 0xFFFFFF},
    {SYSCLR_BUTTONMIDDLE, 0xCCCCCC},
    {SYSCLR_BUTTONDARK, 0x808080},
    {SYSCLR_DIALOGBACKGROUND, 0xCCCCCC},
    {SYSCLR_HILITEFOREGROUND, 0xFFFFFF},
    {SYSCLR_HILITEBACKGROUND, 0x000080},
    {SYSCLR_ACTIVETITLE, 0x000080},
    {SYSCLR_WINDOW, 0xFFFFFF},
    {SYSCLR_WINDOWTEXT, 0x000000},
}};

struct sys_table {
  std::mutex mu;
  std::array<int32_t, kSysDefaults.size()> value{};
  sys_table() { reset(); }
  void reset() {
    for (size_t i = 0; i < kSysDefaults.size(); ++i) value[i] = kSysDefaults[i].deflt;
  }
};

sys_table &sys() {
  static sys_table t;
  return t;
}

int slot_of(int32_t number) {
  for (size_t i = 0; i < kSysDefaults.size(); ++i)
    if (kSysDefaults[i].number == number) return static_cast<int>(i);
  return -1;
}

// Marks the window and everything inside it for repainting (core().mu held).
void invalidate_tree(window *w) {
  if (w == nullptr) return;
  invalidate_locked(w, PM_RECT{0, 0, w->cx, w->cy});
  for (PM_HWND c : w->children) invalidate_tree(find(c));
}

}  // namespace

extern "C" {

VEQ_API int32_t pm_querySysColor(PM_HWND, int32_t sysColour, uint32_t) {
  const int s = slot_of(sysColour);
  if (s < 0) return PM_CLR_ERROR;
  sys_table &t = sys();
  std::lock_guard lk(t.mu);
  return t.value[static_cast<size_t>(s)];
}

VEQ_API int pm_setSysColors(PM_HWND, uint32_t options, int32_t format, int32_t start, int32_t count,
                            const int32_t *table) {
  if (count < 0 || (count > 0 && table == nullptr)) return 0;
  std::vector<std::pair<int, int32_t>> changes;
  switch (format) {
    case LCOLF_INDRGB:
      if (count % 2 != 0) return 0;
      for (int32_t i = 0; i < count; i += 2) {
        const int s = slot_of(table[i]);
        if (s < 0 || table[i + 1] < 0 || table[i + 1] > 0xFFFFFF) return 0;
        changes.emplace_back(s, table[i + 1]);
      }
      break;
    case LCOLF_CONSECRGB:
      for (int32_t i = 0; i < count; ++i) {
        const int s = slot_of(start + i);
        if (s < 0 || table[i] < 0 || table[i] > 0xFFFFFF) return 0;
        changes.emplace_back(s, table[i]);
      }
      break;
    default:
      if (count != 0) return 0;
      break;
  }
  {
    sys_table &t = sys();
    std::lock_guard lk(t.mu);
    if (options & LCOL_RESET) t.reset();
    for (const auto &[s, rgb] : changes) t.value[static_cast<size_t>(s)] = rgb;
  }
  if (!core_start()) return 1;
  std::lock_guard lk(core().mu);
  window *desk = find(PM_HWND_DESKTOP);
  if (desk == nullptr) return 1;
  for (PM_HWND h : desk->children) {
    window *w = find(h);
    if (w == nullptr || !w->q) continue;
    post_local(w, WM_SYSCOLORCHANGE, static_cast<PM_MP>(options), 0);
    invalidate_tree(w);
  }
  return 1;
}

VEQ_API int pm_setPresParam(PM_HWND hwnd, uint32_t id, uint32_t len, const void *value) {
  if (len == 0 || len > 256 || value == nullptr) return 0;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (w == nullptr || hwnd == PM_HWND_DESKTOP) return 0;
    const auto *b = static_cast<const uint8_t *>(value);
    w->pres[id].assign(b, b + len);
    invalidate_tree(w);
  }
  pm_sendMsg(hwnd, WM_PRESPARAMCHANGED, static_cast<PM_MP>(id), 0);
  return 1;
}

VEQ_API uint32_t pm_queryPresParam(PM_HWND hwnd, uint32_t id, void *buf, uint32_t size) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (w == nullptr) return 0;
  auto it = w->pres.find(id);
  if (it == w->pres.end()) return 0;
  if (buf != nullptr) std::memcpy(buf, it->second.data(), std::min<size_t>(size, it->second.size()));
  return static_cast<uint32_t>(it->second.size());
}

VEQ_API int32_t pm_queryPresColor(PM_HWND hwnd, uint32_t id) {
  uint8_t c[4] = {};
  const uint32_t n = pm_queryPresParam(hwnd, id, c, sizeof c);
  if (n < 3 || n > 4) return -1;
  return static_cast<int32_t>(c[0] | c[1] << 8 | c[2] << 16);
}

VEQ_API int pm_removePresParam(PM_HWND hwnd, uint32_t id) {
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (w == nullptr || w->pres.erase(id) == 0) return 0;
    invalidate_tree(w);
  }
  pm_sendMsg(hwnd, WM_PRESPARAMCHANGED, static_cast<PM_MP>(id), 0);
  return 1;
}

}  // extern "C"
