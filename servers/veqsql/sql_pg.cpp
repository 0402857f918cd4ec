// The PostgreSQL back end, through libpq.
//
// A database of the interface is the PostgreSQL database of that name (after
// the prefix of VEQ_PGPREFIX) on the server that libpq's own settings name:
// PGHOST, PGPORT, PGUSER, and a password from libpq's password file or from
// the "identified by" word of a connect statement only (PGPASSWORD is taken
// out of the process's environment). Names reach libpq as values of their
// keywords, never inside a connection string. CREATE and DROP DATABASE run on
// a maintenance connection ("postgres", else "template1"), outside any unit of
// work; new databases are UTF-8 with the "C" collation.
//
// Unit of work: BEGIN opens it with the first statement. PostgreSQL aborts a
// whole transaction on any error, so every statement runs under the savepoint
// "veq_stmt", released when it succeeds and rolled back to when it fails. The
// BEGIN, the savepoint, the statement and the release go to the server in one
// exchange (libpq's pipeline mode); a failure costs one more.
//
// Statements run ahead: the INSERT, UPDATE, DELETE and SELECT statements
// that the engine expects next (the rest of a list of a request) go with the
// first in its exchange, each after a savepoint of its own ("veq_ahead1",
// "veq_ahead2", ... nested inside the first's "veq_stmt", which stays until
// they are released with it; a query declared and its first rows fetched,
// the FETCH describing its columns), and execute(), prepare() and open()
// answer them from there while they come in order. A failure stops the server at that
// statement (the rest of the exchange is not run) and is undone to its
// savepoint, as its own exchange would have undone it (a query that failed
// so is prepared and opened again in its turn, so that its failure is the
// prepare's or the open's as on the plain path). The statements not
// asked for are undone to the savepoint of the first of them, at once when
// the engine stops or calls for anything else; the savepoints of the ones
// taken are released with the next exchange. A savepoint that cannot be made
// or gone back to leaves nothing to undo to: the unit of work is rolled back
// and the back end says so from then on as for a lost connection.
//
// Cursors are server cursors, a new name ("veq_c<n>") per open, WITH HOLD for
// hold cursors, fetched ahead in batches. A cursor for update is declared FOR
// UPDATE (PostgreSQL names tables there, so the engine's column list is not
// passed on) and fetched one row at a time, so that WHERE CURRENT OF names the
// row the client has. A CLOSE goes with the next exchange, none before a
// COMMIT or ROLLBACK for the cursors it ends. A query that the engine opens
// at once without values is declared and its first rows fetched in place
// of its prepare (the FETCH describes the columns), and open() takes them
// when no other exchange, nor the end of a list, came between (else the
// cursor is closed and open() declares anew). When they fail, they are
// undone and the query is prepared alone, so that a failure of the prepare
// is the prepare's and one of the run open()'s, as on the plain path. The
// back end keeps the list of the cursors the server has, so it never names
// one that a COMMIT, ROLLBACK or ROLLBACK TO SAVEPOINT ended.
//
// Exclusive use: every start of use takes a session-level advisory lock keyed
// by the database's name, shared or exclusive, without waiting; it is held
// until the use ends, when it is released before the connection closes.
#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sql_be.h"
#include "veq/kernel/lazy.h"

// libpq is opened when a PostgreSQL database is first used, not at start:
// with the default SQLite back end the server never maps it nor the
// security libraries it needs (veq/kernel/lazy.h). A libpq function newly
// called here is added to this list, or veqsql does not link.
namespace {
kn_lazy_lib sql_pq_lib{"libpq.so.5"};
}  // namespace

#define PQclear KN_LAZY(sql_pq_lib, PQclear)
#define PQcmdTuples KN_LAZY(sql_pq_lib, PQcmdTuples)
#define PQconnectdbParams KN_LAZY(sql_pq_lib, PQconnectdbParams)
#define PQenterPipelineMode KN_LAZY(sql_pq_lib, PQenterPipelineMode)
#define PQerrorMessage KN_LAZY(sql_pq_lib, PQerrorMessage)
#define PQexec KN_LAZY(sql_pq_lib, PQexec)
#define PQexecParams KN_LAZY(sql_pq_lib, PQexecParams)
#define PQexitPipelineMode KN_LAZY(sql_pq_lib, PQexitPipelineMode)
#define PQfinish KN_LAZY(sql_pq_lib, PQfinish)
#define PQfmod KN_LAZY(sql_pq_lib, PQfmod)
#define PQfname KN_LAZY(sql_pq_lib, PQfname)
#define PQfreemem KN_LAZY(sql_pq_lib, PQfreemem)
#define PQftable KN_LAZY(sql_pq_lib, PQftable)
#define PQftype KN_LAZY(sql_pq_lib, PQftype)
#define PQgetResult KN_LAZY(sql_pq_lib, PQgetResult)
#define PQgetisnull KN_LAZY(sql_pq_lib, PQgetisnull)
#define PQgetlength KN_LAZY(sql_pq_lib, PQgetlength)
#define PQgetvalue KN_LAZY(sql_pq_lib, PQgetvalue)
#define PQnfields KN_LAZY(sql_pq_lib, PQnfields)
#define PQntuples KN_LAZY(sql_pq_lib, PQntuples)
#define PQparameterStatus KN_LAZY(sql_pq_lib, PQparameterStatus)
#define PQpipelineSync KN_LAZY(sql_pq_lib, PQpipelineSync)
#define PQresultErrorField KN_LAZY(sql_pq_lib, PQresultErrorField)
#define PQresultErrorMessage KN_LAZY(sql_pq_lib, PQresultErrorMessage)
#define PQresultStatus KN_LAZY(sql_pq_lib, PQresultStatus)
#define PQsendDescribePrepared KN_LAZY(sql_pq_lib, PQsendDescribePrepared)
#define PQsendPrepare KN_LAZY(sql_pq_lib, PQsendPrepare)
#define PQsendQueryParams KN_LAZY(sql_pq_lib, PQsendQueryParams)
#define PQsetNoticeProcessor KN_LAZY(sql_pq_lib, PQsetNoticeProcessor)
#define PQstatus KN_LAZY(sql_pq_lib, PQstatus)
#define PQtransactionStatus KN_LAZY(sql_pq_lib, PQtransactionStatus)
#define PQunescapeBytea KN_LAZY(sql_pq_lib, PQunescapeBytea)

