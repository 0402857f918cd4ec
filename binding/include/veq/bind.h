// Binding library: linked statically into every program and shared library.
// It keeps the module's own common-library context in a static (hidden
// visibility keeps each module's copy private) and gives the module plain
// function names that add that context when they call veqcomp2.
//
// Forwarders: the name of the veqcomp2 export with an underscore after the
// prefix (com_mem calls commem); they pass their arguments unchanged behind
// the module's context and return the export's result. They must not be
// called before comOpenDll or after comCloseDll.
#pragma once

#include <cstddef>

#include "veq/com.h"
#include "veq/mem.h"

extern "C" {

// The module's context: comOpenDll creates it on first use (comxOpenDll and
// comOpenAll) and returns it, null when it cannot be made; comCloseDll closes
// its packages, frees it and forgets it.
COM_DLL *comOpenDll(void);
void comCloseDll(void);
COM_DLL *comGetDllHandle(void);
void comSetDllHandle(COM_DLL *ctx);
// The runtime-stack record of the module (its top frame names the parameter
// buffer of com_gdata and com_gfid).
void *comGetVeqStack(void);
void comSetVeqStack(void *record);

// Runs a command line through the command processor (COMSPEC, else
// /bin/sh, with "-c" and the line as one argument) and catches what it writes
// on its standard output into out: at most outlen bytes, NUL-terminated (on
// the last byte when full), carriage returns removed and tabs turned into
// blanks; the rest is read and dropped. The error stream is discarded unless
// the line holds "2>". 0; -1 when the command cannot run or ends with a
// result other than 0; -2 without memory. The context's pipe-command hook at
// creation.
int com_pipcmd(const char *cmd, char *out, int outlen);
// The same for a program started with the null-terminated argument vector
// (argv[0] the program: a path, or a name looked up along PATH), without a
// shell: nothing in the arguments is interpreted. Its error stream goes to
// /dev/null. 0; -1 when it cannot start or ends with a result other than 0;
// -2 without memory.
int com_pipargv(const char *const *argv, char *out, int outlen);

// Context.
int com_fwopt(const char *letters);
void com_fault(const char *name, int number, const char *text);
int com_proc(int hook, COM_HOOK fn);
int com_tstamp(void);

// Memory.
void *com_mem(size_t size);
void *com_imem(size_t size, int byte);
void *com_remem(void *ptr, size_t size);
void com_free(void *ptr);
COM_DLL *com_mcheck(void *any);
void com_mzttlv(TLV_ADM *buffer);
COM_FBPOOL *com_fbin(int count, int growth, int size);
void com_fbki(void);

}  // extern "C"
