// The request adapter of veqsql: one SQL statement per request.
//
// Request parameters: p1 the statement (text); p2 a TLV buffer of format
// settings ("header", "footer", "format", "max", "fetch_size"), which is also
// host-variable buffer 1 and "veqbuffer"; p3 to p10 further buffers 2 to 9;
// the last parameter, when text, the result name "buffer[.item]".
// Reply: the data list into "retd" or the named result buffer, then into
// "stat" either "ups_errm" (a server error) or the sixteen items of the
// communication area: "sqlcode", "sqlerrm", "sqlerrd0".."sqlerrd5",
// "sqlwarn0".."sqlwarn7", numbers with their sign. The return code is the
// server error, 0 when none: a failing statement is not a server error.
//
// Several statements in one request: p1 "veqbatch" and p2 a TLV buffer with
// "stmt_cnt" and the statements "stmt[1]".."stmt[n]". They run in order,
// each as if it were the only statement of a request of two parameters (no
// format settings, no host-variable buffers, no result name), up to the
// first that ends with a server error or a non-zero sqlcode, or the last.
// The reply of that statement is the reply of the request: its data list in
// "retd", its "stat" items, its return code; "stat" also holds "batch_cnt",
// the number of statements run (its position, see "end[i]" below), and
// "batch_sqlerrd1", sqlerrd1 of the one before it. The data list of each
// earlier statement i goes into the buffer "batch<i>". So a client sees,
// statement for statement, what the same statements sent one by one would
// have shown it, in one round trip.
// A statement with the item "none[i]" = "1" in the list that ends with
// sqlcode +100 (no row) does not end the batch: its communication area
// goes into the buffer "batchstat<i>" (the sixteen items of "stat"), for
// a client that goes on after such a statement anyway.
// A statement with the item "take[i]" gets whole numbers that earlier
// statements of the list found written into its text, for a client that
// would have read them from their replies and written them there itself:
// the item holds triples "k column offset" (blank-separated, 1 <= k < i,
// offsets into stmt[i] as given, at most its length); each puts the value
// of the item `column` in statement k's data list, read as the client
// reads a number (strtol, as a 32-bit whole number) and written in decimal,
// at `offset`. When statement k's data list has no such item, the batch
// ends after statement i-1 (the client stops there too); a column written
// "+column" also ends it there when the value reads as 0 (for a client
// that stops on a number 0). A "take[i]" that does not read so makes
// statement i fail as one without text.
// A statement with the item "need[i]" runs only when numbers that earlier
// statements found are there and not 0, for a client that would not send
// it otherwise: the item holds pairs "k column" (blank-separated,
// 1 <= k < i); when statement k's data list has no such item, or its value
// reads as 0 (as "+column" of "take[i]" reads it), the batch ends after
// statement i-1. A "need[i]" that does not read so makes statement i fail
// as one without text.
// A statement with the item "end[i]" = "j" (i < j <= n) that ends with
// sqlcode +100 does not end the batch either: its communication area goes
// into "batchstat<i>" and the batch goes on with statement j, the
// statements between not run, for a client that reads a cursor's rows with
// several FETCHes and closes it after the last (the rows' end). A statement
// that an "end" item names runs only so: when the batch reaches it after
// the statement before it, the batch ends with that one. "batch_cnt" is
// then the position of the statement that ends the batch, and
// "batch_sqlerrd1" sqlerrd1 of the one that ran before it. An "end[i]" that
// does not name such a j makes statement i fail as one without text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "sql_int.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"
#include "veq/ups.h"

