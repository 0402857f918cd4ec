// Soft-key handler: the soft-key bars the runtime host inserts and deletes.
//
// Least form until the soft-key handler is built: a bar is a record that
// keeps its kind, set name and object directory and is registered until it
// is deleted; nothing is shown and no soft-key object is read. A subroutine
// reference is run as it stands (no soft-key standard subroutines).
#pragma once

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
// The set name a registered bar was made with; null for none.
const char *skh_qname(SKH_BAR *bar);
// Runs a soft-key subroutine named by a reference ("%curr.CONTDIALSUB",
// "veq.stdsub.init") as a one-line gosub program with the dialogue buffer
// of the root record and "curr"; a key the subroutine sets comes back in
// the out places (may be null). 0, or the interpreter call's result (51
// when no interpreter can run it).
int skh_gosub(const char *reference, int standard, int *keyType, int *keyValue, void *none);

}  // extern "C"
