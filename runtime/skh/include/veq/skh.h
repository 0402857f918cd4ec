// Soft-key handler: the soft-key bars the runtime host inserts and deletes.
//
// The handler is row 7 of the handler table (skh_otab): its send operation
// inserts, replaces and deletes numbered bars for a dialogue. A bar is a
// record that keeps its kind, set name, object directory and level and is
// registered until it is deleted; the newest bar is current. Not yet built:
// reading the set through the object pool, showing the bars. A subroutine
// reference is run as it stands (no soft-key standard subroutines).
#pragma once

#include <cstdint>

#include "veq/hoi_func.h"

extern "C" {

struct SKH_BAR;

// Creates a soft-key bar of a level or kind (the runtime host inserts kind
// 19 with the menu set for system actions) with the set name and object
// directory (either may be null) and stores it in *bar: 0, or 51 without
// memory (*bar is then null).
int skh_qins(int kind, const char *set, const char *directory, SKH_BAR **bar);
// Deletes a registered bar: 0, or 95 when it is not a registered bar.
int skh_qdel(SKH_BAR *bar);
// The number of registered bars.
int skh_qcount(void);
// Replaces a registered bar's set: 0, 95 when it is not a registered bar,
// 51 without memory.
int skh_qrepl(int number, const char *set, const char *directory, SKH_BAR *bar);
// Makes or reloads the bars of an action list (veq/skh_alist.h) for a
// window and form: one bar per element with its set, directory, level and
// display kind; the first comes back in *bar (null when no element is
// good), the others are its sub-bars. Bars *bar had before are reloaded in
// place and those no element uses are deleted. Mode 1 allows lists. 0 or
// 51.
int skh_gact(void *window, int formNo, int mode, int dialNo, const char *directory, const char *actions,
             SKH_BAR **bar);
// A registered bar's level, display kind and directory (-1 / null for
// none), and its n-th sub-bar.
int skh_qlevel(SKH_BAR *bar);
int skh_qkind(SKH_BAR *bar);
const char *skh_qdir(SKH_BAR *bar);
SKH_BAR *skh_qsub(SKH_BAR *bar, int n);
// Forgets the bars built for a form's sections: 0.
int skh_qfno(int formNo);
// The set name a registered bar was made with; null for none.
const char *skh_qsetn(SKH_BAR *bar);

enum : int {
  SKH_DIRSIZE = 256,  // room of skh_qname's directory
  SKH_NAMESIZE = 34,  // room of skh_qname's set name
};
// A bar's directory, set name, home level and kind name ("tm" menu bar,
// "pb" push buttons, "pr" 16, "dl" drop-down list, "dm" drop-down menu,
// "cm" 2, "" other kinds; 3 bytes of room); null places are skipped. 95
// when the bar is unknown; an empty bar gives nothing and 0.
int skh_qname(SKH_BAR *bar, char *directory, char *name, int *level, char *kindName);
// Bar numbers of the send operation: sets one (95 unknown bar), finds the
// bar of a number (null none).
int skh_qnumber(SKH_BAR *bar, int number);
SKH_BAR *skh_qsrch(int number);
// Sets the display kind (bit 0x8000: only the keep flag; 0: only the
// window, for the bar and its sub-bars; bit 0x4000 shows the bar in all
// dialogues, 0x2000 in its parallel group), window and form number (kept
// when negative); a null or unknown bar is ignored. 0.
int skh_qtype(SKH_BAR *bar, int kind, void *window, int formNo);
// Stores the bar's dialogue number and the number of that dialogue's
// parallel dialogue (0 when the number is 0 or unknown); returns the bar.
SKH_BAR *skh_dino(SKH_BAR *bar, int dialNo);
// 1 when the bar is shown in the current dialogue: shown in all; or its
// own dialogue's (or no dialogue's) bar there; or a bar of the current
// dialogue's parallel group not limited to its own dialogue.
int skh_qcur_toShow(SKH_BAR *bar);
// set 1: sets the level in use to *level (null: the home level); set 0:
// reads it into *level. 0, 95 unknown bar.
int skh_qline(int set, SKH_BAR *bar, int *level);
// The n-th bar of the queue from its start (null past its end), and 1 when
// a bar is empty or unknown.
SKH_BAR *skh_qbarAt(int n);
int skh_qisempty(SKH_BAR *bar);
// Whether the switch key may leave a bar (on 0 or 1 sets it, -1 only
// asks): 1 or 0, -1 for an unknown bar. "VEQ_SK" is inserted not switchable
// when the tool bar shows the soft keys and messages.
int skh_qswitchable(SKH_BAR *bar, int on);
// A bar's dialogue mark (0 own, 1 all, 2 group), -1 for an unknown bar.
int skh_qmark(SKH_BAR *bar);
// Sets a bar's home level (0 counts as 1): 0, 95 unknown bar.
int skh_qsetlevel(SKH_BAR *bar, int level);
// Gives a bar's set back and marks it empty; the bar stays listed. 0.
int skh_qempty(SKH_BAR *bar);
// Removes every bar of a dialogue (every bar for 0). 0.
int skh_cld(int dialNo);
// The current bar (its keys are on display) and the answering bar (its
// keys answer soft-key events); null for none.
SKH_BAR *skh_qcurb(void);
// The next bar to show before a bar (null: from the queue's end): the
// first one, walking backwards, that is not empty and is shown in the
// current dialogue; null when none.
SKH_BAR *skh_qcur(SKH_BAR *from);
SKH_BAR *skh_qansw(void);
// Makes a bar current: 0.
int skh_qactiv(SKH_BAR *bar);  // null: no bar is current
// Runs a soft-key subroutine named by a reference ("%curr.CONTDIALSUB",
// "veq.stdsub.init") as a one-line gosub program with the dialogue buffer
// of the root record and "curr"; a key the subroutine sets comes back in
// the out places (may be null). 0, or the interpreter call's result (51
// when no interpreter can run it).
int skh_gosub(const char *reference, int standard, int *keyType, int *keyValue, void *none);

}  // extern "C"

