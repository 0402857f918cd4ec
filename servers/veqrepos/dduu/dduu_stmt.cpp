// The dictionary statements: attributes, types, type attributes, type
// relations, the statistics of "dict_info" and the session table, each one
// statement or a short fixed group of statements through the SQL link.
//
// Every text value (names, data types, options, node names, session names)
// goes into a statement as a quoted literal with its quotes doubled
// (ddda_cpy_quote); numbers are written by the program.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "dd.h"
#include "veq/ups.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

std::string num(long n) { return std::to_string(n); }

std::string q(const std::string &text) { return ddda_cpy_quote(text); }

const std::string &own() { return dd_db().owner; }

bool field(const char *name, int n, int32_t &out) {
  if (ddsql_num(name, out)) return true;
  ddsqluerror(n, 0);
  return false;
}

// A text column: char columns come back padded with blanks.
bool text(const char *name, int n, std::string &out) {
  const char *v = ddupx_gfld("retd", name);
  if (!v) return ddsqluerror(n, 0), false;
  out = v;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return true;
}

// A new id from max_ids: raise the counter, select it.
// Both statements go in one request (ddsql_run_all).
bool nextId(const char *column, int nUpdate, int nSelect, int nField, int32_t &id) {
  if (!ddsql_run_all({{"UPDATE " + own() + "max_ids SET " + column + " = " + column + " + 1", 0, nUpdate},
                      {"SELECT " + std::string(column) + " FROM " + own() + "max_ids", 7, nSelect}}))
    return false;
  return field(column, nField, id);
}

// An UPDATE or DELETE that commits on success, in one request with its
// COMMIT.
void change(const std::string &stmt, int counter, int n) { ddsql_run_all({{stmt, counter, n, true}}, true); }

}  // namespace

bool ddsql_reader(int16_t &state, const std::string &cursor, const std::string &declare, const ddsql_cursor_nums &n,
                  bool closeBefore, bool commit) {
  dd_dbs &d = dd_db();
  if (state == 0) {
    ddupx_call(declare);
    ddsql_count(1);
    if (d.sqlca.sqlcode == 301) {
      // The SQL server refused it: the cursor is still open.
      if (closeBefore && !ddsql_run("CLOSE " + cursor, 0, n.close_before)) return false;
      if (!ddsql_run(declare, 1, n.redeclare)) return false;
    }
    if (d.sqlca.sqlcode != 0) return ddsqlerror(n.declare), false;
    if (!ddsql_run("OPEN " + cursor, 6, n.open)) return false;
    state = 1;
  }
  ddupx_call("FETCH " + cursor);
  ddsql_count(7);
  if (d.sqlca.sqlcode == 100) {
    if (!ddsql_run("CLOSE " + cursor, 0, n.close)) return false;
    state = 2;
    if (commit) ddupx_commit();
    return false;
  }
  if (d.sqlca.sqlcode != 0) return ddsqlerror(n.fetch), false;
  return true;
}

namespace {

// Fetches in a read's first request: few (most reads get a few rows); more
// per request while the rows go on.
constexpr std::size_t kFirstFetches = 6;

}  // namespace

std::vector<std::string> ddsql_read_first(const std::string &cursor, const std::string &declare) {
  std::vector<std::string> stmts{declare, "OPEN " + cursor};
  stmts.resize(2 + kFirstFetches, "FETCH " + cursor);
  return stmts;
}

