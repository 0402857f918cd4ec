// Attribute columns: the object table of a type ("o" and the type id) has
// one column per attribute of the type ("a" and the attribute id), except
// for line attributes, whose values are rows of ovl. Adding an attribute
// adds its column, removing it drops the column (or deletes the lines),
// and a change of data type moves every stored value through the data type
// conversion: lines to lines, a column into lines, lines into a column, or
// a column into a column of the new type.
//
// Where a dialect cannot drop or rename a column in place (SQL Server),
// the table is rebuilt through the work table "tmptb". The SQL server of
// DB2/2 runs on back ends that have ALTER TABLE ... DROP COLUMN and
// ... RENAME COLUMN ... TO ..., so those are sent; the table keeps its
// unique index "ix_o" and the type id.
//
// Values go into statements only in two forms: numbers and dates that the
// data type conversion produced and that are plain decimal numbers, as
// they stand; every other value as a quoted literal (ddda_cpy_quote). An
// empty value is null.
//
// The rows of a cursor are read to their end before anything is written,
// so no statement of a change runs while its cursor is open.
#include <string>
#include <utility>
#include <vector>

#include "dd.h"

namespace {

using row = std::vector<std::pair<std::string, std::string>>;

bool failed() { return dd_ctx().e.err != 0; }

std::string num(long n) { return std::to_string(n); }

const std::string &own() { return dd_db().owner; }

int32_t dialect() { return dd_db().kind; }

// A called function has reported its failure: this step's number in D2.
void step(int n) { dd_ctx().e.D2 = static_cast<int16_t>(n); }

bool numberClass(int cls) { return cls == 2 || cls == 5 || cls == 6; }

// Runs a statement and commits; false on failure.
bool runCommit(const std::string &stmt, int counter, int n, bool none_ok = false) {
  if (!ddsql_run_all({{stmt, counter, n, none_ok}}, true)) return false;
  return !failed();
}

// Reads every row of a cursor; false on an error (reported).
bool readAll(const std::string &cursor, const std::string &select, const ddsql_cursor_nums &n, std::vector<row> &rows) {
  const std::string declare = "DECLARE " + cursor + " CURSOR FOR " + select;
  int16_t state = 0;
  ddsql_read_all(state, cursor, declare, n, rows);
  return !failed();
}

bool find(const row &r, const std::string &name, std::string &out) {
  for (const auto &kv : r)
    if (kv.first == name) {
      out = kv.second;
      return true;
    }
  return false;
}

bool findId(const row &r, int32_t &id) {
  std::string v;
  if (!find(r, "obje_id", v)) return false;
  try {
    id = static_cast<int32_t>(std::stol(v));
  } catch (...) {
    return false;
  }
  return true;
}

// A field of a row read by readAll; false with the number when missing.
bool get(const row &r, const std::string &name, int n, std::string &out) {
  if (find(r, name, out)) return true;
  ddsqluerror(n, 0);
  return false;
}

bool getId(const row &r, int n, int32_t &id) {
  if (findId(r, id)) return true;
  ddsqluerror(n, 0);
  return false;
}

// A value of a number column as the conversions take it: without a
// leading "+".
std::string unsign(std::string v) {
  if (!v.empty() && v[0] == '+') v.erase(0, 1);
  return v;
}

// A plain decimal number (an optional sign, then digits), without a
// leading "+"; empty for anything else.
std::string plainNumber(const std::string &v) {
  std::size_t i = v.empty() ? 0 : (v[0] == '+' || v[0] == '-') ? 1 : 0;
  if (i >= v.size()) return "";
  for (std::size_t j = i; j < v.size(); ++j)
    if (v[j] < '0' || v[j] > '9') return "";
  return v[0] == '+' ? v.substr(1) : v;
}

// The literal of a value of a class: numbers as they stand, texts quoted,
// empty values null.
std::string literal(const std::string &v, int cls) {
  if (numberClass(cls)) {
    const std::string n = plainNumber(v);
    return n.empty() ? "null" : n;
  }
  return v.empty() ? "null" : ddda_cpy_quote(v);
}

// A value after a conversion that leaves nothing to store.
bool emptyValue(const std::string &v, int cls) { return v.empty() || (numberClass(cls) && plainNumber(v).empty()); }

// The modify date of the request's day at 00:00:00.
int32_t requestDay() {
  ddos_convert_time(dd_ctx().cmd_time);
  ddos_date &p = ddos_parts();
  p.hour = p.minute = p.second = 0;
  return ddos_convert_timestamp();
}

std::string table(int32_t type_id) { return own() + "o" + num(type_id); }

// The SQL Server rebuild: the table without the column, or with it renamed.
void alterColumn(const std::string &tab, const std::string &column, const char *newName) {
  std::vector<row> rows;
  if (!readAll("c99",
               "SELECT c.name, t.name, c.length INTO col, typ, length FROM sysobjects o, systypes t, syscolumns c WHERE "
               "t.usertype=c.usertype AND c.id=o.id AND o.name LIKE '" +
                   tab + "'",
               {9003, 9001, 9002, 9004, 9005, 9009}, rows))
    return;
  std::string defs, names;
  for (const row &r : rows) {
    std::string col, typ, length;
    if (!get(r, "col", 9006, col)) return;
    if (col == column) {
      if (!newName) continue;
      defs += newName;
      names += col;
    } else {
      defs += col;
      names += col;
    }
    defs += "  ";
    names += "  ,";
    if (!get(r, "typ", 9007, typ)) return;
    defs += typ;
    if (typ.rfind("char", 0) == 0 || typ.rfind("varchar", 0) == 0) {
      if (!get(r, "length", 9008, length)) return;
      defs += "(" + (length.empty() ? length : length.substr(1)) + ")";
    }
    defs += "  ,";
  }
  if (!defs.empty()) defs.pop_back();
  if (!names.empty()) names.pop_back();
  ddupx_call("DROP TABLE tmptb");
  ddsql_count(4);
  dd_db().sqlca.sqlcode = 0;
  if (ddsql_run("CREATE TABLE tmptb ( " + defs + " )", 4, 9010) &&
      ddsql_run("INSERT INTO tmptb SELECT " + names + " FROM " + tab, 4, 9011) &&
      ddsql_run("DROP TABLE " + tab, 4, 9011) && ddsql_run("CREATE TABLE " + tab + " ( " + defs + " )", 4, 9012) &&
      ddsql_run("INSERT INTO " + tab + " SELECT * FROM tmptb", 4, 9013) && ddsql_run("DROP TABLE tmptb", 4, 9014))
    ddupx_commit();
}

// Drops a column of an object table in the dialect's way; `n` is the
// number of a failing statement, `nRebuild` that of a failing rebuild.
void dropColumn(int32_t type_id, const std::string &column, int n, int nRebuild) {
  const std::string o = "o" + num(type_id);
  switch (dialect()) {
    case DBS_INFORMIX:
      runCommit("ALTER TABLE " + o + " DROP (" + column + ")", 4, n);
      return;
    case DBS_SQLSERVER:
      alterColumn(o, column, nullptr);
      if (failed()) step(nRebuild);
      return;
    case DBS_DB2:
      runCommit("ALTER TABLE " + table(type_id) + " DROP COLUMN " + column, 4, n);
      return;
    default:
      ddupx_commit();
      if (!failed()) runCommit("ALTER TABLE " + o + " DROP " + column, 4, n);
      return;
  }
}

// The lines of an attribute of one object, joined, with their line feeds.
bool readLines(int32_t obje_id, int32_t attr_id, std::string &value) {
  std::vector<row> rows;
  if (!readAll("cursor030",
               "SELECT obje_id, attr_id, seq, txt FROM " + own() + "ovl WHERE obje_id = " + num(obje_id) +
                   " AND attr_id = " + num(attr_id) + " AND seq > 0 ORDER BY seq",
               {3113, 3111, 3112, 3114, 3115, 3117}, rows))
    return false;
  for (const row &r : rows) {
    std::string txt;
    if (!get(r, "txt", 3116, txt)) return false;
    for (char &ch : txt)
      if (ch == '~') ch = '\n';
    value += txt;
  }
  return true;
}

bool deleteLines(int32_t obje_id, int32_t attr_id, int n) {
  return ddsql_run("DELETE FROM " + own() + "ovl WHERE obje_id = " + num(obje_id) + " AND attr_id = " + num(attr_id) +
                       " AND seq > 0",
                   9, n, true);
}

bool insertLine(int32_t obje_id, int32_t attr_id, int seq, const std::string &piece, int n) {
  return ddsql_run("INSERT INTO " + own() + "ovl ( obje_id, attr_id, seq, txt ) VALUES ( " + num(obje_id) + ", " +
                       num(attr_id) + ", " + num(seq) + ", " + ddda_cpy_quote(piece) + " )",
                   8, n);
}

ddsql_step setValueStep(int32_t type_id, int32_t attr_id, int32_t obje_id, const std::string &v, int cls, int n) {
  return {"UPDATE " + table(type_id) + " SET a" + num(attr_id) + " = " + literal(v, cls) + " WHERE obje_id = " +
              num(obje_id),
          10, n, true};
}

bool setValue(int32_t type_id, int32_t attr_id, int32_t obje_id, const std::string &v, int cls, int n) {
  const ddsql_step s = setValueStep(type_id, attr_id, obje_id, v, cls, n);
  return ddsql_run(s.stmt, s.counter, s.n, s.none_ok);
}

// Lines stay lines, converted.
void linesToLines(int32_t type_id, const ddat_rec &o, const ddat_rec &nw) {
  std::vector<int32_t> objects;
  int16_t state = 0;
  for (;;) {
    int32_t id = 0;
    ddsql026(state, id, type_id, nullptr);
    if (failed()) return step(3110);
    if (state == 2) break;
    objects.push_back(id);
  }
  for (int32_t id : objects) {
    std::string value;
    if (!readLines(id, o.id, value)) return;
    if (value.empty()) continue;
    value.pop_back();
    if (!deleteLines(id, o.id, 3118)) return;
    ddda_convert(value, o, nw);
    const char *cursor = value.c_str();
    for (int seq = 1; *cursor; ++seq)
      if (!insertLine(id, nw.id, seq, ddda_cpy(cursor), 3119)) return;
  }
}

// A column value becomes one line.
void columnToLines(int32_t type_id, const ddat_rec &o, const ddat_rec &nw) {
  const std::string col = "a" + num(o.id);
  std::vector<row> rows;
  if (!readAll("cursor030", "SELECT obje_id, " + col + " FROM " + table(type_id),
               {3123, 3121, 3122, 3124, 3125, 3131}, rows))
    return;
  const bool number = numberClass(o.cls);
  for (const row &r : rows) {
    int32_t id = 0;
    std::string value;
    if (!getId(r, number ? 3126 : 3128, id) || !get(r, col, number ? 3127 : 3129, value)) return;
    if (number) value = unsign(value);
    ddda_convert(value, o, nw);
    if (value.empty()) continue;
    const char *cursor = value.c_str();
    if (!insertLine(id, nw.id, 1, ddda_cpy(cursor), 3130)) return;
  }
  dropColumn(type_id, col, 3132, 3133);
}

// The first line becomes a column value.
void linesToColumn(int32_t type_id, const ddat_rec &o, const ddat_rec &nw) {
  ddsql019(type_id, nw);
  if (failed()) return step(3135);
  std::vector<row> rows;
  if (!readAll("cursor030",
               "SELECT o.type_id, ov.obje_id, ov.attr_id, ov.seq, ov.txt FROM " + own() + "obj o, " + own() +
                   "ovl ov WHERE o.type_id = " + num(type_id) + " AND o.obje_id = ov.obje_id AND ov.attr_id = " +
                   num(o.id) + " AND ov.seq = 1",
               {3138, 3136, 3137, 3139, 3140, 3146}, rows))
    return;
  for (const row &r : rows) {
    int32_t id = 0;
    std::string value;
    if (!getId(r, 3141, id) || !get(r, "txt", 3142, value)) return;
    const std::size_t end = value.find('~');
    if (end != std::string::npos) value.resize(end);
    ddda_convert(value, o, nw);
    if (!emptyValue(value, nw.cls) && !setValue(type_id, nw.id, id, value, nw.cls, 3144)) return;
    if (!deleteLines(id, o.id, 3145)) return;
  }
  ddupx_commit();
}

// The column type of an attribute's old data type for the temporary column.
std::string oldType(const ddat_rec &a) {
  if (a.cls == 1) return "varchar(1)";
  if (a.cls == 3) return "varchar(" + num(a.length) + ")";
  return "integer";
}

// Renames the old column to "attr", clearing a column "attr" that an
// earlier change left when the first try fails.
bool renameToAttr(int32_t type_id, const ddat_rec &o) {
  const std::string col = "a" + num(o.id);
  const std::string tab = "o" + num(type_id);
  switch (dialect()) {
    case DBS_INFORMIX:
      return runCommit("RENAME COLUMN " + tab + "." + col + " TO attr", 4, 3150);
    case DBS_SQLSERVER:
      alterColumn(tab, col, "attr");
      if (failed()) step(3163);
      return !failed();
    case DBS_SQLBASE:
    case DBS_DB2: {
      const bool db2 = dialect() == DBS_DB2;
      const std::string rename = db2 ? "ALTER TABLE " + table(type_id) + " RENAME COLUMN " + col + " TO attr"
                                     : "ALTER TABLE " + tab + " RENAME " + col + " attr";
      const std::string drop = db2 ? "ALTER TABLE " + table(type_id) + " DROP COLUMN attr"
                                   : "ALTER TABLE " + tab + " DROP attr";
      // The COMMIT before, the rename and its COMMIT in one request; a
      // rename that fails is no error yet.
      std::size_t done = 0;
      ddsql_run_all({{"COMMIT", 0, 0, false, true}, {rename, 4, 0}}, true, &done);
      if (failed()) return false;
      if (done == 2) return true;
      ddupx_rollback();
      ddupx_call(drop);
      ddsql_count(4);
      if (dd_db().sqlca.sqlcode == 0) ddupx_commit();
      else ddupx_rollback();
      dd_clear_error();
      return runCommit(rename, 4, 3150);
    }
    default: {
      // Vbx and ODBC ANSI: a new column "attr" with the old values, row by
      // row, then the old column goes.
      const std::string add = "ALTER TABLE " + tab + " ADD attr " + oldType(o);
      ddupx_call(add);
      ddsql_count(4);
      if (dd_db().sqlca.sqlcode != 0) {
        ddupx_rollback();
        ddupx_call("ALTER TABLE " + tab + " DROP attr");
        ddsql_count(4);
        dd_clear_error();
        if (!ddsql_run(add, 4, 3163)) return false;
      }
      std::vector<row> rows;
      int16_t state = 0;
      const std::string declare =
          "DECLARE cursor031 CURSOR FOR SELECT obje_id, " + col + " INTO obje_id, attr FROM " + tab;
      while (ddsql_reader(state, "cursor031", declare, {3166, 3164, 3165, 3166, 3167, 3167})) rows.push_back(dd_db().last.retd);
      if (failed()) return false;
      for (const row &r : rows) {
        int32_t id = 0;
        std::string value;
        if (!getId(r, 3168, id) || !get(r, "attr", 3168, value)) return false;
        if (!ddsql_run("UPDATE " + tab + " SET attr = " + literal(value, o.cls) + " WHERE obje_id = " + num(id), 10,
                       3169))
          return false;
      }
      return ddsql_run("ALTER TABLE " + tab + " DROP " + col, 4, 3170);
    }
  }
}

// A column becomes a column of the new type.
void columnToColumn(int32_t type_id, const ddat_rec &o, const ddat_rec &nw) {
  if (!renameToAttr(type_id, o)) return;
  ddsql019(type_id, nw);
  if (failed()) return step(3151);
  std::vector<row> rows;
  if (!readAll("cursor030", "SELECT obje_id, attr FROM " + table(type_id), {3154, 3152, 3153, 3155, 3156, 3161}, rows))
    return;
  // The values go in as few requests as the SQL link can send them; a row
  // without its fields is reported after the values of the rows before it.
  std::vector<ddsql_step> sets;
  for (const row &r : rows) {
    int32_t id = 0;
    std::string value;
    if (!findId(r, id) || !find(r, "attr", value)) {
      if (ddsql_run_all(sets)) (void)(getId(r, 3157, id) && get(r, "attr", 3158, value));
      return;
    }
    if (numberClass(o.cls)) value = unsign(value);
    ddda_convert(value, o, nw);
    if (emptyValue(value, nw.cls)) continue;
    sets.push_back(setValueStep(type_id, nw.id, id, value, nw.cls, numberClass(nw.cls) ? 3159 : 3160));
  }
  if (!ddsql_run_all(sets)) return;
  dropColumn(type_id, "attr", 3162, 3164);
}

}  // namespace

