// The link to the SQL server: every statement is one request to "veqsql",
// or several statements whose outcome only decides whether the next one is
// sent go as one "veqbatch" request, whose reply gives back, statement for
// statement, what the single requests would have given (the statements
// after the first that fails are not run, as they would not be sent); the
// status of each reply is read back into the status record. This module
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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>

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

}  // namespace

void ddupx_upx_call(const char *server, const std::string &stmt, ddupx_reply &r) {
  r = ddupx_reply{};
  r.rc = upx_call(server, stmt.c_str(), static_cast<const char *>(nullptr));
  r.stat = list("stat");
  r.retd = list("retd");
  if (const char *t = upx_gfld("curr", "!retc")) {
    r.has_retc = true;
    r.retc = t;
  }
}

namespace {

constexpr ddupx_caller upxCaller = ddupx_upx_call;

ddupx_caller &caller() {
  static ddupx_caller c = upxCaller;
  return c;
}

std::size_t requests = 0;

// At most this many statements go in one request.
constexpr std::size_t kBatchMax = 200;

// Whether a list of statements goes as "veqbatch" requests: through the
// client call library, and not to SQL Server, whose calls are repeated
// one by one.
bool batches() { return caller() == upxCaller && dd_db().kind != DBS_SQLSERVER; }

const std::string *find(const std::vector<std::pair<std::string, std::string>> &items, const char *name) {
  for (const auto &kv : items)
    if (kv.first == name) return &kv.second;
  return nullptr;
}

int32_t number(const std::string &t) { return static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10)); }

// Sends the statements as one "veqbatch" request and gives the replies of
// the statements that ran, at least one (a failed call: the first's). A
// statement marked in `none` goes on to the next when it touches or finds
// no row (100): for statements after which the caller goes on anyway.
// `takes`, when given, holds each statement's "take[i]" text (empty: none).
// `ends`, when given, holds for each statement the position (0-based) of
// the statement that the request goes on with when it finds no row, the
// ones between not run ("end[i]"; 0: none); `ran` then gets the position
// of each reply's statement. `needs`, when given, holds each statement's
// "need[i]" text (empty: none).
void upxBatch(const std::vector<const std::string *> &stmts, const std::vector<bool> &none,
              std::vector<ddupx_reply> &out, const std::vector<std::string> *takes = nullptr,
              const std::vector<std::size_t> *ends = nullptr, std::vector<std::size_t> *ran = nullptr,
              const std::vector<std::string> *needs = nullptr) {
  out.clear();
  if (ran) ran->clear();
  upx_pstr(1, "veqbatch");
  upx_pfld(2, "stmt_cnt", std::to_string(stmts.size()).c_str());
  for (std::size_t i = 0; i < stmts.size(); ++i) {
    upx_pfld(2, ("stmt[" + std::to_string(i + 1) + "]").c_str(), stmts[i]->c_str());
    if (i < none.size() && none[i]) upx_pfld(2, ("none[" + std::to_string(i + 1) + "]").c_str(), "1");
    if (takes && i < takes->size() && !(*takes)[i].empty())
      upx_pfld(2, ("take[" + std::to_string(i + 1) + "]").c_str(), (*takes)[i].c_str());
    if (needs && i < needs->size() && !(*needs)[i].empty())
      upx_pfld(2, ("need[" + std::to_string(i + 1) + "]").c_str(), (*needs)[i].c_str());
    if (ends && i < ends->size() && (*ends)[i])
      upx_pfld(2, ("end[" + std::to_string(i + 1) + "]").c_str(), std::to_string((*ends)[i] + 1).c_str());
  }
  ddupx_reply last;
  ++requests;
  last.rc = upx_exch(kUpsName);
  if (last.rc < 0) {
    // The request stays with the call library after a failed exchange.
    upx_clr();
    out.push_back(std::move(last));
    if (ran) ran->push_back(0);
    return;
  }
  std::size_t done = 0;
  std::string before = "+0";
  for (auto &kv : list("stat")) {
    if (kv.first == "batch_cnt")
      done = static_cast<std::size_t>(std::strtoul(kv.second.c_str() + (kv.second[0] == '+'), nullptr, 10));
    else if (kv.first == "batch_sqlerrd1") before = kv.second;
    else last.stat.push_back(std::move(kv));
  }
  if (done < 1 || done > stmts.size()) done = 1;
  last.retd = list("retd");
  if (const char *t = upx_gfld("curr", "!retc")) {
    last.has_retc = true;
    last.retc = t;
  }
  // The statements before the last ended with 0, or with 100 and their
  // status in "batchstat<i>"; what one of 0 left in the status record that
  // the next does not replace is sqlerrd1.
  // After a statement marked in `ends` that found no row the request went
  // on at its mark.
  for (std::size_t i = 1; i < done;) {
    ddupx_reply r;
    r.stat = list(("batchstat" + std::to_string(i)).c_str());
    const std::string *code = find(r.stat, "sqlcode");
    const std::size_t to =
        ends && i <= ends->size() && (*ends)[i - 1] && code && number(*code) == 100 ? (*ends)[i - 1] + 1 : i + 1;
    if (r.stat.empty()) r.stat = {{"sqlcode", "+0"}, {"sqlerrd1", to == done ? before : "+0"}};
    r.retd = list(("batch" + std::to_string(i)).c_str());
    out.push_back(std::move(r));
    if (ran) ran->push_back(i - 1);
    i = to;
  }
  out.push_back(std::move(last));
  if (ran) ran->push_back(done - 1);
}

