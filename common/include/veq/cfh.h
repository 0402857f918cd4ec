// File commands of veqcomp2: the small file-system toolkit of the system.
//
// They work on a control block (CFH_CB) that carries a path, a data buffer
// and the code of the last failure: reading and writing whole files,
// appending, status and access tests, permissions, directory listings,
// creating and removing directory trees, copying, running a program on a
// file, and finding a file along a path list.
//
// Paths are paths of the system ('\' and '/' both separate, "X:\" names a
// drive, see veq/osd.h); they are mapped to this machine by the
// operating-system layer. Nothing here goes through a shell: copying,
// removing and listing are done natively, and cfh_com starts its program
// with an argument vector.
//
// Results: operations return -1 (0 for a read, null for a find) and leave
// the cause in the block's err field: an error number of the C library, or
// one of the CFH_E_* codes. The block and its buffer survive every failure.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// Result codes of a failure (the block's err), beside C library errors.
enum : int32_t {
  CFH_E_CREATE = 5,   // creating or removing failed
  CFH_E_EXISTS = 16,  // the directory exists
  CFH_E_NOTDIR = 20,  // not a directory, or no memory for a listing
  CFH_E_SHORT = 23,   // short read
  CFH_E_ACCESS = 24,  // access denied
};

// Requested access, set in fmode just before an access check.
enum : uint16_t { CFH_ACC_READ = 4, CFH_ACC_WRITE = 2 };

// The control block (memory only, never stored).
struct CFH_CB {
  char *data;        // data buffer
  int32_t size;      // its size in bytes; after a read, the byte count
  char *path;
  uint16_t mode;     // permission bits of new files (umask = ~mode)
  uint16_t acheck;   // when not 0, cfh_access checks the requested access
  uint16_t spare;    // for callers
  int32_t fsize;     // file size, from the last status
  uint16_t fmode;    // file mode of the last status, or the requested access
  uint16_t nlink;    // number of links, from the last status
  uint16_t uid;      // owner (low 16 bits), from the last status
  int32_t mtime;     // modification time, seconds since 1970-01-01 UTC
  int32_t err;       // code of the last failure
  int32_t owns;      // not 0: the block allocates, grows and frees data
  char *path2;       // target of a copy, or the program of cfh_com
  COM_DLL *ctx;      // context whose memory holds the block and its buffer
};

// A zeroed block bound to ctx, stored into *cell (taken from the context's
// memory). 0, or -1 (errno ENOMEM) when memory fails.
VEQ_API int cfhcbinit(COM_DLL *ctx, CFH_CB **cell);
// Frees the buffer when the block owns it, then the block; 0.
VEQ_API int cfh_cbfree(CFH_CB *cb);
// Owned buffer: resized (or first allocated) to size bytes, contents kept;
// a foreign buffer is left alone. 0, or -1 (err ENOMEM, buffer unchanged)
// when memory fails.
VEQ_API int cfh_remem(CFH_CB *cb, int32_t size);

// Status of the path into fsize, fmode, nlink, uid and mtime. A path that
// starts with '.' or ends with a separator counts as an existing directory
// without looking at the disk (size 0, mode 0x41FF, time 315561600). 0, or
// -1 with every status field 0.
VEQ_API int cfh_stat(CFH_CB *cb);
// cfh_stat; with acheck on, the owner permission of the requested access
// (fmode before the call, 4 read or 2 write, shifted left by 6) must be set
// in the file's mode, else -1 with CFH_E_ACCESS.
VEQ_API int cfh_access(CFH_CB *cb);
// Reads the whole file into the buffer; an owned buffer grows to the file's
// size, a foreign one that is too small gives 0. Returns the byte count (at
// full width), 0 with CFH_E_SHORT when fewer bytes arrive, 0 with the error
// number when the file cannot be opened or read.
VEQ_API int32_t cfh_read(CFH_CB *cb);
// Replaces (cfh_write) or extends (cfh_append, which creates a missing
// file) the file with size bytes of the buffer; new files get the mode
// bits. 0 or -1.
VEQ_API int cfh_write(CFH_CB *cb);
VEQ_API int cfh_append(CFH_CB *cb);
// Removes the file: 0 or -1.
VEQ_API int cfh_unlink(CFH_CB *cb);
// An existing file gets the owner read and write bits of mode (mode & 0600).
VEQ_API int cfh_chmod(CFH_CB *cb);
// Ownership is not kept: 0.
VEQ_API int cfh_chown(CFH_CB *cb);

// Lists the directory of the path into the buffer: the names separated by
// '\n' (none after the last) and a NUL, without ".", ".." and "_D", in the
// order the directory delivers them. An owned buffer grows as needed. 0,
// -1 with the error code (CFH_E_NOTDIR for a file or when memory fails),
// -2 when the listing does not fit a foreign buffer.
VEQ_API int cfh_lsdir(CFH_CB *cb);
// Creates the directory of the path: -1 with CFH_E_EXISTS when it exists;
// the parent must pass cfh_access for writing; a failing mkdir gives
// CFH_E_CREATE and its error number as result. 0 on success.
VEQ_API int cfh_mkdir(CFH_CB *cb);
// Removes the path with everything below it (symbolic links are removed,
// never followed). 0, or the failing result with CFH_E_CREATE.
VEQ_API int cfh_rmdir(CFH_CB *cb);
// Copies the file or directory of the path to path2; both must exist. A
// file copied onto a directory lands in it under its own name; a directory
// has its contents copied into path2, sub-directories included (symbolic
// links and special files are left out). 0 or -1.
VEQ_API int cfh_copdir(CFH_CB *cb);
// Runs the program path2 with the path (mapped to this machine) as its one
// argument, without a shell, catching what it writes on standard output
// into the buffer (at most size - 1 bytes and a NUL; the rest is read and
// dropped). The path must exist. The program's exit code (0 and up), or -1
// with the error code when it cannot be started or is ended by a signal.
VEQ_API int cfh_com(CFH_CB *cb);

// Finds a file. An absolute name ('\' or "X:\" at its start) is copied into
// result (at most rsize - 1 characters) and the name itself returned.
// Otherwise each ';'-separated entry of list (or, when list is null, of the
// variable varname read through comgenv) is tried in order: entry '\' name,
// cleaned with com_clpath, into result; the first that exists is returned.
// Null when none does, or at the first entry whose candidate would not fit
// result.
VEQ_API char *cfhffile(COM_DLL *ctx, const char *list, const char *varname,
                       const char *name, int ignored, char *result, int rsize);

}  // extern "C"