std::string ddsql_coltype(const ddat_rec &a) {
  const int32_t d = dialect();
  const auto text = [&](int n) { return (d == DBS_INFORMIX ? "char(" : "varchar(") + num(n) + ")"; };
  const char *number = d == DBS_INFORMIX ? "integer" : d == DBS_SQLSERVER ? "int" : "integer";
  switch (a.cls) {
    case 1: return text(1);
    case 3: return text(a.length);
    // Up to 16 digits: a 64-bit column where the back ends have one.
    case 2: return d == DBS_DB2 ? "bigint" : number;
    case 5:
    case 6: return number;
    default: return "";
  }
}

void ddsql019_steps(int32_t type_id, const ddat_rec &a, std::vector<ddsql_step> &steps) {
  if (a.cls == 4) return;
  const std::string id = num(type_id), col = "a" + num(a.id), ct = ddsql_coltype(a);
  std::string stmt;
  switch (dialect()) {
    case DBS_INFORMIX: stmt = "ALTER TABLE o" + id + " ADD ( " + col + " " + ct + " )"; break;
    case DBS_SQLSERVER: stmt = "ALTER TABLE o" + id + " ADD " + col + " " + ct + " NULL"; break;
    default: stmt = "ALTER TABLE " + table(type_id) + " ADD " + col + " " + ct; break;
  }
  steps.push_back({stmt, 4, 1900});
  if (a.cls == 5) steps.push_back({"UPDATE " + table(type_id) + " SET " + col + " = " + num(requestDay()), 10, 1901, true});
}

