// The back-end interface of the SQL server: what the statement engine asks of
// a database manager, and nothing of how one manager does it. The embedded
// default is SQLite (sql_lite.cpp), the shared server PostgreSQL (sql_pg.cpp);
// `dbs_backend` picks the implementation named by VEQ_DBBACKEND.
//
// Contract every implementation keeps:
// - Texts crossing the interface are UTF-8: statements, parameter values,
//   column names, fetched texts and messages. Code pages are converted above
//   it (sql_cp).
// - A database is named by a checked plain name (letters, digits, '_'), in
//   lower case; the caller has checked it. Exactly one database is in use at
//   a time, started shared or exclusive: a start that cannot get its lock
//   fails at once with SQL_INUSE.
// - Every statement runs inside an implicit unit of work that the first
//   statement opens and commit() or rollback() ends; a failing statement
//   undoes only itself and the unit goes on. commit() and rollback() without
//   an open unit succeed.
// - Names qualified with a schema ("veqrepos.obj") work in every statement,
//   the schema made when a CREATE first needs it.
// - Parameter values bind to the '?' markers in order; a null value binds
//   SQL NULL. A statement whose marker count differs from the values given
//   fails with SQL_MARKERS.
// - Cursors: prepare() describes a query; open() binds and runs it;
//   fetch() gives rows and then sqlcode 100; a cursor prepared with `hold`
//   stays open across commit() (the engine closes the others before it, and
//   every cursor before rollback() and stopUsing()). A cursor prepared
//   `forUpdate` serves positioned(): an UPDATE or DELETE text without WHERE
//   clause applied to the row fetched last.
// - Failures are DbStatus values with the DB2 codes of sql_codes below;
//   rows counts what an INSERT, UPDATE or DELETE touched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veq::sql {

// The sqlcodes the back ends report (DB2's numbers for the same failures).
enum : int32_t {
  SQL_OK = 0,
  SQL_NOTFOUND = 100,    // no (more) rows; a searched UPDATE or DELETE of no row
  SQL_FAILED = -1,       // any failure without a code of its own
  SQL_SYNTAX = -104,     // the statement does not parse
  SQL_NOTABLE = -204,    // unknown table, view, index or schema
  SQL_NOCOLUMN = -206,   // unknown column
  SQL_MARKERS = -313,    // parameter markers and values differ in number
  SQL_NOTNULL = -407,    // null into a NOT NULL column
  SQL_NOTPOS = -508,     // positioned statement, cursor not on a row
  SQL_DUPKEY = -803,     // duplicate key
  SQL_TOOMANY = -840,    // more result columns than a descriptor holds
  SQL_TIMEOUT = -913,    // lock time-out or deadlock; the statement is undone
  SQL_BADNAME = -1001,   // the database name is not valid
  SQL_NODB = -1013,      // no such database
  SQL_NOTINUSE = -1024,  // no database is in use
  SQL_INUSE = -1035,     // the database is held by another user
};

// DB2's SQL data types (the not-null code; +1 is the nullable one), which
// decide how a value becomes text.
enum : int {
  SQLT_DATE = 384,
  SQLT_TIME = 388,
  SQLT_TIMESTAMP = 392,
  SQLT_BLOB = 404,
  SQLT_VARCHAR = 448,
  SQLT_CHAR = 452,
  SQLT_LONGVARCHAR = 456,
  SQLT_FLOAT = 480,
  SQLT_DECIMAL = 484,
  SQLT_BIGINT = 492,
  SQLT_INTEGER = 496,
  SQLT_SMALLINT = 500,
};

struct DbColumn {
  std::string name;  // as the database names it
  int type = SQLT_VARCHAR;
  int length = 0;    // characters of fixed texts, dates and times; precision of decimals
  int scale = 0;     // decimals; -1: each value's own (an unconstrained decimal)
};

struct DbValue {
  enum Kind : uint8_t { Null, Int, Real, Text, Blob };
  Kind kind = Null;
  int64_t i = 0;
  double r = 0;
  std::string s;     // Text (exact decimals come as text too) and Blob bytes
};

struct DbParam {
  bool null = false;
  std::string text;
};

struct DbStatus {
  int32_t sqlcode = SQL_OK;
  std::string message;  // the database manager's own text of the failure
  int64_t rows = 0;     // rows an INSERT, UPDATE or DELETE touched
};

struct QueryOptions {
  bool hold = false;       // kept open across commit()
  bool forUpdate = false;  // serves positioned()
  bool nowait = false;     // do not wait for row locks where the manager can
  // The caller opens the cursor next, without values, before any other call
  // of the back end: a manager may run the query with the prepare.
  bool openNext = false;
};

