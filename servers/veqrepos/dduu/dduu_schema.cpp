// The dictionary database as a whole: its tables and indexes in each
// dialect, creation ("dict_create"), removal ("dict_remove"), the session
// table and the upgrades of older dictionaries that the open runs.
//
// The only text that goes into these statements unquoted is the dictionary
// name, which the front has checked (letters, digits and '_').
#include <cctype>
#include <string>

#include "dd.h"
#include "veq/bind.h"
#include "veq/bind_osd.h"
#include "veq/osd.h"

namespace {

// Column kinds, typed by dialect.
enum col : int8_t { C_ID, C_INT, C_SMALL, C_C32, C_NAME, C_LINE, C_REMARK, C_REMTXT, C_NODE, C_USER };

std::string type(col k) {
  const int32_t d = dd_db().kind;
  const bool inf = d == DBS_INFORMIX, sb = d == DBS_SQLBASE, vo = d == DBS_VBX || d == DBS_ODBC;
  const bool fixed = inf || sb;  // char where the others have varchar
  switch (k) {
    case C_ID: return inf ? "serial" : vo ? "integer" : "int";
    case C_INT: return vo ? "integer" : "int";
    case C_SMALL: return "smallint";
    case C_C32: return fixed ? "char(32)" : "varchar(32)";
    case C_NAME: return fixed ? "char(120)" : "varchar(128)";
    case C_LINE: return inf ? "char(310)" : sb ? "char(254)" : "varchar(254)";
    case C_REMARK: return fixed ? "char(1)" : "varchar(1)";
    case C_REMTXT: return d == DBS_DB2 ? "varchar(128)" : "char(128)";
    case C_NODE: return d == DBS_DB2 ? "varchar(18)" : "char(18)";
    case C_USER: return d == DBS_DB2 ? "varchar(34)" : "char(34)";
  }
  return "int";
}

struct column {
  const char *name;
  col kind;
};

std::string createTable(const char *table, std::initializer_list<column> cols) {
  std::string s = "CREATE TABLE " + dd_db().owner + table + " (";
  const char *sep = "\t";
  for (const column &c : cols) {
    s += sep;
    s += c.name;
    s += "\t" + type(c.kind);
    sep = ",\n\t";
  }
  return s + " )";
}

std::string index(const char *name, bool unique, const char *table, const char *cols) {
  return std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + name + " ON " + dd_db().owner + table +
         " ( " + cols + " )";
}

bool failed() { return dd_ctx().e.err != 0; }

// A called function has reported its failure: this step's number in D2.
void step(int n) { dd_ctx().e.D2 = static_cast<int16_t>(n); }

// Runs a statement that a commit follows when `commit`; false on failure.
bool run(const std::string &stmt, int counter, int n, bool commit) {
  if (!ddsql_run(stmt, counter, n)) return false;
  if (commit) ddupx_commit();
  return !failed();
}

// "repos/veqsql.ini" under the application directory, for the SQL servers
// of SQL Server and Vbx.
std::string profile() {
  const char *appl = osd_veqappl();
  const std::string p = std::string(appl ? appl : "") + "\\repos\\veqsql.ini";
  char mapped[1024];
  return osd_path_map(p.c_str(), mapped, sizeof mapped) ? std::string(mapped) : p;
}

std::string lower(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

void profileKeys(const std::string &name, bool write) {
  const dd_context &c = dd_ctx();
  const std::string file = profile(), n = lower(name);
  if (dd_db().kind == DBS_SQLSERVER) {
    const char *section = "ODBC_Microsoft_SQL_Server";
    osd_prof_WritePrivateProfileStr(section, (n + "Device").c_str(), write ? c.device.c_str() : nullptr, file.c_str());
    osd_prof_WritePrivateProfileStr(section, (n + "DataSize").c_str(), write ? c.data_size.c_str() : nullptr,
                                    file.c_str());
    osd_prof_WritePrivateProfileStr(section, (n + "LogSize").c_str(), write ? c.log_size.c_str() : nullptr,
                                    file.c_str());
  } else {
    osd_prof_WritePrivateProfileStr("ODBC_Vbx", (n + "File").c_str(), write ? c.file.c_str() : nullptr, file.c_str());
  }
  osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, file.c_str());
}

}  // namespace

