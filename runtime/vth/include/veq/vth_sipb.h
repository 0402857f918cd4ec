// Soft-key push-button rows and the list boxes of list windows: a list
// section's list box filling the window between header rows and buttons,
// and the drop-down list a soft-key bar of kind 8 puts under a combo field.
#pragma once

#include <cstdint>

#include "veq/pm.h"

extern "C" {

struct VTH_LS;

// The character rows the push buttons need below the window: 0 without a
// cell height or when no push-button bar belongs to the window (or its
// form); else ((d / 2) + d + 2) / cell height + 1, d being the primary
// window's character height less its descent.
int vth_sipb(VTH_LS *ls);
// For a window of kind 2: positions it (vth_opwi at the cell rectangle) and
// creates its list box (owner-drawn; bit 2 of flags allows multiple
// selection) with the next id of 5000 to 5999; what vth_opwi returned, or
// null for another kind.
VTH_LS *vth_oplb(uint32_t flags, VTH_LS *ls, int32_t row, int32_t col, int32_t lines, int32_t cols);
// List-box commands (bits 0x100 and 0x200 aside): 1 start filling, 2 show,
// 4 select line n (1-based) as the top line, 5 deselect line n, others add
// the text at the end (0x100 selects it, the first time after 1 and without
// 0x200 as the top line; 0x200 deselects it). 1.
int vth_adlb(uint32_t command, VTH_LS *ls, const char *text, int32_t line);
// Deletes every line. 1.
int vth_rmlb(int unused, VTH_LS *ls);
// Selects (1) or deselects (0) every line. 1.
int vth_salb(int select, VTH_LS *ls);
// Puts the selected lines' 0-based positions into the key FIFO after a
// push without value (-1 when nothing is selected in a single-selection
// list) and turns the wait pointer on. 1.
int vth_selb(VTH_LS *ls);
// The list box's window procedure in front of the control's.
PM_MR vth_wlb(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// 6000 creates the drop-down list of the bar (-1 when the window has one
// already or it cannot be made); another command places it below (or
// above) the rectangle and shows it (-1 without a list). 1.
int vth_crlb(int command, VTH_LS *ls, void *bar, const PM_RECT *rect);
// The width of text in the window's list box (the widest-item measure).
int32_t vth_lbTextWidth(VTH_LS *ls, const char *text);
// The pixels a section's list box takes inside its window for its own
// borders: one border (border pixels) and the grid's top offset next to
// header rows and one border next to footer rows (buttons, footer, scroll
// bar); 0 for a null window.
int32_t vth_lbBorderRoom(const VTH_LS *ls, int32_t border);

}  // extern "C"
