// Key conversion table objects: the layout of a definition tree (cts_pack)
// and the printing of a table read from an object (cts_print). The layout
// is described in veq/cts.h.
#include <cstdio>
#include <utility>

#include "cts_keyn.h"
#include "veq/cts.h"
#include "veq/usk_item.h"
#include "veq/usk_obj.h"

namespace veq::cts {

// Printing takes the first name of a code (10 prints as "LF").
extern const KeyName kKeyNames[] = {{"ESC", 27}, {"OSC", 157}, {"APC", 159}, {"ST", 156}, {"CSI", 91},
                                    {"SS3", 79}, {"DEL", 127}, {"TAB", 9},   {"BS", 8},   {"CR", 13},
                                    {"LF", 10},  {"DS", 10},   {"FS", 12},   {"US", 11}};
extern const int kKeyNameCount = sizeof kKeyNames / sizeof kKeyNames[0];

}  // namespace veq::cts

namespace {

using veq::usk::put16;

constexpr uint16_t kObject = 0xD40B, kHead = 0xA400, kTable = 0xA401;
constexpr size_t kTableAt = 20;  // offsets count from here
constexpr uint8_t kLast = 0x40;

size_t even(size_t n) { return n + (n & 1); }

// Offsets given out to the nodes of a tree.
class Layout {
 public:
  explicit Layout(const CTS_TREE &t) : t_(t), entry_(t.nodes.size()), text_(t.nodes.size()) {}

  // Gives out the space; the table's length.
  size_t run(size_t start) {
    cur_ = start;
    for (int i : t_.top) {
      place(i);
      if (node(i).kind == 3) list(node(i).next);
    }
    return cur_;
  }
  size_t entry(int i) const { return entry_[static_cast<size_t>(i)]; }
  size_t text(int i) const { return text_[static_cast<size_t>(i)]; }

 private:
  const CTS_NODE &node(int i) const { return t_.nodes[static_cast<size_t>(i)]; }
  bool hasText(int i) const { return node(i).kind == 2 || node(i).kind == 6; }

  // One top-level node: its entry, and its text right behind it.
  void place(int i) {
    entry_[static_cast<size_t>(i)] = cur_;
    cur_ += 4;
    if (hasText(i)) {
      text_[static_cast<size_t>(i)] = cur_;
      cur_ += even(node(i).text.size() + 1);
    }
  }

  // A follow-up list and, depth first in list order, the lists behind its
  // sequence entries (a work stack: sequences may be long).
  void list(const std::vector<int> &first) {
    std::vector<std::pair<const std::vector<int> *, size_t>> work;
    entries(first);
    work.emplace_back(&first, 0);
    while (!work.empty()) {
      auto &[lst, at] = work.back();
      while (at < lst->size() && node((*lst)[at]).kind != 3) ++at;
      if (at == lst->size()) {
        work.pop_back();
        continue;
      }
      const std::vector<int> &sub = node((*lst)[at++]).next;
      entries(sub);
      work.emplace_back(&sub, 0);
    }
  }

  // All entries of a list, then the texts of its text entries.
  void entries(const std::vector<int> &lst) {
    for (int i : lst) {
      entry_[static_cast<size_t>(i)] = cur_;
      cur_ += 4;
    }
    for (int i : lst)
      if (hasText(i)) {
        text_[static_cast<size_t>(i)] = cur_;
        cur_ += even(node(i).text.size() + 1);
      }
  }

  const CTS_TREE &t_;
  std::vector<size_t> entry_, text_;
  size_t cur_ = 0;
};

void writeEntry(uint8_t *t, const CTS_TREE &tree, const Layout &lay, int i, bool last) {
  const CTS_NODE &n = tree.nodes[static_cast<size_t>(i)];
  uint8_t *e = t + lay.entry(i);
  e[0] = static_cast<uint8_t>(n.kind | (last ? kLast : 0));
  e[1] = n.code;
  switch (n.kind) {
    case 1: e[2] = 0, e[3] = n.b; break;
    case 5: e[2] = n.a, e[3] = n.b; break;
    case 2:
    case 6:
      put16(e + 2, static_cast<uint32_t>(lay.text(i)));
      std::copy(n.text.begin(), n.text.end(), t + lay.text(i));
      break;
    case 3: put16(e + 2, n.next.empty() ? 0u : static_cast<uint32_t>(lay.entry(n.next.front()))); break;
    default: break;
  }
}

// Little-endian 16-bit number of a table in processor order; 0 outside it.
size_t word(const uint8_t *t, size_t len, size_t off) { return off + 2 <= len ? t[off] | t[off + 1] << 8 : 0; }

std::string keyName(uint8_t code, bool hex) {
  char buf[8];
  if (!hex) {
    for (int i = 0; i < veq::cts::kKeyNameCount; ++i)
      if (veq::cts::kKeyNames[i].code == code) return veq::cts::kKeyNames[i].name;
    if (code >= 33 && code <= 126) return std::string(1, static_cast<char>(code));
  }
  std::snprintf(buf, sizeof buf, "0x%x", code);
  return buf;
}

// Prints the entries of a table (processor order) into text. Every entry
// is printed at most once, so offsets in circles end the walk.
class Printer {
 public:
  Printer(const uint8_t *t, size_t len, bool hex, std::string &out)
      : t_(t), len_(len), hex_(hex), out_(out), seen_(len) {}

