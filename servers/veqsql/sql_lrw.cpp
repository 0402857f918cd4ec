// Exact decimals on SQLite: the statements a client sends, rewritten so
// that the functions of sql_ldec.cpp do their arithmetic and comparisons and
// that exact decimal columns are declared as text (see sql_ldec.h). A small
// tokenizer and a reader of expressions by SQLite's precedence write each
// statement anew; whatever they do not understand stays as it was.
#include <sqlite3.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sql_be.h"
#include "sql_dec.h"
#include "sql_ldec.h"

namespace veq::sql {

namespace {

struct Tok {
  enum Kind { Word, QName, Str, Int, Dec, Num, Param, Punct } kind;
  std::string text;
  bool space;                      // blanks or a comment before it
  std::size_t begin = 0, end = 0;  // where it stands in the statement
};

bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool lrwIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

bool tokenize(const std::string &s, std::vector<Tok> &out) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool space = false;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t b = i;
    if (std::isspace(c)) {
      ++i, space = true;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      space = true;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const std::size_t e = s.find("*/", i + 2);
      if (e == std::string::npos) return false;
      i = e + 2, space = true;
      continue;
    }
    Tok::Kind k;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      for (++i;; ++i) {
        if (i >= n) return false;
        if (s[i] != close) continue;
        if (c != '[' && i + 1 < n && s[i + 1] == close)
          ++i;
        else
          break;
      }
      ++i;
      k = c == '\'' ? Tok::Str : Tok::QName;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      k = Tok::Int;
      if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        for (i += 2; i < n && std::isxdigit(static_cast<unsigned char>(s[i]));) ++i;
        k = Tok::Num;
      } else {
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        if (i < n && s[i] == '.') {
          k = Tok::Dec;
          for (++i; i < n && std::isdigit(static_cast<unsigned char>(s[i]));) ++i;
        }
        if (i < n && (s[i] == 'e' || s[i] == 'E')) {
          std::size_t j = i + 1;
          if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
          if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
            for (i = j; i < n && std::isdigit(static_cast<unsigned char>(s[i]));) ++i;
            k = Tok::Num;
          }
        }
      }
      if (i < n && lrwIdentChar(static_cast<unsigned char>(s[i]))) return false;  // "12abc": leave it to SQLite
    } else if (identStart(c)) {
      while (i < n && lrwIdentChar(static_cast<unsigned char>(s[i]))) ++i;
      k = Tok::Word;
    } else if (c == '?' ||
               ((c == ':' || c == '@' || c == '$') && i + 1 < n && lrwIdentChar(static_cast<unsigned char>(s[i + 1])))) {
      for (++i; i < n && lrwIdentChar(static_cast<unsigned char>(s[i]));) ++i;
      k = Tok::Param;
    } else {
      static const char *const multi[] = {"->>", "||", "->", "<=", ">=", "==", "!=", "<>", "<<", ">>"};
      std::size_t len = 1;
      for (const char *m : multi)
        if (s.compare(i, std::strlen(m), m) == 0) {
          len = std::strlen(m);
          break;
        }
      i += len;
      k = Tok::Punct;
    }
    out.push_back({k, s.substr(b, i - b), space, b, i});
    space = false;
  }
  return true;
}

