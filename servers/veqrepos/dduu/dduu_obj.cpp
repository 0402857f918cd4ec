// Object statements: the lookups of an object by id and by type and name,
// the store of an object with its column values, lines and relations, the
// read of its values and relations, its delete and rename, the listing of
// a type's objects with a selection, and the cross-reference closure.
//
// Tables: obj (id, type, name), the type's object table "o" + type id
// (one column "a" + attribute id per column attribute), ovl (the lines of
// line attributes, pieces ending in '~' per line), rel (one row per
// relation with the comment's first character as remark) and rem (the
// comment with a closing '~' in pieces of 128 characters).
//
// A text value reaches a statement only as a quoted literal (ddda_cpy_quote);
// numbers and dates go in unquoted only as plain decimal numbers (the value
// check passed them, and anything else becomes null).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dd.h"

namespace {

using row = std::vector<std::pair<std::string, std::string>>;

bool failed() { return dd_ctx().e.err != 0; }

std::string num(long n) { return std::to_string(n); }

std::string q(const std::string &text) { return ddda_cpy_quote(text); }

const std::string &own() { return dd_db().owner; }

int32_t dialect() { return dd_db().kind; }

// A called function failed: this step's number in D2.
void step(int n) { dd_ctx().e.D2 = static_cast<int16_t>(n); }

const std::string *fieldOf(const row &r, const std::string &name) {
  for (const auto &kv : r)
    if (kv.first == name) return &kv.second;
  return nullptr;
}

bool numField(const row &r, const char *name, int n, int32_t &out) {
  const std::string *v = fieldOf(r, name);
  if (!v) return ddsqluerror(n, 0), false;
  out = static_cast<int32_t>(std::strtol(v->c_str(), nullptr, 10));
  return true;
}

// A text column; char columns come back padded with blanks.
bool textField(const row &r, const char *name, int n, std::string &out) {
  const std::string *v = fieldOf(r, name);
  if (!v) return ddsqluerror(n, 0), false;
  out = *v;
  return true;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A plain decimal number without a leading '+'; empty for anything else.
std::string plainNumber(const std::string &v) {
  std::size_t i = !v.empty() && (v[0] == '+' || v[0] == '-') ? 1 : 0;
  if (i >= v.size()) return "";
  for (std::size_t j = i; j < v.size(); ++j)
    if (v[j] < '0' || v[j] > '9') return "";
  return v[0] == '+' ? v.substr(1) : v;
}

bool dateClass(int cls) { return cls == 5 || cls == 6; }

// The literal of a column value of a class: null when there is nothing to
// store.
std::string literal(const std::string &v, int cls) {
  if (cls == 6 || cls == 5) {
    const int32_t d = ddda_date_of(v);
    return d == 0 ? "null" : num(d);
  }
  if (cls == 2) {
    const std::string n = plainNumber(v);
    return n.empty() ? "null" : n;
  }
  return v.empty() ? "null" : q(v);
}

// The request's day at 00:00:00 as a date value.
int32_t requestDay() {
  ddos_convert_time(dd_ctx().cmd_time);
  ddos_date &p = ddos_parts();
  p.hour = p.minute = p.second = 0;
  return ddos_convert_timestamp();
}

// A new id from a counter of max_ids, kept with the statements in `p`:
// known after its flush (and then in `*target`, when given); the statements
// kept after it may hold it.
ddsql_val nextId(ddsql_pending &p, const char *column, int nUpdate, int nField, int32_t *target = nullptr) {
  p.add("UPDATE " + own() + "max_ids SET " + column + " = " + column + " + 1", 10, nUpdate);
  return p.gives("SELECT " + std::string(column) + " FROM " + own() + "max_ids", 7, nUpdate, column, nField, target);
}

// Reads every row of a cursor without the commit at its end; false on an
// error (reported).
bool readRows(const std::string &cursor, const std::string &select, const ddsql_cursor_nums &n,
              std::vector<row> &rows, bool commit_ahead = false) {
  const std::string declare = "DECLARE " + cursor + " CURSOR FOR " + select;
  int16_t state = 0;
  ddsql_read_all(state, cursor, declare, n, rows, true, false, commit_ahead);
  return state == 2;
}

// The rem rows of a comment: line feeds as '~', a closing '~', in pieces of
// 128 characters (a comment of a multiple of 128 characters gets the '~' in
// a row of its own).
std::vector<std::string> commentPieces(const std::string &comment) {
  std::string all = comment;
  for (char &ch : all)
    if (ch == '\n') ch = '~';
  all += '~';
  std::vector<std::string> out;
  for (std::size_t at = 0; at < all.size(); at += 128) out.push_back(all.substr(at, 128));
  return out;
}

// The relations of a stored object after the statements kept in `p`;
// their statements are kept too.
bool storeRelations(const ddob_rec &o, const ddob_rels &rels, ddsql_pending &p) {
  std::vector<const ddob_rel *> todo;
  if (rels.mode == 1) {
    p.add(ddsql_text("DELETE FROM " + own() + "rem WHERE obje_id = ") << p.val(o.id), 9, 2508, true);
    p.add(ddsql_text("DELETE FROM " + own() + "rel WHERE obje_id = ") << p.val(o.id), 9, 2509, true);
    for (const ddob_rel &r : rels.list) todo.push_back(&r);
  } else {
    if (!p.flush()) return false;
    ddob_rels old;
    ddsql029(o.id, '-', old);
    if (failed()) return step(2510), false;
    for (const ddob_rel &r : rels.list) {
      const bool known = std::any_of(old.list.begin(), old.list.end(), [&](const ddob_rel &e) { return e.obj == r.obj; });
      if (!known) todo.push_back(&r);
    }
  }
  for (const ddob_rel *r : todo) {
    std::string remark;
    if (!r->comment.empty()) remark = r->comment[0] == '\n' ? "~" : r->comment.substr(0, 1);
    // (An object related to itself whose id is being given is not new.)
    if (r->obj->id == 0 && p.val(r->obj->id).slot < 0) {
      if (!p.flush()) return false;
      const ddty_rec *t = ddty_id_lookup(r->obj->type_id);
      static const std::list<ddta_rec> none;
      ddsql025(*r->obj, nullptr, nullptr, nullptr, t ? t->tatt : none);
      if (failed()) return step(2511), false;
    }
    ddsql_val rema;
    ddsql_text tail;
    tail << p.val(o.id) << ", " << p.val(r->obj->id) << ", " + q(remark) + " )";
    if (dialect() == DBS_INFORMIX) {
      p.add(ddsql_text("INSERT INTO rel ( rema_id, obje_id, subj_id, remark ) VALUES ( 0, ") << tail, 8, 2512);
      if (!p.flush()) return false;
      rema.value = dd_db().sqlca.sqlerrd1;
    } else {
      rema = nextId(p, "rema_max", 2513, 2514);
      p.add(ddsql_text("INSERT INTO " + own() + "rel ( rema_id, obje_id, subj_id, remark ) VALUES ( ") << rema << ", "
                                                                                                      << tail,
            8, 2516);
    }
    if (remark.empty()) continue;
    long seq = 0;
    for (const std::string &piece : commentPieces(r->comment))
      p.add(ddsql_text("INSERT INTO " + own() + "rem ( rema_id, obje_id, subj_id, seq, txt ) VALUES ( ")
                << rema << ", " << p.val(o.id) << ", " << p.val(r->obj->id) << ", " + num(++seq) + ", " + q(piece) + " )",
            8, 2517);
  }
  return true;
}

// Collects the ids related to the list's first id, level by level, along
// relations to it (up) or from it (down).
void collect(int32_t id, int levels, bool up, std::vector<int32_t> &ids, bool &cycle) {
  ids.assign(1, id);
  cycle = false;
  std::size_t from = 0;
  for (int level = 0; level < levels; ++level) {
    const std::size_t to = ids.size();
    for (std::size_t i = from; i < to; ++i) {
      std::vector<row> rows;
      const std::string select = "SELECT obje_id, subj_id FROM " + own() + "rel WHERE " +
                                 (up ? "subj_id = " : "obje_id = ") + num(ids[i]);
      if (!readRows("cursor030", select,
                    up ? ddsql_cursor_nums{3004, 3010, 3011, 3000, 3001, 3006}
                       : ddsql_cursor_nums{3012, 3010, 3011, 3013, 3014, 3016},
                    rows))
        return;
      for (const row &r : rows) {
        int32_t other = 0;
        if (!numField(r, up ? "obje_id" : "subj_id", up ? 3001 : 3015, other)) return;
        if (other == ids[0]) cycle = true;
        if (std::find(ids.begin(), ids.end(), other) == ids.end()) ids.push_back(other);
      }
    }
    from = to;
  }
  ddupx_commit();
}

}  // namespace

std::string ddda_date_text(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
  return out;
}

const char *ddsql_operator(int op) {
  static const char *const kSql[] = {"IS NOT NULL", "IS NULL", "LIKE", "NOT LIKE", "=", "!=", ">", "<=", "<", ">="};
  if (op < 0 || op > 9) return "";
  if (op == 5 && (dialect() == DBS_DB2 || dialect() == DBS_VBX || dialect() == DBS_ODBC)) return "<>";
  return kSql[op];
}

std::string ddsql023_stmt(int32_t obje_id) {
  return "SELECT obje_id, type_id, obje_name FROM " + own() + "obj WHERE obje_id = " + num(obje_id);
}

void ddsql023(int32_t obje_id, int32_t &type_id, std::string &name) {
  dd_dbs &d = dd_db();
  if (d.kind == DBS_DB2 || d.kind == DBS_SQLBASE) d.begin_work = 1;
  ddupx_call(ddsql023_stmt(obje_id));
  if (d.sqlca.sqlcode == 100) {
    type_id = 0;
    return;
  }
  if (d.sqlca.sqlcode != 0) return ddsqlerror(2300);
  const row r = d.last.retd;
  if (numField(r, "type_id", 2301, type_id) && textField(r, "obje_name", 2302, name)) name = trimRight(name);
}

std::string ddsql024_stmt(int32_t type_id, const std::string &name) {
  return "select obje_id, type_id, obje_name from " + own() + "obj where type_id = " + num(type_id) +
         " AND obje_name = " + q(name);
}

void ddsql024(int32_t &obje_id, int32_t type_id, const std::string &name) {
  dd_dbs &d = dd_db();
  if (d.kind == DBS_DB2 || d.kind == DBS_SQLBASE) d.begin_work = 1;
  ddupx_call(ddsql024_stmt(type_id, name));
  if (d.sqlca.sqlcode == 100) {
    obje_id = 0;
    return;
  }
  if (d.sqlca.sqlcode != 0) return ddsqlerror(2400);
  numField(d.last.retd, "obje_id", 2401, obje_id);
}

namespace {

// ddsql025 with its statements kept in `p` until a result is needed.
void store(ddob_rec &o, const ddob_attrs *attrs, const ddob_values *values, const ddob_rels *rels,
           const std::list<ddta_rec> &tatt, ddsql_pending &p) {
  if (o.id == 0) {
    if (dialect() == DBS_INFORMIX) {
      p.add("INSERT INTO obj ( obje_id, type_id, obje_name) VALUES ( 0, " + num(o.type_id) + ", " + q(o.name) + " )", 8,
            2500);
      if (!p.flush()) return;
      o.id = dd_db().sqlca.sqlerrd1;
    } else {
      // The id is the object's once its SELECT has answered.
      nextId(p, "obje_max", 2501, 2502, &o.id);
      p.add(ddsql_text("INSERT INTO " + own() + "obj ( obje_id, type_id, obje_name) VALUES ( ")
                << p.val(o.id) << ", " + num(o.type_id) + ", " + q(o.name) + " )",
            8, 2503);
    }
    p.add(ddsql_text("INSERT INTO " + own() + "o" + num(o.type_id) + " ( obje_id ) VALUES ( ") << p.val(o.id) << " )", 8,
          2504);
  }
  const ddsql_val id = p.val(o.id);
  std::string set;
  const auto append = [&set](int32_t attr, const std::string &value) {
    set += (set.empty() ? " a" : ", a") + num(attr) + " = " + value;
  };
  if (attrs && values)
    for (std::size_t i = 0; i < attrs->size() && i < values->size(); ++i) {
      const ddat_rec &a = *(*attrs)[i];
      if (a.cls != 4 && a.cls != 5) append(a.id, literal((*values)[i], a.cls));
    }
  bool day = false;
  int32_t today = 0;
  for (const ddta_rec &e : tatt)
    if (e.attr->cls == 5) {
      if (!day) today = requestDay(), day = true;
      append(e.attr->id, num(today));
    }
  if (!set.empty())
    p.add(ddsql_text("UPDATE " + own() + "o" + num(o.type_id) + " SET" + set + " WHERE obje_id = ") << id, 10, 2505, true);
  if (attrs && values)
    for (std::size_t i = 0; i < attrs->size() && i < values->size(); ++i) {
      const ddat_rec &a = *(*attrs)[i];
      if (a.cls != 4) continue;
      p.add(ddsql_text("DELETE FROM " + own() + "ovl WHERE obje_id = ") << id << " AND attr_id = " + num(a.id) + " AND seq > 0",
            9, 2506, true);
      const std::string &v = (*values)[i];
      const char *cursor = v.c_str();
      long seq = 0;
      do {
        const std::string piece = v.empty() ? "~" : ddda_cpy(cursor);
        p.add(ddsql_text("INSERT INTO " + own() + "ovl ( obje_id, attr_id, seq, txt ) VALUES ( ")
                  << id << ", " + num(a.id) + ", " + num(++seq) + ", " + q(piece) + " )",
              8, 2507);
      } while (*cursor);
    }
  if (rels) storeRelations(o, *rels, p);
}

}  // namespace

void ddsql025(ddob_rec &o, const ddob_attrs *attrs, const ddob_values *values, const ddob_rels *rels,
              const std::list<ddta_rec> &tatt, bool commit_ahead) {
  ddsql_pending p;
  store(o, attrs, values, rels, tatt, p);
  // After a failure nothing is kept.
  p.flush(false, commit_ahead && !failed());
}

std::vector<ddsql_text> ddsql025_ahead(const ddob_rec &o, const ddob_attrs &attrs, const ddob_values &values,
                                       const ddob_rels &rels, const std::vector<std::size_t> &rel_from,
                                       const std::list<ddta_rec> &tatt, std::size_t first) {
  if (o.id != 0 || rels.mode != 1 || rel_from.size() != rels.list.size() || dialect() == DBS_INFORMIX) return {};
  ddob_rec dry = o;
  ddsql_pending p;
  p.set_dry();
  // The relations' ids, by slot: the lookup that gives each.
  std::vector<std::pair<int, std::size_t>> outside;
  for (std::size_t k = 0; k < rels.list.size(); ++k) {
    const ddob_rel &r = rels.list[k];
    if (!r.obj || r.obj == &o || r.obj->id != 0 || rel_from[k] >= first) return {};
    outside.emplace_back(p.outside(&r.obj->id).slot, rel_from[k]);
  }
  store(dry, &attrs, &values, &rels, tatt, p);
  if (p.flushed() || failed()) return {};
  const std::vector<ddsql_step> &steps = p.steps();
  std::vector<ddsql_text> out;
  for (const ddsql_step &s : steps) {
    ddsql_text t(s.stmt);
    // As ddsql_run_all marks it.
    t.none = s.none_ok && dialect() == DBS_DB2;
    for (const ddsql_hole &h : s.holes) {
      ddsql_take take;
      take.at = h.at;
      const auto giver = std::find_if(steps.begin(), steps.end(), [&h](const ddsql_step &g) { return g.gives == h.slot; });
      const auto rel = std::find_if(outside.begin(), outside.end(), [&h](const auto &e) { return e.first == h.slot; });
      if (giver != steps.end()) {
        take.from = first + static_cast<std::size_t>(giver - steps.begin());
        take.field = giver->gives_field;
      } else if (rel != outside.end()) {
        take.from = rel->second;
        take.field = "obje_id";
        take.non_zero = true;
      } else {
        return {};
      }
      t.takes.push_back(std::move(take));
    }
    // Nothing of the store runs unless every relation's object was found
    // with an id other than 0: the put then stores such an object in the
    // middle of the store, which sends it all in its turn.
    if (out.empty())
      for (const auto &rel : outside) {
        ddsql_take need;
        need.from = rel.second;
        need.field = "obje_id";
        need.non_zero = true;
        need.written = false;
        t.takes.push_back(std::move(need));
      }
    out.push_back(std::move(t));
  }
  out.emplace_back("COMMIT");
  return out;
}

namespace {

const char *const kLineCursor = "cursor_ovl";

bool hasLines(const ddob_attrs &attrs) {
  return std::any_of(attrs.begin(), attrs.end(), [](const ddat_rec *a) { return a->cls == 4; });
}

// ddsql027's read of the object-table row and the declaration of its lines'
// cursor.
ddsql_text rowSelect(int32_t type_id, const ddsql_val &id) {
  return ddsql_text("SELECT * FROM " + own() + "o" + num(type_id) + " WHERE obje_id = ") << id;
}

ddsql_text linesDeclare(const ddsql_val &id) {
  return ddsql_text("DECLARE " + std::string(kLineCursor) + " CURSOR FOR SELECT obje_id, attr_id, seq, txt FROM " +
                    own() + "ovl WHERE obje_id = ")
         << id << " AND attr_id > 0 AND seq > 0 ORDER BY attr_id, seq";
}

}  // namespace

std::vector<ddsql_text> ddsql027_first(int32_t type_id, const ddob_attrs &attrs, bool commit_ahead) {
  const ddsql_val id{0, 0};
  std::vector<ddsql_text> out{rowSelect(type_id, id)};
  if (!hasLines(attrs)) {
    if (commit_ahead) out.emplace_back("COMMIT");
    return out;
  }
  const ddsql_text declare = linesDeclare(id);
  for (std::string &s : ddsql_read_first(kLineCursor, declare.text)) {
    out.emplace_back(std::move(s));
    if (out.size() == 2) out.back().holes = declare.holes;
  }
  // The cursor's CLOSE (and the COMMIT) follow the FETCH that finds the
  // rows' end, in the same request; when the FETCHes sent find rows to the
  // last, the read goes on in its turn.
  const std::size_t close = out.size();
  // The FETCHes: after the row's SELECT, the DECLARE and the OPEN.
  for (std::size_t i = 3; i < close; ++i) out[i].rows_end = close;
  out.emplace_back("CLOSE " + std::string(kLineCursor));
  if (commit_ahead) out.emplace_back("COMMIT");
  return out;
}

void ddsql027(const ddob_rec &o, const ddob_attrs &attrs, ddob_values &values, ddob_rels *rels, char direction,
              bool commit_ahead) {
  dd_dbs &d = dd_db();
  values.assign(attrs.size(), std::string());
  const bool lines = hasLines(attrs);
  const bool last = commit_ahead && !(rels && (direction == '+' || direction == '-'));
  const auto position = [&attrs](int32_t id) -> long {
    for (std::size_t i = 0; i < attrs.size(); ++i)
      if (attrs[i]->id == id) return static_cast<long>(i);
    return -1;
  };
  // The column values of the object-table row in the last reply.
  const auto columns = [&]() -> bool {
    const row r = d.last.retd;
    for (const auto &kv : r) {
      const std::string &name = kv.first;
      if (name.size() < 2) continue;
      char *end = nullptr;
      const long id = std::strtol(name.c_str() + 1, &end, 10);
      if (*end || end == name.c_str() + 1) continue;
      const long at = position(static_cast<int32_t>(id));
      if (at < 0) return ddsqluerror(204, 2704), false;
      const ddat_rec &a = *attrs[static_cast<std::size_t>(at)];
      std::string v = kv.second;
      if (dateClass(a.cls)) {
        v = ddda_date_text(static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)));
      } else if (a.cls == 2) {
        if (!v.empty() && v[0] == '+') v.erase(0, 1);
      } else {
        v = trimRight(v);
      }
      values[static_cast<std::size_t>(at)] = v;
    }
    return true;
  };
  const ddsql_val id{-1, o.id};
  const ddsql_step select{rowSelect(o.type_id, id).text, 7, 2700};
  if (!lines) {
    if (!ddsql_run_all({select}, false, nullptr, last)) return;
    if (!columns()) return;
  } else {
    // The row and the lines' read go in one request where they can.
    std::vector<row> rows;
    int16_t state = 0;
    ddsql_read_all(state, kLineCursor, linesDeclare(id).text, {2704, 2702, 2703, 2705, 2706, 2710}, rows, true, false,
                   last, &select, columns);
    if (state != 2) return;
    for (const row &r : rows) {
      int32_t seq = 0, attr = 0;
      std::string txt;
      if (!numField(r, "seq", 2707, seq) || !textField(r, "txt", 2708, txt) || !numField(r, "attr_id", 2709, attr))
        return;
      const long at = position(attr);
      if (at < 0) return ddsqluerror(204, 2709);
      ddda_cnvrt(txt);
      values[static_cast<std::size_t>(at)] += trimRight(txt);
    }
  }
  if (rels && (direction == '+' || direction == '-')) {
    ddsql029(o.id, direction, *rels);
    if (failed()) step(2711);
  }
}

