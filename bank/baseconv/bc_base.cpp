// CambiaBase: an unsigned 32-bit number from text in one base to text in
// another; and the library's start and end.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/baseconv.h"
#include "veq/dllkit.h"

namespace baseconv {

namespace {

constexpr const char *kTag = "CambiaBase";
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kOutMax = 33;  // 32 binary digits and the string end

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  return 99;
}

// The number as the standard unsigned reader takes it: leading white space,
// 0x in base 16, the digits of the base up to the first other character.
// `stop` gets where reading stopped (the start when there are no digits);
// `over` whether the value passed 32 bits.
uint32_t read_number(const char *s, int base, const char *&stop, bool &over) {
  const char *p = s;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) p += 2;
  uint64_t v = 0;
  over = false;
  const char *first = p;
  for (; digit_value(*p) < base; ++p) {
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(*p));
    if (v > UINT32_MAX) {
      over = true;
      v = UINT32_MAX;
    }
  }
  stop = p == first ? s : p;
  return static_cast<uint32_t>(v);
}

}  // namespace

}  // namespace baseconv

int dll_init(void) {
  dll_set_tag("BASECONV");
  dll_set_log_per_user(false);
  dll_log(4, "dll_init", "Procedimiento de inicializaci\xA2n...\n");
  return 0;
}

void dll_term(void) { dll_log(1, "dll_term", "Procedimiento de terminaci\xA2n...\n"); }

extern "C" VEQ_API int32_t CambiaBase(int32_t from, int32_t to, char *number, char *out) {
  using namespace baseconv;
  dll_trace trace(kTag);
  dll_log(3, kTag, "Par\xA0metros: base_ini: %d, base_fin: %d, cade_ini: %s\n", from, to, number ? number : "(null)");
  if (from < 2 || from > 36 || to < 2 || to > 36) {
    dll_log(1, kTag, "S\xA2lo se permite el cambio entre bases comprendidas entre la 2 y la 36\n");
    return 1;
  }
  if (!number || !out) return 2;
  for (char *p = number; *p; ++p)
    if (*p == '+' || *p == '-') *p = ' ';
  const char *stop = nullptr;
  bool over = false;
  uint32_t n = read_number(number, from, stop, over);
  dll_log(5, kTag, "Num_b10: %lu, StopString: '%s', errno: %d\n", static_cast<unsigned long>(n), stop, over ? 34 : 0);
  if (*stop) {
    dll_log(1, kTag, "No puedo convertir a partir de '%s'\n", stop);
    return 2;
  }
  if (over) {
    dll_log(1, kTag, "Overflow. Num_b10: %lu, StopString: '%s'\n", static_cast<unsigned long>(n), stop);
    return 3;
  }
  const std::string digits(kDigits, static_cast<std::size_t>(to));
  dll_log(5, kTag, "Despu\x82s de copiar tot_digitos sobre digitos: '%s'\n", digits.c_str());
  const uint32_t base = static_cast<uint32_t>(to);
  char buf[kOutMax];
  char *p = buf + sizeof buf - 1;
  *p = '\0';
  while (n >= base) {
    *--p = digits[n % base];
    dll_log(5, kTag, "Resto=%lu\n", static_cast<unsigned long>(n % base));
    n /= base;
  }
  *--p = digits[n];
  std::memcpy(out, p, static_cast<std::size_t>(buf + sizeof buf - p));
  dll_log(5, kTag, "'%s' (base %d) es '%s' (base %d)\n", number, from, out, to);
  return 0;
}
