// Node texts of the graph editor's dialogues: a node's code, condition,
// comment, call text and type fetched into the step buffer's "basicsource"
// (or "steptype") and stored back, compiled where they are code.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bfh_int.h"
#include "veq/bun.h"

namespace {

constexpr uint32_t kAreaMax = 0xFFFF;  // areas are sized by 16-bit numbers

// The area after a result of 92: a quarter more, bounded by kAreaMax; 0 when
// it is at the bound already.
uint32_t grow(uint32_t area) {
  if (area >= kAreaMax) return 0;
  return std::min<uint32_t>(kAreaMax, area + std::max<uint32_t>(area / 4, 1));
}

// Number of byte-code lines of a routine (each line's length raised to an
// even number leads to the next).
uint32_t codeLines(const uint8_t *p, const uint8_t *end) {
  uint32_t n = 0;
  while (p < end && *p) {
    p += *p + (*p & 1);
    ++n;
  }
  return n;
}

int printCode(const uint8_t *block, std::string &text) {
  const uint8_t *start = bfhBlockData(block);
  const uint8_t *end = start + bfhBlockLen(block);
  BUN_CTX *uc = bun_open(nullptr, nullptr);
  if (!uc) return BFH_E_MEM;
  uint32_t area = std::min<uint32_t>(kAreaMax, codeLines(start, end) * 300 + 1);
  std::vector<char> out;
  int rc;
  for (;;) {
    out.assign(area, 0);
    rc = bun_routine(start, end, out.data(), uint16_t(area), uc);
    if (rc != 92) break;
    area = grow(area);
    if (!area) break;
  }
  bun_close(uc);
  if (rc != 0) return BFH_E_TEXT;
  text = out.data();
  return BFH_OK;
}

// The compile result of a put entry as its own result.
int putResult(int rc) {
  if (rc >= 4 && rc <= 17) return BFH_E_TEXT;
  if (rc == 51) return BFH_E_MEM;
  return rc == 0 || rc == 3 ? BFH_OK : BFH_E_TEXT;
}

int getText(TLV_ADM *buf, const char *text) {
  return bfhPutText(buf, "basicsource", text ? text : "") ? BFH_OK : BFH_E_TEXT;
}

int putFormText(BFH_FORM *f, TLV_ADM *buf, char *BFH_FORM::*field) {
  if (!f) return BFH_E_MISSING;
  std::string src;
  if (!bfhGet(buf, "basicsource", src)) return BFH_E_MISSING;
  bfhTextFree(f->*field);
  if (bfhBlank(src)) return BFH_OK;
  f->*field = bfhTextNew(src);
  return f->*field ? BFH_OK : BFH_E_MEM;
}

}  // namespace

extern "C" {

int getBasic(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f || !buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string text;
    if (f->code && bfhBlockLen(f->code))
      if (int rc = printCode(f->code, text)) return rc;
    return getText(buf, text.c_str());
  });
}

int putBasic(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string src;
    if (!bfhGet(buf, "basicsource", src)) return BFH_E_MISSING;
    bfhBlockFree(f->code);
    if (bfhBlank(src)) return BFH_OK;

    const uint32_t lines = uint32_t(std::count(src.begin(), src.end(), '\n') + (src.back() != '\n'));
    uint32_t area = std::min<uint64_t>(kAreaMax, uint64_t(lines) * 255 + 1);
    std::vector<uint8_t> out;
    for (;;) {
      // A fresh context each time: bpa_routine builds its label list anew.
      BfhCompiler c;
      if (int rc = c.open(buf)) return rc;
      out.assign(area, 0);
      uint16_t size = uint16_t(area);
      const int rc = bpa_routine(src.c_str(), out.data(), &size, c.ctx());
      c.ownLabels();
      if (rc == 92) {
        area = grow(area);
        if (!area) return BFH_E_TEXT;
        continue;
      }
      const int settled = c.settle();
      if (int r = putResult(rc)) return r;
      if (settled) return settled;
      if (rc == 3 || size == 0) return BFH_OK;
      f->code = bfhBlockNew(out.data(), size);
      return f->code ? BFH_OK : BFH_E_MEM;
    }
  });
}

int getExpression(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f || !buf) return BFH_E_MISSING;
  return bfhGuard([&] {
    if (!f->condition) return getText(buf, "");
    BUN_CTX *uc = bun_open(nullptr, nullptr);
    if (!uc) return BFH_E_MEM;
    char out[300] = {};
    const uint8_t *cur = bfhBlockData(f->condition);
    const uint8_t *end = cur + bfhBlockLen(f->condition);
    const bool forEach = f->type == BFH_LOOP && cur < end && (*cur == 'N' || *cur == 'O');
    const int rc = forEach ? bun_forEach(&cur, end, out, sizeof out, uc) : bun_expr(&cur, end, out, sizeof out, uc);
    bun_close(uc);
    if (rc != 0) return BFH_E_TEXT;
    return getText(buf, out);
  });
}

int putExpression(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f) return BFH_E_MISSING;
  return bfhGuard([&] {
    std::string src;
    if (!bfhGet(buf, "basicsource", src)) return BFH_E_MISSING;
    bfhBlockFree(f->condition);
    if (bfhBlank(src)) return BFH_OK;
    BfhCompiler c;
    if (int rc = c.open(buf)) return rc;
    uint8_t out[256];
    uint16_t len = sizeof out;
    const char *cur = src.c_str();
    const int rc = c.condition(f->type == BFH_LOOP, &cur, cur + src.size(), out, &len);
    const int settled = c.settle();
    if (int r = putResult(rc)) return r;
    if (settled) return settled;
    if (len == 0) return BFH_OK;
    f->condition = bfhBlockNew(out, len);
    return f->condition ? BFH_OK : BFH_E_MEM;
  });
}

int getComment(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f || !buf) return BFH_E_MISSING;
  return getText(buf, f->comment);
}

int putComment(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  return bfhGuard([&] { return putFormText(f, buf, &BFH_FORM::comment); });
}

int getCall(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f || !buf) return BFH_E_MISSING;
  return getText(buf, f->call);
}

int putCall(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  return bfhGuard([&] { return putFormText(f, buf, &BFH_FORM::call); });
}

int getType(BFH_FORM *f, TLV_ADM *buf, intptr_t, intptr_t) {
  if (!f || !buf) return BFH_E_MISSING;
  static const char *const kNames[] = {"",     "loop",  "condition",            "switch",
                                       "BASIC", "call", "break",                "function declaration",
                                       "structure declaration",                 "exception"};
  char number[8];
  const char *name = number;
  if (f->type >= 1 && f->type <= 9) name = kNames[f->type];
  else if (f->type == BFH_MAIN) name = "";
  else std::snprintf(number, sizeof number, "%u", unsigned(f->type));
  bfhPutText(buf, "steptype", name);
  return BFH_OK;
}

}  // extern "C"

BFH_ALIAS(getBasic)
BFH_ALIAS(putBasic)
BFH_ALIAS(getExpression)
BFH_ALIAS(putExpression)
BFH_ALIAS(getComment)
BFH_ALIAS(putComment)
BFH_ALIAS(getCall)
BFH_ALIAS(putCall)
BFH_ALIAS(getType)
