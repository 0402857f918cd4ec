// The link to the SQL server: every statement is one request to "veqsql";
// the status of each reply is read back into the status record. This module
// knows which database product stands behind the SQL server (the dialect),
// connects and opens the dictionary database, controls transactions per
// dialect, turns a failed statement into a database error and keeps the
// statement counters.
//
// Statements are built from texts that requests bring (names of types,
// attributes, sessions, nodes): every such text goes into a statement as a
// quoted literal with its quotes doubled (ddda_cpy_quote), never as SQL.
// The dictionary name, which becomes a database name, is checked by the
// front (letters, digits and '_' only).
#include <cstdlib>
#include <cstring>

#include "dd.h"
#include "dduu.h"
#include "veq/upx.h"

namespace {

constexpr const char *kUpsName = "veqsql";
constexpr std::size_t kErrmMax = 512;
constexpr std::size_t kNameMax = 79;

// D2 of a failed COMMIT (its outcome is a database error of the command).
constexpr int kCommitFailed = 9100;

std::vector<std::pair<std::string, std::string>> list(const char *buffer) {
  std::vector<std::pair<std::string, std::string>> out;
  char **l = nullptr;
  if (upx_glst(buffer, &l) != 0 || !l) return out;
  for (char **p = l; *p; ++p) {
    const char *eq = std::strchr(*p, '=');
    if (eq) out.emplace_back(std::string(*p, static_cast<std::size_t>(eq - *p)), eq + 1);
    else out.emplace_back(*p, "");
  }
  std::free(l);
  return out;
}

void upxCaller(const char *server, const std::string &stmt, ddupx_reply &r) {
  r = ddupx_reply{};
  r.rc = upx_call(server, stmt.c_str(), static_cast<const char *>(nullptr));
  r.stat = list("stat");
  r.retd = list("retd");
  if (const char *t = upx_gfld("curr", "!retc")) {
    r.has_retc = true;
    r.retc = t;
  }
}

ddupx_caller &caller() {
  static ddupx_caller c = upxCaller;
  return c;
}

const std::string *find(const std::vector<std::pair<std::string, std::string>> &items, const char *name) {
  for (const auto &kv : items)
    if (kv.first == name) return &kv.second;
  return nullptr;
}

int32_t number(const std::string &t) { return static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10)); }

bool begins(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

void log2(const std::string &text) { ddos_write_log(2, text.c_str()); }

// Keeps the "DatabaseError" text for the reply. It is written only into an
// error reply: an end of data (100) or a failure the command recovered from
// must not show in the reply of a request that succeeds.
void databaseError(const std::string &text) { dd_db().db_error = text; }

// The dialect of a product name after the connect step (or without one).
int32_t odbcKind(const std::string &name) {
  if (begins(dd_ctx().sql_kind, "ODBC_Ansi")) return DBS_ODBC;
  if (begins(name, "Microsoft_SQL_Server") || begins(name, "SQL_Server")) return DBS_SQLSERVER;
  if (begins(name, "Vbx")) return DBS_VBX;
  return DBS_NONE;
}

void unidentified(int n) {
  dd_dbs &d = dd_db();
  d.kind = DBS_NONE;
  d.name.clear();
  d.sqlca.sqlcode = 201;
  ddsqlerror(n);
}

// Sends "DAZAVO" and copies the product name; false when it failed.
bool dazavo() {
  dd_dbs &d = dd_db();
  ddupx_call("DAZAVO");
  if (d.sqlca.sqlcode != 0) return false;
  const char *name = ddupx_gfld("retd", "dazavo");
  if (!name) return false;
  d.name = name;
  if (d.name.size() > kNameMax) d.name.resize(kNameMax);
  return true;
}

}  // namespace

dd_dbs &dd_db() {
  static dd_dbs d;
  return d;
}

void dd_db_reset() { dd_db() = dd_dbs{}; }

bool dd_is_server() { return dd_ctx().server; }

void ddupx_set_caller(ddupx_caller c) { caller() = c ? c : upxCaller; }

void ddsql_count(int n) {
  if (n >= 1 && n <= 10) ++dd_ctx().sql_counters[n - 1];
}

void ddupx_call(const std::string &stmt) {
  dd_dbs &d = dd_db();
  d.stmt = stmt;
  const int attempts = d.kind == DBS_SQLSERVER ? 5 : 1;
  // A failure of the call library or of the transport is tried again (SQL
  // Server only); a reply of the server ends the repetition.
  for (int failed = 0;;) {
    caller()(kUpsName, stmt, d.last);
    if (d.last.rc >= 0 || ++failed >= attempts) break;
  }
  if (d.last.rc == 0) {
    ddsql_sqlca();
    return;
  }
  // A failed call: its "!retc" text (empty when the reply has none) goes to
  // the log; no "DatabaseError" item.
  log2("      !retc : " + d.last.retc + "\n");
  d.sqlca.sqlcode = 301;
}

