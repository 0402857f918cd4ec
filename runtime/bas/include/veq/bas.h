// What the runtime host calls in the VEQ-Basic interpreter.
//
// Least form until the interpreter is built: the hook table is kept (so
// the host's hooks are installed and can be asked for), no program runs.
#pragma once

extern "C" {

typedef int (*BAS_HOOK)(...);

// Installs proc in hook slot number (1 to 14); null removes it. 0.
// A hook is stored as BAS_HOOK and called with its own type: hook 12 (a
// user buffer was opened) as int (*)(TLV_ADM *buffer, int scope), which the
// runtime host fills with hoi_ddBuf_insert.
int bas_proc(int number, BAS_HOOK proc);
// The procedure in hook slot number, or null.
BAS_HOOK bas_hook(int number);
// Shuts the interpreter down at process end: 0.
int bas_delete(void);

}  // extern "C"