void ddsql003(const std::string &name) {
  dd_dbs &d = dd_db();
  const int32_t k = d.kind;
  d.base_name = name.substr(0, 10);
  if (k != DBS_ODBC) {
    if (k == DBS_SQLSERVER || k == DBS_VBX) profileKeys(d.base_name, true);
    if (!ddsql_run("CREATE DATABASE " + d.base_name + (k == DBS_INFORMIX ? " " : ""), 3, 301)) return;
    if (k != DBS_DB2) {
      ddsql002();
      if (failed()) return step(302);
    }
    ddsql001(name);
    if (failed()) return step(303);
  }
  ddsql036();
  if (failed()) return step(322);
  if (dd_ctx().current) ddsql033(*dd_ctx().current);
  if (failed()) return step(323);

  const bool db2ss = k == DBS_DB2 || k == DBS_SQLSERVER;
  const bool notVo = k != DBS_VBX && k != DBS_ODBC;
  if (!run(createTable("typ", {{"type_id", C_ID}, {"type_name", C_C32}}), 4, 304, db2ss)) return;
  if (!run(createTable("att", {{"attr_id", C_ID}, {"attr_name", C_C32}, {"datatype", C_C32}, {"attr_opt", C_C32}}), 4,
           305, db2ss))
    return;
  if (!run(createTable("tyt", {{"otype", C_INT}, {"stype", C_INT}}), 4, 306, notVo)) return;
  if (!run(createTable("tat", {{"type_id", C_INT}, {"seq", C_SMALL}, {"attr_id", C_INT}}), 4, 307, notVo)) return;
  if (!run(createTable("obj", {{"obje_id", C_ID}, {"type_id", C_INT}, {"obje_name", C_NAME}}), 4, 308, db2ss)) return;
  if (!run(index("ix_obj_1", true, "obj", "obje_id"), 5, 309, true)) return;
  if (!run(index("ix_obj_2", true, "obj", "type_id, obje_name"), 5, 310, true)) return;
  if (!run(createTable("ovl", {{"obje_id", C_INT}, {"attr_id", C_INT}, {"seq", C_SMALL}, {"txt", C_LINE}}), 4, 311,
           db2ss))
    return;
  if (!run(index("ix_ovl_1", true, "ovl", "obje_id, attr_id, seq"), 5, 312, true)) return;
  if (!run(createTable("rel", {{"rema_id", C_ID}, {"obje_id", C_INT}, {"subj_id", C_INT}, {"remark", C_REMARK}}), 4,
           313, db2ss))
    return;
  if (!run(index("ix_rel_1", false, "rel", "obje_id"), 5, 314, true)) return;
  if (!run(index("ix_rel_2", false, "rel", "subj_id"), 5, 315, true)) return;
  if (!run(createTable("rem", {{"rema_id", C_INT},
                               {"obje_id", C_INT},
                               {"subj_id", C_INT},
                               {"seq", C_SMALL},
                               {"txt", C_REMTXT}}),
           4, 316, false))
    return;
  if (!run(index("ix_rem_1", false, "rem", "rema_id, seq"), 5, 317, true)) return;
  if (!run(index("ix_rem_2", false, "rem", "obje_id"), 5, 318, true)) return;
  if (!run(index("ix_rem_3", false, "rem", "subj_id"), 5, 319, true)) return;
  if (k != DBS_INFORMIX) {
    if (!run(createTable("max_ids", {{"attr_max", C_INT}, {"obje_max", C_INT}, {"rema_max", C_INT}, {"type_max", C_INT}}),
             4, 320, true))
      return;
    if (!ddsql_run("INSERT INTO " + d.owner +
                       "max_ids ( attr_max, obje_max, rema_max, type_max ) VALUES ( 0, 0, 0, 0 )",
                   5, 321))
      return;
  }
  ddupx_commit();
}

void ddsql036() {
  if (!run(createTable("sess", {{"sess_id", C_INT},
                                {"node_name", C_NODE},
                                {"st_time", C_INT},
                                {"obje_id", C_INT},
                                {"ol_time", C_INT},
                                {"dl_time", C_INT},
                                {"user_id", C_USER},
                                {"oper_id", C_USER}}),
           4, 3600, true))
    return;
  if (!ddsql_run(index("ix_sess_1", true, "sess", "sess_id, node_name"), 5, 3601)) return;
  if (!ddsql_run(index("ix_sess_2", false, "sess", "node_name"), 5, 3602)) return;
  ddupx_commit();
}

void ddsql004(const std::string &name) {
  dd_context &c = dd_ctx();
  dd_dbs &d = dd_db();
  if (d.kind == DBS_ODBC) {
    if (c.current) {
      c.current->dl_time = 0;
      ddsql034(*c.current);
    }
    return;
  }
  ddsql002();
  if (failed()) return step(400);
  d.base_name = name.substr(0, 10);
  if (!ddsql_run("DROP DATABASE " + d.base_name, 3, 401)) return;
  ddupx_commit();
  if (failed()) return;
  if (d.kind == DBS_SQLSERVER || d.kind == DBS_VBX) profileKeys(d.base_name, false);
}

