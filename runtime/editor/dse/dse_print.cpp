// Data section printing (veq/dse_print.h): the form as print lines of the
// print server's unit format, from the section's screen image with the
// fields' values in place, or only the fields that carry a print position.
// Lines grow as they are written: attribute codes, line-drawing set changes
// and print positions from the object never write past them.
#include "veq/dse_print.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tlv.h"
#include "veq/dse.h"

namespace {

uint32_t printRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }
uint32_t printRd32(const uint8_t *o, uint32_t off) { return printRd16(o, off) | printRd16(o, off + 2) << 16; }

DSE_SR *printRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

constexpr uint32_t kPrintHead = 42, kPrintEntry = 24;
constexpr char kSet1[] = "@3ZCYDA?4BESTUFVG=P76RW>O85QX";
constexpr char kSet2[] = "H:IL<MJ;9KN";
constexpr uint8_t kOn = 30, kOff = 29;

// The values and the attribute table of a section: the values buffer for
// the section in hand, else its stored copy opened for the call.
struct PrintValues {
  TLV_ADM *values = nullptr;
  const uint8_t *tab = nullptr;
  uint32_t tabLen = 0;
  TLV_ADM *opened = nullptr;
  explicit PrintValues(SSM_SD *sd) {
    DSE_SR *sr = printRecord(sd);
    if (sr == nullptr || dse_cur == nullptr) return;
    if (sd == dse_cur->sect && (sr->flags & DSE_SRF_INHAND) != 0) {
      values = dse_cur->values;
    } else if (sr->saved != nullptr && sr->saved_len > 0) {
      opened = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
      values = opened;
    }
    if (values == nullptr) return;
    if (const TLV_ITEMREF *r = tlv_sitem(values, DSE_FATYPE, DSE_FANAME); r != nullptr) {
      tab = r->value;
      tabLen = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
    }
  }
  ~PrintValues() {
    if (opened != nullptr) tlv_close(opened);
  }
  PrintValues(const PrintValues &) = delete;
  PrintValues &operator=(const PrintValues &) = delete;
  const uint8_t *entry(int no) const {
    return tab != nullptr && no > 0 && 4 + static_cast<uint32_t>(no) * kPrintEntry <= tabLen ? tab + 4 + (no - 1) * kPrintEntry
                                                                                        : nullptr;
  }
};

// One print line with its attribute word and line-drawing set.
struct Printer {
  std::string line;
  uint32_t word = 1;
  int set = 1;
  int visible = 0;  // characters written on the line (codes not counted)
  bool content = false;

  void character(char c) {
    line.push_back(c);
    ++visible;
    content = true;
  }
};

// The attribute word that attribute flags 0 to 15 give.
uint32_t flagWord(int flags) {
  uint32_t w = 0;
  if (flags & 1) w |= 1u << 25;
  if (flags & 2) w |= 1u << 28;
  if (flags & 4) w |= 1u << 29;
  if (flags & 8) w |= 1u << 26;
  return w;
}

// Writes the codes of the bits that change from old to now.
void changes(uint32_t old, uint32_t now, std::string &out) {
  static const struct {
    int bit;
    char code;
  } kCodes[] = {{31, '3'}, {30, '"'}, {29, '1'}, {26, ' '}, {25, ':'}, {28, ';'}};
  for (const auto &c : kCodes) {
    const uint32_t m = 1u << c.bit;
    if (((old ^ now) & m) == 0) continue;
    out.push_back(static_cast<char>((now & m) != 0 ? kOn : kOff));
    out.push_back(c.code);
  }
}

bool lineDrawing(uint32_t word) { return (word & 0x1F) == 0x13; }

// Appends text (with its zero) to the unit item written last.
bool append(TLV_ADM *buf, const std::string &text) {
  return tlv_wad(buf, static_cast<int32_t>(text.size() + 1), text.c_str()) != nullptr;
}

// Closes a line: the first line-drawing set again, the end of line.
bool closeLine(TLV_ADM *buf, std::string &line, int &set) {
  dse_pldch(0, &set, line);
  line.append(reinterpret_cast<const char *>(dse_hel), sizeof dse_hel);
  const bool ok = append(buf, line);
  line.clear();
  return ok;
}