std::string lrwLower(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Words that never start an operand (so that "AND (a) * b" stays what it is).
bool reserved(const std::string &w) {
  static const std::set<std::string> words = {
      "add",       "all",       "alter",  "and",       "as",      "asc",         "between",   "by",        "collate",
      "conflict",  "create",    "cross",  "default",   "delete",  "desc",        "distinct",  "do",        "drop",
      "else",      "end",       "escape", "except",    "exists",  "filter",      "following", "from",      "full",
      "glob",      "group",     "having", "in",        "indexed", "inner",       "insert",    "intersect", "into",
      "is",        "isnull",    "join",   "left",      "like",    "limit",       "match",     "natural",   "not",
      "nothing",   "notnull",   "nulls",  "offset",    "on",      "or",          "order",     "outer",     "over",
      "partition", "preceding", "range",  "recursive", "regexp",  "returning",   "right",     "rows",      "select",
      "set",       "then",      "to",     "unbounded", "union",   "update",      "using",     "values",    "when",
      "where",     "window",    "with",   "groups",    "exclude", "materialized"};
  return words.count(w) != 0;
}

bool isDecimalType(const std::string &w) {
  const std::string l = lrwLower(w);
  return l == "decimal" || l == "dec" || l == "numeric" || l == "num";
}

// The words that end the result columns of a SELECT.
const std::set<std::string> &selectEnds() {
  static const std::set<std::string> ends = {"from",  "where", "group",     "having", "order",
                                             "limit", "union", "intersect", "except", "window"};
  return ends;
}

// An expression's text, and whether comparisons with it must go through
// veq_cmp (its value may be an exact decimal text).
struct Expr {
  std::string text;
  bool exact = false;
  bool intLiteral = false;
  // A bare column: SQLite compares with its affinity and collation (so an
  // exact decimal column orders the other side as a number) and may use an
  // index on it, so comparisons with it stay SQLite's own.
  bool column = false;
  // The text without the decimal collation put around it, for a comparison
  // with a bare column (whose own collation then decides, and whose index
  // can serve); empty when there is none.
  std::string uncollated = {};
  const std::string &against() const { return uncollated.empty() ? text : uncollated; }
};

std::string trimLeft(const std::string &s) {
  std::size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  return s.substr(k);
}

std::string call(const char *fn, const Expr &a, const Expr *b = nullptr) {
  std::string t = (a.text.rfind(' ', 0) == 0 ? " " : "") + std::string(fn) + "(" + trimLeft(a.text);
  if (b) t += ", " + trimLeft(b->text);
  return t + ")";
}

// A recursive reader of the token list that writes the statement anew.
class Writer {
 public:
  Writer(const std::vector<Tok> &t, const std::string &stmt) : t_(t), stmt_(stmt) {}
  bool failed() const { return fail_; }
  bool atEnd() const { return i_ >= t_.size(); }

  std::string tok() {
    if (i_ >= t_.size()) return fail_ = true, "";
    const Tok &x = t_[i_++];
    return (x.space ? " " : "") + x.text;
  }
  bool isWord(const char *w, std::size_t k = 0) const {
    return i_ + k < t_.size() && t_[i_ + k].kind == Tok::Word && strcasecmp(t_[i_ + k].text.c_str(), w) == 0;
  }
  bool isPunct(const char *p, std::size_t k = 0) const {
    return i_ + k < t_.size() && t_[i_ + k].kind == Tok::Punct && t_[i_ + k].text == p;
  }
  bool isName(std::size_t k = 0) const {
    return i_ + k < t_.size() &&
           ((t_[i_ + k].kind == Tok::Word && !reserved(lrwLower(t_[i_ + k].text))) || t_[i_ + k].kind == Tok::QName);
  }
  // The name as SQLite knows it: quotes removed, a bare word in lower case.
  std::string nameAt(std::size_t k = 0) const {
    const Tok &x = t_[i_ + k];
    if (x.kind == Tok::Word) return lrwLower(x.text);
    std::string n;
    const char q = x.text[0] == '[' ? ']' : x.text[0];
    for (std::size_t j = 1; j + 1 < x.text.size(); ++j) {
      n += x.text[j];
      if (x.text[j] == q) ++j;
    }
    return n;
  }

  // Tokens up to the closing ')' or END of this level, or (when asked) a
  // ',' or one of `stops` at it; exact when it was one exact expression.
  Expr items(bool stopAtComma = false, const std::set<std::string> *stops = nullptr) {
    Expr all;
    int parts = 0;
    // A query of one exact column is exact itself ("(select sum(a) ...)").
    bool query = false, queryExact = false;
    while (!fail_ && i_ < t_.size()) {
      const Tok &x = t_[i_];
      if (x.kind == Tok::Punct && (x.text == ")" || (stopAtComma && x.text == ","))) break;
      if (x.kind == Tok::Word) {
        const std::string w = lrwLower(x.text);
        if (w == "end" || (stops && stops->count(w))) break;
      }
      ++parts;
      if (!operandStart()) {
        const bool select = x.kind == Tok::Word && strcasecmp(x.text.c_str(), "select") == 0;
        all.text += tok();
        if (select) {
          bool exactColumn = false;
          all.text += resultColumns(&exactColumn);
          if (parts == 1) query = true, queryExact = exactColumn;
        }
        continue;
      }
      Expr a = additive();
      static const std::set<std::string> cmps = {"<", "<=", ">", ">=", "=", "==", "!=", "<>"};
      if (i_ < t_.size() && t_[i_].kind == Tok::Punct && cmps.count(t_[i_].text)) {
        const std::string op = tok();
        if (!operandStart()) {
          all.text += a.text + op;
          continue;
        }
        const Expr b = additive();
        if ((a.exact || b.exact) && !a.column && !b.column)
          a.text = call("veq_cmp", a, &b) + op + " 0";
        else if (a.column)
          a.text += op + b.against();
        else if (b.column)
          a.text = a.against() + op + b.text;
        else
          a.text += op + b.text;
        a.exact = false;
        ++parts;
      } else if (isWord("between") || (isWord("not") && isWord("between", 1))) {
        a = between(a);
        ++parts;
      } else if (a.exact && (isWord("in") || (isWord("not") && isWord("in", 1))) && listFollows()) {
        a = inList(a);
        ++parts;
      }
      all.text += a.text;
      all.exact = a.exact;
    }
    if (parts != 1) all.exact = false;
    if (query) all.exact = queryExact;
    return all;
  }

 private:
  bool operandStart() const {
    if (i_ >= t_.size()) return false;
    const Tok &x = t_[i_];
    switch (x.kind) {
      case Tok::Punct:
        return x.text == "(" || x.text == "-" || x.text == "+" || x.text == "~";
      case Tok::Word: {
        const std::string w = lrwLower(x.text);
        return w == "case" || w == "cast" || !reserved(w);
      }
      default:
        return true;
    }
  }

  // a [NOT] BETWEEN lo AND hi, through veq_cmp when a side is exact.
  Expr between(const Expr &a) {
    const bool negate = isWord("not");
    std::string words = tok();
    if (negate) words += tok();
    const Expr lo = additive();
    if (!isWord("and")) return fail_ = true, Expr{};
    const std::string conj = tok();
    const Expr hi = additive();
    if (a.column) return {a.text + words + lo.against() + conj + hi.against()};
    if (!a.exact && !lo.exact && !hi.exact) return {a.text + words + lo.text + conj + hi.text};
    return {std::string(negate ? " NOT (" : " (") + trimLeft(call("veq_cmp", a, &lo)) + " >= 0 AND " +
            trimLeft(call("veq_cmp", a, &hi)) + " <= 0)"};
  }

  // After IN: a parenthesised list of values (not a query).
  bool listFollows() const {
    const std::size_t k = isWord("not") ? 2 : 1;
    return isPunct("(", k) && !isWord("select", k + 1) && !isWord("with", k + 1) && !isPunct(")", k + 1);
  }

  // a [NOT] IN (v, ...) of an exact a: one veq_cmp per value (a null
  // value makes the answer null where no other matches, as IN does).
  Expr inList(const Expr &a) {
    const bool negate = isWord("not");
    tok();
    if (negate) tok();
    tok();  // (
    std::string any;
    while (!fail_) {
      const Expr v = items(true);
      any += (any.empty() ? "" : " OR ") + trimLeft(call("veq_cmp", a, &v)) + " = 0";
      if (!isPunct(",")) break;
      tok();
    }
    if (!isPunct(")")) return fail_ = true, Expr{};
    tok();
    return {std::string(negate ? " NOT (" : " (") + any + ")"};
  }

  Expr wrapExact(Expr e) {
    if (!e.exact) return e;
    e.uncollated = e.text;
    e.text = (e.text.rfind(' ', 0) == 0 ? " (" : "(") + trimLeft(e.text) + " COLLATE decimal)";
    return e;
  }

  // + and - (lowest of the arithmetic).
  Expr additive() {
    Expr l = multiplicative();
    bool made = false;
    while (!fail_ && (isPunct("+") || isPunct("-"))) {
      const bool plus = t_[i_++].text == "+";
      const Expr r = multiplicative();
      l = {call(plus ? "veq_add" : "veq_sub", l, &r), true};
      made = true;
    }
    return made || l.exact ? wrapExact(l) : l;
  }

  Expr multiplicative() {
    Expr l = concat();
    while (!fail_ && (isPunct("*") || isPunct("/") || isPunct("%"))) {
      if (isPunct("*") || isPunct("/")) {
        const bool times = t_[i_++].text == "*";
        const Expr r = concat();
        l = {call(times ? "veq_mul" : "veq_div", l, &r), true};
      } else {
        const std::string op = tok();
        l = {l.text + op + concat().text, false};
      }
    }
    return l;
  }

  Expr concat() {
    Expr l = unary();
    while (!fail_ && (isPunct("||") || isPunct("->") || isPunct("->>"))) {
      const std::string op = tok();
      l = {l.text + op + unary().text, false};
    }
    return l;
  }

  // Nesting deeper than this is left to SQLite as written (it bounds the
  // depth of expressions itself), so that the reader's stack stays small.
  static constexpr int kMaxDepth = 100;
  struct Deeper {
    Writer &w;
    explicit Deeper(Writer &wr) : w(wr) {
      if (++w.depth_ > kMaxDepth) w.fail_ = true;
    }
    ~Deeper() { --w.depth_; }
  };

  Expr unary() {
    const Deeper nest(*this);
    if (fail_) return {};
    if (isPunct("-")) {
      const bool space = t_[i_++].space;
      Expr o = unary();
      if (o.intLiteral) return {(space ? " -" : "-") + o.text, false, true};
      Expr r{call("veq_neg", o), true};
      if (space) r.text = " " + trimLeft(r.text);
      return r;
    }
    if (isPunct("+") || isPunct("~")) {
      const bool plus = isPunct("+");
      const std::string op = tok();
      Expr o = unary();
      return {op + o.text, plus && o.exact, plus && o.intLiteral};
    }
    Expr p = primary();
    while (!fail_ && isWord("collate")) {
      p.text += tok();
      p.text += tok();
      p.intLiteral = false;
    }
    return p;
  }

  // '(' items ')' at the current '('.
  std::string group(Expr *inner = nullptr) {
    const Deeper nest(*this);
    if (fail_) return {};
    std::string s = tok();
    Expr e = items();
    if (!isPunct(")")) {
      fail_ = true;
      return s;
    }
    if (inner) *inner = e;
    return s + e.text + tok();
  }

  Expr primary() {
    if (i_ >= t_.size()) return fail_ = true, Expr{};
    const Tok &x = t_[i_];
    switch (x.kind) {
      case Tok::Punct: {
        if (x.text != "(") return fail_ = true, Expr{};
        Expr inner;
        const std::string s = group(&inner);
        return {s, inner.exact};
      }
      case Tok::Str:
      case Tok::Num:
      case Tok::Param:
        return {tok()};
      case Tok::Int:
        // An integer past 64 bits would be a double in SQLite.
        if (x.text.find_first_not_of('0') == std::string::npos || x.text.size() - x.text.find_first_not_of('0') < 19)
          return {tok(), false, true};
        [[fallthrough]];
      case Tok::Dec: {
        const bool space = x.space;
        const std::string lit = x.text;
        ++i_;
        const std::string cast = std::string(space ? " " : "") + "CAST('" + lit + "' AS TEXT)";
        Expr e{std::string(space ? " " : "") + "(" + trimLeft(cast) + " COLLATE decimal)"};
        e.uncollated = cast;
        return e;
      }
      default:
        break;
    }
    const std::string w = lrwLower(x.text);
    if (x.kind == Tok::Word && w == "case") {
      std::string s = tok();
      s += items().text;
      if (!isWord("end")) return fail_ = true, Expr{};
      return {s + tok()};
    }
    // A name, maybe qualified, maybe a function's.
    std::string s = tok();
    while (isPunct(".") && (isName(1) || isPunct("*", 1) || (i_ + 1 < t_.size() && t_[i_ + 1].kind == Tok::Word))) {
      s += tok();
      s += tok();
    }
    if (!isPunct("(")) return {s, false, false, true};
    s += group();
    while (!fail_ && isWord("filter") && isPunct("(", 1)) s += tok() + group();
    if (!fail_ && isWord("over")) {
      s += tok();
      s += isPunct("(") ? group() : tok();
    }
    // Aggregates of exact decimals give exact decimals.
    return {
        s, x.kind == Tok::Word && (w == "sum" || w == "avg" || w == "min" || w == "max" || w == "abs" || w == "round")};
  }

  // The columns of a SELECT after its first word. A column whose text was
  // rewritten keeps the name SQLite gives the text as written.
  // `oneExact`: there is one column, an exact one.
  std::string resultColumns(bool *oneExact) {
    std::string s;
    if (isWord("distinct") || isWord("all")) s += tok();
    for (int n = 1; !fail_; ++n) {
      const std::size_t b = i_;
      const Expr e = items(true, &selectEnds());
      *oneExact = n == 1 && e.exact;
      s += e.text;
      if (i_ > b && !aliased(b, i_)) {
        std::string was;
        for (std::size_t k = b; k < i_; ++k) was += (t_[k].space ? " " : "") + t_[k].text;
        if (was != e.text) {
          std::string name;
          for (char c : stmt_.substr(t_[b].begin, t_[i_ - 1].end - t_[b].begin))
            name += c == '"' ? "\"\"" : std::string(1, c);
          s += " AS \"" + name + "\"";
        }
      }
      if (!isPunct(",")) break;
      s += tok();
    }
    return s;
  }

  // True when the column t_[b, e) ends with a name of its own.
  bool aliased(std::size_t b, std::size_t e) const {
    if (e - b < 2) return false;
    const Tok &last = t_[e - 1], &prev = t_[e - 2];
    if (last.kind != Tok::Str && last.kind != Tok::QName && !(last.kind == Tok::Word && !reserved(lrwLower(last.text))))
      return false;
    if (prev.kind == Tok::Word && strcasecmp(prev.text.c_str(), "as") == 0) return true;
    return prev.kind != Tok::Punct ? true : prev.text == ")";
  }

  const std::vector<Tok> &t_;
  const std::string &stmt_;
  std::size_t i_ = 0;
  bool fail_ = false;
  int depth_ = 0;
};

std::string joined(const std::vector<Tok> &t) {
  std::string s;
  for (const Tok &x : t) s += (x.space ? " " : "") + x.text;
  return s;
}

// CREATE TABLE and ALTER TABLE ... ADD: a column declared DECIMAL(p,s)
// becomes "TEXT DECIMAL(p,s) COLLATE decimal". `k` is the token after the
// column's name.
void declareExact(std::vector<Tok> &t, std::size_t k) {
  if (k >= t.size() || t[k].kind != Tok::Word || !isDecimalType(t[k].text)) return;
  t[k].text = "TEXT " + t[k].text;
  std::size_t last = k;
  if (k + 1 < t.size() && t[k + 1].kind == Tok::Punct && t[k + 1].text == "(") {
    for (last = k + 1; last < t.size() && !(t[last].kind == Tok::Punct && t[last].text == ")");) ++last;
    if (last >= t.size()) return;
  }
  t[last].text += " COLLATE decimal";
  // A numeric DEFAULT is stored as any value is: a text at the scale.
  std::string decl;
  for (std::size_t j = k; j <= last; ++j) decl += t[j].text.substr(0, t[j].text.find(" COLLATE"));
  DbColumn col;
  if (!sql_declType(decl, col)) return;
  int depth = 0;
  for (std::size_t j = last + 1; j < t.size(); ++j) {
    if (t[j].kind == Tok::Punct) {
      if (t[j].text == "(") ++depth;
      if (depth == 0 && (t[j].text == ")" || t[j].text == ",")) break;  // the column's end
      if (t[j].text == ")") --depth;
    }
    if (depth != 0 || t[j].kind != Tok::Word || strcasecmp(t[j].text.c_str(), "default") != 0) continue;
    std::size_t n = j + 1;
    const bool signed_ = n < t.size() && t[n].kind == Tok::Punct && (t[n].text == "-" || t[n].text == "+");
    if (signed_) ++n;
    DecNum v;
    if (n >= t.size() || (t[n].kind != Tok::Int && t[n].kind != Tok::Dec) ||
        !dec_parse((signed_ ? t[n - 1].text : "") + t[n].text, v))
      return;
    if (signed_) t[n - 1].text.clear();
    t[n].text = "'" + dec_text(dec_round(v, col.scale)) + "'";
    return;
  }
}

bool isWordAt(const std::vector<Tok> &t, std::size_t k, const char *w) {
  return k < t.size() && t[k].kind == Tok::Word && strcasecmp(t[k].text.c_str(), w) == 0;
}

bool rewriteCreate(std::vector<Tok> &t) {
  std::size_t k = 1;
  if (isWordAt(t, k, "temp") || isWordAt(t, k, "temporary")) ++k;
  if (!isWordAt(t, k++, "table")) return false;
  while (k < t.size() && !(t[k].kind == Tok::Punct && t[k].text == "(")) {
    if (isWordAt(t, k, "as")) return false;
    ++k;
  }
  // Each column definition starts after '(' or a ',' at depth 1.
  int depth = 0;
  std::vector<std::size_t> types;
  const std::set<std::string> constraint = {"constraint", "primary", "unique", "check", "foreign"};
  for (; k < t.size(); ++k) {
    if (t[k].kind != Tok::Punct) continue;
    if (t[k].text == "(") ++depth;
    if (t[k].text == ")") --depth;
    const bool starts = depth == 1 && (t[k].text == "(" || t[k].text == ",");
    if (!starts || k + 2 >= t.size()) continue;
    if (t[k + 1].kind == Tok::Word && constraint.count(lrwLower(t[k + 1].text))) continue;
    types.push_back(k + 2);
  }
  // Changed after the walk, which reads the parentheses.
  bool changed = false;
  for (std::size_t at : types) {
    const std::string before = t[at].text;
    declareExact(t, at);
    changed = changed || t[at].text != before;
  }
  return changed;
}

bool rewriteAlter(std::vector<Tok> &t) {
  std::size_t k = 1;
  if (!isWordAt(t, k++, "table")) return false;
  while (k < t.size() && !isWordAt(t, k, "add")) ++k;
  if (++k < t.size() && isWordAt(t, k, "column")) ++k;
  const std::string before = k + 1 < t.size() ? t[k + 1].text : "";
  declareExact(t, k + 1);
  return k + 1 < t.size() && t[k + 1].text != before;
}

}  // namespace