const char *ddupx_gfld(const char *buffer, const char *field) {
  const dd_dbs &d = dd_db();
  const std::string b = buffer ? buffer : "";
  const std::string *v = nullptr;
  if (b == "retd") v = find(d.last.retd, field);
  else if (b == "stat") v = find(d.last.stat, field);
  else if (b == "curr" && d.last.has_retc && field && std::strcmp(field, "!retc") == 0) v = &d.last.retc;
  return v ? v->c_str() : nullptr;
}

void ddsql_sqlca() {
  dd_dbs &d = dd_db();
  dd_sqlca &q = d.sqlca;
  if (const std::string *v = find(d.last.stat, "sqlcode")) q.sqlcode = number(*v);
  if (const std::string *v = find(d.last.stat, "sqlerrd1")) q.sqlerrd1 = number(*v);
  if (q.sqlcode == 0) return;
  if (const std::string *v = find(d.last.stat, "sqlerrm")) q.sqlerrm = v->substr(0, kErrmMax);
  if (const std::string *v = find(d.last.stat, "sqlerrd2")) q.sqlerrd2 = number(*v);
  const std::string text = "Database Error: " + std::to_string(q.sqlcode) + (q.sqlerrm.empty() ? " " : "  " + q.sqlerrm);
  databaseError(text);
  log2("      " + text + "\n");
}

void ddsqlerror(int n) {
  dd_context &c = dd_ctx();
  c.e.err = 1;
  c.e.D1 = static_cast<int16_t>(dd_db().sqlca.sqlcode);
  c.e.D2 = static_cast<int16_t>(n);
  ddupx_rollback();
}

void ddsqluerror(int a, int b) {
  dd_context &c = dd_ctx();
  c.e.err = 1;
  c.e.D1 = static_cast<int16_t>(a);
  c.e.D2 = static_cast<int16_t>(b);
  ddupx_rollback();
}

void ddupx_begwork() {
  dd_dbs &d = dd_db();
  if (d.begin_work == 1) return;
  if (d.kind == DBS_SQLSERVER) {
    ddupx_call("DUMP TRANSACTION " + d.base_name + " WITH TRUNCATE_ONLY");
    d.sqlca.sqlcode = 0;
    dd_ctx().e.err = 0;
  }
  if (d.kind == DBS_NONE || d.kind == DBS_SQLBASE) ddupx_call("BEGIN WORK");
  d.sqlca.sqlcode = 0;
  d.begin_work = 1;
}

void ddupx_commit() {
  dd_dbs &d = dd_db();
  const bool sends = d.kind == DBS_NONE || d.kind == DBS_SQLBASE || d.kind == DBS_DB2;
  if (!sends && d.begin_work == 0) {
    d.sqlca.sqlcode = 0;
    return;
  }
  int32_t code = 0;
  if (sends) {
    ddupx_call("COMMIT");
    code = d.sqlca.sqlcode;
  }
  d.sqlca.sqlcode = 0;
  d.begin_work = 0;
  // A COMMIT that failed has not made the command's work durable: it is a
  // database error of the command, unless an earlier error is reported.
  // Without an open database there is no unit of work to lose.
  if (code != 0 && d.dbs_open && dd_ctx().e.err == 0) {
    d.sqlca.sqlcode = code;
    ddsqlerror(kCommitFailed);
  }
}

void ddupx_rollback() {
  dd_dbs &d = dd_db();
  if (d.kind == DBS_NONE || d.kind == DBS_SQLBASE || d.kind == DBS_DB2) ddupx_call("ROLLBACK");
  d.sqlca.sqlcode = 0;
  d.begin_work = 0;
}

void ddupx_chkcom() {
  if (dd_db().begin_work == 1) ddupx_commit();
}

std::string ddsql_dbm() {
  // Asked anew each time: a database server's release is known to the SQL
  // server only while a database is in use.
  ddupx_call("DAZAVO");
  const char *dbm = dd_db().sqlca.sqlcode == 0 ? ddupx_gfld("retd", "dazavo_dbm") : nullptr;
  return dbm ? dbm : "";
}

const char *ddsql000() {
  dd_dbs &d = dd_db();
  if (d.kind != DBS_NONE) return d.name.c_str();
  if (!dazavo()) {
    // A reply without the product name fails like a failed "DAZAVO".
    ddsqlerror(1);
    return nullptr;
  }
  if (begins(d.name, "INFORMIX")) d.kind = DBS_INFORMIX;
  else if (begins(d.name, "SQLBase")) d.kind = DBS_SQLBASE;
  else if (begins(d.name, "Database Manager") || begins(d.name, "DB2/2")) {
    d.kind = DBS_DB2;
    d.owner = "veqrepos.";
  }
  if (d.kind != DBS_NONE) return d.name.c_str();
  if (begins(d.name, "Not Connected")) {
    ddsql042();
    if (dd_ctx().e.err) {
      d.kind = DBS_NONE;
      d.name.clear();
      return nullptr;
    }
    if (!dazavo()) {
      unidentified(4);
      return nullptr;
    }
    d.kind = odbcKind(d.name);
    if (d.kind == DBS_NONE) {
      unidentified(5);
      return nullptr;
    }
    return d.name.c_str();
  }
  d.kind = odbcKind(d.name);
  if (d.kind == DBS_NONE) {
    unidentified(2);
    return nullptr;
  }
  return d.name.c_str();
}

