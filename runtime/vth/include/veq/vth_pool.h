// The window handler's object pool reader, its user key table and its
// signal query, as the VEQ-Basic interpreter and the handler call them.
//
// Every pool read of the runtime goes through vth_pool_readObject: when an
// object is missing, the application's missing-object subroutine
// ("%curr.MISSINGOBJECT") decides whether to retry the read, to go on
// without the object, or to end the application.
#pragma once

#include <cstdint>

extern "C" {

struct COM_POOLRQ;

// Runs the pool command on the request: the command's result (0, 20 when the
// object is missing, or another code). A missing object of an outermost read
// is reported to the missing-object subroutine ("DirectoryNotFound" or
// "ObjectNotFound"): its answer "retry" runs the command again, "exit"
// posts WM_CLOSE to the primary window and ends the read; a read started
// while one is reported answers 20 at once.
int vth_pool_readObject(int command, COM_POOLRQ *request);
// 1 when the last read ended because the missing-object subroutine chose
// to end the application, else 0.
int vth_pool_isExitInMissingObject(void);
// The pending dialogue signal of the runtime's root record; 0 for none.
int16_t vth_gsig(void);

// Loads the user key table: the object of type 'U' named name in directory
// dir, whose buffer type must be 0xD409. Both null: closes the table, 0.
// Results: 0; 47 when only one of them is given; 51 without memory; the
// object file's result when it cannot be read; 27 for another buffer type
// or an object shorter than its header; 90 or 27 for items that run past
// the object or are no data items. On failure the previous table stays.
int vth_ptget(const char *name, const char *dir);
// Installs length bytes of 0xC4xx items as the user key table (replacing
// the previous one): 0, or 90 / 27 for bad items, 51 without memory.
int vth_ukeySet(const uint8_t *items, int32_t length);
// Screen copy to a file: not available, -1.
int vth_scpy(const char *file);

}  // extern "C"

#include "veq/hoi_dd.h"

// vth_gsig without the call, for loops that ask before every step: the
// root is read anew each time (it can be freed and made again during a
// run), so whoever writes its signal is seen at once.
inline int16_t vth_gsigNow() {
  const HOI_ROOT *root = hoi_root;
  return root != nullptr ? root->signal : 0;
}