namespace veq::sql {

namespace {

constexpr int kFirstBatch = 100;   // rows the open fetches
constexpr int kBatch = 1000;       // rows each later fetch asks for
constexpr std::size_t kNameLen = 63;  // PostgreSQL's longest name
constexpr const char *kSavepoint = "veq_stmt";
constexpr int32_t kLockClass = 0x56455153;  // first key of the advisory locks

enum : Oid {
  OID_BOOL = 16, OID_BYTEA = 17, OID_INT8 = 20, OID_INT2 = 21, OID_INT4 = 23, OID_TEXT = 25, OID_OID = 26,
  OID_FLOAT4 = 700, OID_FLOAT8 = 701, OID_BPCHAR = 1042, OID_VARCHAR = 1043, OID_DATE = 1082, OID_TIME = 1083,
  OID_TIMESTAMP = 1114, OID_TIMESTAMPTZ = 1184, OID_NUMERIC = 1700,
};

struct ResultFree {
  void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
  void operator()(PGconn *c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnFree>;

DbStatus failure(int32_t code, std::string text) {
  DbStatus s;
  s.sqlcode = code;
  s.message = std::move(text);
  return s;
}

std::string trimEnd(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// DB2's code for a SQLSTATE; -1 for any other.
int32_t pgCode(const char *state) {
  static const struct {
    const char *state;
    int32_t code;
  } table[] = {
      {"42P01", SQL_NOTABLE},  // undefined table
      {"42704", SQL_NOTABLE},  // undefined object (index, type)
      {"3F000", SQL_NOTABLE},  // undefined schema
      {"42703", SQL_NOCOLUMN}, {"23505", SQL_DUPKEY},  {"42601", SQL_SYNTAX}, {"23502", SQL_NOTNULL},
      {"40P01", SQL_TIMEOUT},  // deadlock
      {"55P03", SQL_TIMEOUT},  // lock not available
      {"3D000", SQL_NODB},     {"55006", SQL_INUSE},   // object in use (a database others use)
  };
  if (!state) return SQL_FAILED;
  for (const auto &t : table)
    if (std::strcmp(state, t.state) == 0) return t.code;
  return SQL_FAILED;
}

DbStatus resultFailure(const PGresult *r, PGconn *c) {
  const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string m = primary ? primary : r ? PQresultErrorMessage(r) : "";
  if (m.empty()) m = PQerrorMessage(c);
  return failure(r ? pgCode(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : SQL_FAILED, trimEnd(m));
}

bool okStatus(const PGresult *r) {
  const ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// First word of a statement, lower case, and the rest split in words.
std::vector<std::string> words(const std::string &s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t b = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > b) w.push_back(s.substr(b, i - b));
  }
  return w;
}

// 32-bit FNV-1a of a name, the second key of its advisory lock.
int32_t nameKey(const std::string &name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return static_cast<int32_t>(h);
}

// The DB2 type of a described column.
DbColumn columnOf(const PGresult *r, int i) {
  DbColumn c;
  const char *n = PQfname(r, i);
  c.name = n ? n : "";
  const int mod = PQfmod(r, i);
  switch (PQftype(r, i)) {
    case OID_INT2: c.type = SQLT_SMALLINT; break;
    case OID_INT4:
    case OID_OID: c.type = SQLT_INTEGER; break;
    case OID_INT8: c.type = SQLT_BIGINT; break;
    case OID_FLOAT4:
    case OID_FLOAT8: c.type = SQLT_FLOAT; break;
    case OID_NUMERIC:
      c.type = SQLT_DECIMAL;
      // An unconstrained numeric (a computed one) keeps each value's scale.
      c.length = mod >= 4 ? ((mod - 4) >> 16) & 0xFFFF : 31;
      c.scale = mod >= 4 ? (mod - 4) & 0xFFFF : -1;
      break;
    case OID_BPCHAR:
      c.type = mod > 4 ? SQLT_CHAR : SQLT_VARCHAR;
      c.length = mod > 4 ? mod - 4 : 0;
      break;
    case OID_VARCHAR:
      c.type = SQLT_VARCHAR;
      c.length = mod > 4 ? mod - 4 : 0;
      break;
    // A table's text column is DB2's LONG VARCHAR; a computed text is plain.
    case OID_TEXT: c.type = PQftable(r, i) != InvalidOid ? SQLT_LONGVARCHAR : SQLT_VARCHAR; break;
    case OID_DATE:
      c.type = SQLT_DATE;
      c.length = 10;
      break;
    case OID_TIME:
      c.type = SQLT_TIME;
      c.length = 8;
      break;
    case OID_TIMESTAMP:
    case OID_TIMESTAMPTZ:
      c.type = SQLT_TIMESTAMP;
      c.length = 26;
      break;
    case OID_BYTEA: c.type = SQLT_BLOB; break;
    default: c.type = SQLT_VARCHAR; break;
  }
  return c;
}

void readRow(const PGresult *r, int row, std::vector<DbValue> &out) {
  const int n = PQnfields(r);
  out.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    DbValue &v = out[static_cast<std::size_t>(i)];
    v.s.clear();
    if (PQgetisnull(r, row, i)) {
      v.kind = DbValue::Null;
      continue;
    }
    const char *t = PQgetvalue(r, row, i);
    switch (PQftype(r, i)) {
      case OID_INT2:
      case OID_INT4:
      case OID_INT8:
      case OID_OID:
        v.kind = DbValue::Int;
        v.i = std::strtoll(t, nullptr, 10);
        break;
      case OID_FLOAT4:
      case OID_FLOAT8:
        v.kind = DbValue::Real;
        v.r = std::strtod(t, nullptr);
        break;
      case OID_BYTEA: {
        v.kind = DbValue::Blob;
        std::size_t len = 0;
        unsigned char *b = PQunescapeBytea(reinterpret_cast<const unsigned char *>(t), &len);
        if (b) v.s.assign(reinterpret_cast<const char *>(b), len);
        PQfreemem(b);
        break;
      }
      default:
        v.kind = DbValue::Text;
        v.s.assign(t, static_cast<std::size_t>(PQgetlength(r, row, i)));
        break;
    }
  }
}

// One request of an exchange with the server.
struct Step {
  enum Kind { Exec, Prepare, Describe } kind = Exec;
  std::string sql;
  const std::vector<DbParam> *params = nullptr;
};

// How a step list is guarded by the statement savepoint: released after it
// (the rule), consumed by it (a statement that ends savepoints made before the
// guard, which goes with them), or not set (a client's own SAVEPOINT, which the
// release would end).
enum class Guard { Release, Consumed, None };

class PgBackend;

class PgCursor final : public DbCursor {
 public:
  PgCursor(PgBackend &be, std::string text, int markers, std::vector<DbColumn> cols, const QueryOptions &opt)
      : be_(be), text_(std::move(text)), markers_(markers), cols_(std::move(cols)), opt_(opt) {}
  ~PgCursor() override { close(); }
  const std::vector<DbColumn> &columns() const override { return cols_; }
  DbStatus open(const std::vector<DbParam> &params) override;
  DbStatus fetch(std::vector<DbValue> &row) override;
  DbStatus close() override;
  DbStatus positioned(const std::string &stmt, const std::vector<DbParam> &params) override;
  // The cursor the prepare declared and the rows it fetched; `at` is the
  // back end's count of exchanges after it.
  void ahead(std::string name, Result rows, uint64_t at) {
    aheadName_ = std::move(name);
    aheadRows_ = std::move(rows);
    aheadAt_ = at;
  }

 private:
  // Takes a FETCH result; true when the server has no more rows.
  void take(Result r, int asked);
  // Drops the cursor the prepare declared (closed with the next exchange).
  void dropAhead();
  PgBackend &be_;
  std::string text_;
  int markers_;
  std::vector<DbColumn> cols_;
  QueryOptions opt_;
  std::string name_;  // the server's cursor while open
  bool open_ = false, done_ = false, onRow_ = false;
  Result rows_;
  int next_ = 0;
  std::string aheadName_;  // declared by the prepare, not yet taken
  Result aheadRows_;
  uint64_t aheadAt_ = 0;
};

class PgBackend final : public DbBackend {
 public:
  explicit PgBackend(const BackendSettings &s) : set_(s) {
    // libpq would take a password from the environment: passwords come from
    // its password file or a connect statement only.
    unsetenv("PGPASSWORD");
  }
  ~PgBackend() override { stopUsing(); }

  DbStatus use(const std::string &name, bool exclusive, const std::string &password) override {
    stopUsing();
    std::string db;
    if (DbStatus s = dbName(name, db); s.sqlcode) return s;
    if (!password.empty()) password_ = password;
    Conn c = connect(db, password);
    if (PQstatus(c.get()) != CONNECTION_OK) {
      const std::string m = trimEnd(PQerrorMessage(c.get()));
      // libpq tells why only in words: the server says whether it has it.
      return failure(exists(db) == 0 ? SQL_NODB : SQL_FAILED, m);
    }
    // The lock and the settings of the session in one statement.
    const std::string k1 = std::to_string(kLockClass), k2 = std::to_string(nameKey(db));
    const std::string wait = std::to_string(set_.lockWaitMs > 0 ? set_.lockWaitMs : 1) + "ms";
    const char *values[] = {k1.c_str(), k2.c_str(), wait.c_str()};
    const std::string sql = std::string("SELECT ") + (exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared") +
                            "($1::int, $2::int), set_config('lock_timeout', $3, false), "
                            "set_config('DateStyle', 'ISO, DMY', false), "
                            "set_config('standard_conforming_strings', 'on', false)";
    Result r(PQexecParams(c.get(), sql.c_str(), 3, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return resultFailure(r.get(), c.get());
    if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") != 0)
      return failure(SQL_INUSE, "database " + name + " is in use by another process");
    conn_ = std::move(c);
    lost_.clear();
    return {};
  }

  DbStatus stopUsing() override {
    if (conn_ && lost_.empty()) {
      if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) PQclear(PQexec(conn_.get(), "ROLLBACK"));
      // The server ends a session after the client has gone, so the lock
      // would outlive the close for a moment: another server's start of use
      // right after it, or this one's next, would find the database in use.
      PQclear(PQexec(conn_.get(), "SELECT pg_advisory_unlock_all()"));
    }
    conn_.reset();
    lost_.clear();
    live_.clear();
    closing_.clear();
    expected_.clear();
    ahead_.clear();
    releaseAhead_ = false;
    return {};
  }

  bool inUse() const override { return conn_ != nullptr; }
  std::string product() const override {
    // "15.5 (Debian 15.5-0+deb12u1)": the release is the first word.
    const char *v = conn_ ? PQparameterStatus(conn_.get(), "server_version") : nullptr;
    if (!v || !*v) return "PostgreSQL";
    return "PostgreSQL " + std::string(v, std::strcspn(v, " "));
  }

  DbStatus create(const std::string &name) override {
    expectEnd();
    std::string db;
    if (DbStatus s = dbName(name, db); s.sqlcode) return s;
    return maintain("CREATE DATABASE \"" + db + "\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
  }

  DbStatus drop(const std::string &name) override {
    expectEnd();
    std::string db;
    if (DbStatus s = dbName(name, db); s.sqlcode) return s;
    return maintain("DROP DATABASE \"" + db + "\"");
  }

  DbStatus execute(const std::string &stmt, const std::vector<DbParam> &params) override {
    if (!ahead_.empty() && params.empty() && !ahead_.front().query && ahead_.front().stmt == stmt) {
      // Run ahead in the exchange of an earlier statement.
      DbStatus s = std::move(ahead_.front().status);
      ahead_.pop_front();
      ++aheadTaken_;
      return s;
    }
    dropAhead();
    std::vector<std::string> expected;
    expected.swap(expected_);
    const std::vector<std::string> w = words(stmt);
    const std::string first = w.empty() ? "" : lower(w[0]);
    // Statements that would end the unit of work behind the engine's back.
    if (first == "end" || first == "abort" ||
        (w.size() > 1 && (first == "prepare" || first == "commit" || first == "rollback") &&
         (lower(w[1]) == "transaction" || lower(w[1]) == "prepared")))
      return failure(SQL_FAILED, "the unit of work ends with COMMIT or ROLLBACK only");
    int markers = 0;
    const std::string text = pg_statement(stmt, markers);
    if (markers != static_cast<int>(params.size())) return markerFailure(markers, params.size());
    std::vector<Step> steps;
    const std::string schema = sql_createSchema(stmt);
    if (!schema.empty() && sql_plainName(schema) && schema.size() <= kNameLen)
      steps.push_back({Step::Exec, "CREATE SCHEMA IF NOT EXISTS " + schema, nullptr});
    steps.push_back({Step::Exec, text, &params});
    Guard guard = Guard::Release;
    if (w.size() == 2 && first == "savepoint" && sql_plainName(w[1])) guard = Guard::None;
    else if (first == "release") guard = Guard::Consumed;
    // The statements expected after this one, each after its savepoint.
    std::vector<Step> tail;
    std::vector<Planned> plan;
    if (set_.runAhead && params.empty() && steps.size() == 1 && changesRows(first) && !expected.empty() &&
        expected[0] == stmt)
      planAhead(expected, tail, plan);
    std::vector<Result> out, tailRes;
    DbStatus s = exchange(steps, out, guard, tail, &tailRes);
    if (s.sqlcode == 0) {
      s.rows = rowsOf(out.back().get());
      takeAhead(plan, tailRes, 0);
    }
    return s;
  }

  void expect(std::vector<std::string> stmts) override {
    if (ahead_.empty()) expected_ = std::move(stmts);
  }
  bool runsAhead() const override { return set_.runAhead; }
  void expectEnd() override {
    expected_.clear();
    dropAhead();
    // A query prepared to be opened next and not opened before the list
    // ended is declared anew at its open: the rows are the open's.
    ++exchanges_;
  }

  DbStatus prepare(const std::string &stmt, const QueryOptions &opt, std::unique_ptr<DbCursor> &out) override {
    // A cursor for update locks rows, and one held across commits outlives
    // the savepoints: both are declared when they are opened.
    const bool declaring = set_.runAhead && opt.openNext && !opt.forUpdate && !opt.hold;
    if (!ahead_.empty() && declaring && ahead_.front().query && ahead_.front().stmt == stmt) {
      // Prepared, declared and fetched in the exchange of an earlier
      // statement.
      Ahead a = std::move(ahead_.front());
      ahead_.pop_front();
      ++aheadTaken_;
      int markers = 0;
      // The FETCH's columns are the query's.
      const PGresult *d = a.rows.get();
      return described(pg_statement(stmt, markers), markers, d, a.cursor, std::move(a.rows), opt, out);
    }
    dropAhead();
    std::vector<std::string> expected;
    expected.swap(expected_);
    int markers = 0;
    std::string text = pg_statement(stmt, markers);
    if (opt.forUpdate) text += opt.nowait ? " FOR UPDATE NOWAIT" : " FOR UPDATE";
    const std::vector<Step> plain{{Step::Prepare, text, nullptr}, {Step::Describe, "", nullptr}};
    std::vector<Result> res, tailRes;
    if (declaring && markers == 0) {
      // Declared and fetched at once, the FETCH describing the columns.
      const std::string name = cursorName();
      std::vector<Step> tail;
      std::vector<Planned> plan;
      if (!expected.empty() && expected[0] == stmt) planAhead(expected, tail, plan);
      Soft soft{0, false};
      DbStatus s = exchange({{Step::Exec, declare(name, text, false), nullptr},
                             {Step::Exec, fetchText(name, kFirstBatch), nullptr}},
                            res, Guard::Release, tail, &tailRes, &soft);
      if (s.sqlcode) return s;
      if (!soft.failed) {
        takeAhead(plan, tailRes, 0);
        const PGresult *d = res[1].get();
        return described(std::move(text), markers, d, name, std::move(res[1]), opt, out);
      }
      // The DECLARE, the FETCH or their release failed: undone (the
      // statements after it did not run), and the query is prepared alone,
      // so that a failure of the prepare is the prepare's and one of the
      // run open()'s, as on the plain path.
    }
    DbStatus s = exchange(plain, res, Guard::Release);
    if (s.sqlcode) return s;
    return described(std::move(text), markers, res[1].get(), std::string(), Result(), opt, out);
  }

  // The cursor of a described query; `cursor`, when given, was declared and
  // fetched `rows` ahead of open().
  DbStatus described(std::string text, int markers, const PGresult *d, const std::string &cursor, Result rows,
                     const QueryOptions &opt, std::unique_ptr<DbCursor> &out) {
    const int n = PQnfields(d);
    if (n <= 0) {
      if (!cursor.empty()) closeLater(opened(cursor, opt.hold));
      return failure(SQL_FAILED, "the statement is not a query");
    }
    std::vector<DbColumn> cols;
    cols.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) cols.push_back(columnOf(d, i));
    auto c = std::make_unique<PgCursor>(*this, std::move(text), markers, std::move(cols), opt);
    if (!cursor.empty()) c->ahead(opened(cursor, opt.hold), std::move(rows), exchanges_);
    out = std::move(c);
    return {};
  }

  DbStatus commit() override { return endWork("COMMIT", true); }
  DbStatus rollback() override { return endWork("ROLLBACK", false); }

  DbStatus rollbackTo(const std::string &savepoint) override {
    if (!sql_plainName(savepoint)) return failure(SQL_SYNTAX, "not a savepoint name: " + savepoint);
    // Cursors opened after the savepoint end with it: the server lists the
    // ones left.
    std::vector<Result> out;
    DbStatus s = exchange({{Step::Exec, "ROLLBACK TO SAVEPOINT " + savepoint, nullptr},
                           {Step::Exec, "SELECT name FROM pg_cursors", nullptr}},
                          out, Guard::Consumed);
    if (s.sqlcode == 0) {
      std::map<std::string, Live> kept;
      const PGresult *r = out[1].get();
      for (int i = 0; i < PQntuples(r); ++i) {
        auto it = live_.find(PQgetvalue(r, i, 0));
        if (it != live_.end()) kept.insert(*it);
      }
      live_ = std::move(kept);
    }
    return s;
  }

  // ---- for the cursors --------------------------------------------------

  std::string cursorName() { return "veq_c" + std::to_string(++cursorSeq_); }
  bool isLive(const std::string &name) const { return live_.count(name) != 0; }
  const std::string &opened(const std::string &name, bool hold) {
    live_[name] = Live{hold, false};
    return name;
  }
  // Exchanges so far: a cursor declared ahead is taken only while no other
  // came after its own.
  uint64_t exchanges() const { return exchanges_; }
  static std::string declare(const std::string &name, const std::string &text, bool hold) {
    return "DECLARE " + name + " NO SCROLL CURSOR" + (hold ? " WITH HOLD" : "") + " FOR " + text;
  }
  static std::string fetchText(const std::string &name, int rows) {
    return "FETCH FORWARD " + std::to_string(rows) + " FROM " + name;
  }
  // The server's cursor closes with the next exchange.
  void closeLater(const std::string &name) {
    auto it = live_.find(name);
    if (it == live_.end()) return;
    closing_.push_back({name, it->second});
    live_.erase(it);
  }

  // The savepoint of the n-th statement run ahead (from 1).
  static std::string aheadName(std::size_t n) { return "veq_ahead" + std::to_string(n); }

  // Undoes a failed step of a tail or what ran ahead: false when the server
  // could not go back (the unit is rolled back then).
  bool undoTo(const std::string &sql) {
    Result u(PQexec(conn_.get(), sql.c_str()));
    if (okStatus(u.get())) return true;
    PQclear(PQexec(conn_.get(), "ROLLBACK"));
    return false;
  }

  // A savepoint of a tail could not be made or gone back to: the unit of
  // work is gone, and every call says so until the next start of use.
  DbStatus tailLost(const PGresult *r) {
    PGconn *c = conn_.get();
    if (PQtransactionStatus(c) != PQTRANS_IDLE) PQclear(PQexec(c, "ROLLBACK"));
    std::string m = r ? resultFailure(r, c).message : trimEnd(PQerrorMessage(c));
    lost_ = m.empty() ? "the unit of work was lost" : m;
    live_.clear();
    ahead_.clear();
    releaseAhead_ = false;
    return failure(SQL_FAILED, lost_);
  }

  // The statements run ahead and not taken are undone.
  void dropAhead() {
    if (ahead_.empty()) return;
    const std::string undo =
        "ROLLBACK TO SAVEPOINT " + aheadName(aheadTaken_ + 1) + "; RELEASE SAVEPOINT " + kSavepoint;
    ahead_.clear();
    releaseAhead_ = false;
    if (conn_ && lost_.empty() && !undoTo(undo)) tailLost(nullptr);
  }

  static bool changesRows(const std::string &first) {
    return first == "insert" || first == "update" || first == "delete";
  }
  static int64_t rowsOf(PGresult *r) {
    const char *n = PQcmdTuples(r);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  // A statement of expect() sent ahead: its text, whether it is a query
  // (prepared, described, declared and fetched) and its cursor.
  struct Planned {
    std::string stmt;
    bool query = false;
    std::string cursor;
  };

  // The steps of the statements expected after the first, each after its
  // savepoint, up to one that cannot go ahead (markers, a schema to make, a
  // statement of another kind).
  void planAhead(const std::vector<std::string> &expected, std::vector<Step> &tail, std::vector<Planned> &plan) {
    for (std::size_t k = 1; k < expected.size(); ++k) {
      const std::vector<std::string> wk = words(expected[k]);
      const std::string w = wk.empty() ? "" : lower(wk[0]);
      int mk = 0;
      std::string tk = pg_statement(expected[k], mk);
      const bool query = w == "select";
      if ((!query && !changesRows(w)) || mk != 0 || !sql_createSchema(expected[k]).empty()) break;
      Planned p{expected[k], query, query ? cursorName() : std::string()};
      tail.push_back({Step::Exec, "SAVEPOINT " + aheadName(plan.size() + 1), nullptr});
      if (query) {
        tail.push_back({Step::Exec, declare(p.cursor, tk, false), nullptr});
        tail.push_back({Step::Exec, fetchText(p.cursor, kFirstBatch), nullptr});
      } else {
        tail.push_back({Step::Exec, std::move(tk), nullptr});
      }
      plan.push_back(std::move(p));
    }
  }

  // The answers of the statements run ahead (their results from `at` on),
  // up to the first that failed, which is undone to its savepoint (the
  // server ran none after it). A query whose DECLARE or FETCH failed is not
  // answered from here: its prepare and open() run alone, so that the
  // failure is the one of the call that has it on the plain path.
  void takeAhead(const std::vector<Planned> &plan, std::vector<Result> &res, std::size_t at) {
    ahead_.clear();
    aheadTaken_ = 0;
    // The savepoints of the statements run ahead wait for their release.
    if (!plan.empty()) releaseAhead_ = true;
    for (std::size_t t = 0; t < plan.size(); ++t) {
      const Planned &p = plan[t];
      const std::size_t n = p.query ? 3 : 2;
      std::size_t bad = n;
      for (std::size_t k = 0; k < n && bad == n; ++k)
        if (PQresultStatus(res[at + k].get()) == PGRES_FATAL_ERROR) bad = k;
      if (bad == 0) {
        tailLost(res[at].get());
        return;
      }
      Ahead a;
      a.stmt = p.stmt;
      a.query = p.query;
      if (p.query) {
        a.cursor = p.cursor;
        a.rows = std::move(res[at + 2]);
      } else if (bad == 1) {
        a.status = resultFailure(res[at + 1].get(), conn_.get());
      } else {
        a.status.rows = rowsOf(res[at + 1].get());
      }
      if (!p.query || bad == n) ahead_.push_back(std::move(a));
      if (bad < n) {
        if (!undoTo("ROLLBACK TO SAVEPOINT " + aheadName(t + 1))) tailLost(nullptr);
        return;
      }
      at += n;
    }
  }

  DbStatus markerFailure(int markers, std::size_t values) {
    return failure(SQL_MARKERS, "the statement has " + std::to_string(markers) + " parameter markers for " +
                                    std::to_string(values) + " values");
  }

  // Sends the steps in one exchange, inside the unit of work and guarded by
  // the statement savepoint; `out` gets each step's result. A failure rolls
  // back to the savepoint, so the unit goes on. The steps of `tail` follow
  // in the same exchange, inside the guard, and `tailOut` gets their
  // results: a failure among them leaves the unit in error, for the caller
  // to undo; the guard stays for the caller to release with the next
  // exchange (`releaseAhead_`). With `soft`, the steps from `soft->from` on may fail without
  // failing the call: they are undone with the guard as a failure is (the
  // tail after them did not run), and `soft->failed` says so.
  struct Soft {
    std::size_t from = 0;
    bool failed = false;
  };
  DbStatus exchange(const std::vector<Step> &steps, std::vector<Result> &out, Guard guard,
                    const std::vector<Step> &tail = {}, std::vector<Result> *tailOut = nullptr, Soft *soft = nullptr) {
    out.clear();
    expected_.clear();
    dropAhead();
    if (!conn_) return failure(SQL_NOTINUSE, "no database is in use");
    if (!lost_.empty()) return failure(SQL_FAILED, lost_);
    ++exchanges_;
    PGconn *c = conn_.get();
    std::vector<Step> all;
    if (PQtransactionStatus(c) == PQTRANS_IDLE) all.push_back({Step::Exec, "BEGIN", nullptr});
    // The savepoint of the statement that statements run ahead went with,
    // and theirs inside it.
    if (releaseAhead_) all.push_back({Step::Exec, std::string("RELEASE SAVEPOINT ") + kSavepoint, nullptr});
    releaseAhead_ = false;
    const std::size_t guardAt = all.size();
    if (guard != Guard::None) all.push_back({Step::Exec, std::string("SAVEPOINT ") + kSavepoint, nullptr});
    for (const Closing &n : closing_) all.push_back({Step::Exec, "CLOSE " + n.name, nullptr});
    closing_.clear();
    const std::size_t first = all.size();
    all.insert(all.end(), steps.begin(), steps.end());
    // Statements run ahead nest inside the guard, which is released with
    // theirs.
    if (guard == Guard::Release && tail.empty())
      all.push_back({Step::Exec, std::string("RELEASE SAVEPOINT ") + kSavepoint, nullptr});
    const std::size_t tailAt = all.size();
    all.insert(all.end(), tail.begin(), tail.end());

    std::vector<Result> res(all.size());
    bool sent = PQenterPipelineMode(c) == 1;
    for (std::size_t k = 0; sent && k < all.size(); ++k) sent = send(all[k]);
    sent = sent && PQpipelineSync(c) == 1;
    std::size_t got = 0;
    for (; sent && got < all.size(); ++got) {
      PGresult *r = PQgetResult(c);
      if (!r) break;
      res[got].reset(r);
      // Each request's results end with a null.
      while (PGresult *more = PQgetResult(c)) PQclear(more);
    }
    if (got == all.size()) {
      Result sync(PQgetResult(c));
      sent = PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC && PQexitPipelineMode(c) == 1;
    }
    if (!sent || got < all.size() || PQstatus(c) != CONNECTION_OK) {
      // The server went away: the unit of work with it. The back end stays
      // in use and says so until the next start of use.
      std::string m = trimEnd(PQerrorMessage(c));
      for (const Result &r : res)
        if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR) m = resultFailure(r.get(), c).message;
      lost_ = m.empty() ? "the connection to the database server was lost" : m;
      live_.clear();
      return failure(SQL_FAILED, lost_);
    }
    DbStatus s;
    std::size_t bad = tailAt;
    for (std::size_t k = 0; k < tailAt && bad == tailAt; ++k)
      if (PQresultStatus(res[k].get()) == PGRES_FATAL_ERROR) bad = k;
    if (bad < tailAt) s = resultFailure(res[bad].get(), c);
    // A soft step failed (or the guard's release after it): the call goes on
    // with what came before it, once the guard has undone it.
    const bool softBad = soft && guard == Guard::Release && bad < tailAt && bad >= first + soft->from;
    if (softBad) {
      soft->failed = true;
      for (std::size_t k = first; k < first + steps.size(); ++k) out.push_back(std::move(res[k]));
      if (tailOut) tailOut->clear();
      if (!undoTo(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint + "; RELEASE SAVEPOINT " + kSavepoint))
        return tailLost(nullptr);
      return {};
    }
    if (s.sqlcode == 0) {
      for (std::size_t k = first; k < first + steps.size(); ++k) out.push_back(std::move(res[k]));
      if (tailOut) {
        tailOut->clear();
        for (std::size_t k = tailAt; k < all.size(); ++k) tailOut->push_back(std::move(res[k]));
      }
      return s;
    }
    // Back to the savepoint, when it was made; else the unit is lost.
    if (PQtransactionStatus(c) == PQTRANS_INERROR) {
      const bool guarded = guard != Guard::None && okStatus(res[guardAt].get());
      const std::string undo = guarded ? std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint +
                                             "; RELEASE SAVEPOINT " + kSavepoint
                                       : std::string("ROLLBACK");
      Result u(PQexec(c, undo.c_str()));
      if (!guarded) ended(false);
      if (!okStatus(u.get())) {
        PQclear(PQexec(c, "ROLLBACK"));
        ended(false);
      }
    }
    return s;
  }

 private:
  struct Live {
    bool hold = false;
    bool committed = false;  // held across a commit: a rollback keeps it
  };

  bool send(const Step &st) {
    PGconn *c = conn_.get();
    switch (st.kind) {
      case Step::Prepare: return PQsendPrepare(c, "", st.sql.c_str(), 0, nullptr) == 1;
      case Step::Describe: return PQsendDescribePrepared(c, "") == 1;
      case Step::Exec: break;
    }
    std::vector<const char *> v;
    if (st.params)
      for (const DbParam &p : *st.params) v.push_back(p.null ? nullptr : p.text.c_str());
    return PQsendQueryParams(c, st.sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr,
                             0) == 1;
  }

  // The unit of work has ended: the cursors it ends go from the list.
  void ended(bool committed) {
    for (auto it = live_.begin(); it != live_.end();) {
      if (committed ? !it->second.hold : !it->second.committed) {
        it = live_.erase(it);
      } else {
        it->second.committed = true;
        ++it;
      }
    }
  }

  DbStatus endWork(const char *sql, bool commit) {
    if (!conn_) return failure(SQL_NOTINUSE, "no database is in use");
    if (!lost_.empty()) return failure(SQL_FAILED, lost_);
    // The end of the unit ends the savepoints of the statements run ahead,
    // and the cursors that commit or rollback closes: no statements of their
    // own go with it.
    if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) {
      releaseAhead_ = false;
      std::erase_if(closing_, [&](const Closing &c) { return commit ? !c.live.hold : !c.live.committed; });
    }
    if (PQtransactionStatus(conn_.get()) == PQTRANS_IDLE && closing_.empty()) return {};
    std::vector<Result> out;
    DbStatus s = exchange({{Step::Exec, sql, nullptr}}, out, Guard::None);
    // A failed COMMIT has rolled back.
    if (lost_.empty()) ended(commit && s.sqlcode == 0);
    return s;
  }

  // The server's name of a database: the prefix and the name, checked.
  DbStatus dbName(const std::string &name, std::string &out) const {
    out = set_.prefix + name;
    for (char c : out)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
        return failure(SQL_BADNAME, "not a valid database name: " + out);
    if (out.empty() || out.size() > kNameLen) return failure(SQL_BADNAME, "not a valid database name: " + out);
    return {};
  }

  Conn connect(const std::string &db, const std::string &password) const {
    std::vector<const char *> k{"dbname", "client_encoding", "fallback_application_name"};
    std::vector<const char *> v{db.c_str(), "UTF8", "veqsql"};
    if (!password.empty()) {
      k.push_back("password");
      v.push_back(password.c_str());
    }
    // Without a time-out of the user's, a server that does not answer holds
    // the request for 10 seconds at most.
    if (!std::getenv("PGCONNECT_TIMEOUT")) {
      k.push_back("connect_timeout");
      v.push_back("10");
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    Conn c(PQconnectdbParams(k.data(), v.data(), 0));
    if (c) PQsetNoticeProcessor(c.get(), [](void *, const char *) {}, nullptr);
    return c;
  }

  // A connection to the server's maintenance database.
  Conn maintenance(std::string &why) const {
    for (const char *db : {"postgres", "template1"}) {
      Conn c = connect(db, password_);
      if (PQstatus(c.get()) == CONNECTION_OK) return c;
      if (why.empty()) why = trimEnd(PQerrorMessage(c.get()));
    }
    return nullptr;
  }

  DbStatus maintain(const std::string &sql) const {
    std::string why;
    Conn c = maintenance(why);
    if (!c) return failure(SQL_FAILED, why);
    Result r(PQexec(c.get(), sql.c_str()));
    if (!okStatus(r.get())) return resultFailure(r.get(), c.get());
    return {};
  }

  // 1 when the server has the database, 0 when not, -1 unknown.
  int exists(const std::string &db) const {
    std::string why;
    Conn c = maintenance(why);
    if (!c) return -1;
    const char *v[] = {db.c_str()};
    Result r(PQexecParams(c.get(), "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, v, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return -1;
    return PQntuples(r.get()) > 0 ? 1 : 0;
  }

  BackendSettings set_;
  Conn conn_;
  std::string lost_;      // why the connection was lost; empty while it works
  std::string password_;  // of the last connect, for the maintenance connection
  std::map<std::string, Live> live_;
  // Cursors closed by the client, closed on the server with the next
  // exchange.
  struct Closing {
    std::string name;
    Live live;
  };
  std::vector<Closing> closing_;
  uint64_t cursorSeq_ = 0;
  uint64_t exchanges_ = 0;
  // Statements run ahead: what expect() announced, what ran and is not yet
  // taken (its text and answer, in order), how many were taken, and whether
  // the savepoints of those taken wait for their release.
  struct Ahead {
    std::string stmt;
    bool query = false;
    DbStatus status;     // execute()'s answer
    std::string cursor;  // a query declared and fetched: its cursor
    Result rows;         // and its first rows (the FETCH, with the columns)
  };
  std::vector<std::string> expected_;
  std::deque<Ahead> ahead_;
  std::size_t aheadTaken_ = 0;
  bool releaseAhead_ = false;
};

DbStatus PgCursor::open(const std::vector<DbParam> &params) {
  if (!aheadName_.empty() && params.empty() && !open_ && be_.exchanges() == aheadAt_ && be_.isLive(aheadName_)) {
    // Declared and fetched by the prepare, nothing sent since.
    name_ = std::move(aheadName_);
    aheadName_.clear();
    open_ = true;
    take(std::move(aheadRows_), kFirstBatch);
    return {};
  }
  close();
  if (markers_ != static_cast<int>(params.size())) return be_.markerFailure(markers_, params.size());
  const std::string name = be_.cursorName();
  const int asked = opt_.forUpdate ? 1 : kFirstBatch;
  std::vector<Result> out;
  DbStatus s = be_.exchange({{Step::Exec, PgBackend::declare(name, text_, opt_.hold), &params},
                             {Step::Exec, PgBackend::fetchText(name, asked), nullptr}},
                            out, Guard::Release);
  if (s.sqlcode) return s;
  name_ = name;
  open_ = true;
  be_.opened(name_, opt_.hold);
  take(std::move(out[1]), asked);
  return s;
}

void PgCursor::take(Result r, int asked) {
  rows_ = std::move(r);
  next_ = 0;
  const int n = PQntuples(rows_.get());
  // A cursor for update stays on the server while the client is on a row.
  done_ = opt_.forUpdate ? n == 0 : n < asked;
  if (done_) be_.closeLater(name_);
}

DbStatus PgCursor::fetch(std::vector<DbValue> &row) {
  onRow_ = false;
  if (!open_) return failure(SQL_FAILED, "the cursor is not open");
  if (rows_ && next_ < PQntuples(rows_.get())) {
    readRow(rows_.get(), next_++, row);
    onRow_ = true;
    return {};
  }
  if (done_) return failure(SQL_NOTFOUND, "");
  if (!be_.isLive(name_)) return failure(SQL_FAILED, "the cursor was closed by the end of its unit of work");
  const int asked = opt_.forUpdate ? 1 : kBatch;
  std::vector<Result> out;
  DbStatus s = be_.exchange({{Step::Exec, PgBackend::fetchText(name_, asked), nullptr}}, out, Guard::Release);
  if (s.sqlcode) return s;
  take(std::move(out[0]), asked);
  if (next_ < PQntuples(rows_.get())) {
    readRow(rows_.get(), next_++, row);
    onRow_ = true;
    return {};
  }
  return failure(SQL_NOTFOUND, "");
}

void PgCursor::dropAhead() {
  if (!aheadName_.empty()) be_.closeLater(aheadName_);
  aheadName_.clear();
  aheadRows_.reset();
}

DbStatus PgCursor::close() {
  dropAhead();
  if (open_) be_.closeLater(name_);
  open_ = done_ = onRow_ = false;
  rows_.reset();
  next_ = 0;
  return {};
}

DbStatus PgCursor::positioned(const std::string &stmt, const std::vector<DbParam> &params) {
  if (!opt_.forUpdate) return failure(SQL_FAILED, "the cursor was not declared for update");
  if (!onRow_ || !be_.isLive(name_)) return failure(SQL_NOTPOS, "the cursor is not positioned on a row");
  int markers = 0;
  const std::string text = pg_statement(stmt, markers) + " WHERE CURRENT OF " + name_;
  if (markers != static_cast<int>(params.size())) return be_.markerFailure(markers, params.size());
  std::vector<Result> out;
  DbStatus s = be_.exchange({{Step::Exec, text, &params}}, out, Guard::Release);
  if (s.sqlcode == 0) s.rows = PgBackend::rowsOf(out[0].get());
  return s;
}

// ---- statement text ----------------------------------------------------

bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool identChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The end of a quoted text or name that starts at i (the quote), past its
// closing quote; a doubled quote continues it, and with `backslash` a
// backslash escapes the next character.
std::size_t quotedEnd(const std::string &s, std::size_t i, bool backslash) {
  const char q = s[i];
  for (++i; i < s.size(); ++i) {
    if (backslash && s[i] == '\\') {
      ++i;
    } else if (s[i] == q) {
      if (i + 1 < s.size() && s[i + 1] == q) ++i;
      else return i + 1;
    }
  }
  return s.size();
}

// The word at i (lower case) after blanks, and where it ends; "" when none.
std::string wordAt(const std::string &s, std::size_t i, std::size_t &end) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  const std::size_t b = i;
  if (i < s.size() && identStart(static_cast<unsigned char>(s[i])))
    while (i < s.size() && identChar(static_cast<unsigned char>(s[i]))) ++i;
  end = i;
  return lower(s.substr(b, i - b));
}

}  // namespace

std::string pg_statement(const std::string &stmt, int &markers) {
  markers = 0;
  std::string out;
  out.reserve(stmt.size() + 16);
  std::size_t e = 0;
  const std::string first = wordAt(stmt, 0, e);
  const bool ddl = first == "create" || first == "alter";
  bool afterWord = false;  // the last token was a word
  const std::size_t n = stmt.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(stmt[i]);
    std::size_t j = i + 1;
    bool word = false;
    if (std::isspace(c)) {
      out += stmt[i++];
      continue;
    }
    if (c == '\'' || c == '"') {
      j = quotedEnd(stmt, i, false);
    } else if (c == '-' && i + 1 < n && stmt[i + 1] == '-') {
      j = stmt.find('\n', i);
      if (j == std::string::npos) j = n;
    } else if (c == '/' && i + 1 < n && stmt[i + 1] == '*') {
      int depth = 1;  // PostgreSQL's comments nest
      for (j = i + 2; j < n && depth > 0; ++j) {
        if (stmt[j] == '/' && j + 1 < n && stmt[j + 1] == '*') ++depth, ++j;
        else if (stmt[j] == '*' && j + 1 < n && stmt[j + 1] == '/') --depth, ++j;
      }
    } else if (c == '$') {
      // $n is a parameter, $tag$ ... $tag$ a quoted text.
      std::size_t t = i + 1;
      while (t < n && std::isdigit(static_cast<unsigned char>(stmt[t]))) ++t;
      if (t == i + 1) {
        while (t < n && identChar(static_cast<unsigned char>(stmt[t])) && stmt[t] != '$') ++t;
        if (t < n && stmt[t] == '$' && !std::isdigit(static_cast<unsigned char>(stmt[i + 1]))) {
          const std::string tag = stmt.substr(i, t + 1 - i);
          const std::size_t close = stmt.find(tag, t + 1);
          j = close == std::string::npos ? n : close + tag.size();
        }
      } else {
        j = t;
      }
    } else if (c == '?') {
      out += "$" + std::to_string(++markers);
      afterWord = false;
      i = j;
      continue;
    } else if (identStart(c)) {
      while (j < n && identChar(static_cast<unsigned char>(stmt[j]))) ++j;
      // E'...' takes backslash escapes.
      if (j == i + 1 && (c == 'e' || c == 'E') && j < n && stmt[j] == '\'') {
        j = quotedEnd(stmt, j, true);
      } else {
        word = true;
        const std::string w = lower(stmt.substr(i, j - i));
        std::size_t k = 0;
        // DB2's type names that PostgreSQL spells otherwise.
        if (ddl && w == "long" && wordAt(stmt, j, k) == "varchar") {
          std::size_t p = k;
          while (p < n && std::isspace(static_cast<unsigned char>(stmt[p]))) ++p;
          if (p >= n || stmt[p] != '(') {
            out += "text";
            afterWord = true;
            i = k;
            continue;
          }
        } else if (ddl && afterWord && w == "double" && wordAt(stmt, j, k) != "precision") {
          out += "double precision";
          i = j;
          continue;
        }
      }
    } else if (std::isdigit(c)) {
      while (j < n && (std::isalnum(static_cast<unsigned char>(stmt[j])) || stmt[j] == '.')) ++j;
    }
    out.append(stmt, i, j - i);
    afterWord = word;
    i = j;
  }
  return out;
}

std::unique_ptr<DbBackend> pg_backend(const BackendSettings &settings) {
  return std::make_unique<PgBackend>(settings);
}

}  // namespace veq::sql
