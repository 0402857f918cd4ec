// The statement engine: recognises a statement's kind from its leading words
// (no full SQL parser), takes its host variables and parameter buffers, runs
// it through the database manager, and keeps the table of named cursors that
// live across requests and clients.
//
// Cursor table: 30 entries with fixed slot indexes. An entry is free (0)
// until a declare, declared (1), open (2) after an open; commit frees every
// entry but hold cursors, rollback and closing the database free them all.
// Each entry owns its pool, the manager's result descriptor, its output
// format (made at open for a formatted request) and its into-list.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "sql_int.h"
#include "veq/bind_misc.h"

namespace veq::sql {

namespace {

struct CursorEntry {
  int index = 0;
  uint8_t state = 0;  // 0 free, 1 declared, 2 open
  bool scroll = false, hold = false, forUpdate = false;
  int rowsFetched = 0;  // rows fetched without output format since the open
  std::string name;
  PoolPtr pool;
  std::unique_ptr<Descr> descr;
  std::unique_ptr<Format> format;
  std::optional<TargetList> into;

  void release() {
    state = 0;
    descr.reset();
    fmt_free(format);
    into.reset();
    mem_free(pool);
  }
};

std::array<CursorEntry, kCursors> g_cursors;

// What a statement leaves for its handler.
struct Stmt {
  std::string cursor, db, user, password, database, savepoint, table;
  bool exclusive = false, release = false, commitRelease = false;
  bool scroll = false, hold = false, forUpdate = false, nowait = false;
  bool hasInto = false;
  std::string into;       // target list text
  std::string text;       // the text the handler passes on
  std::size_t forAt = std::string::npos;  // FOR UPDATE in `text`
  std::string where;      // where-condition of a buffer update
  int bufNo = 1;
  int bufValues = 0;
  bool bufUpdate = false;
};
Stmt g_stmt;

enum Branch {
  B_BEGIN, B_CLOSE, B_COMMIT, B_CONNECT, B_CREATE, B_DATABASE, B_DAZAVO, B_DECLARE, B_DELUPD, B_DROP,
  B_EXECUTE, B_FETCH, B_INSERT, B_OPEN, B_ROLLBACK, B_SELECT, B_START, B_UNDECLARE,
};

struct FirstWord {
  const char *word;
  Branch branch;
};

// The first words, sorted for the binary search.
constexpr FirstWord kFirstWords[] = {
    {"begin", B_BEGIN},       {"close", B_CLOSE},     {"commit", B_COMMIT},     {"connect", B_CONNECT},
    {"create", B_CREATE},     {"database", B_DATABASE}, {"dazavo", B_DAZAVO},   {"declare", B_DECLARE},
    {"delete", B_DELUPD},     {"drop", B_DROP},       {"execute", B_EXECUTE},   {"fetch", B_FETCH},
    {"getswrel", B_DAZAVO},   {"insert", B_INSERT},   {"open", B_OPEN},         {"rollback", B_ROLLBACK},
    {"select", B_SELECT},     {"start", B_START},     {"undeclare", B_UNDECLARE}, {"update", B_DELUPD},
};

const FirstWord *lookup(const std::string &w) {
  const auto *b = std::begin(kFirstWords), *e = std::end(kFirstWords);
  const auto *it = std::lower_bound(b, e, w, [](const FirstWord &f, const std::string &k) { return k > f.word; });
  return it != e && w == it->word ? it : nullptr;
}

std::string cut(const std::string &s, std::size_t n = kNameMax) { return s.substr(0, n); }

// One more token: true when one was read.
bool word(TokState &t) { return tok_next(t) == 0; }
// True when the statement has ended.
bool atEnd(TokState &t, int rc) { return rc == 1 && !t.tooLong && dz().serverError == 0; }
bool end(TokState &t) { return atEnd(t, tok_next(t)); }
// After a name: 0 the statement ends, 1 the word `w` follows, -1 else.
int then(TokState &t, const char *w) {
  const int rc = tok_next(t);
  if (atEnd(t, rc)) return 0;
  return rc == 0 && t.tok == w ? 1 : -1;
}

struct Seen {
  std::string tok;
  std::size_t start, end;
};

// Reads the rest of the statement (processing host variables while that is
// on); false when a token cannot be processed. A long token only ends the
// reading when it would be a host variable.
bool readRest(TokState &t, std::vector<Seen> *seen) {
  for (;;) {
    const int rc = tok_next(t);
    if (rc == 1 && t.tooLong) {
      if (t.hv && (*t.text)[t.start] == ':') return false;
    } else if (rc == 1) {
      return dz().serverError == 0;
    } else if (rc != 0) {
      return false;
    }
    if (seen) seen->push_back({t.tok, t.start, t.end});
  }
}

int find(const std::vector<Seen> &v, const char *w, std::size_t from = 0) {
  for (std::size_t k = from; k < v.size(); ++k)
    if (v[k].tok == w) return static_cast<int>(k);
  return -1;
}

// "where current of NAME" ending the seen words: 1 found (cursor and cut
// position set), 0 absent, -1 misplaced.
int whereCurrentOf(const std::vector<Seen> &v, Stmt &s, const std::string &text) {
  for (std::size_t k = 0; k + 2 < v.size(); ++k) {
    if (v[k].tok != "where" || v[k + 1].tok != "current" || v[k + 2].tok != "of") continue;
    if (k + 4 != v.size()) return -1;
    s.cursor = cut(v[k + 3].tok);
    s.text = text.substr(0, v[k].start);
    while (!s.text.empty() && s.text.back() == ' ') s.text.pop_back();
    return 1;
  }
  return 0;
}

// The buffer a "veqbuffer[digit]" word names (a tenth character 1 to 9, else
// 1).
int bufferNumber(const std::string &tok) {
  return tok.size() == 10 && tok[9] >= '1' && tok[9] <= '9' ? tok[9] - '0' : 1;
}

// Takes every value of the statement's buffer as host variables; false when
// the buffer cannot be read or holds none.
bool takeBuffer(Stmt &s) {
  const std::size_t before = dz().hostVars.size();
  if (tok_push_buf(s.bufNo) != 0) return false;
  s.bufValues = static_cast<int>(dz().hostVars.size() - before);
  return s.bufValues > 0;
}

// "update" and "delete".
int parseDelUpd(TokState &t, Stmt &s, bool update) {
  std::string &text = *t.text;
  if (update) {
    if (!word(t)) return 100;
    s.table = text.substr(t.start, t.end - t.start);
    if (s.table.size() > static_cast<std::size_t>(kTableMax)) return 100;
  }
  if (!word(t)) return 100;  // X
  if (update && t.tok == "from") {
    if (!word(t) || t.tok.rfind("veqbuffer", 0) != 0) return 100;
    s.bufNo = bufferNumber(t.tok);
    if (!takeBuffer(s)) return 100;
    s.bufUpdate = true;
    tok_hv_on(t);
    std::vector<Seen> seen;
    if (!readRest(t, &seen)) return 100;
    switch (whereCurrentOf(seen, s, text)) {
      case 1: return 7;
      case -1: return 100;
      default: break;
    }
    if (const int w = find(seen, "where"); w >= 0) s.where = text.substr(seen[static_cast<std::size_t>(w)].end);
    return 19;
  }
  tok_hv_on(t);
  std::vector<Seen> seen;
  if (!readRest(t, &seen)) return 100;
  switch (whereCurrentOf(seen, s, text)) {
    case 1: return 7;
    case -1: return 100;
    default: s.text = text; return 0;
  }
}

// Reads on to the first of the words; 0 found, 1 the end, else a failure.
// Long tokens (texts) are passed over.
int seek(TokState &t, const char *a, const char *b = nullptr) {
  for (;;) {
    const int rc = tok_next(t);
    if (rc == 0) {
      if (t.tok == a || (b && t.tok == b)) return 0;
    } else if (!(rc == 1 && t.tooLong)) {
      return atEnd(t, rc) ? 1 : rc;
    }
  }
}

int parseSelect(TokState &t, Stmt &s) {
  std::string &text = *t.text;
  if (seek(t, "into", "from") != 0) return 100;
  if (t.tok == "from") {
    if (!word(t)) return 100;  // X
    tok_hv_on(t);
    std::vector<Seen> seen;
    if (!readRest(t, &seen)) return 100;
    s.text = text;
    return find(seen, "into") >= 0 ? 0 : 2;
  }
  const std::size_t intoStart = t.start, intoEnd = t.end;
  if (seek(t, "from") != 0) return 100;
  const std::size_t fromStart = t.start;
  s.hasInto = true;
  s.into = text.substr(intoEnd, fromStart - intoEnd);
  tok_hv_on(t);
  if (!readRest(t, nullptr)) return 100;
  s.text = text.substr(0, intoStart) + text.substr(fromStart);
  return 2;
}

int parseDeclare(TokState &t, Stmt &s) {
  std::string &text = *t.text;
  if (!word(t)) return 100;
  s.cursor = cut(t.tok);
  if (!word(t)) return 100;
  if (t.tok == "scroll") {
    s.scroll = true;
    if (!word(t)) return 100;
  }
  if (t.tok != "cursor" || !word(t)) return 100;
  if (t.tok == "with") {
    if (!word(t) || t.tok != "hold" || !word(t)) return 100;
    s.hold = true;
  }
  if (t.tok != "for" || !word(t)) return 100;
  if (t.tok == "execute") {
    const std::size_t exec = t.start;
    if (!word(t)) return 100;  // X
    tok_hv_on(t);
    std::vector<Seen> seen;
    if (!readRest(t, &seen)) return 100;
    const int into = find(seen, "into");
    if (into >= 0) {
      const Seen &k = seen[static_cast<std::size_t>(into)];
      s.hasInto = true;
      s.into = text.substr(k.end);
      s.text = text.substr(exec, k.start - exec);
    } else {
      s.text = text.substr(exec);
    }
    return 4;
  }
  if (t.tok != "select") return 100;
  const std::size_t sel = t.start;
  std::vector<Seen> seen;
  if (!readRest(t, &seen)) return 100;
  const int from = find(seen, "from");
  if (from < 0) return 100;
  const auto f = static_cast<std::size_t>(from);
  if (f + 1 >= seen.size() || seen[f + 1].tok == "for") return 100;
  const int into = find(seen, "into");
  std::size_t cutFrom = 0, cutLen = 0;
  if (into >= 0 && into < from) {
    const Seen &k = seen[static_cast<std::size_t>(into)];
    s.hasInto = true;
    s.into = text.substr(k.end, seen[f].start - k.end);
    cutFrom = k.start;
    cutLen = seen[f].start - k.start;
  }
  for (std::size_t k = f + 1; k + 1 < seen.size(); ++k) {
    if (seen[k].tok != "for" || seen[k + 1].tok != "update") continue;
    s.forUpdate = true;
    s.forAt = seen[k].start;
    const int nw = find(seen, "nowait", k + 2);
    if (nw >= 0) {
      if (static_cast<std::size_t>(nw) + 1 != seen.size()) return 100;
      s.nowait = true;
    }
    break;
  }
  s.text = text.substr(sel);
  if (cutLen) s.text.erase(cutFrom - sel, cutLen);
  if (s.forAt != std::string::npos) s.forAt = s.forAt - sel - cutLen;
  return 4;
}

int parseFetch(TokState &t, Stmt &s) {
  std::string &text = *t.text;
  if (!word(t)) return 100;
  static const char *const kPlain[] = {"next", "previous", "prior", "first", "last", "current"};
  const std::string first = t.tok;
  bool orient = false;
  for (const char *o : kPlain) orient = orient || first == o;
  bool intoRead = false;
  if (first == "relative" || first == "absolute") {
    long number = 0;
    if (tok_nbr(t, number) != 0) return 100;
    if (first == "absolute" && number < 1) return 100;
    if (!word(t)) return 100;
    s.cursor = cut(t.tok);
  } else if (orient) {
    // Alone, or before "into", the word names the cursor.
    const int rc = tok_next(t);
    if (atEnd(t, rc)) {
      s.cursor = cut(first);
      return 1;
    }
    if (rc != 0) return 100;
    intoRead = t.tok == "into";
    s.cursor = cut(intoRead ? first : t.tok);
  } else {
    s.cursor = cut(first);
  }
  if (!intoRead) {
    const int rc = tok_next(t);
    if (atEnd(t, rc)) return 1;
    if (rc != 0 || t.tok != "into") return 100;
  }
  s.into = text.substr(t.end);
  if (s.into.find_first_not_of(" \t\r\n") == std::string::npos) return 100;
  s.hasInto = true;
  return 1;
}

int parseConnect(TokState &t, Stmt &s) {
  t.lower = false;
  if (!word(t)) return 100;
  s.user = cut(t.tok);
  int rc = tok_next(t);
  if (atEnd(t, rc)) return 17;
  if (rc != 0) return 100;
  if (t.tok == "identified") {
    t.lower = false;
    if (!word(t) || (t.tok != "by" && t.tok != "BY")) return 100;
    t.lower = false;
    if (!word(t)) return 100;
    s.password = cut(t.tok);
    rc = tok_next(t);
    if (atEnd(t, rc)) return 17;
    if (rc != 0) return 100;
  }
  if (t.tok != "using") return 100;
  t.lower = false;
  if (!word(t)) return 100;
  s.database = cut(t.tok);
  return end(t) ? 17 : 100;
}

// "commit" and "rollback" with their optional words.
int parseWork(TokState &t, Stmt &s, bool commit) {
  int rc = tok_next(t);
  if (atEnd(t, rc)) return commit ? 9 : 10;
  if (rc != 0) return 100;
  if (t.tok == "work") {
    rc = tok_next(t);
    if (atEnd(t, rc)) return commit ? 9 : 10;
    if (rc != 0) return 100;
  }
  if (t.tok == "release") {
    if (!end(t)) return 100;
    if (commit) s.commitRelease = true;
    else s.release = true;
    return 16;
  }
  if (commit || t.tok != "to" || !word(t)) return 100;
  if (t.tok == "savepoint" && !word(t)) return 100;
  s.savepoint = cut(t.tok);
  return end(t) ? 11 : 100;
}

int classify(TokState &t, Stmt &s) {
  std::string &text = *t.text;
  const FirstWord *fw = lookup(t.tok);
  if (!fw) {
    s.text = text;
    return 0;
  }
  const std::string first = t.tok;
  switch (fw->branch) {
    case B_BEGIN: return word(t) && t.tok == "work" && end(t) ? 8 : 100;
    case B_CLOSE:
      if (!word(t)) return 100;
      if (t.tok == "database") return end(t) ? 16 : 100;
      s.cursor = cut(t.tok);
      return end(t) ? 6 : 100;
    case B_COMMIT: return parseWork(t, s, true);
    case B_ROLLBACK: return parseWork(t, s, false);
    case B_CONNECT: return parseConnect(t, s);
    case B_CREATE:
      if (!word(t)) return 100;
      if (t.tok == "database") {
        if (!word(t)) return 100;
        s.db = cut(t.tok);
        return 13;
      }
      if (t.tok == "procedure") return 21;
      s.text = text;
      return 0;
    case B_DATABASE: {
      if (!word(t)) return 100;
      s.db = cut(t.tok);
      const int k = then(t, "exclusive");
      s.exclusive = k == 1;
      return k == 0 || (k == 1 && end(t)) ? 12 : 100;
    }
    case B_DAZAVO: return end(t) ? 3 : 100;
    case B_DECLARE: return parseDeclare(t, s);
    case B_DELUPD: return parseDelUpd(t, s, first == "update");
    case B_DROP:
      if (!word(t)) return 100;
      if (t.tok == "database") {
        if (!word(t)) return 100;
        s.db = cut(t.tok);
        return end(t) ? 14 : 100;
      }
      s.text = text;
      return 0;
    case B_EXECUTE:
      if (!word(t) || t.tok != "procedure" || !word(t)) return 100;
      tok_hv_on(t);
      return readRest(t, nullptr) ? 22 : 100;
    case B_FETCH: return parseFetch(t, s);
    case B_INSERT: {
      if (!word(t) || t.tok != "into" || !word(t)) return 100;
      s.table = text.substr(t.start, t.end - t.start);
      if (s.table.size() > static_cast<std::size_t>(kTableMax) || !word(t)) return 100;
      if (t.tok == "from") {
        if (!word(t) || t.tok.rfind("veqbuffer", 0) != 0) return 100;
        s.bufNo = bufferNumber(t.tok);
        return end(t) && takeBuffer(s) ? 18 : 100;
      }
      tok_hv_on(t);
      if (!readRest(t, nullptr)) return 100;
      s.text = text;
      return 0;
    }
    case B_OPEN: {
      if (!word(t)) return 100;
      s.cursor = cut(t.tok);
      const int k = then(t, "using");
      if (k != 1) return k == 0 ? 5 : 100;
      tok_hv_on(t);
      return readRest(t, nullptr) ? 5 : 100;
    }
    case B_SELECT: return parseSelect(t, s);
    case B_START: return 15;
    case B_UNDECLARE:
      if (!word(t)) return 100;
      s.cursor = cut(t.tok);
      return end(t) ? 20 : 100;
  }
  return 100;
}

// ---------------------------------------------------------------------------
// Handlers.

int serverError(int code) {
  dz().serverError = code;
  return code;
}

CursorEntry *sql_getcurs() {
  for (CursorEntry &e : g_cursors)
    if (e.state != 0 && e.name == g_stmt.cursor) return &e;
  for (CursorEntry &e : g_cursors)
    if (e.state == 0) return &e;
  return nullptr;
}

void sql_fetch_data(int entry, Descr &d, Format *f, const TargetList *targets) {
  Request &r = dz();
  if (f) {
    fmt_fetch_head(*f);
    int rows = 0, res = 0;
    do {
      dbs_fetch(entry, d);
      res = fmt_fetch_fmt(*f, d);
      if (res == 0 || res == 1) ++rows;
    } while (res == 0);
    if (res == 3 || res == 4) return;  // no output: 100 or the error stays pending
    if (res == 2) dbs_code();          // the end is taken over; this request had rows
    fmt_fetch_foot(*f);
    dbs_set_sqlerrd2(rows);
    return;
  }
  dbs_fetch(entry, d);
  if (dbs_sqlcode() != 0) return;
  if (entry >= 0) ++g_cursors[static_cast<std::size_t>(entry)].rowsFetched;
  const int n = dbs_fetch_nbr(d);
  if (targets && static_cast<int>(targets->names.size()) != n) {
    serverError(SE_PARSE);
    return;
  }
  std::vector<std::string> data;
  for (int i = 0; i < n; ++i) {
    const std::string name = targets ? targets->names[static_cast<std::size_t>(i)] : dbs_fetch_name(d, i);
    const std::string value = dbs_fetch_val(d, i);
    if (name[0] == '@') {
      if (osy_output(name.substr(1), value) != 0) {
        serverError(SE_OUTFILE);
        return;
      }
    } else if (name[0] == '$') {
      if (osy_put_keyword(name.substr(1), value) != 0) {
        serverError(SE_SETENV);
        return;
      }
    } else {
      data.push_back(name + "=" + value);
    }
  }
  r.data = std::move(data);
}

std::optional<TargetList> targetsOf(const std::string &text, bool &bad) {
  std::optional<TargetList> tl = tok_varlist(text);
  bad = !tl;
  if (bad) serverError(SE_PARSE);
  return tl;
}

void sql_immediate() { dbs_immediate(g_stmt.text); }

void sql_select() {
  bool bad = false;
  std::optional<TargetList> tl;
  if (g_stmt.hasInto && !(tl = targetsOf(g_stmt.into, bad))) return;
  std::unique_ptr<Descr> d = dbs_select(g_stmt.text);
  if (!d) return;
  std::unique_ptr<Format> f;
  if (dz().formatted && !(f = fmt_syntax(tl ? &*tl : nullptr, *d))) {
    dbs_close(-1, 0);
    return;
  }
  sql_fetch_data(-1, *d, f.get(), tl ? &*tl : nullptr);
  dbs_code();
  dz().sqlcaCopied = true;
  dbs_close(-1, 0);
}

void sql_dazavo() {
  char rel[512];
  std::snprintf(rel, sizeof rel,
                "%s=Family:      %s\nProduct:     %s\nPlatform:    %s\nRelease:     %s\nTurnover:    %s\n"
                "Description: %s",
                "dazavo_rel", veq_ident(1), veq_ident(2), veq_ident(3), veq_ident(4), veq_ident(5), veq_ident(10));
  // Clients choose their SQL by the product name; "dazavo_dbm" names the
  // manager the statements really run on.
  dz().data = std::vector<std::string>{"dazavo=DB2/2 1.0", rel, "dazavo_dbm=" + dbs_product()};
}

void sql_declare() {
  Stmt &s = g_stmt;
  if (s.scroll && s.forUpdate) {
    serverError(SE_PARSE);
    return;
  }
  CursorEntry *e = sql_getcurs();
  if (!e) {
    serverError(SE_CURSFULL);
    return;
  }
  if (e->state == 2) {
    serverError(SE_CURSOPEN);
    return;
  }
  if (e->state == 1) dbs_free(e->index, 0);
  e->release();
  e->scroll = s.scroll;
  e->hold = s.hold;
  e->forUpdate = s.forUpdate;
  e->name = s.cursor;
  e->pool = mem_init();
  const int rc = dbs_declare(s.text, e->index, s.hold, s.nowait, s.forUpdate ? s.forAt : std::string::npos, e->descr);
  if (rc != 0) {
    if (rc == 1) serverError(SE_NOSLOT);
    if (rc == 3) serverError(SE_NOHSLOT);
    e->release();
    return;
  }
  if (s.hasInto) {
    bool bad = false;
    e->into = targetsOf(s.into, bad);
    if (bad) {
      dbs_free(e->index, 0);
      e->release();
      return;
    }
  }
  e->state = 1;
}

// The entry of the statement's cursor that must be in `need` state (1
// declared or open, 2 open); null after setting the server error.
CursorEntry *entryFor(int need, int missing) {
  CursorEntry *e = sql_getcurs();
  if (!e) {
    serverError(SE_NOCURSOR);
    return nullptr;
  }
  if (e->state < need) {
    serverError(missing);
    return nullptr;
  }
  return e;
}

void closeEntry(CursorEntry &e) {
  fmt_free(e.format);
  dbs_close(e.index, 0);
}

void sql_open() {
  CursorEntry *e = entryFor(1, SE_NOTDECL);
  if (!e) return;
  if (e->state == 2) closeEntry(*e);
  e->state = 1;
  dbs_open(e->index, *e->descr);
  if (dbs_sqlcode() != 0) return;
  e->state = 2;
  e->rowsFetched = 0;
  if (dz().formatted && !(e->format = fmt_syntax(e->into ? &*e->into : nullptr, *e->descr))) {
    dbs_close(e->index, 0);
    e->state = 1;
  }
}

void sql_fetch() {
  CursorEntry *e = entryFor(2, SE_NOTOPEN);
  if (!e) return;
  if (e->format && g_stmt.hasInto) {
    serverError(SE_FMTINTO);
    return;
  }
  std::optional<TargetList> tl;
  if (g_stmt.hasInto) {
    bool bad = false;
    if (!(tl = targetsOf(g_stmt.into, bad))) return;
  }
  const TargetList *targets = tl ? &*tl : e->into ? &*e->into : nullptr;
  sql_fetch_data(e->index, *e->descr, e->format.get(), targets);
}

void sql_close() {
  CursorEntry *e = entryFor(2, SE_NOTOPEN);
  if (!e) return;
  closeEntry(*e);
  if (dbs_sqlcode() != 0) {
    dbs_free(e->index, 0);
    e->release();
  } else {
    e->state = 1;
  }
}

void sql_undeclare() {
  CursorEntry *e = entryFor(1, SE_NOTDECL);
  if (!e) return;
  if (e->state == 2) closeEntry(*e);
  dbs_free(e->index, 0);
  e->release();
}

// Appends the names of the buffer values, each followed by `tail`, joined by
// ", "; false (server error 2) when one is not a plain name, which never
// goes into a statement.
bool appendNames(SqlStr &q, const char *tail) {
  for (int i = 0; i < g_stmt.bufValues; ++i) {
    const std::string &n = veq_field_name(i);
    if (!sql_plainName(n)) {
      serverError(SE_PARSE);
      return false;
    }
    if (i) str_cat(q, ", ");
    str_cat(q, n);
    str_cat(q, tail);
  }
  return true;
}

// The generated UPDATE of a buffer update, without its where-condition.
bool generateUpdate(std::string &out) {
  SqlStr q = str_init(*dz().pool, "UPDATE ");
  str_cat(q, g_stmt.table);
  str_cat(q, " SET ");
  if (!appendNames(q, " = ? ")) return false;
  out = str_string(q);
  return true;
}

void sql_where() {
  CursorEntry *e = entryFor(2, SE_NOTOPEN);
  if (!e) return;
  if (!e->forUpdate) {
    serverError(SE_NOTUPDATE);
    return;
  }
  if (e->rowsFetched == 0) {
    serverError(SE_NOTFETCHED);
    return;
  }
  std::string text = g_stmt.text;
  if (g_stmt.bufUpdate && !generateUpdate(text)) return;
  dbs_where(text, e->index);
}

// Commit (mode 1) or rollback (mode 2) of the cursor table, then of the
// database: the manager keeps hold cursors on commit.
void endWork(int mode) {
  for (CursorEntry &e : g_cursors) {
    if (e.state == 0) continue;
    if (e.state == 2 && dbs_close(e.index, mode) == 0) fmt_free(e.format);
    if (dbs_free(e.index, mode) == 0) e.release();
  }
  if (mode == 1) dbs_commit();
  else dbs_rollback();
}

void sql_rollback_save() {
  if (!sql_plainName(g_stmt.savepoint)) {
    serverError(SE_PARSE);
    return;
  }
  dbs_rollback_save(g_stmt.savepoint);
}

void sql_close_dbs() {
  if (dbs_in_use()) sql_free_all(0);
  if (g_stmt.commitRelease) {
    // COMMIT RELEASE keeps the work: a failed commit leaves the database in
    // use with its unit of work.
    dbs_commit();
    if (dbs_sqlcode() != 0) return;
  }
  dbs_close_dbs(g_stmt.release);
}

void sql_database() {
  if (dbs_in_use()) sql_free_all(0);
  dbs_database(g_stmt.db, g_stmt.exclusive ? 1 : 3);
}

void sql_connect() {
  if (dbs_in_use()) sql_free_all(0);
  dbs_connect(g_stmt.user, g_stmt.password, g_stmt.database);
}

void sql_ins_buf() {
  SqlStr q = str_init(*dz().pool, "INSERT INTO ");
  str_cat(q, g_stmt.table);
  str_cat(q, " ( ");
  if (!appendNames(q, "")) return;
  str_cat(q, " ) VALUES ( ");
  for (int i = 0; i < g_stmt.bufValues; ++i) str_cat(q, i ? ", ?" : "?");
  str_cat(q, " ) ");
  dbs_immediate(str_string(q));
}

void sql_upd_buf() {
  std::string text;
  if (!generateUpdate(text)) return;
  if (!g_stmt.where.empty()) text += " WHERE " + g_stmt.where;
  dbs_immediate(text);
}

}  // namespace

// ---------------------------------------------------------------------------

void sql_init_cursors() {
  for (int i = 0; i < kCursors; ++i) {
    g_cursors[static_cast<std::size_t>(i)].release();
    g_cursors[static_cast<std::size_t>(i)].index = i;
  }
}

// Every entry in use is closed and released (mode 0) and freed.
void sql_free_all(int mode) {
  for (CursorEntry &e : g_cursors) {
    if (e.state == 0) continue;
    if (e.state == 2) closeEntry(e);
    dbs_free(e.index, mode);
    e.release();
  }
}

int sql_syntax() {
  Request &r = dz();
  g_stmt = Stmt{};
  std::string &text = r.statement;
  while (!text.empty() && std::strchr(" ;\t\r\n", text.back())) text.pop_back();
  TokState t;
  tok_start(t, text);
  if (tok_next(t) != 0) return 100;
  return classify(t, g_stmt);
}

void sql_server() {
  Request &r = dz();
  r.serverError = 0;
  const int kind = sql_syntax();
  if (kind != 100 && r.serverError == 0) {
    switch (kind) {
      case 0: sql_immediate(); break;
      case 1: sql_fetch(); break;
      case 2: sql_select(); break;
      case 3: sql_dazavo(); break;
      case 4: sql_declare(); break;
      case 5: sql_open(); break;
      case 6: sql_close(); break;
      case 7: sql_where(); break;
      case 8: break;  // begin work: the unit of work opens by itself
      case 9: endWork(1); break;
      case 10: endWork(2); break;
      case 11: sql_rollback_save(); break;
      case 12: sql_database(); break;
      case 13: dbs_create_dbs(g_stmt.db); break;
      case 14: dbs_drop_dbs(g_stmt.db); break;
      case 15: break;  // start: nothing to start
      case 16: sql_close_dbs(); break;
      case 17: sql_connect(); break;
      case 18: sql_ins_buf(); break;
      case 19: sql_upd_buf(); break;
      case 20: sql_undeclare(); break;
      default: serverError(SE_PROCEDURE); break;  // 21, 22: procedures
    }
  } else if (kind == 100 && r.serverError == 0) {
    r.serverError = SE_PARSE;
  }
  if (!r.sqlcaCopied) dbs_code();
  if (r.serverError) r.serverMessage = mes_string(r.serverError);
}

}  // namespace veq::sql