namespace veq::sql {

namespace {

struct Result {
  std::string buffer;  // empty: "retd"
  std::string item;
};

bool firstRequest = true;

// While a statement of a "veqbatch" request runs: its request has no
// parameter buffers (p2 is the batch's own list).
bool inBatch = false;

// A TLV image parameter, or null.
const char *bufferParam(int p) {
  if (inBatch) return nullptr;
  int type = 0;
  const char *v = veq_get_par(static_cast<unsigned>(p), &type);
  return v && type == UPS_T_TLV ? v : nullptr;
}

// The text of an item, bounded by the item's own length.
std::string itemText(const TLV_ITEMREF *ref) {
  const TLV_ITEM *item = ref->item;
  const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(tlv_length(item)) - (ref->value - item);
  const std::size_t n = room > 0 ? strnlen(reinterpret_cast<const char *>(ref->value), static_cast<std::size_t>(room)) : 0;
  return std::string(reinterpret_cast<const char *>(ref->value), n);
}

// Opens a TLV image parameter for reading.
struct Image {
  TLV_ADM *h = nullptr;
  explicit Image(const char *img) {
    if (img) h = tlviopen(comGetDllHandle(), nullptr, reinterpret_cast<TLV_ITEM *>(const_cast<char *>(img)), nullptr, 0, nullptr);
  }
  ~Image() {
    if (h) tlv_close(h);
  }
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
};

// "max" and "fetch_size": an optional '+', digits without a leading zero,
// 1 to 100,000; empty gives 0.
bool dazavo_atoi(const std::string &text, int &value) {
  std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  value = 0;
  if (text.empty()) return true;
  if (i == text.size() || text[i] == '0' || text.size() - i > 6) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= 1 && value <= 100000;
}

// Format settings of p2; 0 or the server error.
int readSettings(Request &r) {
  const char *img = bufferParam(2);
  if (!img) return 0;
  const auto text = [&](const char *name) -> const char * {
    char *v = nullptr;
    return veq_unpack(8, img, &v, name) == 0 ? v : nullptr;
  };
  r.header = text("header");
  r.footer = text("footer");
  r.format = text("format");
  bool number = false;
  if (const char *m = text("max")) {
    if (!dazavo_atoi(m, r.max)) return SE_MAX;
    number = true;
  }
  if (const char *f = text("fetch_size")) {
    if (!dazavo_atoi(f, r.fetchSize)) return SE_FETCHSIZE;
    number = true;
  }
  const auto given = [](const char *t) { return t && *t; };
  r.formatted = given(r.header) || given(r.footer) || given(r.format) || number;
  return 0;
}

int dazavo_ret_datalist(const Result &res) {
  const std::vector<std::string> &data = *dz().data;
  const int flags = res.buffer.empty() ? 0 : UPS_P_NAMED;
  const char *buf = res.buffer.empty() ? nullptr : res.buffer.c_str();
  for (const std::string &t : data) {
    const std::size_t eq = t.find('=');
    std::string name = t.substr(0, eq);
    if (data.size() == 1 && !res.item.empty()) name = res.item;
    const char *value = eq == std::string::npos ? "" : t.c_str() + eq + 1;
    if (veq_pack(flags, UPS_T_TEXT, value, name.c_str(), buf) != 0) return SE_PACK;
  }
  return 0;
}

int dazavo_ret_upserrm() {
  return veq_pack(UPS_P_STAT, UPS_T_TEXT, dz().serverMessage.c_str(), "ups_errm", nullptr) ? SE_PACK : 0;
}

// The communication area into "stat", or into the buffer `buffer`.
int dazavo_ret_sqlca(const char *buffer = nullptr) {
  const Request &r = dz();
  char num[24], name[16];
  const auto put = [buffer](const char *item, const char *value) {
    return veq_pack(buffer ? UPS_P_NAMED : UPS_P_STAT, UPS_T_TEXT, value, item, buffer) == 0;
  };
  std::snprintf(num, sizeof num, "%+ld", static_cast<long>(r.sqlcode));
  bool ok = put("sqlcode", num) && put("sqlerrm", r.sqlerrm.c_str());
  for (int i = 0; ok && i < 6; ++i) {
    std::snprintf(name, sizeof name, "sqlerrd%d", i);
    std::snprintf(num, sizeof num, "%+ld", static_cast<long>(r.sqlerrd[i]));
    ok = put(name, num);
  }
  for (int i = 0; ok && i < 8; ++i) {
    std::snprintf(name, sizeof name, "sqlwarn%d", i);
    const char w[2] = {r.sqlwarn[i], 0};
    ok = put(name, w);
  }
  return ok ? 0 : SE_PACK;
}

// Runs the statement p1 of the request state (nothing but the trace when a
// server error is set already).
void execStatement(const char *p1, bool textP1) {
  Request &r = dz();
  if (!r.serverError) {
    r.pool = mem_init();
    r.statement = p1;
    if (trace_level() >= 2) trace_sql_stmnt(p1);
    sql_server();
  } else if (trace_level() >= 2) {
    trace_sql_stmnt(p1 && textP1 ? p1 : "");
  }
}

// A failed trace log that the statement's reply reports as its server error.
bool traceFailureShows() {
  const Request &r = dz();
  const int te = trace_error();
  return !r.serverError && (te == SE_TRACEWRITE || te == SE_TRACEMAKE) && r.sqlcode == 0;
}

// The reply of the statement run: its data list into the result buffer of
// `res`, then (when `stat`) "ups_errm" or the communication area into
// "stat".
void finishStatement(const Result &res, bool stat) {
  Request &r = dz();
  if (!r.serverError && r.data && dazavo_ret_datalist(res) != 0) {
    r.serverError = SE_PACK;
    r.serverMessage = mes_string(SE_PACK);
  }
  if (r.serverError) {
    if (stat) dazavo_ret_upserrm();
  } else {
    if (traceFailureShows()) {
      r.serverError = trace_error();
      r.serverMessage = mes_string(r.serverError);
      trace_reported();
    }
    if (stat && dazavo_ret_sqlca() != 0) {
      r.serverError = SE_PACK;
      r.serverMessage = mes_string(SE_PACK);
    }
  }
  mem_free(r.pool);
  if (trace_level() >= 2) trace_sql_return();
}

void first() {
  if (trace_level() >= 2 && firstRequest) trace_caller_id();
  firstRequest = false;
}

int16_t runRequest(int count) {
  Request &r = dz();
  r.count = count;
  first();
  Result res;
  int type = 0;
  const char *p1 = veq_get_par(1, &type);
  if (!p1 || type != UPS_T_TEXT || !*p1) r.serverError = SE_NOSTMT;
  if (!r.serverError && count >= 3) r.serverError = readSettings(r);
  if (!r.serverError && count >= 3) {
    const char *last = veq_get_par(static_cast<unsigned>(count - 1), &type);
    if (last && type == UPS_T_TEXT && *last) {
      const std::string name = last;
      const std::size_t dot = name.find('.');
      if (dot != std::string::npos && dot + 1 == name.size()) r.serverError = SE_RESNAME;
      res.buffer = name.substr(0, dot);
      if (dot != std::string::npos) res.item = name.substr(dot + 1);
    }
  }
  execStatement(p1, type == UPS_T_TEXT);
  finishStatement(res, true);
  return static_cast<int16_t>(r.serverError);
}

// Leaves inBatch as it was when a statement throws.
struct BatchScope {
  BatchScope() { inBatch = true; }
  ~BatchScope() {
    inBatch = false;
    // Statements the back end ran ahead that the batch did not reach.
    try {
      dbs_expect_end();
    } catch (const std::bad_alloc &) {
    }
  }
  BatchScope(const BatchScope &) = delete;
  BatchScope &operator=(const BatchScope &) = delete;
};

bool isBatch(int count) {
  int type = 0;
  const char *p1 = veq_get_par(1, &type);
  return count >= 3 && p1 && type == UPS_T_TEXT && std::strcmp(p1, "veqbatch") == 0 && bufferParam(2);
}

int16_t packBatchCount(long done, int32_t before) {
  char num[24];
  std::snprintf(num, sizeof num, "%+ld", done);
  if (veq_pack(UPS_P_STAT, UPS_T_TEXT, num, "batch_cnt", nullptr) != 0) return SE_PACK;
  std::snprintf(num, sizeof num, "%+ld", static_cast<long>(before));
  return veq_pack(UPS_P_STAT, UPS_T_TEXT, num, "batch_sqlerrd1", nullptr) != 0 ? SE_PACK : 0;
}

// The statements of a "veqbatch" request (see the head of this file).
int16_t runBatch() {
  const char *list = bufferParam(2);
  char *v = nullptr;
  int n = 0;
  if (veq_unpack(8, list, &v, "stmt_cnt") != 0 || !v || !dazavo_atoi(v, n) || n < 1) {
    dz().serverError = SE_NOSTMT;
    dazavo_ret_upserrm();
    return SE_NOSTMT;
  }
  // The statements are copied first: the list is the request's own buffer,
  // which packing the reply may move.
  // One pass over the list's items; the first item of a name counts.
  std::vector<std::string> stmts(static_cast<std::size_t>(n));
  std::vector<bool> seen(static_cast<std::size_t>(n)), given(static_cast<std::size_t>(n)),
      none(static_cast<std::size_t>(n)), tookSeen(static_cast<std::size_t>(n));
  std::vector<std::string> takeText(static_cast<std::size_t>(n)), needText(static_cast<std::size_t>(n));
  std::vector<bool> needSeen(static_cast<std::size_t>(n));
  // "end[i]": the statement the batch goes on with after statement i ended
  // with +100 (0: none); the statements so named.
  std::vector<std::size_t> endTo(static_cast<std::size_t>(n));
  std::vector<bool> endSeen(static_cast<std::size_t>(n)), badEnd(static_cast<std::size_t>(n)),
      ending(static_cast<std::size_t>(n));
  {
    Image im(list);
    for (TLV_ITEMREF *ref = im.h ? tlv_sstart(im.h) : nullptr; ref; ref = tlv_snext(im.h)) {
      TLV_ITEM *item = ref->item;
      if (!tlv_typeFid(item)) continue;
      const char *name = tlv_dataFid(item);
      const bool isNone = std::strncmp(name, "none[", 5) == 0;
      const bool isTake = std::strncmp(name, "take[", 5) == 0;
      const bool isNeed = std::strncmp(name, "need[", 5) == 0;
      const bool isEnd = std::strncmp(name, "end[", 4) == 0;
      if (isEnd) {
        char *end = nullptr;
        const long i = name[4] >= '1' && name[4] <= '9' ? std::strtol(name + 4, &end, 10) : 0;
        if (i < 1 || i > n || std::strcmp(end, "]") != 0 || endSeen[static_cast<std::size_t>(i - 1)]) continue;
        endSeen[static_cast<std::size_t>(i - 1)] = true;
        const std::string to = itemText(ref);
        char *stop = nullptr;
        const long j = !to.empty() && to[0] >= '1' && to[0] <= '9' ? std::strtol(to.c_str(), &stop, 10) : 0;
        if (j > i && j <= n && *stop == '\0') endTo[static_cast<std::size_t>(i - 1)] = static_cast<std::size_t>(j);
        else badEnd[static_cast<std::size_t>(i - 1)] = true;
        continue;
      }
      if ((!isNone && !isTake && !isNeed && std::strncmp(name, "stmt[", 5) != 0) || name[5] < '1' || name[5] > '9')
        continue;
      char *end = nullptr;
      const long i = std::strtol(name + 5, &end, 10);
      if (std::strcmp(end, "]") != 0 || i < 1 || i > n) continue;
      if (isNone) {
        none[static_cast<std::size_t>(i - 1)] = itemText(ref) == "1";
        continue;
      }
      if (isTake) {
        if (!tookSeen[static_cast<std::size_t>(i - 1)]) takeText[static_cast<std::size_t>(i - 1)] = itemText(ref);
        tookSeen[static_cast<std::size_t>(i - 1)] = true;
        continue;
      }
      if (isNeed) {
        if (!needSeen[static_cast<std::size_t>(i - 1)]) needText[static_cast<std::size_t>(i - 1)] = itemText(ref);
        needSeen[static_cast<std::size_t>(i - 1)] = true;
        continue;
      }
      if (seen[static_cast<std::size_t>(i - 1)]) continue;
      seen[static_cast<std::size_t>(i - 1)] = true;
      std::string text = itemText(ref);
      given[static_cast<std::size_t>(i - 1)] = !text.empty();
      stmts[static_cast<std::size_t>(i - 1)] = std::move(text);
    }
  }
  for (const std::size_t j : endTo)
    if (j) ending[j - 1] = true;
  // The takes of each statement; the data lists that they read.
  std::vector<std::vector<SqlTake>> takes(static_cast<std::size_t>(n));
  std::vector<bool> badTake(static_cast<std::size_t>(n)), listRead(static_cast<std::size_t>(n)),
      noValue(static_cast<std::size_t>(n));
  std::vector<std::vector<std::string>> lists;
  for (std::size_t k = 0; k < takes.size(); ++k) {
    if (!tookSeen[k] && !needSeen[k]) continue;
    badTake[k] = tookSeen[k] && !sql_batch_takes(takeText[k], k + 1, stmts[k].size(), takes[k]);
    badTake[k] = badTake[k] || (needSeen[k] && !sql_batch_needs(needText[k], k + 1, takes[k]));
    if (badTake[k]) takes[k].clear();
    for (const SqlTake &t : takes[k]) listRead[t.from - 1] = true;
  }
  if (std::find(listRead.begin(), listRead.end(), true) != listRead.end()) lists.resize(takes.size());
  const BatchScope scope;
  int32_t before = 0;
  std::size_t expectedTo = 0;  // statements announced to the back end
  for (int i = 1;; ++i) {
    if (static_cast<std::size_t>(i) > expectedTo) {
      // Statements up to the next whose text is not known yet: one that
      // takes values from this statement or a later one, or one whose
      // values are not there (the batch ends before it). The texts that
      // take values only from statements that ran are written now.
      // A statement that an "end" item names is not announced: the batch
      // may end before it.
      std::size_t stop = static_cast<std::size_t>(i);
      while (stop < ending.size() && !ending[stop]) ++stop;
      std::size_t known = static_cast<std::size_t>(i);
      for (; known < stop; ++known) {
        if (takes[known].empty()) continue;
        if (std::any_of(takes[known].begin(), takes[known].end(),
                        [i](const SqlTake &t) { return t.from >= static_cast<std::size_t>(i); }))
          break;
        noValue[known] = !sql_batch_write(stmts[known], takes[known], lists);
        takes[known].clear();
        if (noValue[known]) break;
      }
      expectedTo = static_cast<std::size_t>(i) - 1 +
                   (known == takes.size()
                        ? dbs_expect(stmts, static_cast<std::size_t>(i) - 1)
                        : dbs_expect(std::vector<std::string>(stmts.begin(), stmts.begin() + static_cast<std::ptrdiff_t>(known)),
                                     static_cast<std::size_t>(i) - 1));
    }
    dazavo_reset();
    Request &r = dz();
    r.count = 2;
    first();
    if (!given[static_cast<std::size_t>(i - 1)] || badTake[static_cast<std::size_t>(i - 1)] ||
        badEnd[static_cast<std::size_t>(i - 1)])
      r.serverError = SE_NOSTMT;
    try {
      execStatement(stmts[static_cast<std::size_t>(i - 1)].c_str(), true);
      if (listRead[static_cast<std::size_t>(i - 1)] && r.data) lists[static_cast<std::size_t>(i - 1)] = *r.data;
      // The statement that ends the batch answers the request; so does the
      // one before a statement whose values are not there.
      const std::size_t jump = r.sqlcode == SQL_NOTFOUND ? endTo[static_cast<std::size_t>(i - 1)] : 0;
      const bool goesOn =
          r.sqlcode == 0 || (r.sqlcode == SQL_NOTFOUND && (none[static_cast<std::size_t>(i - 1)] || jump));
      // The next statement, 0-based.
      const std::size_t next = jump ? jump - 1 : static_cast<std::size_t>(i);
      const bool last = next == static_cast<std::size_t>(n) || r.serverError || !goesOn || traceFailureShows() ||
                        (ending[next] && !jump) || noValue[next] ||
                        (!takes[next].empty() && !sql_batch_write(stmts[next], takes[next], lists));
      Result res;
      if (!last) res.buffer = "batch" + std::to_string(i);
      finishStatement(res, last);
      if (!last && !r.serverError && r.sqlcode != 0 &&
          dazavo_ret_sqlca(("batchstat" + std::to_string(i)).c_str()) != 0) {
        r.serverError = SE_PACK;
        r.serverMessage = mes_string(SE_PACK);
      }
      if (!last && !r.serverError) {
        before = r.sqlerrd[1];
        if (jump) {
          // As if the batch ended here and one began at statement j: what
          // the back end was told to expect is not run.
          dbs_expect_end();
          i = static_cast<int>(jump) - 1;
          expectedTo = static_cast<std::size_t>(i);
        }
        continue;
      }
      if (!last && r.serverError != SE_MEMORY) dazavo_ret_upserrm();
    } catch (const std::bad_alloc &) {
      r.serverError = SE_MEMORY;
    }
    if (r.serverError == SE_MEMORY) {
      // As for a single statement: no reply items of its own.
      packBatchCount(i, before);
      return SE_MEMORY;
    }
    if (packBatchCount(i, before) != 0 && !r.serverError) r.serverError = SE_PACK;
    return static_cast<int16_t>(r.serverError);
  }
}

}  // namespace

namespace {

// The blank-separated words of a "take[i]" or "need[i]" item.
std::vector<std::string> blankWords(const std::string &text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t e = std::min(text.find(' ', i), text.size());
    words.push_back(text.substr(i, e - i));
    i = e;
  }
  return words;
}

}  // namespace

