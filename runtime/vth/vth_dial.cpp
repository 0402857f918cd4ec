// Parallel dialogue windows: the window state that each parallel dialogue
// keeps (title, status text, icon, task-list text), its restoring when the
// dialogue becomes current, and bringing a dialogue's windows to the front.
// Interfaces: veq/vth_pm.h, veq/vth.h.
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#include "veq/hoi_dd.h"
#include "veq/osd_win.h"
#include "veq/pm_ctl.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr const char *kDefaultTask = "VEQ 4.1 application";
constexpr size_t kIconName = 260, kTaskText = 61, kIconArg = 90;

struct ParState {
  char icon[kIconName + 1];
  char title[256];
  char status[61];
  char guidance[256];
  char task[kTaskText + 1];
};

struct Front {
  int dialNo = 0;
  PM_HPTR loadedIcon = 0;
  std::string taskShown = kDefaultTask;
};
Front &front() {
  static Front f;
  return f;
}

HOI_DD *findOpen(int dialNo) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || dialNo <= 0) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);  // the link is the first member
    if (dd->dialNo == dialNo) return dd;
  }
  return nullptr;
}

ParState *stateOf(HOI_DD *dd) { return dd != nullptr ? static_cast<ParState *>(dd->winState) : nullptr; }

ParState *currentState() {
  HOI_DD *dd = front().dialNo != 0 ? findOpen(front().dialNo) : nullptr;
  if (dd == nullptr) dd = hoi_ddge_curParallel();
  return stateOf(dd);
}

void copyCut(char *dst, size_t room, const char *src) {
  const size_t n = src != nullptr ? strnlen(src, room - 1) : 0;
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

PM_HWND primaryFrame() {
  VTH_GLOB *g = vth_glob();
  return g != nullptr && g->primary != nullptr ? g->primary->frame : 0;
}

void showIcon(ParState *st) {
  const PM_HWND frame = primaryFrame();
  if (frame == 0) return;
  if (st->icon[0] == '\0') {
    pm_sendMsg(frame, WM_SETICON, static_cast<PM_MP>(vth_glob()->initialIcon), 0);
    return;
  }
  PM_HPTR icon = osd_icon_load(nullptr, 0, st->icon, 0);
  if (icon == 0) return;
  pm_sendMsg(frame, WM_SETICON, static_cast<PM_MP>(icon), 0);
  if (front().loadedIcon != 0) osd_icon_free(front().loadedIcon);
  front().loadedIcon = icon;
}

void showTitle(const ParState *st) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->primary == nullptr) return;
  std::string text = st->title;
  if (st->status[0] != '\0') text += std::string("   <") + st->status + ">";
  vth_tiwi(g->primary, text.c_str());
}

}  // namespace

