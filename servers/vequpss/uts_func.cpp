// The tests of vequpss.
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/osd.h"
#include "veq/upx.h"
#include "veq/uts.h"

namespace {

constexpr int kOutput = 4096;
constexpr int kDefaultSize = 512;

long counter = 0;
const char *params = nullptr;  // the request's buffer

void stat(const char *name, const std::string &value) { veq_pack(0x101, UPS_T_TEXT, value.c_str(), name, nullptr); }
void retd(const char *name, const std::string &value) { veq_pack(1, UPS_T_TEXT, value.c_str(), name, nullptr); }

// Starts with a digit or '+'.
bool numeric(const char *v) { return v && (std::isdigit(static_cast<unsigned char>(*v)) || *v == '+'); }

// An item of the request's buffer: 0, or the unpacking code.
int item(const char *name, char **out) {
  *out = nullptr;
  return veq_unpack(8, params, out, name);
}

// A required item: 0, or the unpacking code reported as "veq_unpack".
int required(const char *name, char **out) {
  const int rc = item(name, out);
  if (rc) uts_Error("veq_unpack", rc);
  return rc;
}

void identity(int pargc, char **pargv) {
  for (int i = 3; i <= 6; ++i) {
    static const char *const names[] = {"platform", "release", "turnover", "gendate"};
    const char *v = veq_ident(i);
    stat(names[i - 3], v ? v : "");
  }
  stat("unam", com_gusrnam());
  stat("gnam", com_ggrpnam());
  stat("node", com_gndnam());
  stat("domain", com_gdmnam());
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%y", &t);
  stat("date", buf);
  std::strftime(buf, sizeof buf, "%H:%M:%S", &t);
  stat("time", buf);
  stat("cwd", veq_gcwd() ? veq_gcwd() : "");
  stat("usage", veq_gusage() ? veq_gusage() : "");
  for (int i = 0; i < pargc; ++i) stat(("argv[" + std::to_string(i) + "]").c_str(), pargv[i] ? pargv[i] : "");
}

// The test's delay: 0, or the failing sleep's code reported as "sleep".
int delay() {
  char *v = nullptr;
  item("delay", &v);
  const int seconds = numeric(v) ? usk_atol(v) : 0;
  if (int rc = veq_schedule(seconds)) {
    uts_Error("sleep", rc);
    return rc;
  }
  return 0;
}

int upstest() {
  char *data = nullptr;
  if (int rc = required("data", &data)) return rc;
  const std::string text = data;
  if (int rc = delay()) return rc;
  if (int rc = veq_pack(0x80 | 1, UPS_T_TEXT, text.c_str(), "data", nullptr)) {
    uts_Error("veq_pack", rc);
    return rc;
  }
  return 0;
}

int command() {
  char *data = nullptr;
  if (int rc = required("data", &data)) return rc;
  std::vector<std::string> words;
  for (const char *p = data; *p;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char *q = p;
    while (*q && *q != ' ' && *q != '\t') ++q;
    if (q > p) words.emplace_back(p, q);
    p = q;
  }
  std::vector<const char *> argv;
  for (const auto &w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  std::vector<char> out(kOutput);
  if (int rc = com_pipargv(argv.data(), out.data(), kOutput)) {
    uts_Error("com_pipcmd", rc);
    return rc;
  }
  retd("data", out.data());
  return delay();
}

int printfTest() {
  char *data = nullptr;
  if (int rc = required("data", &data)) return rc;
  std::fputs(data, stdout);
  std::fflush(stdout);
  return delay();
}

int sleepTest() {
  char *v = nullptr;
  if (int rc = required("delay", &v)) return rc;
  if (!numeric(v)) {
    uts_Error("delay", 90);
    return 90;
  }
  return delay();
}

[[noreturn]] int infinit() {
  for (;;) veq_schedule(0);
}

int trap() {
  delay();
  ::kill(getpid(), SIGKILL);  // no reply, no clean-up
  return 0;
}

int increment() {
  retd("data", std::to_string(counter++));
  return delay();
}

int returndata() {
  char *v = nullptr;
  item("size", &v);
  const long size = numeric(v) ? usk_atol(v) : kDefaultSize;
  if (size < 0 || static_cast<size_t>(size) > USK_TEXTMAX) {
    uts_Error("veq_pack", 51);  // more than one reply item can carry
    return 51;
  }
  retd("data", std::string(static_cast<size_t>(size), 'A'));
  return delay();
}

int chkdata() {
  char *size = nullptr, *data = nullptr;
  if (int rc = item("size", &size)) {
    uts_Error("No size field", rc);
    return rc;
  }
  if (int rc = item("data", &data)) {
    uts_Error("No data field", rc);
    return rc;
  }
  if (!numeric(size)) {
    uts_Error("Illegal size field", static_cast<unsigned char>(*size));
    return 90;
  }
  const long len = static_cast<long>(std::strlen(data));
  if (len != usk_atol(size)) {
    uts_Error("Size mismatch", len);
    return 90;
  }
  return delay();
}

int signal(const char *failure) {
  char *signo = nullptr, *pid = nullptr;
  if (int rc = item("signo", &signo)) {
    uts_Error("signo field missing", rc);
    return rc;
  }
  if (!numeric(signo)) {
    uts_Error("signo field missing", 0);
    return 0;
  }
  if (int rc = item("pid", &pid)) {
    uts_Error("pid field missing", rc);
    return rc;
  }
  if (!numeric(pid)) {
    uts_Error("pid field missing", 0);
    return 0;
  }
  if (int rc = osd_signal(usk_atol(pid), usk_atol(signo))) {
    uts_Error(failure, rc);
    return rc;
  }
  return 0;
}

}  // namespace

extern "C" {

void uts_Error(const char *text, long code) {
  stat("msg", text);
  stat("rc", std::to_string(code));
  std::fprintf(stderr, "%d: %s %ld\n", static_cast<int>(getpid()), text, code);
}

void uts_init(int argc, char **argv) {
  if (argc < 2) return;
  if (numeric(argv[1])) veq_schedule(usk_atol(argv[1]));
  else std::fprintf(stderr, "ups_init: p1 illegal type (pid=%d)\n", static_cast<int>(getpid()));
}

int16_t uts_func(int argc, char **argv, int pargc, char **pargv) {
  identity(pargc, pargv);
  if (argc < 2 || !argv[1] || usk_isimage(argv[1])) {
    uts_Error("parameter 1", 90);
    return 90;
  }
  const std::string fn = argv[1];
  if (fn == "return") return 0;
  if (argc < 3 || !usk_isimage(argv[2])) {
    uts_Error("parameter buffer", 90);
    return 90;
  }
  params = argv[2];
  char *v = nullptr;
  if (item("veq_return", &v) == 0 && std::strcmp(v, "yes") == 0) veq_return(0);
  struct Test {
    const char *name;
    int (*run)();
  } static const tests[] = {
      {"upstest", upstest}, {"command", command},     {"printf", printfTest},
      {"sleep", sleepTest}, {"infinit", infinit},     {"trap", trap},
      {"increment", increment}, {"returndata", returndata}, {"chkdata", chkdata},
      {"signal", [] { return signal("osd_signal"); }},
      {"veqsignal", [] { return signal("osd_veqsignal"); }},
  };
  int rc = 90;
  bool found = false;
  for (const Test &t : tests)
    if (fn == t.name) {
      found = true;
      rc = t.run();
    }
  if (!found) uts_Error("parameter 1", 90);
  params = nullptr;
  return static_cast<int16_t>(rc);
}

}  // extern "C"
