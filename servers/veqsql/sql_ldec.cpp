// Exact decimals on SQLite: the functions and the collation registered on
// each connection (see sql_ldec.h for what is stored and how; sql_lrw.cpp
// rewrites the statements that put them to work).
#include "sql_ldec.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "sql_dec.h"

namespace veq::sql {

namespace {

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
  return dec_parse(v, d) && (sign || v.find('.') != std::string_view::npos) &&
         !std::isspace(static_cast<unsigned char>(t[n - 1])) && !std::isspace(static_cast<unsigned char>(t[0])) &&
         v.back() != '.' && v[sign ? 1 : 0] != '.';
}

}  // namespace veq::sql