const std::vector<LiteDecimals::Column> &LiteDecimals::columns(const std::string &schema, const std::string &table) {
  const std::string key = schema + '\0' + table;
  if (auto it = tables_.find(key); it != tables_.end()) return it->second;
  std::vector<Column> cols;
  sqlite3_stmt *st = nullptr;
  const char *sql = schema.empty() ? "SELECT name, type FROM pragma_table_info(?1)"
                                   : "SELECT name, type FROM pragma_table_info(?1, ?2)";
  if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (!schema.empty()) sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Column c;
      const auto *n = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
      const auto *ty = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
      c.name = lrwLower(n ? n : "");
      const std::string decl = ty ? ty : "";
      DbColumn dc;
      if (decl.size() > 5 && strncasecmp(decl.c_str(), "TEXT ", 5) == 0 && sql_declType(decl, dc) &&
          dc.type == SQLT_DECIMAL) {
        c.exact = true;
        c.precision = dc.length;
        c.scale = dc.scale;
      }
      cols.push_back(std::move(c));
    }
  }
  sqlite3_finalize(st);
  return tables_[key] = std::move(cols);
}

namespace {

// The last of the columns named `name` (in any case), or null; the name is
// put in lower case once, not per column.
const LiteDecimals::Column *named(const std::vector<LiteDecimals::Column> &cols, const std::string &name) {
  const std::string l = lrwLower(name);
  const LiteDecimals::Column *found = nullptr;
  for (const LiteDecimals::Column &c : cols)
    if (c.name == l) found = &c;
  return found;
}

}  // namespace

