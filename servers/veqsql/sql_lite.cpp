// The SQLite back end, the embedded default.
//
// A database is a directory under VEQ_DBDIR named after it (lower case): its
// tables without schema live in "main.db", each schema in "<schema>.db",
// attached under the schema's name when a statement names it and made when a
// CREATE first puts something there. Files are in WAL mode, so a reader
// never blocks a writer of another process. Using a database takes a lock on
// its directory, shared or exclusive, held while it is in use; a start that
// cannot get it fails at once.
//
// What SQLite lacks is made here: the implicit unit of work (BEGIN before
// the first statement), cursors for update (the query also reads the row's
// _rowid_, and a positioned statement ends in "WHERE _rowid_ = ?"), DB2's
// placement of an index name ("CREATE INDEX ix ON s.t" becomes "CREATE INDEX
// s.ix ON t"), LIKE that respects case, and DB2's codes for its failures.
// Client statements may not ATTACH or DETACH files themselves.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "sql_be.h"
#include "sql_ldec.h"

namespace veq::sql {

namespace {

int32_t liteCode(int rc, const char *msg) {
  const std::string m = msg ? msg : "";
  const auto has = [&](const char *w) { return m.find(w) != std::string::npos; };
  switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return SQL_DUPKEY;
    case SQLITE_CONSTRAINT_NOTNULL: return SQL_NOTNULL;
    default: break;
  }
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return SQL_TIMEOUT;
    case SQLITE_ERROR:
      if (has("no such table") || has("unknown database") || has("no such index") || has("no such view"))
        return SQL_NOTABLE;
      if (has("no such column") || has("has no column named")) return SQL_NOCOLUMN;
      if (has("syntax error") || has("incomplete input") || has("unrecognized token")) return SQL_SYNTAX;
      return SQL_FAILED;
    default: return SQL_FAILED;
  }
}

// False for a query, INSERT, UPDATE or DELETE (which leave the schema as
// it is).
bool changesSchema(const std::string &stmt) {
  std::size_t i = 0;
  while (i < stmt.size() && std::isspace(static_cast<unsigned char>(stmt[i]))) ++i;
  std::size_t w = i;
  while (w < stmt.size() && std::isalpha(static_cast<unsigned char>(stmt[w]))) ++w;
  const std::string first = stmt.substr(i, w - i);
  for (const char *dml : {"select", "insert", "update", "delete", "replace", "with", "values"})
    if (strcasecmp(first.c_str(), dml) == 0) return false;
  return true;
}

// True for a statement whose first word is CREATE (the only ones that make
// schemas or need their index name moved).
bool isCreate(const std::string &stmt) {
  std::size_t i = 0;
  while (i < stmt.size() && std::isspace(static_cast<unsigned char>(stmt[i]))) ++i;
  return stmt.size() - i > 6 && strncasecmp(stmt.c_str() + i, "create", 6) == 0 &&
         std::isspace(static_cast<unsigned char>(stmt[i + 6]));
}

DbStatus failure(int32_t code, std::string text) {
  DbStatus s;
  s.sqlcode = code;
  s.message = std::move(text);
  return s;
}

bool isDbFile(const char *name) {
  const std::string n = name;
  for (const char *ext : {".db", ".db-wal", ".db-shm", ".db-journal"}) {
    const std::size_t l = std::strlen(ext);
    if (n.size() > l && n.compare(n.size() - l, l, ext) == 0) return true;
  }
  return false;
}

// Makes a new database file in WAL mode (a journal mode stays with the file).
int makeFile(const std::string &path) {
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE,
                           nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db);
  return rc;
}

// A literal of a statement that runs as a parameter.
struct Literal {
  bool number = false;
  int64_t value = 0;
  std::string text;
};

