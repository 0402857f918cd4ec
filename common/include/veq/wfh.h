// Work-file handler of veqcomp2: carries out the requests of the object-file
// interface (veq/fih.h) against the file system.
//
// It keeps the registry of object buffers, builds the object search lists
// from the environment and finds, reads, writes, appends, deletes, tests and
// lists object files along them. Its state is the wfh slot of the context.
//
// Search lists (built by wfhreset, read through comgenv):
//   VEQ_PATH     default: the application's object base (osdobjbase)
//   VEQ_SYSPATH  default: the system object base (osdsysbase)
//   VEQ_PRIVATE  default: none
//   default list  VEQ_PATH;VEQ_SYSPATH
//   private list  VEQ_PRIVATE;VEQ_PATH
//   full list     VEQ_PRIVATE;VEQ_PATH;VEQ_SYSPATH
// VEQ_PRIVATE is left out when empty or unset. The private entry count is
// 1 + the number of ';' in VEQ_PRIVATE when it is set, else 0: a write of a
// relative directory never creates a new file in a private entry.
//
// A list entry may carry a versioned component "name.<n>--<m>" (n of 1 to 3
// digits, m of 0 to 3, m absent meaning 1): for reads the entry stands for
// name.<n>, name.<n-1>, ... name.<m>, tried in that order.
//
// Paths are paths of the system: '\' and '/' both separate, "X:\" starts an
// absolute path on drive X (see veq/osd.h for the mapping to this machine).
//
// Results: 0 done; 11 not found or the file operation failed (the request's
// status holds the file error code, 24 for access denied); 47 reading or
// writing the file failed; 51 no memory; 90 buffer not registered; 99
// operation or request form not served. (95, nothing found along the list,
// is turned into 11 by wfhfunc.)
#pragma once

#include <cstdint>
#include <cstring>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/lst.h"

extern "C" {

// Operations of a request.
enum : uint16_t {
  WFH_OP_INIT = 0,
  WFH_OP_KILL = 1,
  WFH_OP_OPEN = 2,
  WFH_OP_CLOSE = 3,
  WFH_OP_OBJECT = 4,  // object file
  WFH_OP_DIR = 5,     // object directory
  WFH_OP_MAINT = 6,
};

// Action bits (low byte of the flag word).
enum : uint8_t {
  WFH_A_WRITE = 0x01,    // replace the file
  WFH_A_READ = 0x02,
  WFH_A_DELETE = 0x04,
  WFH_A_APPEND = 0x08,
  WFH_A_TEST = 0x10,
  WFH_A_LIST = 0x20,     // return the path list
  WFH_A_DIRPATH = 0x40,  // return the directory path
};

// Path bits (high byte of the flag word).
enum : uint8_t {
  WFH_P_DIRLEVEL = 0x02,  // directory level: no object file name
  WFH_P_TYPE = 0x04,      // filter a listing by the request's type
  WFH_P_OBJTEST = 0x08,   // object test
  WFH_P_PRIVATE = 0x10,   // use the private list
  WFH_P_FULL = 0x20,      // use the full list
  WFH_P_CALLER = 0x40,    // use the caller's list (directory requests)
};

// File error codes left in a request's status when the result is 11.
enum : int32_t {
  WFH_E_CREATE = 5,    // creating or removing failed
  WFH_E_NOTDIR = 20,   // not a directory, or no memory for a listing
  WFH_E_SHORT = 23,    // short read
  WFH_E_ACCESS = 24,   // access denied
};

// A request block (memory only, never stored). One default request (owned
// by the object-file handler, hung on the root record) and one per object
// buffer (owned by its record).
struct WFH_REQ {
  uint16_t op;         // WFH_OP_*
  uint8_t action;      // WFH_A_* bits
  uint8_t path;        // WFH_P_* bits
  int32_t result;      // of the last request
  int32_t status;      // of the last request
  char type[4];        // two-letter file type and NUL
  char name[33];       // object name, cut at its first blank
  char dir[82];        // directory, relative to the list entries or absolute
  uint16_t mode;       // creation mode (permission bits), 0600 by default
  uint16_t acheck;     // when not 0, access is checked against mode
  uint16_t access;     // requested access
  uint16_t bufsize;    // bytes of buf
  void *buf;
  char *list;          // the caller's path list, or a query's result list
};

// A zeroed request with creation mode 0600.
inline void wfh_reqinit(WFH_REQ *req) {
  std::memset(req, 0, sizeof *req);
  req->mode = 0600;
}

// A buffer record. The root record (wfhbdroot) heads the registry; its req
// is the default request, set by its owner.
struct WFH_BD {
  COM_LINK link;
  void *buf;
  uint32_t size;
  WFH_REQ *req;
};

// Stores op and flags (action bits | path bits << 8) into req, clears result
// and status and serves it. Returns the result (also left in req->result).
// After operations 4, 5 and 6 req->buf holds the possibly moved or grown
// buffer (a buffer's record follows it) and req->bufsize its size, after a
// read the byte count of the object.
VEQ_API int wfhfunc(COM_DLL *ctx, int op, int flags, WFH_REQ *req);

// Buffer registry. type 1: a new buffer of max(size, 256) bytes with its
// record and a fresh request (mode 0600) into *cell; 2: resize *cell to
// max(size, 256) bytes; 3: free buffer, record and request, *cell = null;
// 4: the buffer's size; other types 0. Types 2 to 4: 90 when *cell is not
// registered. 51 without memory, else 0. Sizes above 65,535 give 51.
VEQ_API int wfhamem(COM_DLL *ctx, int type, uint32_t size, void **cell);
// The record of a registered buffer, null for an unregistered one; the
// root record for a null buffer.
VEQ_API WFH_BD *wfhfbd(COM_DLL *ctx, const void *buf);
VEQ_API WFH_BD *wfhbdroot(COM_DLL *ctx);

// Frees and rebuilds the search lists from the environment; 0 or 51.
VEQ_API int wfhreset(COM_DLL *ctx);
// Nested opens: the first builds the lists and the file-command block, the
// matching last close frees them. 0, or 51 when the first open fails.
VEQ_API int wfhopen(COM_DLL *ctx);
VEQ_API int wfhclose(COM_DLL *ctx);
// Serve the current request: an object-file request (operation 4) and a
// directory request (operation 5).
VEQ_API int wfhfcont(COM_DLL *ctx);
VEQ_API int wfhquery(COM_DLL *ctx);
// The search along list (npriv private entries first) for req; fcb is the
// file-command block of the state (null: the state's own).
VEQ_API int wfhffile(COM_DLL *ctx, const char *list, int npriv, void *fcb, WFH_REQ *req);
// Operations 0, 1 and 6: nothing to do; 0.
VEQ_API int wfh_init(COM_DLL *ctx);
VEQ_API int wfh_kill(COM_DLL *ctx);
VEQ_API int wfh_fmaint(COM_DLL *ctx);

}  // extern "C"
