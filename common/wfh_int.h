// Internals of the work-file handler shared by its modules (wfh_pack,
// wfh_amem, wfh_open, wfh_func, wfh_ffil). Not installed.
#pragma once

#include <cstdint>

#include "com_pkg.h"
#include "veq/cfh.h"
#include "veq/wfh.h"

// The file-command block (veq/cfh.h) of the state serves every file access:
// wfhfunc lends it the request's buffer (context memory of the same
// context, so the block may grow it during a read or a listing) and takes
// it back afterwards; the block never frees it.
// The work-file state (the wfh slot).
struct WFH_STATE {
  WFH_REQ *cur;          // the request being served
  CFH_CB *fcb;           // from the first open to the last close
  char *deflist;         // VEQ_PATH;VEQ_SYSPATH
  char *privlist;        // VEQ_PRIVATE;VEQ_PATH
  char *fulllist;        // VEQ_PRIVATE;VEQ_PATH;VEQ_SYSPATH
  int32_t npriv;         // entries of VEQ_PRIVATE at the front of a list
  WFH_BD root;           // head of the buffer registry; root record
  int32_t reg_ready;     // registry head set up
  char objbase[80];      // default of VEQ_PATH
  int32_t opens;
};

inline WFH_STATE *wfhState(COM_DLL *ctx) {
  return ctx ? static_cast<WFH_STATE *>(*comDllWfh(ctx)) : nullptr;
}

// The registry head, set up on first use.
WFH_BD *wfhRegistry(WFH_STATE *st);
// Frees the search lists.
void wfhFreeLists(COM_DLL *ctx, WFH_STATE *st);
// Makes the block's buffer hold at least need bytes (at most 65,535, the
// most a request counts); false without memory or past that limit.
bool wfhGrow(CFH_CB *fcb, uint32_t need);