bool liteIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The shape of a statement without parameter markers, comments or a second
// statement: the text with each whole number of up to 18 digits and each
// quoted text replaced by '?', and the literals in their order. False for a
// statement that has no shape. (SQLite gives a literal and a bound value of
// the same type the same meaning in the places replaced, and a shape that
// does not prepare runs as its text.)
// - An INSERT, UPDATE or DELETE without queries, ORDER BY, GROUP BY, LIMIT
//   or RETURNING: every such literal.
// - A SELECT: only the literals of its WHERE clause, up to the first ORDER,
//   GROUP, LIMIT, HAVING, WINDOW or compound word anywhere after it; its
//   result columns, whose names and types are the literals' own text, and
//   the places where a number names a column keep their literals.
bool shape(const std::string &run, bool query, std::string &key, std::vector<Literal> &lits) {
  // SQLite reads a text up to its first NUL.
  if (run.find('\0') != std::string::npos) return false;
  std::size_t i = 0;
  const std::size_t n = run.size();
  while (i < n && std::isspace(static_cast<unsigned char>(run[i]))) ++i;
  std::size_t w = i;
  while (w < n && liteIdentChar(run[w])) ++w;
  const std::string first = run.substr(i, w - i);
  if (query ? strcasecmp(first.c_str(), "select") != 0
            : strcasecmp(first.c_str(), "insert") != 0 && strcasecmp(first.c_str(), "update") != 0 &&
                  strcasecmp(first.c_str(), "delete") != 0)
    return false;
  key.assign(run, 0, w);
  lits.clear();
  // Literals are replaced from here on; a query's from its WHERE until a
  // word after which a number may name a column or the rows' grouping.
  bool replacing = !query, ended = false;
  int depth = 0;
  for (i = w; i < n;) {
    const char c = run[i];
    if (c == '\'') {
      if (liteIdentChar(run[i - 1])) return false;  // a blob literal
      std::string text;
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= n) return false;
        if (run[j] != '\'') {
          text += run[j];
          continue;
        }
        if (j + 1 < n && run[j + 1] == '\'') {
          text += '\'';
          ++j;
          continue;
        }
        break;
      }
      if (replacing) {
        lits.push_back({false, 0, std::move(text)});
        key += '?';
      } else {
        key.append(run, i, j + 1 - i);
      }
      i = j + 1;
      continue;
    }
    if (c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t j = run.find(close, i + 1);
      if (j == std::string::npos) return false;
      key.append(run, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (c == '?' || c == ':' || c == '$' || c == '@' || c == '#' || c == ';' || (c == '-' && i + 1 < n && run[i + 1] == '-') ||
        (c == '/' && i + 1 < n && run[i + 1] == '*'))
      return false;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(run[j]))) ++j;
      const bool whole = !liteIdentChar(run[i - 1]) && run[i - 1] != '.' && (j == n || (!liteIdentChar(run[j]) && run[j] != '.'));
      if (replacing && whole && j - i <= 18) {
        lits.push_back({true, std::strtoll(run.c_str() + i, nullptr, 10), {}});
        key += '?';
      } else {
        key.append(run, i, j - i);
      }
      i = j;
      continue;
    }
    if (liteIdentChar(c)) {
      std::size_t j = i;
      while (j < n && liteIdentChar(run[j])) ++j;
      const std::string word = run.substr(i, j - i);
      if (!query) {
        for (const char *no : {"select", "order", "group", "limit", "returning"})
          if (strcasecmp(word.c_str(), no) == 0) return false;
      } else {
        for (const char *stop : {"order", "group", "limit", "having", "window", "union", "intersect", "except"})
          if (strcasecmp(word.c_str(), stop) == 0) replacing = false, ended = true;
        if (!ended && depth == 0 && strcasecmp(word.c_str(), "where") == 0) replacing = true;
      }
      key += word;
      i = j;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    key += c;
    ++i;
  }
  return true;
}

class LiteBackend;

// What a query's prepared statement says of its result columns: names,
// and the types its declared types name (`known`).
struct LiteDescr {
  std::vector<DbColumn> cols;
  std::vector<bool> known;
  int reprepared = 0;  // the statement's re-prepare count when described
};

LiteDescr describeLite(sqlite3_stmt *st, bool hidden) {
  LiteDescr d;
  const int n = sqlite3_column_count(st) - (hidden ? 1 : 0);
  d.cols.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  d.known.resize(d.cols.size());
  for (int i = 0; i < n; ++i) {
    const int c = i + (hidden ? 1 : 0);
    const char *nm = sqlite3_column_name(st, c);
    d.cols[i].name = nm ? nm : "";
    const char *decl = sqlite3_column_decltype(st, c);
    d.known[i] = decl && sql_declType(decl, d.cols[i]);
  }
  d.reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
  return d;
}