bool sql_batch_takes(const std::string &text, std::size_t stmt, std::size_t size, std::vector<SqlTake> &out) {
  out.clear();
  const std::vector<std::string> words = blankWords(text);
  const auto whole = [](const std::string &w, std::size_t &v) {
    if (w.empty() || w.size() > 9) return false;
    v = 0;
    for (const char c : w) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
  };
  if (words.empty() || words.size() % 3 != 0) return false;
  for (std::size_t w = 0; w < words.size(); w += 3) {
    SqlTake t;
    t.nonZero = words[w + 1][0] == '+';
    t.column = words[w + 1].substr(t.nonZero ? 1 : 0);
    if (t.column.empty() || !whole(words[w], t.from) || t.from < 1 || t.from >= stmt || !whole(words[w + 2], t.at) ||
        t.at > size)
      return false;
    out.push_back(std::move(t));
  }
  return true;
}

bool sql_batch_needs(const std::string &text, std::size_t stmt, std::vector<SqlTake> &out) {
  const std::vector<std::string> words = blankWords(text);
  if (words.empty() || words.size() % 2 != 0) return false;
  std::vector<SqlTake> needs;
  for (std::size_t w = 0; w < words.size(); w += 2) {
    SqlTake t;
    t.nonZero = true;
    t.written = false;
    t.column = words[w + 1];
    const std::string &k = words[w];
    if (k.empty() || k.size() > 9 || t.column.empty() || t.column[0] == '+') return false;
    for (const char c : k) {
      if (c < '0' || c > '9') return false;
      t.from = t.from * 10 + static_cast<std::size_t>(c - '0');
    }
    if (t.from < 1 || t.from >= stmt) return false;
    needs.push_back(std::move(t));
  }
  out.insert(out.end(), needs.begin(), needs.end());
  return true;
}

