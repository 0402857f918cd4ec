// HKR's start, its dispatch core and its end: the service table, the
// options, the trace file through TRACE32 and the server's own
// initialisation (timers, -E, -m, the error file).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hkr_int.h"
#include "upf_int.h"
#include "veq/bind.h"
#include "veq/upf.h"

namespace hkr {

const service services[] = {
    {"", "ups_init", svc_ups_init},     {"", "init", svc_init},         {"", "allocate", svc_allocate},
    {"", "send", svc_send},             {"", "receive", svc_receive},   {"", "deallocate", svc_deallocate},
    {"", "control", svc_control},       {"", "set", svc_set},           {"", "ups_verbose", svc_verbose},
    {"", "ups_close", svc_close},       {nullptr, nullptr, nullptr},
};

namespace {

int find(const char *name) {
  for (int i = 0; services[i].name; ++i)
    if (std::strcmp(services[i].name, name) == 0) return i;
  return -1;
}

std::string baseName(const char *a) {
  const std::string s = a ? a : "HKR";
  const std::size_t slash = s.find_last_of("/\\");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace

void on_init(int argc, char **argv) {
  server &s = S();
  const char *self = "hkr_init";
  const int pid = static_cast<int>(getpid());
  const int client = veq_gpid();
  const char *tmp = std::getenv("TMP");
  s.tmpdir = tmp && *tmp ? tmp : "c:\\tmp";
  s.start_argc = argc;
  s.start_argv = argv;
  s.program = baseName(argc > 0 ? argv[0] : nullptr);

  bool numbered = false;
  upf_optind = 1;
  for (int c; (c = upf_getopt(argc, argv, "v:c:l:L:")) != -1;) {
    switch (c) {
      case 'c': s.conf_file = upf_optarg; s.has_conf = true; break;
      case 'l': s.lname = upf_optarg; numbered = false; break;
      case 'L': s.lname = upf_optarg; numbered = true; break;
      case 'v': s.verbose = static_cast<int>(std::strlen(upf_optarg)) + 1; break;
      default: break;
    }
  }
  upf_optind = 1;
  if (s.verbose > 5) s.verbose = 5;

  std::string dir = s.tmpdir;
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const std::string name7 = s.lname.substr(0, 7);
  std::string file, semName;
  int index = 0;
  if (numbered && !s.lname.empty()) {
    // The framework's numbered logs: HKR and the bank servers share the
    // locks of a log name.
    index = veq::upf::numbered_log(name7, s.numbered);
    if (index <= 8) semName = "/SEM32/LOG/" + name7 + std::to_string(index) + ".log";
    file = dir + "\\" + name7 + std::to_string(index) + ".log";
  } else {
    file = dir + "\\" + (s.lname.empty() ? s.program : s.lname) + ".log";
  }
  const std::string mapped = map_path(file);
  TRC_init(mapped.c_str(), s.verbose);
  TRC_levelAddr(&s.level);

  HKR_TP(1, "INIT", "%s: upf_logfile=%s, log_file=%s", self, s.lname.c_str(), mapped.c_str());
  HKR_TP(1, "INIT", "%s: ProcessID=(%.4x,%d)", self, pid, pid);
  HKR_TP(1, "INIT", "%s: ClientID=(%.4x,%d)", self, client, client);
  if (!semName.empty()) HKR_TP(1, "INIT", "%s: DosCreateMutexSem(%s) -> %d", self, semName.c_str(), 0);
  if (s.has_conf && access(map_path(s.conf_file).c_str(), R_OK) != 0) {
    const int e = errno;
    HKR_TP(1, "INIT", "%s: Configuration file error, errno = %d", self, e);
    HKR_TP(1, "INIT", "%s: Configuration file = %s", self, s.conf_file.c_str());
  }
  for (int i = 0; services[i].name; ++i) {
    if (std::strcmp(services[i].name, "ups_init") != 0) continue;
    const int rc = services[i].fn(argc, argv, argc, argv);
    if (rc != 0) HKR_TP(1, "INIT", "%s: Initilisation failed rc = %d", self, rc);
  }
}

int16_t svc_ups_init(int argc, char **argv, int, char **) {
  server &s = S();
  const char *self = "hkr_init";
  HKR_TP(3, "INIT", "> %s()", self);
  s.err_id.clear();
  s.err_id_set = false;
  s.cfg = config{};
  if (!s.has_conf) {
    HKR_TP(1, "INIT", "%s: warning - No CONFIGURATION FILE specified!", self);
    s.configured = true;
  }
  sc_stubs();
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (!a || a[0] != '-') continue;
    if (a[1] == 'E') {
      int count = s.err_count;
      long limit = s.err_limit;
      if (parse_E(a + 2, count, limit)) {
        s.err_count = count;
        s.err_limit = limit;
      } else {
        HKR_TP(1, "INIT", "%s: bad option %s ignored", self, a);
      }
    } else if (a[1] == 'm') {
      sc_load(a + 2);
    }
  }
  std::fflush(stdout);
  dup2(STDOUT_FILENO, STDERR_FILENO);
  err_prepare();
  HKR_TP(3, "INIT", "< %s(%d)", self, 0);
  return 0;
}

int16_t svc_close(int, char **, int, char **) { return 0; }

int16_t on_func(int argc, char **argv, int pargc, char **pargv) {
  server &s = S();
  std::string name = argc > 1 && argv[1] ? argv[1] : "";
  s.reply = "retd";
  if (const std::size_t colon = name.rfind(':'); colon != std::string::npos) {
    s.reply = name.substr(colon + 1);
    name.erase(colon);
  }
  HKR_TP(4, "upf", "%s: argv[%d]=[%s]", "upf_dispatch", 1, name.c_str());
  if (const int i = find(name.c_str()); i >= 0) return services[i].fn(argc, argv, pargc, pargv);
  if (name == "upf_getpid") {
    upf_pack_fmt("PID", "+%d", static_cast<int>(getpid()));
    return static_cast<int16_t>(s.verbose);
  }
  if (name == "upf_verbose") {
    if (argc > 2 && argv[2]) {
      char *end = nullptr;
      const long v = std::strtol(argv[2], &end, 10);
      if (end != argv[2] && v >= 0 && v <= 99) s.verbose = static_cast<int>(v);
    }
    if (const int i = find("ups_verbose"); i >= 0) services[i].fn(argc, argv, pargc, pargv);
    HKR_TP(1, "upf", "ups_verbose: verbose = %d", s.verbose);
    return static_cast<int16_t>(s.verbose);
  }
  if (const int i = find("ups_func"); i >= 0) return services[i].fn(argc, argv, pargc, pargv);
  HKR_TP(1, "upf", "*** UPF (%s): FUNCION NO ENCONTRADA", name.c_str());
  return 1;
}

void on_close(UPS_CLNT *) {
  const char *self = "hkr_close";
  HKR_TP(4, "upf", "%s: usage=%s", self, veq_gusage() ? veq_gusage() : "");
  for (int i = 0; services[i].name; ++i) {
    if (std::strcmp(services[i].name, "ups_close") != 0) continue;
    const int rc = services[i].fn(0, nullptr, 0, nullptr);
    if (rc != 0) HKR_TP(1, "upf", "%s: Termination failed rc = %d", self, rc);
  }
}

}  // namespace hkr
