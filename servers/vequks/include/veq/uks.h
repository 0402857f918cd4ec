// User key table server vequks: user key table objects (kind 'U') to text
// lines and back.
//
// Object layout (lengths big-endian, headers included):
//   0-1   0xD4 0x09   constructor item type 0xD409
//   2-3   length of the whole object
//   then per key number n (1 to 31) in ascending order, an item 0xC400 + n
//   (bytes 0xC4, n) of length 4 + the number of codes, followed by the codes
//   m (1 to 127), one byte each, ascending; the next item starts at the next
//   even offset. An item of length 4 (no codes) stands for every code.
// Text form: one line "n/m" per pair ("0x%x/0x%x" with the presentation
// "hex"); an item without codes prints "n/*".
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "veq/usk.h"

// The table of a write: key number -> its codes.
using UKS_TABLE = std::map<int, std::set<int>>;

// Prints an object (as read) as text: 0; 1 when it is no user key table
// (wrong type, or an item runs past its end). Lines are appended to text.
int uks_print(const uint8_t *obj, size_t size, bool hex, std::string &text);
// Parses one line "n/m" (n 1 to 31, m 1 to 127, decimal); false when it
// fails.
bool uks_gpts(const char *line, size_t length, int *n, int *m);
// Enters the pair into the table.
void uks_put(UKS_TABLE &table, int n, int m);
// Parses a whole text: pairs into table, failing lines (each with a
// newline) into errors. Lines end at a newline; the first empty line ends
// the text and what follows the last newline is not read.
void uks_parse(const char *text, UKS_TABLE &table, std::string &errors);
// Lays the table out as an object.
std::vector<uint8_t> uks_pack(const UKS_TABLE &table);

extern "C" {

extern const USK_FUNC uks_ot[];
extern const int uks_ot_size;
int uks_tascii(USK_VALUE *slot, const char *fn, USK_VALUE dir, USK_VALUE name, USK_VALUE presentation);
int uks_tobject(USK_VALUE *slot, const char *fn, USK_VALUE dir, USK_VALUE name, USK_VALUE text);
int uks_synt(USK_VALUE *slot, const char *fn, USK_VALUE name, USK_VALUE, USK_VALUE);
int uks_iden(USK_VALUE *slot, const char *fn, USK_VALUE, USK_VALUE, USK_VALUE);
// Writes an object of kind 'U': 0, or the object handler's code.
int uks_write(const char *dir, const char *name, const std::vector<uint8_t> &obj);
void uks_init(int argc, char **argv);
int16_t uks_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"