bool begins(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Where log lines wait while a unit of work runs (ddsql_unit), or null.
std::vector<std::string> *&held() {
  static std::vector<std::string> *h = nullptr;
  return h;
}

void log2(const std::string &text) {
  if (held()) held()->push_back(text);
  else ddos_write_log(2, text.c_str());
}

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

std::size_t ddupx_requests() { return requests; }

void ddsql_count(int n) {
  if (n >= 1 && n <= 10) ++dd_ctx().sql_counters[n - 1];
}

namespace {

// What a statement's reply in d.last leaves in the status record.
void settle() {
  dd_dbs &d = dd_db();
  if (d.last.rc == 0) {
    ddsql_sqlca();
    return;
  }
  // A failed call: its "!retc" text (empty when the reply has none) goes to
  // the log; no "DatabaseError" item.
  log2("      !retc : " + d.last.retc + "\n");
  d.sqlca.sqlcode = 301;
}

}  // namespace

bool ddsql_ran(int counter, int n, bool none_ok) {
  dd_dbs &d = dd_db();
  ddsql_count(counter);
  if (none_ok && d.kind == DBS_DB2 && d.sqlca.sqlcode == 100) d.sqlca.sqlcode = 0;
  if (d.sqlca.sqlcode != 0) {
    if (n) ddsqlerror(n);
    return false;
  }
  return true;
}

namespace {

// The transaction state after a COMMIT (`sent`: its reply settled).
void committed(bool sent) {
  dd_dbs &d = dd_db();
  const int32_t code = sent ? d.sqlca.sqlcode : 0;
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

bool commitSends() {
  const dd_dbs &d = dd_db();
  return d.kind == DBS_NONE || d.kind == DBS_SQLBASE || d.kind == DBS_DB2;
}

}  // namespace

namespace {

// Whether numbers go with the statements that hold them (ddsql_set_takes).
bool takesOn = true;

// Replies of reads sent ahead of their turn, in the order they were sent.
std::deque<std::pair<std::string, ddupx_reply>> &ahead() {
  static std::deque<std::pair<std::string, ddupx_reply>> q;
  return q;
}

}  // namespace

void ddupx_send_ahead(const std::vector<std::string> &stmts) {
  ahead().clear();
  if (!batches()) return;
  std::vector<const std::string *> chunk;
  std::vector<ddupx_reply> replies;
  // A read that finds nothing is taken like one that finds rows.
  const std::vector<bool> none(kBatchMax, true);
  for (std::size_t at = 0; at < stmts.size();) {
    chunk.clear();
    for (std::size_t i = at; i < stmts.size() && chunk.size() < kBatchMax; ++i) chunk.push_back(&stmts[i]);
    upxBatch(chunk, none, replies);
    for (ddupx_reply &r : replies) {
      // A failed call is made again in its turn.
      if (r.rc < 0) return;
      const std::string *code = find(r.stat, "sqlcode");
      const bool rows = r.rc == 0 && code && number(*code) == 0;
      const bool none = r.rc == 0 && code && number(*code) == 100;
      ahead().emplace_back(stmts[at++], std::move(r));
      // After a failure the reads go one by one, in their turn.
      if (!rows && !none) return;
    }
  }
}

bool ddupx_ahead_is(const std::string &stmt) { return !ahead().empty() && ahead().front().first == stmt; }

bool ddupx_lookup_ahead(const std::string &lookup, const char *field, const std::vector<ddsql_text> &after,
                        std::size_t not_found) {
  ahead().clear();
  if (!batches() || !takesOn || !commitSends() || after.size() + 1 > kBatchMax || not_found >= after.size())
    return false;
  std::vector<std::string> texts{lookup}, takes{std::string()}, needs{std::string()};
  std::vector<std::size_t> ends{not_found ? not_found + 1 : 0};
  std::vector<bool> none{false};
  for (std::size_t i = 0; i < after.size(); ++i) {
    const ddsql_text &t = after[i];
    std::string take, need;
    const auto add = [&take](std::size_t from, const std::string &what, std::size_t at) {
      take += (take.empty() ? "" : " ") + std::to_string(from + 1) + " " + what + " " + std::to_string(at);
    };
    for (const ddsql_hole &h : t.holes) add(0, "+" + std::string(field), h.at);
    for (const ddsql_take &k : t.takes) {
      // Only statements before it give numbers.
      if (k.from > i) return false;
      if (k.written) add(k.from, (k.non_zero ? "+" : "") + k.field, k.at);
      else need += (need.empty() ? "" : " ") + std::to_string(k.from + 1) + " " + k.field;
    }
    texts.push_back(t.text);
    takes.push_back(std::move(take));
    needs.push_back(std::move(need));
    ends.push_back(t.rows_end ? t.rows_end + 1 : 0);
    none.push_back(t.none);
  }
  std::vector<const std::string *> chunk;
  for (const std::string &t : texts) chunk.push_back(&t);
  std::vector<ddupx_reply> replies;
  std::vector<std::size_t> ran;
  upxBatch(chunk, none, replies, &takes, &ends, &ran, &needs);
  // A failed call is made again in its turn.
  if (replies[0].rc < 0) return true;
  // The statements after the lookup ran with the numbers written in that
  // the SQL server took from the data lists of the statements before them.
  std::vector<const ddupx_reply *> of(texts.size(), nullptr);
  for (std::size_t k = 0; k < replies.size(); ++k) of[ran[k]] = &replies[k];
  const auto numberOf = [&of](std::size_t from, const std::string &name, std::string &out) {
    const std::string *v = from < of.size() && of[from] ? find(of[from]->retd, name.c_str()) : nullptr;
    if (v) out = std::to_string(number(*v));
    return v != nullptr;
  };
  std::vector<std::string> made;
  for (std::size_t k = 0; k < replies.size(); ++k) {
    const std::size_t i = ran[k];
    std::string text = i == 0 ? lookup : after[i - 1].text;
    if (i > 0) {
      std::vector<std::pair<std::size_t, std::string>> put;
      for (const ddsql_hole &h : after[i - 1].holes) {
        put.emplace_back(h.at, "");
        if (!numberOf(0, field, put.back().second)) return true;
      }
      for (const ddsql_take &t : after[i - 1].takes) {
        if (!t.written) continue;
        put.emplace_back(t.at, "");
        if (!numberOf(t.from, t.field, put.back().second)) return true;
      }
      // From the last offset back, so that the earlier ones stay where
      // they are (as the SQL server writes them).
      std::stable_sort(put.begin(), put.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
      for (const auto &e : put) text.insert(e.first, e.second);
    }
    made.push_back(std::move(text));
  }
  for (std::size_t k = 0; k < replies.size(); ++k) ahead().emplace_back(std::move(made[k]), std::move(replies[k]));
  return true;
}

void ddupx_call(const std::string &stmt) {
  dd_dbs &d = dd_db();
  if (!ahead().empty()) {
    if (ahead().front().first == stmt) {
      d.stmt = stmt;
      d.last = std::move(ahead().front().second);
      ahead().pop_front();
      settle();
      return;
    }
    // Another statement: what was sent ahead is not used.
    ahead().clear();
  }
  d.stmt = stmt;
  const int attempts = d.kind == DBS_SQLSERVER ? 5 : 1;
  // A failure of the call library or of the transport is tried again (SQL
  // Server only); a reply of the server ends the repetition.
  for (int failed = 0;;) {
    ++requests;
    caller()(kUpsName, stmt, d.last);
    if (d.last.rc >= 0 || ++failed >= attempts) break;
  }
  settle();
}

namespace {

// The numbers of a list of statements (ddsql_step): each statement's holes
// and the slot and field of the number it gives (-1: none).
struct Numbers {
  const std::vector<std::vector<ddsql_hole>> *holes = nullptr;
  const std::vector<std::pair<int, const std::string *>> *gives = nullptr;
  const ddsql_values *values = nullptr;
  // Whether a request ends before statement i: after a statement that
  // gives a number, unless the SQL server takes it into statement i (which
  // it does not run when the number is not there, so that nothing runs
  // after a reply without it, as one by one).
  bool endsBefore(std::size_t i, bool takes) const {
    if (!gives || i == 0 || i > gives->size()) return false;
    const int slot = (*gives)[i - 1].first;
    if (slot < 0) return false;
    if (!takes || i >= holes->size()) return true;
    for (const ddsql_hole &h : (*holes)[i])
      if (h.slot == slot) return false;
    return true;
  }
};

// The text of statement i with the numbers known written in; the others
// (given by statements of the request that starts at `first`) are named in
// `take` ("k field offset" each), or left out when `take` is null.
std::string written(const std::vector<std::string> &stmts, std::size_t i, const Numbers &nums, std::size_t first = 0,
                    std::string *take = nullptr) {
  if (!nums.holes || i >= nums.holes->size() || (*nums.holes)[i].empty()) return stmts[i];
  std::vector<ddsql_hole> holes = (*nums.holes)[i];
  std::stable_sort(holes.begin(), holes.end(), [](const ddsql_hole &a, const ddsql_hole &b) { return a.at < b.at; });
  std::string out;
  std::size_t from = 0;
  for (const ddsql_hole &h : holes) {
    out.append(stmts[i], from, h.at - from);
    from = h.at;
    const auto slot = static_cast<std::size_t>(h.slot);
    if (nums.values->known[slot]) {
      out += std::to_string(nums.values->value[slot]);
      continue;
    }
    for (std::size_t k = first; take && k < i; ++k)
      if ((*nums.gives)[k].first == h.slot) {
        *take += (take->empty() ? "" : " ") + std::to_string(k - first + 1) + " " + *(*nums.gives)[k].second + " " +
                 std::to_string(out.size());
        break;
      }
  }
  out.append(stmts[i], from, std::string::npos);
  return out;
}

// ddupx_call_each; with `keepLast` the last statement goes only in a
// request with others, and its reply, unsettled, is kept as if sent ahead.
// With `nums`, statements may hold numbers that earlier ones give: the
// statement right after the one that gives a number goes in its request
// when it holds the number (take[i]); otherwise, and with
// ddsql_set_takes(false), a request ends with the statement that gives it.
std::size_t callEach(const std::vector<std::string> &stmts, const std::function<bool(std::size_t)> &next,
                     const std::vector<bool> &none, bool keepLast, const Numbers &nums = {}) {
  dd_dbs &d = dd_db();
  const std::size_t end = keepLast && !stmts.empty() ? stmts.size() - 1 : stmts.size();
  // Replies sent ahead serve the first statements when they are theirs (a
  // kept statement's stays for its caller); any other drops them.
  std::size_t at = 0;
  while (at < end && !ahead().empty() && ahead().front().first == written(stmts, at, nums)) {
    d.stmt = std::move(ahead().front().first);
    d.last = std::move(ahead().front().second);
    ahead().pop_front();
    settle();
    if (!next(at++)) return at;
  }
  if (at == end && keepLast && !ahead().empty() && ahead().front().first == stmts[end]) return end;
  ahead().clear();
  std::vector<const std::string *> chunk;
  std::vector<std::string> texts, takes;
  std::vector<bool> marks;
  std::vector<ddupx_reply> replies;
  // The kept statement goes in one request with all the others (those
  // after the last step whose number the next one waits for), or not at
  // all (then its caller sends it in its turn).
  bool whole = true;
  while (at < end) {
    std::size_t count = std::min(end - at, kBatchMax);
    bool cut = false;
    for (std::size_t i = at + 1; i < at + count; ++i)
      if (nums.endsBefore(i, takesOn)) {
        count = i - at;
        cut = true;
        break;
      }
    const bool keep = keepLast && batches() && whole && at + count == end && count + 1 <= kBatchMax &&
                      !nums.endsBefore(end, false);
    if (keep) ++count;
    whole = cut;
    if (count == 1 || !batches()) {
      ddupx_call(written(stmts, at, nums));
      if (!next(at++)) return at;
      continue;
    }
    chunk.clear();
    marks.clear();
    texts.assign(count, std::string());
    takes.assign(count, std::string());
    for (std::size_t i = at; i < at + count; ++i) {
      texts[i - at] = written(stmts, i, nums, at, takesOn ? &takes[i - at] : nullptr);
      marks.push_back(i < none.size() && none[i]);
    }
    for (const std::string &t : texts) chunk.push_back(&t);
    upxBatch(chunk, marks, replies, nums.holes ? &takes : nullptr);
    for (ddupx_reply &r : replies) {
      if (at == end) {
        ahead().emplace_back(stmts[at], std::move(r));
        return end;
      }
      d.stmt = written(stmts, at, nums);
      d.last = std::move(r);
      settle();
      if (!next(at++)) return at;
    }
  }
  return end;
}

}  // namespace

void ddsql_set_takes(bool on) { takesOn = on; }

std::size_t ddupx_call_each(const std::vector<std::string> &stmts, const std::function<bool(std::size_t)> &next,
                            const std::vector<bool> &none) {
  return callEach(stmts, next, none, false);
}

bool ddsql_run_all(const std::vector<ddsql_step> &steps, bool commit, std::size_t *done, bool commit_ahead,
                   ddsql_values *values) {
  // A failed COMMIT shows as the error that it raises.
  const bool clear = dd_ctx().e.err == 0;
  std::vector<ddsql_step> all;
  const std::vector<ddsql_step> *list = &steps;
  if (commit) {
    all = steps;
    all.push_back({"COMMIT", 0, 0, false, true});
    list = &all;
  }
  // The statements sent; a commit that sends nothing is done in its place
  // between the others' outcomes.
  const bool sends = commitSends();
  std::vector<std::string> stmts;
  // On DB2/2 a step that may touch no row goes on after 100 (ddsql_ran).
  std::vector<bool> none;
  // The numbers that steps give and hold, by statement.
  std::vector<std::vector<ddsql_hole>> holes;
  std::vector<std::pair<int, const std::string *>> gives;
  Numbers nums;
  if (values) nums = {&holes, &gives, values};
  stmts.reserve(list->size());
  for (const ddsql_step &s : *list) {
    if (s.commit && !sends) continue;
    stmts.push_back(s.commit ? std::string("COMMIT") : s.stmt);
    none.push_back(!s.commit && s.none_ok && dd_db().kind == DBS_DB2);
    if (values) {
      holes.push_back(s.commit ? std::vector<ddsql_hole>() : s.holes);
      gives.emplace_back(s.commit ? -1 : s.gives, &s.gives_field);
    }
  }
  // The caller's COMMIT, kept for ddupx_commit, after the list's last
  // statement (not after a commit that sends nothing).
  const bool keep = commit_ahead && !commit && sends && !stmts.empty() && !list->back().commit;
  if (keep) {
    stmts.push_back("COMMIT");
    none.push_back(false);
    if (values) {
      holes.emplace_back();
      gives.emplace_back(-1, nullptr);
    }
  }
  std::size_t k = 0, good = 0;
  bool ok = true;
  const auto step = [&](bool sent) {
    const ddsql_step &s = (*list)[k++];
    if (s.commit) {
      if (sent) committed(true);
      else ddupx_commit();
      ok = dd_ctx().e.err == 0;
    } else {
      ok = ddsql_ran(s.counter, s.n, s.none_ok);
      int32_t v = 0;
      if (ok && s.gives >= 0 && values) {
        if (ddsql_num(s.gives_field.c_str(), v)) {
          values->set(s.gives, v);
        } else {
          ddsqluerror(s.gives_n, 0);
          ok = false;
        }
      }
    }
    good += ok;
    return ok;
  };
  const auto unsent = [&] {
    while (ok && !sends && k < list->size() && (*list)[k].commit) step(false);
    return ok;
  };
  if (unsent())
    callEach(stmts, [&](std::size_t) { return step(true) && unsent(); }, none, keep, nums);
  if (done) *done = std::min(good, steps.size());
  if (!ok && good < steps.size()) return false;
  return !(clear && dd_ctx().e.err != 0);
}

bool ddsql_no_work_open() {
  const dd_dbs &d = dd_db();
  return d.stmt == "COMMIT" && d.last.rc == 0 && d.sqlca.sqlcode == 0 && dd_ctx().e.err == 0;
}

bool ddsql_unit(const std::vector<ddsql_step> &steps) {
  dd_context &c = dd_ctx();
  const dd_dbs &d = dd_db();
  // Only where COMMIT is a statement sent: elsewhere nothing would undo
  // the statements of a unit that failed.
  if (!commitSends() || !ddsql_no_work_open() || steps.empty() || held()) return false;
  const dd_dbs before = d;
  const dd_error e = c.e;
  int32_t counters[10];
  std::copy(std::begin(c.sql_counters), std::end(c.sql_counters), counters);
  // The log lines wait for the outcome: a unit that fails leaves none.
  std::vector<std::string> lines;
  held() = &lines;
  std::size_t n = 0;
  const bool ok = ddsql_run_all(steps, true, &n) && n == steps.size() && c.e.err == 0;
  held() = nullptr;
  if (ok) {
    for (const std::string &l : lines) log2(l);
    return true;
  }
  // The failure's ROLLBACK undid the unit.
  dd_db() = before;
  c.e = e;
  std::copy(std::begin(counters), std::end(counters), c.sql_counters);
  return false;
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
  const bool sends = commitSends();
  if (!sends && d.begin_work == 0) {
    d.sqlca.sqlcode = 0;
    return;
  }
  if (sends) ddupx_call("COMMIT");
  committed(sends);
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
  ddupx_call(stmt);
  return ddsql_ran(counter, n, none_ok);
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
