// Syntax checks of the graph editor's dialogues: the text in "textToEdit" is
// compiled line by line (or its first line as a condition or a subroutine
// reference) and written back with a mark line under every faulty line:
//
//   <the line>
//   >>   ^    Illegal statement
//
// ">>", then blanks so that '^' stands under the fault (none when the fault
// is at the line's first or second character), four blanks and the
// compiler's message. Marks of an earlier check are dropped first, so a
// check run twice gives the same text. "numberOfErrors" counts the marks.
#include <cstring>
#include <string>

#include "bfh_int.h"

namespace {

constexpr size_t kLineMax = 255;  // longest line the compiler takes

bool isError(int rc) { return rc >= 4 && rc <= 17; }

const char *message(int rc) {
  static const char *const kText[] = {"Illegal label",        "Illegal statement",     "Incomplete statement",
                                      "Illegal function type", "Illegal operand",       "Illegal operand type",
                                      "Illegal operator",      "Illegal operator type", "Incomplete expression",
                                      "Illegal expression type", "Illegal symbol",      "Line overflow"};
  return rc >= 5 && rc <= 16 ? kText[rc - 5] : "Syntax error";
}

// The mark line under a fault at position pos (from 1), with its line end
// in front and behind.
std::string mark(size_t pos, int rc) {
  std::string m = "\n>>";
  if (pos > 2) m.append(pos - 3, ' ');
  m += "^    ";
  m += message(rc);
  m += '\n';
  return m;
}

// Writes the checked text and the error count; 0 or 4.
int report(TLV_ADM *buf, const std::string &text, int errors) {
  if (!bfhPutText(buf, "textToEdit", text)) {
    tlv_ditem(buf, TLV_BYTES, "textToEdit");
    tlv_opt(buf);
    return BFH_E_MEM;
  }
  return bfhPutNum(buf, "numberOfErrors", errors) ? BFH_OK : BFH_E_MEM;
}

// The first line of "textToEdit".
bool firstLine(TLV_ADM *buf, std::string &line) {
  if (!bfhGet(buf, "textToEdit", line)) return false;
  line.resize(std::min(line.find('\n'), line.size()));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Writes a single checked line; rc the compile result, pos its position.
int reportLine(BfhCompiler &c, TLV_ADM *buf, const std::string &line, int rc, size_t pos) {
  const int settled = c.settle();
  const bool bad = isError(rc);
  if (int r = report(buf, bad ? line + mark(pos, rc) : line, bad ? 1 : 0)) return r;
  return settled;
}

}  // namespace

extern "C" {

int syntaxBasic(BFH_FORM *, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string text;
    if (!bfhGet(buf, "textToEdit", text)) return BFH_E_MISSING;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    BfhCompiler c;
    if (int rc = c.open(buf)) return rc;
    if (bfhLabels(c, text.c_str())) return BFH_E_MEM;

    std::string out;
    int errors = 0;
    uint8_t code[kLineMax + 257];
    for (std::string_view line : bfhLines(text)) {
      if (bfhIsMark(line)) continue;
      const std::string l(line);
      int rc = 16;
      size_t off = kLineMax;
      if (l.size() <= kLineMax) {
        const char *cur = l.c_str();
        rc = bpa_line(&cur, code, c.ctx());
        off = size_t(cur - l.c_str());
      }
      out += l;
      if (isError(rc)) {
        out += mark(off + 1, rc);
        ++errors;
      } else {
        out += '\n';
      }
    }
    const int settled = c.settle();
    if (int r = report(buf, out, errors)) return r;
    return settled;
  });
}

int syntaxExpression(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f || !buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string line;
    if (!firstLine(buf, line)) return BFH_E_MISSING;
    BfhCompiler c;
    if (int rc = c.open(buf)) return rc;
    uint8_t out[256];
    uint16_t len = sizeof out;
    const char *cur = line.c_str();
    int rc = c.condition(f->type == BFH_LOOP, &cur, cur + line.size(), out, &len);
    if (rc == 92) rc = 16;  // code longer than a condition can hold
    return reportLine(c, buf, line, rc, size_t(cur - line.c_str()));
  });
}

int syntaxCall(BFH_FORM *, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string line;
    if (!firstLine(buf, line)) return BFH_E_MISSING;
    BfhCompiler c;
    if (int rc = c.open(buf)) return rc;
    // The reference is the line's first word; the compiler refuses a word
    // behind it as a malformed reference, the check reports it as a
    // statement that goes on behind its end.
    const char *cur = line.c_str();
    const char *end = cur + line.size();
    const size_t from = line.find_first_not_of(" \t");
    const size_t to = from == std::string::npos ? line.size() : line.find_first_of(" \t", from);
    const char *refEnd = to == std::string::npos ? end : cur + to;
    int rc = bpa_gosub(&cur, refEnd, c.ctx());
    if (rc == 0 && !bfhBlank(std::string_view(cur, size_t(end - cur)))) rc = 6;
    return reportLine(c, buf, line, rc, size_t(cur - line.c_str()) + 1);
  });
}

}  // extern "C"

BFH_ALIAS(syntaxBasic)
BFH_ALIAS(syntaxExpression)
BFH_ALIAS(syntaxCall)