// The field's value formatted by its mask, as wide as the field (blanks
// for a value that cannot be formatted).
std::string formatted(SSM_SD *sd, const PrintValues &pv, int no) {
  const DSE_SR *sr = printRecord(sd);
  const uint32_t fd = kPrintHead + static_cast<uint32_t>(no - 1) * kPrintEntry;
  const uint16_t width = static_cast<uint16_t>(printRd16(sr->obj, fd + 14));
  const uint8_t *fa = pv.entry(no);
  std::string text;
  if (fa != nullptr && pv.values != nullptr && width > 0) {
    const uint32_t maskOff = printRd16(fa, DSE_FA_MASK);
    const bool maskInside = maskOff == 0 || 4 + (no - 1) * kPrintEntry + maskOff + width <= pv.tabLen;
    const char *name = reinterpret_cast<const char *>(sr->obj + printRd16(sr->obj, fd));
    const TLV_ITEMREF *r = tlv_sitem(pv.values, (sr->obj[fd + 8] & 3) == 0 ? TLV_NUMBER : TLV_TEXT, name);
    if (r != nullptr && maskInside) {
      std::vector<char> out(static_cast<size_t>(width) + 16, 0);
      if (dse_efld(out.data(), sd, fd, r->item, fa) > 0) text.assign(out.data(), strnlen(out.data(), out.size()));
    }
  }
  text.resize(width, ' ');
  return text;
}

// A field at the printer's position: its attribute, then its value (blanks
// under attribute 1 when the object prints values blank).
void printField(SSM_SD *sd, const PrintValues &pv, int no, Printer &p) {
  const DSE_SR *sr = printRecord(sd);
  const uint8_t *fa = pv.entry(no);
  std::string text = formatted(sd, pv, no);
  uint32_t attr = fa != nullptr ? printRd32(fa, DSE_FA_ATTR) : 1;
  if ((sr->obj[10] & 8) != 0) {
    text.assign(text.size(), ' ');
    attr = 1;
  }
  uint8_t be[4] = {static_cast<uint8_t>(attr >> 24), static_cast<uint8_t>(attr >> 16), static_cast<uint8_t>(attr >> 8),
                   static_cast<uint8_t>(attr)};
  dse_pattr(&p.word, 0x80, be, 4, p.line);
  for (const char c : text) p.character(c);
}

}  // namespace

extern "C" {

const uint8_t dse_hel[3] = {31, '5', 10};

void dse_sort(uint8_t *list) {
  if (list == nullptr) return;
  size_t n = 0;
  while (printRd16(list, static_cast<uint32_t>(n * 4)) != 0) ++n;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (list[j * 4 + 2] < list[i * 4 + 2]) std::swap_ranges(list + j * 4, list + j * 4 + 4, list + i * 4);
    }
  }
}

}  // extern "C"

void dse_pattr(uint32_t *word, int flags, const uint8_t *params, int count, std::string &out) {
  if (word == nullptr) return;
  uint32_t now = 0;
  if ((flags & 0x80) != 0) {
    for (int i = 0; i < std::min(count, 4); ++i) now = now << 8 | (params != nullptr ? params[i] : 0);
  } else {
    now = flagWord(flags & 0x0F);
  }
  changes(*word, now, out);
  *word = now;
}

void dse_pldch(int code, int *set, std::string &out) {
  if (set == nullptr) return;
  if (code == 0) {
    if (*set == 2) {
      out.push_back(static_cast<char>(kOff));
      out.push_back('8');
    }
    *set = 1;
    return;
  }
  const char *cur = *set == 1 ? kSet1 : kSet2, *other = *set == 1 ? kSet2 : kSet1;
  if (const char *f = std::strchr(cur, code); f != nullptr && code != 0) {
    out.push_back(static_cast<char>(128 + (f - cur)));
    return;
  }
  if (const char *f = std::strchr(other, code); f != nullptr) {
    out.push_back(static_cast<char>(*set == 1 ? kOn : kOff));
    out.push_back('8');
    *set = *set == 1 ? 2 : 1;
    out.push_back(static_cast<char>(128 + (f - other)));
    return;
  }
  out.push_back(' ');
}

