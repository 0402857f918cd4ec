// Soft-key set server veqskc: one soft-key set per server process, edited
// line by line and kept as an object of kind 'K'.
//
// Object: one constructor item 0xB462 holding
//   0xC400      the profile, 10 bytes: year (two digits), month, day, form
//               release, version (16-bit big-endian), attribute (16-bit
//               big-endian), hour, minute; form release 3 is the current
//               form, a lower one the old form
//   0xD400 + n  line n (1 to 255), a constructor of
//     0xC700      the title
//     0xD400 + k  key k (1 to 255), a constructor of the texts 0xC700 label
//                 (optionally "\t" - backslash and 't' - and a second text),
//                 0xC701 type, 0xC703 and 0xC705 action type and argument of
//                 the lower-case code, 0xC702 and 0xC704 of the upper-case
//                 code
// Old form: a line holds an item numbered 0 with eight labels (each 3
// bytes, then the text up to a NUL, leading blanks dropped) and key items
// numbered 'A' to 'H' (upper-case codes) and 'a' to 'h' (lower-case codes)
// whose first byte is an action code followed by its operand.
//
// The set keeps each line as the bytes of its constructor's value and any
// other item of the object as it came, so a set read and stored again keeps
// what this server does not edit.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "veq/usk.h"

struct SKS_SET {
  bool hasProfile = false;
  uint8_t profile[10] = {};
  std::map<int, std::vector<uint8_t>> lines;  // line number -> its items
  std::vector<uint8_t> other;                 // other items of the object
  int cur = 0;                                // current line (0: before the first)
};

// Reads an object into a set (the current line untouched): 0, or 51 when it
// is no soft-key set or is damaged.
int sks_parse(const uint8_t *obj, size_t size, SKS_SET &set);
// The object of a set.
std::vector<uint8_t> sks_object(const SKS_SET &set);
// Converts a set of the old form: 0, or 51 when the new set cannot be built.
int sks_conv(SKS_SET &set);
// Bytes of a new line from the items of a client's line buffer (a TLV image);
// false when it cannot be built.
bool sks_btol(const char *image, std::vector<uint8_t> &line);
// The reply items of a line (the line's bytes and its number).
void sks_ltob(int lineno, const std::vector<uint8_t> &line);

extern "C" {

extern const USK_OFUNC sks_ot[];
extern const int sks_ot_size;
int sks_glin(char *lineno, char *, char *);
int sks_gpro(char *, char *, char *);
int sks_gfir(char *, char *, char *);
int sks_glas(char *, char *, char *);
int sks_gnex(char *, char *, char *);
int sks_gpre(char *, char *, char *);
int sks_plin(char *lineno, char *buf, char *);
int sks_ppro(char *buf, char *, char *);
int sks_dlin(char *lineno, char *, char *);
int sks_drop(char *, char *, char *);
int sks_retr(char *file, char *set, char *);
int sks_stor(char *file, char *set, char *);
int sks_dele(char *file, char *set, char *);
int sks_glli(char *, char *, char *);
int sks_synt(char *name, char *, char *);
int sks_iden(char *, char *, char *);
// Appends "err_msg" (and, for a code not 0, "rc" and "ext_rc") to "stat";
// returns rc.
int sks_err(const char *text, int rc, long sub);
void sks_init(int argc, char **argv);
void sks_close(UPS_CLNT *client);
int16_t sks_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"

// The server's set (for the tests; C++ linkage: it answers a reference).
SKS_SET &sks_set();