void ddsql_read_all(int16_t &state, const std::string &cursor, const std::string &declare, const ddsql_cursor_nums &n,
                    std::vector<std::vector<std::pair<std::string, std::string>>> &rows, bool closeBefore,
                    bool commit, bool commit_ahead, const ddsql_step *before, const std::function<bool()> &took) {
  dd_dbs &d = dd_db();
  // A statement before the read goes in its first request only where a
  // failure after it sends ROLLBACK, which frees the cursor that request
  // declared and opened; elsewhere it goes alone, first.
  const bool rollbackSent = d.kind == DBS_NONE || d.kind == DBS_SQLBASE || d.kind == DBS_DB2;
  if (before && (state != 0 || !rollbackSent)) {
    if (!ddsql_run(before->stmt, before->counter, before->n, before->none_ok) || !took()) return;
    before = nullptr;
  }
  const std::size_t first = before ? 1 : 0;
  const std::string fetch = "FETCH " + cursor;
  // 0 reading, 1 at the end of the rows, 2 failed (reported).
  int end = 0;
  const auto fetched = [&] {
    ddsql_count(7);
    if (d.sqlca.sqlcode == 100) return end = 1, false;
    if (d.sqlca.sqlcode != 0) return ddsqlerror(n.fetch), end = 2, false;
    rows.push_back(d.last.retd);
    return true;
  };
  std::size_t fetches = kFirstFetches;
  std::vector<std::string> stmts;
  if (state == 0) {
    if (before) stmts.push_back(before->stmt);
    for (std::string &s : ddsql_read_first(cursor, declare)) stmts.push_back(std::move(s));
    bool refused = false;
    ddupx_call_each(stmts, [&](std::size_t at) {
      if (at < first) {
        if (!ddsql_ran(before->counter, before->n, before->none_ok) || !took()) return end = 2, false;
        return true;
      }
      const std::size_t i = at - first;
      if (i == 0) {
        ddsql_count(1);
        if (d.sqlca.sqlcode == 301) return refused = true, false;
        if (d.sqlca.sqlcode != 0) return ddsqlerror(n.declare), end = 2, false;
        return true;
      }
      if (i == 1) {
        if (!ddsql_ran(6, n.open)) return end = 2, false;
        state = 1;
        return true;
      }
      return fetched();
    });
    if (refused) {
      // The SQL server refused it: the cursor is still open.
      if (closeBefore && !ddsql_run("CLOSE " + cursor, 0, n.close_before)) return;
      if (!ddsql_run(declare, 1, n.redeclare)) return;
      if (!ddsql_run("OPEN " + cursor, 6, n.open)) return;
      state = 1;
    }
  }
  if (end == 2) return;
  while (end == 0) {
    fetches = std::min<std::size_t>(fetches * 4, 200);
    stmts.assign(fetches, fetch);
    ddupx_call_each(stmts, [&](std::size_t) { return fetched(); });
  }
  if (end == 2) return;
  std::size_t closed = 0;
  ddsql_run_all({{"CLOSE " + cursor, 0, n.close}}, commit, &closed, commit_ahead);
  if (closed == 1) state = 2;
}

void ddsql_read_all(int16_t &state, const std::string &cursor, const std::string &declare, const ddsql_cursor_nums &n,
                    std::vector<std::vector<std::pair<std::string, std::string>>> &rows, bool closeBefore,
                    bool commit, bool commit_ahead) {
  ddsql_read_all(state, cursor, declare, n, rows, closeBefore, commit, commit_ahead, nullptr, {});
}

// --- attributes -----------------------------------------------------------------

void ddsql005(int16_t &state, ddat_rec &a) {
  if (!ddsql_reader(state, "cursor001", "DECLARE cursor001 CURSOR FOR SELECT attr_id, attr_name, datatype, attr_opt FROM " +
                                          own() + "att",
                  {500, 504, 505, 501, 503, 502}))
    return;
  if (!field("attr_id", 504, a.id) || !text("attr_name", 505, a.name) || !text("datatype", 506, a.datatype) ||
      !text("attr_opt", 507, a.option))
    return;
  ddda_chk_attr(a);
}

void ddsql006(ddat_rec &a) {
  ddda_chk_attr(a);
  if (failed()) return;
  const std::string values = q(a.name) + ", " + q(a.datatype) + ", " + q(a.option) + " )";
  if (dd_db().kind == DBS_INFORMIX) {
    if (!ddsql_run("INSERT INTO att ( attr_id, attr_name, datatype, attr_opt ) VALUES ( 0, " + values, 8, 600)) return;
    a.id = dd_db().sqlca.sqlerrd1;
  } else {
    int32_t id = 0;
    if (!nextId("attr_max", 601, 602, 603, id)) return;
    // The row and the COMMIT in one request; the id is the attribute's once
    // the row is stored, also when the COMMIT fails.
    std::size_t stored = 0;
    ddsql_run_all({{"INSERT INTO " + own() + "att ( attr_id, attr_name, datatype, attr_opt ) VALUES ( " + num(id) +
                        ", " + values,
                    8, 604}},
                  true, &stored);
    if (stored == 1) a.id = id;
    return;
  }
  ddupx_commit();
}

