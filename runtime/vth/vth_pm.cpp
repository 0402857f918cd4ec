// The window handler's state record, the window-system session of the
// runtime (classes, version, the peek loop) and the procedure instances.
// Interfaces: veq/vth.h, veq/vth_pm.h.
#include "veq/vth_pm.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "veq/hoi_dd.h"
#include "veq/pm_ctl.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_evme.h"

namespace {

VTH_GLOB *g_glob = nullptr;

// The current record: paint state and the buttons-inhibited byte.
struct Cur {
  int buttonsInhibited = 0;
};
Cur *g_cur = nullptr;

bool g_up = false;  // vth_pmin done, vth_pmex not yet
// What vth_pmin made for this thread and vth_pmex takes down again: a
// thread that came with its own anchor block or queue (a test, a tool)
// keeps them.
bool g_ownHab = false;
bool g_ownQueue = false;

void pmWriteCurr(uint16_t type, const char *name, const char *text) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  tlv_witem(root->curr, type, name, static_cast<int32_t>(std::strlen(text) + 1), text);
}

}  // namespace

extern "C" {

int vth_inal_glob(void) {
  if (g_glob != nullptr) return 0;
  g_glob = new (std::nothrow) VTH_GLOB{};
  if (g_glob == nullptr) return 51;
  g_glob->head.next = g_glob->head.prev = &g_glob->head;
  g_glob->parent = PM_HWND_DESKTOP;
  g_glob->cellCx = 7;
  g_glob->cellCy = 16;
  g_glob->cursorWidth = 2;
  return 0;
}

int vth_inal_cur(void) {
  if (g_cur != nullptr) return 0;
  g_cur = new (std::nothrow) Cur{};
  return g_cur != nullptr ? 0 : 51;
}

void vth_inal_freeGlob(void) {
  vth_evme_freeQueue();
  delete g_glob;
  g_glob = nullptr;
}

void vth_inal_freeCur(void) {
  delete g_cur;
  g_cur = nullptr;
}

VTH_GLOB *vth_glob(void) { return g_glob; }

// The handler is open while its user function-key table exists.
int vth_isclosed(void) { return g_glob == nullptr || vth_ufktTable() == nullptr ? 1 : 0; }

int vth_active(void) { return g_glob != nullptr ? g_glob->active : 0; }

VTH_GLOB *vth_activeOn(void) {
  if (g_glob != nullptr) {
    g_glob->active = 1;
    g_glob->eventPending = 1;
  }
  return g_glob;
}

VTH_GLOB *vth_activeOff(void) {
  if (g_glob != nullptr) g_glob->active = 0;
  return g_glob;
}

void *vth_buenb(void) {
  if (g_cur != nullptr) g_cur->buttonsInhibited = 0;
  return g_cur;
}

void *vth_buinh(void) {
  if (g_cur != nullptr) g_cur->buttonsInhibited = 1;
  return g_cur;
}

int vth_buinhGet(void) { return g_cur != nullptr ? g_cur->buttonsInhibited : 0; }

int vth_glob_isCtl3dLoaded(void) { return 0; }

int vth_sccp(const char *) { return 0; }

int vth_pmin(void) {
  if (g_up) return -1;
  if (vth_inal_glob() != 0 || vth_inal_cur() != 0) return -1;
  VTH_GLOB *g = g_glob;
  g_ownHab = pm_queryThreadHab() == 0;
  const PM_HAB hab = pm_initialize();
  if (hab == 0) return -1;
  g_ownQueue = pm_createMsgQueue(hab, 64) != 0;
  g->hab = hab;
  if (pm_registerClass(hab, "VEQPRIM", vth_pwp, CS_MOVENOTIFY | CS_SIZEREDRAW, 8) == 0 ||
      pm_registerClass(hab, "VEQ", vth_wp, CS_MOVENOTIFY | CS_SIZEREDRAW | CS_HITTEST, 8) == 0 ||
      pm_registerClass(hab, "VEQMENU", pm_defWindowProc, CS_SIZEREDRAW | CS_HITTEST, 8) == 0) {
    if (g_ownQueue) pm_destroyMsgQueue(hab);
    if (g_ownHab) pm_terminate(hab);
    g_ownQueue = g_ownHab = false;
    return -1;
  }
  g->screenCy = pm_querySysValue(SV_CYSCREEN);
  g->screenCx = pm_querySysValue(SV_CXSCREEN);
  if (HOI_ROOT *root = hoi_cddr(); root != nullptr && root->noTerminal == 0) {
    root->psHeight = 20;
    root->psWidth = 80;
  }
  pmWriteCurr(TLV_TEXT, "!WH", "PM");
  const uint32_t version = pm_queryVersion();
  g->pmMajor = static_cast<uint8_t>((version & 0xFF) / 10);
  g->pmMinor = static_cast<uint8_t>(version >> 8 & 0xFF);
  g->pmRevision = static_cast<uint8_t>(version >> 16 & 0xFF);
  char text[16];
  if (g->pmRevision > 32)
    std::snprintf(text, sizeof text, "%d.%d %c", g->pmMajor, g->pmMinor, g->pmRevision);
  else
    std::snprintf(text, sizeof text, "%d.%d", g->pmMajor, g->pmMinor);
  pmWriteCurr(TLV_TEXT, "!OS_VE", text);
  g->sysMenuBitmap = g->pmMajor > 1 || g->pmMinor > 19 ? 29 : 12;
  g_up = true;
  return 1;
}

int vth_pmex(void) {
  g_up = false;
  if (g_glob == nullptr) return 1;
  g_glob->sysMenuBitmap = 0;
  // The queue's end destroys the windows still open on this thread (and with
  // them their frames' states).
  if (g_glob->hab != 0) {
    if (g_ownQueue) pm_destroyMsgQueue(g_glob->hab);
    if (g_ownHab) pm_terminate(g_glob->hab);
  }
  g_ownQueue = g_ownHab = false;
  g_glob->hab = 0;
  return 1;
}

int vth_pmup(void) { return g_up ? 1 : 0; }

int vth_pmin_major(void) { return g_glob != nullptr ? g_glob->pmMajor : 0; }
int vth_pmin_minor(void) { return g_glob != nullptr ? g_glob->pmMinor : 0; }
int vth_pmin_revision(void) { return g_glob != nullptr ? g_glob->pmRevision : 0; }

VTH_GLOB *vth_peek(void) {
  VTH_GLOB *g = g_glob;
  if (g == nullptr || g->hab == 0) return g;
  for (VTH_LS *ls = g->head.next; ls != &g->head; ls = ls->next) {
    if (ls->pendingMark != 0) {
      ls->pendingMark = 0;
      pm_invalidateRect(ls->client, &ls->pending, 0);
      ls->pending = PM_RECT{};
    }
  }
  g->inPeek = 1;
  PM_QMSG msg{};
  while (pm_peekMsg(g->hab, &msg, 0, 0, 0, PM_NOREMOVE) != 0) {
    if (msg.msg == WM_QUIT) {
      const uint8_t close[3] = {28, 8, 15};
      vth_pmkb(1, close, 3, 1);
      g->eventPending = 1;
      break;
    }
    pm_peekMsg(g->hab, &msg, 0, 0, 0, PM_REMOVE);
    pm_dispatchMsg(g->hab, &msg);
  }
  g->inPeek = 0;
  return g;
}

COM_PIPCMD vth_mkproc(COM_PIPCMD proc) { return proc; }
COM_PIPCMD vth_frproc(COM_PIPCMD proc) { return proc; }

}  // extern "C"
