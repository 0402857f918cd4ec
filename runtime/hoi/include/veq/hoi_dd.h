// Dialogue descriptors and the root record of the runtime host.
//
// Every open dialogue has a descriptor; all descriptors hang in one circular
// list of the root record (the first element is the most recently addressed
// one), which also names the current dialogue. Both records live only in the
// memory of the process (nothing of them goes to disk or over a pipe).
//
// A switch writes the dialogue items "!veqdialog"/"!veqinternal" (hoi_styp)
// and tells the window handler (vth_dial, least form); a close that brings
// another group forward raises "activate_dialog". The soft-key handler's
// notifications (skh_cld, skh_chgd) are not reached yet; the descriptor keeps
// the fields for them. Each descriptor makes its object stack and its
// exception stack with itself and deletes them with itself; the current
// descriptor's exception stack is the one com_getExceptStack gives.
// Descriptors come from the free store rather than a fixed-block pool.
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"
#include "veq/lst.h"
#include "veq/tlv.h"

extern "C" {

struct HOI_MODQ;   // model request queue (veq/hoi_ddModQ.h)
struct HOI_DDBUF;  // dialogue buffer lists (veq/hoi_ddBuf.h)

enum : int {
  HOI_DD_EXTERNAL = 1,  // kind: opened by an external call
  HOI_DD_INTERNAL = 2,  // kind: opened by an internal call
  HOI_DD_CALLER = 1,    // mode: driven by its caller
  HOI_DD_MODEL = 2,     // mode: driven by a dialogue model
  HOI_DD_NOACTIVATE = 1,  // flag: no activation event at the next switch
  HOI_DD_CONFIRMED = 2,   // flag: switch confirmed
  HOI_DD_REFSIZE = 34,
};

struct HOI_DD {
  COM_LINK link;       // links in the root record's descriptor list (first)
  COM_LINK sections;   // head of the section list (section manager)
  uint8_t kind;        // HOI_DD_EXTERNAL or HOI_DD_INTERNAL
  uint8_t mode;        // HOI_DD_CALLER or HOI_DD_MODEL
  int16_t dialNo;      // 1.., 0 after the last dialogue was closed
  KOZ_PB *pb;          // parameter block of the dialogue
  TLV_ADM *level;      // item level of the block's data area
  int16_t rc;          // result of the last handler operation
  char *dirPath;       // object directory (owned), or null
  int16_t winLen, winWidth;
  void *dmi;           // interpreter state, null while no model runs
  int16_t curRow, curCol;
  TLV_ADM *dial;       // "dial" buffer (dialogue buffer handler)
  int16_t groupNo;
  char *modelDir;      // set by the interpreter
  HOI_DD *base;        // event dialogue: the parallel dialogue below it
  HOI_DD *stack;       // parallel: top event dialogue; event: the one below
  TLV_ADM *curr;       // own "curr" buffer, or null
  HOI_MODQ *modQ;      // model request queue
  HOI_DDBUF *bufList;  // dialogue buffer lists
  void *winState;      // saved window state (window handler)
  char refName[HOI_DD_REFSIZE];
  uint16_t flags;      // HOI_DD_NOACTIVATE, HOI_DD_CONFIRMED
  void *objStack;      // object stack (STK_VEQ), made and deleted with the descriptor
  void *excStack;      // exception stack (STK_EXCEPT), made and deleted with the descriptor
  // Section manager: the current form (SSM_FD), the last section sequence
  // number given and its wrap flag, the access mode (2: the sections are not
  // written back), the chain link that section name searches follow, and
  // the deleting state (set while the dialogue's forms are destroyed).
  void *curForm;
  int16_t lastSeq;
  int16_t seqWrap;
  uint8_t access;
  uint8_t deleting;
  HOI_DD *chain;
};

// The root record: one per process. Fields owned by other parts of the
// runtime are kept here for them and cleared at start-up.
struct HOI_ROOT {
  COM_LINK ddList;     // all descriptors
  HOI_DD *cur;         // current descriptor
  HOI_DD *prev;        // current before the last switch, or null
  int16_t openCount;   // number of open dialogues
  KOZ_PB *mainPb;      // main parameter block
  TLV_ADM *customizing;
  int16_t rc;          // result of the last operation
  TLV_ADM *dial;       // "dial" buffer of the current parallel dialogue
  int32_t appPid;      // started external application, -1 none
  void *extLink;       // ZEZ port name or DLL marker; set in DLL/external mode
  int16_t handlersInit;
  char *objBase;       // object base path
  void *logFile;
  uint32_t logFlags;   // 0x10000 external calls, 0x20000 internal calls
  void *win1, *win2;   // window handler
  TLV_ADM *form;
  int16_t groupRec;    // number of the group record, 0 when none is set
  TLV_ADM *curr;       // current "curr" buffer
  int16_t signal;
  int16_t interactive;
  int16_t queued;
  int16_t psHeight, psWidth;
  int16_t noTerminal;
  int16_t closeEvents;
  TLV_ADM *skey;       // soft-key buffer of the current dialogue
  TLV_ADM *globalCurr;
  TLV_ADM *status;
  char *menuSet;
  int16_t menuSetGiven;
  int16_t removeMenu;
  TLV_ADM *veqevent;
  HOI_MODQ *paraQ;     // parallel-controller model request queue
  int16_t background;
  int16_t keyboardRead; // set by every key read outside the debuggers
  uint16_t typeAhead;  // type-ahead word: a data section whose input is
                       // interrupted keeps it and puts it back at resume
  void *decSession;    // the graph debuggers' session of the window handler
                       // (dec_ses_Adm, veq/dec.h), none without windows
};

// The root record, or null before hoi_ddstart.
HOI_ROOT *hoi_cddr(void);
// What hoi_cddr answers, read in place by code that asks before every step
// (vth_gsigNow); set and cleared only by hoi_ddstart and hoi_ddend.
extern HOI_ROOT *hoi_root;
// The runtime's object directory (the root's object base), else the
// current dialogue's directory, else ""; never null.
const char *hoi_objdir(void);
// Creates the root record cleared (application pid -1), the parallel-
// controller queue and the first descriptor (number 1, block pb) and makes
// that descriptor current. 0, or 51 without memory (nothing stays). Called
// once by the runtime's start-up; a second call answers 0.
int hoi_ddstart(KOZ_PB *pb);
// Releases every descriptor, the parallel-controller queue and the root.
void hoi_ddend(void);

// A new descriptor, cleared: kind 1, mode 2, group 1, block and level from
// pb's descriptor, with a model request queue and buffer lists. Null without
// memory.
HOI_DD *hoi_ddall(KOZ_PB *pb);
// Opens a dialogue (external not 0: opened by an external call) and writes
// its number into the block. With none open the first descriptor is reused
// as number 1; else a new descriptor gets the lowest free number, its
// "veqLocal" buffer, the dialogue buffers of a caller-driven external
// current dialogue and, with sub_fun bit 0x20000, its own "curr"; the
// current dialogue stays current. The descriptor, or null (block rc 51)
// without memory.
HOI_DD *hoi_ddopen(KOZ_PB *pb, int external);
// Closes the dialogue named by the block's dial_no: 0, or 26 when there is
// none (also written to the block's rc). The only open dialogue keeps its
// descriptor in the list, current, with number 0; any other is released and
// the head of the list becomes current (when that changes the group, the
// old base's flag 1 is cleared).
int hoi_ddclos(KOZ_PB *pb);
// Finds a dialogue by number; number 0 means the block's dial_no, and when
// that is 0 too, the first descriptor of the list (its number is written
// into the block). A descriptor found behind the first one is moved to the
// head of the list when a block is given. Null when no dialogue is open or
// none carries the number; then, when called with 0 and a block, the
// block's rc becomes 26.
HOI_DD *hoi_ddget(int number, KOZ_PB *pb);
// Makes dd current and prev the previous one: the root's "dial" buffer
// follows the base's, the TLV dialogue number becomes the base's number and
// the other number dd's own, the current "curr" becomes dd's own or the
// global one renumbered to dd's number, and the soft-key buffer the one
// named "skey" when there is one.
void hoi_ucur(HOI_DD *dd, HOI_DD *prev);

// The current descriptor.
HOI_DD *hoi_ddge_current(void);
// The base of dd (dd itself for a parallel dialogue; null for null).
HOI_DD *hoi_ddge_parallel(HOI_DD *dd);
// In DLL or external mode the dialogue numbered 1, else the current base.
HOI_DD *hoi_ddge_curParallel(void);
// The top event dialogue of dd's group, or its base when it has none.
HOI_DD *hoi_ddge_top(HOI_DD *dd);
// Walk the list forwards from dd's base (backwards from its group's top)
// to the base of the first element whose number is neither 1 nor that of
// dd's base; null when the walk comes back to its start.
HOI_DD *hoi_ddge_nextParallel(HOI_DD *dd);
HOI_DD *hoi_ddge_prevParallel(HOI_DD *dd);
// The directory VEQ-Basic programs of dd are named by: the directory of its
// running model, else its object directory; null for none.
const char *hoi_ddge_programDir(HOI_DD *dd);
// "" or null: none; "+n": the dialogue numbered n (none for 1); else the
// first descriptor whose reference name equals ref.
HOI_DD *hoi_ddge_refName(const char *ref);

// Called by hoi_pbfree before a block goes: every listed descriptor that
// names pb forgets it (block and level become null). A dialogue keeps the
// last block it was called with, and a creator frees its blocks while
// their dialogues stay open.
void hoi_ddforget(const KOZ_PB *pb);
// A block of its own for closing a descriptor that has none (its block
// was freed while the dialogue stayed open): made by hoi_pball with the
// close call (main_fun 0x8003, sub_fun 0x4000) and dd's number, and given
// to dd as its block and level. The new block, which the caller frees when
// the close is done; null when dd has a block or memory runs out.
KOZ_PB *hoi_ddclosepb(HOI_DD *dd);

}  // extern "C"

// Scope of a block made by hoi_ddclosepb: freed, and so forgotten by the
// descriptors, when the scope ends. It never touches the descriptor again,
// which the close may have released.
class HOI_DDCLOSEPB {
 public:
  explicit HOI_DDCLOSEPB(HOI_DD *dd) : pb_(hoi_ddclosepb(dd)) {}
  ~HOI_DDCLOSEPB() {
    if (pb_ != nullptr) hoi_pbfree(&pb_);
  }
  HOI_DDCLOSEPB(const HOI_DDCLOSEPB &) = delete;
  HOI_DDCLOSEPB &operator=(const HOI_DDCLOSEPB &) = delete;

 private:
  KOZ_PB *pb_;
};
