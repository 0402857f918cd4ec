// The graph editor's entries (veqgedp2), extern "C" and looked up by name:
// the plug-in control entries a host opens the editor in a frame of its own
// with, the graph-content functions programs call through the runtime's
// control call, and the debugger view's ged_deb_ functions. Control, view
// and host handles are pointer-sized.
#pragma once

#include <cstdint>

#include "veq/gtc.h"
#include "veq/pm.h"
#include "veq/sdp.h"
#include "veq/tlv.h"

// The control record and the debugger view; opaque to hosts.
struct gedAdm;
struct gedDebug;

extern "C" {

// ---- Plug-in control entries
// A new control (no window yet); none without memory.
gedAdm *ctlInit(const char *description, PM_HWND parent, PM_HWND owner, GTC_HOST host, const GTC_CB *block,
                const char *title, long x, long y, long cx, long cy, const char *binFile);
// Runs the control modally: the code that ended the run; -1 when the window
// cannot be made.
intptr_t ctlExecute(gedAdm *control, GTC_HOST host, const GTC_CB *block, SDP_ADM *contents, intptr_t activate);
intptr_t ctlEvent(gedAdm *control, intptr_t code);
// The low byte of the graph's answer: 0 when the contents were packed.
intptr_t ctlPack(gedAdm *control, SDP_ADM *packet);
intptr_t ctlUnpack(gedAdm *control, SDP_ADM *packet);
// The host's id of the graph's current step; 0 without one.
GTC_DATA ctlCurrent(gedAdm *control);
intptr_t ctlObjectType(gedAdm *control);
intptr_t ctlError(gedAdm *control);
// Destroys and frees the control; answers the handle (0 stays 0).
gedAdm *ctlExit(gedAdm *control);

// ---- Graph-content functions (handle, named buffer)
intptr_t getDclickEvent(gedAdm *control, TLV_ADM *buffer);
intptr_t updateFields(gedAdm *control, TLV_ADM *buffer);
intptr_t stepDelete(gedAdm *control, TLV_ADM *buffer);
intptr_t stepCut(gedAdm *control, TLV_ADM *buffer);
intptr_t stepCopy(gedAdm *control, TLV_ADM *buffer);
intptr_t stepPaste(gedAdm *control, TLV_ADM *buffer);
intptr_t stepCollapse(gedAdm *control, TLV_ADM *buffer);
intptr_t stepExpand(gedAdm *control, TLV_ADM *buffer);
intptr_t graphModified(gedAdm *control, TLV_ADM *buffer);
intptr_t graphSyntax(gedAdm *control, TLV_ADM *buffer);

// ---- The debugger view
PM_HAB ged_deb_anchor(PM_HWND window);
gedDebug *ged_deb_new(const char *description, const SDP_ITEM *graph, GTC_HOST host, const GTC_CB *block,
                      PM_HWND parent, const char *title, int x, int y, int cx, int cy);
// 101 a breakpoint, 106 the step-over point reached, 100 run on.
intptr_t ged_deb_onStep(gedDebug *view, const SDP_ITEM *node);
// 102 step into, 104 debugger off, 105 go, 107 step (2 when told to quit).
intptr_t ged_deb_execute(gedDebug *view, const SDP_ITEM *node);
intptr_t ged_deb_event(gedDebug *view, intptr_t code);
PM_HWND ged_deb_window(gedDebug *view);
gedDebug *ged_deb_delete(gedDebug *view);

// The class procedure of "VeqGraphControl".
PM_MR GedWndFn(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2);

}  // extern "C"
