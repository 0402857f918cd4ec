// The dictionary commands: connecting under a session name, creating and
// removing the dictionary database, the dictionary lock, the transaction
// log, replaying a command file, unload scripts and listings, removing a
// session, and the reports of statistics, process state and sessions.
//
// Files that a client names in the server ("dict_load", "dict_unload",
// "dict_unload_meta", "dict_list", "dict_logstart", also inside a replayed
// file) are relative names inside the folder of VEQ_REPOSFILES; anything
// else gets the command's open error. The shell's user names any file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dd.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_osd.h"

namespace {

bool failed() { return dd_ctx().e.err != 0; }

const char *next() { return ddst_get(); }

bool given(const char *t) { return t && *t; }

const char *logWord(int mode) { return mode == DD_LOG_ALL ? "all" : mode == DD_LOG_UPD ? "upd" : "no"; }

bool dbReady() { return !dd_ctx().not_open && ddsql_tables_present(); }

void writeRow() {
  dd_context &c = dd_ctx();
  if (c.current && dbReady()) ddsql034(*c.current);
}

// Opens the output of an unload or a listing; false with the open error.
bool openOutput(const char *name) {
  if (!dd_is_server()) return ddos_open_out(name) == 0;
  FILE *f = ddos_open_client(name, "w");
  if (!f) {
    ddosuerror(231, 106);
    return false;
  }
  ddos_set_out(f);
  return true;
}

// Runs `one` for every type named after a count, or `all`; false when a
// named type failed (its error set).
bool eachType(void (*one)(const std::string &), void (*all)()) {
  const char *count = next();
  if (!given(count)) {
    all();
    return !failed();
  }
  const int n = ddups_count(count);
  if (n < 0) return ddupsuerror(124, 0), false;
  for (int i = 0; i < n; ++i) {
    const char *name = next();
    one(given(name) ? name : "");
    if (failed()) return false;
  }
  return true;
}

void unload(int uMissing, void (*one)(const std::string &), void (*all)()) {
  const char *file = next();
  if (!given(file)) return void(ddupsuerror(212, uMissing));
  if (!openOutput(file)) return void(ddupserror(uMissing + 1));
  const char *comment = next();
  if (given(comment) && comment[0] != '@') ddos_output(("# " + std::string(comment) + "\n").c_str());
  const bool ok = eachType(one, all);
  ddos_close_out();
  if (!ok) ddupserror(uMissing + 2);
}

struct clock3 {
  long h = 0, m = 0, s = 0;
};

clock3 clockOf(int32_t t) {
  const std::time_t tt = t;
  std::tm tm{};
  localtime_r(&tt, &tm);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void showRow(const ddse_rec &r) {
  const clock3 st = clockOf(r.start);
  if (!r.name.empty()) ddst_push(ddmsg(13, {st.h, st.m, st.s, r.name}));
  else
    ddst_push(ddmsg(12, {st.h, st.m, st.s, r.number, r.node, ddos_get_user(r.uid), ddos_get_group(r.gid), r.pid}));
  if (r.dl_time != 0) {
    const clock3 d = clockOf(r.dl_time);
    ddst_push(ddmsg(14, {d.h, d.m, d.s}));
  }
  if (r.sl_time != 0) {
    // The object's type and name come with the object statements.
    const clock3 o = clockOf(r.sl_time);
    ddst_push(ddmsg(15, {o.h, o.m, o.s, "", std::to_string(r.sl_obje)}));
  }
}

}  // namespace

// --- messages ---------------------------------------------------------------------

std::string ddmsg(int n, std::initializer_list<ddmsg_arg> args) {
  const std::string f = ddos_message(n);
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    // A conversion: flags, width, precision, an 'l', then d, i or s; any
    // other form is copied as it stands.
    std::size_t j = i + 1;
    while (j < f.size() && std::strchr("-0 +", f[j])) ++j;
    while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
    if (j < f.size() && f[j] == '.') {
      ++j;
      while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
    }
    std::string spec = f.substr(i, j - i);
    if (j < f.size() && f[j] == 'l') ++j;
    if (j >= f.size() || !std::strchr("dis%", f[j])) {
      out += f[i];
      continue;
    }
    if (f[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    const bool wantText = f[j] == 's';
    const ddmsg_arg none(0L);
    const ddmsg_arg &a = arg != args.end() ? *arg++ : none;
    char b[600];
    if (wantText) {
      const std::string t = a.text ? a.s : std::to_string(a.number);
      std::snprintf(b, sizeof b, (spec + "s").c_str(), t.substr(0, 512).c_str());
    } else {
      const long v = a.text ? std::strtol(a.s.c_str(), nullptr, 10) : a.number;
      std::snprintf(b, sizeof b, (spec + "ld").c_str(), v);
    }
    out += b;
    i = j;
  }
  return out;
}

// --- the commands -------------------------------------------------------------------

void dddi_connect() {
  dd_context &c = dd_ctx();
  if (c.not_open) c.e.err = 201;
  const char *name = next();
  if (given(name) && c.current) {
    const std::string n = std::string(name).substr(0, 32);
    for (const ddse_rec &s : c.sessions)
      if (&s != c.current && s.name == n) return void(ddupsuerror(157, 6668));
    c.current->name = n;
    writeRow();
  }
  ddst_push_int(c.log_mode);
  ddst_push(c.log_file);
}

void dddi_create() {
  dd_context &c = dd_ctx();
  ddsql003(c.dictionary);
  if (failed()) return void(ddupserror(6601));
  c.not_open = false;
  // The tables exist now: the session's row, written by the creation, is
  // kept up to date (lock release, session end) from here on.
  dd_db().dbs_created = 1;
  ddty_init();
  if (failed()) ddupserror(6602);
}

void dddi_remove() {
  dd_context &c = dd_ctx();
  if (c.sessions.size() != 1) return void(ddupsuerror(203, 6603));
  ddty_free();
  ddob_free();
  ddsql004(c.dictionary);
  if (failed()) return void(ddupserror(6604));
  c.not_open = true;
}

void dddi_lock() {
  dd_context &c = dd_ctx();
  if (!c.not_open) {
    int16_t others = 0;
    ddsql038(0, others);
    if (failed()) return void(ddupserror(6700));
    if (others > 0) return void(ddupsuerror(203, 6700));
  }
  c.lock_free = false;
  c.lock_holder = c.current ? c.current->number : 0;
  if (c.current) c.current->dl_time = ddos_get_time();
  writeRow();
}

void dddi_release() {
  dd_context &c = dd_ctx();
  c.lock_free = true;
  c.lock_holder = 0;
  if (c.current) c.current->dl_time = 0;
  writeRow();
}

void dddi_logstart() {
  const char *mode = next();
  if (!given(mode)) return void(ddupsuerror(254, 6201));
  const char *file = next();
  if (!given(file)) return void(ddupsuerror(255, 6202));
  if (std::strcmp(mode, "1") != 0 && std::strcmp(mode, "2") != 0) return void(ddupsuerror(147, 6203));
  if (std::strlen(file) > 80) return void(ddupsuerror(148, 6204));
  std::string path = file;
  if (dd_is_server() && !ddos_client_path(file, path)) {
    ddosuerror(EACCES, 101);
    return void(ddupserror(6205));
  }
  ddos_start_log(mode[0] - '0', path.c_str(), dd_is_server() ? file : nullptr);
  if (failed()) ddupserror(6205);
}

void dddi_logstop() { ddos_stop_log(); }

void dddi_remove_sess() {
  dd_context &c = dd_ctx();
  const char *name = next();
  if (!given(name)) return void(ddupsuerror(262, 6666));
  ddse_rec *keep = c.current;
  ddse_rec *found = nullptr;
  for (ddse_rec &s : c.sessions)
    if (s.name == name) found = &s;
  if (!found || found == keep) return void(ddupsuerror(157, 6667));
  c.current = found;
  ddse_remove_sess();
  c.current = keep;
}

void dddi_put_result(int kind) {
  dd_context &c = dd_ctx();
  const dd_error &e = c.e;
  char b[256];
  if (kind == 2)
    std::snprintf(b, sizeof b, "#\terror %d U %d O %d %d C %d %d D %d %d ;\n", e.err, e.U, e.O1, e.O2, e.C1, e.C2, e.D1,
                  e.D2);
  else if (kind == 3)
    std::snprintf(b, sizeof b, "\n#\terror %d line %ld position %d ;\n", e.err, static_cast<long>(c.line), c.position);
  else
    return;
  ddos_write_log(2, b);
  c.load_failed = 1;
}

void dddi_load() {
  dd_context &c = dd_ctx();
  const char *file = next();
  if (!given(file)) return void(ddupsuerror(212, 6100));
  std::string path = file;
  const bool meta = path.compare(0, 12, "veqrmeta.inp") == 0;
  if (meta) {
    const char *root = osd_veqroot();
    path = std::string(root ? root : "") + "\\repos\\ddcmd\\veqrmeta.inp";
  }

  // What the replay changes, saved.
  const bool lockFree = c.lock_free;
  const int32_t holder = c.lock_holder;
  auto stNodes = std::move(c.st_nodes);
  auto stMem = std::move(c.st_mem);
  auto stMemSize = std::move(c.st_mem_size);
  const std::size_t stParam = c.st_param, stRead = c.st_read;
  const int32_t stStart = c.st_result_start;
  const int16_t inputKind = c.input_kind;
  const std::string inputName = c.input_name;
  const dd_param_hook paramHook = c.param_hook;
  const dd_result_hook resultHook = c.result_hook;
  auto sessions = std::move(c.sessions);
  ddse_rec *current = c.current;
  const int16_t loadFailed = c.load_failed;
  const ddse_rec templ = c.templ;
  const int16_t logMode = c.log_mode;
  const std::string logFile = c.log_file;
  const bool logNow = c.log_now;

  c.sessions.clear();
  c.current = nullptr;
  c.logged = nullptr;
  c.lock_free = true;
  c.lock_holder = 0;
  c.st_nodes.clear();
  c.st_mem.clear();
  c.st_mem_size.clear();
  c.input_kind = DD_INP_FILE;
  c.input_name = path;
  c.param_hook = ddups_get_param;
  c.load_failed = 0;
  c.result_hook = dddi_put_result;

  const int depth = ddos_inp_depth();
  if (dd_is_server() && !meta) {
    if (FILE *f = ddos_open_client(file, "r")) ddos_push_inp(f);
    else ddosuerror(213, 104);
  } else {
    ddos_open_inp(DD_INP_FILE, path.c_str());
  }
  int runError = c.e.err;
  if (!failed() && ddos_inp_depth() > depth) {
    const bool logging = c.log_running;
    if (logging) ddos_stop_log();
    c.log_mode = DD_LOG_NO;
    ddse_activate();
    ddse_execute();
    ddse_deactivate();
    ddos_close_inp();
    runError = c.e.err;
    dd_clear_error();
    if (logging) ddos_start_log(logMode, logFile.c_str());
    c.log_mode = logMode;
    c.log_file = logFile;
    c.log_now = logNow;
  }
  // The replay's own sessions have ended with its input.
  while (!c.sessions.empty()) {
    c.current = &c.sessions.front();
    ddse_remove_sess();
  }

  c.st_nodes = std::move(stNodes);
  c.st_mem = std::move(stMem);
  c.st_mem_size = std::move(stMemSize);
  c.st_param = stParam;
  c.st_read = stRead;
  c.st_result_start = stStart;
  c.lock_free = lockFree;
  c.lock_holder = holder;
  c.input_kind = inputKind;
  c.input_name = inputName;
  c.param_hook = paramHook;
  c.result_hook = resultHook;
  c.sessions = std::move(sessions);
  c.current = current;
  c.e.err = static_cast<int16_t>(runError);
  if (c.load_failed) ddupsuerror(256, 6603);
  c.load_failed = loadFailed;
  c.templ = templ;
  ddse_activate();
}

void dddi_unload() { unload(6400, ddty_unload, ddty_unload_all); }

void dddi_unload_meta() { unload(6500, ddty_unmeta, ddty_unmeta_all); }

void dddi_list() {
  dd_context &c = dd_ctx();
  const char *file = next();
  if (!given(file)) return void(ddupsuerror(212, 6300));
  if (!openOutput(file)) return void(ddupserror(6301));
  if (c.current) ddos_convert_time(c.current->start);
  std::string *settings = c.list_settings;
  for (int i = 0; i < 6; ++i) {
    const char *s = next();
    settings[i] = given(s) && s[0] != '@' ? s : ddos_message(25 + i);
  }
  const char *comment = next();
  if (given(comment) && comment[0] != '@') ddos_output((std::string(comment) + "\n").c_str());
  const bool ok = eachType(ddty_list, ddty_list_all);
  ddos_close_out();
  if (!ok) ddupserror(6302);
}

void dddi_info() {
  int16_t types = 0, attrs = 0, tatts = 0, trels = 0;
  ddsql022(types, attrs, tatts, trels);
  if (failed()) return void(ddupserror(6000));
  ddst_push(ddmsg(17, {}));
  ddst_push(ddmsg(18, {types, attrs, tatts, trels}));
  if (types == 0) return;
  std::vector<ddty_stat> entries;
  ddty_fill_oud(entries);
  ddsql022obj(entries);
  if (failed()) return void(ddupserror(6001));
  ddst_push(ddmsg(19, {}));
  long objects = 0, from = 0, to = 0;
  for (const ddty_stat &e : entries) {
    ddst_push(ddmsg(20, {e.type_name, e.objects, e.rel_from, e.rel_to}));
    objects += e.objects;
    from += e.rel_from;
    to += e.rel_to;
  }
  ddst_push(ddmsg(21, {objects, from, to}));
}

void dddi_ps() {
  const dd_context &c = dd_ctx();
  ddst_push(ddmsg(1, {veq_ident(1), veq_ident(3), veq_ident(4), veq_ident(5), veq_ident(6)}));
  ddst_push(ddmsg(2, {veq_ident(10)}));
  ddst_push(ddmsg(3, {ddos_nodename(), c.dictionary, logWord(c.log_mode), c.log_file}));
  ddst_push(ddmsg(4, {c.sess_most, c.sess_now}));
  ddst_push(ddmsg(5, {(c.mem_budget - c.mem_base) / 1024, (c.mem_mark - c.mem_base) / 1024, c.cache_flushes}));
  ddst_push(ddmsg(6, {c.commands}));
  ddst_push(ddmsg(7, {c.cmd_object, c.cmd_meta, c.cmd_dict}));
  const char *product = ddsql000();
  if (failed()) return;
  // The product name the dictionary's SQL follows, and the manager it runs on.
  const std::string dbm = ddsql_dbm();
  ddst_push(ddmsg(8, {dbm.empty() ? std::string(product) : std::string(product) + " on " + dbm}));
  const int32_t *n = c.sql_counters;
  long sum = 0;
  for (int i = 0; i < 10; ++i) sum += n[i];
  ddst_push(ddmsg(9, {sum, n[2], n[3], n[4]}));
  ddst_push(ddmsg(10, {n[5], n[0], n[1]}));
  ddst_push(ddmsg(11, {n[6], n[7], n[9], n[8]}));
}

void dddi_who() {
  const dd_context &c = dd_ctx();
  if (!dbReady()) {
    for (const ddse_rec &s : c.sessions) showRow(s);
    return;
  }
  int16_t state = 0;
  for (;;) {
    ddse_rec row;
    ddsql032(state, row, 0);
    if (failed() || state == 2) return;
    showRow(row);
  }
}