void ddsql042() {
  dd_context &c = dd_ctx();
  dd_dbs &d = dd_db();
  d.connected = 0;
  if (c.user_id.empty() || c.data_source.empty()) {
    c.e.err = 3;
    c.e.D1 = static_cast<int16_t>(d.sqlca.sqlcode);
    c.e.D2 = 4200;
    databaseError("Database Error: User Id or Data Source missing!");
    return;
  }
  // The user, password and data source are the server's own start
  // arguments (its capability entry), not request input.
  const std::string stmt = c.password.empty()
                               ? "CONNECT " + c.user_id + " USING " + c.data_source
                               : "CONNECT " + c.user_id + " IDENTIFIED BY " + c.password + " USING " + c.data_source;
  ddupx_call(stmt);
  ddsql_count(3);
  if (d.sqlca.sqlcode != 0) {
    c.e.err = 3;
    c.e.D1 = static_cast<int16_t>(d.sqlca.sqlcode);
    c.e.D2 = 4201;
    return;
  }
  d.connected = 1;
}

void ddsql001(const std::string &name) {
  dd_context &c = dd_ctx();
  dd_dbs &d = dd_db();
  if (d.dbs_open == 1) return;
  d.base_name = name.substr(0, 10);
  if (d.kind == DBS_NONE) {
    ddsql000();
    if (c.e.err) return;
  }
  std::string stmt;
  switch (d.kind) {
    case DBS_INFORMIX:
    case DBS_DB2: stmt = "DATABASE " + d.base_name; break;
    case DBS_SQLBASE: stmt = "DATABASE " + d.base_name + "/sysadm"; break;
    default:
      if (!d.connected) {
        ddsql042();
        if (c.e.err) return;
      }
      if (d.kind != DBS_ODBC) stmt = "DATABASE " + d.base_name;
      break;
  }
  if (d.kind != DBS_ODBC) {
    ddupx_call(stmt);
    ddsql_count(3);
    if (d.sqlca.sqlcode != 0) {
      ddsqlerror(101);
      return;
    }
  }
  d.dbs_open = 1;
  if (d.kind == DBS_INFORMIX || d.kind == DBS_DB2) ddsql_upgrade();
}

void ddsql002() {
  dd_dbs &d = dd_db();
  if (d.kind != DBS_ODBC) {
    ddupx_call("CLOSE DATABASE");
    ddsql_count(3);
    if (d.sqlca.sqlcode != 0) {
      ddsqlerror(201);
      return;
    }
  }
  d.connected = 0;
  d.dbs_open = 0;
}

void ddsql043() {
  dd_dbs &d = dd_db();
  if (d.kind != DBS_ODBC) {
    d.dbs_created = 1;
    return;
  }
  ddupx_call("SELECT MAX(attr_id) INTO maxatt FROM " + d.owner + "att");
  if (d.sqlca.sqlcode == 0) d.dbs_created = 1;
  d.sqlca.sqlcode = 0;
}

void ddsql037() {
  dd_context &c = dd_ctx();
  if (c.lock_holder != 0) return;
  if (c.lock_free && c.sess_now > 0) return;
  dd_dbs &d = dd_db();
  if (!ddsql_run("SELECT count(*) INTO cnt FROM " + d.owner + "sess WHERE dl_time <> 0 ", 7, 3700)) return;
  int32_t cnt = 0;
  if (!ddsql_num("cnt", cnt)) return ddsqluerror(3701, 0);
  c.lock_free = cnt == 0;
  ddupx_commit();
}

bool ddsql_run(const std::string &stmt, int counter, int n, bool none_ok) {
  dd_dbs &d = dd_db();
  ddupx_call(stmt);
  ddsql_count(counter);
  if (none_ok && d.kind == DBS_DB2 && d.sqlca.sqlcode == 100) d.sqlca.sqlcode = 0;
  if (d.sqlca.sqlcode != 0) {
    if (n) ddsqlerror(n);
    return false;
  }
  return true;
}

bool ddsql_num(const char *field, int32_t &out) {
  const char *v = ddupx_gfld("retd", field);
  if (!v) return false;
  out = number(v);
  return true;
}

// --- the front's steps --------------------------------------------------------

int ddsql_open() {
  dd_context &c = dd_ctx();
  ddsql001(c.dictionary);
  if (c.e.err == 3) return 3;
  if (!dd_db().dbs_open) return 1;
  c.not_open = false;
  ddsql043();
  if (dd_db().dbs_created) ddsql037();
  return 0;
}

void ddsql_close() {
  if (!dd_db().dbs_open) return;
  ddsql002();
  if (!dd_db().dbs_open) dd_ctx().not_open = true;
}

void ddsql_commit() { ddupx_chkcom(); }

bool ddsql_tables_present() { return dd_db().dbs_open && dd_db().dbs_created; }
