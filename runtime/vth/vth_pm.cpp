// Window handler: window-system set-up, procedure instances, keyboard test
// window and the parallel window state, in their least form (veq/vth_pm.h).
#include "veq/vth_pm.h"

#include "veq/hoi_dd.h"

namespace {

struct PmState {
  bool up = false;  // vth_pmin done, vth_pmex not yet
  int front = 0;    // dialogue whose window state is in front
};

PmState &pm() {
  static PmState s;
  return s;
}

// Stands for the saved window-state block until windows exist: a descriptor
// pointing here has its parallel window state.
char g_savedState;

HOI_DD *findOpen(int dialNo) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || dialNo <= 0) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);  // the link is the first member
    if (dd->dialNo == dialNo) return dd;
  }
  return nullptr;
}

}  // namespace

extern "C" {

int vth_pmin(void) {
  if (pm().up) return -1;
  pm().up = true;
  if (HOI_ROOT *root = hoi_cddr(); root != nullptr && root->noTerminal == 0) {
    root->psHeight = 20;
    root->psWidth = 80;
  }
  return 0;
}

int vth_pmex(void) {
  pm() = PmState{};
  return 1;
}

int vth_pmup(void) { return pm().up ? 1 : 0; }

COM_PIPCMD vth_mkproc(COM_PIPCMD proc) { return proc; }
COM_PIPCMD vth_frproc(COM_PIPCMD proc) { return proc; }

int vth_kblay(const char *, void *) { return 0; }

int vth_dial_parallelStart(int dialNo) {
  HOI_DD *dd = findOpen(dialNo);
  if (dd == nullptr) return 26;
  if (dd->winState == nullptr) dd->winState = &g_savedState;
  pm().front = dialNo;
  return 0;
}

int vth_dial_parallelSwitch(int dialNo) {
  if (findOpen(dialNo) == nullptr) return 26;
  pm().front = dialNo;
  return 0;
}

int vth_dial_parallelEnd(int dialNo) {
  HOI_DD *dd = findOpen(dialNo);
  if (dd == nullptr) return 26;
  dd->winState = nullptr;
  if (pm().front == dialNo) pm().front = 0;
  return 0;
}

int vth_dial_parallelFront(void) { return pm().front; }

}  // extern "C"
