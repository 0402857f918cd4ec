// Shared pieces of the text form: quoted texts, hex, tokens of a line and the
// option items named in veq/dsc_text.h. The writer names an item only when
// the named line reads back to the same bytes (itemFromLine), so every item
// survives a round trip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dsc::text {

using Bytes = std::vector<uint8_t>;

// One token of a line: a bare word, or a quoted text (its bytes decoded).
struct Word {
  std::string s;
  bool quoted = false;
};
// Splits a line; false with a message for an unterminated quote, a bad
// escape or a character outside code page 850.
bool tokenize(std::string_view line, std::vector<Word> &out, std::string &why);

// A quoted text of code page 850 bytes, as UTF-8 with escapes.
std::string quote(const uint8_t *p, size_t n);
std::string hex(const uint8_t *p, size_t n);
bool unhex(std::string_view s, Bytes &out);
// A number: decimal or 0x hex, within lo..hi.
bool number(const Word &t, uint32_t lo, uint32_t hi, uint32_t &v);

// Appends the UTF-8 of code point u.
void utf8(std::string &out, uint32_t u);
// The next code point of s at pos (advanced), or -1 for bad UTF-8.
int32_t nextUtf8(std::string_view s, size_t &pos);

// An option item (length word, number, form, data) built from a line's
// tokens (the first one the key); for the field list (section false) or
// the section list. Empty with why set when the line is no item line; why
// empty and the result empty when the key is not an item key.
Bytes itemFromLine(const std::vector<Word> &t, bool section, std::string &why);
// The line of an item (without its padding), the named form when it reads
// back to the same bytes, else "item" / "section_item" N FORM HEX.
std::string lineOfItem(const uint8_t *item, uint32_t len, bool section);

}  // namespace dsc::text