  void list(size_t off, uint8_t firstCode) {
    std::string key;
    // Where to go on after a sequence's follow-up list, and the key part
    // to go back to; npos: the list had ended.
    std::vector<std::pair<size_t, size_t>> back;
    bool first = true;
    for (;;) {
      if (off + 4 <= len_ && !seen_[off]) {
        seen_[off] = true;
        const uint8_t *e = t_ + off;
        const size_t keep = key.size();
        if (keep) key += ' ';
        key += keyName(first ? firstCode : e[1], hex_);
        first = false;
        const bool last = e[0] & kLast;
        const int kind = e[0] & 0xBF;
        if (kind == 3) {
          back.emplace_back(last ? std::string::npos : off + 4, keep);
          off = word(t_, len_, off + 2);
          continue;
        }
        out_ += key;
        action(kind, off);
        out_ += '\n';
        key.resize(keep);
        if (!last) {
          off += 4;
          continue;
        }
      }
      // This list has ended: go on behind the sequence entry it hung from.
      off = std::string::npos;
      while (off == std::string::npos && !back.empty()) {
        off = back.back().first;
        key.resize(back.back().second);
        back.pop_back();
      }
      if (off == std::string::npos) return;
    }
  }

 private:
  void action(int kind, size_t off) {
    const uint8_t *e = t_ + off;
    char buf[32];
    switch (kind) {
      case 5: std::snprintf(buf, sizeof buf, " -> F %d/%d", e[2], e[3]); out_ += buf; break;
      case 2:
      case 6: out_ += kind == 2 ? " -> S " : " -> G "; out_ += textAt(word(t_, len_, off + 2)); break;
      case 1:
        if (e[3] <= 32 || e[3] > 126) std::snprintf(buf, sizeof buf, " -> D 0x%x", e[3]);
        else std::snprintf(buf, sizeof buf, " -> C %c", e[3]);
        out_ += buf;
        break;
      default: break;
    }
  }
  // The NUL-terminated text at off, cut at the table's end.
  std::string textAt(size_t off) const {
    std::string s;
    for (size_t i = off; i < len_ && t_[i]; ++i) s += static_cast<char>(t_[i]);
    return s;
  }

  const uint8_t *t_;
  size_t len_;
  bool hex_;
  std::string &out_;
  std::vector<bool> seen_;
};

}  // namespace

int cts_pack(const CTS_TREE &tree, std::vector<uint8_t> &obj) {
  if (tree.tooBig) return 90;
  size_t groups[16] = {};
  for (int i : tree.top) ++groups[tree.nodes[static_cast<size_t>(i)].code >> 4];
  size_t group_at[16] = {}, next = 32;
  for (int g = 0; g < 16; ++g)
    if (groups[g]) {
      group_at[g] = next;
      next += 32;
    }
  Layout lay(tree);
  const size_t len = lay.run(next);
  if (kTableAt + len > veq::usk::kObjectMax) return 90;
  obj.assign(kTableAt + len, 0);
  uint8_t *o = obj.data();
  put16(o, kObject);
  put16(o + 2, static_cast<uint32_t>(obj.size()));
  put16(o + 4, kHead);
  put16(o + 6, 12);
  put16(o + 16, kTable);
  put16(o + 18, static_cast<uint32_t>(obj.size() - 16));
  uint8_t *t = o + kTableAt;
  for (int g = 0; g < 16; ++g) put16(t + 2 * g, static_cast<uint32_t>(group_at[g]));
  // Every top-level entry and the last entry of each list carry the mark.
  std::vector<bool> last(tree.nodes.size(), false);
  for (int i : tree.top) {
    const uint8_t code = tree.nodes[static_cast<size_t>(i)].code;
    put16(t + group_at[code >> 4] + 2 * (code & 15), static_cast<uint32_t>(lay.entry(i)));
    last[static_cast<size_t>(i)] = true;
  }
  for (const CTS_NODE &n : tree.nodes)
    if (n.kind == 3 && !n.next.empty()) last[static_cast<size_t>(n.next.back())] = true;
  for (size_t i = 0; i < tree.nodes.size(); ++i) writeEntry(t, tree, lay, static_cast<int>(i), last[i]);
  return 0;
}

int cts_print(const uint8_t *obj, size_t size, bool hex, std::string &text) {
  veq::usk::Item top, table;
  if (!veq::usk::topItem(obj, size, kObject, top) || !veq::usk::findItem(top.value, top.length, kTable, table))
    return 1;
  const uint8_t *t = table.value;
  const size_t len = table.length;
  Printer p(t, len, hex, text);
  for (size_t h = 0; h < 16; ++h) {
    const size_t g = word(t, len, 2 * h);
    if (!g) continue;
    for (size_t l = 0; l < 16; ++l)
      if (const size_t e = word(t, len, g + 2 * l)) p.list(e, static_cast<uint8_t>(16 * h + l));
  }
  return 0;
}
