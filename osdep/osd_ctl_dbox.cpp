// Dialogs (osd_dbox...): creation from a template in memory, controls by id,
// the tab and group order, and dialog units of the desktop's font.
#include <cstddef>

#include "osd_ctl_units.h"
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

// The dialog manager may be missing from a build of the window manager:
// then dialogs cannot be made and there is no tab order (0 results).
#pragma weak pm_createDlg
#pragma weak pm_enumDlgItem

namespace {

PM_HWND walk(PM_HWND dlg, PM_HWND control, int32_t code) {
  if (!pm_enumDlgItem) return 0;
  return pm_enumDlgItem(dlg, control, code);
}

PM_SIZE char_box() {
  PM_SIZE box{0, 0};
  if (!pm_ctlQueryCharBox(&box)) box = PM_SIZE{0, 0};
  return box;
}

}  // namespace

extern "C" {

PM_HWND osd_dbox_createIndirect(void *, PM_HWND parent, PM_HWND owner, const void *dlgTemplate,
                                PM_WNDPROC proc) {
  if (!dlgTemplate || !pm_createDlg) return 0;
  // The template's first field is its size (little-endian 16 bits).
  const auto *b = static_cast<const unsigned char *>(dlgTemplate);
  size_t len = static_cast<size_t>(b[0] | b[1] << 8);
  return pm_createDlg(parent, owner, proc, dlgTemplate, len, const_cast<void *>(dlgTemplate));
}

uint32_t osd_dbox_getCtrlId(PM_HWND control) { return pm_queryWindowId(control); }

PM_HWND osd_dbox_getCtrlHandle(PM_HWND dlg, uint32_t id) { return pm_windowFromId(dlg, id); }

PM_MR osd_dbox_sendMessage(PM_HWND dlg, uint32_t id, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND control = pm_windowFromId(dlg, id);
  return control ? pm_sendMsg(control, msg, mp1, mp2) : 0;
}

PM_HWND osd_dbox_getNextCtrl(PM_HWND dlg, PM_HWND control) {
  return walk(dlg, control, EDI_NEXTTABITEM);
}

PM_HWND osd_dbox_getPreviousCtrl(PM_HWND dlg, PM_HWND control) {
  return walk(dlg, control, EDI_PREVTABITEM);
}

PM_HWND osd_dbox_getNextGroupCtrl(PM_HWND dlg, PM_HWND control) {
  return walk(dlg, control, EDI_NEXTGROUPITEM);
}

PM_HWND osd_dbox_getPreviousGroupCtrl(PM_HWND dlg, PM_HWND control) {
  return walk(dlg, control, EDI_PREVGROUPITEM);
}

int osd_dbox_tabToNextCtrl(PM_HWND dlg, PM_HWND control) {
  PM_HWND next = osd_dbox_getNextCtrl(dlg, control);
  return next ? pm_setFocus(next) : 0;
}

int osd_dbox_tabToPreviousCtrl(PM_HWND dlg, PM_HWND control) {
  PM_HWND prev = osd_dbox_getPreviousCtrl(dlg, control);
  return prev ? pm_setFocus(prev) : 0;
}

int32_t osd_dbox_xAxisCDBUToPixel(int16_t units) {
  return osd_units::to_pixels(units, char_box().cx, 4);
}

int32_t osd_dbox_yAxisCDBUToPixel(int16_t units) {
  return osd_units::to_pixels(units, char_box().cy, 8);
}

int32_t osd_dbox_xAxisPixelToCDBU(int32_t pixels) {
  return osd_units::from_pixels(pixels, char_box().cx, 4);
}

int32_t osd_dbox_yAxisPixelToCDBU(int32_t pixels) {
  return osd_units::from_pixels(pixels, char_box().cy, 8);
}

}  // extern "C"
