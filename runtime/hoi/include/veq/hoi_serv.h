// Service routine of the runtime host: the one entry for callers that
// prepare or read the data items behind a parameter block (veq/hoi_pb.h).
//
// Data items written here: any unnamed type (0xC407 holds a number of up to
// 4 bytes as a 32-bit big-endian value); 0xC402 the field-name list (names
// with their NULs, one after the other); level 0xD401 section field values
// as named items (numbers 0xCE00 "+12", texts 0xCF00); level 0xD410 message
// records, each a constructor 0xD400 with the texts "il", "al", "mn", "gu",
// "st" and the choice value "re"; 0xC715 text lines, each ended by '\n', in
// one text item with a closing NUL. The descriptor's pos1 is the read
// position of hoi_miget, pos2 that of hoi_txget (-1 before the first).
//
// Name lists are NUL-separated names ended by an empty name. Field kinds:
// 1 32-bit integer, 2 text, 3 32-bit float.
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"

extern "C" {

enum : int {
  HOI_SR_CLEARFIRST = 0x80,  // put: delete the unprotected items first
  HOI_SR_REPLACE = 0x2,      // hoi_txput: replace an existing text item
  HOI_SR_WHOLEITEM = 0x40,   // hoi_bfput: data is a whole TLV item
  HOI_SR_NOLINEEND = 0x100,  // hoi_txput: append no '\n'
  HOI_SR_NEXT = 0x802,       // hoi_txget: go on with the next line
  HOI_SR_RESTART = 0x803,    // hoi_txget: start again at the first line
};

// hoi_sr(function, flags, &pb, further arguments):
//   1  int size                                   allocate (0x803: main block)
//   2                                             free
//   3  const void *data, int type, int length     hoi_bfput
//   4  void *dest, int type, int room             hoi_bfget
//   5  const char *names                          hoi_fdput
//   6  char *dest, int room                       hoi_fdget
//   7  const char *names, ignored pointer, then pairs (const void *value,
//      int kind) closed by a null value           section field values
//   8  const char *names, ignored pointer, then triples (void *dest, int kind,
//      int room) closed by a null dest: 0; 93 a text did not fit; 11 no
//      field found, 12 some missing; 95 no values
//   9                                             hoi_pbclr(pb, flags)
//  16  five texts "il", "al", "mn", "gu", "st" (each may be null), int choice
//                                                 hoi_miput
//  17  int choice, char *dest, int room           hoi_miget
//  18  const char *text, int length               hoi_txput
//  19  char *dest, int room                       hoi_txget
//  20  void **data, int type, int *length         hoi_bfsrch
//  21  const char **value, const char *name, int *length (with the NUL):
//      the value text of a section field; 0 or 95
// 90 without a block address, without a descriptor (except 1) or for other
// functions. Except for 1 and 2 the block's main_fun becomes the function,
// sub_fun the flags, and rc the result.
int hoi_sr(int function, int flags, KOZ_PB **pb, ...);

// Writes an unnamed item (flags as in hoi_sr); for 0xC407 the first 1 to 4
// bytes of data are a number in the machine's byte order: 0, 90 for a text length of 0
// with a type of data type 4, 51 when the write fails.
int hoi_bfput(KOZ_PB *pb, const void *data, int type, int length);
// Copies the data of the first item of type: 0, 95 none, 92 too long.
int hoi_bfget(KOZ_PB *pb, void *dest, int type, int room);
// Hands out the data address and data length of the first item of type:
// 0 or 95.
int hoi_bfsrch(KOZ_PB *pb, void **data, int type, int *length);
// Appends a text line (length 0: up to the NUL): 0 or 51.
int hoi_txput(KOZ_PB *pb, const char *text, int length);
// Extends the field-name list by the names of list: 0 or 51.
int hoi_fdput(KOZ_PB *pb, const char *list);
// Copies the field-name list closed by an empty name: 0, 95 none, 92 room
// too small.
int hoi_fdget(KOZ_PB *pb, char *dest, int room);
// Appends a message record with the given texts (null: left out); its "re"
// is choice when that is 1, 2 or 4, else 2. 0 or 51.
int hoi_miput(KOZ_PB *pb, const char *const texts[5], int choice);
// Reads the next message record (flags 0x803 restart at the first): the
// text "al" (choice 1), "mn" (2) or "st" (4); a choice other than these
// takes the record's "re". 0, 90 other choice, 92 too long, 95 no level,
// record or text, 51 record unreadable.
int hoi_miget(KOZ_PB *pb, int choice, char *dest, int room);
// Copies the next text line with a NUL: 0, 92 too long, 95 no item or line.
int hoi_txget(KOZ_PB *pb, char *dest, int room);

// Appends to target a copy of every live item of source (except 0xC400)
// that target does not hold with the same type and name. -1 when an append
// fails (or a buffer is missing), else 0.
int hoi_cprepl(TLV_ADM *source, TLV_ADM *target);

}  // extern "C"