namespace {

// Stand-ins of a skeleton: a whole number of 15 digits, a quoted text of
// control characters around its place.
constexpr const char *kIntStandIn = "98765432";  // then 7 digits of the place
constexpr char kStrStandIn = '\x01';             // '<x01><place><x01>'

// The skeleton of a query or INSERT, UPDATE or DELETE (see sql_ldec.h) and
// its literals as written; false for any other statement, or one with
// comments, a NUL, a text holding a double quote (which a result column's
// name would double), or what could be taken for a stand-in.
bool skeleton(const std::string &s, std::string &key, std::vector<std::string> &lits) {
  if (s.find('\0') != std::string::npos || s.find(kStrStandIn) != std::string::npos ||
      s.find(kIntStandIn) != std::string::npos)
    return false;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  std::size_t w = i;
  while (w < n && lrwIdentChar(static_cast<unsigned char>(s[w]))) ++w;
  const std::string first = lrwLower(s.substr(i, w - i));
  if (first != "select" && first != "insert" && first != "update" && first != "delete" && first != "replace" &&
      first != "with" && first != "values")
    return false;
  key.reserve(s.size() + 16);
  key.assign(s, 0, w);
  lits.clear();
  const auto standIn = [&](bool number, std::string lit) {
    const std::string place = std::to_string(lits.size());
    if (number) {
      key += kIntStandIn;
      key.append(7 - place.size(), '0');
      key += place;
    } else {
      key += '\'';
      key += kStrStandIn;
      key += place;
      key += kStrStandIn;
      key += '\'';
    }
    lits.push_back(std::move(lit));
  };
  for (i = w; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c == '-' && i + 1 < n && s[i + 1] == '-') || (c == '/' && i + 1 < n && s[i + 1] == '*')) return false;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      if (c == '\'' && lrwIdentChar(static_cast<unsigned char>(s[i - 1]))) return false;  // a blob literal
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= n) return false;
        if (s[j] != close) continue;
        if (c != '[' && j + 1 < n && s[j + 1] == close) ++j;
        else break;
      }
      const std::string lit = s.substr(i, j + 1 - i);
      if (c != '\'') key += lit;
      else if (lit.find('"') != std::string::npos) return false;
      else standIn(false, lit);
      i = j + 1;
      continue;
    }
    if (std::isdigit(c)) {
      std::size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      const unsigned char before = static_cast<unsigned char>(s[i - 1]);
      const bool whole = !lrwIdentChar(before) && before != '.' && before != '?' &&
                         (j == n || (!lrwIdentChar(static_cast<unsigned char>(s[j])) && s[j] != '.'));
      if (whole && j - i <= 18) standIn(true, s.substr(i, j - i));
      else key.append(s, i, j - i);
      i = j;
      continue;
    }
    if (identStart(c) || ((c == ':' || c == '@' || c == '$') && i + 1 < n && lrwIdentChar(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t j = i + 1;
      while (j < n && lrwIdentChar(static_cast<unsigned char>(s[j]))) ++j;
      key.append(s, i, j - i);
      i = j;
      continue;
    }
    key += static_cast<char>(c);
    ++i;
  }
  return true;
}

