// Writer of key conversion table objects (vth_ctw.h).
#include "vth_ctw.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace {

struct Node {
  int kind = 0;  // 0 while only a prefix
  uint8_t a = 0, b = 0;
  std::string text;
  std::map<uint8_t, std::unique_ptr<Node>> kids;
  int32_t listOffset = 0, textOffset = 0;
};

bool parseByte(const std::string &w, uint8_t *out) {
  if (w.size() == 3 && w.front() == '\'' && w.back() == '\'') {
    *out = static_cast<uint8_t>(w[1]);
    return true;
  }
  char *end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 0);
  if (w.empty() || *end != '\0' || v < 0 || v > 255) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

void put16(std::vector<uint8_t> &t, int32_t at, int32_t v) {
  t[static_cast<size_t>(at)] = static_cast<uint8_t>(v >> 8);
  t[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v);
}

}  // namespace

bool vth_ctwParse(const std::string &text, std::vector<VthCtKey> &keys, std::string &error) {
  std::istringstream in(text);
  int no = 0;
  for (std::string line; std::getline(in, line);) {
    ++no;
    // A '#' outside quotes starts a comment.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == '#' && !quoted && !(i > 0 && line[i - 1] == '\'')) {
        line.erase(i);
        break;
      }
    }
    const size_t arrow = line.find("->");
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto fail = [&](const char *what) {
      error = "line " + std::to_string(no) + ": " + what;
      return false;
    };
    if (arrow == std::string::npos) return fail("no '->'");
    VthCtKey key;
    std::istringstream bytes(line.substr(0, arrow));
    for (std::string w; bytes >> w;) {
      uint8_t b = 0;
      if (!parseByte(w, &b)) return fail("bad byte");
      key.bytes.push_back(b);
    }
    if (key.bytes.empty()) return fail("no bytes");
    std::istringstream res(line.substr(arrow + 2));
    std::string kind;
    res >> kind;
    if (kind == "F") {
      std::string t, v;
      res >> t >> v;
      if (!parseByte(t, &key.a) || !parseByte(v, &key.b)) return fail("bad key type or value");
      key.kind = 5;
    } else if (kind == "C") {
      std::string c;
      res >> c;
      if (!parseByte(c, &key.b)) return fail("bad character");
      key.kind = 1;
    } else if (kind == "S") {
      const std::string rest = line.substr(arrow + 2);
      const size_t q1 = rest.find('"'), q2 = rest.rfind('"');
      if (q1 == std::string::npos || q2 == q1) return fail("string without quotes");
      key.text = rest.substr(q1 + 1, q2 - q1 - 1);
      key.kind = 2;
    } else if (kind == "H") {
      res >> key.text;
      if (key.text.empty()) return fail("hot key without name");
      key.kind = 6;
    } else {
      return fail("unknown kind (F, C, S or H)");
    }
    keys.push_back(std::move(key));
  }
  return true;
}

bool vth_ctwBuild(const std::vector<VthCtKey> &keys, std::vector<uint8_t> &object, std::string &error) {
  std::map<uint8_t, std::unique_ptr<Node>> roots;
  for (const VthCtKey &k : keys) {
    auto *level = &roots;
    Node *n = nullptr;
    for (size_t i = 0; i < k.bytes.size(); ++i) {
      auto &slot = (*level)[k.bytes[i]];
      if (!slot) slot = std::make_unique<Node>();
      n = slot.get();
      if (n->kind != 0) {
        error = "a sequence repeats or extends another";
        return false;
      }
      level = &n->kids;
    }
    if (!n->kids.empty()) {
      error = "a sequence is the start of another";
      return false;
    }
    n->kind = k.kind;
    n->a = k.a;
    n->b = k.b;
    n->text = k.text;
  }
  // Offsets: index, second-level tables, first nodes, lists, strings.
  int32_t off = 32;
  std::map<int, int32_t> second;
  for (const auto &[b, n] : roots)
    if (second.find(b >> 4) == second.end()) second[b >> 4] = off, off += 32;
  std::map<uint8_t, int32_t> firstAt;
  for (const auto &[b, n] : roots) firstAt[b] = off, off += 4;
  std::vector<Node *> work;
  for (auto &[b, n] : roots) work.push_back(n.get());
  for (size_t i = 0; i < work.size(); ++i) {
    Node *n = work[i];
    if (n->kids.empty()) continue;
    n->listOffset = off;
    off += 4 * static_cast<int32_t>(n->kids.size());
    for (auto &[b, kid] : n->kids) work.push_back(kid.get());
  }
  for (Node *n : work) {
    if (n->kind != 2 && n->kind != 6) continue;
    n->textOffset = off;
    off += static_cast<int32_t>(n->text.size()) + 1;
  }
  if (off > 32767) {
    error = "the table is larger than 32 KiB";
    return false;
  }
  std::vector<uint8_t> t(static_cast<size_t>(off), 0);
  for (const auto &[hi, at] : second) put16(t, 2 * hi, at);
  auto writeNode = [&](int32_t at, uint8_t match, const Node *n, bool last) {
    const int kind = n->kids.empty() ? n->kind : 3;
    t[static_cast<size_t>(at)] = static_cast<uint8_t>(kind | (last ? 0x40 : 0));
    t[static_cast<size_t>(at) + 1] = match;
    if (kind == 3) put16(t, at + 2, n->listOffset);
    else if (kind == 2 || kind == 6) put16(t, at + 2, n->textOffset);
    else t[static_cast<size_t>(at) + 2] = kind == 5 ? n->a : 0, t[static_cast<size_t>(at) + 3] = n->b;
  };
  for (const auto &[b, n] : roots) {
    put16(t, second[b >> 4] + 2 * (b & 15), firstAt[b]);
    writeNode(firstAt[b], b, n.get(), true);
  }
  for (Node *n : work) {
    if (n->kids.empty()) {
      if (n->kind == 2 || n->kind == 6)
        std::copy(n->text.begin(), n->text.end(), t.begin() + n->textOffset);
      continue;
    }
    int32_t at = n->listOffset;
    size_t i = 0;
    for (const auto &[b, kid] : n->kids) {
      writeNode(at, b, kid.get(), ++i == n->kids.size());
      at += 4;
    }
  }
  // Item 0xA401 inside the constructor 0xD400; items start even.
  const int32_t item = 4 + off;
  const int32_t top = 4 + item + (item & 1);
  object.assign(static_cast<size_t>(top), 0);
  object[0] = 0xD4;
  object[1] = 0x00;
  put16(object, 2, top);
  object[4] = 0xA4;
  object[5] = 0x01;
  put16(object, 6, item);
  std::copy(t.begin(), t.end(), object.begin() + 8);
  return true;
}
