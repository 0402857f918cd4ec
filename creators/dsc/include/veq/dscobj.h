// Data section objects (object kind 83): the one codec of their bytes.
//
// A data section is a form: a grid of rows and columns with literal text
// (static fields) and input places (dynamic fields). These functions work on
// the object in MEMORY form, the byte order the object-file layer returns
// (com_pcds) and takes after com_pcwr: every word and long little-endian.
// Byte order is never converted here.
//
// Layout (every offset is counted from the object's first byte; names,
// option lists, items and areas begin on even offsets):
//   0   6 bytes  first six characters of the object name (no NUL when six)
//   6   word     total length of the object
//   8   word     date of the last write: year % 100 << 9 | month << 5 | day
//   10  word     flags: bit 0 "ae", bit 1 "dp" ('.' as decimal separator),
//                bit 3 "ea", bit 4 written by the creator; bits 8-15 the
//                version byte: bits 11-15 the version, bit 10 protected
//   12  byte     "pl"                    13  byte  update counter
//   14  byte     rows "ml" (1-200)       15  byte  columns "mc" (1-255)
//   16  byte     used rows               17  byte  used columns
//   18  word     offset of the screen stream (0: an empty form)
//   20  word     offset of the picture pool (0: none yet)
//   22  word     offset of the section option list (0: none)
//   24  long     section option mask: bit n-1 for section item n
//   28  word     offset of the field code area (older objects; 0: none)
//   30  word     number of dynamic fields
//   32  long     display word: bits 0-1 editing mode, 12-15 default static
//                decoration (to ul ri bl), 28-31 the same for fields
//   36  6 bytes  0
//   42  fix table: one 24-byte entry per field (field n at 42 + 24(n-1)):
//       0 word name offset, 2 word option list offset (0: none), 4 long
//       option mask (bit n-1: item n), 8 long flags (below), 12 word
//       maximum input length, 14 word picture length, 16 word minimum input
//       length, 18 word decoration (bits 0-3 short, 128: long in item 8),
//       20 word row, 22 word column of the first cell
//   var table: per field its name (NUL, padded even), then its option list
//   screen stream, picture pool (one NUL-ended string, padded even),
//   section option list, field code area.
// Field flags: bits 0-1 kind (0 numeric, 1 alphanumeric), 2 scope 2, 4 the
// picture echoes '*', 5 SHOWN (set: visible, the readers' sense; the
// creator's "hidden" is stored inverted), 6/7/13 auto_sdb 1/2/3, 8
// lr_adjust, 9 must_enter, 10 post_basic_exec, 11 signed picture, 12
// auto_eoi, 14 protection, 15 scope 1 or 2, 16-19 decimal places, 20-21
// decimal entry mode, 22-31 picture offset in the pool (numeric fields).
// Option list: word total length (itself included), then items: word item
// length (header included; next item at the length rounded up to even),
// byte item number, byte form, data.
// Screen stream codes: 0x00-0x0F short decoration (1 bl, 2 ri, 4 ul, 8 to);
// 0x15 + 4 bytes a long decoration, most significant byte first; 0x20-0x7F
// and 0xA0-0xFF a character; 0x81 n c n cells of c (c < 0x20: empty cells);
// 0x82-0x9B code - 0x80 blanks; 0x9C n dynamic field n, then a decoration
// code; 0x9E end of row; 0x9F end of stream; 0x80 and 0x9D are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dsc {

// Results. Errors of an object or a text carry the place where they were
// found (an object offset or a text line).
enum Code : int {
  DSC_OK = 0,
  DSC_EBAD = 1,         // object or text malformed
  DSC_ENOMEM = 51,      // allocation failed, nothing half-built
  DSC_EVERSION = 29,    // version byte outside 136-207: "ERR29OBJVERS"
  DSC_EMAXOBJ = 32,     // object would pass 64,512 bytes: "ERR32MAXOBJ"
  DSC_EEDITSTR = 34,    // rows and columns too large: "ERR34EDITSTR"
};

struct Error {
  int code = DSC_OK;
  uint32_t place = 0;  // object offset, or text line
  std::string what;
  explicit operator bool() const { return code != DSC_OK; }
};

// Header offsets.
inline constexpr uint32_t kHeadLen = 42;
inline constexpr uint32_t kEntryLen = 24;
inline constexpr uint32_t kMaxObject = 0xFC00;  // 64,512
inline constexpr uint8_t kVersionMin = 136, kVersionMax = 207;
enum HeadOff : uint32_t {
  H_LENGTH = 6, H_DATE = 8, H_FLAGS = 10, H_VERSION = 11, H_PL = 12, H_UPDATE = 13,
  H_ROWS = 14, H_COLS = 15, H_USEDROWS = 16, H_USEDCOLS = 17, H_STREAM = 18,
  H_PICTURES = 20, H_SECTOPTS = 22, H_SECTMASK = 24, H_CODEAREA = 28,
  H_FIELDS = 30, H_DISPLAY = 32,
};
enum EntryOff : uint32_t {
  F_NAME = 0, F_OPTS = 2, F_MASK = 4, F_FLAGS = 8, F_MAXIN = 12, F_PICLEN = 14,
  F_MININ = 16, F_DECO = 18, F_ROW = 20, F_COL = 22,
};
enum FieldFlag : uint32_t {
  FL_ALPHA = 0x1, FL_SCOPE2 = 0x4, FL_STAR = 0x10, FL_SHOWN = 0x20, FL_SDB1 = 0x40,
  FL_SDB2 = 0x80, FL_LRADJ = 0x100, FL_MUSTENTER = 0x200, FL_POSTEXEC = 0x400,
  FL_SIGNED = 0x800, FL_AUTOEOI = 0x1000, FL_SDB3 = 0x2000, FL_PROTECT = 0x4000,
  FL_SCOPE = 0x8000,
};

