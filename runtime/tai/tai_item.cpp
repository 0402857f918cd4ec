// Control-block items of the ambassador and server clients: numbers as
// named 0xCE00 items with decimal text, texts as named 0xCF00 items, only
// when they are not 0 or empty. Reading takes an item of the name whatever
// its type, since peers may send numbers as texts.
#include <cstdio>
#include <cstring>

#include "veq/tai.h"

extern "C" {

void tai_cpy(char *dest, const char *text, std::size_t room) {
  if (!dest || room == 0) return;
  std::size_t n = 0;
  if (text)
    while (n + 1 < room && text[n]) ++n;
  if (n) std::memcpy(dest, text, n);
  dest[n] = 0;
}

int tai_wnum(TLV_ADM *level, const char *name, long value) {
  if (value == 0) return 0;
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%ld", value);
  return tlv_wapp(level, TLV_NUMBER, name, n + 1, text) ? 0 : 51;
}

int tai_wtxt(TLV_ADM *level, const char *name, const char *text) {
  if (!text || !*text) return 0;
  return tlv_wapp(level, TLV_TEXT, name, static_cast<int32_t>(std::strlen(text) + 1), text) ? 0 : 51;
}

long tai_rnum(TLV_ADM *level, const char *name) {
  char text[24] = {};
  tlv_ritem(level, TLV_BYTES, name, sizeof text - 1, text);
  // Leading blanks, a sign, then digits up to the first other character.
  const char *p = text;
  while (*p == ' ') ++p;
  const bool minus = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<unsigned long>(*p - '0');
  return minus ? -static_cast<long>(v) : static_cast<long>(v);
}

void tai_rtxt(TLV_ADM *level, const char *name, char *dest, std::size_t room) {
  if (!dest || room == 0) return;
  std::memset(dest, 0, room);
  // A value that does not fit is cut; tlv_ritem leaves room - 1 bytes then.
  tlv_ritem(level, TLV_BYTES, name, static_cast<int32_t>(room), dest);
  dest[room - 1] = 0;
}

}  // extern "C"
