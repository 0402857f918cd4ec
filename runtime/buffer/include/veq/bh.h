// Buffer handlers of the runtime: three rows of the handler table that move
// named data between the runtime and the data items of a parameter block.
//
//   row 1  dialogue buffers (dbh_): each dialogue's buffer "dial"
//   row 5  user buffers (ubh_): the clipboard
//   row 9  text buffers (tbh_): items of any named buffer (scope 0)
//
// Receive copies data from the runtime into the block's data level; send
// copies data from the block into the runtime. The block's fields used are
// sub_fun (flags), cf_id (the buffer's name) and sec_seq_no (an answer of
// the user buffer handler).
//
// Data items of the block (the data level, veq/hoi_pb.h):
//   0xD401  unnamed constructor holding named items (type, name, value as
//           in the buffer); receive writes one, send reads every one
//   0xC402  name list: names, each with its NUL, one after the other
//   0xC422  clipboard data (bytes)
//   0xC724  clipboard format name: "text", "tse" (text section) or "tlv"
//
// Flags in sub_fun for the text and dialogue buffers:
//   0x1 named items (the data holds a name list), 0x2 receive the list of
//   the buffer's item names, 0x4 all items, 0x100 with 0x1 or 0x4 on send:
//   delete instead of write, 0x1000 taken as 0x1 (converted first),
//   0x40000000 on receive: '%' references in values are resolved.
//
// Results: 0; 11 nothing there (no buffer, no constructor, empty result);
// 12 some named items missing; 51 no memory or a failed write; 90 invalid
// flags or request; 95 a missing name list or no clipboard data.
#pragma once

#include <cstdint>

#include "veq/hoi_func.h"
#include "veq/tlv.h"

extern "C" {

enum : uint32_t {
  BH_NAMED = 0x1,
  BH_NAMELIST = 0x2,
  BH_ALL = 0x4,
  BH_DELETE = 0x100,
  BH_NAMED_ALT = 0x1000,
  BH_RESOLVE = 0x40000000,
  UBH_TRANSFER = 0x80,  // user buffers: move data (else only the query)
  UBH_QUERY = 0x800,    // user buffers: answer the UI query in sec_seq_no
};

enum : int {
  DBH_SIZE = 512,     // bytes of a new "dial" buffer
  DBH_TYPE = 4114,    // buffer type bits of "dial"
  TBH_TYPE = 4096,    // buffer type bits of a buffer made by tbh_obuf
  UBH_TEXT = 0,       // clipboard formats
  UBH_TSE = 1,
  UBH_TLV = 2,
};

// Dialogue buffers.
int dbh_init(HOI_DD *dd);
int dbh_kill(HOI_DD *dd);
int dbh_open(HOI_DD *dd);
int dbh_close(HOI_DD *dd);
int dbh_receiv(HOI_DD *dd);
int dbh_send(HOI_DD *dd);
// The row: dbh_init, dbh_kill, dbh_open, dbh_close, dbh_receiv, dbh_send.
const HOI_HROW *dbh_otab(void);

// Text buffers.
int tbh_init(HOI_DD *dd);
int tbh_kill(HOI_DD *dd);
int tbh_receiv(HOI_DD *dd);
int tbh_send(HOI_DD *dd);
// Reads items of the buffer bufName (scope: 0 any) into level, which loses
// its items first. flags 0x1: the items named in names (length bytes, names
// each ending with NUL) into one constructor 0xD401; 0x2: the list of the
// buffer's item names as item 0xC402; 0x4: every item into 0xD401. With
// 0x40000000 '%' references are resolved (an unresolvable one reads as an
// empty value). 0, 11, 12, 51 or 90.
int tbh_read(uint32_t flags, TLV_ADM *level, const char *names, int32_t length, const char *bufName,
             int scope);
// Writes the items of every constructor 0xD401 of level into the buffer
// bufName (opened when missing), replacing items of the same type and name;
// flag 0x4 empties the buffer first. 0, 11 (no constructor), 51 or 90.
int tbh_write(uint32_t flags, TLV_ADM *level, const char *bufName, int scope);
// Deletes from the existing buffer bufName every item (0x4) or the items
// named by the name list 0xC402 of level (0x1). 0, 90 or 95.
int tbh_delete(uint32_t flags, TLV_ADM *level, const char *bufName, int scope);
// The named buffer of a user scope (1 common, 2 instance, 3 local), or a new
// one of size bytes listed with the current dialogue and given buffer type
// 4096; null on failure.
TLV_ADM *tbh_obuf(const char *name, int scope, int32_t size);
// Unlists the buffer from the current dialogue and closes it: 0, or -1 when
// it cannot be closed (it stays open then).
int tbh_cbuf(TLV_ADM *buffer);

struct TBH_OTAB {
  HOI_HROW row;  // tbh_init, tbh_kill, com_nullf, com_nullf, tbh_receiv, tbh_send
  TLV_ADM *(*obuf)(const char *name, int scope, int32_t size);
  int (*cbuf)(TLV_ADM *buffer);
};
const TBH_OTAB *tbh_otab(void);

// User buffers (the clipboard).
int ubh_init(HOI_DD *dd);
int ubh_kill(HOI_DD *dd);
int ubh_open(HOI_DD *dd);
int ubh_close(HOI_DD *dd);
int ubh_receiv(HOI_DD *dd);
int ubh_send(HOI_DD *dd);
// The user-interface query: 1 (the runtime's own interface serves the
// clipboard).
int ubh_eui(void);
int ubh_aeui(void);
// Appends count bytes to the pending block: 0 or 51.
int ubh_block(const void *bytes, uint16_t count);
// Puts the pending block on the clipboard in format and drops it: the result
// of ubh_write, or 0 when nothing is pending.
int ubh_flush(int format);
int ubh_erase(void);
// Reads the clipboard, asking for *format; *format becomes the format
// delivered and *length the data's size. The data stays in a buffer of the
// handler until the next read or ubh_kill; null when the clipboard is empty
// or no memory can be had.
const uint8_t *ubh_read(int32_t *length, int *format);
// Puts length bytes on the clipboard in format: 0 or 51.
int ubh_write(const void *bytes, int32_t length, int format);

struct UBH_OTAB {
  HOI_HROW row;  // ubh_init .. ubh_send
  int count;     // 6: the operations above
  int (*eui)(void);
  int (*block)(const void *bytes, uint16_t count);
  int (*flush)(int format);
  int (*erase)(void);
};
const UBH_OTAB *ubh_otab(void);

}  // extern "C"
