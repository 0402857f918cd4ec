// Soft-key sets as read from object files (veq/skh_set.h).
#include "veq/skh_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>

namespace {

constexpr uint16_t kHeader = 0xC400;
constexpr uint16_t kLevel = 0xD400;
constexpr int32_t kHeaderSize = 10;

// One item of a walk: its 16-bit type, its value and the value's length.
struct Item {
  uint16_t type;
  const uint8_t *value;
  int32_t size;
};

// Walks the items of [p, end), stopping at the first one whose header or
// length does not fit. Named items are not part of soft-key sets and are
// skipped over as a whole.
template <typename F>
void walk(const uint8_t *p, const uint8_t *end, F &&each) {
  while (end - p >= 4) {
    const int32_t len = (p[2] << 8) | p[3];
    if (len < 4 || len > end - p) return;
    const auto type = static_cast<uint16_t>((p[0] << 8) | p[1]);
    if ((type & 0x0800) == 0) each(Item{type, p + 4, len - 4});
    p += len + (len & 1);
  }
}

// A text value: up to its NUL or the end of the value.
std::string text(const Item &it) {
  const auto *c = reinterpret_cast<const char *>(it.value);
  return std::string(c, strnlen(c, static_cast<size_t>(it.size)));
}

// A set read from an object file is wrapped in the object item 0xB462:
// its items are that item's value.
void unwrap(const uint8_t *&set, int32_t &length) {
  if (set == nullptr || length < 4) return;
  const int32_t len = (set[2] << 8) | set[3];
  if (set[0] == 0xB4 && set[1] == 0x62 && len >= 4 && len <= length) {
    set += 4;
    length = len - 4;
  }
}

const Item *findHeader(const uint8_t *&set, int32_t &length, Item &out) {
  bool found = false;
  if (set == nullptr || length <= 0) return nullptr;
  unwrap(set, length);
  walk(set, set + length, [&](const Item &it) {
    if (!found && it.type == kHeader && it.size >= 4) {
      out = it;
      found = true;
    }
  });
  return found ? &out : nullptr;
}

// Appends an item; a constructor's value is built by the caller.
void put(std::vector<uint8_t> &out, uint16_t type, const void *value, size_t size) {
  const size_t len = size + 4;
  if (len > 0xFFFF) throw std::length_error("soft-key item");
  out.push_back(static_cast<uint8_t>(type >> 8));
  out.push_back(static_cast<uint8_t>(type));
  out.push_back(static_cast<uint8_t>(len >> 8));
  out.push_back(static_cast<uint8_t>(len));
  const auto *v = static_cast<const uint8_t *>(value);
  out.insert(out.end(), v, v + size);
  if ((len & 1) != 0) out.push_back(0);
}

void setPutText(std::vector<uint8_t> &out, uint16_t type, const std::string &s) {
  put(out, type, s.c_str(), s.size() + 1);
}

// The eight labels of an old level's item 0.
void oldLabels(const Item &it, std::string (&labels)[8]) {
  const uint8_t *p = it.value;
  const uint8_t *end = it.value + it.size;
  for (std::string &label : labels) {
    if (end - p <= 3) break;
    p += 3;
    const auto *c = reinterpret_cast<const char *>(p);
    const size_t n = strnlen(c, static_cast<size_t>(end - p));
    std::string s(c, n);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    label = s.substr(0, 10);
    p += n + (p + n < end ? 1 : 0);
  }
}

struct OldKey {
  std::string action[2];
  std::string argument[2];
};

void oldAction(const Item &it, OldKey &key, int which) {
  const uint8_t code = it.value[0];
  const std::string rest(reinterpret_cast<const char *>(it.value + 1),
                         strnlen(reinterpret_cast<const char *>(it.value + 1), static_cast<size_t>(it.size - 1)));
  char buf[16];
  switch (code) {
    case 21: key.action[which] = "g"; key.argument[which] = rest; break;
    case 37: key.action[which] = "f"; key.argument[which] = rest; break;
    case 38: key.action[which] = "F"; key.argument[which] = rest; break;
    case 39: key.action[which] = "t"; key.argument[which] = rest; break;
    case 40: key.action[which] = "T"; key.argument[which] = rest; break;
    case 60: key.action[which] = "m"; key.argument[which] = rest; break;
    case 52:
      if (it.size < 2) return;
      std::snprintf(buf, sizeof buf, "%d", it.value[1]);
      key.action[which] = "s";
      key.argument[which] = buf;
      break;
    case 53:
      if (it.size < 3) return;
      std::snprintf(buf, sizeof buf, "%d/%d", it.value[1], it.value[2]);
      key.action[which] = "k";
      key.argument[which] = buf;
      break;
    default: break;  // a code not listed: a key without action
  }
}

}  // namespace