void ddsql029(int32_t obje_id, char direction, ddob_rels &rels) {
  const bool up = direction == '+';
  rels.mode = 1;
  rels.list.clear();
  const std::string column = up ? "subj_id" : "obje_id";
  if (!ddsql_run("SELECT count(*) INTO cnt FROM " + own() + "rel WHERE " + column + " = " + num(obje_id), 7,
                 up ? 2902 : 2900))
    return;
  int32_t count = 0;
  if (!ddsql_num("cnt", count)) return ddsqluerror(up ? 2903 : 2901, 0);
  if (count == 0) return;
  rels.list.reserve(static_cast<std::size_t>(count));
  std::vector<row> rows;
  // Read by rema_id: the order the relations were stored in, the same on
  // every back end. A list that gets more rows than counted grows.
  if (!readRows(up ? "cursor_rel_up" : "cursor_rel",
                "SELECT rema_id, obje_id, subj_id, remark FROM " + own() + "rel WHERE " + column + " = " +
                    num(obje_id) + " ORDER BY rema_id",
                up ? ddsql_cursor_nums{2909, 2907, 2908, 2910, 2911, 2924}
                   : ddsql_cursor_nums{2906, 2904, 2905, 2910, 2911, 2924},
                rows))
    return;
  for (const row &r : rows) {
    int32_t rema = 0, from = 0, to = 0;
    std::string remark;
    if (!numField(r, "rema_id", 2912, rema) || !numField(r, "obje_id", 2913, from) ||
        !numField(r, "subj_id", 2914, to) || !textField(r, "remark", 2915, remark))
      return;
    ddob_rel e;
    e.obj = ddob_lookup_ID(up ? from : to);
    if (failed()) return;
    if (!trimRight(remark).empty()) {
      std::vector<row> pieces;
      if (!readRows("cursor_rem",
                    "SELECT rema_id, seq, txt FROM " + own() + "rem WHERE rema_id = " + num(rema) +
                        " AND seq > 0 ORDER BY seq",
                    {2918, 2916, 2917, 2919, 2920, 2923}, pieces))
        return;
      for (const row &p : pieces) {
        std::string txt;
        int32_t seq = 0;
        if (!textField(p, "txt", 2921, txt) || !numField(p, "seq", 2922, seq)) return;
        ddda_cnvrt(txt);
        e.comment += txt;
        if (txt.size() < 128) break;
      }
      if (!e.comment.empty()) e.comment.pop_back();
      while (e.comment.size() > 1 && e.comment.back() == ' ') e.comment.pop_back();
    }
    rels.list.push_back(std::move(e));
  }
}

