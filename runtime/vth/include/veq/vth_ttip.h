// The tooltip: one small window for the whole runtime, of the private class
// "VeqTipClass", made when the window handler opens and destroyed when it
// closes. A tip shows at most 127 characters of its text (a copy kept by
// the tip) below the mouse pointer, moved back in steps of 8 pixels until
// it lies on the screen.
#pragma once

#include "veq/pm.h"

extern "C" {

// Registers the class once and makes the tooltip window anew: 1 when it
// exists.
int vth_ttip_new(void);
// Destroys it: 1 when there was one.
int vth_ttip_delete(void);
// Hides it: 1 when there is one.
int vth_ttip_hide(void);
// Hides the tip, then shows text for window while the pointer is inside
// the window: 0 without tooltip window, for a window that is not showing
// or not enabled, or for no text; else 1.
int vth_ttip_show(PM_HWND window, const char *text);
// The tooltip window (0 none) and the text it keeps.
PM_HWND vth_ttip_window(void);
const char *vth_ttip_text(void);

}  // extern "C"