extern "C" {

int dse_psect(SSM_SD *sd, TLV_ADM *buf) {
  DSE_SR *sr = printRecord(sd);
  if (sr == nullptr || sr->obj == nullptr) return 20;
  if (buf == nullptr) return 51;
  const uint8_t *o = sr->obj;
  const uint32_t len = sr->obj_len;
  const int rows = o[14];
  if (rows == 0 || sd->rows == 0) return 0;
  const uint32_t nFields = printRd16(o, 30);
  const PrintValues pv(sd);
  Printer p;
  int row = 0;
  bool ok = true;
  auto put = [&](uint8_t c) {
    if (lineDrawing(p.word)) {
      dse_pldch(c, &p.set, p.line);
      ++p.visible;
      p.content = true;
    } else {
      p.character(static_cast<char>(c));
    }
  };
  auto close = [&] {
    ok = closeLine(buf, p.line, p.set) && ok;
    p.visible = 0;
    p.content = false;
  };
  uint32_t at = printRd16(o, 18);
  bool ended = false;
  while (at != 0 && at < len && row < rows && ok) {
    const uint8_t c = o[at++];
    if (c == 0x9F) {
      close();
      ended = true;
      break;
    }
    if (c == 0x9E) {
      close();
      ++row;
    } else if (c < 0x10) {
      dse_pattr(&p.word, c, nullptr, 0, p.line);
    } else if (c < 0x20) {
      const int n = (c & 0x0F) - 1;
      if (n > 0 && at + static_cast<uint32_t>(n) > len) break;
      dse_pattr(&p.word, 0x80, o + at, std::max(n, 0), p.line);
      if (n > 0) at += static_cast<uint32_t>(n);
    } else if (c == 0x80 || c == 0x9D) {
      // nothing
    } else if (c == 0x81) {
      if (at + 2 > len) break;
      const uint8_t n = o[at], ch = o[at + 1];
      at += 2;
      for (int i = 0; i < n; ++i) put(ch < 0x20 ? ' ' : ch);
    } else if (c >= 0x82 && c <= 0x9B) {
      for (int i = 0; i < c - 0x80; ++i) p.character(' ');
    } else if (c == 0x9C) {
      if (at + 1 > len) break;
      const uint32_t no = o[at++];
      if (no >= 1 && no <= nFields) printField(sd, pv, static_cast<int>(no), p);
    } else {
      put(c);
    }
  }
  if (ok && !ended && (p.content || !p.line.empty())) close();
  return ok ? 0 : 51;
}

int dse_pdynf(SSM_SD *sd, TLV_ADM *buf) {
  DSE_SR *sr = printRecord(sd);
  if (sr == nullptr || sr->obj == nullptr) return 20;
  if (buf == nullptr) return 51;
  const uint8_t *o = sr->obj;
  const uint32_t nFields = printRd16(o, 30);
  if (nFields == 0) return 11;
  // The fields with a print position (option 7: line at 4, column at 5).
  std::vector<uint8_t> list;
  for (uint32_t i = 1; i <= nFields; ++i) {
    const uint8_t *opt = dse_dfo_g(sd, kPrintHead + (i - 1) * kPrintEntry, 7);
    if (opt == nullptr || printRd16(opt, 0) < 6) continue;
    list.insert(list.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), opt[4], opt[5]});
  }
  list.insert(list.end(), {0, 0, 0, 0});
  dse_sort(list.data());
  const PrintValues pv(sd);
  Printer p;
  int current = 1;
  bool ok = true;
  for (size_t k = 0; printRd16(list.data(), static_cast<uint32_t>(k * 4)) != 0 && ok; ++k) {
    const int no = static_cast<int>(printRd16(list.data(), static_cast<uint32_t>(k * 4)));
    const int line = list[k * 4 + 2], col = list[k * 4 + 3];
    if (line > current) {
      if (p.content) ok = append(buf, p.line) && ok;
      for (int l = current; l < line && ok; ++l)
        ok = append(buf, std::string(reinterpret_cast<const char *>(dse_hel), sizeof dse_hel));
      p.line.clear();
      p.visible = 0;
      p.content = false;
      current = line;
    }
    while (p.visible < col - 1) p.character(' ');
    printField(sd, pv, no, p);
  }
  if (ok && p.content) ok = append(buf, p.line + std::string(reinterpret_cast<const char *>(dse_hel), sizeof dse_hel));
  return ok ? 0 : 51;
}

}  // extern "C"
