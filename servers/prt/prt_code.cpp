// Code printout: VEQ-Basic inside objects shown as source text. A chain of
// packed lines is put in line-number order (the data-section field's
// remarks merged in) and printed as one routine; a code packet is drawn as
// a numbered graph of its nodes (prt_mkmat) and, in a second pass, every
// node's details.
#include <algorithm>
#include <cstring>
#include <memory>

#include "prt_int.h"
#include "veq/bpa.h"
#include "veq/bun.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"
#include "veq/wcu_blin.h"

namespace {
namespace prt_code_local {

using prt::fmt;

constexpr size_t kAreaStep = 512;
constexpr size_t kAreaMax = 65535;  // the unparser counts in 16 bits
constexpr size_t kLineText = 300;
constexpr int kGraphText = 51;
constexpr int kMaxDepth = (kGraphText - 2) / 2;

const char *pieceLabel(int piece) {
  switch (piece) {
    case 1: return "Step preprocessing";
    case 2: return "Section preprocessing";
    case 3: return "Step postprocessing";
    case 4: return "Field postprocessing (always)";
    case 7: return "Guard processing";
    case 9: return "Field preprocessing";
    case 10: return "Field postprocessing";
    default: return nullptr;
  }
}

struct BunCloser {
  void operator()(BUN_CTX *c) const { bun_close(c); }
};
using Unparser = std::unique_ptr<BUN_CTX, BunCloser>;

// A routine as text, the area grown by 512 bytes while the unparser finds
// it too small, up to the 65,535 bytes it can count: then 92.
int routineText(const uint8_t *code, size_t n, std::string &out) {
  Unparser u(bun_open(nullptr, asc_windfname));
  if (!u) return 103;
  size_t cap = std::min(n * 2 + kAreaStep, kAreaMax);
  std::vector<char> area;
  int rc;
  for (;;) {
    area.assign(cap, 0);
    rc = bun_routine(code, code + n, area.data(), uint16_t(cap), u.get());
    if (rc == 92 && cap < kAreaMax) {
      cap = std::min(cap + kAreaStep, kAreaMax);
      continue;
    }
    break;
  }
  area.back() = 0;
  out = area.data();
  return rc;
}

int exprText(const uint8_t *code, size_t n, std::string &out) {
  Unparser u(bun_open(nullptr, asc_windfname));
  if (!u) return 103;
  char area[kLineText + 2] = {};
  const uint8_t *p = code;
  const int rc = bun_expr(&p, code + n, area, uint16_t(kLineText), u.get());
  area[kLineText] = 0;
  out = area;
  return rc;
}

// The line chain of the module: attached for one piece, freed at its end.
class Chain {
 public:
  Chain() { wcu_blin(WCU_BL_ATTACH, &anchor_); }
  ~Chain() {
    if (anchor_) wcu_blin(WCU_BL_FREE);
  }
  bool empty() const { return anchor_ == nullptr; }

