// Soft-key handler: the soft-key bars of dialogues, sections, messages and
// the window handler, and their display.
//
// The handler is row 7 of the handler table (skh_otab): its send operation
// inserts, replaces and deletes numbered bars for a dialogue. A bar holds a
// soft-key set (object kind 'K') read through the handler's object pool,
// its home level and the level in use, a display kind and the window and
// form that show it; bars stand in one queue, the newest is current. A
// subroutine reference is run as it stands.
#pragma once

#include <cstdint>

#include "veq/hoi_func.h"
#include "veq/tlv.h"

extern "C" {

struct SKH_BAR;

// Reads set directory.name through the object pool and inserts a new bar on
// its level (0 counts as 1) at the end of the queue, current, into *bar: 0,
// 51 without memory, 90 when the set has no such level, or the read's code
// (20 not found, 27 no header, 97 before init); *bar is then null. With the
// tool bar showing soft keys the bar is of kind 64 (but "DEB_SK" a menu
// bar), else a menu bar (kind 1); form number -1.
int skh_qins(int level, const char *name, const char *directory, SKH_BAR **bar);
// Deletes a registered bar: 0, or 95 when it is not a registered bar.
int skh_qdel(SKH_BAR *bar);
// The number of registered bars.
int skh_qcount(void);
// Loads another set or level into an existing bar: the same set on the
// same level reads nothing and only makes the bar current. 0, 95 unknown
// bar, 90 missing level, or the read's code (the old set is kept). A shown
// menu bar keeps its action-bar entry with the new text; other displays go
// and are built anew by the next skh_displ.
int skh_qexc(int level, const char *name, const char *directory, SKH_BAR *bar);
// skh_qexc after making the bar a tool-bar bar (64) when the tool bar shows
// soft keys, else a menu bar.
int skh_qrepl(int level, const char *name, const char *directory, SKH_BAR *bar);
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
// The form is gone: its bars get form number -1. 0.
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
// Opens a bar's home level (its keys and label are read for display and
// answering): 0, or -1 when the bar's set has no such level (or the bar is
// unknown or empty). To open the level in use, put it in as home level
// (skh_qsetlevel) for the call and back afterwards.
int skh_qtlv(SKH_BAR *bar);
// The queue that holds a bar: the handler's one queue, or null for a bar in
// none.
struct SKH_QUEUE;
SKH_QUEUE *skh_qrget(SKH_BAR *bar);
// Makes a bar current: 0.
int skh_qactiv(SKH_BAR *bar);  // null: no bar is current
// Runs a soft-key subroutine named by a reference ("%curr.CONTDIALSUB",
// "veq.stdsub.init") as a one-line gosub program of the current dialogue:
// its dialogue buffer, "sect" as section and local buffer while it has a
// current section (else the dialogue buffer), the directory of its running
// model, else its own, else the runtime's. A standard call (standard 1)
// follows the Basic debugger's indicator only with option "B", unless
// "skey" holds an item of the routine's name (STDSUB, EXITSUB, QUITSUB);
// other calls always follow it. A key the subroutine sets comes back in
// the out places (may be null). The current list window keeps its text
// attribute; the bars are shown anew when none answers. 0 (also without a
// current dialogue), or 51 when the call cannot be made.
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
// The dialogue changed (hoi_ucur; either may be null): the newest bar
// shown in the new dialogue becomes current when the current one belongs
// to another; the old dialogue's bars are dimmed, the new one's undimmed,
// menu bars of another parallel group lose their entries. No bar answers
// until one is made so. 0.
int skh_chgd(HOI_DD *newDd, HOI_DD *oldDd);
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
  int (*chgd)(HOI_DD *newDd, HOI_DD *oldDd);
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
// A key's text resolved: one beginning with '%' is a field reference, read
// against "sect" (the dialogue buffer without it) and the dialogue buffer,
// then against "skey"; it stays as it is when it names no field. skh_gdat
// then gives the data of the field the text names ("" for none). The text
// is kept until the next call of the same function on the thread.
const char *skh_gval(const char *text);
const char *skh_gdat(const char *text);
// Queues a model command: key type 28 for an upper-case letter, else 29;
// writes "FIL0" and "MOD0" ("%") into "skey"; the reference (directory,
// model, ',' second part, ',' buffer name) goes to the current dialogue's
// model queue, or with 'P'/'p' (and skh_model_parallel) the parallel one.
// 0, or 51 (the two items are removed again).
int skh_model(int letter, const char *text, int *keyType, int *keyValue);
int skh_model_parallel(int letter, const char *text, int *keyType, int *keyValue);
int skh_switch(void);
// Shows every bar of the queue that is to be shown and not yet shown: menu
// bars as action-bar entries, push-button bars as buttons of their window,
// tool-bar bars as the tool bar's labels; drop-down lists and menus are
// built when they drop down. 0.
int skh_displ(void);
// The key index shown on a line of the drop-down list, -1 for a line
// beyond its table.
int skh_xddl(int32_t line);
// Builds a bar's level in use into a window: menu items below the node
// (kinds 1 and 32), push buttons (4) or the lines of the drop-down list
// (8). Keys without label or with a label beginning with '@' are left out.
// 0.
int skh_qaab(void *window, void *menuNode, SKH_BAR *bar);
// Dims (1) or undims (0) a shown bar in its kind; the old dimmed state.
int skh_dimm(SKH_BAR *bar, int dim);
// skh_qname of the current bar, with the level it has in use: 3 when no
// bar is current.
int skh_gcsk(char *directory, char *name, int *level, char *kindName);
// Brings the bars holding set directory.name (".koz" cut off) on that home
// level back home and makes the last of them current; redisplays. 0, or 3
// when the level cannot be reopened.
int skh_ssk(const char *directory, const char *name, int level);
// Deletes a first bar's sub-bars (nothing for a sub-bar). 0.
int skh_gdel(SKH_BAR *bar);
// The window closes: every bar that names it forgets it (push buttons and
// lists are built anew in the next window they get). 0.
int skh_qls(void *window);
// Shortcut search over the bars of a kind mask (skh_fcut: any window or
// form); without a key name, 1 for the first bar of the mask shown in the
// window or form.
int skh_fcut(const char *keyName, int kindMask);
int skh_isFoundImpl(const char *keyName, int kindMask, void *window, int formNo);
// Searches one bar's level (following "s" keys, at most 20 deep) for a key
// whose label ends with the key name: 1 and its event queued, the bar on
// the level found; 0 when none.
int skh_flin(const char *keyName, int kindMask, SKH_BAR *bar, int level);
// Drops down the first drop-down list (else drop-down menu) bar of the
// queue below the rectangle of the window: 0, or 1 when there is none.
int skh_qddl(void *window, const void *rect);
// The action-bar text of a bar into text (room bytes): its level's label,
// else item set name + home level of "skey", else that name. 0, 95 unknown.
int skh_laab(SKH_BAR *bar, char *text, int32_t room);
// The text to show for a label ("@%@buffer.name", "@%field" resolved) into
// text; *check gets the check state of a toggling label. 0.
int skh_glab(const char *label, char *text, int32_t room, int *check);
// Writes a bar's labels as items "key[n]" of the tool bar's soft-key
// buffer (null: nothing); skh_clskl clears "key[1]" .. "key[8]" and
// "swsk"; skh_swsk writes "swsk" = "<>" when the switch key has somewhere
// to go. 0.
int skh_dispSk(TLV_ADM *buffer, SKH_BAR *bar);
int skh_clskl(TLV_ADM *buffer);
int skh_swsk(void);
// The menu node a bar's keys show in (null none); skh_qsmid sets it and
// returns the bar, skh_qrab forgets a node that is the bar's own (the bar
// is then not shown). 0.
void *skh_qmnode(SKH_BAR *bar);
SKH_BAR *skh_qsmid(SKH_BAR *bar, void *menuNode);
int skh_qrab(void *menuNode);
// A bar's flags: shown, dimmed; -1 for an unknown bar.
int skh_qshown(SKH_BAR *bar);
int skh_qdimmed(SKH_BAR *bar);
// The window a bar is shown in (null none).
void *skh_qwindow(SKH_BAR *bar);
// 1 when a push-button bar to be shown belongs to the window or the form.
int skh_isFound(void *window, int formNo);
}
