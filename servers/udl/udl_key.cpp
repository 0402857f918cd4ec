// Analyses of key conversion tables, soft-key sets (with the conversion of
// sets in the older form) and dialog boxes (structured data packets).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "udl_tlvr.h"
#include "veq/sdp.h"
#include "veq/udl.h"

namespace veq::udl {

namespace {
namespace udl_key_local {

std::string cutBlank(const std::string &s) { return s.substr(0, s.find(' ')); }

void mainAttrs(UdlObject *o, const std::string &file, const std::string &object, const char *ext) {
  const UdlState &s = udl_state();
  udl_add_attribute(o, UDL_A_LOCATION, udl_lower(s.subPath + "\\" + object + "." + ext));
  udl_add_attribute(o, UDL_A_NAME, udl_lower(file + "." + object));
  udl_add_attribute(o, UDL_A_COMPONENT, s.comp);
}

int dots(const std::string &s) {
  int n = 0;
  for (char c : s) n += c == '.';
  return n;
}

const TlvItem *findType(const std::vector<TlvItem> &items, uint16_t type, int depth = 0) {
  for (const TlvItem &it : items) {
    if (it.type == type) return &it;
    if (depth < 1 && it.constructor())
      if (const TlvItem *k = findType(it.kids, type, depth + 1)) return k;
  }
  return nullptr;
}

// A TLV writer for the converted soft-key set.
struct Writer {
  std::vector<uint8_t> out;
  std::vector<std::size_t> open;
  void begin(uint16_t type) {
    open.push_back(out.size());
    out.insert(out.end(), {uint8_t(type >> 8), uint8_t(type), 0, 0});
  }
  void end() {
    const std::size_t at = open.back();
    open.pop_back();
    const std::size_t len = out.size() - at;
    out[at + 2] = uint8_t(len >> 8);
    out[at + 3] = uint8_t(len);
  }
  void item(uint16_t type, const void *data, std::size_t n) {
    const std::size_t len = 4 + n;
    out.insert(out.end(), {uint8_t(type >> 8), uint8_t(type), uint8_t(len >> 8), uint8_t(len)});
    const auto *p = static_cast<const uint8_t *>(data);
    out.insert(out.end(), p, p + n);
    if (len & 1) out.push_back(0);
  }
  void text(uint16_t type, const std::string &t) { item(type, t.c_str(), t.size() + 1); }
};

}  // namespace udl_key_local
}  // namespace

int udl_analyze_ct(const std::vector<TlvItem> &items, const std::string &file, const std::string &object) {
  const UdlState &s = udl_state();
  UdlObject *t = udl_new(UDL_KEY_TABLE, udl_lower(udl_key_local::cutBlank(s.comp + "::" + file + "." + object)));
  udl_key_local::mainAttrs(t, file, object, "ct");
  const TlvItem *tab = udl_key_local::findType(items, 0xA401);
  if (!tab) {
    udl_delete();
    return 1;
  }
  const uint8_t *d = tab->data;
  const uint32_t n = tab->size;
  // The byte order: the table's first non-zero first-level offset is 32
  // in the order the table is in.
  bool little = false;
  for (uint32_t i = 0; i + 2 <= 32 && i + 2 <= n; i += 2) {
    const uint32_t be = uint32_t(d[i]) << 8 | d[i + 1];
    if (!be) continue;
    little = be != 32 && (uint32_t(d[i + 1]) << 8 | d[i]) == 32;
    break;
  }
  auto word = [&](uint32_t off) -> uint32_t {
    if (uint64_t(off) + 2 > n) return 0;
    return little ? uint32_t(d[off + 1]) << 8 | d[off] : uint32_t(d[off]) << 8 | d[off + 1];
  };
  std::set<uint32_t> seen;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t second = word(2 * i);
    if (!second) continue;
    for (uint32_t j = 0; j < 16; ++j) {
      const uint32_t chain = word(second + 2 * j);
      if (!chain) continue;
      std::vector<uint32_t> todo{chain};
      while (!todo.empty()) {
        uint32_t off = todo.back();
        todo.pop_back();
        for (; uint64_t(off) + 4 <= n; off += 4) {
          if (!seen.insert(off).second) break;  // a chain in a circle
          const uint8_t flags = d[off];
          const int kind = flags & 0xBF;
          const uint32_t target = uint32_t(int16_t(word(off + 2)) & 0xFFFF);
          if (kind == 3 && target < n) todo.push_back(target);
          if (kind == 6 && target < n) {
            const void *nul = std::memchr(d + target, 0, n - target);
            if (nul) {
              std::string name(reinterpret_cast<const char *>(d + target));
              name = udl_lower(name);
              if (udl_key_local::dots(name) == 1) name = udl_lower(file) + "." + name;
              udl_add_relation(t, UDL_SUBROUTINE, name);
            }
          }
          if (flags & 0x40) break;
        }
      }
    }
  }
  udl_load();
  udl_delete();
  return 0;
}

