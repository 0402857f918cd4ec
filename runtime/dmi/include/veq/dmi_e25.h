// The control step (type 25): a plug-in control shown and run in the
// dialogue's window (parameters "pp", "fp", "cu", "wx", "wy", "ww", "wh",
// "bu", "ti", "rf", "rn", "ex", "tm", "ac").
#pragma once

#include <string>

#include "veq/dmi_run.h"

// The control's work file for "tm" (null when absent): absent,
// "<tmpdir>/_veqgraf.box"; empty, "<tmpdir>/"; a drive or a leading '/' or
// '\', the value; else "<tmpdir>/<value>"; normalised with '\' separators
// and "." and ".." folded.
std::string dmi_e25_workFile(const char *tm, const char *tmpdir);

extern "C" {

// Execute and continue: 0 done, 4 left for a queued model request
// (exit_no 0xFCDB), 95 the control could not be made (ext_rc 2) or failed
// (ext_rc 7), the control's error code when an event ended it, or rc after
// an end-of-input outcome.
int dmi_e25_cr(HOI_DD *dd, DMI_FRAME *frame);
// The window handler's event callback while a control runs: to the
// current control.
int dmi_e25_event(int event);

}  // extern "C"
