// Dialogue model printout: the steps as a graph drawn with characters, one
// line per step with its name and comment, and in a full printout the graph
// again with every step's attributes and processing code.
//
// A step type without a symbol (above 26) and a step without its
// definition "d" are drawn as '!'; step types above 25 have no attribute
// table. Levels above 10 do not fit the graph's 31 columns: such an object
// is refused as damaged (103).
#include <cstring>

#include "prt_dm_attr.h"
#include "prt_int.h"

namespace {
namespace prt_dm_local {

using prt::fmt;

constexpr int kCols = 31;
constexpr int kMaxLevel = 10;
constexpr uint16_t kModel = 0xB45E;
constexpr uint16_t kHeader = 0x54FF;

const char kSymbols[] = "{}?*G(<DTPERLPF#*IFSBHL@BCd";

bool owner(char c) { return c && std::strchr("#(*?LP{", c); }

struct Step {
  AscItem item;
  int level = 0;
  int type = -1;  // -1: no "d"
  std::vector<AscItem> kids;
};

int stepSymbol(const Step &s) {
  if (s.type < 0 || s.type > 26) return '!';
  return kSymbols[s.type];
}

bool isHeader(const AscItem &it) { return (it.type & 0x7FFF) == kHeader; }

// The graph's connectors, column by column.
void connectors(std::vector<std::string> &g, int maxCol) {
  const size_t n = g.size();
  for (int i = 0; i <= maxCol; i += 2) {
    size_t b = 0;
    while (b < n && g[b][size_t(i)] == ' ') ++b;
    while (b < n) {
      size_t a = b;
      if (owner(g[b][size_t(i)])) {
        size_t e = n;
        if (i + 2 <= maxCol)
          for (size_t k = b + 1; k < n && g[k][size_t(i)] == ' '; ++k)
            if (g[k][size_t(i + 2)] != ' ') e = k;
        if (e < n) {
          for (size_t k = b + 1; k < e; ++k) g[k][size_t(i)] = '|';
          g[e][size_t(i)] = '+';
          a = e;
        }
      }
      if (i > 0) g[b][size_t(i - 1)] = '-';
      if (i > 1 && g[b][size_t(i - 2)] == '|') g[b][size_t(i - 2)] = '/';
      size_t next = a + 1;
      while (next < n && std::strchr(" +|", g[next][size_t(i)])) ++next;
      b = next;
    }
  }
}

std::string shown(std::string s) {
  for (char &c : s)
    if (c == '/') c = '|';
  return s;
}

int printAttributes(Step &s) {
  int rc;
  const prt::State &st = prt::st();
  (void)st;
  if (const AscItem *d = prt::named(s.kids, "d")) {
    std::vector<AscItem> dk;
    prt::items(*d, dk);
    const auto &table = prt::dmAttrTable();
    if (s.type >= 0 && size_t(s.type) < table.size())
      for (const prt::DmAttr &a : table[size_t(s.type)]) {
        const AscItem *v = prt::named(dk, a.item);
        if (!v) continue;
        std::string value = prt::text(*v);
        for (const prt::DmCode &c : a.codes)
          if (value == c.code) {
            value = c.label;
            break;
          }
        if ((rc = prt_print(a.label, 2)) || (rc = prt_print(value.c_str(), 1))) return rc;
      }
    struct Group {
      std::vector<std::pair<const char *, const char *>> members;
    };
    const Group groups[] = {{{{"p", "Program parameter"}}},
                            {{{"dc", "Cabinet name"}, {"dd", "Drawer name"}, {"df", "Folder name"}, {"dn", "Document name"}}}};
    for (const Group &g : groups)
      for (int n = 1; n < 1000; ++n) {
        bool missing = false;
        for (const auto &m : g.members) {
          const AscItem *v = prt::named(dk, fmt("%s%d", m.first, n).c_str());
          if (!v) {
            missing = true;
            continue;
          }
          if ((rc = prt_print(fmt("%s %d", m.second, n).c_str(), 2)) || (rc = prt_print(prt::text(*v).c_str(), 1)))
            return rc;
        }
        if (missing) break;
      }
  }
  static const std::pair<const char *, int> pieces[] = {{"g", 7}, {"p", 1}, {"s", 2}, {"q", 3}};
  for (const auto &p : pieces)
    if (const AscItem *c = prt::named(s.kids, p.first)) {
      if (c->constr) continue;
      if ((rc = prt_pr_one_attr_basic('I', p.second, 0, const_cast<uint8_t *>(c->value), c->vlen, 0))) return rc;
    }
  return 0;
}

int printPass(std::vector<Step> &steps, const std::vector<std::string> &g, int pass) {
  const bool shortP = prt::st().shortFlag != 0;
  int counter = 0;
  int rc;
  for (size_t r = 0; r < steps.size(); ++r) {
    Step &s = steps[r];
    const std::string &row = g[r];
    size_t k = 0;
    while (k < row.size() && std::strchr("| -+/", row[k])) ++k;
    const std::string prefix = row.substr(0, k);
    const char sym = k < row.size() ? row[k] : ' ';
    if (prefix.empty() && r > 0) {
      ++counter;
      if ((rc = prt_print(shortP ? "" : fmt("%2d", counter).c_str(), 1))) return rc;
    }
    ++counter;
    const std::string graph = shown(prefix + sym);
    if (shortP) {
      if ((rc = prt_print(graph.c_str(), 5))) return rc;
    } else {
      char ind[5] = "----";
      static const char *const names[] = {"g", "p", "s", "q"};
      for (int i = 0; i < 4; ++i)
        if (prt::named(s.kids, names[i])) ind[i] = char('1' + i);
      if ((rc = prt_print(fmt("%2d %s", counter, graph.c_str()).c_str(), 5)) || (rc = prt_print(ind, 0))) return rc;
    }
    const AscItem *c = prt::named(s.kids, "c");
    if ((rc = prt_print(s.item.name ? s.item.name : "", 0)) || (rc = prt_print(c ? prt::text(*c).c_str() : "", 1)))
      return rc;
    bool hasCc = false;
    for (const AscItem &it : s.kids)
      if (it.name && std::strcmp(it.name, "cc") == 0) hasCc = true;
    if (hasCc) {
      std::string cont;
      if (prefix.empty()) {
        cont = "|";
      } else if (r + 1 < steps.size() && k < g[r + 1].size() && (g[r + 1][k] == '+' || g[r + 1][k] == '/')) {
        cont = prefix.substr(0, prefix.size() >= 2 ? prefix.size() - 2 : 0) + "  |";
      } else {
        cont = prefix.substr(0, prefix.size() - 1);
        if (!cont.empty() && cont.back() == '+') cont.pop_back();
      }
      cont = shown(cont);
      for (const AscItem &it : s.kids) {
        if (!it.name || std::strcmp(it.name, "cc") != 0) continue;
        ++counter;
        if ((rc = prt_print("", 1))) return rc;
        ++counter;
        const std::string t = shortP ? cont : fmt("%2d %s", counter, cont.c_str());
        if ((rc = prt_print(t.c_str(), 5)) || (rc = prt_print(prt::text(it).c_str(), 1))) return rc;
      }
    }
    if (pass == 1) {
      if ((rc = printAttributes(s))) return rc;
      if ((rc = prt_print("", 1))) return rc;
    }
  }
  return 0;
}

}  // namespace prt_dm_local
}  // namespace