 private:
  WCU_BLNODE *anchor_ = nullptr;
};

// The remarks of data field `field` (from 0) of kind remarkKind go into the
// chain. 0 or 103.
int addRemarks(int field, int remarkKind, Chain &chain, int &count) {
  const prt::DsView &ds = prt::currentDs();
  if (!ds.p || ds.len < 42) return 0;
  const uint32_t area = asc_le16(ds.p + 28);
  if (!area) return 0;
  const uint32_t end = ds.len;
  uint32_t pos = area;
  bool inField = false;
  while (pos + 7 <= end) {
    const uint32_t len = ds.p[pos + 1];
    if (len < 7 || pos + len > end) break;  // a record past its area ends the walk
    const int number = ds.p[pos + 4];
    if (number == field + 1) {
      inField = true;
      int kind = ds.p[pos];
      if (kind == 0) kind = 1;
      if (kind == remarkKind) {
        uint8_t spec[256] = {};
        std::memcpy(spec, ds.p + pos, len);
        spec[len < 256 ? len : 255] = 0;
        if (!std::memchr(spec + 6, 0, len - 6 + (len < 256 ? 1 : 0))) return 103;
        uint8_t line[256];
        const int rc = wcu_brem(spec, chain.empty() ? 0 : 1, line);
        if (rc == 51) return 103;
        if (rc == 0) ++count;
      }
    } else if (inField) {
      break;
    }
    pos += len == 255 ? 256 : len + (len & 1);
  }
  return 0;
}

int printLines(int kind, int field, uint8_t *code, size_t n, int remarkKind) {
  Chain chain;
  int lines = 0, remarks = 0;
  for (size_t pos = 0; pos + 4 <= n;) {
    const size_t len = code[pos];
    if (len < 4 || pos + len > n) break;
    if (kind == 'I') com_bali(code + pos, uint32_t(len));
    const int rc = wcu_blin(WCU_BL_PUT, code + pos);
    if (rc == 51) return 103;
    if (rc == 0) ++lines;
    pos += len == 255 ? 256 : len + (len & 1);
  }
  if (kind == 'S')
    if (int rc = addRemarks(field, remarkKind, chain, remarks)) return rc;
  if (lines + remarks == 0) return prt_print("", 0);
  Unparser u(bun_open(nullptr, asc_windfname));
  uint16_t format = 0;
  std::unique_ptr<BPA_CTX, decltype(&bpa_close)> compiler(bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1),
                                                          &bpa_close);
  if (!u || !compiler) return 103;
  std::vector<uint8_t> work;
  work.reserve(size_t(lines + remarks) * 261);
  // From the lowest number: routines in label form begin with line 0.
  wcu_blin(WCU_BL_SEEK, 0);
  for (int more = 0; more == 0; more = wcu_blin(WCU_BL_NEXT)) {
    uint8_t *l = nullptr;
    wcu_blin(WCU_BL_GET, &l);
    if (!l) break;
    // Each line printed and compiled again, so that lines of older formats
    // and merged remarks come out as the current compiler writes them.
    char text[kLineText + 2] = {};
    const int rc = bun_line(l, text, uint16_t(kLineText), u.get());
    if (rc == 3) continue;
    if (rc > 3) return 103;
    uint8_t line[300] = {};
    const char *cursor = text;
    if (bpa_line(&cursor, line, compiler.get()) > 0 || line[0] < 4) return 103;
    work.insert(work.end(), line, line + line[0]);
    if (work.size() & 1) work.push_back(0);
  }
  std::string text;
  const int rc = routineText(work.data(), work.size(), text);
  if (rc >= 4) return rc;
  return prt_print(text.c_str(), 0);
}

// --- code packets ------------------------------------------------------------

struct Node {
  const uint8_t *p = nullptr;
  uint32_t len = 0;
  bool constr = false;
  int nid = 0, type = 0;
  const uint8_t *data = nullptr;
  uint32_t dlen = 0;
};

// The start of the packet being read: the filler byte of a type-2 item
// stands where the writer's buffer, which began at the packet's start, had
// an odd address.
const uint8_t *packetBase = nullptr;
const uint8_t *baseOverride = nullptr;

// One packet item at p with room bytes there; false when it does not fit.
bool node(const uint8_t *p, size_t room, Node &nd) {
  if (room < 4) return false;
  const int l = p[3];
  const size_t hdr = l <= 252 ? 4 : size_t(4 + (l - 251));
  if (room < hdr) return false;
  uint32_t total = 0;
  if (l <= 252) {
    total = uint32_t(l);
  } else {
    for (size_t k = 4; k < hdr; ++k) total = total << 8 | p[k];
  }
  if (total < hdr || total > room) return false;
  nd.p = p;
  nd.len = total;
  nd.constr = (p[0] & 0x80) != 0;
  nd.type = p[0] & 0x0F;
  nd.nid = p[1] << 8 | p[2];
  nd.data = p + hdr;
  nd.dlen = uint32_t(total - hdr);
  if (nd.type == 2 && !nd.constr && nd.dlen > 0) {
    if ((nd.data - packetBase) & 1) ++nd.data;
    --nd.dlen;
  }
  return true;
}

std::vector<Node> children(const uint8_t *p, size_t n) {
  std::vector<Node> v;
  for (size_t pos = 0; pos < n;) {
    Node nd;
    if (!node(p + pos, n - pos, nd) || nd.len == 0) break;
    v.push_back(nd);
    pos += nd.len;
  }
  return v;
}
std::vector<Node> children(const Node &nd) {
  if (!nd.constr) return {};
  return children(nd.data, nd.dlen);
}

const Node *child(const std::vector<Node> &v, int nid) {
  for (const Node &n : v)
    if (n.nid == nid) return &n;
  return nullptr;
}

std::string nodeText(const Node &n) {
  const char *s = reinterpret_cast<const char *>(n.data);
  return std::string(s, strnlen(s, n.dlen));
}

char symbol(int nid) {
  switch (nid) {
    case 1024: return '{';
    case 1: return '*';
    case 2: return '!';
    case 3: return '?';
    case 4: return 'C';
    case 5: return '<';
    case 6: return 'B';
    case 7: return 'P';
    case 8: return 'S';
    case 9: return 'X';
    case 0xFFFF: return ' ';
    default: return 0;
  }
}

struct Row {
  Node nd;
  bool constr;
  char text[kGraphText];
};

struct Matrix {
  std::vector<Row> rows;
  int depth = 0;
};

void connect(Matrix &m, size_t r, int d) {
  if (d == 0 || r == 0) return;
  const int c = 2 * d - 2;
  m.rows[r].text[c] = '+';
  m.rows[r].text[c + 1] = '-';
  size_t found = r;
  for (size_t k = r; k-- > 0;) {
    const char ch = m.rows[k].text[c];
    if (ch == 0) return;
    if (ch == '+' || static_cast<unsigned char>(ch) <= ' ') continue;
    found = k;
    break;
  }
  if (found == r || !m.rows[found].constr) return;
  for (size_t k = found + 1; k < r; ++k) m.rows[k].text[c] = '|';
}

void fill(Matrix &m, const uint8_t *p, size_t n, int depth) {
  for (const Node &nd : children(p, n)) {
    const char sym = symbol(nd.nid);
    if (!sym) continue;
    if (nd.nid != 0xFFFF) {
      Row row{};
      row.nd = nd;
      row.constr = nd.constr;
      std::memset(row.text, 0, sizeof row.text);
      std::memset(row.text, ' ', size_t(2 * depth));
      row.text[2 * depth] = sym;
      m.rows.push_back(row);
      connect(m, m.rows.size() - 1, depth);
    }
    // Deeper than the graph text can draw: the subtree is not shown.
    if (nd.constr && nd.dlen && depth + 1 <= kMaxDepth) fill(m, nd.data, nd.dlen, depth + 1);
  }
}

std::vector<Node> attrs(const Node &nd) {
  const std::vector<Node> kids = children(nd);
  if (const Node *a = child(kids, 0)) return children(*a);
  return {};
}

int rowLine(const Matrix &m, size_t i) {
  const std::vector<Node> a = attrs(m.rows[i].nd);
  std::string comment, expr;
  if (const Node *c = child(a, 103)) comment = nodeText(*c);
  if (const Node *e = child(a, 101)) {
    const int rc = exprText(e->data, e->dlen, expr);
    if (rc >= 4) return rc;
  }
  if (const Node *s = child(a, 102)) expr = nodeText(*s);
  const std::string line = fmt("      %-3d %s    %s", int(i + 1), m.rows[i].text, expr.c_str());
  int rc;
  if ((rc = prt_print(line.c_str(), 5)) || (rc = prt_print(comment.c_str(), 1))) return rc;
  return 0;
}

int labelled(const char *label, const std::vector<Node> &a, int nid) {
  const Node *n = child(a, nid);
  if (!n) return 0;
  int rc;
  if ((rc = prt_print(label, 2)) || (rc = prt_print(nodeText(*n).c_str(), 1))) return rc;
  return 0;
}

int procedure(const std::vector<Node> &a) {
  int rc;
  if ((rc = prt_print("Procedure declaration", 2)) || (rc = prt_print("", 1))) return rc;
  enum { DLL, NUSK, UPS } kind = DLL;
  if (const Node *t = child(a, 209)) {
    std::string v = nodeText(*t);
    for (char &c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    kind = v == "nusk" ? NUSK : v == "ups" ? UPS : DLL;
    if ((rc = labelled("Declaration type", a, 209))) return rc;
  }
  if ((rc = labelled("Declaration name", a, 201)) || (rc = labelled("Procedure name", a, 202))) return rc;
  if (kind == DLL) {
    if ((rc = labelled("DLL name", a, 203)) || (rc = labelled("Calling convention", a, 207))) return rc;
    if (const Node *r = child(a, 204)) {
      if ((rc = prt_print("Return type", 2)) || (rc = prt_print("", 1))) return rc;
      const std::vector<Node> ra = children(*r);
      if ((rc = labelled("Access", ra, 400)) || (rc = labelled("Type", ra, 401))) return rc;
    }
  } else if (kind == UPS && child(a, 204)) {
    if ((rc = prt_print("Return val. var.", 2)) || (rc = prt_print("", 1))) return rc;
  }
  if (const Node *pl = child(a, 208)) {
    int count = 0;
    for (const Node &p : children(*pl)) {
      if (!p.constr) continue;
      const std::vector<Node> pa = children(p);
      if ((rc = prt_print("", 1))) return rc;
      const bool numbered = kind == DLL ? child(pa, 302) != nullptr
                                        : child(pa, 307) != nullptr || (kind == UPS && child(pa, 304));
      if (numbered && (rc = prt_print(fmt("Parameter %d", ++count).c_str(), 1))) return rc;
      if (kind == DLL && (rc = labelled("Access", pa, 301))) return rc;
      if ((rc = labelled("Type", pa, 302))) return rc;
      if (kind == DLL && (rc = labelled("Size", pa, 303))) return rc;
      if ((rc = labelled("Direction", pa, 304))) return rc;
      if (kind != DLL && (rc = labelled("Item", pa, 307))) return rc;
      if (const Node *t = child(pa, 305))
        if ((rc = prt_print(nodeText(*t).c_str(), 1))) return rc;
    }
  }
  return 0;
}

int structure(const std::vector<Node> &a) {
  int rc;
  if ((rc = prt_print("Structure declaration", 2)) || (rc = prt_print("", 1))) return rc;
  if ((rc = labelled("Declaration name", a, 201))) return rc;
  if (const Node *ml = child(a, 203)) {
    int count = 0;
    for (const Node &mb : children(*ml)) {
      if (!mb.constr) continue;
      const std::vector<Node> ma = children(mb);
      if ((rc = prt_print("", 1))) return rc;
      if (child(ma, 302) && (rc = prt_print(fmt("Member %d", ++count).c_str(), 1))) return rc;
      static const std::pair<const char *, int> labels[] = {{"Access", 301}, {"Type", 302},      {"Size", 303},
                                                             {"Field", 304},  {"Structure", 305}, {"Buffer", 306}};
      for (const auto &l : labels)
        if ((rc = labelled(l.first, ma, l.second))) return rc;
      if (const Node *t = child(ma, 307))
        if ((rc = prt_print(nodeText(*t).c_str(), 1))) return rc;
    }
  }
  return 0;
}

int details(const Node &nd) {
  const std::vector<Node> a = attrs(nd);
  int rc;
  if (nd.nid == 7) return procedure(a);
  if (nd.nid == 8) return structure(a);
  if (nd.nid == 9) {
    if (const Node *e = child(a, 200)) {
      if ((rc = prt_print(("Exceptions: " + nodeText(*e)).c_str(), 1))) return rc;
      if (const Node *s = child(a, 201))
        if ((rc = prt_print(("Exception subroutine: " + nodeText(*s)).c_str(), 1))) return rc;
    }
    return 0;
  }
  int exprRc = 0;
  if (const Node *e = child(a, 101)) {
    std::string t;
    exprRc = exprText(e->data, e->dlen, t);
    if (exprRc < 4 && (rc = prt_print(("Expression: " + t).c_str(), 1))) return rc;
  }
  if (const Node *s = child(a, 102))
    if ((rc = prt_print(("Subroutine: " + nodeText(*s)).c_str(), 1))) return rc;
  if (const Node *r = child(a, 100)) {
    std::string t;
    const int u = routineText(r->data, r->dlen, t);
    if (u > 3) return u;
    return prt_print(t.c_str(), 0);
  }
  return exprRc >= 4 ? exprRc : 0;
}

}  // namespace prt_code_local
}  // namespace