class LiteCursor final : public DbCursor {
 public:
  // `lits` are bound before the values of every open(); `kept` names the
  // kept statement the cursor has borrowed (empty: its own statement).
  LiteCursor(LiteBackend &be, sqlite3_stmt *st, LiteDescr d, bool hidden, std::vector<Literal> lits, std::string kept)
      : be_(be), st_(st), cols_(std::move(d.cols)), known_(std::move(d.known)), reprepared_(d.reprepared),
        hidden_(hidden), lits_(std::move(lits)), kept_(std::move(kept)) {}
  ~LiteCursor() override;
  const std::vector<DbColumn> &columns() const override { return cols_; }
  DbStatus open(const std::vector<DbParam> &params) override;
  DbStatus fetch(std::vector<DbValue> &row) override;
  DbStatus close() override {
    sqlite3_reset(st_);
    state_ = Closed;
    onRow_ = false;
    return {};
  }
  DbStatus positioned(const std::string &stmt, const std::vector<DbParam> &params) override;

 private:
  void read(std::vector<DbValue> &row);
  LiteBackend &be_;
  sqlite3_stmt *st_;
  std::vector<DbColumn> cols_;
  std::vector<bool> known_;  // the declared type named the column's type
  int reprepared_;
  bool hidden_;              // column 0 is the row's _rowid_
  std::vector<Literal> lits_;
  std::string kept_;
  enum { Closed, Pending, Open, Done } state_ = Closed;
  bool onRow_ = false;
  int64_t rowid_ = 0;
};

class LiteBackend final : public DbBackend {
 public:
  explicit LiteBackend(const BackendSettings &s) : set_(s) {}
  ~LiteBackend() override { stopUsing(); }