int skh_sversion(const uint8_t *set, int32_t length) {
  Item h{};
  return findHeader(set, length, h) != nullptr ? h.value[3] : -1;
}

int skh_conv(const uint8_t *set, int32_t length, std::vector<uint8_t> &out) {
  Item h{};
  if (findHeader(set, length, h) == nullptr) return 27;
  try {
    out.clear();
    if (h.value[3] >= SKH_VERSION) {
      out.assign(set, set + length);
      return 0;
    }
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, h.value, static_cast<size_t>(std::min<int32_t>(h.size, 8)));
    header[3] = SKH_VERSION;
    header[8] = header[9] = 0;
    put(out, kHeader, header, sizeof header);
    walk(set, set + length, [&](const Item &top) {
      const int n = top.type & 0xFF;
      if (top.type == kHeader || n == 0 || (top.type & 0x1000) == 0) return;
      std::string labels[8];
      std::map<int, OldKey> keys;
      walk(top.value, top.value + top.size, [&](const Item &it) {
        if ((it.type & 0xFF) == 0) {
          oldLabels(it, labels);
          return;
        }
        if (it.size < 1 || it.value[0] == 0) return;
        const int letter = it.type & 0xFF;
        if (!std::isalpha(letter)) return;
        const int index = std::toupper(letter) - 'A';
        oldAction(it, keys[index], std::islower(letter) ? 1 : 0);
      });
      std::vector<uint8_t> level;
      for (const auto &[index, key] : keys) {
        std::vector<uint8_t> def;
        setPutText(def, 0xC700, index < 8 ? labels[index] : std::string());
        for (int w = 0; w < 2; ++w) {
          if (key.action[w].empty()) continue;
          setPutText(def, static_cast<uint16_t>(0xC702 + w), key.action[w]);
          setPutText(def, static_cast<uint16_t>(0xC704 + w), key.argument[w]);
        }
        put(level, static_cast<uint16_t>(0xD401 + index), def.data(), def.size());
      }
      put(out, static_cast<uint16_t>(kLevel + n), level.data(), level.size());
    });
  } catch (const std::bad_alloc &) {
    return 51;
  } catch (const std::length_error &) {
    return 27;
  }
  return 0;
}

int skh_skeys(const uint8_t *set, int32_t length, int level, std::vector<SKH_KEY> &keys, std::string *label) {
  keys.clear();
  if (label != nullptr) label->clear();
  Item h{};
  if (findHeader(set, length, h) == nullptr) return 27;
  if (level <= 0) level = 1;
  if (level > 0xFF) return 90;
  const auto want = static_cast<uint16_t>(kLevel + level);
  bool found = false;
  try {
    walk(set, set + length, [&](const Item &top) {
      if (found || top.type != want) return;
      found = true;
      walk(top.value, top.value + top.size, [&](const Item &it) {
        if (it.type == 0xC700 && label != nullptr) *label = text(it);
        const int nid = it.type & 0xFF;
        if ((it.type & 0xFF00) != 0xD400 || nid == 0) return;
        SKH_KEY key;
        key.index = nid - 1;
        walk(it.value, it.value + it.size, [&](const Item &f) {
          switch (f.type) {
            case 0xC700: key.label = text(f); break;
            case 0xC701: key.group = text(f); break;
            case 0xC702: key.action[0] = text(f); key.hasAction[0] = true; break;
            case 0xC703: key.action[1] = text(f); key.hasAction[1] = true; break;
            case 0xC704: key.argument[0] = text(f); key.hasArgument[0] = true; break;
            case 0xC705: key.argument[1] = text(f); key.hasArgument[1] = true; break;
            default: break;
          }
        });
        keys.push_back(std::move(key));
      });
    });
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return found ? 0 : 90;
}