// Little-endian access to the memory form.
inline uint32_t rd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }
inline uint32_t rd32(const uint8_t *o, uint32_t off) { return rd16(o, off) | rd16(o, off + 2) << 16; }
inline void wr16(uint8_t *o, uint32_t off, uint32_t v) {
  o[off] = uint8_t(v);
  o[off + 1] = uint8_t(v >> 8);
}
inline void wr32(uint8_t *o, uint32_t off, uint32_t v) {
  wr16(o, off, v & 0xFFFF);
  wr16(o, off + 2, v >> 16);
}

// Checks every offset, length, name and option list of an object in memory
// form against its total length and the buffer: after a clean check the
// lookups below read only inside the object. Stream codes are checked by the
// decoder. The version byte must be 136-207 (DSC_EVERSION otherwise).
Error dsc_check(std::span<const uint8_t> obj);
// A version 17 object read for editing becomes 18; others are kept.
void dsc_raise_version(std::span<uint8_t> obj);

// Lookups on a checked object. Offsets are object offsets; 0 means none.
// Entry of field n (1 to the field count), else -1.
int32_t dsr_14_find_field_address(const uint8_t *obj, int n);
// 1-based number of the field with that name, 255 when none.
int dsr_15_find_field_index(const uint8_t *obj, const char *name);
// Item n of a field through its mask; 0 without a list, n > 32 or a clear bit.
uint32_t dsr_16_find_field_opts(const uint8_t *obj, int field, int n);
// Item n of a field by scanning its list (no mask test); 0 when absent.
uint32_t dsr_20_find_dd_opts(const uint8_t *obj, int field, int n);
// Section item n through the section mask; 0 when absent.
uint32_t dsr_23_find_sect_opts(const uint8_t *obj, int n);

// Line-drawing sets: bits 1 right, 2 left, 4 down, 8 up for single lines,
// times 0x100 for double lines; the table covers the characters '3' to 'Z'.
extern const std::array<uint16_t, 40> rez_ldctab;
uint16_t dsr_25_find_linedrawing_map(uint8_t ch);

// Decoration word of a cell (the window handler's drawing flags).
inline constexpr uint32_t D_BL = 1u << 25, D_TO = 1u << 26, D_TOSHOW = 1u << 27, D_RI = 1u << 28,
                          D_UL = 1u << 29, D_SP = 1u << 30, D_SB = 1u << 31;
inline constexpr uint32_t kLineDrawing = 0x13;  // character set code, bits 0-4
// The word of a short decoration (bits 1 bl, 2 ri, 4 ul, 8 to).
uint32_t dsc_short_to_word(uint32_t shortDeco);
// Whether a word needs a long decoration; else its short decoration.
bool dsc_is_long(uint32_t word);
uint32_t dsc_word_to_short(uint32_t word);

// The section edit structure (rez_ses): R + 1 rows of K + 1 cells, one spare
// row and column.
struct Cell {
  uint8_t ch = ' ';
  uint8_t field = 255;  // 0 static text, 1-254 a dynamic field, 255 empty
  uint32_t deco = 0;
  uint16_t ld = 0;      // line-drawing set
  bool empty() const { return field == 255; }
  bool operator==(const Cell &) const = default;
};
struct Line {
  int16_t redrawFrom = -1;
  int16_t redrawCount = 0;
};
struct Ses {
  uint16_t mode = 0;  // bits 0-1 of the display word
  int rows = 0, cols = 0;
  std::vector<Line> lines;  // rows + 1
  std::vector<Cell> cells;  // (rows + 1) * (cols + 1)
  Cell &at(int r, int c) { return cells[size_t(r) * size_t(cols + 1) + size_t(c)]; }
  const Cell &at(int r, int c) const { return cells[size_t(r) * size_t(cols + 1) + size_t(c)]; }
};
// The edit structure's size limit: 8R + 12(R+1)(K+1) + 24 below 65,536.
uint32_t dsc_editstr_size(int rows, int cols);
// Builds the edit structure of a checked object from its screen stream.
Error dsr_13_make_sect_edit_struct(std::span<const uint8_t> obj, Ses &ses);