bool sql_batch_write(std::string &text, std::vector<SqlTake> takes, const std::vector<std::vector<std::string>> &lists) {
  // From the last offset back, so that the earlier ones stay where they are.
  std::stable_sort(takes.begin(), takes.end(), [](const SqlTake &a, const SqlTake &b) { return a.at > b.at; });
  std::string out = text;
  for (const SqlTake &t : takes) {
    if (t.from < 1 || t.from > lists.size() || t.at > text.size()) return false;
    // The item's value as the client reads it ("name=value", or a name
    // alone with an empty value); a name given twice is left to the client.
    const char *value = nullptr;
    int count = 0;
    for (const std::string &item : lists[t.from - 1]) {
      const std::size_t eq = item.find('=');
      if (item.compare(0, eq, t.column) != 0) continue;
      ++count;
      value = eq == std::string::npos ? "" : item.c_str() + eq + 1;
    }
    if (count != 1) return false;
    const auto number = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    if (t.nonZero && number == 0) return false;
    if (t.written) out.insert(t.at, std::to_string(number));
  }
  text = std::move(out);
  return true;
}

Request &dz() {
  static Request r;
  return r;
}

void dazavo_reset() { dz() = Request{}; }

int dazavo_init(int argc, char **argv) {
  veq_RegKill(dazavo_close);
  dazavo_reset();
  sql_init_cursors();
  dbs_init(argc, argv);
  dazavo_reset();
  return 0;
}

