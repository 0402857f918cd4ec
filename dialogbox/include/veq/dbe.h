// The dialog-box editor's plug-ins, loaded by the runtime's graphic-tool
// step by name: the control plug-in veqdbep2 ("veqdbe$$") shows a packed
// dialog box for editing, and the form plug-in veqdbfp2 ("veqdbf$$") keeps
// the attributes of the box and of each control. The loader looks every
// entry up by name; this header gives their forms for C and C++ callers.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/gtc.h"
#include "veq/pm_types.h"
#include "veq/sdp.h"
#include "veq/tlv.h"

extern "C" {

struct DbeBox;   // one shown dialog box (veqdbep2)
struct DbfForm;  // the form data of a dialog or of one control (veqdbfp2)

// Result codes of both plug-ins.
inline constexpr int DBE_OK = 0, DBE_NOTHING = 3, DBE_MISSING = 5, DBE_WRITE = 6, DBE_BADOBJ = 27,
                     DBE_FILE = 40, DBE_NOMEM = 51, DBE_BADARG = 90, DBE_NOTFOUND = 95;
inline constexpr int DBE_DIALOG = 0xFFFF;  // the selection id of the dialog itself
inline constexpr int DBE_OBJECTTYPE = 88;  // the object kind of dialog boxes
inline constexpr int DBF_DIALOG = 1025;    // the kind of the dialog's form data

// The block frmUnpack fills: the form root (null until the dialog's form
// data is made) and the template place of the node's item. For the dialog
// (node 1025) it is the start of the dialog template, whose header names
// the frame item and whose length bounds every text and control data read
// afterwards; for a control it is the control's template item.
struct DBF_UNPACKBLOCK {
  DbfForm *root;
  const uint8_t *item;
};

// The request of frmExchange, in this order. Operations: 0 the text of the
// attribute `name` of `form` (null when absent); 1 the control form data
// under the root `form` with window id `wid` and kind `kind` (kind 4 also
// answers a request for 12); 2 copy the copied attributes from `source` to
// `dest`; 3 write the text `value` as attribute `name` of `form`; 4 the
// attribute buffer of `form`.
struct DBF_EXCHANGE {
  intptr_t op;
  const char *name;
  DbfForm *form;
  const char *value;
  intptr_t kind;
  intptr_t wid;
  DbfForm *source;
  DbfForm *dest;
};
inline constexpr int DBF_X_GET = 0, DBF_X_FIND = 1, DBF_X_COPY = 2, DBF_X_SET = 3, DBF_X_BUFFER = 4;

// ---- veqdbfp2 --------------------------------------------------------------

VEQ_API DbfForm *frmUnpack(void *user, SDP_ADM *packet, SDP_ITEM *node, DBF_UNPACKBLOCK *block);
VEQ_API intptr_t frmPack(DbfForm *form, void *user, SDP_ADM *packet);
VEQ_API intptr_t frmRemove(DbfForm *form);
VEQ_API intptr_t frmExchange(DBF_EXCHANGE *request);
VEQ_API intptr_t frmConsist(intptr_t value);
VEQ_API intptr_t frmCopy(void);
VEQ_API intptr_t frmCreate(void);
// Called from VEQ-Basic: (form data, a value of the step, arguments).
VEQ_API intptr_t Get(DbfForm *form, intptr_t unused, const char *name, TLV_ADM *buffer);
// Text attributes take `value` as text; binary ones the packet item it points to.
VEQ_API intptr_t Set(DbfForm *form, intptr_t unused, const char *name, const void *value);
VEQ_API intptr_t GetAll(DbfForm *form, intptr_t unused, TLV_ADM *buffer);
VEQ_API intptr_t SetAll(DbfForm *form, intptr_t unused, TLV_ADM *buffer);
VEQ_API intptr_t GetHeader(DbfForm *form, intptr_t unused, TLV_ADM *buffer);
VEQ_API intptr_t SetHeader(DbfForm *form, intptr_t unused, TLV_ADM *buffer);
// Empties the attribute buffer; the record itself goes with frmRemove.
VEQ_API intptr_t RmAll(DbfForm *form);
// The kind of a form data (1025 the dialog), -1 for null.
VEQ_API intptr_t dbf_kind(DbfForm *form);

// ---- veqdbep2 --------------------------------------------------------------

VEQ_API DbeBox *ctlInit(intptr_t stepValue, PM_HWND runtimeWindow, PM_HWND frame, GTC_HOST host, GTC_CB *cb,
                        const char *title, intptr_t x, intptr_t y, intptr_t cx, intptr_t cy, const char *workFile);
VEQ_API intptr_t ctlExecute(DbeBox *box, GTC_HOST host, GTC_CB *cb, SDP_ADM *packed, intptr_t activate);
VEQ_API intptr_t ctlEvent(DbeBox *box, intptr_t value);
VEQ_API intptr_t ctlPack(DbeBox *box, SDP_ADM *packed);
VEQ_API intptr_t ctlUnpack(DbeBox *box);
VEQ_API DbfForm *ctlCurrent(DbeBox *box);
VEQ_API intptr_t ctlObjectType(DbeBox *box);
VEQ_API intptr_t ctlError(DbeBox *box);
VEQ_API intptr_t ctlExit(DbeBox *box);
// Called from VEQ-Basic: (box, arguments).
VEQ_API intptr_t First(DbeBox *box);
VEQ_API intptr_t Header(DbeBox *box);
VEQ_API intptr_t Last(DbeBox *box);
VEQ_API intptr_t Next(DbeBox *box);
VEQ_API intptr_t Previous(DbeBox *box);
VEQ_API intptr_t _Name(DbeBox *box, const char *name);
VEQ_API intptr_t Import(DbeBox *box, const char *file);
VEQ_API intptr_t Export(DbeBox *box, const char *file);
VEQ_API int dbe_dbox_enumInit(PM_HWND child);
VEQ_API void dbe_LinkPurpose(void);
// For hosts and tests: the dialog window, the current selection id, the
// window of the selection (0 for the dialog).
VEQ_API PM_HWND dbe_dialogWindow(DbeBox *box);
VEQ_API intptr_t dbe_selection(DbeBox *box);

}  // extern "C"
