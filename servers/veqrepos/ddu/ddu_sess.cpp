// Sessions and the command loop. A session belongs to one client identity
// (node name, process id, user id, group id); the loop runs every command
// through the command table under the current session and writes the
// transaction log around it.
//
// Session numbers name the dictionary-lock holder and the session row, and
// several repository processes may share one dictionary: a new number is
// above both this process's counter (never lowered) and every number in the
// session table, and the unique index of the table settles a race between
// two processes (the loser takes the next number).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dd.h"

namespace {

bool sameIdentity(const ddse_rec &a, const ddse_rec &b) {
  return a.pid == b.pid && a.uid == b.uid && a.gid == b.gid && a.node == b.node;
}

ddse_rec *findIdentity(const ddse_rec &who) {
  for (ddse_rec &s : dd_ctx().sessions)
    if (sameIdentity(s, who)) return &s;
  return nullptr;
}

void logSwitch(const char *what, const ddse_rec &s) {
  char b[256];
  std::snprintf(b, sizeof b, " %s %s %s %s %d ;\n", what, s.node.c_str(), ddos_get_user(s.uid), ddos_get_group(s.gid),
                s.number);
  ddos_write_log(4, "");
  ddos_write_log(2, b);
}

// The next number above this process's counter and above `top`; the
// counter follows it.
void takeNumber(ddse_rec &s, int32_t top) {
  dd_context &c = dd_ctx();
  s.number = std::max(c.sess_counter, top) + 1;
  c.sess_counter = s.number;
}

// The new session's row: this node's gone rows go first (once per
// process). The table's numbers are read at the process's first row only:
// after that, a number another process took meanwhile shows as a refused
// insert, and the session then takes the next free one. When the insert
// fails otherwise the row is updated, and when that fails too the session
// table is made and the row inserted again.
void writeRow(ddse_rec &s) {
  dd_context &c = dd_ctx();
  ddsql040(s);
  dd_clear_error();
  int32_t top = 0;
  if (!c.sess_seen) {
    ddsql_sess_top(top);
    c.sess_seen = !c.e.err;
    dd_clear_error();
  }
  takeNumber(s, top);
  for (int tries = 0;; ++tries) {
    ddsql033(s);
    if (!c.e.err) return;
    dd_clear_error();
    top = 0;
    ddsql_sess_top(top);
    if (c.e.err || top < s.number || tries >= 100) break;
    takeNumber(s, top);
  }
  dd_clear_error();
  ddsql034(s);
  if (!c.e.err) return;
  dd_clear_error();
  ddsql036();
  dd_clear_error();
  ddsql033(s);
}

}  // namespace

void ddse_activate() {
  dd_context &c = dd_ctx();
  ddse_rec *s = findIdentity(c.templ);
  const bool created = !s;
  if (created) {
    ddse_rec n;
    n.node = c.templ.node;
    n.pid = c.templ.pid;
    n.uid = c.templ.uid;
    n.gid = c.templ.gid;
    n.start = ddos_get_time();
    c.sessions.push_back(n);
    s = &c.sessions.back();
    if (++c.sess_now > c.sess_most) c.sess_most = c.sess_now;
    if (ddsql_tables_present()) writeRow(*s);
    else s->number = ++c.sess_counter;
  }
  c.current = s;
  if (c.current != c.logged) {
    c.log_now = c.log_mode != DD_LOG_NO;
    logSwitch(created ? "sess_start" : "sess_exec", *s);
    c.logged = s;
  }
}

void ddse_remove_sess() {
  dd_context &c = dd_ctx();
  if (!c.current) return;
  ddse_rec &s = *c.current;
  ddse_release_locks(s);
  if (!c.lock_free && c.lock_holder == s.number) {
    c.lock_free = true;
    c.lock_holder = 0;
  }
  s.dl_time = 0;
  s.sl_obje = -1;
  s.sl_time = 0;
  s.start = 0;
  if (ddsql_tables_present()) ddsql035(s);
  char b[256];
  std::snprintf(b, sizeof b, " sess_stop %s %s %s %d ;\n", s.node.c_str(), ddos_get_user(s.uid), ddos_get_group(s.gid),
                s.number);
  ddos_write_log(4, "");
  ddos_write_log(2, b);
  c.logged = nullptr;
  for (auto it = c.sessions.begin(); it != c.sessions.end(); ++it)
    if (&*it == c.current) {
      auto following = c.sessions.erase(it);
      c.current = following == c.sessions.end() ? nullptr : &*following;
      break;
    }
  --c.sess_now;
}

void ddse_deactivate() {
  dd_context &c = dd_ctx();
  if (ddse_rec *s = findIdentity(c.templ)) {
    c.current = s;
    ddse_remove_sess();
  } else {
    c.current = c.sessions.empty() ? nullptr : &c.sessions.front();
  }
}

