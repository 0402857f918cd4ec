// veqdbrp2: the dialog-box runtime. The interpreter creates a box from a
// packed dialog-box object with dbr_init, runs it by calling dbr_execute in
// a loop and acts on each result kind, feeds events in with dbr_event and
// ends it with dbr_exit. Every export runs on the thread that created the
// box (it owns the box's windows and runs its message loop).
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/pm_types.h"
#include "veq/sdp.h"
#include "veq/tlv.h"

extern "C" {

struct DbrBox;

// Box types.
inline constexpr uint8_t DBR_STEPBOX = 0, DBR_TABPAGE = 1, DBR_EVENTBOX = 2, DBR_NOBOX = 3;

// Result kinds of dbr_execute.
inline constexpr int32_t DBR_ACTION = 1, DBR_PROCEDURE = 2, DBR_EVENT = 3, DBR_ENTER = 4, DBR_CANCEL = 5,
                         DBR_HELP = 6, DBR_KEY = 7, DBR_SHOWN = 8, DBR_NEXTDIAL = 9, DBR_PREVDIAL = 10,
                         DBR_SWITCH = 12;

// The interpreter's callbacks (all twelve must be given).
typedef const char *(*DBR_GETDATA)(DbrBox *box, const char *reference);
typedef const char *(*DBR_GETINDDATA)(DbrBox *box, const char *reference);
typedef void (*DBR_DLGMESSAGE)(int flag);
typedef int (*DBR_KEYCONVERT)(const uint8_t *in, int length, uint8_t *out);
// (Shift, Ctrl, Alt, command key, function key): an event code, 0 for none.
typedef int (*DBR_SHORTCUT)(int shift, int ctrl, int alt, int commandKey, int functionKey);
typedef DbrBox *(*DBR_GETCURRENTDBRID)(void);
typedef void (*DBR_TOOLTIPREMOVE)(void);
typedef void (*DBR_TABEXIT)(void *dmiContext);
typedef int (*DBR_TABCREATEBOX)(void *dmiContext, PM_HWND tab, TLV_ADM *data, const char *object);
typedef int (*DBR_ISSOFTKEY)(void);
typedef int (*DBR_ISPROTKEY)(int keyType, int keyValue);  // 0: the key is not allowed
typedef int (*DBR_ISTOPLEVELEVENTDB)(DbrBox *box);

// The creation block; zeroed and filled by the caller.
struct DbrInitBlock {
  SDP_ADM *packed;      // read handle of the packed dialog-box object
  const char *title;    // window title (ANSI) or null
  TLV_ADM *data;        // data buffer: every control's value under its name
  TLV_ADM *customizing; // customizing buffer (field edit template)
  TLV_ADM *curr;        // the runtime's "curr" (gets "!keytype", "!keyval")
  int32_t x, y;         // dialog units, y down from the parent's top; -1: the template's
  PM_HWND parent;       // the runtime's window that owns the box
  PM_HWND tab;          // the tab control of a box of type 1
  uint8_t type;         // DBR_STEPBOX, DBR_TABPAGE, DBR_EVENTBOX
  PM_HWND box;          // out: the box window
  int32_t rc;           // out: 0, 51 or 90
  void *clientKey;      // the caller's common-library context
  uint16_t dialNo, mainDialNo;
  void *dmiContext;     // handed back in every request
  DBR_GETDATA getData;
  DBR_GETINDDATA getIndirectData;
  DBR_DLGMESSAGE dlgMessage;
  DBR_KEYCONVERT keyConvert;
  DBR_SHORTCUT shortcut;
  DBR_GETCURRENTDBRID getCurrentDbrId;
  TLV_ACCE *access;     // dbr_tlv_update registered on the data buffer
  int32_t ctl3d;        // 3-D look: light grey box background
  DBR_TOOLTIPREMOVE toolTipRemove;
  DBR_TABEXIT tabExit;
  DBR_TABCREATEBOX tabCreateBox;
  DBR_ISSOFTKEY isSoftkey;
  DBR_ISPROTKEY isProtkey;
  DBR_ISTOPLEVELEVENTDB isToplevelEventDB;
};

// The run request, kept by the caller for the life of the box.
struct DbrExecRequest {
  DbrBox *box;
  int32_t kind;              // out: result kind
  const SDP_ITEM *procedure; // out: compiled code (kind 2) or action text (kind 1)
  int32_t event;             // out: event value of kind 3
  uint8_t keyType;           // in and out
  uint8_t keyValue;          // in and out
  uint8_t eventCode;         // out: what the procedure of kind 2 answers
  PM_HWND window;            // out: the window of an action (kind 1)
  void *dmiContext;          // out: the box's context; for kind 12 the next box's
  int32_t switchFlag;        // out: kind 12 goes to another dialogue
};

VEQ_API DbrBox *dbr_init(DbrInitBlock *block);
VEQ_API int dbr_execute(DbrExecRequest *request);
VEQ_API int dbr_event(DbrBox *box, int32_t event);
VEQ_API int dbr_exit(DbrBox *box);
VEQ_API const SDP_ITEM *dbr_validate(DbrBox *box);
VEQ_API int dbr_continue(DbrBox *box);
VEQ_API const SDP_ITEM *dbr_enter(DbrBox *box);
VEQ_API int dbr_help(DbrBox *box, TLV_ADM *buffer);
VEQ_API const char *dbr_gname(DbrBox *box, int *outCode);
VEQ_API const char *dbr_gbufdata(DbrBox *box, int index);
// The TLV access procedure of the data buffer (user data: the box).
VEQ_API void dbr_tlv_update(int event, TLV_ADM *buffer, TLV_ITEM *item, uint8_t *value, intptr_t box);
VEQ_API int dbr_ext_dboxGetType(DbrBox *box);
VEQ_API PM_HWND dbr_ext_dboxGetHandle(DbrBox *box);
VEQ_API void *dbr_ext_dboxGetDmiDBoxData(DbrBox *box);
VEQ_API int dbr_ext_dBoxDisable(DbrBox *box);
VEQ_API int dbr_ext_dBoxEnable(DbrBox *box);
VEQ_API int dbr_ext_dBoxActivate(DbrBox *box);
VEQ_API int dbr_ext_getDialNo(DbrBox *box);
VEQ_API int dbr_ext_getMainDialNo(DbrBox *box);
// The DBOX statement's operations on the controls of a running box, named
// by their names. Each writes its out-code (the statement's return code)
// through out only where it has something to report: 1 no box, 2 no such
// control, 3 disabled or invisible, 4 an attribute or value that does not
// apply, 8 a graph operation on a control that is no graph control. The
// result is 0, 51 when a result item cannot be written, or the code of a
// reset or a box refresh.
VEQ_API int dbr_op_setFocus(DbrBox *box, const char *control, int *out);
VEQ_API int dbr_op_reset(DbrBox *box, int *out);
VEQ_API int dbr_op_refresh(DbrBox *box, const char *control, int *out);
VEQ_API int dbr_op_getAttr(DbrBox *box, const char *control, const char *attribute, TLV_ADM *target,
                           const char *item, int *out);
VEQ_API int dbr_op_getAllAttr(DbrBox *box, const char *control, TLV_ADM *target, int *out);
VEQ_API int dbr_op_setAttr(DbrBox *box, const char *control, const char *attribute, const char *value, int *out);
VEQ_API int dbr_op_setAllAttr(DbrBox *box, const char *control, TLV_ADM *source, int *out);
VEQ_API int dbr_op_getBoxAttr(DbrBox *box, TLV_ADM *target, int *out);
VEQ_API int dbr_op_continue(DbrBox *box, const char *control, int *out);
VEQ_API int dbr_op_refreshBox(DbrBox *box, int *out);
VEQ_API int dbr_op_InsertLines(DbrBox *box, const char *control, int32_t line, int16_t level, const char *format,
                               const void *data, int *out);
VEQ_API int dbr_op_DeleteLine(DbrBox *box, const char *control, int32_t line, int *out);
VEQ_API int dbr_op_DeleteSubLine(DbrBox *box, const char *control, int32_t line, int *out);
VEQ_API int dbr_op_SetItemContents(DbrBox *box, const char *control, int32_t line, int32_t item, const char *kind,
                                   const char *contents, int *out);
VEQ_API int dbr_op_GetItemContents(DbrBox *box, const char *control, int32_t line, int32_t item, const char *kind,
                                   char **contents, int *out);
VEQ_API int dbr_op_SetProperty(DbrBox *box, const char *control, int32_t line, int32_t item, const char *type,
                               const void *data, int32_t size, int *out);
VEQ_API int dbr_op_GetProperty(DbrBox *box, const char *control, int32_t line, int32_t item, const char *type,
                               void **data, int32_t *size, int *out);
VEQ_API int dbr_op_GetGraphContents(DbrBox *box, const char *control, const char *format, void **buffer,
                                    int32_t *size, int *out);
VEQ_API void dbr_LinkPurpose(void);
VEQ_API void VeqDllLinkPurpose(void);

}  // extern "C"