// Section attribute values (rez_sattr): the section-wide settings.
struct Sattr {
  int pl = 0, ae = 0, dp = 0, ea = 0, ml = 0, mc = 0;
  int ddsri = 0, ddsul = 0, ddsto = 0, ddsbl = 0, dddri = 0, dddul = 0, dddto = 0, dddbl = 0;
  int sechm = 0;             // help mode character, the form byte of item 15
  std::string sechtext;      // section help (item 15)
  std::string secskref;      // section menu or soft-key reference (item 9)
};
// Field attribute values (rez_fattr), by their exchange names.
struct Fattr {
  int origin = 1;
  std::string ev_dial_str, bcr_fids;
  int must_enter = 0, min_in_len = 0, def_type = 0;
  std::string def_value, menu_ref;
  int scope = 0;
  bool pre = false, post = false;  // the field has pre- / post-Basic code
  int post_basic_exec = 0, hidden = 0, auto_eoi = 0, decimal_enter = 0, lr_adjust = 1;
  std::string guid_mess;
  int help_type = 0;
  std::string help_value;
  int dup_type = 0;
  std::string dup_value;
  int auto_sdb = 0, protection = 0, print_row = 0, print_column = 0;
  std::string prompt;
  uint32_t pro_deco = 0;
  std::string klass, comment, templ, updated;  // "class", "comment", "template", "updated"
};

// An object being edited: its bytes in memory form, the vector's size its
// allocation (at least the total length).
using Object = std::vector<uint8_t>;

// Writes the section attribute values into the header and rebuilds the
// section option list (items 9 and 15). DSC_EMAXOBJ leaves obj unchanged.
Error dsr_08_make_sect_head(Object &obj, const Sattr &sa);
// Makes room for one section option item of an even size at the end of the
// section option list (starting the list when there is none), moving a field
// code area up; the item's offset, or 0 when the object would pass 64,512
// bytes (obj unchanged).
uint32_t move_bas_rem(Object &obj, uint32_t size);
// Writes the field attribute values into a fix table entry: its option mask
// (rebuilt from the values) and flags. A numeric field's non-zero
// min_in_len is raised by 1, in fa too.
void dsr_05_make_fix_table_element(uint8_t *entry, Fattr &fa);
// A new section: the empty object (the 42-byte header and the stream byte
// 0x9F) with the section values applied, and the prototype fix table entries
// of new numeric and alphanumeric fields with the field values applied.
struct Prototypes {
  std::array<uint8_t, kEntryLen> ndf{}, adf{};
};
Error rez_i5_default_values(const Sattr &sa, const Fattr &fa, Object &obj, Prototypes &proto);

// The cross-reference table (rez_xrf): entries 1 to n are the dynamic fields
// in fix table order, the entries behind them names that the fields' value
// programs refer to and that are no fields (kind 255). The Basic code of a
// field is carried as its stored bytes.
struct XrfEntry {
  std::string name;
  uint8_t newNo = 0, savedNo = 0;
  uint8_t kind = 255, savedKind = 255;
  std::vector<uint8_t> pre, post;
};
struct Xrf {
  uint32_t firstName = 1;         // number of fields + 1
  std::vector<XrfEntry> entries;  // entry k at index k - 1
  XrfEntry &at(uint32_t k) { return entries[k - 1]; }
};
// The table of a checked object: its fields, then the names they refer to.
void dsc_xrf_from_object(const uint8_t *obj, Xrf &xrf);
// Drops the name entries and appends, for every field's items 3 and 6, the
// name of a '%' operand that is not yet in the table.
void dsr_22_adjust_cross_ref(const uint8_t *obj, Xrf &xrf);
// The reference kind of an entry: always 0 (no entry counts as referenced).
int dsr_24_get_ref_type(const Xrf &xrf, uint32_t entry);

// Value programs (items 3 and 6): one byte-code line holding one operand.
enum Token : uint8_t { T_PREV = 0x00, T_FIELD = 0x23, T_NAME = 0x25, T_LITERAL = 0x27, T_BUFFER = 0x33 };
struct ValueProgram {
  uint8_t token = T_LITERAL;
  std::string text;   // literal, buffer item or name
  uint8_t field = 0;  // T_FIELD: the field number
};
// The operand of item at off (3 or 6); false when the item is malformed.
bool dsc_read_value(const uint8_t *obj, uint32_t item, ValueProgram &vp);
// The whole item n (3 or 6) holding the operand.
std::vector<uint8_t> dsc_value_item(int n, const ValueProgram &vp);

// The make step: a new object from the grid and the old object's settings,
// field attributes, names and section options; the grid's fields renumbered
// 1 to n in the order of their first cells; the cross-reference table
// rebuilt. On an error (DSC_EMAXOBJ past 64,512 bytes, DSC_EBAD for a cell
// that cannot be stored) obj, ses and xrf are left unchanged.
Error dsm_c0_make_obj(Object &obj, Ses &ses, Xrf &xrf, const Prototypes &proto);

// The object to be filed: the fields' Basic code (the stored bytes of the
// cross-reference entries' pre and post code) put back as items 2 and 1 at
// the head of each field's option list. Past 64,512 bytes out gets total
// length 0 and the result is DSC_EMAXOBJ ("ERR32MAXOBJ").
Error rez_02_merge_basic(const Object &obj, const Xrf &xrf, Object &out);

}  // namespace dsc