ddse_rec *ddse_lookup(const char *name) {
  dd_context &c = dd_ctx();
  for (ddse_rec &s : c.sessions)
    if (name && s.name == name) return c.current = &s;
  return nullptr;
}

// mode 0 "sess_exec", 1 "sess_start", 2 "sess_stop".
int ddse_new_session(int mode) {
  dd_context &c = dd_ctx();
  const char *node = ddst_get();
  if (!node || !*node) return ddupsuerror(212, 6100), 0;
  const char *user = ddst_get();
  if (!user || !*user) return ddupsuerror(212, 6102), 0;
  const char *group = ddst_get();
  if (!group || !*group) return ddupsuerror(212, 6104), 0;
  const char *pid = ddst_get();
  if (!pid || !*pid) return ddupsuerror(212, 6106), 0;
  const int p = ddups_atoi(pid);
  if (p < 0) return ddupsuerror(126, 6107), 0;
  ddse_rec who;
  who.node = node;
  who.uid = static_cast<uint32_t>(ddos_get_user_id(user));
  who.gid = static_cast<uint32_t>(ddos_get_group_id(group));
  who.pid = p;
  const bool exists = findIdentity(who) != nullptr;
  if (mode == 0 && !exists) return ddupsuerror(227, 6000), 0;
  if (mode == 2 && !exists) return ddupsuerror(227, 6002), 0;
  if (mode == 1 && exists) return ddupsuerror(228, 6001), 0;
  c.templ = who;
  return 1;
}

void ddse_exec() {
  if (ddse_new_session(0)) ddse_activate();
}

void ddse_start() {
  if (ddse_new_session(1)) ddse_activate();
}

void ddse_stop() {
  if (ddse_new_session(2)) ddse_deactivate();
}

namespace {

bool admitted(const dd_command &row) {
  dd_context &c = dd_ctx();
  if (c.sql_kind.rfind("ODBC_Ansi", 0) != 0) {
    if (row.open == DD_OPEN && c.not_open) return ddupsuerror(201, 6201), false;
    if (row.open == DD_CLOSED && !c.not_open) return ddupsuerror(215, 6202), false;
  }
  if (row.lock == DD_HELD) {
    if (c.lock_free) return ddupsuerror(216, 6203), false;
    if (!c.current || c.lock_holder != c.current->number) return ddupsuerror(202, 6204), false;
  }
  if (row.lock == DD_FREE && !c.lock_free) return ddupsuerror(202, 6205), false;
  return true;
}

void failReply() {
  dd_context &c = dd_ctx();
  ddos_write_log(2, " ;\n");
  c.result_hook(2);
  c.param_hook(0);
}

}  // namespace

void ddse_execute() {
  dd_context &c = dd_ctx();
  for (;;) {
    ddst_free();
    if (c.e.err == 224) {
      // Memory ran out in the last command: reported once, then the loop
      // ends.
      ddos_write_log(2, " ;\n");
      c.result_hook(2);
      return;
    }
    try {
      ddst_init();
      if (c.cache_count > c.cache_limit) ddob_flush();
      const int read = c.param_hook(2);
      if (read == 2) return;
      dd_clear_error();
      c.cmd_time = ddos_get_time();
      // A failed read (a syntax error, reported by the hook) counts as an
      // unknown name.
      const dd_command *row = read == 0 ? ddse_find(c.command.c_str()) : nullptr;
      if (!row) {
        c.log_now = c.log_mode == DD_LOG_ALL;
        ddos_write_log(4, "");
        ddos_write_log(1, c.command.c_str());
        ddupsuerror(123, 6200);
        failReply();
        continue;
      }
      c.log_now = c.log_mode != DD_LOG_NO && (c.log_mode != DD_LOG_UPD || row->log != DD_L_READ);
      ddos_write_log(4, "");
      if (row->log == DD_L_CONTROL) ddos_write_log(2, " #");
      ddos_write_log(1, row->name);
      if (!admitted(*row) || c.param_hook(row->layout) != 0) {
        failReply();
        continue;
      }
      ddos_write_log(2, " ;\n");
      ddst_mreturn();
      row->fn();
      ddsql_commit();
      ++c.commands;
      if (row->group == DD_G_OBJECT) ++c.cmd_object;
      else if (row->group == DD_G_META) ++c.cmd_meta;
      else ++c.cmd_dict;
      c.result_hook(c.e.err ? 2 : row->result);
      c.result_hook(0);
    } catch (const dd_out_of_memory &) {
      dd_clear_error();
      c.e.err = 224;
    }
  }
}
