// Basic objects for the interpreter's tools and tests (bas_cobj.h).
#include "bas_cobj.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "bas_cexp.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/pcconv.h"

namespace {

constexpr uint16_t kSet = 0xB455;
constexpr uint16_t kDescription = 0xD4FF;
constexpr uint16_t kOwnItem = 0xDC00;
constexpr uint16_t kRoutine = 0xDC01;
constexpr int kLeastFormat = 7;

bool text(TLV_ADM *h, uint16_t type, const char *name, const std::string &value) {
  return tlv_witem(h, type, name, 0, value.c_str()) != nullptr;
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char out[40];
  std::snprintf(out, sizeof out, "%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
  return out;
}

}  // namespace

std::vector<BasRoutine> bas_splitRoutines(const std::string &text, std::string *head) {
  std::vector<BasRoutine> out;
  std::string before;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    const size_t b = line.find_first_not_of(" \t"), e = line.find_last_not_of(" \t\r");
    if (b != std::string::npos && line[b] == '[' && line[e] == ']' && e > b + 1) {
      out.push_back(BasRoutine{line.substr(b + 1, e - b - 1), ""});
      continue;
    }
    std::string &to = out.empty() ? before : out.back().source;
    to += line;
    to += '\n';
  }
  if (out.empty()) {
    if (before.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(BasRoutine{"main", before});
  } else if (head != nullptr) {
    *head = before;
  }
  return out;
}

int bas_mkobj(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &routines, const std::string &comment,
              const std::string &format, std::vector<uint8_t> &object) {
  TLV_ADM *h = tlv_open(nullptr, 4096, 0, nullptr, 0, nullptr);
  if (h == nullptr) return 51;
  bool ok = false;
  if (TLV_ADM *set = tlv_loa(h, kSet, nullptr, nullptr)) {
    ok = true;
    TLV_ADM *d = tlv_loa(set, kDescription, nullptr, nullptr);
    ok = d != nullptr && text(d, TLV_NUMBER, "fr", format) &&
         text(d, TLV_NUMBER, "vn", "1") && text(d, TLV_NUMBER, "tc", "1") && text(d, TLV_NUMBER, "da", today());
    if (d != nullptr) tlv_lcl(d);
    TLV_ADM *own = ok ? tlv_loa(set, kOwnItem, "", nullptr) : nullptr;
    ok = own != nullptr && text(own, TLV_TEXT, "c", comment);
    if (own != nullptr) tlv_lcl(own);
    for (const auto &[name, code] : routines) {
      if (!ok) break;
      std::vector<uint8_t> stored = code;
      com_pcbas(stored.data(), static_cast<uint32_t>(stored.size()));
      TLV_ADM *r = tlv_loa(set, kRoutine, name.c_str(), nullptr);
      ok = r != nullptr && tlv_witem(r, TLV_BYTES, "r", static_cast<int32_t>(stored.size()), stored.data()) != nullptr &&
           text(r, TLV_TEXT, "c", "");
      if (r != nullptr) tlv_lcl(r);
    }
    if (tlv_lcl(set) < 0) ok = false;
  }
  if (ok) {
    const uint8_t *start = tlv_admBufStart(h);
    object.assign(start, start + tlv_admEffSize(h));
  }
  tlv_close(h);
  return ok ? 0 : 51;
}

int bas_cobj(const std::vector<BasRoutine> &routines, const std::string &comment, std::vector<uint8_t> &object,
             std::string *failed) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> compiled;
  bas_cformatReset();
  for (const BasRoutine &r : routines) {
    std::vector<uint8_t> code;
    const int rc = bas_croutine(r.source.c_str(), code);
    if (rc > 3) {
      if (failed != nullptr) *failed = r.name;
      return rc;
    }
    compiled.emplace_back(r.name, std::move(code));
  }
  const int format = bas_cformat();
  return bas_mkobj(compiled, comment, std::to_string(format < kLeastFormat ? kLeastFormat : format), object);
}

int bas_wobj(const char *dir, const char *name, const std::vector<uint8_t> &object) {
  if (object.empty() || object.size() > 0xFFFF) return 90;
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(static_cast<uint16_t>(object.size()), &buf) != 0) return 51;
  std::memcpy(buf, object.data(), object.size());
  int32_t *st = nullptr;
  const int rc = fih_Write(&st, 'V', name, dir, &buf);
  fih_BufFree(&buf);
  return rc;
}
