// Operating-system layer (veqosdp2): windows and messages, bitmaps, icons,
// points, regions and brushes, and window timers, on the window manager
// veqpm.
//
// Handles are veqpm's 32-bit values (the desktop is 1); rectangles are left,
// bottom, right, top and coordinates grow to the right and upwards; message
// parameters are pointer-sized. A window is used from the thread that
// created it: other threads post to it or send to it. Results of veqpm are
// passed back unchanged (0 or null for failure); nothing here logs.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/osd.h"
#include "veq/pm_types.h"

extern "C" {

// --- windows and messages (osd_wmsg, osd_win, osd_wgeo) ---------------------

typedef int (*OSD_ENUMPROC)(PM_HWND child, void *user);

// Messages and the loop.
VEQ_API PM_MR osd_win_sendMessage(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
VEQ_API int osd_win_postMessage(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
VEQ_API PM_MR osd_win_defProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// The next message of the thread's queue (any window, any message); 0 when
// it is WM_QUIT.
VEQ_API int osd_win_getMessage(PM_HAB hab, PM_QMSG *msg);
// Does nothing: character messages arrive translated. 0.
VEQ_API int osd_win_translateMessage(PM_QMSG *msg);
VEQ_API PM_MR osd_win_dispatchMessage(PM_HAB hab, PM_QMSG *msg);
VEQ_API PM_MR osd_win_callWindowProc(PM_WNDPROC proc, PM_HWND hwnd, uint32_t msg, PM_MP mp1,
                                     PM_MP mp2);
// Registers a class without window words. 1 or 0.
VEQ_API int osd_win_registerClass(PM_HAB hab, const char *name, uint32_t style,
                                  PM_WNDPROC proc);
// The class name, NUL-terminated and cut to size - 1; 1 when a name was
// written, else 0.
VEQ_API int osd_win_getClassName(PM_HWND hwnd, char *buf, int32_t size);

// Creation, state and focus.
VEQ_API PM_HWND osd_win_create(const char *className, const char *text, uint32_t style,
                               int32_t x, int32_t y, int32_t cx, int32_t cy, PM_HWND parent,
                               PM_HWND owner, PM_HWND insertBehind, uint32_t id);
VEQ_API int osd_win_destroy(PM_HWND hwnd);
VEQ_API int osd_win_show(PM_HWND hwnd);
VEQ_API int osd_win_hide(PM_HWND hwnd);
VEQ_API int osd_win_showNoActive(PM_HWND hwnd);  // as osd_win_show
VEQ_API int osd_win_enable(PM_HWND hwnd);
VEQ_API int osd_win_disable(PM_HWND hwnd);
VEQ_API int osd_win_isEnabled(PM_HWND hwnd);
VEQ_API int osd_win_isDisabled(PM_HWND hwnd);  // 1 or 0
VEQ_API int osd_win_isVisible(PM_HWND hwnd);
// 1 for the desktop; 0 when no anchor block owns the handle; otherwise
// whether it is a live window of the anchor block that owns it.
VEQ_API int osd_win_isWindow(PM_HWND hwnd);
VEQ_API int osd_win_IsIconic(PM_HWND hwnd);  // 1 when minimised
VEQ_API int osd_win_setFocus(PM_HWND hwnd);
VEQ_API PM_HWND osd_win_getFocus(void);
VEQ_API int osd_win_activate(PM_HWND hwnd);
VEQ_API PM_HWND osd_win_getParentHandle(PM_HWND hwnd);
VEQ_API uint32_t osd_win_getWindowStyle(PM_HWND hwnd);
// Returns the previous style.
VEQ_API uint32_t osd_win_setWindowStyle(PM_HWND hwnd, uint32_t style);
// Subclassing: the new procedure passes messages on with
// osd_win_callWindowProc(previous, ...). setSubClass returns the previous
// procedure; removeSubClass puts `previous` back and returns the procedure
// it replaces.
VEQ_API PM_WNDPROC osd_win_setSubClass(PM_HWND hwnd, PM_WNDPROC proc);
VEQ_API PM_WNDPROC osd_win_removeSubClass(PM_HWND hwnd, PM_WNDPROC previous);
VEQ_API PM_WNDPROC osd_win_getWindowProc(PM_HWND hwnd);
// Properties: pointers in the window words the class reserves, by byte
// offset (0, 4, 8, ... name the first, second, third slot). 1 or 0.
VEQ_API int osd_win_addProperty(PM_HWND hwnd, int32_t offset, void *value);
VEQ_API void *osd_win_getProperty(PM_HWND hwnd, int32_t offset);
VEQ_API int osd_win_removeProperty(PM_HWND hwnd, int32_t offset);
// Calls fn(child, user) for every immediate child, topmost first (the
// results of fn are not looked at). 1, or 0 for an unknown window or a null
// fn.
VEQ_API int osd_win_enumChildWindows(PM_HWND hwnd, OSD_ENUMPROC fn, void *user);

// Text and painting.
// Copies at most `length` characters and a NUL (buf holds length + 1);
// the number of characters copied.
VEQ_API int32_t osd_win_getText(PM_HWND hwnd, char *buf, int32_t length);
VEQ_API int32_t osd_win_getTextLength(PM_HWND hwnd);
VEQ_API int osd_win_setText(PM_HWND hwnd, const char *text);
VEQ_API PM_HPS osd_win_beginPaint(PM_HWND hwnd, PM_RECT *update);
VEQ_API int osd_win_endPaint(PM_HWND hwnd, PM_RECT *update, PM_HPS ps);
VEQ_API int osd_win_update(PM_HWND hwnd);
// Invalidates rect (null: the whole window) and the children under it.
VEQ_API int osd_win_invalidateRect(PM_HWND hwnd, const PM_RECT *rect);
// Draws one line in rect, aligned by flags (DT_* of veq/pm_gpi.h), in the
// colours of the presentation space; len -1 for a NUL-terminated text. The
// number of characters drawn, -1 on failure.
VEQ_API int32_t osd_win_drawText(PM_HPS ps, const char *text, int32_t len, uint32_t flags,
                                 PM_RECT *rect);
// extent[0] = width of the text box, extent[1] = rise of its bottom edge
// (0 for horizontal text). 1, or 0 on failure.
VEQ_API int osd_win_getTextExtent(PM_HPS ps, const char *text, int32_t len, int32_t extent[2]);
VEQ_API int32_t osd_win_getTextExtentWidth(PM_HPS ps, const char *text, int32_t len);
VEQ_API PM_HPS osd_win_getWindowDC(PM_HWND hwnd);
VEQ_API int osd_win_releaseWindowDC(PM_HWND hwnd, PM_HPS ps);

// Geometry and pointer.
// Puts the window behind `behind` (3 on top, 4 at the bottom, or a sibling)
// and hides it; x, y, cx and cy are not applied. Non-zero on success.
VEQ_API int osd_win_setWindowPos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y,
                                 int32_t cx, int32_t cy);
VEQ_API int osd_win_bringToTop(PM_HWND hwnd);
// The window's rectangle in desktop coordinates. 1 or 0.
VEQ_API int osd_win_getWindowRect(PM_HWND hwnd, PM_RECT *rect);
// 0, 0, width, height. 1 or 0.
VEQ_API int osd_win_getClientRect(PM_HWND hwnd, PM_RECT *rect);
VEQ_API int osd_win_mapPoint(PM_HWND from, PM_HWND to, PM_POINT *pt);
VEQ_API int osd_win_windowToScreen(PM_HWND hwnd, PM_POINT *pt);
// The pointer position in the window's coordinates. 1 or 0.
VEQ_API int osd_win_getCursorPos(PM_HWND hwnd, PM_POINT *pt);
// The immediate child under the point (window coordinates), the window
// itself when none; one level only.
VEQ_API PM_HWND osd_win_childWindowFromPoint(PM_HWND hwnd, const PM_POINT *pt);
// 1 when the point (parent coordinates) lies in the child's rectangle,
// all four edges included, else 0.
VEQ_API int osd_win_pointInChildWindow(PM_HWND parent, PM_HWND child, const PM_POINT *pt);
// Posts WM_BUTTON1DOWN and WM_BUTTON1UP with x | y << 16 and 0. 1 when both
// were posted.
VEQ_API int osd_win_leftButtonClick(PM_HWND hwnd, int32_t x, int32_t y);
// The point of a mouse message: x the low 16 bits of mp1, y the high 16
// bits, both unsigned.
VEQ_API void osd_win_wmButtonDownPoint(PM_POINT *pt, PM_MP mp1, PM_MP mp2);

// Keyboard messages (WM_CHAR): flags are the low byte of mp1, the value is
// mp2 (character in the low word, virtual key in the high word).
VEQ_API int32_t osd_win_getInputChar(PM_MP mp1, PM_MP mp2);
VEQ_API int32_t osd_win_getVirtualKey(PM_MP mp1, PM_MP mp2);
VEQ_API int32_t osd_win_wMKeyDownGetVK(PM_MP mp1, PM_MP mp2);
// Makes *mp1 / *mp2 a plain character message with `code` as its value;
// returns the new *mp2.
VEQ_API PM_MP osd_win_wMKeyDownSetVK(PM_MP *mp1, PM_MP *mp2, uint16_t code);

// Accepted and without effect (colours come from presentation parameters
// and the presentation space): all return 0.
VEQ_API int32_t osd_win_getBkBrush(PM_HWND hwnd);
VEQ_API int32_t osd_win_setBkBrush(PM_HWND hwnd, int32_t brush);
VEQ_API int32_t osd_win_setTextColor(PM_HPS ps, int32_t colour);
VEQ_API int32_t osd_win_setBackColor(PM_HPS ps, int32_t colour);
VEQ_API int32_t osd_win_setBackMode(PM_HPS ps, int32_t mode);
VEQ_API int32_t osd_win_getSystemColor(int32_t index);

// --- bitmaps, icons, points, regions, brushes (osd_bmp, osd_res) ------------
//
// Bitmaps and pointers of a library come from its resource file, the
// library's file name with ".res" for its extension, in the same directory
// (libveqbmpp2.so -> libveqbmpp2.res); the layout is in osd_res.cpp.

// Bitmap `name` of the library: the id of the first entry of the library's
// name table (raw data, id 1, else id 999) whose name is exactly `name`,
// else the decimal value of the name (0 for anything else). hwnd is not
// needed on this platform. The bitmap, 0 on failure.
VEQ_API PM_HBM osd_bitmap_load(OSD_HMODULE lib, const char *name, PM_HWND hwnd);
// The same for a resource file read as data (osd_res_open, veq/osd.h).
VEQ_API PM_HBM osd_res_bitmap(const OSD_RESFILE *res, const char *name, PM_HWND hwnd);
// A bitmap of the size in `header` made from `bits` as described by
// `info` (information block: header and colour table, layout in
// veq/pm_gpi.h; the sizes are read from it). Without bits, a black bitmap
// of the header's size. 0 on failure.
VEQ_API PM_HBM osd_bitmap_create(PM_HPS ps, const void *header, const void *bits,
                                 const void *info);
VEQ_API int osd_bitmap_delete(PM_HBM bmp);
// A presentation space of the window; for 0 one that belongs to no window
// (bitmaps can be selected into it). Give it back with osd_bitmap_releaseDc.
VEQ_API PM_HPS osd_bitmap_getDc(PM_HWND hwnd);
VEQ_API int osd_bitmap_releaseDc(PM_HWND hwnd, PM_HPS ps);
// An icon: a name ending in ".ico" is a file, taken as given when absolute,
// else looked for along VEQ_EXTPATH of ctx (null: the library's default
// context); any other name is a library whose pointer resource `id` is
// taken from its resource file read as data (osd_res_open). 0 on failure.
VEQ_API PM_HPTR osd_icon_load(COM_DLL *ctx, PM_HWND unused, const char *name, uint32_t id);
VEQ_API int osd_icon_free(PM_HPTR icon);
// Sends the set-icon message to the frame window.
VEQ_API PM_MR osd_icon_set(PM_HWND frame, PM_HPTR icon);
// 1 when the name has a '.' after its first character and the text after
// the last '.' is "ico" in any case.
VEQ_API int osd_icon_isDotIco(const char *name);

VEQ_API PM_POINT *osd_point_set(PM_POINT *pt, int32_t x, int32_t y);
VEQ_API int32_t osd_point_x(PM_POINT pt);
VEQ_API int32_t osd_point_y(PM_POINT pt);

// A rectangular region given top-down within a reference area of height
// `ref`: left x, right x + cx, top ref - y, bottom ref - y - cy.
VEQ_API PM_HRGN osd_region_create(PM_HPS ps, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                  int16_t ref);
// dest = first minus second; the complexity (0 error, 1 empty, 2 rectangle,
// 3 complex).
VEQ_API int32_t osd_region_combine(PM_HPS ps, PM_HRGN dest, PM_HRGN first, PM_HRGN second);
VEQ_API int osd_region_destroy(PM_HPS ps, PM_HRGN rgn);

// No brush objects on this platform: both return 0.
VEQ_API int32_t osd_brush_createSolid(int32_t colour);
VEQ_API int32_t osd_brush_delete(int32_t brush);

// --- window timers (osd_timer) -----------------------------------------------

// Starts or restarts timer `id` of the window: WM_TIMER with mp1 = id every
// periodMs. Non-zero on success.
VEQ_API uint32_t osd_timer_set(PM_HAB hab, PM_HWND hwnd, uint32_t id, uint32_t periodMs);
VEQ_API int osd_timer_kill(PM_HAB hab, PM_HWND hwnd, uint32_t id);

// --- controls, dialogs, menus, edit clipboard (osd_ctl, osd_ctl_dbox,
// osd_ctl_menu, osd_ctl_copa) -------------------------------------------------
//
// The dialog-box code switches on these type numbers; they stay as they are
// whatever the controls of veq/pm_ctl.h become.

// 0 entry field ("#6"), 1 multi-line edit ("#10"), 2 anything else.
VEQ_API int osd_ctrl_editType(PM_HWND hwnd);
// 1 for a multi-line edit (it takes the Enter key), else 0.
VEQ_API int osd_ctrl_editIsWantReturn(PM_HWND hwnd);
// style & 7: 1 (simple) 0, 2 (drop-down) 1, 4 (drop-down list) 2, other 3.
VEQ_API int osd_ctrl_comboBoxType(uint32_t style);
// style & 0x1F: 1 bitmaps 0, 2 icons 1, 4 texts 2, 8 RGB colours 3, 16
// colour indexes 4, other 5.
VEQ_API int osd_ctrl_valueSetType(uint32_t style);
// style & 0xF: 1 text 0, 5-7 filled rectangles 1, 8-10 frames 2, 3 icon 3,
// other 4 (group box, bitmap, system icon).
VEQ_API int osd_ctrl_staticTypeFromStyle(uint32_t style);
VEQ_API int osd_ctrl_staticType(PM_HWND hwnd);
// 3 for no window; push button 0, default push button 1, user button 2,
// anything else 3.
VEQ_API int osd_ctrl_pushButtonType(PM_HWND hwnd);
VEQ_API int osd_ctrl_listboxIsMultiColumn(PM_HWND hwnd);  // always 0
VEQ_API void osd_ctrl_listboxHaveTabStops(PM_HWND hwnd);  // does nothing
VEQ_API int osd_ctrl_setFocus(PM_HWND dlg, PM_HWND control);
// Sets a copy of the ANSI text converted to the PC code page (null: an
// empty text); the result of setting it.
VEQ_API int osd_ctrl_setText(PM_HWND control, const char *text);
// The entry field's selection (start, end); 1.
VEQ_API int osd_ctrl_editGetSelTextPos(PM_HWND control, int32_t *start, int32_t *end);
// Selects start to end (-1: the text length) in an entry field or a
// multi-line edit; 0 for any other control.
VEQ_API PM_MR osd_ctrl_editSetSelTextPos(PM_HWND control, int32_t start, int32_t end);
VEQ_API int osd_ctrl_comboGetSelTextPos(PM_HWND control, int32_t *start, int32_t *end);
// Select start to end (-1 or 0xFFFF: the text length) in the control's
// entry field.
VEQ_API PM_MR osd_ctrl_comboSetSelTextPos(PM_HWND control, int32_t start, int32_t end);
VEQ_API PM_MR osd_ctrl_spinSetSelTextPos(PM_HWND control, int32_t start, int32_t end);
// Copies at most length characters and a NUL of item `index` into buf
// (length + 1 bytes) and its handle to *handle; 1.
VEQ_API int osd_ctrl_listboxGetItem(PM_HWND listbox, char *buf, uintptr_t *handle,
                                    int32_t length, int32_t index);
// Appends an item with the handle and stores its index; 0 when the list box
// refuses it, else the result of setting the handle.
VEQ_API PM_MR osd_ctrl_listboxInsertItem(PM_HWND listbox, const char *text, uintptr_t handle,
                                         int32_t *index);
// 0 unchecked, 1 checked, 2 indeterminate.
VEQ_API int osd_ctrl_checkboxGetState(PM_HWND control);
VEQ_API PM_MR osd_ctrl_checkboxSetState(PM_HWND control, int state);
// Checks an unchecked box, unchecks any other state.
VEQ_API PM_MR osd_ctrl_checkboxChangeState(PM_HWND control);

// A modeless dialog from the template in memory (its first two bytes give
// its size), which is also the creation data; the first argument is not
// used. 0 on failure.
VEQ_API PM_HWND osd_dbox_createIndirect(void *unused, PM_HWND parent, PM_HWND owner,
                                        const void *dlgTemplate, PM_WNDPROC proc);
VEQ_API uint32_t osd_dbox_getCtrlId(PM_HWND control);
VEQ_API PM_HWND osd_dbox_getCtrlHandle(PM_HWND dlg, uint32_t id);
// Sends to the control with that id (0 when there is none).
VEQ_API PM_MR osd_dbox_sendMessage(PM_HWND dlg, uint32_t id, uint32_t msg, PM_MP mp1,
                                   PM_MP mp2);
// Next or previous tab-stop control, or control of the same group; 0 when none.
VEQ_API PM_HWND osd_dbox_getNextCtrl(PM_HWND dlg, PM_HWND control);
VEQ_API PM_HWND osd_dbox_getPreviousCtrl(PM_HWND dlg, PM_HWND control);
VEQ_API PM_HWND osd_dbox_getNextGroupCtrl(PM_HWND dlg, PM_HWND control);
VEQ_API PM_HWND osd_dbox_getPreviousGroupCtrl(PM_HWND dlg, PM_HWND control);
// Moves the focus to the next or previous tab stop; 0 when there is none.
VEQ_API int osd_dbox_tabToNextCtrl(PM_HWND dlg, PM_HWND control);
VEQ_API int osd_dbox_tabToPreviousCtrl(PM_HWND dlg, PM_HWND control);
// Dialog units of the desktop's font: x units are quarters of the average
// character width, y units eighths of the maximum baseline extent; the
// divisions round toward zero.
VEQ_API int32_t osd_dbox_xAxisCDBUToPixel(int16_t units);
VEQ_API int32_t osd_dbox_yAxisCDBUToPixel(int16_t units);
VEQ_API int32_t osd_dbox_xAxisPixelToCDBU(int32_t pixels);
VEQ_API int32_t osd_dbox_yAxisPixelToCDBU(int32_t pixels);

// Menus. Each text passed in is changed in place, '&' to '~'. 1 or 0
// unless said otherwise.
// The pull-down of the frame's system menu; 0 when it has none.
VEQ_API PM_HWND osd_menu_getSystemHandle(PM_HWND frame);
// A text item inserted where the item beforeId is (0 when there is none).
VEQ_API int osd_menu_insertItem(PM_HWND menu, uint32_t newId, char *text, uint32_t beforeId);
VEQ_API int osd_menu_appendItem(PM_HWND menu, uint32_t newId, char *text);
// The menu's result.
VEQ_API PM_MR osd_menu_modifyItemText(PM_HWND menu, uint32_t id, char *text);
VEQ_API int osd_menu_insertSeparator(PM_HWND menu, uint32_t beforeId);
VEQ_API int osd_menu_appendSeparator(PM_HWND menu);

// Edit clipboard operations on an entry field or a multi-line edit.
VEQ_API PM_MR osd_copa_CopyToClipboard(PM_HWND control);
VEQ_API PM_MR osd_copa_CutSelectedText(PM_HWND control);
VEQ_API PM_MR osd_copa_PasteFromClipboard(PM_HWND control);
// Sends the multi-line edit's undo message, whatever the control.
VEQ_API PM_MR osd_copa_UndoEditOperation(PM_HWND control);
// Column of the start of the selection in the cursor's line, from 1.
VEQ_API int32_t osd_copa_GetCaretColumnPosition(PM_HWND control);
// The text of the cursor's line (an entry field's whole text of 1 to 254
// characters) in a buffer of the library, valid until the next call; null
// for other controls, empty or longer lines.
VEQ_API const char *osd_copa_GetTextLine(PM_HWND control);

}  // extern "C"
