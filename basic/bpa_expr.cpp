// Expression compiler: infix source text to postfix expression code.
//
// The code is built as a list of nodes in evaluation order. Operands are
// linked in at an insertion point; an operator whose priority is higher
// than that of the operator before it goes directly behind its left
// operand (so that the next operand lands in front of it), any other walks
// the insertion point over every node of at least its priority and goes
// behind them. Equal priorities therefore group from the left:
//
//   x + y * z    ->  x y z 22 19          x - y - z  ->  x y 20 z 20
//   (x + y) * z  ->  x y 19 34 z 22       -5         ->  [40] "+5" [18]
//
// Priorities: or 4, and 5, xor 6, = and <> 9, < > <= >= 10, & + - 12,
// * / 13. Operand nodes have priority 0.
//
// Typing: the expected type (0 numeric, 1 alpha, 2 buffer reference,
// 5 structure, -1 any) selects alpha or numeric variable operands and
// comparison codes and refuses operands and operators of the wrong type. In
// condition mode the text is cut into comparison segments at the logical
// words (bpa_p88_find_eolb) and each segment is typed from its operands
// (bpa_p81_find_expr_type) before it is compiled. The type of a compiled
// expression is the type of its last node.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "bpa_int.h"

namespace {

// The longest code of one operand, a parenthesised group included.
constexpr size_t kOperandMax = 255;

// A growing array that keeps its first N elements in place (no allocation
// for the expressions of everyday lines) and moves to the heap beyond.
template <class T, size_t N>
class SmallVec {
 public:
  SmallVec() = default;
  SmallVec(const SmallVec &) = delete;
  SmallVec &operator=(const SmallVec &) = delete;
  size_t size() const { return n_; }
  T *data() { return d_; }
  const T *data() const { return d_; }
  T &operator[](size_t i) { return d_[i]; }
  const T &operator[](size_t i) const { return d_[i]; }
  void push_back(const T &v) {
    if (n_ == cap_) grow(n_ + 1);
    d_[n_++] = v;
  }
  void append(const T *p, size_t k) {
    if (n_ + k > cap_) grow(n_ + k);
    if (k) std::memcpy(d_ + n_, p, k * sizeof(T));
    n_ += k;
  }

 private:
  void grow(size_t need) {
    std::vector<T> bigger(std::max(need, cap_ * 2));
    std::memcpy(bigger.data(), d_, n_ * sizeof(T));
    heap_.swap(bigger);
    d_ = heap_.data();
    cap_ = heap_.size();
  }
  T inline_[N];
  std::vector<T> heap_;
  T *d_ = inline_;
  size_t n_ = 0, cap_ = N;
};

struct Node {
  int next;       // index of the following node, -1 at the end
  int prio;       // 0 for operands
  int type;       // type of the value the node leaves
  uint32_t off;   // code bytes in Postfix::code
  uint32_t len;
};

class Postfix {
 public:
  Postfix() { nodes_.push_back(Node{-1, 0, BPA_T_ANY, 0, 0}); }  // list head

  // Links the operand in, then the operator of priority prio (none when
  // opLen is 0: the end of the expression or of a parenthesised group).
  void insert(const uint8_t *opnd, size_t opndLen, int opndType, const uint8_t *op, size_t opLen,
              int prio, int opType) {
    int o = make(opnd, opndLen, 0, opndType);
    linkBehind(ip_, o);
    ip_ = o;
    if (lastPrio_ < prio) {
      linkBehind(o, make(op, opLen, prio, opType));
    } else {
      for (int n = nodes_[size_t(ip_)].next; n >= 0 && nodes_[size_t(n)].prio >= prio;
           n = nodes_[size_t(n)].next)
        ip_ = n;
      if (opLen) linkBehind(ip_, make(op, opLen, prio, opType));
    }
    lastPrio_ = prio;
  }

  // Copies the code in list order into out; false when it passes cap.
  bool emit(uint8_t *out, uint16_t *outLength, size_t cap) const {
    size_t n = 0;
    for (int i = nodes_[0].next; i >= 0; i = nodes_[size_t(i)].next) {
      const Node &nd = nodes_[size_t(i)];
      if (n + nd.len > cap) return false;
      std::memcpy(out + n, code_.data() + nd.off, nd.len);
      n += nd.len;
    }
    *outLength = uint16_t(n);
    return true;
  }

