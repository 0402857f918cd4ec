// The ASCII-SDP writer and reader with their lexical pieces and text
// output, shared by the converter (veqascconv, object mode) and the graph
// editor (graph mode through veq/asc.h); part of the static veqasc, which
// holds no server code.
//
// Conventions: every routine returns 0 (or an answer of a hook up to 3) on
// success, else the code it reported into the conversion record (none when
// the record is null, as in graph mode).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/asc.h"
#include "veq/asc_err.h"
#include "veq/bpa_txt.h"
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
int asc_conv_err(ASC_CONV *cv, int rc, const char *msg, const AscCur *cur = nullptr,
                 const char *at = nullptr, long ext = 0);
int asc_conv_err(ASC_CONV *cv, int rc, const std::string &msg, const AscCur *cur = nullptr,
                 const char *at = nullptr, long ext = 0);

// ---------------------------------------------------------------------------
// Text output: a text appender whose failures are reported as
// "com_remem error" (51).
struct AscOut {
  BPA_TXT t{};
  ASC_CONV *cv = nullptr;

  // Opens the text with the line and tab widths of the environment
  // (ASC_LINE_LEN, ASC_TAB_LEN); 51 "memory alloc error". (veqascconv)
  int open(ASC_CONV *conv);
  // Opens the text with the given widths.
  int open(ASC_CONV *conv, int lineWidth, int tabWidth);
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
// static-text item of a data section, whose bytes 0x9E are line ends;
// graph: brackets also what the graph-mode reader would read otherwise.
int asc_pbuf(AscOut &out, const uint8_t *value, size_t n, bool octets, bool sf, bool graph = false);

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
// ASCII-SDP.
//
// Object mode (the converter): the line and tab widths of the environment,
// header lines, code items (type 2) compiled and unparsed through hooks,
// tags only at line starts, every failure reported.
//
// Graph mode (the graph editor): line width 78 and tab 8, no header lines,
// type 2 data written as escaped text bytes and never compiled, nothing
// reported (reading keeps what it appended and closes the levels it
// opened), and a wider reader grammar: tags anywhere on a line, a start
// tag directly followed by another opens a constructor, quoted values, and
// the end tag behind a primitive's value consumed. Its writer brackets
// every value that grammar would read otherwise.

// A start tag read.
struct AscSdpHead {
  int nid = 0, expand = 1, cls = 2, type = 7;
};

struct AscSdpWrite {
  bool graph = false;
  // Object mode: writes code item data (type 2, n bytes > 0) behind its
  // start tag; null: written as escaped text bytes.
  int (*code)(const SDP_ITEM *item, const uint8_t *data, size_t n, AscOut &out, void *ctx) = nullptr;
  // Object mode: hears each constructor before it is written, with the
  // Nid of its parent (0 at the first level).
  void (*constructor)(const SDP_ITEM *item, int parent, void *ctx) = nullptr;
  void *ctx = nullptr;
};

struct AscSdpRead {
  bool graph = false;
  // Object mode: reads a code item (type 2) whose start tag t ends at
  // c.pos and appends it to pk; null: its value is read as escaped bytes.
  int (*code)(AscCur &c, const AscTag &t, const AscSdpHead &h, SDP_ADM *pk, void *ctx, ASC_CONV *cv) = nullptr;
  // Object mode: hears the value of a text item (types 1, 6, 7) before it
  // is appended.
  void (*text)(const AscSdpHead &h, const std::string &value, void *ctx) = nullptr;
  void *ctx = nullptr;
};

// Reads ASCII-SDP items from c.pos into the writable packet h up to an end
// tag at its first level (0) or the end of the text (3); open levels are
// closed at the end of the text (in graph mode also where reading stops).
int asc_sdpread(AscCur &c, SDP_ADM *h, const AscSdpRead &mode, ASC_CONV *cv);
// Writes the items of the packet item (checked already) at depth.
int asc_sdpwrite(const SDP_ITEM *item, int depth, AscOut &out, const AscSdpWrite &mode);
// Whether the size bytes at p hold one sound packet item (every nested
// item inside its constructor, at most SDP_MAXLEVEL levels below it).
bool asc_sdpSound(const uint8_t *p, uint32_t size);
