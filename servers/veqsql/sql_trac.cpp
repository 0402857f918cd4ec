// The trace log of the SQL server: a text file with the start arguments,
// every statement received, every reply and, from level 4, every call made
// to the database manager with its outcome.
//
// Levels ("-v" with one v per level): 2 opens the log and records requests,
// 3 adds the start arguments to the header, 4 adds the database calls and
// the start and end markers. The file is the base name of "-l" (default
// "dazavo", its file part cut to six characters) followed by "00.log" to
// "99.log", the first one that can be made; a name without directory lives
// in the private run directory.
//
// Layout: a header (start time, process id, two reserved lines that the
// first request fills with the caller's process id and node, the arguments,
// in wrap-around mode the wrap line) ending in "==== End of Trace Header
// ====", then the entries. In wrap-around mode ("-c", size N KB) every entry
// starts with a line number and, when the file would pass its size, writing
// goes back over the header's wrap line, which then shows the wrap number.
// Lines longer than the width (110, or 103 in wrap-around mode) continue on
// the next line, indented.
#include <cstdio>
#include <string>

#include "sql_int.h"
#include "veq/kernel/base.h"
#include "veq/osd.h"

namespace veq::sql {

namespace {

constexpr long kLineMax = 999999;
constexpr const char *kContinue = "\n       ";  // 8 bytes, as long as a line number

struct Trace {
  int level = 0;
  bool wrap = false;
  long wrapSize = 8192;
  std::size_t width = 110;
  bool open = false;
  long callerOff = 0, nodeOff = 0, wrapRestart = 0;
  int wrapCount = 1;
  long lineCount = 0;
  int error = 0;
};
Trace g_tr;

bool active() { return g_tr.open && g_tr.error == 0; }

void raw(std::string_view text) {
  if (!active()) return;
  if (osy_write_log(text) != 0) g_tr.error = SE_TRACEWRITE;
}

void flush() {
  if (active() && osy_flush_log_file() != 0) g_tr.error = SE_TRACEWRITE;
}

std::string fmt(const char *f, long a) {
  char b[128];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

std::string fmt(const char *f, const std::string &a) {
  std::string out(f);
  const std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, a);
  return out;
}

// The sqlerrd and sqlwarn parts of a return line.
std::string outcome(const int32_t *errd, const char *warn) {
  std::string s;
  long sum = 0;
  for (int i = 0; i < 6; ++i) sum += errd[i];
  if (sum != 0) {
    char b[160];
    std::snprintf(b, sizeof b, "#-> sqlerrd %ld %ld %ld %ld %ld %ld   ", static_cast<long>(errd[0]),
                  static_cast<long>(errd[1]), static_cast<long>(errd[2]), static_cast<long>(errd[3]),
                  static_cast<long>(errd[4]), static_cast<long>(errd[5]));
    s += b;
  }
  if (warn[0] == 'W') {
    s += "#-> sqlwarn ";
    for (int i = 0; i < 8; ++i) {
      s += warn[i];
      s += '_';
    }
    s += "   ";
  }
  return s + "\n";
}

// Writes over a reserved line and comes back to where the log goes on.
void overwrite(long at, std::string text, std::size_t room) {
  if (!active()) return;
  if (text.size() > room) text.resize(room);
  const long back = osy_log_offset();
  if (osy_set_log_offset(at) != 0 || osy_write_log(text) != 0 || osy_set_log_offset(back) != 0)
    g_tr.error = SE_TRACEWRITE;
}

}  // namespace

int trace_level() { return g_tr.level; }
int trace_error() { return g_tr.error; }
void trace_reported() { g_tr.error = 2; }

void trace_init(const std::string &base, int argc, char **argv) {
  const StartOptions &o = sql_options();
  g_tr = Trace{};
  g_tr.level = o.traceLevel;
  g_tr.wrap = o.wrap;
  g_tr.wrapSize = o.wrapSize;
  g_tr.width = o.wrap ? 103 : 110;
  // The directory part stays; the file part keeps six characters.
  const std::size_t cut = base.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? std::string() : base.substr(0, cut);
  const std::string file = (cut == std::string::npos ? base : base.substr(cut + 1)).substr(0, 6);
  if (cut == std::string::npos) {
    if (veq::kernel::rundir(dir) != veq::kernel::err::ok) dir = ".";
  } else if (!dir.empty()) {
    char mapped[1024];
    if (osd_path_map(dir.c_str(), mapped, sizeof mapped)) dir = mapped;
  }
  bool made = false;
  for (int n = 0; n < 100 && !made; ++n) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%02d.log", n);
    made = osy_create_log_file((dir.empty() ? "" : dir + "/") + file + tail) == 0;
  }
  if (!made) {
    g_tr.error = SE_TRACEMAKE;
    return;
  }
  g_tr.open = true;
  raw(fmt(" DAZAVO - LOG FILE initiated at: %s\n\n", osy_get_time()));
  raw(fmt("\nDAZAVO process identifier: %ld\n", static_cast<long>(osy_get_ups_id())));
  g_tr.callerOff = osy_log_offset();
  raw("\nCaller process identifier:                \n");
  g_tr.nodeOff = osy_log_offset();
  raw("\nCaller at node:                         \n\n");
  if (g_tr.level >= 3) {
    raw(fmt("\nNumber of radaze paramaters: %ld\n", static_cast<long>(argc)));
    for (int i = 0; i < argc; ++i) {
      const std::string a = argv[i] ? argv[i] : "";
      char head[32];
      std::snprintf(head, sizeof head, "\n   p%d=", i);
      raw(a.empty() ? std::string(head) + ":     empty parameter\n" : std::string(head) + a + ":\n");
    }
  }
  if (g_tr.wrap) {
    g_tr.wrapRestart = osy_log_offset();
    raw(fmt("\nWrap around no: 0  started at: %s\n", osy_get_time()));
  }
  raw("\n==== End of Trace Header ====\n");
  flush();
}