// ---- The handler: row 7 of the runtime's handler table -----------------------
extern "C" {
// init reads the pool limit from "sk1" and clears the state; kill removes
// every bar; open clears the current and the answering bar; close 0.
int skh_init(HOI_DD *dd);
int skh_kill(HOI_DD *dd);
int skh_open(HOI_DD *dd);
int skh_close(HOI_DD *dd);
// Send: inserts (sub_fun 3 or 0x403), replaces (2, 0x402) or deletes
// (0x100, 0x500) a bar for the dialogue. The block's sec names the set,
// cur_row the level (0 is 1), form_no the form, sec_seq_no the bar number
// (given back on insert); bit 0x01000000 with cf_id "pb" asks for push
// buttons, else a menu bar. The directory is item 0xC704 of the argument
// buffer or the dialogue's own. 47 no directory; 90 directory over 82
// bytes, unknown bar number or request; else the insert's code.
int skh_send(HOI_DD *dd);
int skh_kexit(void);
int skh_qbar(void);
int skh_qfree(void);
// The dialogue changed (hoi_ucur): the newest bar shown in the new
// dialogue becomes current, and no bar answers until one is made so. 0.
int skh_chgd(HOI_DD *dd);
// The soft-key pool's limit in bytes as init read it.
int32_t skh_qlimit(void);

// The handler's operation table: the row, the count 6 and seven further
// operations in their order.
struct SKH_OTAB {
  HOI_HROW row;  // skh_init, skh_kill, skh_open, skh_close, com_nimpl, skh_send
  int count;     // 6: the operations above
  int (*kexit)(void);
  int (*qactiv)(SKH_BAR *bar);
  int (*qempty)(SKH_BAR *bar);
  int (*qname)(SKH_BAR *bar, char *directory, char *name, int *level, char *kindName);
  int (*qbar)(void);
  int (*qfree)(void);
  int (*chgd)(HOI_DD *dd);
};
const SKH_OTAB *skh_otab(void);
}  // extern "C"

// ---- Key services ----------------------------------------------------------------
// skh_getkey answers a soft-key event (type 4, value 'A' + i primary or
// 'a' + i secondary action of key i of the answering bar's level in use;
// a label "@%@buffer.name" toggles item name + "_t" of "@buffer"):
// "T"/"t" give the argument as text (key 0/0, or 3/'c' for "t"); "k" the
// key written "type/value"; "s" switches the answering bar to a level that
// stays; "x" toggles status indicator n - 1 (key 0/0); "M"/"m" and "P"/"p"
// queue a model command (28 upper case, 29 lower); "g" runs a VEQ-Basic
// subroutine. 0, or -1 when the event is no soft key, no bar answers, the
// key, its action or argument or the level is missing, or the action is
// unknown. skh_scut finds the key whose label ends with a key name and
// posts its event; skh_switch walks the bars back. "F"/"f" give the data
// of the field the argument names (3/'c' for "f"); an action or argument
// beginning with '%' is first resolved as a field reference.
extern "C" {
int skh_scut(const char *label);
// Makes a bar current and answering; a null bar clears the answering bar. 0.
int skh_qset(int mode, void *menuNode, SKH_BAR *bar);
// Carries out soft key (type 4, value); its text and key event come back.
int skh_getkey(int type, int value, char *text, int32_t room, int *keyType, int *keyValue);
// Queues a model command: key type 28 for an upper-case letter, else 29;
// writes "FIL0" and "MOD0" ("%") into "skey"; the reference (directory,
// model, ',' second part, ',' buffer name) goes to the current dialogue's
// model queue, or with 'P'/'p' (and skh_model_parallel) the parallel one.
// 0, or 51 (the two items are removed again).
int skh_model(int letter, const char *text, int *keyType, int *keyValue);
int skh_model_parallel(int letter, const char *text, int *keyType, int *keyValue);
int skh_switch(void);
int skh_displ(void);
// The key index shown on a line of the drop-down list, -1 for a line
// beyond its table (least form: no drop-down list is built, always -1).
int skh_xddl(int32_t line);
}