void ddsql019(int32_t type_id, const ddat_rec &a) {
  std::vector<ddsql_step> steps;
  ddsql019_steps(type_id, a, steps);
  for (const ddsql_step &s : steps)
    if (!runCommit(s.stmt, s.counter, s.n, s.none_ok)) return;
}

void ddsql020(int32_t type_id, const ddat_rec &a) {
  if (a.cls == 4) {
    if (!ddsql_run("DELETE FROM " + own() + "ovl WHERE obje_id IN ( SELECT obje_id FROM " + table(type_id) +
                       " ) AND attr_id = " + num(a.id) + " AND seq > 0",
                   9, 2001, true))
      return;
  } else {
    dropColumn(type_id, "a" + num(a.id), 2000, 2002);
    if (failed()) return;
  }
  ddupx_commit();
}

void ddsql031(int32_t type_id, const ddat_rec &old_attr, const ddat_rec &new_attr) {
  const bool oldLines = old_attr.cls == 4, newLines = new_attr.cls == 4;
  if (oldLines && newLines) linesToLines(type_id, old_attr, new_attr);
  else if (oldLines) linesToColumn(type_id, old_attr, new_attr);
  else if (newLines) columnToLines(type_id, old_attr, new_attr);
  else columnToColumn(type_id, old_attr, new_attr);
  if (!failed()) ddupx_commit();
}
