// The window procedure of "VeqIndexedTab" (TbiWndFn) and the library's
// registration of the class when it comes into the process.
#include <cstdio>

#include "tbi_int.h"
#include "veq/api.h"
#include "veq/pm_ctl.h"

namespace {

int16_t high(PM_MP mp) { return static_cast<int16_t>((mp >> 16) & 0xFFFF); }
int16_t low(PM_MP mp) { return static_cast<int16_t>(mp & 0xFFFF); }
PM_MP ids(int32_t group, int32_t flap) {
  return static_cast<PM_MP>(static_cast<uint16_t>(group)) << 16 | static_cast<uint16_t>(flap);
}

PM_MR control_message(CKTbiAdm *a, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case TBM_QUERYUSER: {
      CKTbiGroup *g = a->qGroupId < 0 ? nullptr : a->Group(static_cast<uint16_t>(a->qGroupId));
      CKTbiFlap *f = g && a->qFlapId >= 0 ? g->Flap(static_cast<uint16_t>(a->qFlapId)) : nullptr;
      return f ? reinterpret_cast<PM_MR>(f->user) : 0;
    }
    case TBM_QUERYSETS: return static_cast<PM_MR>(a->groups.GetCount());
    case TBM_QUERYTABS: {
      CKTbiGroup *g = a->qGroupId < 0 ? nullptr : a->Group(static_cast<uint16_t>(a->qGroupId));
      return g ? static_cast<PM_MR>(g->Count()) : 0;
    }
    case TBM_SELECTTAB:
      return static_cast<PM_MR>(a->SelectTab(static_cast<uint16_t>(high(mp2)), static_cast<uint16_t>(low(mp2))));
    case TBM_QUERYLABEL: return 0;
    case TBM_SETLABEL:
      if (a->activeFlap) {
        a->activeFlap->SetLable(reinterpret_cast<const char *>(mp2));
        a->activeFlap->disabled = false;  // the active tab stays selectable
      }
      return 0;
    case TBM_INHIBITREDRAW:
      a->inhibit = mp1 != 0;
      if (!a->inhibit) pm_setWindowPos(a->hwnd, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
      return 0;
    case TBM_ADDTAB: {
      auto *rec = reinterpret_cast<const tagTBIADDTAB *>(mp2);
      if (!rec) return 0;
      a->AddFlap(static_cast<uint16_t>(rec->setId), static_cast<uint16_t>(rec->tabId), rec->label, rec->user);
      return 1;
    }
    case TBM_DELETETAB:
      a->DeleteFlap(static_cast<uint16_t>(high(mp2)), static_cast<uint16_t>(low(mp2)));
      return 1;
    case TBM_MNEMONIC: {
      CKTbiGroup *g = nullptr;
      CKTbiFlap *f = nullptr;
      if (!a->FindMnemonic(static_cast<int>(mp1), &g, &f)) return 0;
      a->SelectTab(g->id, f->id);
      return static_cast<PM_MR>(-1);
    }
    case TBM_SETQUERYIDS: {
      a->qGroupId = high(mp2);
      a->qFlapId = low(mp2);
      CKTbiGroup *g = a->Group(static_cast<uint16_t>(a->qGroupId));
      a->qGroupIndex = g ? static_cast<int16_t>(a->groups.IndexOf(g)) : -1;
      CKTbiFlap *f = g ? g->Flap(static_cast<uint16_t>(a->qFlapId)) : nullptr;
      a->qFlapIndex = f ? static_cast<int16_t>(g->flaps.IndexOf(f)) : -1;
      return static_cast<PM_MR>(a->QueryAnswer());
    }
    case TBM_SETQUERYINDEXES: {
      a->qGroupIndex = high(mp2);
      a->qFlapIndex = low(mp2);
      CKTbiGroup *g = a->GroupAt(a->qGroupIndex);
      a->qGroupId = g ? static_cast<int16_t>(g->id) : -1;
      CKTbiFlap *f = g ? g->FlapAt(a->qFlapIndex) : nullptr;
      a->qFlapId = f ? static_cast<int16_t>(f->id) : -1;
      return static_cast<PM_MR>(a->QueryAnswer());
    }
    case TBM_QUERYQUERYIDS: return ids(a->qGroupId, a->qFlapId);
    case TBM_SETRUNNING: a->RunningMode(mp1 != 0); return 1;
    case TBM_QUERYACTIVEIDS:
      return a->activeGroup && a->activeFlap ? ids(a->activeGroup->id, a->activeFlap->id) : ids(0xFFFF, 0xFFFF);
    case TBM_DELETECURRENT:
      if (a->qGroupId >= 0 && a->qFlapId >= 0)
        a->DeleteFlap(static_cast<uint16_t>(a->qGroupId), static_cast<uint16_t>(a->qFlapId));
      a->qGroupId = a->qFlapId = 0;
      return 1;
    case TBM_PLACEINPAGE: a->PlaceInPage(static_cast<PM_HWND>(mp1)); return 1;
    default: return 0;
  }
}

PM_MR TbiWndFn(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_CREATE) {
    CKTbiAdm *a = CKTbiAdm::TbiNewAdm(hwnd);
    if (!a) return static_cast<PM_MR>(-1);
    a->DesignMode();
    PM_RECT r{};
    pm_queryWindowRect(hwnd, &r);
    a->CalcSize(r.xRight - r.xLeft, r.yTop - r.yBottom);
    return 0;
  }
  CKTbiAdm *a = CKTbiAdm::Of(hwnd);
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
    case WM_DESTROY: delete a; return 0;
    case WM_MOVE: return 0;
    case WM_SIZE:
      if (!a->running) {
        PM_RECT r{};
        pm_queryWindowRect(hwnd, &r);
        a->CalcSize(r.xRight - r.xLeft, r.yTop - r.yBottom);
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      if (a->running && mp1) {
        const auto *swp = reinterpret_cast<const PM_SWP *>(mp1);
        a->CalcSize(swp[0].cx, swp[0].cy);
        return 0;
      }
      break;
    case WM_HITTEST:
      if (a->running) return 0;
      break;
    case WM_PAINT:
      a->PaintFrame(false);
      break;
    case WM_ERASEBACKGROUND: return 1;
    case WM_MATCHMNEMONIC: {
      CKTbiGroup *g = nullptr;
      CKTbiFlap *f = nullptr;
      return a->FindMnemonic(static_cast<int>(mp1), &g, &f) ? static_cast<PM_MR>(-1) : 0;
    }
    case WM_SETFOCUS:
      if (mp2)
        a->FocusGained(static_cast<PM_HWND>(mp1));
      else
        a->FocusLost(static_cast<PM_HWND>(mp1));
      break;
    case WM_BUTTON1DOWN: {
      if (!a->running) break;
      const int32_t x = static_cast<int16_t>(mp1 & 0xFFFF), y = static_cast<int16_t>((mp1 >> 16) & 0xFFFF);
      const PM_RECT p = a->Page();
      if (x >= p.xLeft && x < p.xRight && y >= p.yBottom && y < p.yTop) break;
      a->LeftButtonDown(x, y);
      return 1;
    }
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DOWN:
    case WM_BUTTON3UP:
    case WM_BUTTON3DBLCLK:
      pm_defWindowProc(hwnd, msg, mp1, mp2);
      return 1;
    case WM_QUERYDLGCODE: return DLGC_TABONCLICK;
    default: break;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

extern "C" {

// Registers the class when the library comes into the process; refuses the
// load when that fails.
VEQ_API int veq_module_init(void) {
  if (pm_registerClass(pm_queryThreadHab(), "VeqIndexedTab", TbiWndFn, CS_SIZEREDRAW, 4)) return 0;
  pm_messageBox(PM_HWND_DESKTOP, PM_HWND_DESKTOP, "_DLL_InitTerm(): RegisterClass() failed. Err=1",
                "VeqTbiP2.DLL", 0, MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

}  // extern "C"