int16_t dazavo_func(int count, char **) {
  dazavo_reset();
  try {
    if (isBatch(count)) return runBatch();
    return runRequest(count);
  } catch (const std::bad_alloc &) {
    // Memory is exhausted: the request ends at once, without reply items.
    dz().serverError = SE_MEMORY;
    return SE_MEMORY;
  }
}

void dazavo_close() {
  sql_free_all(0);
  dbs_term();
}

int veq_host_var(int n, const std::string &name, std::string &value) {
  const char *img = bufferParam(n + 1);
  if (!img) return 1;
  Image im(img);
  TLV_ITEMREF *ref = im.h ? tlv_sitem(im.h, TLV_BYTES, name.c_str()) : nullptr;
  if (!ref) return 2;
  value = itemText(ref);
  return 0;
}

int veq_field_value(int n, int i, std::string &value) {
  const char *img = bufferParam(n + 1);
  if (!img) return 1;
  Image im(img);
  int k = 0;
  for (TLV_ITEMREF *ref = im.h ? tlv_sstart(im.h) : nullptr; ref; ref = tlv_snext(im.h)) {
    TLV_ITEM *item = ref->item;
    if (!tlv_typeFid(item) || tlv_typeData(item) == 4) continue;
    const char *nm = tlv_dataFid(item);
    if (nm[0] == '#' && static_cast<unsigned char>(nm[1]) < 32) continue;
    if (k++ < i) continue;
    value = itemText(ref);
    std::vector<std::string> &names = dz().fieldNames;
    if (names.size() <= static_cast<std::size_t>(i)) names.resize(static_cast<std::size_t>(i) + 1);
    names[static_cast<std::size_t>(i)] = nm;
    return 0;
  }
  return 3;
}

const std::string &veq_field_name(int i) {
  static const std::string none;
  const std::vector<std::string> &names = dz().fieldNames;
  return i >= 0 && static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : none;
}

int32_t veq_get_app_id() { return veq_gpid(); }

const char *veq_get_app_nod() {
  const char *n = veq_gndname();
  return n ? n : "";
}

}  // namespace veq::sql
