// TbgReadData and TbgError: a chart's configuration and data from the
// request buffer, and the errors of a request.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "veq/bind.h"
#include "veq/tbg.h"
#include "veq/tlv_levl.h"

namespace {

// Values a chart may hold at most (series times points): far more than a
// request buffer can carry, since missing values count as 0.
constexpr int64_t kMaxValues = 1 << 20;

std::atomic<int> lastError{0};

struct Error {
  int code;
  const char *text;
};
const Error kErrors[] = {
    {101, "No VEQ Buffer specified in call ups."},
    {102, "No window_name specified in call ups."},
    {103, "Non-existing order used!"},
    {104, "No indentities variable defined. Mandatory!"},
    {105, "No indexend variable defined. Mandatory!"},
    {108, "No <values> specified in identities variable."},
    {109, "Maximum value of +/- 32767 exceeded."},
    {110, "Sum of values exceeded 32767."},
    {111, "Minimum value of 0 exceeded."},
    {112, "Stacked sum exceeds +/- 32767."},
    {113, "Difference between highest/lowest value too big."},
    {114, "Maximum and Minimum values are 0."},
};

struct Kind {
  const char *word;
  int kind;
};
const Kind kKinds[] = {{"bar", TBG_BAR},     {"3d_bar", TBG_3DBAR},         {"pie", TBG_PIE},
                       {"3d_pie", TBG_3DPIE}, {"exploded_pie", TBG_XPIE},   {"exploded_3d_pie", TBG_X3DPIE},
                       {"line", TBG_LINE},   {"multiple_lines", TBG_LINES}, {"stacked_multiple_lines", TBG_STACKED}};

using Items = std::unordered_map<std::string, std::string>;

// The named items of the buffer, name -> text (the first of a name).
Items readItems(const char *image) {
  Items items;
  auto *img = reinterpret_cast<uint8_t *>(const_cast<char *>(image));
  TLV_ADM *h = tlviopen(comGetDllHandle(), nullptr, img, nullptr, 0, nullptr);
  if (!h) return items;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) {
    if (!tlv_typeFid(ref->item)) continue;
    const auto room = static_cast<size_t>(tlv_length(ref->item) - (ref->value - ref->item));
    const auto *v = reinterpret_cast<const char *>(ref->value);
    items.emplace(tlv_dataFid(ref->item), std::string(v, strnlen(v, room)));
  }
  tlv_close(h);
  return items;
}

const std::string *find(const Items &items, const std::string &name) {
  auto it = items.find(name);
  return it == items.end() ? nullptr : &it->second;
}

int32_t number(const Items &items, const char *name, int32_t deflt) {
  const std::string *v = find(items, name);
  return v ? usk_atol(v->c_str()) : deflt;
}

// A name of "identities": without leading blanks, up to its first blank.
std::string identity(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find(' ', a) - a);
}

std::string indexed(const std::string &set, int64_t i) { return set + "[" + std::to_string(i) + "]"; }

int fail(int code) {
  TbgError(code);
  return code;
}

}  // namespace

extern "C" {

const char *TbgErrorText(int code) {
  for (const Error &e : kErrors)
    if (e.code == code) return e.text;
  return nullptr;
}

void TbgError(int code) {
  lastError = code;
  veq_pack(0x101, UPS_T_TEXT, std::to_string(code).c_str(), "tbgError", nullptr);
  if (const char *text = TbgErrorText(code)) veq_pack(0x101, UPS_T_TEXT, text, "tbgErrorText", nullptr);
}

}  // extern "C"

int tbg_lastError(void) { return lastError; }

