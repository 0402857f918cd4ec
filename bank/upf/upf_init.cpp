// upf_init: the start of a bank server. Options, the log file (numbered
// logs take the first index that no running instance of the same log name
// holds, through a lock held for the process's life), the start header and
// the "ups_init" entries of the service table.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "upf_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/osd.h"

namespace veq::upf {
namespace {

constexpr int kNumberedLogs = 8;

// The log replaces standard output: created anew with mode 0600, never
// through a symbolic link planted in a shared directory.
bool openLog(const std::string &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "upf: the log %s cannot be opened: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::fflush(stdout);
  const bool ok = ::dup2(fd, STDOUT_FILENO) >= 0;
  ::close(fd);
  if (ok) std::setvbuf(stdout, nullptr, _IONBF, 0);
  return ok;
}

std::string baseName(const char *argv0) {
  const std::string a = argv0 ? argv0 : "";
  const std::size_t slash = a.find_last_of("/\\");
  return slash == std::string::npos ? a : a.substr(slash + 1);
}

}  // namespace

}  // namespace veq::upf

using namespace veq::upf;

extern "C" void upf_init(int argc, char **argv) {
  framework &f = fw();
  f.start = std::time(nullptr);
  f.trace_functions.clear();
  f.pid = static_cast<long>(getpid());  // the whole id: Linux ids pass 16 bits
  f.client_id = veq_gpid();

  bool logOn = false, numbered = false, hasConf = false;
  std::string conf;
  upf_optind = 1;
  for (int c; (c = upf_getopt(argc, argv, "xVsc:l:L:v:y:")) != -1;) {
    switch (c) {
      case 'x': f.trace_requests = true; break;
      case 'y': f.trace_functions = upf_optarg; break;
      case 'c': conf = upf_optarg; hasConf = true; break;
      case 'l': f.logfile = upf_optarg; numbered = false; break;
      case 'L': f.logfile = upf_optarg; numbered = true; break;
      case 'v': logOn = true; upf_trace_level = static_cast<int>(std::strlen(upf_optarg)); break;
      case 'V': logOn = true; upf_trace_level = 1; break;
      default: break;  // 's', unknown options and missing parameters
    }
  }
  upf_optind = 1;  // an "ups_init" entry of the program parses them again
  f.start_level = upf_trace_level;

  const std::string name7 = f.logfile.substr(0, 7);
  std::string semName;
  if (numbered) {
    f.log_index = numbered_log(name7, f.log_lock);
    if (f.log_index <= kNumberedLogs) semName = "\\SEM32\\LOG\\" + name7 + std::to_string(f.log_index) + ".log";
  }

  const char *tmp = veq_getenv("TMP");
  std::string dir = tmp && *tmp ? tmp : "C:\\TMP";
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const char sep = dir.find('/') != std::string::npos ? '/' : '\\';
  std::string path;
  if (numbered) path = dir + sep + name7 + std::to_string(f.log_index) + ".log";
  else if (!f.logfile.empty()) path = dir + sep + f.logfile + ".log";
  else path = baseName(argc > 0 ? argv[0] : nullptr) + ".log";
  f.log_file = map_path(path);

  if (logOn) f.log_open = openLog(f.log_file);

  const char *self = "ups_init";
  upf_log(1, "\n-------------  First entry ups_init -------------\n");
  char when[64] = "";
  ctime_r(&f.start, when);
  upf_log(1, "-------------  %s", when);
  upf_log(1, "%s: upf_logfile=%s, log_file=%s\n", self, f.logfile.c_str(), f.log_file.c_str());
  upf_log(1, "%s: ProcessID=(%.4lx,%ld)\n", self, static_cast<unsigned long>(f.pid), f.pid);
  upf_log(1, "%s: ClientID=(%.4lx,%ld)\n", self, static_cast<unsigned long>(f.client_id), f.client_id);
  auto ident = [](int n) {
    const char *t = veq_ident(n);
    return t ? t : "";
  };
  upf_log(1, "\n%s %s %s %s %s\n", ident(2), ident(3), ident(4), ident(5), ident(6));
  upf_log(1, "%s\n", ident(9));
  upf_log(1, "%s\n\n", ident(10));
  const char *version = ups_version();
  upf_log(1, "VERSION UPS: %s\n", version ? version : "");
  upf_log(1, "Preload OK\n");
  if (!semName.empty()) upf_log(1, "%s: DosCreateSem(%s) -> %d\n", self, semName.c_str(), 0);
  if (hasConf && ::access(map_path(conf).c_str(), R_OK) != 0) {
    const int e = errno;
    upf_log(1, "%s: Configuration file error, errno = %d\n", self, e);
    upf_log(1, "%s: Configuration file = %s\n", self, conf.c_str());
  }

  for (int i = upf_find_function(nullptr, "ups_init", 0); i >= 0; i = upf_find_function(nullptr, "ups_init", i + 1)) {
    upf_log(4, "%s: proc_index to be dispatched = %d\n", self, i);
    const int rc = upf_services[i].handler ? upf_services[i].handler(argc, argv, 0, nullptr) : 0;
    if (rc != 0) {
      upf_log(1, "%s: Initilisation failed rc = %d\n", self, rc);
      f.init_failed = true;
    }
  }
  upf_log(1, "Preload OK\n");
}
