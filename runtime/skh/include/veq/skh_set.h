// Soft-key sets as read from object files: checking a set, converting the
// old format and reading one level's keys.
//
// A set is a run of TLV items: the header 0xC400 (10 bytes, byte 3 the
// format version: 0 to 2 old, 3 current) and the levels 0xD400 + n (n from
// 1), constructors whose items 0xD401 + i are the definitions of key i:
// 0xC700 label, 0xC701 group mark, 0xC702 / 0xC703 primary / secondary
// action, 0xC704 / 0xC705 their arguments (all texts). A level may hold its
// own label 0xC700 (the action-bar text of a menu bar).
//
// A set may be given as read from its object file, wrapped in the object
// item 0xB462; conversion gives the bare items.
//
// Sets come from files: every walk checks each item's length against what
// is left and stops at the first damaged item; nothing is read outside the
// bytes given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
enum : int {
  SKH_VERSION = 3,   // current format version
  SKH_KEYS_MOST = 255,  // keys a level may define (item numbers 1 to 255)
};
}

// One key definition of a level.
struct SKH_KEY {
  int index = -1;      // 0-based key index (item number - 1)
  std::string label;   // with its markers ('~', '_', '@', "\t")
  std::string group;   // "g" starts a new group
  std::string action[2];    // primary and secondary action
  std::string argument[2];  // their arguments
  bool hasAction[2] = {false, false};    // the items are present
  bool hasArgument[2] = {false, false};
};

// Converts an old-format set (versions 0 to 2) into the current format and
// copies a current one as it is: 0, 27 when the set has no header item.
// Old levels are the top items numbered n > 0; their item of number 0 holds
// eight labels, each behind 3 bytes, up to its NUL, leading blanks dropped
// and kept to 10 characters; each other item longer than its header with a
// non-zero first byte is a key whose item number is a letter (upper case the
// primary action, lower case the secondary; key index letter - 'A'), its
// first byte the action code: 21 "g", 37 "f", 38 "F", 39 "t", 40 "T", 60 "m"
// with the rest as argument, 52 "s" with the second byte ("%d"), 53 "k"
// with the second and third ("%d/%d"); other codes give a key without
// action.
int skh_conv(const uint8_t *set, int32_t length, std::vector<uint8_t> &out);

// The format version of a set (byte 3 of its header), or -1 without header.
int skh_sversion(const uint8_t *set, int32_t length);

// Reads the keys of level n (0 counts as 1) of a current-format set in item
// order, and the level's own label: 0, 27 without header, 90 when the level
// is missing.
int skh_skeys(const uint8_t *set, int32_t length, int level, std::vector<SKH_KEY> &keys, std::string *label);

struct SKH_BAR;

// Reads set dir.name through the handler's object pool, converts it and
// checks that it has the level (0 counts as 1): 0, 97 before init, 27
// without header, 90 missing level, 51 memory, or the read's code (20 not
// found); for 20 and 30 the object header's flags come into *flags.
int skh_sread(const char *directory, const char *name, int level, std::vector<uint8_t> &set, int32_t *flags);
// A bar's set as loaded (converted): keeps the bytes; 95 unknown bar.
int skh_qstore(SKH_BAR *bar, std::vector<uint8_t> &&set);
// The bytes of a bar's set; null for an unknown bar or one with none.
const std::vector<uint8_t> *skh_qbytes(SKH_BAR *bar);

// Inserts a new bar of a set already read and converted, at the end of the
// queue, current: as skh_qins after its read. 0, or 51.
int skh_qinsSet(int level, const char *name, const char *directory, std::vector<uint8_t> &&set, SKH_BAR **bar);
// The object header's flags of the last read that failed with 20 or 30
// (0 none); clear 1 forgets them.
int32_t skh_qerrflags(int clear);