class DbCursor {
 public:
  virtual ~DbCursor() = default;
  // Result columns; types may be settled by open() where the manager knows
  // them only from a row.
  virtual const std::vector<DbColumn> &columns() const = 0;
  virtual DbStatus open(const std::vector<DbParam> &params) = 0;
  virtual DbStatus fetch(std::vector<DbValue> &row) = 0;
  virtual DbStatus close() = 0;
  virtual DbStatus positioned(const std::string &stmt, const std::vector<DbParam> &params) = 0;
};

// Settings a back end is made with (read by the engine from its context).
struct BackendSettings {
  std::string dbdir;     // VEQ_DBDIR: where databases of an embedded manager live
  int lockWaitMs = 10000;  // how long a statement waits for another's lock
  std::string prefix;    // VEQ_PGPREFIX: put before database names on a shared server
  // SQLite: statements of the same shape are prepared once per connection
  // (off: every statement prepared anew, the plain path).
  bool keepStatements = true;
  // PostgreSQL: a query prepared with `openNext` (and without markers, not
  // for update) is declared and its first rows fetched in the prepare's
  // exchange, which open() then takes, and the INSERT, UPDATE, DELETE and
  // SELECT statements of expect() go to the server in one exchange with the
  // first (off: the plain path, an exchange each).
  bool runAhead = true;
};

class DbBackend {
 public:
  virtual ~DbBackend() = default;
  virtual DbStatus use(const std::string &name, bool exclusive, const std::string &password) = 0;
  virtual DbStatus stopUsing() = 0;
  virtual bool inUse() const = 0;
  virtual DbStatus create(const std::string &name) = 0;
  virtual DbStatus drop(const std::string &name) = 0;
  virtual DbStatus execute(const std::string &stmt, const std::vector<DbParam> &params) = 0;
  virtual DbStatus prepare(const std::string &stmt, const QueryOptions &opt, std::unique_ptr<DbCursor> &out) = 0;
  virtual DbStatus commit() = 0;
  virtual DbStatus rollback() = 0;
  virtual DbStatus rollbackTo(const std::string &savepoint) = 0;
  // The statements the caller gives next, in this order, without values and
  // with no other call between, as long as each before them answered 0 (a
  // list of a request's statements): to execute(), or a query to prepare()
  // with `openNext` and then open(); the first is the next call's. A back end may run them ahead of their turn; every call then
  // answers, and the database holds after it, what the call alone would
  // have. The default does nothing.
  virtual void expect(std::vector<std::string> stmts) { (void)stmts; }
  // Whether expect() uses what it is given (else the caller need not look
  // for the statements to give).
  virtual bool runsAhead() const { return false; }
  // The caller gives no more of the statements expected: what ran ahead of
  // a call that did not come is undone.
  virtual void expectEnd() {}
  // The database manager and its release ("SQLite 3.40.1", "PostgreSQL
  // 15.5"), for reports; a server's release is known while a database is in use.
  virtual std::string product() const = 0;
};

// The back end named `kind` ("sqlite", "pgsql"), or null for an unknown name.
std::unique_ptr<DbBackend> dbs_backend(const std::string &kind, const BackendSettings &settings);
std::unique_ptr<DbBackend> lite_backend(const BackendSettings &settings);
std::unique_ptr<DbBackend> pg_backend(const BackendSettings &settings);

// A statement as PostgreSQL reads it: each '?' marker outside literals,
// quoted names and comments becomes $1, $2, ... (`markers` counts them), and
// in CREATE and ALTER statements DB2's LONG VARCHAR and DOUBLE become TEXT
// and DOUBLE PRECISION.
std::string pg_statement(const std::string &stmt, int &markers);

// Helpers the implementations share.
// True for a plain identifier: a letter or '_', then letters, digits, '_'.
bool sql_plainName(const std::string &name);
// The DB2 type of a declared column type text ("DECIMAL(5,2)", "CHAR(5)");
// false when the text names none (the value's own kind decides then).
bool sql_declType(const std::string &decl, DbColumn &col);
// Schema names (lower case) that qualify a name in the statement
// ("veqrepos" of "veqrepos.obj"), outside literals and quoted names; a
// qualifier may also be a correlation name ("o" of "o.type_id").
std::vector<std::string> sql_qualifiers(const std::string &stmt);
// The schema in which a CREATE TABLE, VIEW or INDEX statement makes its
// object ("veqrepos" of "CREATE INDEX ix ON veqrepos.obj (...)"), else "".
std::string sql_createSchema(const std::string &stmt);

}  // namespace veq::sql