extern "C" {

int vth_dial_parallelStart(int dialNo) {
  HOI_DD *dd = findOpen(dialNo);
  if (dd == nullptr) return 26;
  if (dd->winState == nullptr) {
    auto *st = new (std::nothrow) ParState{};
    if (st == nullptr) return 51;
    copyCut(st->task, sizeof st->task, kDefaultTask);
    dd->winState = st;
  }
  front().dialNo = dialNo;
  return 0;
}

int vth_dial_parallelSwitch(int dialNo) {
  HOI_DD *dd = findOpen(dialNo);
  if (dd == nullptr) return 26;
  front().dialNo = dialNo;
  if (ParState *st = stateOf(dd); st != nullptr) {
    showTitle(st);
    vth_guid(st->guidance, 0);
    showIcon(st);
    vth_task(st->task);
    vth_dial_BringDialSetWindowsToTop(dialNo);
  }
  return 0;
}

int vth_dial_parallelEnd(int dialNo) {
  HOI_DD *dd = findOpen(dialNo);
  if (dd == nullptr) return 26;
  delete stateOf(dd);
  dd->winState = nullptr;
  if (front().dialNo == dialNo) front().dialNo = 0;
  return 0;
}

int vth_dial_parallelFront(void) { return front().dialNo; }

void vth_dial_BringDialSetWindowsToTop(int dialNo) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return;
  VTH_LS *found[64];
  int n = 0;
  for (VTH_LS *ls = g->head.next; ls != &g->head && n < 64; ls = ls->next) {
    if (ls->mainDialNo == dialNo && ls != g->primary) found[n++] = ls;
  }
  // From the last to the first: each in turn heads the list (the frame
  // subclass lets only the head window change its z-order) and goes on top.
  for (int i = n - 1; i >= 0; --i) {
    vth_tpls(found[i]);
    pm_setWindowPos(found[i]->frame, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  }
}

int vth_icon(const char *name) {
  ParState *st = currentState();
  if (st == nullptr || primaryFrame() == 0) return 1;
  if (name != nullptr && name[0] != '\0') {
    std::string file(name, strnlen(name, kIconArg));
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".ico") != 0) file += ".ico";
    PM_HPTR icon = osd_icon_load(nullptr, 0, file.c_str(), 0);
    if (icon == 0) return 1;
    pm_sendMsg(primaryFrame(), WM_SETICON, static_cast<PM_MP>(icon), 0);
    if (front().loadedIcon != 0) osd_icon_free(front().loadedIcon);
    front().loadedIcon = icon;
    copyCut(st->icon, sizeof st->icon, file.c_str());
  } else if (st->icon[0] != '\0') {
    st->icon[0] = '\0';
    pm_sendMsg(primaryFrame(), WM_SETICON, static_cast<PM_MP>(vth_glob()->initialIcon), 0);
    if (front().loadedIcon != 0) osd_icon_free(front().loadedIcon);
    front().loadedIcon = 0;
  }
  return 1;
}

const char *vth_iconName(void) {
  ParState *st = currentState();
  return st != nullptr ? st->icon : "";
}

int vth_task(const char *text) {
  ParState *st = currentState();
  if (st == nullptr) return 1;
  copyCut(st->task, sizeof st->task, text != nullptr && text[0] != '\0' ? text : kDefaultTask);
  front().taskShown = st->task;
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return 1;
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->noTerminal != 0) {
    vth_taskRemove();  // without terminal I/O the process keeps no entry
    return 1;
  }
  PM_SWCNTRL e{};
  if (g->taskEntry != 0 && pm_querySwitchEntry(g->taskEntry, &e) != 0) {
    if (e.pid == 0) e.pid = static_cast<uint32_t>(getpid());
    copyCut(e.title, sizeof e.title, st->task);
    pm_changeSwitchEntry(g->taskEntry, &e);
  } else if (g->primary != nullptr) {
    e.hwnd = g->primary->frame;
    e.pid = static_cast<uint32_t>(getpid());
    e.visibility = SWL_VISIBLE;
    e.jumpable = SWL_JUMPABLE;
    copyCut(e.title, sizeof e.title, st->task);
    g->taskEntry = pm_addSwitchEntry(&e);
  }
  return 1;
}

void vth_taskRemove(void) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->taskEntry == 0) return;
  pm_removeSwitchEntry(g->taskEntry);
  g->taskEntry = 0;
}

const char *vth_taskText(void) { return front().taskShown.c_str(); }

// Status and title of the current parallel dialogue.
int vth_ptit(const char *title) {
  ParState *st = currentState();
  if (st == nullptr) return 1;
  copyCut(st->title, sizeof st->title, title);
  showTitle(st);
  return 1;
}

int vth_stxt(int op, const char *text) {
  ParState *st = currentState();
  if (st == nullptr || op != 1) return 1;
  copyCut(st->status, sizeof st->status, text);
  showTitle(st);
  return 1;
}

void vth_guidKeep(const char *text) {
  if (ParState *st = currentState(); st != nullptr) copyCut(st->guidance, sizeof st->guidance, text);
}

const char *vth_guidText(void) {
  const ParState *st = currentState();
  return st != nullptr ? st->guidance : "";
}

}  // extern "C"
