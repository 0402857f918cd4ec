// The interpreter's keys and dialog boxes: function-key levels, soft-key
// labels and shortcuts; VEQ-Basic procedures of boxes; the box
// administration record and its event loop; the dialog-box step and its tab
// pages; the end-of-input outcome handlers; the bitmap step.
//
// A box runs on the runtime's window thread: the box runtime calls the
// callbacks below from inside dbr_init and dbr_execute, the window handler
// calls dmi_dbox_switch and dmi_e24_event while it dispatches messages.
#pragma once

#include <cstdint>
#include <string>

#include "veq/dbr.h"
#include "veq/dmi_run.h"
#include "veq/lst.h"
#include "veq/pm_types.h"
#include "veq/sdp.h"
#include "veq/tlv.h"

extern "C" {

struct VTH_LS;

// Box kinds of DbrAdm::init.type.
enum : int { DMI_DB_STEP = 0, DMI_DB_TAB = 1, DMI_DB_EVENT = 2 };

// Results of the end-of-input outcome handlers.
enum : int { DMI_ERET_WAIT = 0, DMI_ERET_DONE = 1, DMI_ERET_KEY = 2 };

// Box administration record: one per box (step box, tab page, event box).
struct DbrAdm {
  COM_LINK link;            // place in the parent's tab-page list (first)
  COM_LINK tabs;            // own tab pages
  DbrAdm *parent;           // tab pages: the box that holds the tab control
  DMI_FRAME *frame;         // the dialog-box step frame (null: event box)
  TLV_ADM *data;            // the box's data buffer
  TLV_ADM *own;             // buffer closed with the record, or null
  std::string dir, obj;     // the box object's directory and name
  uint8_t reenable;         // enable and activate when the loop starts again
  uint8_t activate;         // activate when the loop starts again
  DbrInitBlock init;
  DbrExecRequest req;
  DbrAdm *back;             // parent record to return to
  int switchBack;           // returning also switches the dialogue
  HOI_DD *dial;             // the dialogue that owns the box
  uint8_t *objBuf;          // the pool's buffer of the box object
  TLV_ACCE *access;         // dbr_tlv_update on the data buffer
  DbrBox *box;
  DbrAdm *running;          // step boxes: the record whose box runs (a tab page or itself)
  uint8_t pushed;           // step boxes: the step's two object-stack frames are pushed
  std::string title;
};

// ---- Function-key levels, soft keys, shortcuts --------------------------------

// index >= 0, count >= 0: record the level and write entries index ..
// index+count-1 into the user function-key table; count < 0: delete the
// entries index .. index-count-1; index < 0, count >= 0: push a level;
// both < 0: pop a level (re-applying the one below). 0, or 51.
int dmi_fkt(int index, int count);
// Slots of the level stack (0 while it is freed) and its top index.
int dmi_fkt_capacity(void);
int dmi_fkt_top(void);
// The key type and values of a function-key entry (0 to 7): the count, 0
// for another index.
int dmi_fkt_entry(int index, int *keyType, const uint8_t **values);
int dmi_skh(int level, const char *name);
int dmi_sklab(DMI_STATE *st);
int dmi_scut(int shift, int ctrl, int alt, int character, int functionKey);
// Entry, exit and cursor bookkeeping of mode 'E'; redisplay of the page.
int dmi_einit(HOI_DD *dd, int index, int count);
int dmi_eexit(HOI_DD *dd, int index, int count);
void dmi_epos(HOI_DD *dd);
int dmi_displ(HOI_DD *dd, int row);

// ---- VEQ-Basic procedures of boxes ---------------------------------------------

int dmi_basic(const SDP_ITEM *procedure, const char *userText, uint8_t *keyType, uint8_t *keyValue, KOZ_PB *pb,
              TLV_ADM *dial, TLV_ADM *data, HOI_DD *dd, const char *progName);
// The sect statement hook (interpreter state): null, or the evaluation error.
void *dmi_bsect(void *state);

// ---- Boxes ---------------------------------------------------------------------

DbrAdm *dmi_dbox_newDbrAdm(TLV_ADM *data, const char *dir, const char *obj);
void dmi_dbox_deleteDbrAdm(DbrAdm *adm);
int dmi_dbox_execute(DbrAdm *adm);
int dmi_dbox_readObject(DMI_REC *rec, const char *dir, const char *obj, DbrAdm *adm);
TLV_ADM *dmi_dbox_getDbBuf(void);
DbrBox *dmi_dbox_getDbId(const char *name);
DbrBox *dmi_dbox_getCurrentDbId(void);
TLV_ADM *dmi_dbox_getDbBid(const char *name, int dialNo);
const char *dmi_dbox_getData(DbrBox *box, const char *reference);
const char *dmi_dbox_getIndData(DbrBox *box, const char *text);
HOI_DD *dmi_dbox_switch(DbrBox *box);
int dmi_dbox_isToplevelEventDBox(DbrBox *box);
void dmi_dbox_removeToolTip(void);
int dmi_dbox_isSoftkey(void);
// The box's dialogue: the owner of an event box, else the dialogue whose
// frame list holds the box's step frame; null when none.
HOI_DD *dmi_dbox_dialogue(DbrAdm *adm);
// The box pool request (made on first use), null without memory.
COM_POOLRQ *dmi_dbox_pool(void);
// Runs an action string (result kind 1) of a box: the loop's result.
int dmi_dbox_action(DbrAdm *adm, const char *text, bool step);
// Hands a key (result 2) to the step's key handler while it answers 2, at
// most 20 calls; the last answer.
typedef int (*DMI_KEYHANDLER)(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm);
int dmi_dbox_keyLoop(DMI_KEYHANDLER handler, HOI_DD *dd, DMI_FRAME *frame, DbrAdm *adm);
// Pushes the object-stack frame of a box procedure by its event number.
int dmi_dbox_pushProcFrame(void *stack, int event, const char *dir, const char *obj);
// Gives a record's box object back to the pool and closes its packet.
void dmi_dbox_releaseObject(DbrAdm *adm);
// Boxes made by dmi_dbox_create that still exist: dmi_dbox_known answers 1
// for one; dmi_dbox_forget drops a box that is about to end.
int dmi_dbox_known(DbrBox *box);
void dmi_dbox_forget(DbrBox *box);
// Fills the callbacks and common fields of the init block and creates the
// box: 0, or the init block's error.
int dmi_dbox_create(DbrAdm *adm, HOI_DD *dd);
// One result of dbr_execute: the handler's result; *cur follows a switch
// to a tab page and back.
int dmi_dbox_dispatch(DbrAdm **cur, DbrAdm *top, bool step, bool *goOn);
// The hooks of boxes: installed by dmi_init, removed by dmi_kill.
void dmi_dbox_install(void);
void dmi_dbox_uninstall(void);
// The box procedure text of an event number.
const char *dmi_e24_dbti(int event);

// ---- Dialog-box step -------------------------------------------------------------

int dmi_e24_db(HOI_DD *dd, DMI_FRAME *frame);
int dmi_r24_db(HOI_DD *dd, DMI_FRAME *frame);
DbrAdm *dmi_e24_createTabBox(void *parent, PM_HWND tab, TLV_ADM *data, const char *text);
void dmi_e24_removeTabBox(void *adm);
int dmi_e24_event(int event);
// A box's directory and object name from a tab page's text: split at the
// first '.'; without one the parent's directory.
void dmi_e24_tabNames(const char *text, const char *parentDir, std::string *dir, std::string *obj);
// 1 for a bar box: directory beginning with "veqigr", object with "bar_".
int dmi_e24_isBarBox(const char *dir, const char *obj);

// ---- End-of-input outcome handlers ---------------------------------------------

int dmi_eret_key(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm);
int dmi_eret_softKey(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue);
int dmi_eret_menu(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue);
int dmi_eret_tbar(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue);
int dmi_eret_help(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm);
int dmi_eret_exit(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue);
int dmi_eret_enter(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm);
int dmi_eret_cancel(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue);
// 1 while the dialogue ends because its model object is missing.
int dmi_eret_objectMissing(HOI_DD *dd);

// ---- Bitmap step ----------------------------------------------------------------

int dmi_e04_bm(HOI_DD *dd, DMI_FRAME *frame);

// ---- Operator seams -------------------------------------------------------------

// Called when a dialogue's model has run to its end, before its object is
// given back (the tools show the dialogue buffer as the model left it).
typedef void (*DMI_ENDFN)(HOI_DD *dd);
DMI_ENDFN dmi_setend(DMI_ENDFN fn);

// How a Basic error message is acknowledged: the operator's key (type and
// value). The built-in one waits through the message line.
typedef int (*DMI_ACKFN)(uint8_t *keyType, uint8_t *keyValue);
DMI_ACKFN dmi_setack(DMI_ACKFN fn);

}  // extern "C"
