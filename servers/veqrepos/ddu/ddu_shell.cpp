// The command shell: the program started without UPS_PORT runs dictionary
// commands from its standard input. Results go to standard error as text
// lines, the transaction log (default: standard output) gets the commands
// and the errors.
//
// Command language: a command name, its parameters as words, then ";" as a
// word of its own. Words are separated by blanks; a word that begins with a
// double quote runs to the closing double quote (ddu_os.cpp).
#include <cstdio>
#include <cstring>

#include "dd.h"
#include "veq/upx.h"

namespace {

constexpr std::size_t kNameMax = 76;

const char *const kUsage[] = {"Usage: ddups dictionary \n", "       [-b buffer_size] [-l<nbr> logfile] ",
                              "[-m mesfile]\n"};

FILE *err() { return ddos_stderr(); }

// What an option error of the shell's command line means.
const char *optionError(int rc) {
  switch (rc) {
    case 112: return "no dictionary name, or one that is not 1 to 10 letters, digits or '_'";
    case 113: return "-b twice or without its size";
    case 114: return "-l twice, without its log file, or a log file name over 80 characters";
    case 117: return "an unknown option";
    case 149: return "-m twice or without its message file";
    default: return "a bad command line";
  }
}

// A syntax error of the command input: reported at its place; the command
// does not run.
int syntaxError(int error) {
  dd_context &c = dd_ctx();
  c.e.err = static_cast<int16_t>(error);
  c.e.C2 = 101;
  c.result_hook(3);
  return 1;
}

}  // namespace

void ddups_log_upx(const char *what) {
  char b[200];
  const int err = upx_get_errno();
  std::snprintf(b, sizeof b, "\n%s error: upx_errno= %d (%s)\n", what, err, upx_errtext(0, err));
  ddos_log_stamp();
  ddos_log_text(b);
}

int ddups_atoi(const char *text) {
  if (!text) return 0;
  const char *p = text;
  while (*p == ' ') ++p;
  if (*p == '+') ++p;
  long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= 0x7fffffff) v = v * 10 + (*p - '0');
  if (*p || v > 0x7fffffff) return -1;
  return static_cast<int>(v);
}

bool ddups_valid_name(const std::string &name) {
  if (name.empty() || name.size() > 10) return false;
  for (char ch : name)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
  return true;
}

void ddshell_init() {
  dd_reset();
  dd_context &c = dd_ctx();
  c.input_kind = DD_INP_STDIN;
  c.log_mode = DD_LOG_ALL;
  c.log_file = "stdout";
  c.mesfile = ddos_default_mesfile();
  c.param_hook = ddups_get_param;
  c.result_hook = ddshell_put_result;
  c.templ.uid = static_cast<uint32_t>(ddos_uid());
  c.templ.gid = static_cast<uint32_t>(ddos_gid());
  c.templ.pid = ddos_pid();
  c.templ.node = ddos_nodename();
}

int ddshell_param(int argc, char **argv) {
  dd_context &c = dd_ctx();
  bool haveB = false, haveL = false, haveM = false, haveName = false;
  int buffer = 128;
  int mode = DD_LOG_ALL;
  std::string logFile, name;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i] ? argv[i] : "";
    const bool last = i + 1 >= argc;
    if (a == "-b") {
      if (haveB || last) return 113;
      haveB = true;
      const int v = ddups_atoi(argv[++i]);
      buffer = v < 128 ? 128 : v > 1024 ? 1024 : v;
    } else if (a.rfind("-l", 0) == 0 && a.size() <= 3) {
      if (a.size() == 3) {
        if (a[2] < '0' || a[2] > '2') return 117;
        mode = a[2] - '0';
      }
      if (haveL || last) return 114;
      haveL = true;
      logFile = argv[++i];
      if (logFile.size() > 80) return 114;
    } else if (a == "-m") {
      if (haveM || last) return 149;
      haveM = true;
      c.mesfile = argv[++i];
    } else if (a.size() == 2 && a[0] == '-') {
      return 117;
    } else {
      if (haveName || a.size() > kNameMax) return 112;
      // The name goes into database statements and table names: letters,
      // digits and '_' only, at most 10 of them.
      if (!ddups_valid_name(a)) return 112;
      haveName = true;
      name = a;
    }
  }
  if (!haveName) return 112;
  c.dictionary = name;
  c.buffer_size = buffer;
  c.mem_budget = buffer * 1024 + c.mem_base;
  c.cache_limit = buffer * 32;
  if (haveL) {
    c.log_mode = static_cast<int16_t>(mode);
    c.log_file = logFile.empty() ? name + ".ddu" : logFile;
  }
  ddos_init_MESSAGES(c.mesfile.c_str());
  return 0;
}

int ddups_session_run() {
  dd_context &c = dd_ctx();
  if (!c.data_types_built) ddda_init();
  const int rc = ddsql_open();
  if (rc == 0) {
    c.not_open = false;
    ddty_init();
    if (c.e.err) {
      ddupserror(3);
      return 0;
    }
  }
  dd_clear_error();
  const ddse_rec shell = c.templ;  // session commands change the template
  ddse_activate();
  ddse_execute();
  c.templ = shell;
  ddse_deactivate();
  ddsql_close();
  return 0;
}

