// Exact decimals on SQLite: the functions and collation registered on each
// connection, and the rewriting of statements that puts them to work (see
// sql_ldec.h for what is stored and how).
#include "sql_ldec.h"

#include <sqlite3.h>
#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "sql_be.h"
#include "sql_dec.h"

namespace veq::sql {

namespace {

// ---- values ---------------------------------------------------------------

// How an SQL value takes part in arithmetic.
enum class Kind { Null, Int, Real, Dec, Other };

// Longer decimal texts are no numbers here: the work of the functions
// (a product or a quotient grows with the square of the digits) stays
// bounded whatever a client writes.
constexpr std::size_t kMaxDigits = 1000;

Kind kindOf(sqlite3_value *v, DecNum &d) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return Kind::Null;
    case SQLITE_INTEGER:
      return Kind::Int;
    case SQLITE_FLOAT:
      return Kind::Real;
    case SQLITE_TEXT: {
      const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
      const int n = sqlite3_value_bytes(v);
      if (!t || static_cast<std::size_t>(n) > 2 * kMaxDigits) return Kind::Other;
      return dec_parse(std::string_view(t, static_cast<std::size_t>(n)), d) && d.digits.size() <= kMaxDigits
                 ? Kind::Dec
                 : Kind::Other;
    }
    default:
      return Kind::Other;
  }
}

// The exact value of any number: integers and doubles as their decimals.
DecNum exact(sqlite3_value *v, Kind k, const DecNum &d) {
  if (k == Kind::Int) return dec_fromInt(sqlite3_value_int64(v));
  if (k == Kind::Real) {
    DecNum r;
    if (dec_fromDouble(sqlite3_value_double(v), r)) return r;
  }
  return d;
}

void resultDec(sqlite3_context *ctx, const DecNum &d) {
  const std::string t = dec_text(d, true);
  sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

enum Op { Add, Sub, Mul, Div };

// veq_add, veq_sub, veq_mul, veq_div: exact when a decimal text takes part
// and no double does (a quotient with PostgreSQL's scale, a zero divisor an
// error as there); otherwise as SQLite's operators (integers overflowing
// into a double, integer division, null for a zero divisor, texts that are
// no numbers as their numeric prefix).
void arith(sqlite3_context *ctx, int, sqlite3_value **argv) {
  const Op op = static_cast<Op>(reinterpret_cast<std::intptr_t>(sqlite3_user_data(ctx)));
  DecNum a, b;
  const Kind ka = kindOf(argv[0], a), kb = kindOf(argv[1], b);
  if (ka == Kind::Null || kb == Kind::Null) return sqlite3_result_null(ctx);
  const bool dec = (ka == Kind::Dec || kb == Kind::Dec) && ka != Kind::Real && kb != Kind::Real && ka != Kind::Other &&
                   kb != Kind::Other;
  if (dec) {
    const DecNum x = exact(argv[0], ka, a), y = exact(argv[1], kb, b);
    switch (op) {
      case Add:
        return resultDec(ctx, dec_add(x, y));
      case Sub:
        return resultDec(ctx, dec_sub(x, y));
      case Mul:
        return resultDec(ctx, dec_mul(x, y));
      case Div:
        if (y.digits.empty()) return sqlite3_result_error(ctx, "division by zero", -1);
        return resultDec(ctx, dec_div(x, y));
    }
  }
  const bool ints =
      sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER;
  if (ints) {
    const sqlite3_int64 x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
    long long r = 0;
    bool over = false;
    switch (op) {
      case Add:
        over = __builtin_add_overflow(x, y, &r);
        break;
      case Sub:
        over = __builtin_sub_overflow(x, y, &r);
        break;
      case Mul:
        over = __builtin_mul_overflow(x, y, &r);
        break;
      case Div:
        if (y == 0) return sqlite3_result_null(ctx);
        over = x == LLONG_MIN && y == -1;
        r = over ? 0 : x / y;
        break;
    }
    if (!over) return sqlite3_result_int64(ctx, r);
  }
  const double x = sqlite3_value_double(argv[0]), y = sqlite3_value_double(argv[1]);
  if (op == Div && y == 0) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, op == Add ? x + y : op == Sub ? x - y : op == Mul ? x * y : x / y);
}