void ddsql007(int32_t id, const std::string &name, const std::string &datatype, const std::string &option) {
  change("UPDATE " + own() + "att SET attr_name = " + q(name) + ", datatype  = " + q(datatype) +
             ", attr_opt  = " + q(option) + " WHERE attr_id = " + num(id),
         10, 700);
}

void ddsql008(int32_t id) { change("DELETE FROM " + own() + "att WHERE attr_id = " + num(id), 9, 800); }

// --- types ----------------------------------------------------------------------

void ddsql009(int16_t &state, int32_t &type_id, std::string &type_name) {
  if (!ddsql_reader(state, "cursor001", "DECLARE cursor001 CURSOR FOR SELECT type_id, type_name FROM " + own() + "typ",
                  {902, 900, 901, 903, 905, 904}, dd_db().kind != DBS_DB2))
    return;
  if (field("type_id", 906, type_id)) text("type_name", 907, type_name);
}

void ddsql010(int32_t &type_id, const std::string &type_name) {
  const dd_dbs &d = dd_db();
  int32_t id = 0;
  if (d.kind == DBS_INFORMIX) {
    if (!ddsql_run("INSERT INTO typ ( type_id, type_name ) VALUES ( 0 , " + q(type_name) + " )", 8, 1000)) return;
    id = d.sqlca.sqlerrd1;
  } else {
    if (!nextId("type_max", 1001, 1002, 1003, id)) return;
    if (!ddsql_run("INSERT INTO " + own() + "typ ( type_id, type_name ) VALUES ( " + num(id) + " , " + q(type_name) +
                       " )",
                   8, 1004))
      return;
  }
  ddupx_commit();
  if (failed()) return;
  const char *col = d.kind == DBS_VBX || d.kind == DBS_ODBC ? "integer" : "int";
  const std::string table = own() + "o" + num(id);
  if (!ddsql_run("CREATE TABLE " + table + " ( obje_id " + col + " )", 4, 1005)) return;
  ddupx_commit();
  if (failed()) return;
  if (!ddsql_run("CREATE UNIQUE INDEX ix_o" + num(id) + " ON " + table + " ( obje_id )", 5, 1006)) return;
  ddupx_commit();
  if (failed()) return;
  ddupx_commit();
  type_id = id;
}

void ddsql011(int32_t type_id, const std::string &name) {
  change("UPDATE " + own() + "typ SET type_name = " + q(name) + " WHERE type_id = " + num(type_id), 10, 1100);
}

