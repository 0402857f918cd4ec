// Soft-key push buttons and list-box frames of list windows, as the section
// manager uses them.
//
// Least form until the push buttons and list boxes are built: a list window
// has no push-button rows and no list box can be opened.
#pragma once

#include <cstdint>

extern "C" {

struct VTH_LS;

// The rows the push buttons take below the list window: 0 (none yet).
int vth_sipb(VTH_LS *ls);
// Opens a frame window with a list-box control inside the list window at
// the cell rectangle: the window, or null (always null yet).
VTH_LS *vth_oplb(uint32_t flags, VTH_LS *ls, int32_t row, int32_t col, int32_t lines, int32_t cols);

}  // extern "C"
