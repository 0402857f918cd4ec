// Object pool of veqcomp2: a cache of object buffers read through the
// object-file handler (veq/fih.h), with reference counts, least-recently-used
// order and a byte budget per pool.
//
// A program keeps one control block per pool (made by command 11, kept in
// the context's list) and drives it with the numbered commands of compool:
//    0 make the pool (kind, maximum, buffer size of the block)
//    1 destroy the pool with every entry, referenced or not
//    2 get by name (read on first use or when stale), 3 get and reference
//    4 remove by name (refused while referenced)
//    5 reference by name, 14 by buffer; 6 release by name, 7 by buffer
//    8 check that the buffer's entry has the block's name and directory
//    9 mark every entry of every pool of the context stale (unreferenced
//      ones go at once; referenced ones are read again once released)
//   10 name by buffer, 11 register a block, 12 unregister it, 13 resize by
//      buffer; any other number answers 99.
// Names: only the first 32 characters up to the first blank count; the
// directory is compared without its ".koz" ending. Entry sizes: kind 83
// (data sections) the 16-bit length at offset 6 (processor order after the
// read), kind 88 the packet length, any other kind the length of the first
// TLV item. After every new entry and every release, least recently used
// unreferenced entries are removed while the pool's total exceeds its
// maximum; referenced entries are never removed.
//
// Hooks of the context (comproc): 2 access notice and 3 read notice,
// called by gets with zeros at the start and, after success, with 1, the
// read flag, directory, name, kind and size (3 only when the object was
// read); 4 lock notice with +1 or -1, directory, name and kind.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/lst.h"

extern "C" {

struct COM_POOL;

// The control block of a pool.
struct COM_POOLRQ {
  COM_LINK link;      // in the context's list of registered blocks
  char *dir;          // object directory (in)
  char *name;         // object name (in)
  uint8_t *buf;       // the object's buffer (out); an entry's buffer (in)
  uint16_t kind;      // object kind of the pool (in, command 0)
  int32_t max;        // byte budget (in, command 0)
  uint16_t bufsize;   // default buffer size (command 0); new size (13)
  COM_POOL *pool;     // made by command 0
  int32_t *status;    // read result and status of the last read (out)
  uint16_t prot;      // 1 when the object was stored protected (out)
};

// A pool: its entries, most recently used first.
struct COM_POOL {
  COM_LINK entries;
  uint16_t kind;
  int32_t total;      // sum of the entries' sizes
  int32_t max;
  uint16_t bufsize;
};

// An entry (memory of the library's own context).
struct COM_PENTRY {
  COM_LINK link;
  int16_t refs;
  int16_t stale;
  uint8_t *buf;       // from fihBufAlloc of the caller's context
  char *dir;          // names last used with the buffer (fihNames)
  char *name;
  uint16_t size;
  int16_t prot;
  char fname[33];     // the object's file name (command 10)
};

// Hook argument lists (stored as COM_HOOK, see comproc).
typedef void (*COM_POOL_NOTICE)(int done, int read, const char *dir, const char *name, int kind,
                                int size);
typedef void (*COM_POOL_LOCK)(int delta, const char *dir, const char *name, int kind);

// Runs one command. arg is the control block, for command 11 the address
// of a control-block pointer. Results as listed above: 0, -1 (absent or
// refused), 51 (no memory), 99 (unknown command) or the read's error (20
// object not found, ...).
VEQ_API int compool(COM_DLL *ctx, int command, void *arg);
// The context's list head of registered control blocks.
VEQ_API COM_LINK *compbr(COM_DLL *ctx);
// The entry of a pool (head: its entry list) by directory and name, as
// compared by compool, or by buffer; null when absent.
VEQ_API COM_PENTRY *com_psrch(COM_LINK *head, const char *dir, const char *name);
VEQ_API COM_PENTRY *com_ppsrch(COM_LINK *head, const void *buf);

}  // extern "C"