void neg(sqlite3_context *ctx, int, sqlite3_value **argv) {
  DecNum a;
  switch (kindOf(argv[0], a)) {
    case Kind::Null:
      return sqlite3_result_null(ctx);
    case Kind::Dec:
      return resultDec(ctx, dec_neg(a));
    default:
      break;
  }
  if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != LLONG_MIN)
    return sqlite3_result_int64(ctx, -sqlite3_value_int64(argv[0]));
  sqlite3_result_double(ctx, -sqlite3_value_double(argv[0]));
}

// SQLite's order of kinds: numbers, then texts, then blobs.
int rank(sqlite3_value *v, Kind k) {
  if (k != Kind::Other) return 0;
  return sqlite3_value_type(v) == SQLITE_TEXT ? 1 : 2;
}

// veq_cmp(a, b): -1, 0 or 1, null when either is null. Numbers (decimal
// texts among them) compare by value, exactly.
void cmp(sqlite3_context *ctx, int, sqlite3_value **argv) {
  DecNum a, b;
  const Kind ka = kindOf(argv[0], a), kb = kindOf(argv[1], b);
  if (ka == Kind::Null || kb == Kind::Null) return sqlite3_result_null(ctx);
  const int ra = rank(argv[0], ka), rb = rank(argv[1], kb);
  if (ra != rb) return sqlite3_result_int(ctx, ra < rb ? -1 : 1);
  if (ra == 0) return sqlite3_result_int(ctx, dec_cmp(exact(argv[0], ka, a), exact(argv[1], kb, b)));
  const int na = sqlite3_value_bytes(argv[0]), nb = sqlite3_value_bytes(argv[1]);
  const void *pa = ra == 1 ? static_cast<const void *>(sqlite3_value_text(argv[0])) : sqlite3_value_blob(argv[0]);
  const void *pb = rb == 1 ? static_cast<const void *>(sqlite3_value_text(argv[1])) : sqlite3_value_blob(argv[1]);
  int c = std::memcmp(pa ? pa : "", pb ? pb : "", static_cast<std::size_t>(na < nb ? na : nb));
  if (c == 0) c = na - nb;
  sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// veq_dec(v, p, s): the value as stored in a DECIMAL(p,s) column.
void store(sqlite3_context *ctx, int, sqlite3_value **argv) {
  DecNum d;
  const Kind k = kindOf(argv[0], d);
  if (k == Kind::Null) return sqlite3_result_null(ctx);
  if (k == Kind::Other) {
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const std::string m = std::string("invalid input syntax for type numeric: \"") + (t ? t : "") + "\"";
    return sqlite3_result_error(ctx, m.c_str(), -1);
  }
  const int p = sqlite3_value_int(argv[1]), s = sqlite3_value_int(argv[2]);
  const DecNum r = dec_round(exact(argv[0], k, d), s);
  if (dec_intDigits(r) > p - s) {
    const std::string m = "numeric field overflow: a decimal(" + std::to_string(p) + "," + std::to_string(s) +
                          ") holds less than 10^" + std::to_string(p - s);
    return sqlite3_result_error(ctx, m.c_str(), -1);
  }
  const std::string t = dec_text(r);
  sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// abs(): exact on decimal texts, else as SQLite's (whose integer overflow
// is an error).
void absolute(sqlite3_context *ctx, int, sqlite3_value **argv) {
  DecNum a;
  const Kind k = kindOf(argv[0], a);
  if (k == Kind::Null) return sqlite3_result_null(ctx);
  if (k == Kind::Dec) return resultDec(ctx, a.neg ? dec_neg(a) : a);
  if (k == Kind::Int) {
    const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
    if (v == LLONG_MIN) return sqlite3_result_error(ctx, "integer overflow", -1);
    return sqlite3_result_int64(ctx, v < 0 ? -v : v);
  }
  sqlite3_result_double(ctx, std::fabs(sqlite3_value_double(argv[0])));
}

// round(x [, n]): a decimal text rounded half away from zero to n (0 to 30)
// decimals, exactly; anything else as SQLite's round, a double.
void rounded(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  int n = argc == 2 ? sqlite3_value_int(argv[1]) : 0;
  n = n > 30 ? 30 : n < 0 ? 0 : n;
  DecNum a;
  const Kind k = kindOf(argv[0], a);
  if (k == Kind::Null) return sqlite3_result_null(ctx);
  if (k == Kind::Dec) return resultDec(ctx, dec_round(a, n));
  double r = sqlite3_value_double(argv[0]);
  if (r < -4503599627370496.0 || r > 4503599627370496.0) {
    // no fractional part to round
  } else if (n == 0) {
    r = static_cast<double>(static_cast<sqlite3_int64>(r + (r < 0 ? -0.5 : 0.5)));
  } else if (char *b = sqlite3_mprintf("%!.*f", n, r)) {
    r = std::strtod(b, nullptr);
    sqlite3_free(b);
  }
  sqlite3_result_double(ctx, r);
}

// sum(): integers stay integers (exact past 64 bits), a double makes the
// sum a double as in SQLite, decimal texts make it an exact decimal.
struct Sum {
  bool any = false;
  long long count = 0;    // values summed (for avg)
  Kind kind = Kind::Int;  // Int, Real or Dec so far
  long long i = 0;
  double r = 0;
  DecNum d;
};

void sumAdd(sqlite3_context *ctx, sqlite3_value *v, bool inverse) {
  auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
  if (!s) return sqlite3_result_error_nomem(ctx);
  if (!s->any) new (s) Sum();
  DecNum d;
  Kind k = kindOf(v, d);
  if (k == Kind::Null) return;
  if (k == Kind::Other) k = sqlite3_value_numeric_type(v) == SQLITE_INTEGER ? Kind::Int : Kind::Real;
  s->any = true;
  s->count += inverse ? -1 : 1;
  if (k == Kind::Real || s->kind == Kind::Real) {
    if (s->kind == Kind::Int) s->r = static_cast<double>(s->i);
    if (s->kind == Kind::Dec) s->r = dec_toDouble(s->d);
    s->kind = Kind::Real;
    s->r += inverse ? -sqlite3_value_double(v) : sqlite3_value_double(v);
    return;
  }
  const DecNum x = exact(v, k, d);
  if (s->kind == Kind::Int && k == Kind::Int) {
    long long r;
    const long long y = sqlite3_value_int64(v);
    if (!(inverse ? __builtin_sub_overflow(s->i, y, &r) : __builtin_add_overflow(s->i, y, &r))) {
      s->i = r;
      return;
    }
  }
  if (s->kind == Kind::Int) s->d = dec_fromInt(s->i);
  s->kind = Kind::Dec;
  s->d = inverse ? dec_sub(s->d, x) : dec_add(s->d, x);
}

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv) { sumAdd(ctx, argv[0], false); }
void sumInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { sumAdd(ctx, argv[0], true); }

void sumValue(sqlite3_context *ctx) {
  auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, 0));
  if (!s || !s->any) return sqlite3_result_null(ctx);
  if (s->kind == Kind::Int) return sqlite3_result_int64(ctx, s->i);
  if (s->kind == Kind::Real) return sqlite3_result_double(ctx, s->r);
  resultDec(ctx, s->d);
}

