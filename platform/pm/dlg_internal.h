// State shared by the dialog modules: what pm_createDlg records for each
// dialog and pm_defDlgProc / pm_processDlg / pm_dismissDlg use.
#pragma once

#include <memory>

#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace veq::pm::dlg {

struct dlg_state {
  PM_WNDPROC frame_proc = nullptr;  // the frame's own procedure, below the dialog's
  PM_HWND focus = 0;                // control to focus when the dialog shows
  volatile int done = 0;            // set by pm_dismissDlg / destruction
  uint32_t result = DID_ERROR;
};

// The state of a dialog (null when hwnd is not one).
std::shared_ptr<dlg_state> state_of(PM_HWND hwnd);
void set_state(PM_HWND hwnd, std::shared_ptr<dlg_state> s);
void drop_state(PM_HWND hwnd);

// WM_QUERYDLGCODE of a control, completed from its class and style for
// controls that do not answer.
uint32_t dlg_code(PM_HWND ctl);

}  // namespace veq::pm::dlg