void ddsql028(int32_t type_id, int32_t obje_id) {
  const std::string id = num(obje_id);
  const std::string stmts[] = {"DELETE FROM " + own() + "obj WHERE obje_id = " + id,
                               "DELETE FROM " + own() + "o" + num(type_id) + " WHERE obje_id = " + id,
                               "DELETE FROM " + own() + "rel WHERE obje_id = " + id,
                               "DELETE FROM " + own() + "rem WHERE obje_id = " + id,
                               "DELETE FROM " + own() + "rel WHERE subj_id = " + id,
                               "DELETE FROM " + own() + "rem WHERE subj_id = " + id,
                               "DELETE FROM " + own() + "ovl WHERE obje_id = " + id + " AND attr_id >0 AND seq > 0"};
  int n = 2800;
  for (const std::string &s : stmts)
    if (!ddsql_run(s, 9, n++, true)) return;
  ddupx_commit();
}

std::string ddsql041_stmt(const ddob_rec &o) {
  return "UPDATE " + own() + "obj SET obje_name = " + q(o.name) + " WHERE obje_id = " + num(o.id);
}

ddsql_text ddsql041_text(const std::string &name) {
  return ddsql_text("UPDATE " + own() + "obj SET obje_name = " + q(name) + " WHERE obje_id = ") << ddsql_val{0, 0};
}

