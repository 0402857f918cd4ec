// Inside of the control plug-in veqdbep2: the shown box, its control table
// and message queue, and the functions its modules share.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "veq/dbe.h"
#include "veq/dbw.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/sdp.h"

// Control kinds (high byte of a control id).
enum : int {
  DBE_PUSH = 1, DBE_RADIO = 2, DBE_CHECK = 3, DBE_EDIT = 4, DBE_LIST = 5, DBE_COMBO = 6, DBE_GROUP = 7,
  DBE_STATIC = 8, DBE_ICON = 9, DBE_BITMAP = 10, DBE_LBXLIB = 11, DBE_MLE = 12, DBE_SPIN = 13, DBE_SLIDER = 14,
  DBE_VALUESET = 15, DBE_GRAPH = 18, DBE_TAB = 19,
};

// Template layout (veq/pm_ctl.h): a 14-byte header, then 30-byte items.
inline constexpr uint32_t DBE_THEAD = 14, DBE_TITEM = 30;
inline uint16_t dbe_le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t dbe_le32(const uint8_t *p) { return dbe_le16(p) | static_cast<uint32_t>(dbe_le16(p + 2)) << 16; }
inline void dbe_put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void dbe_put32(uint8_t *p, uint32_t v) {
  dbe_put16(p, v & 0xFFFF);
  dbe_put16(p + 2, v >> 16);
}

// One slot of the control table, indexed by the low byte of the control id.
struct dbe_ctl {
  bool used = false;
  DbfForm *form = nullptr;
  uint32_t offset = 0;  // of its item in the dialog template
  int wid = 0;          // its id in the source resource
  int32_t value = 0;    // radio button: its group value
  OSD_HMODULE lib = nullptr;  // list-box library, graph and tab controls
  std::vector<uint8_t> members;  // group box: the member bytes (count first)
  std::string name;
  std::vector<int> list;  // group box: its member controls (slot indexes)
};

// A queued message: code, control id, two values.
struct dbe_msg {
  uint16_t code = 0, id = 0;
  int32_t v1 = 0, v2 = 0;
};
enum : uint16_t {
  DBE_M_EVENT = 1, DBE_M_CLICK = 2, DBE_M_DCLICK = 3, DBE_M_FOCUS = 4, DBE_M_OK = 5, DBE_M_CANCEL = 6,
  DBE_M_HELP = 7, DBE_M_PAINT = 8,
};
enum : int { DBE_S_CLOSED = 0, DBE_S_OPEN = 1, DBE_S_RUNNING = 2, DBE_S_REPLACE = 6 };

struct DbeBox {
  int state = DBE_S_CLOSED;
  PM_HWND dlg = 0, parent = 0;
  SDP_ADM *packed = nullptr;
  int count = 0;
  uint16_t sel = DBE_DIALOG, prevSel = DBE_DIALOG;
  std::vector<int> controls;    // top-level controls in order (slot indexes)
  std::vector<dbe_ctl> table;   // 256 slots when the box has controls
  uint16_t activation = 0;
  DbfForm *form = nullptr;      // the dialog's form data, head of the controls'
  std::vector<uint8_t> image;   // working resource image; the dialog is built from it
  uint32_t tmplOff = 0;
  bool converted = false;
  dbe_msg last;
  GTC_HOST host = 0;
  GTC_CB *cb = nullptr;
  int error = 0;
  std::vector<uint8_t> image2;  // the copy packing and export start from
  std::deque<dbe_msg> queue;
  DbwKey *key = nullptr;
  int enabled = 0;
  bool keyOffered = false;  // a control's key on its way to the dialog, handled already
  intptr_t (*dlgMessage)(GTC_HOST, intptr_t) = nullptr;
  intptr_t (*shortcut)(int, int, int, int, int) = nullptr;

  uint8_t *tmpl() { return image.empty() ? nullptr : image.data() + tmplOff; }
  uint32_t tmplLen() const { return image.empty() ? 0 : dbe_le16(image.data() + tmplOff); }
  uint8_t *item(int slot) { return tmpl() + table[static_cast<size_t>(slot)].offset; }
  uint8_t *frame() { return tmpl() + dbe_le16(tmpl() + 6); }
};

// Global record of the library: the open boxes (a box before the first
// other box of the same parent) and the saved class procedures.
struct dbe_global {
  std::vector<DbeBox *> boxes;
  PM_WNDPROC saved[13] = {};
};
dbe_global &dbe_glob();

// dbe_box: the queue, the loop, opening and freeing.
void dbe_post(DbeBox *box, uint16_t code, uint16_t id, int32_t v1 = 0, int32_t v2 = 0);
DbeBox *dbe_boxOfDialog(PM_HWND dlg);
DbeBox *dbe_boxOfParent(PM_HWND parent);
int dbe_open(DbeBox *box, SDP_ADM *packed);
// Frees the dialog and its data (the box record stays).
void dbe_freeContent(DbeBox *box);
// Moves the content of `from` into `to` (the old content of `to` freed).
void dbe_takeOver(DbeBox *to, DbeBox *from);
intptr_t dbe_exchange(DbeBox *box, DBF_EXCHANGE &r);

// dbe_proc: window procedures and keys.
PM_MR dbe_dbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
bool dbe_key(DbeBox *box, PM_MP mp1, PM_MP mp2);

// dbe_sel: the selection and its frame.
void dbe_select(DbeBox *box, int id);
void dbe_frame(DbeBox *box, bool show);
int dbe_hitTest(DbeBox *box, int32_t x, int32_t y);  // desktop coordinates
PM_HWND dbe_controlWindow(DbeBox *box, int id);

// dbe_pack: the packed object.
int dbe_unpack(DbeBox *box, SDP_ADM *packed);
void dbe_prepare(DbeBox *box);
int dbe_pack(DbeBox *box, SDP_ADM *out);
// dbe_res: a resource file's image (changed in place: classified and
// renumbered) as a packed object without attributes; 0, 27 or 51.
int dbe_res_convert(std::vector<uint8_t> &image, std::vector<uint8_t> &packed);

// Brings the second copy's styles and ids into line with the attributes;
// each control's packed form data in `packedForms` (by slot) when given.
int dbe_align(DbeBox *box, std::vector<std::vector<uint8_t>> *packedForms);