  DbStatus use(const std::string &name, bool exclusive, const std::string &) override {
    stopUsing();
    const std::string path = set_.dbdir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
        return failure(SQL_NODB, "database " + name + " does not exist");
      return failure(SQL_FAILED, "database " + name + ": " + std::strerror(errno));
    }
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      ::close(fd);
      return failure(SQL_INUSE, "database " + name + " is in use by another process");
    }
    sqlite3 *db = nullptr;
    const std::string main = path + "/main.db";
    int rc = sqlite3_open_v2(main.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
      std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close_v2(db);
      ::close(fd);
      return failure((rc & 0xFF) == SQLITE_CANTOPEN ? SQL_NODB : SQL_FAILED, "database " + name + ": " + m);
    }
    sqlite3_busy_timeout(db, set_.lockWaitMs);
    sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db, authorize, this);
    if (const int frc = ldec_register(db); frc != SQLITE_OK) {
      sqlite3_close_v2(db);
      ::close(fd);
      return failure(SQL_FAILED, std::string("database ") + name + ": " + sqlite3_errstr(frc));
    }
    db_ = db;
    dirFd_ = fd;
    dir_ = path;
    return {};
  }

  DbStatus stopUsing() override {
    forgetKept();
    if (db_) {
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close_v2(db_);
      db_ = nullptr;
    }
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
    attached_.clear();
    decimals_.forget();
    return {};
  }

  bool inUse() const override { return db_ != nullptr; }
  std::string product() const override { return std::string("SQLite ") + sqlite3_libversion(); }

  DbStatus create(const std::string &name) override {
    // VEQ_DBDIR itself is made when missing, for the first database.
    if (::mkdir(set_.dbdir.c_str(), 0700) != 0 && errno != EEXIST)
      return failure(SQL_FAILED, set_.dbdir + ": " + std::strerror(errno));
    const std::string path = set_.dbdir + "/" + name;
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) return failure(SQL_FAILED, "database " + name + " exists");
      return failure(SQL_FAILED, path + ": " + std::strerror(errno));
    }
    const int rc = makeFile(path + "/main.db");
    if (rc != SQLITE_OK) {
      ::unlink((path + "/main.db").c_str());
      ::rmdir(path.c_str());
      return failure(SQL_FAILED, "database " + name + ": " + sqlite3_errstr(rc));
    }
    return {};
  }

  DbStatus drop(const std::string &name) override {
    const std::string path = set_.dbdir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failure(SQL_NODB, "database " + name + " does not exist");
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return failure(SQL_INUSE, "database " + name + " is in use");
    }
    // Only the database's own files go; anything else keeps the directory.
    DIR *d = fdopendir(::dup(fd));
    std::vector<std::string> files;
    bool foreign = false;
    while (d) {
      const dirent *e = readdir(d);
      if (!e) break;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      struct stat st{};
      if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && isDbFile(e->d_name))
        files.emplace_back(e->d_name);
      else
        foreign = true;
    }
    if (d) closedir(d);
    if (foreign) {
      ::close(fd);
      return failure(SQL_FAILED, "database " + name + " holds files of its own; nothing was dropped");
    }
    for (const auto &f : files) unlinkat(fd, f.c_str(), 0);
    ::close(fd);
    if (::rmdir(path.c_str()) != 0) return failure(SQL_FAILED, path + ": " + std::strerror(errno));
    return {};
  }

  DbStatus execute(const std::string &stmt, const std::vector<DbParam> &params) override {
    return execute(stmt, params, set_.keepStatements);
  }

  DbStatus execute(const std::string &stmt, const std::vector<DbParam> &params, bool keep) {
    sqlite3_stmt *st = nullptr;
    const std::string *kept = nullptr;
    DbStatus s = keep && params.empty() ? keptText(rewriteIndex(stmt), &st, kept) : prepareText(rewriteIndex(stmt), &st);
    if (s.sqlcode) return s;
    const bool opens = sqlite3_get_autocommit(db_);
    // A kept statement is reset for its next use; one that failed goes.
    const auto done = [&](bool failed) {
      if (!kept) return void(sqlite3_finalize(st));
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      if (failed) forgetKept(*kept);
    };
    if (!kept) s = bind(st, params, 0);
    if (s.sqlcode || (s = begin()).sqlcode) {
      done(false);
      return s;
    }
    if (changesSchema(stmt)) forgetQueries();
    const int64_t before = sqlite3_total_changes64(db_);
    const int reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int rc = stepAll(st);
    stepped(st, reprepared);
    if (rc != SQLITE_DONE) {
      s = status(rc);
      done(true);
      if (kept && opens && !sqlite3_get_autocommit(db_)) {
        // A kept statement that failed in the unit of work it opened (its
        // table gone, say, where the text would not have prepared and
        // opened none): the unit is undone and the statement runs as it
        // would have unkept.
        forgetQueries();
        run("ROLLBACK");
        return execute(stmt, params, false);
      }
      return s;
    }
    done(false);
    s.rows = sqlite3_total_changes64(db_) != before ? sqlite3_changes64(db_) : 0;
    return s;
  }

  DbStatus prepare(const std::string &stmt, const QueryOptions &opt, std::unique_ptr<DbCursor> &out) override {
    std::string text = stmt;
    bool hidden = false;
    if (opt.forUpdate) {
      // The row's _rowid_ comes first, for the positioned statements.
      static const std::regex sel(R"(^\s*select\s)", std::regex::icase);
      std::smatch m;
      if (std::regex_search(text, m, sel)) {
        text.insert(static_cast<std::size_t>(m.length(0)), "_rowid_, ");
        hidden = true;
      }
    }
    if (set_.keepStatements) return keptQuery(text, hidden, out);
    sqlite3_stmt *st = nullptr;
    DbStatus s = prepareText(text, &st);
    if (s.sqlcode) return s;
    LiteDescr d = describeLite(st, hidden);
    if (d.cols.empty()) {
      sqlite3_finalize(st);
      return failure(SQL_FAILED, "the statement is not a query");
    }
    out = std::make_unique<LiteCursor>(*this, st, std::move(d), hidden, std::vector<Literal>(), std::string());
    return {};
  }

  // prepare() of a query kept prepared for the connection: by its shape
  // (shape()), its literals bound at each open, or else by its text. A kept
  // statement serves one cursor at a time; a second cursor of the same text
  // gets a statement of its own. The description is the one taken when the
  // statement was prepared; whatever may change the connection's schema
  // (a statement other than a query or INSERT, UPDATE, DELETE, a rollback,
  // a failed prepare, an attached schema, a statement that SQLite had to
  // prepare again) forgets every kept query.
  DbStatus keptQuery(const std::string &text, bool hidden, std::unique_ptr<DbCursor> &out) {
    if (DbStatus s = schemas(text); s.sqlcode) return s;
    const std::string run = decimals_.rewrite(text);
    std::string key;
    std::vector<Literal> lits;
    bool shaped = shape(run, true, key, lits);
    if (!shaped) key = run, lits.clear();
    key.insert(0, hidden ? "u" : "q");
    const auto kept = queries_.find(key);
    sqlite3_stmt *st = nullptr;
    if (kept != queries_.end() && !kept->second.lent) {
      kept->second.lent = true;
      out = std::make_unique<LiteCursor>(*this, kept->second.st, kept->second.descr, hidden, std::move(lits), key);
      return {};
    }
    if (shaped && !prepareShape(key.c_str() + 1, key.size() - 1, lits.size(), &st)) {
      // A shape that does not prepare: the text gives its own answer.
      shaped = false;
      lits.clear();
      key.clear();
    }
    if (!st) {
      if (DbStatus s = prepareRun(run, &st); s.sqlcode) return s;
    }
    LiteDescr d = describeLite(st, hidden);
    if (d.cols.empty()) {
      sqlite3_finalize(st);
      return failure(SQL_FAILED, "the statement is not a query");
    }
    const bool keep = !key.empty() && kept == queries_.end();
    if (keep) {
      if (queries_.size() >= kKeptMax) forgetQueries();
      queries_.emplace(key, KeptQuery{st, d, true});
    }
    out = std::make_unique<LiteCursor>(*this, st, std::move(d), hidden, std::move(lits), keep ? key : std::string());
    return {};
  }

  // A cursor is done with the statement it borrowed: reset for the next,
  // unless it was forgotten meanwhile.
  void giveBack(const std::string &key, sqlite3_stmt *st) {
    const auto it = queries_.find(key);
    if (it == queries_.end() || it->second.st != st) return void(sqlite3_finalize(st));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    it->second.lent = false;
  }

  // A statement was prepared again while it ran: the connection read a
  // changed schema, which the kept descriptions may not show.
  void stepped(sqlite3_stmt *st, int before) {
    if (sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != before) forgetQueries();
  }

  // Kept queries; a lent one its cursor finalizes.
  void forgetQueries() {
    for (auto &kv : queries_)
      if (!kv.second.lent) sqlite3_finalize(kv.second.st);
    queries_.clear();
  }

  DbStatus commit() override { return endWork("COMMIT"); }
  // A rollback may undo a change of the schema.
  DbStatus rollback() override {
    forgetQueries();
    return endWork("ROLLBACK");
  }

  DbStatus rollbackTo(const std::string &savepoint) override {
    if (!sql_plainName(savepoint)) return failure(SQL_SYNTAX, "not a savepoint name: " + savepoint);
    forgetQueries();
    return run("ROLLBACK TO SAVEPOINT " + savepoint);
  }

  // The implicit unit of work opens with the first statement.
  DbStatus begin() {
    if (!sqlite3_get_autocommit(db_)) return {};
    return run("BEGIN");
  }

  // Binds the values after the `bound` markers already bound (a shape's
  // literals).
  DbStatus bind(sqlite3_stmt *st, const std::vector<DbParam> &params, int64_t rowid, bool withRowid = false,
                int bound = 0) {
    const int want = sqlite3_bind_parameter_count(st) - bound;
    const int have = static_cast<int>(params.size()) + (withRowid ? 1 : 0);
    if (want != have)
      return failure(SQL_MARKERS, "the statement has " + std::to_string(want) + " parameter markers for " +
                                      std::to_string(have) + " values");
    int k = bound + 1;
    for (const DbParam &p : params) {
      if (p.null) sqlite3_bind_null(st, k++);
      else sqlite3_bind_text(st, k++, p.text.data(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
    }
    if (withRowid) sqlite3_bind_int64(st, k, rowid);
    return {};
  }

  // Runs a statement to its end. A unit of work that has only read holds a
  // snapshot, which SQLite cannot turn into a write once another server has
  // committed since: when no cursor reads in the unit, it starts anew (it has
  // nothing to lose; later reads see the newer data, as under DB2's cursor
  // stability) and the statement runs once more.
  int stepAll(sqlite3_stmt *st) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_BUSY_SNAPSHOT || !onlyReads(st)) return rc;
    sqlite3_reset(st);
    forgetQueries();
    if (run("ROLLBACK").sqlcode != 0 || begin().sqlcode != 0) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    return rc;
  }

  bool onlyReads(sqlite3_stmt *st) {
    if (sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_READ) return false;
    for (sqlite3_stmt *o = sqlite3_next_stmt(db_, nullptr); o; o = sqlite3_next_stmt(db_, o))
      if (o != st && sqlite3_stmt_busy(o)) return false;
    return true;
  }

  DbStatus status(int rc) {
    const char *m = sqlite3_errmsg(db_);
    return failure(liteCode(rc, m), m ? m : sqlite3_errstr(rc));
  }

  // Attaches the schemas the statement names, makes the schema a CREATE
  // needs, prepares it; one statement only.
  DbStatus prepareText(const std::string &text, sqlite3_stmt **out) {
    if (DbStatus s = schemas(text); s.sqlcode) return s;
    return prepareRun(decimals_.rewrite(text), out);
  }

  // prepareText of a statement without parameter values, whose prepared
  // shape (shape()) is kept for the connection, its literals bound; `kept`
  // is the shape's key then, else null (a statement prepared as it is).
  DbStatus keptText(const std::string &text, sqlite3_stmt **out, const std::string *&kept) {
    kept = nullptr;
    if (DbStatus s = schemas(text); s.sqlcode) return s;
    const std::string run = decimals_.rewrite(text);
    std::string key;
    std::vector<Literal> lits;
    if (!shape(run, false, key, lits)) return prepareRun(run, out);
    auto it = kept_.find(key);
    if (it == kept_.end()) {
      sqlite3_stmt *st = nullptr;
      // A shape that does not prepare: the text gives its own answer.
      if (!prepareShape(key.c_str(), key.size(), lits.size(), &st)) return prepareRun(run, out);
      if (kept_.size() >= kKeptMax) forgetKept();
      it = kept_.emplace(std::move(key), st).first;
    }
    *out = it->second;
    bindLiterals(*out, lits);
    kept = &it->first;
    return {};
  }

  // A shape prepared to be kept: one statement, a marker per literal.
  bool prepareShape(const char *key, std::size_t size, std::size_t literals, sqlite3_stmt **out) {
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, key, static_cast<int>(size), SQLITE_PREPARE_PERSISTENT, &st, &tail);
    bool alone = rc == SQLITE_OK && st && sqlite3_bind_parameter_count(st) == static_cast<int>(literals);
    for (; alone && tail && *tail; ++tail) alone = std::isspace(static_cast<unsigned char>(*tail));
    if (!alone) {
      sqlite3_finalize(st);
      return false;
    }
    *out = st;
    return true;
  }

  static void bindLiterals(sqlite3_stmt *st, const std::vector<Literal> &lits) {
    int k = 1;
    for (const Literal &l : lits) {
      if (l.number) sqlite3_bind_int64(st, k++, l.value);
      else sqlite3_bind_text(st, k++, l.text.data(), static_cast<int>(l.text.size()), SQLITE_TRANSIENT);
    }
  }

  DbStatus prepareRun(const std::string &run, sqlite3_stmt **out) {
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, run.c_str(), static_cast<int>(run.size()), out, &tail);
    if (rc != SQLITE_OK) {
      // A failed prepare may have read a changed schema.
      forgetQueries();
      DbStatus s = status(rc);
      sqlite3_finalize(*out);
      *out = nullptr;
      return s;
    }
    if (!*out) return failure(SQL_SYNTAX, "the statement is empty");
    for (; tail && *tail; ++tail)
      if (!std::isspace(static_cast<unsigned char>(*tail))) {
        sqlite3_finalize(*out);
        *out = nullptr;
        return failure(SQL_SYNTAX, "one statement per request: the text goes on after it");
      }
    return {};
  }

 private:
  static int authorize(void *self, int action, const char *, const char *, const char *, const char *) {
    if ((action == SQLITE_ATTACH || action == SQLITE_DETACH) && !static_cast<LiteBackend *>(self)->internal_)
      return SQLITE_DENY;
    return SQLITE_OK;
  }

  DbStatus run(const std::string &sql) {
    char *err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    DbStatus s;
    if (rc != SQLITE_OK) s = failure(liteCode(sqlite3_extended_errcode(db_), err), err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return s;
  }

  DbStatus endWork(const char *sql) {
    if (sqlite3_get_autocommit(db_)) return {};
    return run(sql);
  }

  DbStatus attach(const std::string &schema) {
    // Names resolve anew with another schema attached.
    forgetKept();
    sqlite3_stmt *st = nullptr;
    const std::string sql = "ATTACH DATABASE ? AS " + schema;
    internal_ = true;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    const std::string file = dir_ + "/" + schema + ".db";
    if (rc == SQLITE_OK) sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
    DbStatus s;
    if (rc != SQLITE_OK) s = status(rc);
    sqlite3_finalize(st);
    internal_ = false;
    if (s.sqlcode == 0) attached_.insert(schema);
    return s;
  }

  bool fileExists(const std::string &schema) const {
    struct stat st{};
    return fstatat(dirFd_, (schema + ".db").c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  }

  DbStatus schemas(const std::string &text) {
    const auto wanted = [&](const std::string &q) {
      return q != "main" && q != "temp" && !attached_.count(q) && q.size() <= 32 && sql_plainName(q);
    };
    for (const std::string &q : sql_qualifiers(text))
      if (wanted(q) && fileExists(q))
        if (DbStatus s = attach(q); s.sqlcode) return s;
    const std::string made = isCreate(text) ? sql_createSchema(text) : std::string();
    if (!made.empty() && wanted(made)) {
      if (const int rc = makeFile(dir_ + "/" + made + ".db"); rc != SQLITE_OK)
        return failure(SQL_FAILED, "schema " + made + ": " + sqlite3_errstr(rc));
      return attach(made);
    }
    return {};
  }

  // DB2 qualifies the table of CREATE INDEX; SQLite the index name.
  static std::string rewriteIndex(const std::string &stmt) {
    if (!isCreate(stmt)) return stmt;
    static const std::regex ix(R"(^(\s*create\s+(?:unique\s+)?index\s+)([A-Za-z_]\w*)(\s+on\s+)([A-Za-z_]\w*)\s*\.\s*)",
                               std::regex::icase);
    std::smatch m;
    if (!std::regex_search(stmt, m, ix)) return stmt;
    return m[1].str() + m[4].str() + "." + m[2].str() + m[3].str() + m.suffix().str();
  }

  // Kept statements: every one, or the one of `key`.
  void forgetKept() {
    for (auto &kv : kept_) sqlite3_finalize(kv.second);
    kept_.clear();
    forgetQueries();
  }
  void forgetKept(const std::string &key) {
    const auto it = kept_.find(key);
    if (it == kept_.end()) return;
    sqlite3_finalize(it->second);
    kept_.erase(it);
  }

  static constexpr std::size_t kKeptMax = 64;
  BackendSettings set_;
  std::map<std::string, sqlite3_stmt *> kept_;
  struct KeptQuery {
    sqlite3_stmt *st;
    LiteDescr descr;
    bool lent;  // a cursor has it
  };
  std::map<std::string, KeptQuery> queries_;
  sqlite3 *db_ = nullptr;
  int dirFd_ = -1;
  std::string dir_;
  std::set<std::string> attached_;
  bool internal_ = false;
  LiteDecimals decimals_{db_, set_.keepStatements};
};

LiteCursor::~LiteCursor() {
  if (kept_.empty()) sqlite3_finalize(st_);
  else be_.giveBack(kept_, st_);
}

DbStatus LiteCursor::open(const std::vector<DbParam> &params) {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
  state_ = Closed;
  onRow_ = false;
  LiteBackend::bindLiterals(st_, lits_);
  if (DbStatus s = be_.bind(st_, params, 0, false, static_cast<int>(lits_.size())); s.sqlcode) return s;
  if (DbStatus s = be_.begin(); s.sqlcode) return s;
  // The first row is read now: SQLite knows the type of a computed column
  // only from its values.
  const int rc = sqlite3_step(st_);
  if (sqlite3_stmt_status(st_, SQLITE_STMTSTATUS_REPREPARE, 0) != reprepared_) {
    // SQLite prepared the query again for a changed schema: its columns are
    // described anew.
    LiteDescr d = describeLite(st_, hidden_);
    cols_ = std::move(d.cols);
    known_ = std::move(d.known);
    reprepared_ = d.reprepared;
    be_.forgetQueries();
  }
  if (rc == SQLITE_ROW) {
    state_ = Pending;
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      if (known_[i]) continue;
      const int c = static_cast<int>(i) + (hidden_ ? 1 : 0);
      switch (sqlite3_column_type(st_, c)) {
        case SQLITE_INTEGER: cols_[i].type = SQLT_INTEGER; break;
        case SQLITE_FLOAT: cols_[i].type = SQLT_FLOAT; break;
        case SQLITE_BLOB: cols_[i].type = SQLT_BLOB; break;
        case SQLITE_TEXT:
          if (ldec_isDecimalText(reinterpret_cast<const char *>(sqlite3_column_text(st_, c)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st_, c)))) {
            // An exact decimal computed here (sum, arithmetic): its scale is
            // each value's own, as PostgreSQL's unconstrained numeric.
            cols_[i].type = SQLT_DECIMAL;
            cols_[i].length = 31;
            cols_[i].scale = -1;
            break;
          }
          cols_[i].type = SQLT_VARCHAR;
          break;
        default: cols_[i].type = SQLT_VARCHAR; break;
      }
    }
    return {};
  }
  if (rc == SQLITE_DONE) {
    state_ = Done;
    return {};
  }
  DbStatus s = be_.status(rc);
  sqlite3_reset(st_);
  return s;
}

