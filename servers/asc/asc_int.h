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

#include "veq/asc.h"
#include "veq/asc_conv.h"
#include "veq/bpa.h"
#include "veq/bpa_txt.h"
#include "veq/bun.h"
#include "veq/sdp.h"

// ---------------------------------------------------------------------------
// Limits of the text forms.
constexpr size_t ASC_TAG_MAX = 89;       // characters between '<' and '>'
constexpr size_t ASC_NAME_MAX = 34;      // a name read from a start tag
constexpr size_t ASC_QNAME_MAX = 59;     // a name written, after quoting
constexpr size_t ASC_NID_MAX = 9;        // characters of a Nid read
constexpr size_t ASC_INVCID_MAX = 119;   // input version-control id
constexpr size_t ASC_OUTVCID_MAX = 79;   // output version-control id
constexpr uint32_t ASC_TEXT_START = 8192;
constexpr int ASC_LINE_DEFAULT = 78, ASC_LINE_LIMIT = 1000;
constexpr int ASC_TAB_DEFAULT = 8, ASC_TAB_LIMIT = 25;
constexpr const char *ASC_VCID_LINE = "# Version Control id:= ";

// Messages of the readers that report a refused input text beyond the
// ones the converter shares with its clients.
constexpr const char *ASC_M_NAMELEN = "name too long";
constexpr const char *ASC_M_NIDLEN = "nid too long";
constexpr const char *ASC_M_ESCAPE = "illegal escape in data";

// ---------------------------------------------------------------------------
// Errors.

// Reports code rc with msg (null: the code alone), the detail ext and the
// row of position at in the text of cur (null: no row); returns rc.
struct AscCur;
// The start of every conversion: the error of the last one is cleared and
// the module's common-library context opened when it is not yet; 51 with
// msg when it cannot be.
int asc_begin(ASC_CONV *cv, const char *msg);
int asc_conv_err(ASC_CONV *cv, int rc, const char *msg, const AscCur *cur = nullptr,
                 const char *at = nullptr, long ext = 0);
int asc_conv_err(ASC_CONV *cv, int rc, const std::string &msg, const AscCur *cur = nullptr,
                 const char *at = nullptr, long ext = 0);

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
// Text output: a text appender whose failures are reported as
// "com_remem error" (51).
struct AscOut {
  BPA_TXT t{};
  ASC_CONV *cv = nullptr;

  // Opens the text with the line and tab widths of the environment
  // (ASC_LINE_LEN, ASC_TAB_LEN); 51 "memory alloc error".
  int open(ASC_CONV *conv);
  ~AscOut() { bpa_txt_close(&t); }
  int put(const void *bytes, size_t n);
  int put(const char *s) { return put(s, std::strlen(s)); }
  int put(const std::string &s) { return put(s.data(), s.size()); }
  int ch(char c);
  int tabs(int depth);
  int tag(const SDP_ITEM *item, int which);
  // The three header lines of the output version-control id, when set.
  int header();
  // Columns of the text behind the last line end (a TAB counts tabWidth).
  size_t column() const;
  // Hands the text over (free()).
  int take(char **text, uint32_t *length);
};

// Writes one value (asc_pbuf): octets (data type 4) or a text; sf: the
// static-text item of a data section, whose bytes 0x9E are line ends.
int asc_pbuf(AscOut &out, const uint8_t *value, size_t n, bool octets, bool sf);

// ---------------------------------------------------------------------------
// Parse cursor and lexical pieces.
struct AscCur {
  AscCur() = default;
  AscCur(const char *t, uint32_t length) : text(t), pos(t), end(t + length) {}
  const char *text = nullptr;  // the whole text
  const char *body = nullptr;  // behind the header lines: rows count from here
  const char *pos = nullptr;   // current position
  const char *end = nullptr;   // end of the text
  int row(const char *at) const;
};

// A tag found by asc_gtag: [lt, gt] from '<' to '>'.
struct AscTag {
  const char *lt = nullptr;
  const char *gt = nullptr;
  bool closing() const { return lt[1] == '/'; }
  size_t inner() const { return size_t(gt - lt - 1); }
};

// Skips the header lines at the start of the text and takes the input
// version-control id; the cursor stands on the body. 90 (no message) for a
// header line without its line end.
int asc_header(AscCur &c, ASC_CONV *cv);
// The next tag at a line start from c.pos: 0, 3 when no '<' is left, 90.
int asc_gtag(AscCur &c, AscTag *tag, ASC_CONV *cv);
// The next '<' at a line start in [from, c.end), or c.end.
const char *asc_nextLineTag(const AscCur &c, const char *from);
// The source text of a code item whose start tag ends at c.pos: from behind
// the line end that follows the tag to the line end before the next tag at
// a line start (included); c.pos moves to the start of that tag's line.
void asc_codeText(AscCur &c, const char **src, const char **srcEnd);
// Reads the value that starts at c.pos (behind a start tag's '>') and
// decodes it into value; c.pos moves behind it. sf: raw line ends are the
// byte 0x9E. 90 for a value without its ']' or line end or with a broken
// escape.
int asc_value(AscCur &c, const AscTag &tag, bool sf, std::string &value, ASC_CONV *cv);
// Decodes the escapes of [from, to) (asc_cpdata) into value; the position of
// a broken escape goes to *bad (90), else 0.
int asc_cpdata(const char *from, const char *to, bool sf, std::string &value, const char **bad);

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
// closed at the end of the text.
int asc_asconv(AscCur &c, SDP_ADM *h, const AscCompileKind &k, BPA_CTX *ctx, ASC_CONV *cv);
// Writes the items of the packet item (checked already) at depth.
int asc_saconv(const SDP_ITEM *item, int depth, AscOut &out, BUN_CTX *ctx);
// Whether the size bytes at p hold one sound packet item (every nested
// item inside its constructor, at most SDP_MAXLEVEL levels below it).
bool asc_sdpSound(const uint8_t *p, uint32_t size);

// ---------------------------------------------------------------------------
// The compiler, called only through these (context last).
inline BPA_CTX *asc_bpa_open(int kind, uint16_t *status) {
  return bpa_open(nullptr, kind, status, nullptr, -1);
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