  // The type of the last node, -1 for an empty list.
  int type() const {
    int t = BPA_T_ANY;
    for (int i = nodes_[0].next; i >= 0; i = nodes_[size_t(i)].next) t = nodes_[size_t(i)].type;
    return t;
  }

 private:
  int make(const uint8_t *c, size_t len, int prio, int type) {
    Node nd{-1, prio, type, uint32_t(code_.size()), uint32_t(len)};
    code_.append(c, len);
    nodes_.push_back(nd);
    return int(nodes_.size() - 1);
  }
  void linkBehind(int at, int n) {
    nodes_[size_t(n)].next = nodes_[size_t(at)].next;
    nodes_[size_t(at)].next = n;
  }

  SmallVec<Node, 24> nodes_;
  SmallVec<uint8_t, 160> code_;
  int ip_ = 0;        // insertion point
  int lastPrio_ = 0;  // priority of the last operator
};

// Appends a name operand [code] name NUL.
void nameOperand(BpaCode &c, uint8_t code, const char *name) {
  c.put(code);
  c.text(name);
}

// Comparison words in code order: alpha codes 2.., numeric codes 8...
int compareIndex(const char *t) {
  static const char *const words[] = {"=", ">=", ">", "<=", "<", "<>"};
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(words[i], t) == 0) return i;
  return -1;
}

int compile(BPA_CTX *ctx, const char **cursor, const char *end, int flags, int *type,
            uint8_t *out, uint16_t *outLength, bool nested, bool *closed);


// Compiles the operand whose first symbol is sym into c; *opType gets its
// type and *p the position behind it.
int operand(BPA_CTX *ctx, const BPA_SYM &sym, const char *segEnd, int flags, int *type,
            BpaCode &c, int *opType, const char **p) {
  const int E = *type;
  const char *start = sym.start;
  *p = sym.next;
  auto callFun = [&](const char *from) -> int {
    if (!sym.kw || !sym.kw->fun) return bpa_fail(ctx, start, BPA_E_SYNTAX);
    const char *q = from;
    int rc = sym.kw->fun(ctx, sym.text, &q, segEnd, c.b, &c.n);
    if (rc) return rc;
    *p = q;
    return BPA_OK;
  };

  switch (sym.type) {
    case BPA_S_PUNCT: {
      if (std::strcmp(sym.text, "(") != 0) return bpa_fail(ctx, start, BPA_E_SYNTAX);
      BpaNest nest(ctx);
      if (int rc = nest.enter(start)) return rc;
      const char *q = sym.next;
      bool closed = false;
      const int before = E;
      int rc = compile(ctx, &q, segEnd, flags, type, c.b, &c.n, true, &closed);
      if (rc) return rc;
      if (!closed) return bpa_fail(ctx, sym.next, BPA_E_SYNTAX);  // no ')'
      // A group that decides nothing keeps the type expected around it.
      *opType = *type;
      if (*type == BPA_T_ANY) *type = before;
      c.put(BPA_X_PAREN);
      *p = q;
      return BPA_OK;
    }
    case BPA_S_AFUNC:
      if (E == BPA_T_NUM) return bpa_fail(ctx, start, BPA_E_FUNTYPE);
      *opType = BPA_T_ALPHA;
      return callFun(sym.next);
    case BPA_S_NFUNC:
      if (E == BPA_T_ALPHA) return bpa_fail(ctx, start, BPA_E_FUNTYPE);
      *opType = BPA_T_NUM;
      return callFun(sym.next);
    case BPA_S_BFUNC:
      if (E != BPA_T_BUF) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = BPA_T_BUF;
      return callFun(sym.next);
    case BPA_S_STRING:
      if (E == BPA_T_NUM) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = BPA_T_ALPHA;
      if (sym.kw && sym.kw->fun) return callFun(sym.next);  // hex
      nameOperand(c, BPA_X_ACONST, sym.text);
      return BPA_OK;
    case BPA_S_NUMBER:
      if (E == BPA_T_ALPHA) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = BPA_T_NUM;
      c.put(BPA_X_NCONST);
      c.put('+');
      c.text(sym.text);
      return BPA_OK;
    case BPA_S_EMP:
      *opType = BPA_T_ANY;
      c.put(BPA_X_SYSVAL);
      c.put(3);
      return BPA_OK;
    case BPA_S_CURFLD: {
      const int ft = ctx->fieldType;
      int n = 2;
      if (std::strcmp(sym.text, "!inp") == 0) n = 0;
      else if (std::strcmp(sym.text, "!fid") == 0) n = 1;
      if (n < 2 && !(ft == BPA_T_ANY || E == BPA_T_ANY || E == ft))
        return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = ft;
      c.put(BPA_X_SYSVAL);
      c.put(uint8_t(n));
      return BPA_OK;
    }
    case BPA_S_FIELD: {
      // A field is taken where its own type is expected, or where any type
      // is (an index, say); it is then read as what it is.
      const int ft = bpa_p89_find_field_type(ctx, sym.text);
      if (ft != E && E != BPA_T_ANY) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = ft;
      nameOperand(c, ft == BPA_T_ALPHA ? BPA_X_AVAR : BPA_X_NVAR, sym.text);
      return BPA_OK;
    }
    case BPA_S_NAME:
      *opType = BPA_T_ANY;
      nameOperand(c, E == BPA_T_ALPHA ? BPA_X_AVAR : BPA_X_NVAR, sym.text);
      return BPA_OK;
    case BPA_S_NSYS:
      if (E == BPA_T_ALPHA) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = BPA_T_NUM;
      nameOperand(c, BPA_X_NVAR, sym.text);
      return BPA_OK;
    case BPA_S_ASYS:
      if (E == BPA_T_NUM) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = BPA_T_ALPHA;
      nameOperand(c, BPA_X_AVAR, sym.text);
      return BPA_OK;
    case BPA_S_QUAL:
      *opType = BPA_T_ANY;
      nameOperand(c, BPA_X_QUAL, sym.text);
      return BPA_OK;
    case BPA_S_HASH:
      *opType = BPA_T_ANY;
      nameOperand(c, BPA_X_HASHNAME, sym.text);
      return BPA_OK;
    case BPA_S_IXFLD:
      *opType = BPA_T_ANY;
      return callFun(sym.next);
    case BPA_S_STRUCT:
      if (E != BPA_T_STRUCT) return bpa_fail(ctx, start, BPA_E_OPTYPE);
      *opType = BPA_T_STRUCT;
      return callFun(sym.next);
    case BPA_S_MULDOT:
      *opType = BPA_T_ANY;
      return callFun(sym.start);
    default:
      return bpa_fail(ctx, start, BPA_E_SYNTAX);
  }
}