void LiteCursor::read(std::vector<DbValue> &row) {
  const int off = hidden_ ? 1 : 0;
  if (hidden_) rowid_ = sqlite3_column_int64(st_, 0);
  row.resize(cols_.size());
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    const int c = static_cast<int>(i) + off;
    DbValue &v = row[i];
    v.s.clear();
    switch (sqlite3_column_type(st_, c)) {
      case SQLITE_INTEGER:
        v.kind = DbValue::Int;
        v.i = sqlite3_column_int64(st_, c);
        break;
      case SQLITE_FLOAT:
        v.kind = DbValue::Real;
        v.r = sqlite3_column_double(st_, c);
        break;
      case SQLITE_TEXT:
        v.kind = DbValue::Text;
        v.s.assign(reinterpret_cast<const char *>(sqlite3_column_text(st_, c)),
                   static_cast<std::size_t>(sqlite3_column_bytes(st_, c)));
        break;
      case SQLITE_BLOB: {
        v.kind = DbValue::Blob;
        const auto *b = static_cast<const char *>(sqlite3_column_blob(st_, c));
        v.s.assign(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, c)));
        break;
      }
      default: v.kind = DbValue::Null; break;
    }
  }
}

DbStatus LiteCursor::fetch(std::vector<DbValue> &row) {
  DbStatus s;
  if (state_ == Pending) {
    read(row);
    state_ = Open;
    onRow_ = true;
    return s;
  }
  if (state_ != Open) {
    onRow_ = false;
    s.sqlcode = state_ == Done ? SQL_NOTFOUND : SQL_FAILED;
    if (state_ == Closed) s.message = "the cursor is not open";
    return s;
  }
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) {
    read(row);
    onRow_ = true;
    return s;
  }
  onRow_ = false;
  if (rc == SQLITE_DONE) {
    state_ = Done;
    s.sqlcode = SQL_NOTFOUND;
    return s;
  }
  state_ = Done;
  return be_.status(rc);
}

DbStatus LiteCursor::positioned(const std::string &stmt, const std::vector<DbParam> &params) {
  if (!hidden_) return failure(SQL_FAILED, "the cursor was not declared for update");
  if (!onRow_) return failure(SQL_NOTPOS, "the cursor is not positioned on a row");
  sqlite3_stmt *st = nullptr;
  DbStatus s = be_.prepareText(stmt + " WHERE _rowid_ = ?", &st);
  if (s.sqlcode) return s;
  if ((s = be_.bind(st, params, rowid_, true)).sqlcode == 0 && (s = be_.begin()).sqlcode == 0) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) s = be_.status(rc);
    else s.rows = sqlite3_changes64(sqlite3_db_handle(st));
  }
  sqlite3_finalize(st);
  return s;
}

}  // namespace

std::unique_ptr<DbBackend> lite_backend(const BackendSettings &settings) {
  return std::make_unique<LiteBackend>(settings);
}

}  // namespace veq::sql
