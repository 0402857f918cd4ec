// Helpers of the form handler: the common-library context, code blocks and
// texts of node data, step-buffer items, and the compile context that the
// dialogue entries open from the step buffer.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "bfh_int.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/osd.h"
#include "veq/tlv_levl.h"

bool bfhCommon() {
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  return comGetDllHandle() || comOpenDll();
}

// --- code blocks and texts ---------------------------------------------------

uint8_t *bfhBlockNew(const uint8_t *bytes, uint32_t length) {
  if (length > 0xFFFF) return nullptr;
  auto *block = static_cast<uint8_t *>(std::malloc(length + 2));
  if (!block) return nullptr;
  const uint16_t n = uint16_t(length);
  std::memcpy(block, &n, 2);
  if (length) std::memcpy(block + 2, bytes, length);
  return block;
}

uint16_t bfhBlockLen(const uint8_t *block) {
  uint16_t n;
  std::memcpy(&n, block, 2);
  return n;
}

void bfhBlockFree(uint8_t *&block) {
  std::free(block);
  block = nullptr;
}

char *bfhTextNew(std::string_view text) {
  auto *p = static_cast<char *>(std::malloc(text.size() + 1));
  if (!p) return nullptr;
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  return p;
}

void bfhTextFree(char *&text) {
  std::free(text);
  text = nullptr;
}

// --- TLV buffers ----------------------------------------------------------------

TLV_ADM *bfhTlvNew() {
  if (!bfhCommon()) return nullptr;
  return tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
}

void bfhTlvFree(TLV_ADM *&h) {
  if (h) tlv_close(h);
  h = nullptr;
}

TLV_ADM *bfhTlvCopy(TLV_ADM *h) {
  if (!h) return nullptr;
  TLV_ADM *copy = bfhTlvNew();
  if (copy && tlv_cprepl(h, copy) != 0) bfhTlvFree(copy);
  return copy;
}

bool bfhGet(TLV_ADM *h, const char *name, std::string &text) {
  if (!h) return false;
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_BYTES, name);
  if (!ref || !ref->item || !ref->value) return false;
  const uint8_t *end = ref->item + tlv_length(ref->item);
  const auto *v = reinterpret_cast<const char *>(ref->value);
  const size_t room = end > ref->value ? size_t(end - ref->value) : 0;
  const void *nul = std::memchr(v, 0, room);
  text.assign(v, nul ? size_t(static_cast<const char *>(nul) - v) : room);
  return true;
}

std::string_view bfhSdpText(const SDP_ITEM *it) {
  const auto *d = reinterpret_cast<const char *>(sdp_data(it));
  const uint32_t n = sdp_dlength(it);
  const void *nul = std::memchr(d, 0, n);
  return std::string_view(d, nul ? size_t(static_cast<const char *>(nul) - d) : n);
}

bool bfhPutText(TLV_ADM *h, const char *name, std::string_view text) {
  if (!h) return false;
  try {
    const std::string t(text);
    return tlv_witem(h, TLV_TEXT, name, 0, t.c_str()) != nullptr;
  } catch (...) {
    return false;
  }
}

bool bfhPutNum(TLV_ADM *h, const char *name, long n) {
  if (!h) return false;
  char t[24];
  std::snprintf(t, sizeof t, "%+ld", n);
  return tlv_witem(h, TLV_NUMBER, name, 0, t) != nullptr;
}

bool bfhBlank(std::string_view text) {
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

bool bfhIeq(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || osd_str_strnicmp(a.data(), b.data(), a.size()) == 0);
}

bool bfhIsMark(std::string_view line) {
  const size_t i = line.find_first_not_of(" \t");
  return i != std::string_view::npos && line.substr(i, 2) == ">>";
}

std::vector<std::string_view> bfhLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    std::string_view line = text.substr(from, to - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = to + 1;
  }
  return lines;
}

// --- the compiler ------------------------------------------------------------------

namespace {

constexpr size_t kFieldName = 30;  // longest field name
constexpr size_t kFieldPairs = 127;

bool toInt(std::string_view s, long &n) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

int BfhCompiler::open(TLV_ADM *buf) {
  buf_ = buf;
  std::string syntax, formatno, table, fieldtype;
  if (!bfhGet(buf, "syntax", syntax) || !bfhGet(buf, "formatno", formatno) ||
      !bfhGet(buf, "fieldtable", table) || !bfhGet(buf, "fieldtype", fieldtype))
    return BFH_E_MISSING;
  long kind = 0, ftype = 0;
  if (!toInt(syntax, kind) || !toInt(fieldtype, ftype)) return BFH_E_MISSING;

  // Names and numbers alternate, separated by ';' or ','.
  std::vector<std::string> tokens;
  size_t from = 0;
  while (from <= table.size()) {
    size_t to = table.find_first_of(";,", from);
    if (to == std::string::npos) to = table.size();
    std::string tok = table.substr(from, to - from);
    if (!bfhBlank(tok)) {
      const size_t a = tok.find_first_not_of(" \t");
      const size_t b = tok.find_last_not_of(" \t");
      tokens.push_back(tok.substr(a, b - a + 1));
    }
    from = to + 1;
  }
  if (tokens.size() % 2 || tokens.size() / 2 > kFieldPairs) return BFH_E_MISSING;
  names_.clear();
  fields_.clear();
  names_.reserve(tokens.size() / 2);
  for (size_t i = 0; i < tokens.size(); i += 2) {
    long number = 0;
    if (tokens[i].size() > kFieldName || !toInt(tokens[i + 1], number)) return BFH_E_MISSING;
    names_.push_back(tokens[i]);
  }
  for (size_t i = 0; i < names_.size(); ++i) {
    long number = 0;
    toInt(tokens[2 * i + 1], number);
    fields_.push_back(BPA_FIELD{names_[i].c_str(), int32_t(number)});
  }
  fields_.push_back(BPA_FIELD{nullptr, 0});

  ctx_ = bpa_open(nullptr, int(kind), &format_, fields_.data(), int32_t(ftype));
  return ctx_ ? BFH_OK : BFH_E_MEM;
}

int BfhCompiler::settle() {
  std::string formatno;
  long stored = 0;
  if (!bfhGet(buf_, "formatno", formatno)) return BFH_E_MISSING;
  if (!toInt(formatno, stored)) stored = 0;
  const long need = bpa_formatNo(ctx_);
  if (stored < need && !bfhPutNum(buf_, "formatno", need)) return BFH_E_MISSING;
  return BFH_OK;
}

int BfhCompiler::condition(bool loop, const char **cursor, const char *end, uint8_t *out, uint16_t *len) {
  if (loop && bpa_expr_isForEach(*cursor, end)) return bpa_forEach(cursor, end, out, len, ctx_);
  int type = -1;
  return bpa_expr(cursor, end, 2, &type, out, len, ctx_);
}

BfhCompiler::~BfhCompiler() {
  if (ctx_) {
    if (labels_) bpa_remove_label_list(ctx_);
    bpa_close(ctx_);
  }
}

int bfhLabels(BfhCompiler &c, const char *text) {
  // A line the compiler cannot take would end the pass early and leave the
  // labels behind it unknown; it is left out here and marked when checked.
  // Mark lines of an earlier check are no source.
  std::string copy;
  for (std::string_view line : bfhLines(text)) {
    if (line.size() < 256 && !bfhIsMark(line)) copy.append(line);
    copy.push_back('\n');
  }
  c.labels_ = true;
  return bpa_bld_label_list(copy.c_str(), c.ctx_) == 0 ? BFH_OK : BFH_E_MEM;
}
