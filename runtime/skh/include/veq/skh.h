// Soft-key handler: the soft-key bars the runtime host inserts and deletes.
//
// Least form until the soft-key handler is built: a bar is a record that
// keeps its kind, set name and object directory and is registered until it
// is deleted; nothing is shown and no soft-key object is read. A subroutine
// reference is run as it stands (no soft-key standard subroutines).
#pragma once

#include <cstdint>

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
const char *skh_qname(SKH_BAR *bar);
// Runs a soft-key subroutine named by a reference ("%curr.CONTDIALSUB",
// "veq.stdsub.init") as a one-line gosub program with the dialogue buffer
// of the root record and "curr"; a key the subroutine sets comes back in
// the out places (may be null). 0, or the interpreter call's result (51
// when no interpreter can run it).
int skh_gosub(const char *reference, int standard, int *keyType, int *keyValue, void *none);

}  // extern "C"

// ---- Key services, least form --------------------------------------------------
// Until the soft-key handler is built: no bar answers a shortcut
// (skh_scut 0), soft keys are refused (skh_getkey -1), the cancel key is
// allowed (skh_kexit 1); skh_model queues nothing.
extern "C" {
int skh_scut(const char *label);
// Makes a bar current and answering (least form: nothing yet, 0).
int skh_qset(int mode, void *menuNode, SKH_BAR *bar);
int skh_kexit(void);
// Carries out soft key (type 4, value); its text and key event come back.
int skh_getkey(int type, int value, char *text, int32_t room, int *keyType, int *keyValue);
int skh_model(int letter, const char *text, int *keyType, int *keyValue);
int skh_switch(void);
int skh_displ(void);
// The key index shown on a line of the drop-down list, -1 for a line
// beyond its table (least form: no drop-down list is built, always -1).
int skh_xddl(int32_t line);
}