void ddsql041(const ddob_rec &o) { ddsql_run(ddsql041_stmt(o), 10, 4100, true); }

bool ddsql_selection(int32_t type_id, const std::vector<ddob_sel> *sel) {
  dd_dbs &d = dd_db();
  d.sqlca.sqlcode = 0;
  const std::string head = "DECLARE cursor026 CURSOR for SELECT o.obje_id, o.type_id, o.obje_name FROM ";
  const std::string where = " WHERE o.type_id = " + num(type_id) + " AND o.obje_name IS NOT NULL";
  if (!sel || sel->empty()) {
    if (d.kind == DBS_INFORMIX) d.stmt = head + "obj o" + where;
    else d.stmt = head + own() + "obj o" + where + " ORDER BY o.type_id, o.obje_name ";
    return true;
  }
  const auto column = [](int cls) { return cls == 1 || cls == 2 || cls == 3 || cls == 5 || cls == 6; };
  const bool join = std::any_of(sel->begin(), sel->end(), [&](const ddob_sel &s) { return column(s.cls); });
  std::string stmt = head + own() + "obj o" + (join ? "," + own() + "o" + num(type_id) + " ot" : "") + where;
  const auto add = [&stmt](const std::string &part, int n) {
    if (stmt.size() + part.size() > 2048) return ddsqluerror(243, n), false;
    stmt += part;
    return true;
  };
  const auto operand = [](const ddob_sel &s) {
    if (s.op == 0 || s.op == 1) return std::string();
    if (dateClass(s.cls)) return num(ddda_date_of(s.value));
    if (s.cls == 2) {
      const std::string n = plainNumber(s.value);
      return n.empty() ? std::string("null") : n;
    }
    std::string v = s.value;
    if (s.op == 2 || s.op == 3) ddda_conv_match(v);
    return q(v);
  };
  for (const ddob_sel &s : *sel)
    if (s.cls == 0 && !add(std::string(" AND o.obje_name ") + ddsql_operator(s.op) + " " + operand(s), 9001))
      return false;
  if (join) {
    if (!add(" AND ot.obje_id = o.obje_id", 9002)) return false;
    for (const ddob_sel &s : *sel)
      if (column(s.cls) &&
          !add(" AND ot.a" + num(s.attr_id) + " " + ddsql_operator(s.op) + " " + operand(s), 9003))
        return false;
  }
  for (const ddob_sel &s : *sel) {
    if (s.cls != 4) continue;
    const std::string lines = "( SELECT obje_id FROM " + own() + "ovl ov WHERE ov.obje_id = o.obje_id AND ov.attr_id = " +
                              num(s.attr_id) + " AND ov.seq > 0";
    if (s.op == 0 || s.op == 3) {
      if (!add(" AND EXISTS " + lines + " )", 9004)) return false;
    } else if (s.op == 1) {
      if (!add(" AND NOT EXISTS " + lines + " )", 9004)) return false;
    }
    if (s.op == 2 || s.op == 3) {
      if (!add(std::string(" AND o.obje_id ") + (s.op == 3 ? "NOT " : "") + "IN " + lines + " AND ov.txt LIKE " +
                   operand(s) + " )",
               9005))
        return false;
    }
  }
  if (d.kind == DBS_SQLBASE) stmt += " ORDER BY o.type_id, o.obje_name ";
  d.stmt = stmt;
  return true;
}

