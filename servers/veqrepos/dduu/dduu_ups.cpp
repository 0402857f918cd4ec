// The program's entry points for the server runtime: start, one dictionary
// command per request, and the close of a client. Without UPS_PORT the
// program is the command shell (ddu_shell.cpp).
//
// Start arguments (capability keys p1..p8): the SQL kind; when it holds
// "ODBC" also the data source, user id, password, device, data size, log
// size and file ("!emp" passes an empty argument). The password is never
// given on the command line, where any local user reads it: argument 4 is
// '@' and the path of a file that only the server's user can read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "dd.h"
#include "dduu.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/ups.h"
#include "veq/upx.h"

namespace {

constexpr const char *kProgram = "veqrepos";

std::string arg(int argc, char **argv, int i, std::size_t width, bool &present) {
  present = i < argc && argv[i];
  if (!present) return "";
  std::string a = argv[i];
  if (a.size() > width) a.resize(width);
  return a;
}

// The password from a file that belongs to the server's user and that
// nobody else can read; false when that is not so.
bool readPassword(const std::string &path, std::string &out) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return false;
  std::ifstream in(path);
  if (!in || !std::getline(in, out)) return false;
  if (!out.empty() && out.back() == '\r') out.pop_back();
  if (out.size() > 31) out.resize(31);
  return true;
}

void closeLog() {
  dd_ctx().log_now = true;
  ddos_close_log();
  dd_ctx().log_running = false;
}

int errorReply() {
  dd_ctx().result_hook(2);
  return dd_ctx().e.err;
}

}  // namespace

void ddu_info() {
  static const char *const kManual[] = {"NAME",
                                        "\tveqrepos - VEQ repository UPS\t\t\t\tVEQ",
                                        "",
                                        "SYNOPSIS",
                                        "\tCalled as a UPS from the VEQ creators and utilities",
                                        "",
                                        "DESCRIPTION",
                                        "",
                                        "ENVIRONMENT",
                                        "",
                                        nullptr};
  com_info(kManual, kProgram);
}

void ddcomm_init() {
  dd_reset();
  dd_context &c = dd_ctx();
  c.input_kind = DD_INP_SERVER;
  c.server = true;
  c.param_hook = ddcomm_get_param;
  c.result_hook = ddcomm_put_result;
}

int ddcomm_param(int argc, char **argv, const char *dictionary) {
  dd_context &c = dd_ctx();
  bool present = false;
  c.sql_kind = arg(argc, argv, 1, 29, present);
  if (c.sql_kind.find("ODBC") != std::string::npos) {
    const bool server = c.sql_kind == "ODBC_SQL_Server";
    std::string a = arg(argc, argv, 2, 29, present);
    c.data_source = !present || a == "!emp" ? "VEQ_Repository" : a;
    a = arg(argc, argv, 3, 31, present);
    c.user_id = a == "!emp" ? "" : a;
    // The password: '@' and a file, or nothing.
    c.password.clear();
    if (argc > 4 && argv[4] && std::strcmp(argv[4], "!emp") != 0) {
      if (argv[4][0] != '@' || !readPassword(argv[4] + 1, c.password)) {
        ddcommerror(118, 1022);
        return 3;
      }
    }
    a = arg(argc, argv, 5, 9, present);
    c.device = !present ? "VEQREPOS" : a == "!emp" ? (server ? "VEQREPOS" : "") : a;
    a = arg(argc, argv, 6, 9, present);
    c.data_size = !present ? "10" : a == "!emp" ? (server ? "20" : "") : a;
    a = arg(argc, argv, 7, 9, present);
    c.log_size = !present ? "10" : a == "!emp" ? (server ? "4" : "") : a;
    a = arg(argc, argv, 8, 69, present);
    c.file = a == "!emp" ? "" : a;
  }
  const std::string name = dictionary ? dictionary : "";
  // The name goes into database statements and table names: letters,
  // digits and '_' only, at most 10 of them (76 is the field's width).
  if (name.size() > 76 || !ddups_valid_name(name)) {
    ddcommerror(112, 1000);
    return 3;
  }
  c.dictionary = name;
  c.buffer_size = 128;
  c.mem_budget = c.buffer_size * 1024 + c.mem_base;
  c.cache_limit = c.buffer_size * 32;
  c.log_mode = DD_LOG_NO;
  c.log_file = name + ".ddu";
  if (c.log_file.size() > 80) {
    ddcommerror(114, 1001);
    return 3;
  }
  c.mesfile = ddos_default_mesfile();
  ddos_init_MESSAGES(c.mesfile.c_str());
  ddos_open_log(c.log_mode, c.log_file.c_str());
  return c.e.err;
}

void veqrepos_init(int argc, char **argv) {
  if (com_faopt("help") || com_faopt("info") || com_faopt("?")) {
    ddu_info();
    ups_exit(0);
  }
  if (com_faopt("date")) {
    com_date(kProgram);
    ups_exit(0);
  }
  if (com_genv("UPS_PORT")) {
    ddcomm_init();
    dd_ctx().first_request = true;
    return;
  }
  ups_exit(ddshell_main(argc, argv));
}

int16_t veqrepos_func(int count, char **params, int argc, char **argv) {
  if (count < 2) return 0;  // p0 alone: nothing to run
  dd_context &c = dd_ctx();
  ddcomm_set_request(count, params);
  dd_db().db_error.clear();
  if (c.first_request) {
    try {
      dd_clear_error();
      if (ddcomm_param(argc, argv, params[0]) != 0) return static_cast<int16_t>(errorReply());
      if (upx_preload("veqsql") != 0) {
        ddups_log_upx("upx_preload");
        closeLog();
        return 1;
      }
      ddda_init();
      c.first_request = false;
    } catch (const dd_out_of_memory &) {
      dd_clear_error();
      c.e.err = 224;
      return static_cast<int16_t>(errorReply());
    }
  }
  try {
    const int rc = ddsql_open();
    if (rc == 3) {
      c.e.err = 3;
      return static_cast<int16_t>(errorReply());
    }
    if (rc == 0) {
      c.not_open = false;
      dd_clear_error();
      if (c.lock_free && !c.meta_loaded) {
        ddty_init();
        if (c.e.err) return static_cast<int16_t>(errorReply());
      }
    }
    // Who asks comes from the server runtime's view of the pipe, never
    // from the request's items.
    c.templ.uid = static_cast<uint32_t>(veq_guid());
    c.templ.gid = static_cast<uint32_t>(veq_ggid());
    c.templ.pid = veq_gpid();
    const char *node = veq_gndname();
    c.templ.node = node && *node ? node : ddos_nodename();
    ddse_activate();
    ddse_execute();
    return c.e.err;
  } catch (const dd_out_of_memory &) {
    ddos_log_stamp();
    ddos_log_text("longjmp\n");
    ddsql_close();
    c.e.err = 224;
    return 224;
  }
}

void veqrepos_close(int32_t pid, uint32_t uid, uint32_t gid, const char *node) {
  dd_context &c = dd_ctx();
  if (c.first_request) return;  // nothing was set up for any client
  c.templ.uid = uid;
  c.templ.gid = gid;
  c.templ.pid = pid;
  c.templ.node = node && *node ? node : ddos_nodename();
  ddse_deactivate();
  if (!c.sessions.empty()) return;
  ddob_flush();
  ddsql_close();
  if (upx_close("veqsql") != 0) ddups_log_upx("upx_close");
  upx_end();
  closeLog();
}
