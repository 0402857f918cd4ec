// Internal interface of the object text forms (veq/asc_conv.h): the error
// reporter, the text output, the parse cursor and the lexical pieces shared
// by the TLV and the SDP forms, the compile and unparse steps of code items,
// and the calls of the compiler.
//
// Conventions: every routine returns 0 (or a compiler or unparser answer up
// to 3) on success, else the code it reported into the conversion record.
// A routine reports its own failure; its callers pass the code on without a
// second report.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "asc_core.h"
#include "veq/asc.h"
#include "veq/asc_conv.h"
#include "veq/bpa.h"
#include "veq/bpa_txt.h"
#include "veq/bind_fih.h"
#include "veq/bun.h"
#include "veq/kernel/clock.h"
#include "veq/sdp.h"

// ---------------------------------------------------------------------------
// Errors.

// The start of every conversion: the error of the last one is cleared and
// the module's common-library context opened when it is not yet; 51 with
// msg when it cannot be.
int asc_begin(ASC_CONV *cv, const char *msg);

// ---------------------------------------------------------------------------
// A TLV item read with explicit offsets (layout in veq/tlv.h).
struct AscItem {
  const uint8_t *p = nullptr;   // its first byte
  uint16_t type = 0;
  uint32_t len = 0;             // from its header: header, name and value
  bool named = false, constr = false;
  int dtype = 0, cls = 0, nid = 0;
  const char *name = nullptr;   // named items: NUL-terminated inside the item
  const uint8_t *value = nullptr;
  uint32_t vlen = 0;
  uint32_t step() const { return len + (len & 1); }  // to the next item
  bool deleted() const { return dtype == 5; }
};
// Reads the item at p of which room bytes are there: false when its header,
// its name or its length do not fit.
bool asc_tlvItem(const uint8_t *p, size_t room, AscItem *it);
// Whether the size bytes at p hold one sound TLV item: every item nested in
// it lies inside its constructor.
bool asc_tlvSound(const uint8_t *p, uint32_t size);

// ---------------------------------------------------------------------------
// Code items.

// What the text reader hands to the compiler for one code item.
struct AscCompileKind {
  int kind = BPA_KIND_SUBR;  // program kind of the compiler's keyword table
  int protect = 0;           // 1: comments are left out
  bool store = false;        // code of a routine goes to the stored byte order
};
// The program kind of a TLV code item by its name.
int asc_codeKind(const char *name);
// Whether the TLV item name of an object of type is a code item, and
// whether it is one of the procedures of a form.
bool asc_isCodeName(int type, const char *name);
bool asc_isProcedure(const char *name);

// A growing area of compiled code.
using AscCode = std::vector<uint8_t>;

// Compiles the routine source [src, srcEnd) into code (appended); the row of
// src is reported with a syntax error.
int asc_bspack(const AscCur &c, const char *src, const char *srcEnd, const AscCompileKind &k,
               AscCode &code, BPA_CTX *ctx, ASC_CONV *cv);
// Compiles the first line of [src, srcEnd) as one expression.
int asc_bxpack(const AscCur &c, const char *src, const char *srcEnd, const AscCompileKind &k,
               AscCode &code, BPA_CTX *ctx, ASC_CONV *cv);
// Writes a TLV code item's code behind its start tag: a line end and the
// code as ASCII-SDP text at depth + 1 (code of the older form wrapped into
// a graph program first).
int asc_wcode(AscOut &out, const AscItem &it, int type, int depth, BUN_CTX *ctx);
// Writes a line end and the routine's source lines.
int asc_bsunpack(const uint8_t *code, size_t n, AscOut &out, BUN_CTX *ctx);
// Writes a line end, the expression's text and a line end.
int asc_bxunpack(const uint8_t *code, size_t n, AscOut &out, BUN_CTX *ctx);

// Reads ASCII-SDP items from c.pos into the writable packet h up to an end
// tag at its first level (0) or the end of the text (3); open levels are
// closed at the end of the text. Code items are compiled with k and ctx
// (asc_sdpread with the converter's hooks).
int asc_asconv(AscCur &c, SDP_ADM *h, const AscCompileKind &k, BPA_CTX *ctx, ASC_CONV *cv);
// Writes the items of the packet item (checked already) at depth; code
// items through the unparser ctx (asc_sdpwrite with the converter's hooks).
int asc_saconv(const SDP_ITEM *item, int depth, AscOut &out, BUN_CTX *ctx);