// The rewritten skeleton cut at its stand-ins; false when a stand-in names
// no literal.
bool cut(const std::string &r, std::size_t literals, std::vector<LiteDecimals::Piece> &out) {
  out.clear();
  std::string text;
  const std::size_t il = std::strlen(kIntStandIn);
  for (std::size_t i = 0; i < r.size();) {
    int place = -1;
    std::size_t next = i;
    if (r.compare(i, il, kIntStandIn) == 0 && i + il + 7 <= r.size()) {
      place = std::stoi(r.substr(i + il, 7));
      next = i + il + 7;
    } else if (r[i] == '\'' && i + 1 < r.size() && r[i + 1] == kStrStandIn) {
      const std::size_t e = r.find(kStrStandIn, i + 2);
      if (e == std::string::npos || e + 1 >= r.size() || r[e + 1] != '\'') return false;
      place = std::stoi(r.substr(i + 2, e - i - 2));
      next = e + 2;
    }
    if (place < 0) {
      text += r[i++];
      continue;
    }
    if (static_cast<std::size_t>(place) >= literals) return false;
    out.push_back({std::move(text), place});
    text.clear();
    i = next;
  }
  out.push_back({std::move(text), -1});
  return true;
}

}  // namespace

std::string LiteDecimals::rewrite(const std::string &stmt) {
  std::string key;
  std::vector<std::string> lits;
  if (!keep_ || !skeleton(stmt, key, lits)) return rewriteAnew(stmt);
  auto it = kept_.find(key);
  if (it == kept_.end()) {
    std::vector<Piece> pieces;
    if (!cut(rewriteAnew(key), lits.size(), pieces)) return rewriteAnew(stmt);
    if (kept_.size() >= kKeptMax) kept_.clear();
    it = kept_.emplace(std::move(key), std::move(pieces)).first;
  }
  std::string out;
  out.reserve(stmt.size() + 64);
  for (const Piece &p : it->second) {
    out += p.text;
    if (p.literal >= 0) out += lits[static_cast<std::size_t>(p.literal)];
  }
  return out;
}

