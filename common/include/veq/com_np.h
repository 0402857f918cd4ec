// The window operation of the common library: moving a window's frame
// under a new parent.
#pragma once

#include "veq/api.h"
#include "veq/pm_types.h"

extern "C" {

// Gives the frame of `hwnd` (its parent) the new parent, updates the former
// parent, restores the frame and places it at 0, 0 with the size of the new
// parent, activated and shown; then moves every child of `hwnd` inside the
// window's rectangle (0, 0, width, height): a child left of or below it is
// moved right or up to its edge, one that passes its right or top edge is
// moved left or down so that the edges meet (sizes stay). 1, or 0 when the
// window has no frame or the re-parenting fails.
VEQ_API int com_np_ChangeParent(PM_HWND hwnd, PM_HWND newParent);

}  // extern "C"
