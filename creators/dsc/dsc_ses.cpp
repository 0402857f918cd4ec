// Screen-stream decoder: the section edit structure (the creator's grid) from
// the screen stream of a checked object. Stream codes in veq/dscobj.h.
#include <cstring>

#include "veq/dscobj.h"

namespace dsc {

uint32_t dsc_editstr_size(int rows, int cols) {
  return 8u * uint32_t(rows) + 12u * uint32_t(rows + 1) * uint32_t(cols + 1) + 24u;
}

namespace {

class Decoder {
 public:
  Decoder(const uint8_t *o, Ses &ses) : o_(o), s_(ses), total_(rd16(o, H_LENGTH)) {}

  Error run() {
    uint32_t pos = rd16(o_, H_STREAM);
    if (!pos) return {};  // no stream: an empty form
    uint32_t fields = rd16(o_, H_FIELDS), seen = 0;
    for (;;) {
      if (pos >= total_) return bad(pos, "screen stream without its end code 0x9F");
      uint8_t c = o_[pos++];
      if (c <= 0x0F) {
        deco_ = dsc_short_to_word(c);
      } else if (c == 0x15) {
        if (pos + 4 > total_) return bad(pos - 1, "long decoration cut short");
        deco_ = uint32_t(o_[pos]) << 24 | uint32_t(o_[pos + 1]) << 16 | uint32_t(o_[pos + 2]) << 8 | o_[pos + 3];
        pos += 4;
      } else if (c < 0x20) {
        return bad(pos - 1, "unknown screen stream code");
      } else if (c < 0x80 || c >= 0xA0) {
        if (Error e = put(pos - 1, 1, Cell{c, 0, deco_, 0})) return e;
      } else if (c == 0x81) {
        if (pos + 2 > total_) return bad(pos - 1, "repeat code cut short");
        uint8_t n = o_[pos], ch = o_[pos + 1];
        Cell cell = ch < 0x20 ? Cell{} : Cell{ch, 0, deco_, 0};
        if (Error e = put(pos - 1, n, cell)) return e;
        pos += 2;
      } else if (c >= 0x82 && c <= 0x9B) {
        if (Error e = put(pos - 1, c - 0x80u, Cell{' ', 0, deco_, 0})) return e;
      } else if (c == 0x9C) {
        if (pos >= total_) return bad(pos - 1, "field code cut short");
        uint8_t n = o_[pos++];
        if (n < 1 || n > fields) return bad(pos - 2, "field number beyond the field count");
        if (++seen > fields) return bad(pos - 2, "more fields in the stream than entries");
        if (Error e = field(pos - 2, n, seen)) return e;
      } else if (c == 0x9E) {
        if (row_ >= s_.rows) return bad(pos - 1, "row past \"ml\"");
        ++row_;
        col_ = 0;
      } else if (c == 0x9F) {
        return {};
      }  // 0x80 and 0x9D are skipped
    }
  }

 private:
  static Error bad(uint32_t place, const char *what) { return Error{DSC_EBAD, place, what}; }

  // n cells at the current place.
  Error put(uint32_t place, uint32_t n, Cell cell) {
    if (row_ >= s_.rows || col_ + n > uint32_t(s_.cols)) return bad(place, "cell past \"ml\" or \"mc\"");
    if (cell.deco && (cell.deco & 0x1F) == kLineDrawing) cell.ld = dsr_25_find_linedrawing_map(cell.ch);
    for (uint32_t k = 0; k < n; ++k) s_.at(row_, int(col_++)) = cell;
    return {};
  }

  // Field n drawn from the k-th fix table entry.
  Error field(uint32_t place, uint8_t n, uint32_t k) {
    uint32_t e = kHeadLen + kEntryLen * (k - 1);
    uint32_t len = rd16(o_, e + F_PICLEN), flags = rd32(o_, e + F_FLAGS), deco;
    if (rd16(o_, e + F_DECO) == 128) {
      uint32_t item = dsr_16_find_field_opts(o_, int(k), 8);
      if (!item || rd16(o_, item) < 8) return bad(e + F_DECO, "long field decoration without its item 8");
      deco = rd32(o_, item + 4);
    } else {
      deco = dsc_short_to_word(rd16(o_, e + F_DECO) & 0xF);
    }
    if (row_ >= s_.rows || col_ + len > uint32_t(s_.cols)) return bad(place, "field past \"ml\" or \"mc\"");
    const uint8_t *pic = nullptr;
    if ((flags & 3) != FL_ALPHA) {
      uint32_t pool = rd16(o_, H_PICTURES), off = flags >> 22;
      if (!pool || pool + off + len > total_) return bad(e + F_FLAGS, "picture offset past the pool");
      pic = o_ + pool + off;
    }
    for (uint32_t i = 0; i < len; ++i) {
      uint8_t ch = pic ? pic[i] : flags & FL_STAR ? '*' : 'X';
      Cell cell{ch, n, deco, 0};
      if ((deco & 0x1F) == kLineDrawing) cell.ld = dsr_25_find_linedrawing_map(ch);
      s_.at(row_, int(col_++)) = cell;
    }
    return {};
  }

  const uint8_t *o_;
  Ses &s_;
  uint32_t total_;
  uint32_t deco_ = 0;
  int row_ = 0;
  uint32_t col_ = 0;
};

}  // namespace

Error dsr_13_make_sect_edit_struct(std::span<const uint8_t> obj, Ses &ses) {
  if (Error e = dsc_check(obj)) return e;
  const uint8_t *o = obj.data();
  int rows = o[H_ROWS], cols = o[H_COLS];
  if (rows < 1 || rows > 200 || cols < 1) return Error{DSC_EBAD, H_ROWS, "rows or columns out of range"};
  if (dsc_editstr_size(rows, cols) >= 65536) return Error{DSC_EEDITSTR, H_ROWS, "ERR34EDITSTR"};
  // The grid numbers fields 1 to 127 and its cross references hold names of
  // up to 30 characters.
  uint32_t fields = rd16(o, H_FIELDS);
  if (fields > 127) return Error{DSC_EBAD, H_FIELDS, "more than 127 fields"};
  for (uint32_t k = 0; k < fields; ++k) {
    uint32_t name = rd16(o, kHeadLen + kEntryLen * k + F_NAME);
    if (strlen(reinterpret_cast<const char *>(o) + name) > 30) return Error{DSC_EBAD, name, "field name over 30 characters"};
  }
  Ses fresh;
  fresh.mode = uint16_t(rd32(o, H_DISPLAY) & 3);
  fresh.rows = rows;
  fresh.cols = cols;
  fresh.lines.assign(size_t(rows) + 1, Line{});
  fresh.cells.assign(size_t(rows + 1) * size_t(cols + 1), Cell{});
  if (Error e = Decoder(o, fresh).run()) return e;
  ses = std::move(fresh);
  return {};
}

}  // namespace dsc
