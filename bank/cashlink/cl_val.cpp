// Currencies and the values file.
//
// The values file is a sequence of 76-byte records, one per currency:
//   0 code (4, zero-terminated) | 4 int32 (kept) | 8 int16 (kept) |
//   10 preferred values (8 x int16) | 26 low marks | 42 high marks |
//   58 preferred counts (8 x int16 each) | 74 zero (int16)
// all little-endian. The driver only creates it ("EUR", then "ESP") and
// reads it; a file of 152 bytes or more is never rewritten.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cl_int.h"
#include "veq/osd.h"

extern "C" {
char CX80Currency[4] = {};
const char *pcCX80Currency[26] = {"EUR", "ESP", "AUD", "ATS", "BEF", "CAD", "DKK", "GBP", "FIM",
                                  "FRF", "DEM", "GRD", "EIP", "ITL", "JPY", "KRW", "MXP", "NLG",
                                  "NZD", "NOK", "PTE", "SGD", "SEK", "CHF", "USD", nullptr};
}

namespace cashlink {

namespace {

constexpr std::size_t record_size = 76;
constexpr long full_size = 2 * record_size;  // 152

void put_array(uint8_t *r, int off, const int16_t (&v)[8]) {
  for (int i = 0; i < 8; ++i) cl_put16(r + off + 2 * i, v[i]);
}

// The default record of a currency; the arrays depend on the model known
// (a file made at connect time gets those of the other models).
void default_record(uint8_t (&r)[record_size], const char *code, int32_t number, int16_t small) {
  std::memset(r, 0, sizeof r);
  std::memcpy(r, code, 3);
  cl_put32(r + 4, number);
  cl_put16(r + 8, small);
  const bool cx70 = iSCX70 != 0;
  const int16_t values70[8] = {1000, 5000}, values80[8] = {1000, 2000, 5000, 10000};
  const int16_t low70[8] = {25, 25}, low80[8] = {25, 25, 20, 15};
  const int16_t high70[8] = {400, 350}, high80[8] = {400, 400, 350, 350};
  const int16_t counts70[8] = {1, 1}, counts80[8] = {1, 1, 1, 1};
  put_array(r, 10, cx70 ? values70 : values80);
  put_array(r, 26, cx70 ? low70 : low80);
  put_array(r, 42, cx70 ? high70 : high80);
  put_array(r, 58, cx70 ? counts70 : counts80);
}

std::string mapped(const std::string &name) {
  char out[4096];
  return osd_path_map(name.c_str(), out, sizeof out) ? std::string(out) : name;
}

}  // namespace

bool cl_currency_valid(const char *code) {
  if (!code) return false;
  for (int i = 0; pcCX80Currency[i]; ++i)
    if (std::strcmp(code, pcCX80Currency[i]) == 0) return true;
  return false;
}

std::string cl_code_currency(const char *code) {
  if (code && code[0] && code[1])
    for (int i = 0; pcCX80Currency[i]; ++i)
      if (std::strncmp(code, pcCX80Currency[i], 2) == 0) return pcCX80Currency[i];
  return cl_st().conf.currency;
}

std::string cl_values_name() {
  const std::string &v = cl_st().conf.values;
  return mapped(v.empty() ? "VALUES.INI" : v);
}

int cl_values_ensure() {
  const std::string name = cl_values_name();
  std::FILE *f = std::fopen(name.c_str(), "rb");
  bool existed = f != nullptr;
  if (existed) {
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    if (size >= full_size) {
      std::fclose(f);
      return 70;
    }
  } else {
    f = std::fopen(name.c_str(), "ab");
    if (!f) return 71;
  }
  uint8_t r[record_size];
  default_record(r, "EUR", 2000, 200);
  bool ok = std::fwrite(r, 1, sizeof r, f) == sizeof r;
  if (ok) {
    default_record(r, "ESP", 300000, 200);
    ok = std::fwrite(r, 1, sizeof r, f) == sizeof r;
  }
  ok = std::fflush(f) == 0 && ok;
  std::fclose(f);
  return ok ? 70 : 74;
}

int cl_values_read(int kind, const char *currency, int16_t out[8], int32_t *number) {
  if (SetCurrency(currency) != 1) return 4;
  std::FILE *f = std::fopen(cl_values_name().c_str(), "rb");
  if (!f) return 72;
  uint8_t r[record_size];
  bool found = false;
  while (std::fread(r, 1, sizeof r, f) == sizeof r) {
    if (strnlen(reinterpret_cast<char *>(r), 4) < 4 &&
        std::strcmp(reinterpret_cast<char *>(r), CX80Currency) == 0) {
      found = true;
      break;
    }
  }
  std::fclose(f);
  if (!found) return 73;
  int off = 0;
  switch (kind) {
    case 1: if (number) *number = cl_get32(r + 4); return 70;
    case 2: if (number) *number = cl_get16(r + 8); return 70;
    case 3: off = 26; break;
    case 4: off = 42; break;
    case 5: off = 58; break;
    case 6: off = 10; break;
    default: return 75;
  }
  for (int i = 0; i < 8; ++i) out[i] = cl_get16(r + off + 2 * i);
  return 70;
}

}  // namespace cashlink

using namespace cashlink;

extern "C" int16_t SetCurrency(const char *currency) {
  std::string use;
  if (!currency || !*currency) {
    use = cl_st().conf.currency;
  } else if (!cl_currency_valid(currency)) {
    return 0;
  } else {
    use = currency;  // may be CX80Currency itself
  }
  std::memset(CX80Currency, 0, sizeof CX80Currency);
  std::memcpy(CX80Currency, use.data(), std::min<std::size_t>(use.size(), 3));
  return 1;
}
