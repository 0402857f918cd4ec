// upf_dispatch, upf_close, upf_find_function: requests by name through the
// program's service table, the built-in requests and the client close.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "upf_int.h"

namespace veq::upf {
namespace {

// Step-2 trace lines: option x and a level of 1 or more.
bool tracing() { return fw().trace_requests && upf_trace_level >= 1; }

int16_t builtinGetpid(const char *name) {
  const std::string pid = "+" + std::to_string(fw().pid);
  upf_pack_item(pid.c_str(), "PID");
  if (tracing()) log_write("*** UPF (%s): << %s(%d)\n", upf_timestamp(), name, upf_trace_level);
  return static_cast<int16_t>(upf_trace_level);
}

int16_t builtinVerbose(int argc, char **argv, int pargc, char **pargv) {
  // Without a text parameter 2 the level stays as it is.
  if (argc > 2 && argv[2] && !is_image(argv[2])) upf_trace_level = std::atoi(argv[2]);
  const int v = upf_find_function(nullptr, "ups_verbose", 0);
  if (v >= 0 && upf_services[v].handler) upf_services[v].handler(argc, argv, pargc, pargv);
  upf_log(1, "ups_verbose: verbose = %d\n", upf_trace_level);
  return static_cast<int16_t>(upf_trace_level);
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

extern "C" {

int upf_find_function(const char *alias, const char *name, int first) {
  if (!name || first < 0) return -1;
  for (int i = 0; upf_services[i].name; ++i) {
    if (i < first) continue;
    if (std::strcmp(upf_services[i].name, name) != 0) continue;
    if (alias && std::strcmp(upf_services[i].alias ? upf_services[i].alias : "", alias) != 0) continue;
    return i;
  }
  return -1;
}

int16_t upf_dispatch(int argc, char **argv, int pargc, char **pargv) {
  framework &f = fw();
  if (f.init_failed) return 2;
  f.argc = argc;
  f.argv = argv;
  reply_start();
  static char empty[] = "";
  char *name = argc > 1 && argv && argv[1] && !is_image(argv[1]) ? argv[1] : empty;
  if (tracing()) log_write("*** UPF (%s): >> %s\n", upf_timestamp(), name);

  f.reply_buffer = "retd";
  if (char *colon = std::strrchr(name, ':')) {
    *colon = 0;
    if (colon[1]) f.reply_buffer = colon + 1;  // "name:" keeps "retd"
  }

  const int i = upf_find_function(nullptr, name, 0);
  if (i >= 0) {
    const int saved = upf_trace_level;
    if (!f.trace_functions.empty() && f.trace_functions.find(name) != std::string::npos) upf_trace_level = 5;
    const int16_t rc = upf_services[i].handler ? upf_services[i].handler(argc, argv, pargc, pargv) : 0;
    upf_trace_level = saved;
    if (tracing()) log_write("*** UPF (%s): << %s(%d)\n", upf_timestamp(), name, rc);
    return rc;
  }
  if (std::strcmp(name, "upf_getpid") == 0) return builtinGetpid(name);
  if (std::strcmp(name, "upf_verbose") == 0) return builtinVerbose(argc, argv, pargc, pargv);
  const int any = upf_find_function(nullptr, "ups_func", 0);
  if (any >= 0 && upf_services[any].handler) {
    const int16_t rc = upf_services[any].handler(argc, argv, pargc, pargv);
    if (tracing()) log_write("*** UPF (%s): << ups_func(%d)\n", upf_timestamp(), rc);
    return rc;
  }
  if (tracing()) log_write("*** UPF (%s): FUNCION NO ENCONTRADA\n", upf_timestamp());
  return 1;
}

void upf_close(UPS_CLNT *) {
  const char *self = "ups_close";
  const char *u = veq_gusage();
  const std::string usage = u ? u : "";
  if (upf_trace_level >= 4) log_write("*** UPF (%s): >> UPS_CLOSE", upf_timestamp());
  upf_log(4, "%s: usage=%s\n", self, usage.c_str());
  for (int i = upf_find_function(nullptr, self, 0); i >= 0; i = upf_find_function(nullptr, self, i + 1)) {
    upf_log(4, "%s: proc_index to be dispatched = %d\n", self, i);
    const int rc = upf_services[i].handler ? upf_services[i].handler(0, nullptr, 0, nullptr) : 0;
    if (rc != 0) upf_log(1, "%s: Termination failed rc = %d\n", self, rc);
  }
  upf_log(1, "%s - %s(%s) OK\n", upf_timestamp(), self, usage.c_str());
  upf_log(1, "\n-------------  Last entry ups_close -------------\n");
  framework &f = fw();
  if (usage == "single" && f.log_open) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
    f.log_open = false;
  }
}

}  // extern "C"