void ddsql012(int32_t type_id) {
  const dd_dbs &d = dd_db();
  const std::string id = num(type_id);
  const std::string o = own();
  if (!ddsql_run("DELETE FROM " + o + "typ WHERE type_id = " + id, 9, 1200, true) ||
      !ddsql_run("DELETE FROM " + o + "tyt WHERE otype = " + id, 9, 1201, true) ||
      !ddsql_run("DELETE FROM " + o + "tyt WHERE stype = " + id, 9, 1202, true) ||
      !ddsql_run("DELETE FROM " + o + "tat WHERE type_id = " + id, 9, 1203, true))
    return;
  const bool forUpdateOf = d.kind == DBS_DB2 || d.kind == DBS_SQLSERVER || d.kind == DBS_VBX || d.kind == DBS_ODBC;
  const std::string declare = "DECLARE cursor001 CURSOR FOR SELECT type_id, obje_id FROM " + o + "obj WHERE type_id = " +
                              id + (forUpdateOf ? " FOR UPDATE OF obje_id, type_id, obje_name" : " FOR UPDATE");
  ddupx_call(declare);
  ddsql_count(1);
  if (d.sqlca.sqlcode == 301) {
    if (!ddsql_run("CLOSE cursor001", 0, 1204) || !ddsql_run(declare, 1, 1205)) return;
  }
  if (d.sqlca.sqlcode != 0) return ddsqlerror(1206);
  if (!ddsql_run("OPEN cursor001", 6, 1207)) return;
  for (;;) {
    ddupx_call("FETCH cursor001");
    ddsql_count(7);
    if (d.sqlca.sqlcode == 100) break;
    if (d.sqlca.sqlcode != 0) return ddsqlerror(1208);
    int32_t obje = 0;
    if (!field("obje_id", 1209, obje)) return;
    const std::string ob = num(obje);
    if (!ddsql_run("DELETE FROM " + o + "rel WHERE obje_id = " + ob, 9, 1210, true) ||
        !ddsql_run("DELETE FROM " + o + "rem WHERE obje_id = " + ob, 9, 1211, true) ||
        !ddsql_run("DELETE FROM " + o + "rel WHERE subj_id = " + ob, 9, 1212, true) ||
        !ddsql_run("DELETE FROM " + o + "rem WHERE subj_id = " + ob, 9, 1213, true) ||
        !ddsql_run("DELETE FROM " + o + "ovl WHERE obje_id = " + ob, 9, 1214, true) ||
        !ddsql_run("DELETE FROM " + o + "obj WHERE CURRENT OF cursor001", 9, 1215, true))
      return;
  }
  if (!ddsql_run("CLOSE cursor001", 0, 1216)) return;
  ddupx_commit();
  if (failed()) return;
  if (!ddsql_run("DROP TABLE " + o + "o" + id, 4, 1217)) return;
  ddupx_commit();
  if (failed()) return;
  ddupx_commit();
}

// --- type attributes and type relations ------------------------------------

void ddsql013(int16_t &state, int32_t &type_id, int16_t &seq, int32_t &attr_id) {
  if (!ddsql_reader(state, "cursor001", "DECLARE cursor001 CURSOR FOR SELECT type_id, seq, attr_id FROM " + own() + "tat",
                  {1302, 1300, 1301, 1303, 1305, 1304}))
    return;
  int32_t s = 0;
  if (field("type_id", 1306, type_id) && field("seq", 1307, s) && field("attr_id", 1308, attr_id))
    seq = static_cast<int16_t>(s);
}

void ddsql014_steps(int32_t type_id, int16_t seq, int32_t attr_id, std::vector<ddsql_step> &steps) {
  steps.push_back({"INSERT INTO " + own() + "tat ( attr_id, seq, type_id ) VALUES ( " + num(attr_id) + ", " + num(seq) +
                       ", " + num(type_id) + " )",
                   8, 1400});
  steps.push_back({"COMMIT", 0, 0, false, true});
}

void ddsql014(int32_t type_id, int16_t seq, int32_t attr_id) {
  std::vector<ddsql_step> steps;
  ddsql014_steps(type_id, seq, attr_id, steps);
  ddsql_run_all(steps);
}

ddsql_step ddsql015_step(int32_t type_id) {
  return {"DELETE FROM " + own() + "tat WHERE type_id = " + num(type_id), 9, 1500, true};
}

void ddsql015(int32_t type_id) {
  dd_dbs &d = dd_db();
  ddupx_call(ddsql015_step(type_id).stmt);
  ddsql_count(9);
  // On DB2/2 a type without type attributes is no failure, and there is
  // nothing to commit.
  if (d.kind == DBS_DB2 && d.sqlca.sqlcode == 100) {
    d.sqlca.sqlcode = 0;
    return;
  }
  if (d.sqlca.sqlcode != 0) return ddsqlerror(1500);
  ddupx_commit();
}

void ddsql016(int16_t &state, int32_t &otype, int32_t &stype) {
  if (!ddsql_reader(state, "cursor001", "DECLARE cursor001 CURSOR FOR SELECT otype, stype FROM " + own() + "tyt",
                  {1602, 1600, 1601, 1603, 1605, 1604}))
    return;
  if (field("otype", 1606, otype)) field("stype", 1607, stype);
}

