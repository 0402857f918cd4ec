// The engine's side of the database manager: start options, cursor slots,
// the pending communication area, the trace of every database call, and the
// text of fetched values. The database manager itself is a DbBackend
// (sql_be.h); this module converts between the client's code page and its
// UTF-8, turns values into the texts DB2 gave, and keeps DB2's slots: 30
// ordinary and 30 hold cursors ("curs%d", "hcurs%d") and the single select's
// cursor ("sel_cur").
//
// Communication area: every call leaves its outcome pending (sqlcode, the
// manager's text, sqlerrd[0..5], sqlwarn0-7) until dbs_code copies it into
// the reply and clears it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "sql_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_osd.h"
#include "veq/osd.h"

namespace veq::sql {

const char *const kDefaultDate = "dd/mm/yyyy";

namespace {

struct Sqlca {
  int32_t code = 0;
  std::string message;  // UTF-8, the manager's
  int32_t errd[6] = {};
  char warn[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  void clear() { *this = Sqlca{}; }
};

struct Slot {
  int16_t kind = -1;  // -1 none, 0 ordinary, 2 hold
  int16_t slot = 0;
};

struct DbsState {
  std::unique_ptr<DbBackend> be;
  std::string beName;
  Sqlca ca;
  char ordinary[kCursors];
  char hold[kCursors];
  Slot entries[kCursors];
  std::unique_ptr<DbCursor> cursors[kCursors];
  std::unique_ptr<DbCursor> holdCursors[kCursors];
  std::unique_ptr<DbCursor> select;
  std::size_t lastSize = 0;
  // The query of a DECLARE that the next statement of the request's list
  // opens (as dbs_declare gives it to the back end): its prepare may run it.
  std::string opensNext;
};

DbsState &st() {
  static DbsState s;
  return s;
}

StartOptions g_options;

void record(const DbStatus &s) {
  Sqlca &ca = st().ca;
  ca.clear();
  ca.code = s.sqlcode;
  ca.message = s.message;
}

void traceReturn() {
  const Sqlca &ca = st().ca;
  trace_dbs_return(ca.code, cp_fromUtf8(ca.message), ca.errd, ca.warn);
}

bool haveDb() {
  DbsState &s = st();
  if (!s.be) {
    record({SQL_FAILED, "VEQ_DBBACKEND names no database manager: " + s.beName, 0});
    return false;
  }
  if (!s.be->inUse()) {
    record({SQL_NOTINUSE, "no database is in use", 0});
    return false;
  }
  return true;
}

std::string tabless(std::string text) {
  for (char &c : text)
    if (c == '\t') c = ' ';
  return text;
}

std::vector<DbParam> params() {
  std::vector<DbParam> p;
  p.reserve(dz().hostVars.size());
  for (const DbParam &h : dz().hostVars) p.push_back({h.text.empty(), cp_toUtf8(h.text)});
  return p;
}

std::string name(int entry, const char *what) {
  if (entry < 0) return std::string("sel_") + (std::strcmp(what, "dec") == 0 ? "stmt" : "cur");
  const Slot &sl = st().entries[entry];
  return (sl.kind == 2 ? "h" : "") + std::string(what) + std::to_string(sl.slot);
}

std::unique_ptr<DbCursor> &cursorOf(int entry) {
  DbsState &s = st();
  if (entry < 0) return s.select;
  const Slot &sl = s.entries[entry];
  return sl.kind == 2 ? s.holdCursors[sl.slot] : s.cursors[sl.slot];
}

std::string firstWord(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::string w;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
    w += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
  return w;
}

// Descriptor columns in the client's code page.
void describe(const DbCursor &c, Descr &d) {
  d.cols = c.columns();
  for (DbColumn &col : d.cols) col.name = cp_fromUtf8(col.name);
}

bool tooWide(const DbCursor &c) {
  const std::size_t n = c.columns().size();
  if (n <= static_cast<std::size_t>(kMaxColumns)) return false;
  record({SQL_TOOMANY,
          "the query has " + std::to_string(n) + " result columns; at most " + std::to_string(kMaxColumns) +
              " are served",
          0});
  return true;
}

bool validName(const std::string &n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string lowerAscii(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// True when a database of this name can be asked for; else the failure is
// pending: no back end, or -1001 for a name that is not letters, digits and
// '_' (so that nothing is opened by a name that could mean a path).
bool usable(const std::string &given, const std::string &n) {
  if (!st().be) return haveDb();
  if (validName(n)) return true;
  record({SQL_BADNAME, "not a valid database name: " + cp_toUtf8(given), 0});
  return false;
}

// ---- values ---------------------------------------------------------------

std::string pad(std::string s, std::size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}

// "yyyy-mm-dd" (and a timestamp's date part is left alone) to DB2's
// "dd/mm/yyyy"; anything else unchanged.
std::string dateText(const std::string &v) {
  if (v.size() == 10 && v[4] == '-' && v[7] == '-') {
    bool digits = true;
    for (int k : {0, 1, 2, 3, 5, 6, 8, 9}) digits = digits && std::isdigit(static_cast<unsigned char>(v[k]));
    if (digits) return v.substr(8, 2) + "/" + v.substr(5, 2) + "/" + v.substr(0, 4);
  }
  return v;
}

std::string signedInt(int64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%+lld", static_cast<long long>(v));
  return b;
}

std::string floatText(double r) {
  char b[400];
  if (r != 0 && std::log10(std::fabs(r)) > 16) std::snprintf(b, sizeof b, "%+.12E", r);
  else std::snprintf(b, sizeof b, "%+.16f", r);
  return b;
}

// A decimal of the given scale (below 0: the digits' own) from a sign and its
// digits with a point.
std::string decimalFrom(bool neg, std::string intPart, std::string frac, int scale) {
  if (scale < 0) scale = static_cast<int>(frac.size());
  std::size_t z = 0;
  while (z < intPart.size() && intPart[z] == '0') ++z;
  intPart.erase(0, z);
  if (static_cast<int>(frac.size()) < scale) frac.append(static_cast<std::size_t>(scale) - frac.size(), '0');
  frac.resize(static_cast<std::size_t>(scale));
  bool zero = intPart.empty() && frac.find_first_not_of('0') == std::string::npos;
  std::string out(1, neg && !zero ? '-' : '+');
  if (scale == 0) return out + (intPart.empty() ? "0" : intPart);
  return out + (intPart.empty() ? "0" : intPart) + "." + frac;
}

// A decimal text ("-12.3", "+5", "7.") at the scale; false when it is none.
bool decimalText(const std::string &t, int scale, std::string &out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::string ip, fp;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ip += t[i++];
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) fp += t[i++];
  }
  if (i != t.size() || (ip.empty() && fp.empty())) return false;
  out = decimalFrom(neg, ip, fp, scale);
  return true;
}

std::string decimalValue(const DbValue &v, int scale) {
  std::string out;
  switch (v.kind) {
    case DbValue::Int: {
      const bool neg = v.i < 0;
      const uint64_t a = neg ? 0 - static_cast<uint64_t>(v.i) : static_cast<uint64_t>(v.i);
      return decimalFrom(neg, std::to_string(a), "", scale);
    }
    case DbValue::Real: {
      char b[400];
      std::snprintf(b, sizeof b, "%.*f", scale, v.r);
      if (decimalText(b, scale, out)) return out;
      return b;
    }
    default:
      if (decimalText(v.s, scale, out)) return out;
      return cp_fromUtf8(v.s);
  }
}

std::string numberValue(const DbColumn &c, const DbValue &v) {
  switch (c.type) {
    case SQLT_FLOAT:
      if (v.kind == DbValue::Real) return floatText(v.r);
      if (v.kind == DbValue::Int) return floatText(static_cast<double>(v.i));
      return cp_fromUtf8(v.s);
    case SQLT_DECIMAL: return decimalValue(v, c.scale);
    default:  // integers
      if (v.kind == DbValue::Int) return signedInt(v.i);
      if (v.kind == DbValue::Real) {
        char b[64];
        std::snprintf(b, sizeof b, "%+.15g", v.r);
        return b;
      }
      return cp_fromUtf8(v.s);
  }
}

bool isNumber(int type) {
  return type == SQLT_FLOAT || type == SQLT_DECIMAL || type == SQLT_INTEGER || type == SQLT_SMALLINT ||
         type == SQLT_BIGINT;
}

// A value's text without trimming.
std::string textValue(const DbColumn &c, const DbValue &v) {
  if (v.kind == DbValue::Blob) return v.s;
  std::string t = v.kind == DbValue::Text  ? cp_fromUtf8(v.s)
                  : v.kind == DbValue::Int ? std::to_string(v.i)
                                           : floatText(v.r);
  switch (c.type) {
    case SQLT_DATE: return pad(dateText(t), 10);
    case SQLT_CHAR:
    case SQLT_TIME:
    case SQLT_TIMESTAMP: return pad(t, static_cast<std::size_t>(c.length));
    default: return t;
  }
}

std::string trimmed(std::string t) {
  const char mode = g_options.trim;
  if (mode != 'f' && mode != 'a') return t;
  std::size_t e = t.size();
  while (e > 1 && t[e - 1] == ' ') --e;
  t.resize(e);
  if (mode == 'a' && t == " ") t.clear();
  return t;
}

int fixedWidth(const DbColumn &c) {
  switch (c.type) {
    case SQLT_FLOAT: return 35;
    case SQLT_DECIMAL: return c.scale == 0 ? c.length + 1 : c.length + 2;  // scale -1 may have a point
    case SQLT_INTEGER: return 11;
    case SQLT_SMALLINT: return 6;
    case SQLT_BIGINT: return 20;
    case SQLT_DATE: return 10;
    case SQLT_CHAR:
    case SQLT_TIME:
    case SQLT_TIMESTAMP: return c.length;
    default: return 0;
  }
}

// A number right-aligned in its width: the sign in the first place (a '+'
// shown as a blank), the digits at the right edge; a number wider than the
// width keeps all its digits.
std::string shiftWorkArea(const std::string &num, int width) {
  if (num.empty()) return std::string(static_cast<std::size_t>(width), ' ');
  char sign = num[0];
  std::string digits = num.substr(1);
  if (sign != '+' && sign != '-') {
    sign = ' ';
    digits = num;
  }
  if (sign == '+') sign = ' ';
  const int gap = width - 1 - static_cast<int>(digits.size());
  return std::string(1, sign) + std::string(gap > 0 ? static_cast<std::size_t>(gap) : 0, ' ') + digits;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start options.

StartOptions &sql_options() { return g_options; }

void sql_parse_options(int argc, char **argv, StartOptions &o) {
  o = StartOptions{};
  o.mesFile = std::string(osd_veqroot()) + "/qov/squ/upd.mes";
  o.bindFile = std::string(osd_veqroot()) + "/qov/squ/dbs_db10.bnd";
  int i = 1;
  for (; i < argc && argv[i] && argv[i][0] == '-'; ++i) {
    const char *a = argv[i];
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
    switch (letter) {
      case 'a': o.autoStart = true; break;
      case 'b': o.bindEach = true; break;
      case 'c': {
        o.wrap = true;
        const char *n = a + 2;
        if (!*n && i + 1 < argc && argv[i + 1] && *argv[i + 1] &&
            std::strspn(argv[i + 1], "0123456789") == std::strlen(argv[i + 1]))
          n = argv[++i];
        const long k = std::atol(n);
        if (k > 0) o.wrapSize = k * 1024;
        break;
      }
      case 'f': o.compact = std::tolower(static_cast<unsigned char>(a[2])) == 'c'; break;
      case 'l':
        if (a[2]) o.logBase = a + 2;
        else if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-') o.logBase = argv[++i];
        break;
      case 'v': {
        int n = 0;
        for (const char *p = a + 1; *p == 'v'; ++p) ++n;
        o.traceLevel = n;
        break;
      }
      default: break;
    }
  }
  const auto pos = [&](int k) -> const char * { return i + k < argc && argv[i + k] ? argv[i + k] : nullptr; };
  if (pos(0)) o.startDb = pos(0);
  if (pos(1) && *pos(1)) {
    const char t = static_cast<char>(std::tolower(static_cast<unsigned char>(pos(1)[0])));
    o.trim = t == 'f' || t == 'a' ? t : 'n';
  }
  if (pos(2) && *pos(2)) o.mesFile = pos(2);
  if (pos(3) && *pos(3)) o.bindMsg = pos(3);
  if (pos(4) && *pos(4)) o.bindFile = pos(4);
}

// ---------------------------------------------------------------------------
// Start and end.

int dbs_init(int argc, char **argv) {
  DbsState &s = st();
  sql_parse_options(argc, argv, g_options);
  cp_init(veq_getenv("VEQ_DBCODEPAGE"));
  osy_init_files();
  if (g_options.traceLevel >= 2) trace_init(g_options.logBase, argc, argv);
  char mapped[1024];
  mes_init(osd_path_map(g_options.mesFile.c_str(), mapped, sizeof mapped) ? mapped : g_options.mesFile);
  BackendSettings set;
  const char *dbdir = osd_dbdir();
  set.dbdir = dbdir && osd_path_map(dbdir, mapped, sizeof mapped) ? mapped : (dbdir ? dbdir : ".");
  if (const char *w = veq_getenv("VEQ_DBLOCKWAIT"); w && *w) set.lockWaitMs = std::atoi(w) * 1000;
  if (const char *p = veq_getenv("VEQ_PGPREFIX")) set.prefix = p;
  const char *kind = veq_getenv("VEQ_DBBACKEND");
  s.beName = kind ? kind : "";
  s.be = dbs_backend(s.beName, set);
  std::memset(s.ordinary, '0', sizeof s.ordinary);
  std::memset(s.hold, '0', sizeof s.hold);
  for (Slot &e : s.entries) e = Slot{};
  if (!g_options.startDb.empty()) dbs_database(g_options.startDb, 2);
  s.ca.clear();
  trace_init_done();
  return 0;
}

void dbs_term() {
  trace_start_term();
  DbsState &s = st();
  s.select.reset();
  for (auto &c : s.cursors) c.reset();
  for (auto &c : s.holdCursors) c.reset();
  if (s.be && s.be->inUse()) {
    trace_dbs_stmnt("EXEC SQL ROLLBACK WORK", nullptr, "");
    record(s.be->rollback());
    traceReturn();
    trace_dbs_routine("sqlestpd(&sqlca)");
    record(s.be->stopUsing());
    traceReturn();
  }
  s.be.reset();
  trace_term();
}

bool dbs_in_use() { return st().be && st().be->inUse(); }
std::string dbs_product() { return st().be ? st().be->product() : std::string(); }

// ---------------------------------------------------------------------------
// Statements.

void dbs_immediate(const std::string &text) {
  DbsState &s = st();
  const std::string t = tabless(text);
  const bool hv = !dz().hostVars.empty();
  if (hv) {
    trace_dbs_stmnt("EXEC SQL PREPARE stmt FROM :hv_sql_stmt", "hv_sql_stmt", t);
    trace_dbs_stmnt("EXEC SQL EXECUTE stmt USING DESCRIPTOR :*sqldap", nullptr, "");
  } else {
    trace_dbs_stmnt("EXEC SQL EXECUTE IMMEDIATE :hv_sql_stmt", "hv_sql_stmt", t);
  }
  if (haveDb()) {
    const DbStatus r = s.be->execute(cp_toUtf8(t), params());
    record(r);
    const std::string w = firstWord(t);
    if (r.sqlcode == 0 && (w == "insert" || w == "update" || w == "delete")) {
      s.ca.errd[2] = static_cast<int32_t>(r.rows);
      // A searched UPDATE or DELETE, or an INSERT of a query, that touched
      // no row.
      if (r.rows == 0) s.ca.code = SQL_NOTFOUND;
    }
  }
  traceReturn();
}

namespace {

// The text dbs_immediate gives the back end for a request's statement that
// the parser passes on whole: without the blanks and ';' at its end.
std::string immediateText(std::string text) {
  while (!text.empty() && std::strchr(" ;\t\r\n", text.back())) text.pop_back();
  return cp_toUtf8(tabless(text));
}

// Whether every call in the statement is one that changes nothing outside
// its own rows: the list's parentheses, the aggregates and text and number
// functions. A statement run ahead and then undone has still made the calls
// that act outside the unit of work (a sequence's nextval or setval, a
// function of the database's users), so it must not go ahead. Read with the
// engine's tokens: a call is a name that '(' ends, or a name alone before a
// '(' that stands apart; the name after INTO is the table of a column list.
}  // namespace

bool dbs_callsNothingOutside(std::string text) {
  static const char *const kPlain[] = {"values", "in",    "exists", "any",     "all",    "some",      "count",
                                       "sum",    "min",   "max",    "avg",     "substr", "substring", "length",
                                       "upper",  "lower", "trim",   "coalesce", "nullif", "abs",      "round",
                                       // keywords a '(' may stand after
                                       "where", "and", "or", "not", "on", "from", "select", "set", "when", "then",
                                       "else", "having"};
  TokState t;
  tok_start(t, text);
  // The last two tokens that a blank ended (a name that may stand before a
  // '(' apart); "" after a token that ',', '(' or ')' ended, or a quoted one.
  std::string name, before;
  while (tok_next(t) == 0) {
    const char ender = t.end < text.size() ? text[t.end] : '\0';
    const bool quoted = !t.tok.empty() && (t.tok[0] == '\'' || t.tok[0] == '"');
    if (ender == '(') {
      const bool alone = t.tok.empty();
      const std::string &call = alone ? name : t.tok;
      if (!quoted && !call.empty() && (alone ? before : name) != "into" &&
          std::none_of(std::begin(kPlain), std::end(kPlain), [&](const char *p) { return call == p; }))
        return false;
    }
    const bool apart = !quoted && !t.tok.empty() && ender != ',' && ender != '(' && ender != ')';
    before = apart ? name : std::string();
    name = apart ? t.tok : std::string();
  }
  return !t.tooLong;  // a token cut short leaves the rest unread
}

namespace {

// A statement the back end may run ahead: an INSERT, UPDATE, DELETE or a
// query that calls nothing acting outside its rows.
bool goesAhead(const std::string &text) {
  const std::string w = firstWord(text);
  return (w == "insert" || w == "update" || w == "delete" || w == "select") && dbs_callsNothingOutside(text);
}

// For "DECLARE <c> CURSOR FOR SELECT ..." followed in the list by "OPEN <c>"
// (no other words): the query as dbs_declare gives it to the back end, when
// it calls nothing acting outside its rows; else "". Both are read with the
// engine's own tokens, so the cursor's name compares as the engine compares it.
std::string openedQuery(const std::vector<std::string> &stmts, std::size_t i) {
  if (i + 1 >= stmts.size()) return "";
  std::string d = stmts[i];
  TokState t;
  tok_start(t, d);
  const auto is = [&t](const char *w) { return tok_next(t) == 0 && t.tok == w; };
  if (!is("declare") || tok_next(t) != 0 || t.tok.empty()) return "";
  const std::string cursor = t.tok;
  if (!is("cursor") || !is("for")) return "";
  std::size_t at = t.pos;
  while (at < d.size() && std::isspace(static_cast<unsigned char>(d[at]))) ++at;
  const std::string query = d.substr(at);
  if (firstWord(query) != "select" || !dbs_callsNothingOutside(query)) return "";
  std::string open = stmts[i + 1];
  while (!open.empty() && std::strchr(" ;\t\r\n", open.back())) open.pop_back();
  tok_start(t, open);
  if (!is("open") || tok_next(t) != 0 || t.tok != cursor || tok_next(t) == 0) return "";
  return cp_toUtf8(tabless(query));
}

}  // namespace

std::size_t dbs_expect(const std::vector<std::string> &stmts, std::size_t from) {
  DbsState &s = st();
  s.opensNext.clear();
  if (!s.be || !s.be->inUse() || !s.be->runsAhead()) return 0;
  std::vector<std::string> next;
  for (std::size_t i = from; i < stmts.size() && !stmts[i].empty(); ++i) {
    // A cursor declared and opened at once ends what is expected: the
    // statements after its OPEN read it.
    std::string q = openedQuery(stmts, i);
    if (!q.empty()) {
      s.opensNext = q;
      next.push_back(std::move(q));
      break;
    }
    if (!goesAhead(stmts[i])) break;
    next.push_back(immediateText(stmts[i]));
  }
  const std::size_t n = next.size();
  if (n > 1) s.be->expect(std::move(next));
  return n;
}

void dbs_expect_end() {
  st().opensNext.clear();
  if (st().be) st().be->expectEnd();
}

std::unique_ptr<Descr> dbs_select(const std::string &text) {
  DbsState &s = st();
  const std::string t = tabless(text);
  trace_dbs_stmnt("EXEC SQL PREPARE sel_stmt INTO :*sqldap FROM :hv_select_stmt", "hv_select_stmt", t);
  if (!haveDb()) {
    traceReturn();
    return nullptr;
  }
  // The cursor is opened next, without values.
  QueryOptions opt;
  opt.openNext = true;
  record(s.be->prepare(cp_toUtf8(t), opt, s.select));
  if (s.ca.code == 0 && tooWide(*s.select)) s.select.reset();
  traceReturn();
  if (s.ca.code != 0) {
    s.select.reset();
    return nullptr;
  }
  auto d = std::make_unique<Descr>();
  d->entry = -1;
  trace_dbs_stmnt("EXEC SQL DECLARE sel_cur CURSOR FOR sel_stmt", nullptr, "");
  const bool hv = !dz().hostVars.empty();
  trace_dbs_stmnt(hv ? "EXEC SQL OPEN sel_cur USING DESCRIPTOR :*sqldap" : "EXEC SQL OPEN sel_cur", nullptr, "");
  record(s.select->open(params()));
  traceReturn();
  if (s.ca.code != 0) {
    s.select.reset();
    return nullptr;
  }
  describe(*s.select, *d);
  return d;
}

int dbs_declare(const std::string &text, int entry, bool hold, bool nowait, std::size_t forUpdateAt,
                std::unique_ptr<Descr> &out) {
  DbsState &s = st();
  char *pool = hold ? s.hold : s.ordinary;
  int slot = 0;
  while (slot < kCursors && pool[slot] != '0') ++slot;
  if (slot == kCursors) return hold ? 3 : 1;
  s.entries[entry] = Slot{static_cast<int16_t>(hold ? 2 : 0), static_cast<int16_t>(slot)};
  std::string t = tabless(text);
  QueryOptions opt;
  opt.hold = hold;
  opt.nowait = nowait;
  std::string query = t;
  if (forUpdateAt != std::string::npos && forUpdateAt <= t.size()) {
    // The manager gets the query without its FOR UPDATE clause and is told
    // to serve positioned statements.
    query = t.substr(0, forUpdateAt);
    opt.forUpdate = true;
  }
  trace_dbs_stmnt("EXEC SQL PREPARE " + name(entry, "dec") + " INTO :*sqldap FROM :hv_select_stmt", "hv_select_stmt",
                  t);
  std::unique_ptr<DbCursor> &c = cursorOf(entry);
  c.reset();
  const std::string text8 = cp_toUtf8(query);
  // Opened by the next statement of the list.
  opt.openNext = !s.opensNext.empty() && s.opensNext == text8;
  s.opensNext.clear();
  if (haveDb()) record(s.be->prepare(text8, opt, c));
  if (s.ca.code == 0 && tooWide(*c)) c.reset();
  traceReturn();
  if (s.ca.code != 0 || !c) {
    c.reset();
    s.entries[entry] = Slot{};
    return -1;
  }
  pool[slot] = '1';
  out = std::make_unique<Descr>();
  out->entry = entry;
  describe(*c, *out);
  trace_dbs_stmnt("EXEC SQL DECLARE " + name(entry, "curs") + " CURSOR FOR " + name(entry, "dec"), nullptr, "");
  return 0;
}

void dbs_open(int entry, Descr &d) {
  DbsState &s = st();
  const bool hv = !dz().hostVars.empty();
  trace_dbs_stmnt("EXEC SQL OPEN " + name(entry, "curs") + (hv ? " USING DESCRIPTOR :*sqldap" : ""), nullptr, "");
  std::unique_ptr<DbCursor> &c = cursorOf(entry);
  if (!haveDb()) {
  } else if (!c) {
    record({SQL_FAILED, "the cursor has no statement", 0});
  } else {
    record(c->open(params()));
    if (s.ca.code == 0) describe(*c, d);
  }
  traceReturn();
}

void dbs_fetch(int entry, Descr &d) {
  trace_dbs_stmnt("EXEC SQL FETCH " + name(entry, "curs") + " USING DESCRIPTOR :*sqldap", nullptr, "");
  std::unique_ptr<DbCursor> &c = cursorOf(entry);
  if (!c) record({SQL_FAILED, "the cursor has no statement", 0});
  else record(c->fetch(d.row));
  traceReturn();
}

int dbs_close(int entry, int mode) {
  DbsState &s = st();
  if (entry >= 0 && s.entries[entry].kind == 2 && mode == 1) return 1;
  trace_dbs_stmnt("EXEC SQL CLOSE " + name(entry, "curs"), nullptr, "");
  std::unique_ptr<DbCursor> &c = cursorOf(entry);
  record(c ? c->close() : DbStatus{});
  traceReturn();
  if (entry < 0) s.select.reset();
  return 0;
}

int dbs_free(int entry, int mode) {
  DbsState &s = st();
  Slot &sl = s.entries[entry];
  if (sl.kind == 2 && mode == 1) return 1;
  if (sl.kind >= 0) {
    cursorOf(entry).reset();
    (sl.kind == 2 ? s.hold : s.ordinary)[sl.slot] = '0';
  }
  sl = Slot{};
  return 0;
}

void dbs_where(const std::string &text, int entry) {
  DbsState &s = st();
  const std::string t = tabless(text);
  const std::string shown = t + " WHERE CURRENT OF " + name(entry, "curs");
  if (!dz().hostVars.empty()) {
    trace_dbs_stmnt("EXEC SQL PREPARE stmt FROM :hv_sql_stmt", "hv_sql_stmt", shown);
    trace_dbs_stmnt("EXEC SQL EXECUTE stmt USING DESCRIPTOR :*sqldap", nullptr, "");
  } else {
    trace_dbs_stmnt("EXEC SQL EXECUTE IMMEDIATE :hv_sql_stmt", "hv_sql_stmt", shown);
  }
  std::unique_ptr<DbCursor> &c = cursorOf(entry);
  if (haveDb()) {
    if (!c) {
      record({SQL_FAILED, "the cursor has no statement", 0});
    } else {
      const DbStatus r = c->positioned(cp_toUtf8(t), params());
      record(r);
      if (r.sqlcode == 0) s.ca.errd[2] = static_cast<int32_t>(r.rows);
    }
  }
  traceReturn();
}

void dbs_commit() {
  trace_dbs_stmnt("EXEC SQL COMMIT WORK", nullptr, "");
  if (haveDb()) record(st().be->commit());
  traceReturn();
}

void dbs_rollback() {
  trace_dbs_stmnt("EXEC SQL ROLLBACK WORK", nullptr, "");
  if (haveDb()) record(st().be->rollback());
  traceReturn();
}

void dbs_rollback_save(const std::string &savepoint) {
  trace_dbs_stmnt("EXEC SQL ROLLBACK WORK TO SAVEPOINT " + savepoint, nullptr, "");
  if (haveDb()) record(st().be->rollbackTo(cp_toUtf8(savepoint)));
  traceReturn();
}

// ---------------------------------------------------------------------------
// Databases. Type: 0 connect, 1 exclusive, 2 start-up, else shared.

void dbs_database(const std::string &dbname, int type, const std::string &password) {
  DbsState &s = st();
  const std::string n = lowerAscii(dbname);
  char line[120];
  std::snprintf(line, sizeof line, "sqlestrd(%.60s, '%c', &sqlca)", n.c_str(), type == 1 ? 'X' : 'S');
  trace_dbs_routine(line);
  if (usable(dbname, n)) {
    if (s.be->inUse()) s.be->stopUsing();
    record(s.be->use(n, type == 1, password));
  }
  traceReturn();
}

void dbs_connect(const std::string &, const std::string &password, const std::string &db) {
  dbs_database(db, 0, password);
}

void dbs_create_dbs(const std::string &dbname) {
  const std::string n = lowerAscii(dbname);
  trace_dbs_routine("sqlecrdb(" + n + ", 0, 0, &sqlca)");
  if (usable(dbname, n)) record(st().be->create(n));
  traceReturn();
}

void dbs_drop_dbs(const std::string &dbname) {
  const std::string n = lowerAscii(dbname);
  trace_dbs_routine("sqledrpd(" + n + ", &sqlca)");
  if (usable(dbname, n)) record(st().be->drop(n));
  traceReturn();
}

void dbs_close_dbs(bool rollback) {
  DbsState &s = st();
  if (!haveDb()) {
    trace_dbs_routine("sqlestpd(&sqlca)");
    traceReturn();
    return;
  }
  if (rollback) {
    trace_dbs_stmnt("EXEC SQL ROLLBACK WORK", nullptr, "");
    record(s.be->rollback());
    traceReturn();
  }
  s.select.reset();
  trace_dbs_routine("sqlestpd(&sqlca)");
  record(s.be->stopUsing());
  traceReturn();
}

// ---------------------------------------------------------------------------
// Fetched values.

int dbs_fetch_nbr(const Descr &d) { return static_cast<int>(d.cols.size()); }

std::string dbs_fetch_name(const Descr &d, int i) { return lowerAscii(d.cols[static_cast<std::size_t>(i)].name); }

std::string dbs_fetch_val(const Descr &d, int i) {
  const DbColumn &c = d.cols[static_cast<std::size_t>(i)];
  const DbValue &v = d.row[static_cast<std::size_t>(i)];
  std::string t;
  if (v.kind == DbValue::Null) t.clear();
  else if (isNumber(c.type)) t = numberValue(c, v);
  else t = trimmed(textValue(c, v));
  st().lastSize = t.size();
  return t;
}

std::string dbs_fetch_fmt_val(const Descr &d, int i) {
  const DbColumn &c = d.cols[static_cast<std::size_t>(i)];
  const DbValue &v = d.row[static_cast<std::size_t>(i)];
  const int w = fixedWidth(c);
  std::string t;
  if (isNumber(c.type)) t = shiftWorkArea(v.kind == DbValue::Null ? "" : numberValue(c, v), w);
  else if (v.kind == DbValue::Null) t = std::string(static_cast<std::size_t>(w), ' ');
  else t = textValue(c, v);
  st().lastSize = t.size();
  return t;
}

std::size_t dbs_fetch_size() { return st().lastSize; }

int dbs_fetch_type(const Descr &d, int i) {
  switch (d.cols[static_cast<std::size_t>(i)].type) {
    case SQLT_DATE: return 2;
    case SQLT_LONGVARCHAR: return 3;
    case SQLT_FLOAT:
    case SQLT_DECIMAL:
    case SQLT_INTEGER:
    case SQLT_SMALLINT:
    case SQLT_BIGINT: return 1;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Communication area.

void dbs_code() {
  Sqlca &ca = st().ca;
  Request &r = dz();
  r.sqlcode = ca.code;
  if (ca.code == 0) {
    r.sqlerrm.clear();
  } else if (ca.code == 100 || ca.code == -284) {
    r.sqlerrm = mes_string(std::abs(ca.code));
  } else {
    std::string m = cp_fromUtf8(ca.message);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    if (m.empty()) {
      char b[40];
      std::snprintf(b, sizeof b, "SQL error %+ld", static_cast<long>(ca.code));
      m = b;
    }
    r.sqlerrm = m;
  }
  std::memcpy(r.sqlerrd, ca.errd, sizeof r.sqlerrd);
  std::memcpy(r.sqlwarn, ca.warn, sizeof r.sqlwarn);
  ca.clear();
}

void dbs_set_SQLNOTFOUND() {
  dbs_code();
  st().ca.code = SQL_NOTFOUND;
}

void dbs_set_sqlerrd2(int32_t n) { st().ca.errd[2] = n; }

int32_t dbs_sqlcode() { return st().ca.code; }

}  // namespace veq::sql