void trace_init_done() {
  if (g_tr.level >= 4) trace_write_log("\n==== End of DAZAVO Initialization ====\n");
}

void trace_caller_id() {
  overwrite(g_tr.callerOff, fmt("\nCaller process identifier: %ld", static_cast<long>(veq_get_app_id())), 43);
  overwrite(g_tr.nodeOff, fmt("\nCaller at node: %s", std::string(veq_get_app_nod())), 40);
  flush();
}

std::string trace_mask_password(const std::string &stmt) {
  std::string copy = stmt;
  TokState t;
  tok_start(t, copy);
  if (tok_next(t) != 0 || t.tok != "connect") return stmt;
  std::string before, last;
  std::string out = stmt;
  while (tok_next(t) == 0 || t.tooLong) {
    if (before == "identified" && last == "by") {
      out.replace(t.start, t.end - t.start, "********");
      break;
    }
    before = last;
    last = t.tok;
  }
  return out;
}

void trace_sql_stmnt(const std::string &stmt) {
  trace_write_log("\n-----\n");
  trace_write_log("\nSQL-statement received by DAZAVO: " + trace_mask_password(stmt) + " \n");
}

void trace_sql_return() {
  const Request &r = dz();
  std::string line;
  if (r.serverError) {
    trace_write_log("\nError message from DAZAVO: " + r.serverMessage + "\n");
    line = fmt("\nReturn from DAZAVO: #-> upscode %+ld   ", static_cast<long>(r.serverError));
  } else {
    if (r.sqlcode != 0) trace_write_log("\nError message from DAZAVO: " + r.sqlerrm + "\n");
    line = fmt("\nReturn from DAZAVO: #-> sqlcode %+ld   ", static_cast<long>(r.sqlcode));
  }
  trace_write_log(line + outcome(r.sqlerrd, r.sqlwarn));
  trace_write_log("\n-----\n");
}

void trace_dbs_stmnt(const std::string &descr, const char *hvName, const std::string &text) {
  if (g_tr.level < 4) return;
  trace_write_log("\nIssued statement to DB: " + descr + "\n");
  if (hvName) trace_write_log(std::string("\n   Where '") + hvName + "' is: " + text + "\n");
}

void trace_dbs_routine(const std::string &descr) {
  if (g_tr.level >= 4) trace_write_log("\nIssued routine call to DB: " + descr + "\n");
}

void trace_dbs_return(int32_t sqlcode, const std::string &message, const int32_t *sqlerrd, const char *sqlwarn) {
  if (g_tr.level < 4) return;
  if (sqlcode != 0)
    trace_write_log("\nError message from DB: " +
                    (message.empty() ? fmt("SQL error %+ld", static_cast<long>(sqlcode)) : message) + "\n");
  trace_write_log(fmt("\nReturn from DB: #-> sqlcode %+ld   ", static_cast<long>(sqlcode)) +
                  outcome(sqlerrd, sqlwarn));
}

void trace_write_log(std::string_view text) {
  if (!active() || text.empty()) return;
  std::string piece;
  if (g_tr.wrap) {
    const long len = static_cast<long>(text.size());
    if (osy_log_offset() + len + 8 * (len / static_cast<long>(g_tr.width)) + 8 >= g_tr.wrapSize) {
      if (osy_set_log_offset(g_tr.wrapRestart) != 0) {
        g_tr.error = SE_TRACEWRITE;
        return;
      }
      char b[96];
      std::snprintf(b, sizeof b, "\nWrap around no: %d  started at: %s\n", g_tr.wrapCount++,
                    osy_get_time().c_str());
      raw(b);
      raw("\n==== End of Trace Header ====\n");
    }
    char num[16];
    std::snprintf(num, sizeof num, "\n%-6ld:", g_tr.lineCount);
    g_tr.lineCount = g_tr.lineCount == kLineMax ? 0 : g_tr.lineCount + 1;
    raw(num);
    piece = std::string(text);
    piece[0] = ' ';
  } else {
    piece = std::string(text);
  }
  std::string_view rest(piece);
  while (rest.size() > g_tr.width) {
    raw(rest.substr(0, g_tr.width));
    raw(kContinue);
    rest.remove_prefix(g_tr.width);
  }
  raw(rest);
  flush();
}

void trace_start_term() {
  if (g_tr.level >= 4) trace_write_log("\n==== Start of DAZAVO Termination ====\n");
}

void trace_term() {
  if (g_tr.level >= 2) trace_write_log("\n==== DAZAVO Terminated ====\n");
  if (g_tr.open && osy_close_log_file() != 0 && g_tr.error == 0) g_tr.error = SE_TRACEWRITE;
  g_tr.open = false;
}

}  // namespace veq::sql