// ---------------------------------------------------------------------------
// The compiler, called only through these (context last).
inline BPA_CTX *asc_bpa_open(int kind, uint16_t *status) {
  return bpa_open(nullptr, kind, status, nullptr, -1);
}
// With the field table of a data section and the type of !inp and !fid.
inline BPA_CTX *asc_bpa_open(int kind, uint16_t *status, const BPA_FIELD *fields, int32_t fieldType) {
  return bpa_open(nullptr, kind, status, fields, fieldType);
}
inline uint16_t asc_bpa_line(const char **cursor, uint8_t *line, BPA_CTX *ctx) {
  return bpa_line(cursor, line, ctx);
}
inline uint16_t asc_bpa_routine(const char *text, uint8_t *out, uint16_t *size, BPA_CTX *ctx) {
  return bpa_routine(text, out, size, ctx);
}
inline uint16_t asc_bpa_expr(const char **cursor, const char *end, int flags, int *type,
                             uint8_t *out, uint16_t *outLen, BPA_CTX *ctx) {
  return bpa_expr(cursor, end, flags, type, out, outLen, ctx);
}
inline void asc_bpa_remrem(int flag, BPA_CTX *ctx) { bpa_remrem(flag, ctx); }
inline int asc_bpa_call_hook(BPA_CTX *ctx, int kind, int code, char *text, char *end) {
  return bpa_call_hook(ctx, kind, code, text, end);
}

// ---------------------------------------------------------------------------
// Data sections (object type 'S'): the object in memory order (layout in
// asc_ds2t.cpp) and its TLV form.
constexpr uint32_t ASC_DS_HEAD = 42;     // header bytes
constexpr uint32_t ASC_DS_ENTRY = 24;    // bytes of a field table entry
constexpr int ASC_DS_FIELDS = 128;       // fields of the field-name table
constexpr size_t ASC_DS_NAMELEN = 30;    // characters of a field name
constexpr uint16_t ASC_DS_FORM = 0xD464;  // constructor of the TLV form
// Code items of the form: compiled code (as the object is read), or the
// source lines of a text read (Nid 0); ASCII-SDP text read (Nid 1).
constexpr uint16_t ASC_DS_CODE = 0xC900;
constexpr uint16_t ASC_DS_SDPTEXT = 0xC901;
constexpr const char *ASC_M_FIELDS = "too many fields";
constexpr const char *ASC_M_FIELDNAME = "field name too long";

inline uint16_t asc_le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t asc_le32(const uint8_t *p) { return uint32_t(asc_le16(p)) | uint32_t(asc_le16(p + 2)) << 16; }
inline void asc_putle16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void asc_putle32(uint8_t *p, uint32_t v) {
  asc_putle16(p, v);
  asc_putle16(p + 2, v >> 16);
}

// A data section object being read: every access is checked against the
// object's total length.
struct AscDs {
  const uint8_t *p = nullptr;
  uint32_t len = 0;  // the total length (at offset 6), at most the bytes given
  uint32_t count = 0;  // fields

  // Takes the object when its header, total length and field table fit the
  // size bytes at obj (else false).
  bool open(const uint8_t *obj, uint32_t size);
  bool inside(uint64_t off, uint64_t n) const { return off + n <= len; }
  const uint8_t *entry(uint32_t n) const { return p + ASC_DS_HEAD + ASC_DS_ENTRY * (n - 1); }
  // Field n's name (1-based); null for no such field or a name that does
  // not end inside the object.
  const char *name(uint32_t n) const;
  uint16_t el(uint32_t n) const { return n >= 1 && n <= count ? asc_le16(entry(n) + 14) : 0; }
};

// The fields of a section being packed, in field table order.
struct AscDsField {
  std::string name;
  uint16_t el = 0;
};

// The field table of a section being packed, for the compiler: the names
// and types of its fields, ended by a null name.
struct AscDsTable {
  struct Name {
    std::string name;
    int32_t type;  // 0 numeric (the field has a picture), 1 alpha
  };
  std::vector<Name> names;
  std::vector<BPA_FIELD> fields;
};
// Counts the fields of the "df" constructor (each a named constructor)
// and builds their table; 90 for more than 128 fields, a name longer than
// 30 characters, or an item that is no field.
int asc_count_dyn_field(const AscItem &df, std::vector<AscItem> *fields, AscDsTable *table, ASC_CONV *cv);

// The object I/O of the converter: the handler's read and write and the
// clock of the pause before the second try on a locked object; tests put
// their own in.
struct AscObjIo {
  int (*read)(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) = fih_Read;
  int (*write)(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) = fih_Write;
  veq::kernel::clock *clock = &veq::kernel::system_clock();
};
AscObjIo &asc_objio();

// Field-name table: the names of the current object's fields, filled at the
// start of every object-to-text conversion; asc_windfname(n) gives name n
// (1-based, null for none) to the unparser.
void asc_sdftab(const std::vector<std::string> &names);
const char *asc_windfname(int n);

// Unpacks the static text that starts at packed (end: the object's end)
// into text, field references as 0x9C, the name and ';'; the end byte 0x9F
// ends it and is copied. 90 for a byte 0x80 or 0x9D, a reference to no
// field, or a text that runs past end.
int asc_upstat(const uint8_t *packed, const uint8_t *end, const AscDs &ds, std::string *text, ASC_CONV *cv);
// Packs the static text sf (the item's n bytes) behind the end of obj, which
// holds the header (rows and columns at 14 and 15) and grows; the rows and
// the widest row go to 16 and 17, and obj ends even. 90 with the message.
int asc_pkstat(const uint8_t *sf, size_t n, const std::vector<AscDsField> &fields, std::vector<uint8_t> &obj,
               ASC_CONV *cv);