int TbgReadData(const char *image, TBG_CHART &c) {
  const Items items = readItems(image);
  // Configuration.
  if (const std::string *h = find(items, "header")) c.header = *h;
  c.kind = TBG_BAR;
  if (const std::string *t = find(items, "type"))
    for (const Kind &k : kKinds)
      if (strcasecmp(t->c_str(), k.word) == 0) c.kind = k.kind;
  c.owner = static_cast<PM_HWND>(number(items, "owner", 0));
  c.control = static_cast<PM_HWND>(number(items, "control_handle", 0));
  c.x = number(items, "wx", -1);
  c.cx = number(items, "wwidth", -1);
  c.cy = number(items, "wheight", -1);
  // The caller counts rows from the top, the window manager from the bottom.
  // Any number may come in, so the flip is worked in 64 bits and held to int.
  auto flipped = [&](int64_t top) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{TbgScreenHeight()} - top - c.cy, INT32_MIN, INT32_MAX));
  };
  if (const std::string *wy = find(items, "wy")) c.y = flipped(usk_atol(wy->c_str()));
  else c.y = find(items, "wheight") ? flipped(0) : -1;
  c.fwidth = number(items, "fwidth", 8);
  c.fheight = number(items, "fheight", 12);

  // Data.
  c.istart = number(items, "indexstart", 1);
  const std::string *end = find(items, "indexend");
  if (!end || end->empty()) return fail(TBG_E_INDEXEND);
  c.iend = usk_atol(end->c_str());
  const std::string *ids = find(items, "identities");
  if (!ids || ids->empty()) return fail(TBG_E_IDENT);
  std::vector<std::string> names;
  for (size_t i = 0, j;; i = j + 1) {
    j = ids->find(',', i);
    names.push_back(identity(ids->substr(i, j == std::string::npos ? std::string::npos : j - i)));
    if (j == std::string::npos) break;
  }
  std::vector<std::string> series;
  for (size_t i = 2; i < names.size(); ++i)
    if (!names[i].empty()) series.push_back(names[i]);
  if (names.size() < 3 || series.empty()) return fail(TBG_E_VALUES);
  const int64_t points = std::max<int64_t>(0, int64_t{c.iend} - c.istart + 1);
  if (points > TBG_MAXPOINTS || points * static_cast<int64_t>(series.size()) > kMaxValues)
    return fail(TBG_E_INDEXEND);
  c.points = static_cast<int32_t>(points);
  c.series = static_cast<int32_t>(series.size());

  c.legends.clear();
  if (!names[0].empty())
    for (int64_t i = 1; const std::string *v = find(items, indexed(names[0], i)); ++i) c.legends.push_back(*v);
  // A missing label is an empty one: every index of the range is a point.
  c.labels.clear();
  if (!names[1].empty())
    for (int64_t i = c.istart; i <= c.iend; ++i) {
      const std::string *v = find(items, indexed(names[1], i));
      c.labels.push_back(v ? *v : "");
    }

  c.values.assign(static_cast<size_t>(points) * series.size(), 0);
  c.hi = c.lo = c.sum = 0;
  const bool allSeries = c.kind == TBG_LINES || c.kind == TBG_STACKED;
  for (size_t s = 0; s < series.size(); ++s) {
    bool found = false;
    for (int64_t i = 0; i < points; ++i) {
      const std::string *v = find(items, indexed(series[s], c.istart + i));
      if (!v) continue;
      found = true;
      const int32_t n = usk_atol(v->c_str());
      c.values[s * static_cast<size_t>(points) + static_cast<size_t>(i)] = n;
      c.hi = std::max<int64_t>(c.hi, n);
      c.lo = std::min<int64_t>(c.lo, n);
      c.sum += n;
    }
    // Only the lines of several series read on past an empty series, or
    // past one after which every value so far is 0.
    if (!allSeries && (!found || (c.hi == 0 && c.lo == 0))) break;
  }

  if (c.hi == 0 && c.lo == 0) return fail(TBG_E_ZERO);
  if (c.hi > 32767 || c.lo < -32768) return fail(TBG_E_MAX);
  switch (c.kind) {
    case TBG_PIE:
    case TBG_3DPIE:
    case TBG_XPIE:
    case TBG_X3DPIE:
      if (c.sum > 32767) return fail(TBG_E_SUM);
      if (c.lo < 0) return fail(TBG_E_MIN);
      break;
    case TBG_LINE:
    case TBG_LINES:
      if (c.hi - c.lo > 32767) return fail(TBG_E_SPAN);
      break;
    case TBG_STACKED: {
      int64_t hi = 0, lo = 0;
      for (size_t s = 1; s < series.size(); ++s)
        for (size_t i = 0; i < static_cast<size_t>(points); ++i) {
          int32_t &v = c.values[s * static_cast<size_t>(points) + i];
          const int64_t run = int64_t{v} + c.values[(s - 1) * static_cast<size_t>(points) + i];
          v = static_cast<int32_t>(std::clamp<int64_t>(run, INT32_MIN, INT32_MAX));
          hi = std::max(hi, run);
          lo = std::min(lo, run);
        }
      c.hi = hi;
      c.lo = lo;
      if (hi > 32767 || lo < -32768) return fail(TBG_E_STACKED);
      if (hi - lo > 32767) return fail(TBG_E_SPAN);
      break;
    }
    default: break;
  }
  return 0;
}