int udl_sks_conv(const std::vector<TlvItem> &items, std::vector<uint8_t> &out) {
  const TlvItem *head = udl_key_local::findType(items, 0xC400);
  if (!head) return 51;
  udl_key_local::Writer w;
  w.begin(0xB462);
  uint8_t h[10] = {};
  for (uint32_t i = 0; i < 8 && i < head->size; ++i) h[i] = head->data[i];
  h[3] = 3;
  h[8] = h[9] = 0;
  w.item(0xC400, h, 10);
  for (const TlvItem &level : items) {
    if (level.named() || level.nid() == 0 || &level == head || !level.constructor()) continue;
    w.begin(uint16_t(0xD400 + level.nid()));
    std::string labels[8];
    for (const TlvItem &k : level.kids)
      if (!k.named() && k.nid() == 0) {
        uint32_t at = 0;
        for (auto &l : labels) {
          if (at + 3 > k.size) break;
          at += 3;
          const void *nul = std::memchr(k.data + at, 0, k.size - at);
          const uint32_t end = nul ? uint32_t(static_cast<const uint8_t *>(nul) - k.data) : k.size;
          l.assign(reinterpret_cast<const char *>(k.data + at), end - at);
          l.erase(0, l.find_first_not_of(' ') == std::string::npos ? l.size() : l.find_first_not_of(' '));
          if (l.size() > 9) l.resize(9);
          at = end + 1;
        }
      }
    for (const TlvItem &k : level.kids) {
      if (k.named() || k.nid() == 0 || k.size == 0 || k.data[0] == 0) continue;
      const int index = (k.nid() & ~0x20) - 'A';
      if (index < 0 || index > 98) continue;  // no key 1 to 99
      const bool normal = k.nid() & 0x20;
      w.begin(uint16_t(0xD401 + index));
      w.text(0xC700, index < 8 ? labels[index] : "");
      std::string letter, argument;
      const uint8_t code = k.data[0];
      char buf[16];
      switch (code) {
        case 21: letter = "g"; break;
        case 37: letter = "f"; break;
        case 38: letter = "F"; break;
        case 39: letter = "t"; break;
        case 40: letter = "T"; break;
        case 52: letter = "s"; break;
        case 53: letter = "k"; break;
        case 60: letter = "m"; break;
        default: break;
      }
      if (code == 52) {
        std::snprintf(buf, sizeof buf, "%d", k.size > 1 ? k.data[1] : 0);
        argument = buf;
      } else if (code == 53) {
        std::snprintf(buf, sizeof buf, "%d/%d", k.size > 1 ? k.data[1] : 0, k.size > 2 ? k.data[2] : 0);
        argument = buf;
      } else if (!letter.empty()) {
        argument.assign(reinterpret_cast<const char *>(k.data + 1), k.size - 1);
        argument = argument.substr(0, argument.find('\0'));
      }
      if (!letter.empty()) {
        w.text(normal ? 0xC703 : 0xC702, letter);
        w.text(normal ? 0xC705 : 0xC704, argument);
      }
      w.end();
    }
    w.end();
  }
  w.end();
  if (w.out.size() > 65520) return 51;
  out = std::move(w.out);
  return 0;
}

