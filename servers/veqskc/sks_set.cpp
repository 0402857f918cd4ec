// Soft-key sets as bytes: reading and writing the object, a line from a
// client's buffer and back, and the conversion of the old form (layout in
// veq/sks.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/sks.h"
#include "veq/usk_item.h"
#include "veq/usk_obj.h"

namespace {

using veq::usk::Item;
using veq::usk::ItemWalk;
using veq::usk::ItemWriter;

constexpr uint16_t kSet = 0xB462, kProfile = 0xC400, kLine = 0xD400;
constexpr uint16_t kLabel = 0xC700, kType = 0xC701, kUpType = 0xC702, kLowType = 0xC703, kUpArg = 0xC704,
                   kLowArg = 0xC705;

bool isLine(const Item &it) { return it.constructor() && (it.type & 0xFF00) == kLine && it.nid() != 0; }

// The text of a value: up to its NUL or its end.
std::string textOf(const Item &it) {
  const auto *v = reinterpret_cast<const char *>(it.value);
  return std::string(v, strnlen(v, it.length));
}

void putText(ItemWriter &w, uint16_t type, const std::string &text) { w.put(type, text.c_str(), text.size() + 1); }

void pack(const std::string &name, const std::string &value) {
  veq_pack(1, UPS_T_TEXT, value.c_str(), name.c_str(), nullptr);
}

// A text item of a client's buffer; false when absent.
bool field(const char *image, const std::string &name, std::string &value) {
  char *v = nullptr;
  if (veq_unpack(8, image, &v, name.c_str()) != 0 || !v) return false;
  value = v;
  return true;
}

}  // namespace

int sks_parse(const uint8_t *obj, size_t size, SKS_SET &set) {
  Item top;
  if (!veq::usk::topItem(obj, size, kSet, top)) return 51;
  SKS_SET out;
  out.cur = set.cur;
  ItemWriter other(out.other);
  ItemWalk walk(top.value, top.length);
  for (Item it; walk.next(it);) {
    if (it.type == kProfile && !out.hasProfile && it.length >= sizeof out.profile) {
      std::memcpy(out.profile, it.value, sizeof out.profile);
      out.hasProfile = true;
    } else if (isLine(it) && !out.lines.count(it.nid())) {
      out.lines[it.nid()].assign(it.value, it.value + it.length);
    } else {
      other.put(it.type, it.value, it.length);
    }
  }
  if (walk.corrupt()) return 51;
  set = std::move(out);
  return 0;
}

std::vector<uint8_t> sks_object(const SKS_SET &set) {
  std::vector<uint8_t> obj;
  ItemWriter w(obj);
  const size_t top = w.open(kSet);
  if (set.hasProfile) w.put(kProfile, set.profile, sizeof set.profile);
  obj.insert(obj.end(), set.other.begin(), set.other.end());
  for (const auto &[n, bytes] : set.lines) w.put(static_cast<uint16_t>(kLine + n), bytes.data(), bytes.size());
  w.close(top);
  return obj;
}

bool sks_btol(const char *image, std::vector<uint8_t> &line) {
  line.clear();
  ItemWriter w(line);
  std::string title;
  if (field(image, "text", title)) putText(w, kLabel, title);
  std::string last;
  long count = field(image, "last", last) ? usk_atol(last.c_str()) : 0;
  if (count <= 0 || count > 255) count = 255;
  for (long k = 1; k <= count; ++k) {
    const std::string n = std::to_string(k);
    std::string ut, ua, st, sa, ty, la, sc;
    std::vector<uint8_t> key;
    ItemWriter kw(key);
    bool action = false;
    if (field(image, "ut" + n, ut) && !ut.empty() && field(image, "ua" + n, ua)) {
      putText(kw, kLowType, ut);
      putText(kw, kLowArg, ua);
      action = true;
    }
    if (field(image, "st" + n, st) && !st.empty() && field(image, "sa" + n, sa)) {
      putText(kw, kUpType, st);
      putText(kw, kUpArg, sa);
      action = true;
    }
    if (!action) continue;  // a key without actions is not kept
    if (field(image, "ty" + n, ty) && !ty.empty()) putText(kw, kType, ty);
    if (field(image, "la" + n, la) && !la.empty()) {
      if (field(image, "sc" + n, sc) && !sc.empty() && sc[0] != ' ') la += "\\t" + sc;
      putText(kw, kLabel, la);
    }
    if (!kw.ok()) return false;
    w.put(static_cast<uint16_t>(kLine + k), key.data(), key.size());
  }
  return w.ok();
}

