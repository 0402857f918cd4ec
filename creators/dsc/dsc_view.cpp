// Checked view of a data section object in memory form: the check that makes
// every later read stay inside the object, and the lookups of fields and
// option items. Layout in veq/dscobj.h.
#include <cstring>

#include "veq/dscobj.h"

namespace dsc {

namespace {

Error bad(uint32_t place, const char *what) { return Error{DSC_EBAD, place, what}; }

// An option list at off: its length word, then items that lie inside it.
Error checkList(const uint8_t *o, uint32_t total, uint32_t off) {
  if (off < kHeadLen || off + 2 > total) return bad(off, "option list outside the object");
  uint32_t len = rd16(o, off);
  if (len < 2 || off + len > total) return bad(off, "option list length past the object");
  uint32_t end = off + len;
  for (uint32_t pos = off + 2; pos < end;) {
    if (pos + 4 > end) return bad(pos, "option item cut short");
    uint32_t il = rd16(o, pos);
    if (il < 4) return bad(pos, "option item shorter than its header");
    if (pos + il > end) return bad(pos, "option item past its list");
    pos += (il + 1) & ~1u;
  }
  return {};
}

// Item n in the list at off (a checked list), 0 when absent.
uint32_t scanList(const uint8_t *o, uint32_t off, int n) {
  uint32_t end = off + rd16(o, off);
  for (uint32_t pos = off + 2; pos + 4 <= end; pos += (rd16(o, pos) + 1) & ~1u)
    if (o[pos + 2] == n) return pos;
  return 0;
}

}  // namespace

Error dsc_check(std::span<const uint8_t> obj) {
  const uint8_t *o = obj.data();
  if (obj.size() < kHeadLen) return bad(0, "object shorter than its header");
  uint32_t total = rd16(o, H_LENGTH);
  if (total < kHeadLen || total > obj.size()) return bad(H_LENGTH, "total length past the object");
  if (o[H_VERSION] < kVersionMin || o[H_VERSION] > kVersionMax)
    return Error{DSC_EVERSION, H_VERSION, "version not supported"};
  uint32_t n = rd16(o, H_FIELDS);
  if (kHeadLen + kEntryLen * n > total) return bad(H_FIELDS, "field count beyond the fix table");
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t e = kHeadLen + kEntryLen * k;
    uint32_t name = rd16(o, e + F_NAME);
    if (name < kHeadLen || name >= total) return bad(e + F_NAME, "field name outside the object");
    if (!memchr(o + name, 0, total - name)) return bad(name, "field name without its NUL");
    if (uint32_t opts = rd16(o, e + F_OPTS))
      if (Error err = checkList(o, total, opts)) return err;
  }
  uint32_t stream = rd16(o, H_STREAM);
  if (stream && (stream < kHeadLen || stream >= total)) return bad(H_STREAM, "screen stream outside the object");
  if (uint32_t pool = rd16(o, H_PICTURES)) {
    if (pool < kHeadLen || pool >= total) return bad(H_PICTURES, "picture pool outside the object");
    if (!memchr(o + pool, 0, total - pool)) return bad(pool, "picture pool without its NUL");
  }
  if (uint32_t sect = rd16(o, H_SECTOPTS))
    if (Error err = checkList(o, total, sect)) return err;
  uint32_t area = rd16(o, H_CODEAREA);
  if (area && (area < kHeadLen || area > total)) return bad(H_CODEAREA, "field code area outside the object");
  return {};
}

void dsc_raise_version(std::span<uint8_t> obj) {
  if (obj.size() > H_VERSION && (obj[H_VERSION] >> 3) == 17) obj[H_VERSION] = uint8_t(18 << 3 | (obj[H_VERSION] & 7));
}

int32_t dsr_14_find_field_address(const uint8_t *obj, int n) {
  if (n < 1 || uint32_t(n) > rd16(obj, H_FIELDS)) return -1;
  return int32_t(kHeadLen + kEntryLen * uint32_t(n - 1));
}

int dsr_15_find_field_index(const uint8_t *obj, const char *name) {
  uint32_t n = rd16(obj, H_FIELDS);
  for (uint32_t k = 0; k < n; ++k)
    if (!strcmp(reinterpret_cast<const char *>(obj) + rd16(obj, kHeadLen + kEntryLen * k + F_NAME), name))
      return int(k + 1);
  return 255;
}

uint32_t dsr_16_find_field_opts(const uint8_t *obj, int field, int n) {
  int32_t e = dsr_14_find_field_address(obj, field);
  if (e < 0 || n < 1 || n > 32) return 0;
  uint32_t list = rd16(obj, uint32_t(e) + F_OPTS);
  if (!list || !(rd32(obj, uint32_t(e) + F_MASK) >> (n - 1) & 1)) return 0;
  return scanList(obj, list, n);
}

uint32_t dsr_20_find_dd_opts(const uint8_t *obj, int field, int n) {
  int32_t e = dsr_14_find_field_address(obj, field);
  if (e < 0) return 0;
  uint32_t list = rd16(obj, uint32_t(e) + F_OPTS);
  return list ? scanList(obj, list, n) : 0;
}

uint32_t dsr_23_find_sect_opts(const uint8_t *obj, int n) {
  uint32_t list = rd16(obj, H_SECTOPTS);
  if (!list || n < 1 || n > 32 || !(rd32(obj, H_SECTMASK) >> (n - 1) & 1)) return 0;
  return scanList(obj, list, n);
}

// Characters '3' to 'Z' in order; each set is the directions in which the
// code page 437 box glyph at (character + 0x80) connects.
const std::array<uint16_t, 40> rez_ldctab = {
    0x000C, 0x000E, 0x020C, 0x0C02, 0x0402, 0x0204, 0x0E00, 0x0C00, 0x0600, 0x0A00,  // 3-<
    0x0802, 0x0208, 0x0006, 0x0009, 0x000B, 0x0007, 0x000D, 0x0003, 0x000F, 0x010C,  // =-F
    0x0C01, 0x0900, 0x0500, 0x0B00, 0x0700, 0x0D00, 0x0300, 0x0F00, 0x0308, 0x0803,  // G-P
    0x0304, 0x0403, 0x0801, 0x0108, 0x0104, 0x0401, 0x0C03, 0x030C, 0x000A, 0x0005,  // Q-Z
};

uint16_t dsr_25_find_linedrawing_map(uint8_t ch) {
  return ch >= '3' && ch <= 'Z' ? rez_ldctab[ch - '3'] : 0;
}

uint32_t dsc_short_to_word(uint32_t s) {
  return (s & 1 ? D_BL : 0) | (s & 2 ? D_RI : 0) | (s & 4 ? D_UL : 0) | (s & 8 ? D_TO : 0);
}

bool dsc_is_long(uint32_t w) { return (w & (0x7FFu | 0x3F0000u | D_TOSHOW | D_SP | D_SB)) != 0; }

uint32_t dsc_word_to_short(uint32_t w) {
  return (w & D_BL ? 1 : 0) | (w & D_RI ? 2 : 0) | (w & D_UL ? 4 : 0) | (w & D_TO ? 8 : 0);
}

}  // namespace dsc
