// The runtime attach-window interface: one entry through which a creator
// shows its dialogues (forms, menus, messages, help) in the runtime and reads
// and writes the dialogue's buffers. Every operation becomes calls of the
// runtime's central dispatch (koz_func) and service routine (koz_sr) on
// parameter blocks this layer owns.
//
//   awi(&result, op, ...) -> 0 success, 1 failure; result = key value *
//   65,536 + key type of the block used (after operation 16: 0).
//
// Operations and their further arguments:
//   1 init      AWI_EXIT *exits (14 routines, exit number - 1), AWI_TERM term, int mode
//   2 open      int type, int rows, int cols, int row, int col, const char *fileOrTitle
//   3 attach    const char *name, int type, const char *title
//   4 delete    const char *name
//   5 receive   int mode, const char *const *fieldNames (null-ended, or null)
//   6 read section buffer      AWI_ITEM *items      7 write section buffer AWI_ITEM *items
//   8 read dialogue buffer     AWI_ITEM *items      9 write dialogue buffer AWI_ITEM *items
//  10 message   int kind (1 question, 2 error, 3 show, 4 clear), const char *text
//  11 erase fields  const char *const *fieldNames
//  12 default values
//  13 insert soft key  const char *name ("NAME.n", n 1 to 999)
//  14 remove soft key  const char *name
//  15 close     int type, const char *name
//  16 kill
//  17 print     int scope, int kind, const char *file
//  18 menu      const char *name, int *chosenRow, char *chosenName (31 bytes), int row, int col,
//               const char *title
//  19 fill section  int mode
//  20 help      const char *name
//  21 read named buffer   const char *buffer, AWI_ITEM *items
//  22 write named buffer  const char *buffer, AWI_ITEM *items
// An operation number outside 1 to 22 runs nothing and answers 1 without
// closing the dialogue.
#pragma once

#include <cstdint>

#include "veq/koz.h"

// A field-exit routine: the field's text, the receive block, the table;
// null when the text is accepted, else a message text.
using AWI_EXIT = const char *(*)(const char *text, KOZ_PB *pb, void *table);
// The termination routine: the failed operation and its block.
using AWI_TERM = void (*)(int op, KOZ_PB *pb);

// An entry of an item list, ended by an entry whose name is null. type 2: a
// 32-bit number at value; other types: a text, read into room bytes (0:
// 256) or written from value.
struct AWI_ITEM {
  const char *name;
  int type;
  void *value;
  int room;
};

enum : int { AWI_EXITS = 14, AWI_LEVELS = 5, AWI_SECS = 100, AWI_SKS = 20 };

int awi(int *result, int op, ...);

// The blocks of the current level (null before the first init).
KOZ_PB *awi_pb(void);
KOZ_PB *awi_rec_pb(void);
int awi_level(void);
// Entries of the section and soft-key tables, for the tests.
int awi_sec_count(void);
int awi_sk_count(void);

// The items of a list as item 0xD401 of the block's data buffer (replacing
// its content); 0 or 51.
int awi_putitems(KOZ_PB **pb, AWI_ITEM *items);
// Each item of a list read from the block after a receive (texts of at most
// textRoom characters, cut to the entry's room); 0 or the runtime's code.
int awi_getitems(KOZ_PB **pb, AWI_ITEM *items, int textRoom);
