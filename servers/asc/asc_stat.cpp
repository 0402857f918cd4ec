// Static text of a data section (the form's fixed text with the places of
// its fields): unpacked into the "sf" item of the TLV form (asc_upstat) and
// packed back into the object (asc_pkstat).
//
// Packed static text, byte by byte:
//   0x00-0x0F            itself (a decoration code)
//   0x10-0x1F            a group of (byte & 0x0F) bytes, this one included,
//                        copied as they are (at least the byte itself)
//   0x20-0x7F, 0xA0-0xFF itself
//   0x81 n c             n times c; c 0 is the pad character
//   0x82-0x9B            (byte - 0x80) blanks
//   0x9C n               data field n; unpacked as 0x9C, its name and ';'
//   0x9E                 end of a row
//   0x9F                 end of the text
//   0x80, 0x9D           not allowed
// The pad character is 0x80, or a blank when ASC_PAD_CHR holds "space" in
// any case. Packing turns blank runs of 2 to 27 into 0x82-0x9B (longer ones
// into 0x9B codes first), runs of four or more equal characters, and every
// run of 0x80, into 0x81 codes of at most 255, and counts the rows and the
// widest row, which must fit the section's rows (byte 14) and columns (byte
// 15).
#include <strings.h>

#include <algorithm>
#include <new>

#include "asc_int.h"
#include "veq/bind_env.h"

namespace {

constexpr uint8_t kRun = 0x81, kField = 0x9C, kRowEnd = 0x9E, kEnd = 0x9F;
constexpr uint8_t kPad = 0x80;
constexpr const char *kBadChar = "unknowed static field character";
constexpr const char *kNoEnd = "static field pack error";
constexpr const char *kNoField = "unknown field in static fields";

char padChar() {
  const char *v = com_genv("ASC_PAD_CHR");
  return v && strcasecmp(v, "space") == 0 ? ' ' : char(kPad);
}

size_t group(uint8_t b) { return std::max<size_t>(1, b & 0x0F); }

}  // namespace

int asc_upstat(const uint8_t *p, const uint8_t *end, const AscDs &ds, std::string *text, ASC_CONV *cv) {
  try {
    const char pad = padChar();
    text->clear();
    while (p < end) {
      const uint8_t b = *p;
      if (b < 0x10 || (b >= 0x20 && b < 0x80) || b >= 0xA0) {
        *text += char(b);
        ++p;
      } else if (b < 0x20) {
        const size_t n = group(b);
        if (size_t(end - p) < n) break;
        text->append(reinterpret_cast<const char *>(p), n);
        p += n;
      } else if (b == kRun) {
        if (end - p < 3) break;
        text->append(p[1], p[2] ? char(p[2]) : pad);
        p += 3;
      } else if (b >= 0x82 && b <= 0x9B) {
        text->append(b - 0x80u, ' ');
        ++p;
      } else if (b == kField) {
        if (end - p < 2) break;
        const char *name = ds.name(p[1]);
        if (!name) return asc_conv_err(cv, 90, kNoField);
        *text += char(kField);
        *text += name;
        *text += ';';
        p += 2;
      } else if (b == kRowEnd) {
        *text += char(b);
        ++p;
      } else if (b == kEnd) {
        *text += char(b);
        return 0;
      } else {
        return asc_conv_err(cv, 90, kBadChar);
      }
    }
    return asc_conv_err(cv, 90, kNoEnd);
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "com_remem_error");
  }
}

int asc_pkstat(const uint8_t *sf, size_t n, const std::vector<AscDsField> &fields, std::vector<uint8_t> &obj,
               ASC_CONV *cv) {
  size_t i = 0, width = 0, widest = 0, rows = 1;
  auto out = [&obj](uint8_t b) { obj.push_back(b); };
  // The length of the run of byte b from i.
  auto run = [&](uint8_t b) {
    size_t r = 1;
    while (i + r < n && sf[i + r] == b) ++r;
    return r;
  };
  for (;;) {
    if (i >= n) return asc_conv_err(cv, 90, kNoEnd);
    const uint8_t b = sf[i];
    if (b < 0x10) {
      out(b);
      ++i;
    } else if (b < 0x20) {
      const size_t g = group(b);
      if (n - i < g) return asc_conv_err(cv, 90, kNoEnd);
      obj.insert(obj.end(), sf + i, sf + i + g);
      i += g;
    } else if (b == ' ') {
      size_t r = run(b);
      i += r;
      width += r;
      for (; r > 27; r -= 27) out(0x9B);
      out(r == 1 ? ' ' : uint8_t(0x80 + r));
    } else if (b == kField) {
      const uint8_t *semi = static_cast<const uint8_t *>(std::memchr(sf + i + 1, ';', n - i - 1));
      if (!semi) return asc_conv_err(cv, 90, kNoField);
      const std::string name(reinterpret_cast<const char *>(sf + i + 1), size_t(semi - sf - i - 1));
      const auto f = std::find_if(fields.begin(), fields.end(), [&](const AscDsField &x) { return x.name == name; });
      if (f == fields.end()) return asc_conv_err(cv, 90, kNoField);
      out(kField);
      out(uint8_t(f - fields.begin() + 1));
      width += f->el;
      i = size_t(semi - sf) + 1;
    } else if (b == kRowEnd) {
      out(b);
      ++rows;
      widest = std::max(widest, width);
      width = 0;
      ++i;
    } else if (b == kEnd) {
      out(b);
      widest = std::max(widest, width);
      break;
    } else if (b > kPad && b < 0xA0) {
      return asc_conv_err(cv, 90, kBadChar);
    } else {  // a character, 0x80 standing for the pad character
      size_t r = run(b);
      i += r;
      width += r;
      if (b != kPad && r <= 3) {
        obj.insert(obj.end(), r, b);
        continue;
      }
      for (; r; r -= std::min<size_t>(r, 255)) {
        out(kRun);
        out(uint8_t(std::min<size_t>(r, 255)));
        out(b == kPad ? 0 : b);
      }
    }
  }
  if (rows > obj[14]) return asc_conv_err(cv, 90, "too many rows in static fields");
  if (widest > obj[15]) return asc_conv_err(cv, 90, "too many columns in static fields");
  obj[16] = uint8_t(rows);
  obj[17] = uint8_t(widest);
  if (obj.size() & 1) obj.push_back(0);
  return 0;
}
