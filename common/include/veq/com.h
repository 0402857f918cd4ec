// Common-library context: one record per module and process, carrying the
// module's process id, its print and pipe-command hooks, its arguments and
// environment, and one state slot per package of veqcomp2.
//
// Package slots, in this fixed order: com, cfh, ddd, dih, dis, dnb, dnp, fih,
// fts, lst, osd, que, sdp, sgm, stk, tlv, tns, wfh. comOpenAll fills com, fts,
// tlv, osd, wfh, fih (in that order); comCloseAll frees them in reverse.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "veq/api.h"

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

struct COM_GSTATE;  // the com package state (context.cpp, memory manager)

// The DLL context. Taken from the general heap, never from a memory manager.
struct COM_DLL {
  COM_DLL *next, *prev;        // process list of contexts (circular)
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
VEQ_API COM_DLL *comxOpenDll(void);
VEQ_API void *comOpenAll(COM_DLL *ctx);
VEQ_API void comCloseAll(COM_DLL *ctx);
VEQ_API COM_DLL *comxCloseDll(COM_DLL *ctx);
VEQ_API COM_DLL *comxSetDllHandle(COM_DLL *ctx);
VEQ_API void **comDllOsd(COM_DLL *ctx);

// Hooks, arguments and environment.
VEQ_API COM_DLL *comSetenviron(COM_DLL *ctx, char **env);
VEQ_API COM_DLL *comSetarg(COM_DLL *ctx, int argc, char **argv);
VEQ_API COM_DLL *comSetpipcmd(COM_DLL *ctx, COM_PIPCMD fn);
VEQ_API COM_DLL *comSetfprintf(COM_DLL *ctx, COM_FPRINTF fn);
VEQ_API COM_DLL *comSetvfprintf(COM_DLL *ctx, COM_VFPRINTF fn);
VEQ_API int comproc(COM_DLL *ctx, int hook, COM_HOOK fn);
VEQ_API int comtstamp(COM_DLL *ctx);
VEQ_API int comfaopt(COM_DLL *ctx, const char *text);
VEQ_API int comfwopt(COM_DLL *ctx, const char *letters);
VEQ_API void comfault(COM_DLL *ctx, const char *name, int number, const char *text);
VEQ_API COM_DLL *commcheck(COM_DLL *ctx, void *any);

}  // extern "C"