int udl_analyze_sk(const std::vector<TlvItem> &itemsIn, const std::string &file, const std::string &object) {
  const UdlState &s = udl_state();
  const std::string setName = udl_lower(udl_key_local::cutBlank(s.comp + "::" + file + "." + object));
  UdlObject *set = udl_new(UDL_MENU_SET, setName);
  udl_key_local::mainAttrs(set, file, object, "sk");
  std::vector<TlvItem> converted;
  std::vector<uint8_t> buffer;
  const std::vector<TlvItem> *items = &itemsIn;
  const TlvItem *head = udl_key_local::findType(itemsIn, 0xC400);
  if (head && head->size > 3 && head->data[3] < 3) {
    if (udl_sks_conv(itemsIn, buffer)) {
      udl_delete();
      return 51;
    }
    udl_tlv_object(buffer.data(), uint32_t(buffer.size()), converted);
    items = &converted;
  }
  // Levels may sit one constructor down (the set's frame).
  std::vector<const TlvItem *> levels;
  for (const TlvItem &it : *items) {
    if (!it.named() && (it.type & 0xFF00) == 0xD400 && it.nid() >= 1 && it.nid() <= 99) levels.push_back(&it);
    else if (it.constructor() && !it.named())
      for (const TlvItem &k : it.kids)
        if (!k.named() && (k.type & 0xFF00) == 0xD400 && k.nid() >= 1 && k.nid() <= 99) levels.push_back(&k);
  }
  for (const TlvItem *level : levels) {
    const int i = level->nid();
    const std::string ln = udl_lower(udl_key_local::cutBlank(setName + "." + std::to_string(i)));
    UdlObject *line = udl_new(UDL_MENU_LINE, ln);
    udl_add_relation(set, UDL_MENU_LINE, ln);
    udl_add_attribute(line, UDL_A_COMPONENT, s.comp);
    udl_add_attribute(line, UDL_A_LOCATION, *udl_read_attribute(set, UDL_A_LOCATION));
    udl_add_attribute(line, UDL_A_NAME, file + "." + object + "." + std::to_string(i));
    for (const TlvItem &key : level->kids) {
      if (key.named() || (key.type & 0xFF00) != 0xD400 || key.nid() < 1 || key.nid() > 99) continue;
      if (const TlvItem *label = key.childType(0xC700)) {
        const std::string l = label->text();
        if (!l.empty() && l[0] == '%') udl_add_relation(line, UDL_VARIABLE, l);
      }
      int type = UDL_VARIABLE;
      if (const TlvItem *letter = key.childType(0xC703)) {
        const std::string lt = letter->text();
        const char c = lt.empty() ? 0 : lt[0];
        if (c == '%') udl_add_relation(line, UDL_VARIABLE, lt);
        type = (c == '%' || c == 'f' || c == 'F') ? UDL_VARIABLE
               : c == 'g'                          ? UDL_SUBROUTINE
               : c == 's'                          ? UDL_MENU_LINE
               : (c == 'm' || c == 'M' || c == 'p' || c == 'P') ? UDL_DIALOG_MODEL
                                                                : -1;
      }
      if (type < 0) continue;
      if (const TlvItem *argument = key.childType(0xC705)) {
        const std::string a = argument->text();
        if (!a.empty() && a[0] == '%') udl_add_relation(line, type, a);
        else if (!a.empty()) udl_par_list(line, type, a, file);
      }
    }
  }
  udl_load();
  udl_delete();
  return 0;
}

