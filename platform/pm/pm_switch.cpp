// Task-list entries (veq/pm.h): a table of the process's entries; the back
// end shows an entry's title as its frame's icon name.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "pm_internal.h"

namespace {

struct switch_table {
  std::mutex mu;
  std::map<PM_HSWITCH, PM_SWCNTRL> entries;
  PM_HSWITCH next = 1;
};

switch_table &switches() {
  static switch_table t;
  return t;
}

PM_SWCNTRL cleaned(const PM_SWCNTRL &e) {
  PM_SWCNTRL c = e;
  c.title[sizeof c.title - 1] = '\0';  // at most 61 characters
  return c;
}

// Shows the title as the frame's name in task lists.
void show_name(PM_HWND hwnd, const std::string &name) {
  using namespace veq::pm;
  if (!core_start()) return;
  back_window *bw = nullptr;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (w != nullptr) bw = w->back.get();
  }
  if (bw != nullptr && core().back) core().back->set_icon_name(*bw, name);
}

}  // namespace

extern "C" {

VEQ_API PM_HSWITCH pm_addSwitchEntry(const PM_SWCNTRL *entry) {
  if (entry == nullptr || pm_isWindow(0, entry->hwnd) == 0) return 0;
  const PM_SWCNTRL e = cleaned(*entry);
  PM_HSWITCH h = 0;
  {
    switch_table &t = switches();
    std::lock_guard lk(t.mu);
    for (const auto &kv : t.entries)
      if (kv.second.hwnd == e.hwnd) return 0;
    h = t.next++;
    t.entries[h] = e;
  }
  show_name(e.hwnd, e.title);
  return h;
}

VEQ_API int pm_changeSwitchEntry(PM_HSWITCH sw, const PM_SWCNTRL *entry) {
  if (entry == nullptr) return 0;
  const PM_SWCNTRL e = cleaned(*entry);
  PM_HWND old = 0;
  {
    switch_table &t = switches();
    std::lock_guard lk(t.mu);
    auto it = t.entries.find(sw);
    if (it == t.entries.end()) return 0;
    old = it->second.hwnd;
    it->second = e;
  }
  if (old != e.hwnd) show_name(old, "");
  show_name(e.hwnd, e.title);
  return 1;
}

VEQ_API int pm_removeSwitchEntry(PM_HSWITCH sw) {
  PM_HWND hwnd = 0;
  {
    switch_table &t = switches();
    std::lock_guard lk(t.mu);
    auto it = t.entries.find(sw);
    if (it == t.entries.end()) return 0;
    hwnd = it->second.hwnd;
    t.entries.erase(it);
  }
  show_name(hwnd, "");
  return 1;
}

VEQ_API int pm_switchToProcess(uint32_t pid) {
  using namespace veq::pm;
  if (pid == 0) return 0;
  PM_HWND own = 0;
  {
    switch_table &t = switches();
    std::lock_guard lk(t.mu);
    for (const auto &kv : t.entries)
      if (kv.second.pid == pid && kv.second.jumpable != SWL_NOTJUMPABLE && pm_isWindow(0, kv.second.hwnd)) {
        own = kv.second.hwnd;
        break;
      }
  }
  if (own != 0) {
    const uint32_t style = pm_queryWindowStyle(own);
    uint32_t fl = SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER;
    pm_setWindowPos(own, PM_HWND_TOP, 0, 0, 0, 0, fl);
    if (style & WS_MINIMIZED) pm_sendMsg(own, WM_SYSCOMMAND, 0x8008 /* SC_RESTORE */, 0);
    return 1;
  }
  if (!core_start() || !core().back) return 0;
  return core().back->activate_process(pid) ? 1 : 0;
}

VEQ_API uint64_t pm_queryProcessWindow(uint32_t pid) {
  using namespace veq::pm;
  if (pid == 0) return 0;
  {
    switch_table &t = switches();
    std::lock_guard lk(t.mu);
    for (const auto &kv : t.entries)
      if (kv.second.pid == pid && pm_isWindow(0, kv.second.hwnd)) return kv.second.hwnd;
  }
  if (!core_start() || !core().back) return 0;
  return core().back->process_window(pid);
}

VEQ_API int pm_querySwitchEntry(PM_HSWITCH sw, PM_SWCNTRL *entry) {
  if (entry == nullptr) return 0;
  switch_table &t = switches();
  std::lock_guard lk(t.mu);
  auto it = t.entries.find(sw);
  if (it == t.entries.end()) return 0;
  *entry = it->second;
  return 1;
}

}  // extern "C"
