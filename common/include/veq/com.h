// Common-library context: one record per module and process, carrying the
// module's process id, its print and pipe-command hooks, its arguments and
// environment, and one state slot per package of veqcomp2.
//
// Every module (program or shared library) gets its own context through the
// binding library (veq/bind.h); veqcomp2 holds one of its own, opened at the
// first comxOpenDll of a process, which its context-free operations (lists,
// queues, stacks, ...) use. Memory taken from a context goes back to it.
//
// Package slots, in this fixed order: com, cfh, ddd, dih, dis, dnb, dnp, fih,
// fts, lst, osd, que, sdp, sgm, stk, tlv, tns, wfh. comOpenAll fills com, fts,
// tlv, osd, wfh, fih (in that order); comCloseAll frees them in reverse.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "veq/api.h"
#include "veq/lst.h"

extern "C" {

typedef int (*COM_FPRINTF)(FILE *, const char *, ...);
typedef int (*COM_VFPRINTF)(FILE *, const char *, va_list);
// Runs a command line and captures what it writes; see the binding library.
typedef int (*COM_PIPCMD)(const char *cmd, char *out, int outlen);
// Hooks 0..5 of the com state; their real argument lists are fixed by the
// modules that call them, so they are stored untyped.
typedef void (*COM_HOOK)(void);

enum COM_SLOT : int {
  COM_SLOT_COM, COM_SLOT_CFH, COM_SLOT_DDD, COM_SLOT_DIH, COM_SLOT_DIS,
  COM_SLOT_DNB, COM_SLOT_DNP, COM_SLOT_FIH, COM_SLOT_FTS, COM_SLOT_LST,
  COM_SLOT_OSD, COM_SLOT_QUE, COM_SLOT_SDP, COM_SLOT_SGM, COM_SLOT_STK,
  COM_SLOT_TLV, COM_SLOT_TNS, COM_SLOT_WFH, COM_SLOT_COUNT
};

struct COM_GSTATE;  // the com package state (context, memory manager)

// The DLL context. Taken from the general heap, never from a memory manager.
struct COM_DLL {
  COM_LINK link;               // process list of contexts (circular, first)
  int32_t pid;                 // from osd_process_getId at creation
  COM_FPRINTF fprintf_hook;    // fprintf at creation
  COM_VFPRINTF vfprintf_hook;  // vfprintf at creation
  COM_PIPCMD pipcmd_hook;      // the binding library's com_pipcmd at creation
  char **environ;              // null at creation; copied on first change
  char **argv;                 // copy of the pointer vector (context memory)
  int32_t argc;
  void *slot[COM_SLOT_COUNT];
};

// Context lifecycle.
// comxOpenDll: a new context linked into the process's list, package slots
// still empty; null when the heap is exhausted. The first call of a process
// opens the library's own context before the caller's.
VEQ_API COM_DLL *comxOpenDll(void);
// Fills the package slots com, fts, tlv, osd, wfh, fih; returns the fih state,
// or null when a package could not be made (those made are freed again).
VEQ_API void *comOpenAll(COM_DLL *ctx);
// Frees the argument copy, then the package states fih .. com.
VEQ_API void comCloseAll(COM_DLL *ctx);
// Unlinks and frees a context of this process; returns null. A pointer that
// is not a context of the process is left alone and returned unchanged.
VEQ_API COM_DLL *comxCloseDll(COM_DLL *ctx);
// Makes ctx the library's own context; returns ctx.
VEQ_API COM_DLL *comxSetDllHandle(COM_DLL *ctx);
// Address of the osd slot (for veqosdp2).
VEQ_API void **comDllOsd(COM_DLL *ctx);

// Hooks, arguments and environment.
// A null vector gives the context an empty environment. A context that was
// never given one looks variables up in the process environment.
VEQ_API COM_DLL *comSetenviron(COM_DLL *ctx, char **env);
// Copies the pointer vector (not the strings) into the context's memory.
VEQ_API COM_DLL *comSetarg(COM_DLL *ctx, int argc, char **argv);
VEQ_API COM_DLL *comSetpipcmd(COM_DLL *ctx, COM_PIPCMD fn);
VEQ_API COM_DLL *comSetfprintf(COM_DLL *ctx, COM_FPRINTF fn);
VEQ_API COM_DLL *comSetvfprintf(COM_DLL *ctx, COM_VFPRINTF fn);
// Sets hook 0..5 of the com state (other numbers do nothing); returns 0.
VEQ_API int comproc(COM_DLL *ctx, int hook, COM_HOOK fn);
// 1 on the first call of a context, then 2, 3, ...
VEQ_API int comtstamp(COM_DLL *ctx);
// Index (from 1) of the first argument that begins with '-' and contains
// text after the '-'; 0 when there is none.
VEQ_API int comfaopt(COM_DLL *ctx, const char *text);
// 1 when letters occur in VEQ_OPT (read once per context), else 0. Null
// letters forget the cached value and return 0.
VEQ_API int comfwopt(COM_DLL *ctx, const char *letters);
// Fault report: BEL on standard output, then "\n\r<name>[<number>] <text>\n\r"
// on standard output (VEQ_OPT letter 1) or standard error (letter 2).
VEQ_API void comfault(COM_DLL *ctx, const char *name, int number, const char *text);

// Environment lookup: name=value arguments before the first argument that
// begins with '-' and contains 'e', then the context's environment. Returns
// the text after '=', or null. A null name forgets the cached arguments.
VEQ_API char *comgenv(COM_DLL *ctx, const char *name);

}  // extern "C"

// Every user of a context also takes memory from it.
#include "veq/mem.h"