namespace {

// INFORMIX: an older dictionary has obje_name of 48 characters and
// relations without rema_id and remark.
void upgradeInformix() {
  dd_dbs &d = dd_db();
  ddupx_call(
      "SELECT collength FROM systables, syscolumns WHERE systables.tabname = 'obj' AND systables.tabid = "
      "syscolumns.tabid AND syscolumns.colname = 'obje_name'");
  // A failed query or no row: nothing to change.
  if (d.sqlca.sqlcode != 0) return;
  int32_t size = 60;
  if (!ddsql_num("collength", size)) return;
  ddsql_count(7);
  if (size != 48) return;
  struct st {
    const char *text;
    int counter, n;
  } const steps[] = {
      {"ALTER TABLE obj MODIFY ( obje_name char(128) )", 4, 128},
      {"DROP INDEX ix_rel_1", 5, 129},
      {"DROP INDEX ix_rel_2", 5, 121},
      {"RENAME TABLE rel TO tmp_rel", 4, 118},
      {"CREATE TABLE rel ( rema_id serial, obje_id integer, subj_id integer, remark char(1) )", 4, 119},
      {"CREATE INDEX ix_rel_1 ON rel ( obje_id ASC )", 5, 120},
      {"CREATE INDEX ix_rel_2 ON rel ( subj_id ASC )", 5, 121},
      {"INSERT INTO rel ( rema_id, obje_id, subj_id ) SELECT 0, obje_id, subj_id FROM tmp_rel", 4, 122},
      {"DROP TABLE tmp_rel", 4, 123},
      {"CREATE TABLE rem ( rema_id integer, obje_id integer, subj_id integer, seq smallint, txt char(128) )", 4, 124},
      {"CREATE INDEX ix_rem_1 ON rem ( rema_id, seq )", 5, 125},
      {"CREATE INDEX ix_rem_2 ON rem ( obje_id )", 5, 126},
      {"CREATE INDEX ix_rem_3 ON rem ( subj_id )", 5, 127},
  };
  for (const st &s : steps)
    if (!ddsql_run(s.text, s.counter, s.n)) return;
}

// A catalogue count of DB2/2: -1 when the count failed or found nothing to
// count (no older dictionary), else the count.
int32_t catalogueCount(const char *table) {
  dd_dbs &d = dd_db();
  ddupx_call(std::string("SELECT count(*) INTO count FROM sysibm.systables WHERE name = '") + table + "'");
  if (d.sqlca.sqlcode != 0) {
    // No catalogue (or no row): no older dictionary. The failed select
    // must not leave the unit of work unusable for what follows.
    if (d.sqlca.sqlcode != 100) ddupx_rollback();
    d.sqlca.sqlcode = 0;
    return -1;
  }
  int32_t n = 0;
  ddsql_num("count", n);
  return n;
}

// DB2/2: an older dictionary has no max_ids.
void upgradeDb2() {
  dd_dbs &d = dd_db();
  if (catalogueCount("MAX_IDS") != 0) return;
  if (catalogueCount("ATT") <= 0) return;
  if (!ddsql_run("CREATE TABLE " + d.owner + "max_ids ( attr_max int, obje_max int, rema_max int, type_max int )", 5,
                 130))
    return;
  if (!ddsql_run("INSERT INTO " + d.owner + "max_ids ( attr_max, obje_max, rema_max, type_max ) VALUES ( 0, 0, 0, 0 )",
                 5, 131))
    return;
  struct st {
    const char *column, *into, *table, *max;
    int n;
  } const steps[] = {{"attr_id", "maxatt", "att", "attr_max", 132},
                     {"type_id", "maxtyp", "typ", "type_max", 135},
                     {"obje_id", "maxobj", "obj", "obje_max", 138},
                     {"rema_id", "maxrel", "rel ", "rema_max", 141}};
  for (const st &s : steps) {
    if (!ddsql_run(std::string("SELECT MAX(") + s.column + ") INTO " + s.into + " FROM " + d.owner + s.table, 0, s.n))
      return;
    const char *v = ddupx_gfld("retd", s.into);
    if (!v) return ddsqluerror(s.n + 1, 0);
    // A MAX over an empty table gives no value: no id given out yet, 0.
    const long m = *v ? std::strtol(v, nullptr, 10) : 0;
    if (!ddsql_run("UPDATE " + d.owner + "max_ids SET " + s.max + " = " + std::to_string(m), 0, s.n + 2)) return;
  }
  ddupx_commit();
}

}  // namespace

void ddsql_upgrade() {
  if (dd_db().kind == DBS_INFORMIX) upgradeInformix();
  else if (dd_db().kind == DBS_DB2) upgradeDb2();
  dd_db().sqlca.sqlcode = 0;
}
