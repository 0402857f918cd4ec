// Exact decimals on SQLite (sql_ldec.cpp: functions and collation;
// sql_lrw.cpp: the statements rewritten to use them).
//
// SQLite has no decimal type: a DECIMAL(p,s) column has NUMERIC affinity and
// keeps a value as a double, exact to 15 digits. The SQLite back end keeps
// decimals exact instead:
// - Storage: a column that a CREATE TABLE or ALTER TABLE ... ADD made here as
//   DECIMAL(p,s) (also DEC, NUMERIC, NUM) is declared "TEXT DECIMAL(p,s)
//   COLLATE decimal": TEXT affinity keeps the digits as written, and the
//   collation compares and orders them as numbers (sqlite3's own shell has a
//   collation of that name, so it reads and orders these tables too). Values
//   are stored at the column's scale, rounded half away from zero: every
//   value of INSERT ... VALUES and of UPDATE ... SET that goes to such a
//   column passes through veq_dec(v, p, s), which also refuses a value with
//   more than p - s digits before the point.
// - Arithmetic: in SELECT, INSERT, UPDATE, DELETE and VALUES statements the
//   operators +, - (also unary), * and / become calls of veq_add, veq_sub,
//   veq_mul, veq_neg, veq_div; a decimal literal ("12.30") becomes a text with the
//   decimal collation, so that it keeps its digits; a comparison of which a
//   side is such arithmetic, or sum, avg, min, max, abs or round, compares
//   through veq_cmp (as does a query of one such column), and so do BETWEEN
//   and IN lists of such a value, unless the other side is a bare column
//   (whose affinity and collation compare right, and whose index serves). The
//   functions work exactly on decimal texts and as SQLite's own operators on
//   integers and doubles; sum(), avg(), abs() and round() are replaced by
//   ones that are exact on decimal texts. A quotient has PostgreSQL's scale
//   (at least 16 significant digits). An exact result is a text with its
//   sign ("+12.40").
// - Tables made by earlier versions (NUMERIC affinity, doubles) are read and
//   written as before: only their sums and arithmetic on decimal literals are
//   exact.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace veq::sql {

// Registers the collation "decimal", sum() and the veq_ functions on a
// connection; an SQLite result code.
int ldec_register(sqlite3 *db);

// True for the text of an exact decimal result of a computed column
// ("+12.40", "-3", "12.30"): a sign or a point, digits around it.
bool ldec_isDecimalText(const char *text, std::size_t n);

// Rewrites statements as above. Column types of tables are read from the
// connection once and kept until forget() (called for every statement that
// may change a table).
//
// A query or an INSERT, UPDATE or DELETE is rewritten once per skeleton:
// the text with each whole number and each quoted text replaced by a
// stand-in of the same kind; the rewritten skeleton is kept (until
// forget()) and its stand-ins are given back their literals for each text
// of that skeleton (`keep` false: every statement rewritten anew).
class LiteDecimals {
 public:
  explicit LiteDecimals(sqlite3 *&db, bool keep = true) : db_(db), keep_(keep) {}
  // The statement as it runs: CREATE TABLE and ALTER TABLE with their
  // decimal columns declared as text, DML with exact arithmetic; any other
  // statement, or one that does not parse here, unchanged.
  std::string rewrite(const std::string &stmt);
  void forget() {
    tables_.clear();
    kept_.clear();
  }

  struct Column {
    std::string name;  // lower case
    int precision = 0, scale = 0;
    bool exact = false;  // a decimal kept as text
  };
  // A rewritten skeleton: texts, each followed by the literal of a
  // stand-in (its place in the statement's literals; -1 after the last).
  struct Piece {
    std::string text;
    int literal;
  };

 private:
  const std::vector<Column> &columns(const std::string &schema, const std::string &table);
  std::string rewriteAnew(const std::string &stmt);
  static constexpr std::size_t kKeptMax = 256;
  sqlite3 *&db_;
  bool keep_;
  std::map<std::string, std::vector<Column>> tables_;
  std::map<std::string, std::vector<Piece>> kept_;
};

}  // namespace veq::sql