namespace prt {

DsView &currentDs() {
  static DsView v;
  return v;
}

void setCodeBase(const uint8_t *base) { prt_code_local::baseOverride = base; }

int printCode(int kind, int piece, int field, uint8_t *code, size_t n, int remarkKind) {
  return prt_pr_one_attr_basic(kind, piece, field, code, uint32_t(n), remarkKind);
}

}  // namespace prt

extern "C" {

int prt_mkmat(const uint8_t *packet, uint32_t length, void *matrix) {
  prt_code_local::Matrix &m = *static_cast<prt_code_local::Matrix *>(matrix);
  prt_code_local::Node root;
  if (!prt_code_local::node(packet, length, root)) return 3;
  try {
    fill(m, packet, root.len, 0);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

int prt_gbas(uint8_t *packet, uint32_t length, int kind, int mode, int (*print)(const char *, int)) {
  (void)print;
  if ((kind == 'I' || kind == 'F') && com_pcbas(packet, length)) return 51;
  struct Base {
    const uint8_t *saved = prt_code_local::packetBase;
    ~Base() { prt_code_local::packetBase = saved; }
  } keep;
  prt_code_local::packetBase = prt_code_local::baseOverride ? prt_code_local::baseOverride : packet;
  prt_code_local::Matrix m;
  try {
    m.rows.reserve(100);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  prt_mkmat(packet, length, &m);
  bool failed = false;
  for (size_t i = 0; i < m.rows.size() && !failed; ++i)
    if (prt_code_local::rowLine(m, i)) failed = true;
  if (mode == 2 && !failed)
    for (size_t i = 0; i < m.rows.size(); ++i) {
      if (prt_print("      ", 1) || prt_code_local::rowLine(m, i) || prt_code_local::details(m.rows[i].nd)) break;
    }
  prt_print("      ", 1);
  return 0;
}

int prt_pr_one_attr_basic(int kind, int piece, int field, uint8_t *code, uint32_t length, int remarkKind) {
  int rc;
  if (const char *label = prt_code_local::pieceLabel(piece))
    if ((rc = prt_print(label, 2))) return rc;
  if ((rc = prt_print("", 1))) return rc;
  try {
    if (length >= 4 && sdp_gbasic(code)) return prt_gbas(code, length, kind, 2, prt_print);
    return prt_code_local::printLines(kind, field, code, length, remarkKind);
  } catch (const std::bad_alloc &) {
    return 103;
  }
}

}  // extern "C"