void sumFinal(sqlite3_context *ctx) {
  sumValue(ctx);
  if (auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, 0)); s && s->any) s->~Sum();
}

// avg(): a double as in SQLite, but the exact quotient of an exact sum (as
// PostgreSQL divides a numeric sum by the count).
void avgValue(sqlite3_context *ctx) {
  auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, 0));
  if (!s || !s->any || s->count <= 0) return sqlite3_result_null(ctx);
  if (s->kind == Kind::Dec) return resultDec(ctx, dec_div(s->d, dec_fromInt(s->count)));
  const double total = s->kind == Kind::Int ? static_cast<double>(s->i) : s->r;
  sqlite3_result_double(ctx, total / static_cast<double>(s->count));
}

void avgFinal(sqlite3_context *ctx) {
  avgValue(ctx);
  if (auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, 0)); s && s->any) s->~Sum();
}

// The collation "decimal": numbers by value, before any other text, which
// sorts byte by byte.
int collate(void *, int na, const void *pa, int nb, const void *pb) {
  DecNum a, b;
  const std::string_view ta(static_cast<const char *>(pa), static_cast<std::size_t>(na));
  const std::string_view tb(static_cast<const char *>(pb), static_cast<std::size_t>(nb));
  const bool da = dec_parse(ta, a), db = dec_parse(tb, b);
  if (da && db) return dec_cmp(a, b);
  if (da != db) return da ? -1 : 1;
  const int c = ta.compare(tb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- statements -----------------------------------------------------------

struct Tok {
  enum Kind { Word, QName, Str, Int, Dec, Num, Param, Punct } kind;
  std::string text;
  bool space;                      // blanks or a comment before it
  std::size_t begin = 0, end = 0;  // where it stands in the statement
};

bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool identChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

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
      if (i < n && identChar(static_cast<unsigned char>(s[i]))) return false;  // "12abc": leave it to SQLite
    } else if (identStart(c)) {
      while (i < n && identChar(static_cast<unsigned char>(s[i]))) ++i;
      k = Tok::Word;
    } else if (c == '?' ||
               ((c == ':' || c == '@' || c == '$') && i + 1 < n && identChar(static_cast<unsigned char>(s[i + 1])))) {
      for (++i; i < n && identChar(static_cast<unsigned char>(s[i]));) ++i;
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

std::string lower(std::string s) {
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
  const std::string l = lower(w);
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
           ((t_[i_ + k].kind == Tok::Word && !reserved(lower(t_[i_ + k].text))) || t_[i_ + k].kind == Tok::QName);
  }
  // The name as SQLite knows it: quotes removed, a bare word in lower case.
  std::string nameAt(std::size_t k = 0) const {
    const Tok &x = t_[i_ + k];
    if (x.kind == Tok::Word) return lower(x.text);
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
        const std::string w = lower(x.text);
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
        const std::string w = lower(x.text);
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
    const std::string w = lower(x.text);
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
    if (last.kind != Tok::Str && last.kind != Tok::QName && !(last.kind == Tok::Word && !reserved(lower(last.text))))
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
    if (t[k + 1].kind == Tok::Word && constraint.count(lower(t[k + 1].text))) continue;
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

int ldec_register(sqlite3 *db) {
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  int rc = sqlite3_create_collation(db, "decimal", SQLITE_UTF8, nullptr, collate);
  const struct {
    const char *name;
    Op op;
  } ops[] = {{"veq_add", Add}, {"veq_sub", Sub}, {"veq_mul", Mul}, {"veq_div", Div}};
  for (const auto &o : ops)
    if (rc == SQLITE_OK)
      rc = sqlite3_create_function(db, o.name, 2, det, reinterpret_cast<void *>(static_cast<std::intptr_t>(o.op)),
                                   arith, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "veq_neg", 1, det, nullptr, neg, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "veq_cmp", 2, det, nullptr, cmp, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "veq_dec", 3, det, nullptr, store, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "abs", 1, det, nullptr, absolute, nullptr, nullptr);
  for (int args : {1, 2})
    if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "round", args, det, nullptr, rounded, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_window_function(db, "sum", 1, det, nullptr, sumStep, sumFinal, sumValue, sumInverse, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_window_function(db, "avg", 1, det, nullptr, sumStep, avgFinal, avgValue, sumInverse, nullptr);
  return rc;
}

bool ldec_isDecimalText(const char *t, std::size_t n) {
  if (!t || n == 0) return false;
  const bool sign = t[0] == '+' || t[0] == '-';
  const std::string_view v(t, n);
  DecNum d;
  return (sign || v.find('.') != std::string_view::npos) && !std::isspace(static_cast<unsigned char>(t[n - 1])) &&
         !std::isspace(static_cast<unsigned char>(t[0])) && v.back() != '.' && v[sign ? 1 : 0] != '.' &&
         dec_parse(v, d);
}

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
      c.name = lower(n ? n : "");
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

std::string LiteDecimals::rewrite(const std::string &stmt) {
  std::vector<Tok> t;
  if (!tokenize(stmt, t) || t.empty() || t[0].kind != Tok::Word) return stmt;
  const std::string first = lower(t[0].text);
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
        const std::string n = w.nameAt();
        const Column *found = nullptr;
        for (const Column &c : cols)
          if (c.name == lower(n)) found = &c;
        dest.push_back(found);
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
      const std::string n = w.nameAt();
      const Column *found = nullptr;
      for (const Column &c : cols)
        if (c.name == lower(n)) found = &c;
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