void sks_ltob(int lineno, const std::vector<uint8_t> &line) {
  pack("lineno", "+" + std::to_string(lineno));
  int last = 0;
  ItemWalk walk(line.data(), line.size());
  for (Item it; walk.next(it);) {
    if (it.type == kLabel) {
      pack("text", textOf(it));
      continue;
    }
    if (!isLine(it)) continue;
    const int k = it.nid();
    const std::string n = std::to_string(k);
    std::string label, ut, ua, st, sa, ty;
    ItemWalk kw(it.value, it.length);
    for (Item f; kw.next(f);) {
      switch (f.type) {
        case kLabel: label = textOf(f); break;
        case kLowType: ut = textOf(f); break;
        case kLowArg: ua = textOf(f); break;
        case kUpType: st = textOf(f); break;
        case kUpArg: sa = textOf(f); break;
        case kType: ty = textOf(f); break;
        default: break;
      }
    }
    // "\t" (backslash, 't') followed by a character other than a blank
    // splits the label into its two texts.
    const size_t sep = label.find("\\t");
    if (sep != std::string::npos && sep + 2 < label.size() && label[sep + 2] != ' ') {
      pack("la" + n, label.substr(0, sep));
      pack("sc" + n, label.substr(sep + 2));
    } else if (!label.empty()) {
      const std::string la = label.substr(0, sep);
      if (!la.empty()) pack("la" + n, la);
    }
    if (!ut.empty()) pack("ut" + n, ut);
    if (!ua.empty()) pack("ua" + n, ua);
    if (!st.empty()) pack("st" + n, st);
    if (!sa.empty()) pack("sa" + n, sa);
    if (!ty.empty()) pack("ty" + n, ty);
    if (k > last) last = k;
  }
  pack("last", "+" + std::to_string(last));
}

namespace {

// The eight labels of an old line: each 3 bytes, then the text up to its
// NUL (leading blanks dropped); labels past the end of the item are empty.
void oldLabels(const Item &it, std::string labels[8]) {
  size_t off = 0;
  for (int i = 0; i < 8 && off + 3 < it.length; ++i) {
    off += 3;
    const auto *v = reinterpret_cast<const char *>(it.value + off);
    const size_t len = strnlen(v, it.length - off);
    std::string s(v, len);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    labels[i] = s;
    off += len + 1;
  }
}

// Type and argument of an old action code and its operand bytes.
void oldAction(const uint8_t *op, size_t n, std::string &type, std::string &arg) {
  const int code = n ? op[0] : 0;
  const uint8_t *rest = op + 1;
  const size_t rn = n ? n - 1 : 0;
  const std::string text(reinterpret_cast<const char *>(rest), strnlen(reinterpret_cast<const char *>(rest), rn));
  auto byte = [&](size_t i) { return i < rn ? rest[i] : 0; };
  char buf[16];
  switch (code) {
    case 21: type = "g", arg = text; break;
    case 37: type = "f", arg = text; break;
    case 38: type = "F", arg = text; break;
    case 39: type = "t", arg = text; break;
    case 40: type = "T", arg = text; break;
    case 52: type = "s", arg = std::to_string(byte(0)); break;
    case 53:
      std::snprintf(buf, sizeof buf, "%d/%d", byte(0), byte(1));
      type = "k", arg = buf;
      break;
    case 60: type = "m", arg = text; break;
    default: type = std::to_string(code), arg = text; break;  // kept, with the code as its type
  }
}

}  // namespace

int sks_conv(SKS_SET &set) {
  SKS_SET out;
  out.hasProfile = true;
  std::memcpy(out.profile, set.profile, sizeof out.profile);
  out.profile[3] = 3;
  out.profile[8] = out.profile[9] = 0;
  for (const auto &[n, bytes] : set.lines) {
    std::string labels[8];
    struct Key {
      std::string lowType, lowArg, upType, upArg;
      bool low = false, up = false;
    } keys[8];
    ItemWalk walk(bytes.data(), bytes.size());
    bool labelsSeen = false;
    for (Item it; walk.next(it);) {
      const int letter = it.nid();
      if (letter == 0 && !labelsSeen) {
        oldLabels(it, labels);
        labelsSeen = true;
        continue;
      }
      // Letters after 'H' and 'h' name no key of the current form.
      const bool up = letter >= 'A' && letter <= 'H', low = letter >= 'a' && letter <= 'h';
      if ((!up && !low) || it.length == 0 || it.value[0] == 0) continue;
      Key &k = keys[letter - (up ? 'A' : 'a')];
      if (up) {
        oldAction(it.value, it.length, k.upType, k.upArg);
        k.up = true;
      } else {
        oldAction(it.value, it.length, k.lowType, k.lowArg);
        k.low = true;
      }
    }
    std::vector<uint8_t> line;
    ItemWriter w(line);
    for (int i = 0; i < 8; ++i) {
      const Key &k = keys[i];
      if (!k.low && !k.up) continue;
      std::vector<uint8_t> key;
      ItemWriter kw(key);
      if (k.low) putText(kw, kLowType, k.lowType), putText(kw, kLowArg, k.lowArg);
      if (k.up) putText(kw, kUpType, k.upType), putText(kw, kUpArg, k.upArg);
      if (!labels[i].empty()) putText(kw, kLabel, labels[i]);
      w.put(static_cast<uint16_t>(kLine + i + 1), key.data(), key.size());
    }
    if (!w.ok()) return 51;
    out.lines[n] = std::move(line);
  }
  if (sks_object(out).size() > veq::usk::kObjectMax) return 51;
  out.cur = set.cur;
  set = std::move(out);
  return 0;
}