std::string LiteDecimals::rewriteAnew(const std::string &stmt) {
  std::vector<Tok> t;
  if (!tokenize(stmt, t) || t.empty() || t[0].kind != Tok::Word) return stmt;
  const std::string first = lrwLower(t[0].text);
  if (first == "create" || first == "alter") {
    forget();
    const bool changed = first == "create" ? rewriteCreate(t) : rewriteAlter(t);
    return changed ? joined(t) : stmt;
  }
  const bool insert = first == "insert" || first == "replace";
  if (!insert && first != "update" && first != "select" && first != "delete" && first != "with" && first != "values") {
    forget();
    return stmt;
  }
  Writer w(t, stmt);
  std::string out;
  // The target of INSERT and UPDATE, whose exact decimal columns get their
  // values through veq_dec.
  const auto target = [&](std::string &schema, std::string &table) {
    if (w.isWord("or")) out += w.tok(), out += w.tok();
    if (insert && w.isWord("into")) out += w.tok();
    if (!w.isName()) return false;
    table = w.nameAt();
    out += w.tok();
    if (w.isPunct(".") && w.isName(1)) {
      schema = table;
      table = w.nameAt(1);
      out += w.tok(), out += w.tok();
    }
    return true;
  };
  const auto stored = [&](const Column *c, const Expr &e) -> std::string {
    if (!c || !c->exact) return e.text;
    return (e.text.rfind(' ', 0) == 0 ? " " : "") + std::string("veq_dec(") + trimLeft(e.text) + ", " +
           std::to_string(c->precision) + ", " + std::to_string(c->scale) + ")";
  };
  std::string schema, table;
  if (insert) {
    out += w.tok();
    if (!target(schema, table)) return stmt;
    if (w.isWord("as")) out += w.tok(), out += w.tok();
    std::vector<const Column *> dest;
    const std::vector<Column> &cols = columns(schema, table);
    if (w.isPunct("(")) {
      out += w.tok();
      while (!w.failed() && w.isName()) {
        dest.push_back(named(cols, w.nameAt()));
        out += w.tok();
        if (w.isPunct(",")) out += w.tok();
      }
      if (!w.isPunct(")")) return stmt;
      out += w.tok();
    } else {
      for (const Column &c : cols) dest.push_back(&c);
    }
    if (w.isWord("values")) {
      out += w.tok();
      do {
        if (w.isPunct(",")) out += w.tok();
        if (!w.isPunct("(")) return stmt;
        out += w.tok();
        for (std::size_t k = 0; !w.failed(); ++k) {
          const Expr e = w.items(true);
          out += stored(k < dest.size() ? dest[k] : nullptr, e);
          if (!w.isPunct(",")) break;
          out += w.tok();
        }
        if (!w.isPunct(")")) return stmt;
        out += w.tok();
      } while (!w.failed() && w.isPunct(","));
    } else if (w.isWord("select")) {
      // The result columns by place (up to a '*', after which the places
      // are not known here).
      out += w.tok();
      if (w.isWord("distinct") || w.isWord("all")) out += w.tok();
      bool placed = true;
      for (std::size_t k = 0; !w.failed(); ++k) {
        const Expr e = w.items(true, &selectEnds());
        const std::string bare = trimLeft(e.text);
        placed = placed && bare != "*" && !(bare.size() > 1 && bare.compare(bare.size() - 2, 2, ".*") == 0);
        out += stored(placed && k < dest.size() ? dest[k] : nullptr, e);
        if (!w.isPunct(",")) break;
        out += w.tok();
      }
    }
  } else if (first == "update") {
    out += w.tok();
    if (!target(schema, table)) return stmt;
    while (!w.failed() && !w.atEnd() && !w.isWord("set")) out += w.tok();
    if (!w.isWord("set")) return stmt;
    out += w.tok();
    const std::vector<Column> &cols = columns(schema, table);
    static const std::set<std::string> ends = {"from", "where", "returning", "order", "limit"};
    while (!w.failed() && w.isName() && w.isPunct("=", 1)) {
      const Column *found = named(cols, w.nameAt());
      out += w.tok();
      out += w.tok();
      out += stored(found, w.items(true, &ends));
      if (!w.isPunct(",")) break;
      out += w.tok();
    }
  }
  out += w.items().text;
  if (w.failed() || !w.atEnd()) return stmt;
  return out;
}

}  // namespace veq::sql
