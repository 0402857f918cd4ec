// Writer of key conversion table objects for tests and samples: a text
// that lists key sequences and what they stand for becomes the object that
// the window handler reads (type letter 'C', file type "CT").
//
// Text, one key per line ('#' starts a comment):
//   <bytes> -> F <key type> <key value>     function key (node kind 5)
//   <bytes> -> C <byte>                     character (kind 1)
//   <bytes> -> S "<text>"                   string typed for the operator (kind 2)
//   <bytes> -> H <name>                     hot key (kind 6)
// Bytes and byte values are decimal, 0x hexadecimal or a quoted character
// ('a'). Sequences longer than one byte become continuation lists (kind 3).
//
// Object (stored order, as in the object file): an unnamed constructor
// 0xD400 holding item 0xA401, the table: 16 first-level offsets, a 16-entry
// second-level table per used high nibble (the first at offset 32), the
// first byte's nodes, the continuation lists, then the strings; offsets are
// 16-bit big-endian in the file (the object-file handler turns them to the
// processor's order on reading).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VthCtKey {
  std::vector<uint8_t> bytes;
  int kind = 0;         // 1 character, 2 string, 5 function key, 6 hot key
  uint8_t a = 0, b = 0; // character (b), or key type and value
  std::string text;     // string or hot-key name
};

// Parses the text: false with a message naming the line.
bool vth_ctwParse(const std::string &text, std::vector<VthCtKey> &keys, std::string &error);
// Lays the keys out as an object: false with a message (a sequence that is
// the prefix of another, a table past 32 KiB).
bool vth_ctwBuild(const std::vector<VthCtKey> &keys, std::vector<uint8_t> &object, std::string &error);