void ddsql026(int16_t &state, int32_t &obje_id, int32_t type_id, const std::vector<ddob_sel> *sel) {
  if (state == 0 && !ddsql_selection(type_id, sel)) return step(2600);
  const std::string declare = state == 0 ? dd_db().stmt : std::string();
  if (!ddsql_reader(state, "cursor026", declare, {2603, 2601, 2602, 2604, 2606, 2605})) return;
  const row r = dd_db().last.retd;
  int32_t type = 0;
  std::string name;
  if (numField(r, "obje_id", 2607, obje_id) && numField(r, "type_id", 2608, type)) textField(r, "obje_name", 2609, name);
}

void ddsql030(const ddob_rec &o, int16_t up, int16_t down, std::vector<int32_t> &ids) {
  std::vector<int32_t> upList, downList;
  bool upCycle = false, downCycle = false;
  if (up > 0) {
    collect(o.id, up, true, upList, upCycle);
    if (failed()) return;
  }
  if (down > 0) {
    collect(o.id, down, false, downList, downCycle);
    if (failed()) return;
  }
  const auto result = [&ids](const std::vector<int32_t> &list, bool cycle) {
    ids.assign(list.begin() + (cycle ? 0 : 1), list.end());
  };
  if (down <= 0) return result(upList, upCycle);
  if (up > 0)
    for (std::size_t i = upCycle ? 0 : 1; i < upList.size(); ++i)
      if (std::find(downList.begin(), downList.end(), upList[i]) == downList.end()) downList.push_back(upList[i]);
  result(downList, downCycle);
}