void ddsql017(int32_t otype, int32_t stype) {
  ddsql_run("INSERT INTO " + own() + "tyt ( otype, stype ) VALUES ( " + num(otype) + ", " + num(stype) + " )", 8, 1700);
}

void ddsql018(int32_t otype) { ddsql_run("DELETE FROM " + own() + "tyt WHERE otype = " + num(otype) + " ", 9, 1800, true); }

void ddsql021(int32_t otype, int32_t stype) {
  const std::string where = " WHERE obje_id IN ( SELECT obje_id FROM " + own() + "obj WHERE type_id = " + num(otype) +
                            " ) AND subj_id IN ( SELECT obje_id FROM " + own() + "obj WHERE type_id = " + num(stype) +
                            " )";
  if (ddsql_run("DELETE FROM " + own() + "rem" + where, 9, 2100, true) &&
      ddsql_run("DELETE FROM " + own() + "rel" + where, 9, 2101, true))
    ddupx_commit();
}

// --- statistics -------------------------------------------------------------------

void ddsql022(int16_t &types, int16_t &attrs, int16_t &tatts, int16_t &trels) {
  int16_t *out[] = {&types, &attrs, &tatts, &trels};
  const char *tables[] = {"typ", "att", "tat", "tyt"};
  for (int i = 0; i < 4; ++i) {
    if (!ddsql_run("SELECT count(*) INTO cnt FROM " + own() + tables[i], 7, 2200 + 2 * i)) return;
    int32_t n = 0;
    if (!field("cnt", 2201 + 2 * i, n)) return;
    *out[i] = static_cast<int16_t>(n);
  }
  ddupx_commit();
}

void ddsql022obj(std::vector<ddty_stat> &entries) {
  struct pass {
    const char *cursor;
    std::string select;
    const char *idField;
    int base;
    int32_t ddty_stat::*count;
  };
  const std::string o = own();
  const pass passes[] = {
      {"cursor022", "SELECT type_id, obje_id FROM " + o + "obj", "obje_id", 2208, &ddty_stat::objects},
      {"cursor022down", "SELECT o.type_id, r.obje_id FROM " + o + "obj o, " + o + "rel r WHERE o.obje_id = r.obje_id",
       "obje_id", 2216, &ddty_stat::rel_from},
      {"cursor022up", "SELECT type_id, subj_id FROM " + o + "obj o, " + o + "rel r WHERE o.obje_id = r.subj_id",
       "subj_id", 2224, &ddty_stat::rel_to},
  };
  for (const pass &p : passes) {
    const int b = p.base;
    const ddsql_cursor_nums n{b + 2, b, b + 1, b + 3, b + 4, b + 7};
    const std::string cursor = p.cursor;
    // The reader commits at the end of its rows; the passes run one by one.
    int16_t state = 0;
    for (;;) {
      if (!ddsql_reader(state, cursor, "DECLARE " + cursor + " CURSOR FOR " + p.select, n)) break;
      int32_t type = 0, id = 0;
      if (!field("type_id", b + 5, type) || !field(p.idField, b + 6, id)) return;
      // A row of a type without an entry (a type made since the entries
      // were filled) is passed over.
      for (ddty_stat &e : entries)
        if (e.type_id == type) {
          ++(e.*p.count);
          break;
        }
    }
    if (failed()) return;
  }
  ddupx_commit();
}

// --- sessions ---------------------------------------------------------------------

