// Key conversion table server veqcts: key conversion table objects (kind
// 'C') to text lines and back.
//
// Object layout (16-bit numbers big-endian as stored; the object-file
// handler hands a read table over with its offsets in processor order and
// each top-level entry's key code in its byte 1). Offsets count from byte
// 20, the start of the table:
//   0-1    0xD4 0x0B   constructor item type 0xD40B
//   2-3    length of the whole object
//   4-7    item 0xA400, length 12;  8-15 eight zero bytes
//   16-19  item 0xA401, length = object length - 16
//   20-51  16 group offsets, one per high nibble of the key code; 0: none
//   then   per group in use, in ascending order, 16 entry offsets (one per
//          low nibble; 0: no key), 32 bytes each; the first at offset 32
//   then   entries, texts and follow-up lists
// Entry, 4 bytes: the kind (1 character, 2 text "S", 3 sequence, 5
// function key, 6 text "G"), plus 0x40 on the last entry of a list (every
// top-level entry carries it); the key code; the value: kind 1 0x00 and the
// character, kind 5 the bytes n and m, kinds 2 and 6 the offset of the
// NUL-terminated text, kind 3 the offset of the follow-up list's first
// entry. Space is given out from the end of the group tables, top-level
// node after top-level node in the order they first appear: the entry; a
// text right behind its entry; a sequence's follow-up list right behind its
// entry, laid out as all its entries, then the texts of its text entries,
// then the follow-up lists of its sequence entries, in list order, each the
// same way. Texts take their length + 1 rounded up to an even number.
//
// Text line: keys, "->", an action. Keys are separated by blanks (9 to 13
// and 32); a one-character key is that character, a longer one a name of
// the key name table or a hexadecimal number (with or without "0x") whose
// low byte is the code. Actions: "F n/m" (n 1 to 31, m 1 to 127), "S text",
// "G text", "C c", "D hex"; the letter in either case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/usk.h"

// One definition parsed from a line.
struct CTS_LINE {
  std::vector<uint8_t> keys;
  int kind = 0;        // 1, 2, 5 or 6
  std::string text;    // kinds 2 and 6
  uint8_t a = 0, b = 0;  // kind 1: b the character; kind 5: n and m
};

// A definition tree: nodes kept in one pool; each level a list of node
// indexes in the order their key codes first appeared.
struct CTS_NODE {
  uint8_t code = 0;
  int kind = 0;  // 1, 2, 3, 5, 6
  std::string text;
  uint8_t a = 0, b = 0;
  std::vector<int> next;  // kind 3
};
struct CTS_TREE {
  std::vector<CTS_NODE> nodes;
  std::vector<int> top;
  bool tooBig = false;  // a key sequence longer than any object can hold
};

// The key code of one key token; false when it is none.
bool cts_guchar(const char *token, size_t length, uint8_t *code);
// Parses one line (without its newline); false when it does not parse.
bool cts_gpts(const char *line, size_t length, CTS_LINE &out);
// Inserts a definition; a definition for a key sequence already defined (or
// running through a defined key) is ignored.
void cts_put(CTS_TREE &tree, const CTS_LINE &line);
// Parses a whole text into the tree, failing lines (each with a newline)
// into errors; lines end at a newline, the first empty line ends the text
// and what follows the last newline is not read.
void cts_parse(const char *text, CTS_TREE &tree, std::string &errors);
// Lays the tree out as an object: 0, or 90 when it passes the 16-bit
// lengths and offsets of the layout.
int cts_pack(const CTS_TREE &tree, std::vector<uint8_t> &obj);
// Prints a table as read (processor order) as lines appended to text: 0; 1
// when the object holds no table item 0xA401.
int cts_print(const uint8_t *obj, size_t size, bool hex, std::string &text);

extern "C" {

extern const USK_FUNC cts_ot[];
extern const int cts_ot_size;
int cts_tascii(USK_VALUE *slot, const char *fn, USK_VALUE dir, USK_VALUE name, USK_VALUE presentation);
int cts_tobject(USK_VALUE *slot, const char *fn, USK_VALUE dir, USK_VALUE name, USK_VALUE text);
int cts_synt(USK_VALUE *slot, const char *fn, USK_VALUE name, USK_VALUE, USK_VALUE);
int cts_iden(USK_VALUE *slot, const char *fn, USK_VALUE, USK_VALUE, USK_VALUE);
int cts_write(const char *dir, const char *name, const std::vector<uint8_t> &obj);
void cts_init(int argc, char **argv);
int16_t cts_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"
