// The mode text of file_op chmod (veq/bas_data.h): octal digits, or clauses
// of who letters, operators and permission letters separated by ','.
#include "veq/bas_data.h"

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

uint16_t whoBits(char c) {
  switch (c) {
    case 'u': return 04700;
    case 'g': return 02070;
    case 'o': return 01007;
    case 'a': return 07777;
    default: return 0;
  }
}

uint16_t permBits(char c) {
  switch (c) {
    case 'r': return 0444;
    case 'w': return 0222;
    case 'x': return 0111;
    case 's': return 07000;
    default: return 0;
  }
}

}  // namespace

extern "C" {

int bas_chmod(const char *text, uint16_t *mode) {
  if (text == nullptr || mode == nullptr) return 0;
  const char *p = text;
  if (isOctal(*p)) {
    unsigned value = 0;
    int digits = 0;
    for (; isOctal(*p) && digits < 6; ++p, ++digits) value = value * 8 + static_cast<unsigned>(*p - '0');
    if (*p != '\0') return 0;
    *mode = static_cast<uint16_t>(value & 07777);
    return 1;
  }
  for (;;) {
    uint16_t who = 0;
    for (; whoBits(*p) != 0; ++p) who |= whoBits(*p);
    if (who == 0) who = 07777;
    int groups = 0;
    while (*p == '+' || *p == '-' || *p == '=') {
      const char op = *p++;
      uint16_t perms = 0;
      int letters = 0;
      for (; permBits(*p) != 0; ++p, ++letters) perms |= permBits(*p);
      if (letters == 0) return 0;
      const uint16_t bits = who & perms;
      if (op == '+') {
        *mode |= bits;
      } else if (op == '-') {
        *mode &= static_cast<uint16_t>(~bits);
      } else {
        // '=' sets the classes named and leaves the others.
        *mode = static_cast<uint16_t>((*mode & ~who) | bits);
      }
      ++groups;
    }
    if (groups == 0) return 0;
    if (*p == '\0') return 1;
    if (*p != ',') return 0;
    ++p;
    if (*p == '\0') return 0;  // a text ending in ','
  }
}

}  // extern "C"