void ddsql032(int16_t &state, ddse_rec &row, int32_t obje_id) {
  std::string declare = "DECLARE cursor001 CURSOR FOR SELECT * FROM " + own() + "sess";
  if (obje_id != 0) declare += " WHERE obje_id = " + num(obje_id);
  if (!ddsql_reader(state, "cursor001", declare, {3203, 3201, 3202, 3204, 3206, 3205})) return;
  int32_t sl = 0;
  if (!field("sess_id", 3207, row.number) || !text("node_name", 3208, row.node) || !field("st_time", 3209, row.start) ||
      !field("ol_time", 3209, row.sl_time) || !field("dl_time", 3209, row.dl_time) || !field("obje_id", 3210, sl) ||
      !text("user_id", 3210, row.name) || !text("oper_id", 3211, row.sl_text))
    return;
  row.sl_obje = sl;
  // A text whose first character is a blank is empty.
  if (!row.name.empty() && row.name[0] == ' ') row.name.clear();
  if (!row.sl_text.empty() && row.sl_text[0] == ' ') row.sl_text.clear();
  if (dd_is_server()) {
    row.uid = static_cast<uint32_t>(veq_guid());
    row.gid = static_cast<uint32_t>(veq_ggid());
    row.pid = veq_gpid();
  } else {
    row.uid = static_cast<uint32_t>(ddos_uid());
    row.gid = static_cast<uint32_t>(ddos_gid());
    row.pid = ddos_pid();
  }
}

void ddsql033(const ddse_rec &s) {
  // Once this process has a row of its own, a clean-up of its node's rows
  // would remove its own live sessions: older rows are then left.
  if (ddsql_run("INSERT INTO " + own() +
                    "sess ( sess_id, node_name, st_time, obje_id, ol_time, dl_time, user_id, oper_id ) VALUES ( " +
                    num(s.number) + ", " + q(s.node) + ", " + num(s.start) + ", " + num(s.sl_obje) + ", " +
                    num(s.sl_time) + ", " + num(s.dl_time) + ", " + q(s.name) + ", " + q(s.sl_text) + " )",
                8, 3300)) {
    dd_db().clean_sess = 1;
    ddupx_commit();
  }
}

void ddsql034(const ddse_rec &s) {
  change("UPDATE " + own() + "sess SET st_time = " + num(s.start) + ", obje_id = " + num(s.sl_obje) +
             ", ol_time = " + num(s.sl_time) + ", dl_time = " + num(s.dl_time) + ", user_id = " + q(s.name) +
             ", oper_id = " + q(s.sl_text) + " WHERE sess_id = " + num(s.number) + " AND node_name = " + q(s.node),
         10, 3400);
}

void ddsql035(const ddse_rec &s) {
  change("DELETE FROM " + own() + "sess WHERE sess_id = " + num(s.number) + " AND node_name = " + q(s.node), 9, 3500);
}

void ddsql038(int32_t obje_id, int16_t &count) {
  const dd_context &c = dd_ctx();
  const std::string where = obje_id == 0 ? "node_name <> " + q(c.current ? c.current->node : c.templ.node)
                                         : "obje_id = " + num(obje_id);
  if (!ddsql_run("SELECT count(*) INTO cnt FROM " + own() + "sess WHERE " + where, 7, 3800)) return;
  int32_t n = 0;
  if (field("cnt", 3801, n)) count = static_cast<int16_t>(n);
}

void ddsql039(int32_t obje_id, int16_t &count) {
  const dd_context &c = dd_ctx();
  const int32_t number = c.current ? c.current->number : 0;
  const std::string &node = c.current ? c.current->node : c.templ.node;
  if (!ddsql_run("SELECT count(*) INTO cnt FROM " + own() + "sess WHERE obje_id = " + num(obje_id) +
                     " AND (sess_id <> " + num(number) + " OR node_name <> " + q(node) + ")",
                 7, 3900))
    return;
  int32_t n = 0;
  if (field("cnt", 3901, n)) count = static_cast<int16_t>(n);
}

void ddsql040(const ddse_rec &s) {
  dd_dbs &d = dd_db();
  if (d.clean_sess) return;
  // Only rows that started before this host's last boot are certainly gone:
  // a later row may be a live session of another repository process that
  // serves a client of this node.
  change("DELETE FROM " + own() + "sess WHERE node_name = " + q(s.node) + " AND st_time < " + num(ddos_boot_time()), 10,
         4000);
  if (!failed()) d.clean_sess = 1;
}

void ddsql_sess_top(int32_t &top) {
  if (!ddsql_run("SELECT max(sess_id) INTO cnt FROM " + own() + "sess", 7, 4010)) return;
  // No row at all: the maximum is null and reads as 0.
  int32_t n = 0;
  if (field("cnt", 4011, n)) top = n;
}