extern "C" {

int prt_dm_main(const char *name) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('I', name, obj)) return rc;
  AscItem top;
  if (!prt::topItem(obj, prt_dm_local::kModel, top)) return 103;
  std::vector<AscItem> all;
  if (!prt::items(top, all)) return 103;
  if (all.empty()) return 103;
  std::string updates;
  bool hasUpdates = false;
  size_t first = 0;
  if (prt_dm_local::isHeader(all[0])) {
    std::vector<AscItem> h;
    prt::items(all[0], h);
    if (const AscItem *vn = prt::named(h, "vn")) updates = prt::text(*vn), hasUpdates = true;
    first = 1;
  } else {
    std::vector<AscItem> k;
    const AscItem *d = all[0].constr && prt::items(all[0], k) ? prt::named(k, "d") : nullptr;
    if (!d) return 103;
    std::vector<AscItem> dk;
    prt::items(*d, dk);
    if (const AscItem *vn = prt::named(dk, "vn")) updates = prt::text(*vn), hasUpdates = true;
  }
  int rc;
  const bool shortP = prt::st().shortFlag != 0;
  if ((rc = prt_header("Dialog model", name, prt::st().dir.c_str(), hasUpdates ? updates.c_str() : nullptr))) return rc;
  if ((rc = prt_print("Graph", 5)) || (!shortP && (rc = prt_print("Proc", 0))) || (rc = prt_print("Step id", 0)) ||
      (rc = prt_print("Comment", 1)) || (rc = prt_print("", 1)))
    return rc;
  std::vector<prt_dm_local::Step> steps;
  int maxCol = 0;
  for (size_t i = first; i < all.size(); ++i) {
    if (prt_dm_local::isHeader(all[i])) break;
    prt_dm_local::Step s;
    s.item = all[i];
    s.level = all[i].nid;
    if (s.level > prt_dm_local::kMaxLevel) return 103;
    if (all[i].constr) prt::items(all[i], s.kids);
    if (const AscItem *d = prt::named(s.kids, "d")) s.type = d->nid;
    maxCol = std::max(maxCol, 2 * s.level);
    steps.push_back(std::move(s));
  }
  std::vector<std::string> g(steps.size(), std::string(prt_dm_local::kCols, ' '));
  for (size_t r = 0; r < steps.size(); ++r) g[r][size_t(2 * steps[r].level)] = char(prt_dm_local::stepSymbol(steps[r]));
  prt_dm_local::connectors(g, maxCol);
  if ((rc = prt_dm_local::printPass(steps, g, 0)) || (rc = prt_print("", 1))) return rc;
  if (!shortP && (rc = prt_dm_local::printPass(steps, g, 1))) return rc;
  return 0;
}

}  // extern "C"