namespace {

// A packet item, read with every length checked.
struct SdpNode {
  int nid = 0;
  bool constr = false;
  int type = 0;
  const uint8_t *data = nullptr;
  uint32_t size = 0;
  std::vector<SdpNode> kids;
};

bool sdpParse(const uint8_t *base, uint32_t from, uint32_t to, std::vector<SdpNode> &out, int depth) {
  uint32_t at = from;
  while (at + 4 <= to) {
    const uint8_t *it = base + at;
    const uint8_t L = it[3];
    uint32_t h = 4, total = L;
    if (L >= 253) {
      const uint32_t extra = L - 251;  // 2, 3 or 4 bytes
      if (at + 4 + extra > to) return false;
      total = 0;
      for (uint32_t i = 0; i < extra; ++i) total = total << 8 | it[4 + i];
      h += extra;
    }
    if (total < h || total > to - at) return false;
    SdpNode n;
    n.constr = it[0] & 0x80;
    n.type = it[0] & 0x0F;
    n.nid = it[1] << 8 | it[2];
    uint32_t ds = at + h, dl = total - h;
    if (n.type == 2 && !n.constr && dl > 0) {
      if (ds & 1) ++ds;
      --dl;
    }
    n.data = base + ds;
    n.size = dl;
    if (n.constr) {
      if (depth >= 39) return false;
      sdpParse(base, ds, ds + dl, n.kids, depth + 1);
    }
    out.push_back(std::move(n));
    at += total;
  }
  return true;
}

struct Control {
  int nid;
  int type;
  std::vector<std::pair<int, int>> refs;  // child id, type (-1 action, -2 tab variable)
};

const Control *control(int nid) {
  static const std::vector<Control> kTable = {
      {1025, UDL_DIALOG_BOX, {{135, UDL_TEMPLATE}, {150, -1}}},
      {1, 26, {{106, -1}, {121, UDL_BITMAP}, {122, UDL_BITMAP}, {123, UDL_BITMAP}, {124, UDL_BITMAP}, {115, UDL_BITMAP},
               {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {2, 27, {{135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {3, 28, {{135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {4, 29, {{135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {5, 30, {{108, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {6, 32, {{108, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {7, 33, {{135, UDL_TEMPLATE}}},
      {8, 34, {{135, UDL_TEMPLATE}}},
      {9, 35, {{115, UDL_ICON}, {135, UDL_TEMPLATE}}},
      {10, 36, {{115, UDL_BITMAP}, {135, UDL_TEMPLATE}}},
      {11, 31, {{108, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {13, 40, {{108, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {14, 39, {{128, UDL_VARIABLE}, {129, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {15, 41, {{108, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {147, -1}, {150, -1}}},
      {18, 47, {{156, UDL_VARIABLE}, {135, UDL_TEMPLATE}, {150, -1}}},
      {19, 48, {{159, -2}, {135, UDL_TEMPLATE}}},
  };
  for (const Control &c : kTable)
    if (c.nid == nid) return &c;
  return nullptr;
}

std::string nodeText(const SdpNode &n) {
  if (n.constr || !n.data) return {};
  const void *nul = std::memchr(n.data, 0, n.size);
  return std::string(reinterpret_cast<const char *>(n.data),
                     nul ? std::size_t(static_cast<const uint8_t *>(nul) - n.data) : n.size);
}

// The children that describe a node: its own, and those of its attribute
// level (a child constructor with the node id 0), where dialog boxes keep
// them.
std::vector<const SdpNode *> attributes(const SdpNode &n) {
  std::vector<const SdpNode *> out;
  for (const SdpNode &k : n.kids) {
    if (k.constr && k.nid == 0)
      for (const SdpNode &a : k.kids) out.push_back(&a);
    else
      out.push_back(&k);
  }
  return out;
}

void walk(const SdpNode &n, UdlObject *above, const std::string &file, const std::string &object, int depth) {
  if (depth > 40) return;
  const UdlState &s = udl_state();
  const Control *c = control(n.nid);
  UdlObject *self = above;
  if (c) {
    const std::vector<const SdpNode *> attrs = attributes(n);
    std::string id;
    bool hasId = false;
    for (const SdpNode *kp : attrs) {
      const SdpNode &k = *kp;
      if (k.nid == 107) {
        id = nodeText(k);
        hasId = true;
        break;
      }
    }
    const std::string name = s.comp + "::" + file + "." + object + (hasId ? "." + id : "");
    if (above) udl_add_relation(above, UDL_CONTROL, name);
    if (n.nid == 1025) {
      self = udl_new(UDL_DIALOG_BOX, name);
      udl_add_attribute(self, UDL_A_NAME, file + "." + object);
    } else {
      self = udl_new(UDL_CONTROL, name);
      udl_add_attribute(self, UDL_A_TYPE, udl_type_name(c->type));
      udl_add_attribute(self, UDL_A_NAME, file + "." + object + (hasId ? "." + id : ""));
    }
    udl_add_attribute(self, UDL_A_LOCATION, udl_lower(s.subPath + "\\" + object + ".dx"));
    udl_add_attribute(self, UDL_A_COMPONENT, s.comp);
    for (const SdpNode *kp : attrs) {
      const SdpNode &k = *kp;
      if (!k.constr && k.size >= 4 && sdp_gbasic(k.data)) {
        std::string text;
        udl_analyze_proc(self, 'X', k.data, k.size, file, 5, 8, 0, -1, &text);
        continue;
      }
      if (k.constr && k.nid == 1024) {
        // An embedded graph program: the child itself is the packet.
        continue;
      }
      for (const auto &r : c->refs) {
        if (r.first != k.nid) continue;
        const std::string t = nodeText(k);
        if (r.second == -1) udl_add_action(self, t, file);
        else if (r.second == -2) {
          if (!t.empty() && t[0] == '%') udl_add_relation(self, UDL_VARIABLE, t.substr(1));
        } else {
          udl_add_relation(self, r.second, t);
        }
      }
    }
  }
  for (const SdpNode &k : n.kids)
    if (!(k.constr && k.nid == 0)) walk(k, self, file, object, depth + 1);
}

}  // namespace

int udl_analyze_dx(const uint8_t *sdp, uint32_t size, const std::string &file, const std::string &object) {
  std::vector<SdpNode> top;
  sdpParse(sdp, 0, size, top, 0);
  if (top.empty() || top[0].nid != 1025) return 100;
  walk(top[0], nullptr, file, object, 0);
  udl_load();
  udl_delete();
  return 0;
}

}  // namespace veq::udl