int ddups_activate() {
  dd_context &c = dd_ctx();
  ddos_open_log(c.log_mode, c.log_file.c_str());
  if (c.e.err) {
    ddupserror(1);
    return 0;
  }
  c.log_now = c.log_mode != DD_LOG_NO;
  try {
    ddos_open_inp(c.input_kind, c.input_name.c_str());
    if (c.e.err) {
      ddupserror(2);
      return 0;
    }
    if (upx_preload("veqsql") != 0) {
      ddups_log_upx("upx_preload");
      // Also where the shell's user sees it when the log goes elsewhere.
      const int why = upx_get_errno();
      std::fprintf(err(), "veqrepos: veqsql cannot be preloaded: upx_errno= %d (%s)\n", why, upx_errtext(0, why));
      ddos_close_log();
      ddos_close_all_inp();
      return 1;
    }
    ddups_session_run();
    ddos_close_all_inp();
    if (upx_close("veqsql") != 0) {
      ddups_log_upx("upx_close");
      ddos_close_log();
      return 1;
    }
    upx_end();
  } catch (const dd_out_of_memory &) {
    ddos_log_stamp();
    ddos_log_text("\n#\tOUT_OF_MEMORY\n");
    c.log_now = true;
    ddos_close_log();
    ddsql_close();
    return 3;
  }
  c.log_now = true;
  ddos_close_log();
  return 0;
}

int ddshell_main(int argc, char **argv) {
  try {
    ddshell_init();
    const int rc = ddshell_param(argc, argv);
    if (rc) {
      std::fprintf(err(), "Error : %d (%s)\n%s%s%s\n", rc, optionError(rc), kUsage[0], kUsage[1], kUsage[2]);
      return 2;
    }
    return ddups_activate();
  } catch (const dd_out_of_memory &) {
    std::fputs("Error : OUT_OF_MEMORY\n", err());
    return 1;
  }
}

int ddups_get_param(int code) {
  dd_context &c = dd_ctx();
  ddos_tok t;
  if (code == 0) {
    // After an error: the rest of the command, up to and including ";".
    do ddos_token(t);
    while (t.status != 1 && t.kind != 1);
    return 0;
  }
  ddos_token(t);
  if (t.status == 1) return 2;
  if (t.status != 0) return syntaxError(t.status);
  if (code == 2) {
    if (t.text.size() >= 20) return syntaxError(2);
    c.command = t.text;
    return 0;
  }
  if (code == 1) return t.kind == 1 ? 0 : syntaxError(3);
  // Every other layout: the words up to ";" are the parameters, in order.
  while (t.kind != 1) {
    ddst_push(t.text);
    ddos_token(t);
    if (t.status == 1) return 2;
    if (t.status != 0) return syntaxError(t.status);
  }
  return 0;
}

namespace {

void line(const char *fmt, const char *a, const char *b = "", const char *c = "") {
  std::fprintf(err(), fmt, a ? a : "", b ? b : "", c ? c : "");
}

std::string chopNl(const char *v) {
  std::string s = v ? v : "";
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// An object: its attribute count and lines, then its relations when the
// command pushed a relation count.
void object() {
  const char *cnt = ddst_get_result();
  line("%s attributes\n", cnt);
  const int n = cnt ? ddups_atoi(cnt) : 0;
  for (int i = 0; i < n; ++i) {
    const char *name = ddst_get_result();
    const std::string v = chopNl(ddst_get_result());
    line("%-16s \"%s\"\n", name, v.c_str());
  }
  const char *rel = ddst_get_result();
  if (!rel || !*rel) return;
  line("%s relations\n", rel);
  const int r = ddups_atoi(rel);
  for (int i = 0; i < r; ++i) {
    const char *t = ddst_get_result(), *o = ddst_get_result();
    const std::string cm = chopNl(ddst_get_result());
    line("%-16s %s\t\"%s\"\n", t, o, cm.c_str());
  }
}

}  // namespace

void ddshell_put_result(int kind) {
  const dd_context &c = dd_ctx();
  const dd_error &e = c.e;
  char b[256];
  switch (kind) {
    case 0:
      std::fflush(err());
      return;
    case 2:
      std::snprintf(b, sizeof b, "#\terror %d U %d O %d %d C %d %d D %d %d ;\n", e.err, e.U, e.O1, e.O2, e.C1, e.C2,
                    e.D1, e.D2);
      ddos_write_log(2, b);
      return;
    case 3:
      std::snprintf(b, sizeof b, "\n#\terror %d line %ld position %d ;\n", e.err, static_cast<long>(c.line),
                    c.position);
      ddos_write_log(2, b);
      return;
    case 4:
    case 5:
    case 6:
      line("%s", ddst_join());
      return;
    case 7:
    case 9:
    case 10:
      for (const char *a; (a = ddst_get_result());) {
        const char *x = ddst_get_result(), *y = ddst_get_result();
        line("%-16s %s %s\n", a, x, y);
      }
      return;
    case 8:
    case 11:
    case 12:
      for (const char *a; (a = ddst_get_result());) line("%s\n", a);
      return;
    case 13:
      for (;;) {
        const char *t = ddst_get_result();
        if (!t || std::strcmp(t, "|max") == 0) break;
        ddst_get_result();
        line("%s\n", ddst_get_result());
      }
      line("xref_cnt %s\n", ddst_get_result());
      line("xref_max %s\n", ddst_get_result());
      return;
    case 14:
      object();
      return;
    case 17: {
      object();
      const char *cnt = ddst_get_result();
      line("%s sessions\n", cnt);
      for (const char *s; (s = ddst_get_result());) line("%s", s);
      return;
    }
    case 15:
      for (const char *a; (a = ddst_get_result());) line("%-16s %s\n", a, ddst_get_result());
      return;
    case 16:
      line("obj_max %s\n", ddst_get_result());
      return;
    default:
      return;
  }
}
