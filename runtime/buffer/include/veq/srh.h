// Document filing handler: files the runtime's documents in a docbase of
// cabinets, drawers, folders and documents. Every command is written as
// items into the named buffer "veqdoc", the application's VEQ-Basic
// subroutine "VEQDOC.filing" runs with that buffer (it asks the document
// filing server or does the work itself), and the answer is read back from
// the same buffer. A document's bytes travel through the file the
// subroutine names in "dp": written there before a store, read from there
// after a retrieval.
//
// The filing parameter block is the data of an item 0xC400 of 88 bytes, the
// first item (protected) of a level 0x9400 in a TLV buffer of 8,064 bytes;
// the data items of a command follow it in the level (0xB458 the document,
// 0xD401 owner items). The caller holds a pointer to the level's header, so
// that the two four-byte item headers come first; the fields lie at the
// offsets below in the machine's byte order (the block lives in memory
// only).
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

enum : int {
  SRH_FUNCTION = 8,   // u16
  SRH_FLAGS = 10,     // u16
  SRH_RC = 12,        // s16
  SRH_XC = 16,        // s32
  SRH_DB = 20,        // text, 12 bytes
  SRH_CA = 32,        // text, 12 bytes
  SRH_DR = 44,        // text, 12 bytes
  SRH_FO = 56,        // text, 12 bytes
  SRH_DO = 68,        // text, 13 bytes
  SRH_RU = 81,        // s16
  SRH_MO = 83,        // u16
  SRH_UI = 85,        // u16
  SRH_GI = 87,        // u16
  SRH_NAME_SIZE = 12,
  SRH_DO_SIZE = 13,
  SRH_DATA_SIZE = 88,       // the item 0xC400's data
  SRH_BUFFER_SIZE = 8064,
};

// Filing functions.
enum : int {
  SRH_INIT = 0, SRH_KILL = 1, SRH_OPEN = 2, SRH_CLOSE = 3, SRH_CONT = 4, SRH_DDESCR = 5,
  SRH_QUERY = 6, SRH_FMAINT = 7, SRH_MODOWN = 8, SRH_EXIT = 9,
};

// Requests of the service routine: 1 allocates the block, 2 frees it, 17
// takes the block's `ui` as the handler's user id, 18 its `gi` as the group
// id; any other 99. `unused` is not read.
int srh_sr(int request, void *unused, uint8_t **block);
// Opens the buffer, the level and the protected block item (function 1,
// `ru` -1, everything else 0 or empty) and stores the block: 0, or 51.
int srh_pball(uint8_t **block);
// The level that holds the block: callers put a command's data items
// behind the block there (0xB458 the document to store, 0xD401 the owner
// items) and read the answer's; null before srh_pball.
TLV_ADM *srh_level(void);
// Closes the level and the buffer of the block: 0.
int srh_pbfree(uint8_t *block);
// Runs one filing command; the block (which may move) is stored again. The
// block's `rc` and `xc` travel with the request when they are not 0: the
// subroutine answers with its own "rc".
// Returns the block's `rc`: 0; 1 and 2 a failed file write (file errors 16
// and 23), 2 also an incomplete read; 11 another write error; 51 no memory;
// 90 no "veqdoc" buffer (or no block); 92 the retrieved document does not
// fit the level; 95 no document item to store; 98 the subroutine ended in
// an error; any other value the subroutine's own "rc".
int srh_func(int function, int flags, uint8_t **block);
// Reads the answer items of buf into the block: 0.
int srh_btp(TLV_ADM *buf, uint8_t *block);
// Writes the request items of the block into buf: 0, or 51.
int srh_ptb(uint8_t *block, TLV_ADM *buf);
// A file-command error as a filing result: 23 gives 2, 16 gives 1, other 11.
int srh_cerrno(int err);
// The "sf" text of a function and its flags ("none" when nothing applies).
const char *srh_sftext(int function, int flags, char *out, int room);

// Fields of a block.
uint16_t srh_u16(const uint8_t *block, int offset);
int32_t srh_s32(const uint8_t *block, int offset);
void srh_put16(uint8_t *block, int offset, uint16_t value);
void srh_put32(uint8_t *block, int offset, int32_t value);
// A text field (its size from the offset) as a string copy; writing cuts
// the text to the field.
void srh_text(const uint8_t *block, int offset, char *out, int room);
void srh_puttext(uint8_t *block, int offset, const char *text);

}  // extern "C"