int compile(BPA_CTX *ctx, const char **cursor, const char *end, int flags, int *type,
            uint8_t *out, uint16_t *outLength, bool nested, bool *closed) {
  const bool cond = (flags & BPA_F_COND) != 0;
  const char *const first = bpa_skip_white(*cursor, end);
  const char *p = *cursor;
  const char *segEnd = cond ? p : end;  // condition mode: find the first segment
  Postfix list;
  BpaCodeLease lease(ctx);
  BpaCode *const c = lease.get();
  if (!c) return bpa_fail(ctx, p, BPA_E_NOMEM);
  BPA_SYM sym;
  int rc;

  for (;;) {
    if (p >= end) return bpa_fail(ctx, end, BPA_E_SYNTAX);  // operand missing
    if (cond && p >= segEnd) {
      if ((rc = bpa_p88_find_eolb(ctx, p, end, &segEnd, 0))) return rc;
      *type = BPA_T_ANY;
      if ((rc = bpa_p81_find_expr_type(ctx, p, segEnd, type, flags))) return rc;
    }
    if ((rc = bpa_scan(ctx, p, end, sym, 0))) return rc;

    bool negate = false;
    uint8_t sign = 0;
    if (sym.type == BPA_S_LOGIC) {
      if (!cond) return bpa_fail(ctx, sym.start, BPA_E_OPERATOR);
      if (std::strcmp(sym.text, "not") != 0) return bpa_fail(ctx, sym.start, BPA_E_WORD);
      negate = true;
      if ((rc = bpa_scan(ctx, sym.next, end, sym, 0))) return rc;
    }
    if (sym.type == BPA_S_ARITH) {
      if (*type == BPA_T_ALPHA || *type == BPA_T_BUF) return bpa_fail(ctx, sym.start, BPA_E_OPERATOR);
      if (sym.text[0] == '+') sign = BPA_X_PLUS1;
      else if (sym.text[0] == '-') sign = BPA_X_MINUS1;
      else return bpa_fail(ctx, sym.start, BPA_E_WORD);
      if ((rc = bpa_scan(ctx, sym.next, end, sym, 0))) return rc;
    }
    if (*type == BPA_T_BUF && sym.type != BPA_S_BFUNC) return bpa_fail(ctx, sym.start, BPA_E_OPTYPE);

    const char *const opStart = sym.start;
    c->n = 0;
    c->full = false;
    int opType = BPA_T_ANY;
    if ((rc = operand(ctx, sym, segEnd, flags, type, *c, &opType, &p))) return rc;
    if (sign) c->put(sign);
    if (negate) c->put(BPA_X_NOT);
    if (sign || negate) opType = BPA_T_NUM;
    if (c->full || c->n > kOperandMax) return bpa_fail(ctx, opStart, BPA_E_LONG);

    // The operator behind the operand, or the end.
    if ((rc = bpa_scan(ctx, p, end, sym, 0))) return rc;
    bool last = false;
    uint8_t op = 0;
    int prio = 0, opNodeType = BPA_T_NUM;
    switch (sym.type) {
      case BPA_S_NONE:
        if (sym.text[0] != 0) return bpa_fail(ctx, sym.start, BPA_E_WORD);
        last = true;
        p = end;
        break;
      case BPA_S_LOGIC:
        if (!cond) return bpa_fail(ctx, sym.start, BPA_E_WORD);
        if (std::strcmp(sym.text, "and") == 0) op = BPA_X_AND, prio = BPA_PRI_AND;
        else if (std::strcmp(sym.text, "or") == 0) op = BPA_X_OR, prio = BPA_PRI_OR;
        else if (std::strcmp(sym.text, "xor") == 0) op = BPA_X_XOR, prio = BPA_PRI_XOR;
        else return bpa_fail(ctx, sym.start, BPA_E_WORD);
        break;
      case BPA_S_COMPARE: {
        if (!cond) return bpa_fail(ctx, sym.start, BPA_E_WORD);
        const int i = compareIndex(sym.text);
        if (i < 0) return bpa_fail(ctx, sym.start, BPA_E_WORD);
        op = uint8_t((*type == BPA_T_ALPHA ? BPA_X_AEQ : BPA_X_NEQ) + i);
        prio = (i == 0 || i == 5) ? BPA_PRI_EQ : BPA_PRI_REL;
        break;
      }
      case BPA_S_CONCAT:
        if (*type == BPA_T_NUM || *type == BPA_T_BUF) return bpa_fail(ctx, sym.start, BPA_E_OPERATOR);
        op = BPA_X_CONCAT, prio = BPA_PRI_ADD, opNodeType = BPA_T_ALPHA;
        break;
      case BPA_S_ARITH:
        if (*type == BPA_T_ALPHA || *type == BPA_T_BUF) return bpa_fail(ctx, sym.start, BPA_E_OPERATOR);
        switch (sym.text[0]) {
          case '+': op = BPA_X_ADD, prio = BPA_PRI_ADD; break;
          case '-': op = BPA_X_SUB, prio = BPA_PRI_ADD; break;
          case '/': op = BPA_X_DIV, prio = BPA_PRI_MUL; break;
          default: op = BPA_X_MUL, prio = BPA_PRI_MUL; break;
        }
        break;
      case BPA_S_PUNCT:
        if (std::strcmp(sym.text, ")") != 0) return bpa_fail(ctx, sym.start, BPA_E_WORD);
        // Only a group opened in front of this expression may end at ')'.
        if (!nested) return bpa_fail(ctx, sym.start, BPA_E_PAREN);
        last = true;
        *closed = true;
        p = sym.next;
        break;
      default:
        return bpa_fail(ctx, sym.start, BPA_E_WORD);
    }

    if (last) {
      list.insert(c->b, c->n, opType, nullptr, 0, 0, BPA_T_ANY);
      if (!list.emit(out, outLength, BPA_CODE_MAX)) return bpa_fail(ctx, first, BPA_E_LONG);
      *type = list.type();
      *cursor = p;
      return BPA_OK;
    }
    list.insert(c->b, c->n, opType, &op, 1, prio, opNodeType);
    p = sym.next;
  }
}

}  // namespace

int bpa_p80_expression_to_obj(BPA_CTX *ctx, const char **cursor, const char *end, int flags,
                              int *type, uint8_t *out, uint16_t *outLength) {
  bool closed = false;
  try {
    return compile(ctx, cursor, end, flags, type, out, outLength, false, &closed);
  } catch (const std::bad_alloc &) {
    return bpa_fail(ctx, *cursor, BPA_E_NOMEM);
  }
}
