// The log of PRNSRV: numbered entries with a level label, a wrap to the top
// of the file after the configured number of entries, a line before the
// first entry of every call, and one 104-byte message buffer that every
// message is formatted into. A module's reader thread logs too: formatting
// and writing one entry happen under one lock.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pn_int.h"
#include "veq/bind.h"
#include "veq/bind_osd.h"
#include "veq/osd.h"

namespace veq::prnsrv {

namespace {

struct LogState {
  std::FILE *file = nullptr;
  std::string path;
  int entry = 0;  // running entry number
  int count = 0;  // entries since the last wrap
  bool newcall = false;
  std::atomic<int> level{0};  // also read by a module's reader thread
  char msg[LOG_BUFSIZE] = {};
  std::recursive_mutex lock;
};

LogState &ls() {
  static LogState s;
  return s;
}

const char *label(int level) {
  switch (level) {
    case LOG_WARNING: return "WARNING  ";
    case LOG_TRACE: return "TRACE  ";
    case LOG_INFO: return "INFO  ";
    case LOG_INIT: return "INIT  ";
    default: return "ERROR  ";
  }
}

// The log's path: the log file name, else the temporary directory with the
// program and printer names.
std::string logPath() {
  const Settings &s = settings();
  std::string sys;
  if (!s.logname.empty()) {
    sys = s.logname;
  } else if (const char *t = osd_tmpdir(); t && *t) {
    const std::string dir = t;
    const char last = dir.back();
    sys = dir + (last == '\\' || last == '/' ? "" : "\\") + s.prog + s.printer + ".log";
  } else {
    sys = "C:\\" + s.prog + s.printer + ".log";
  }
  char out[4096];
  if (!osd_path_map(sys.c_str(), out, sizeof out)) return {};
  return out;
}

}  // namespace

char *LOG_Buffer() { return ls().msg; }
int LOG_Level() { return ls().level; }
void LOG_SetLevel(int level) { ls().level = level; }
bool LOG_IsOpen() { return ls().file != nullptr; }
const std::string &LOG_Path() { return ls().path; }

void LOG_NewCall() {
  std::lock_guard g(ls().lock);
  ls().newcall = true;
}

bool LOG_Open() {
  LogState &s = ls();
  std::lock_guard g(s.lock);
  if (s.file) return true;
  s.path = logPath();
  if (s.path.empty()) return false;
  s.file = std::fopen(s.path.c_str(), "w+");
  if (!s.file) {
    s.path.clear();
    return false;
  }
  std::setvbuf(s.file, nullptr, _IONBF, 0);
  s.entry = 0;
  s.count = 0;
  return true;
}

void LOG_Close() {
  LogState &s = ls();
  std::lock_guard g(s.lock);
  if (!s.file) return;
  std::fputs("\n- - - - - - - - - - - - END OF LOG-FILE - - - - - - - - - - - -\n\n", s.file);
  std::fclose(s.file);
  s.file = nullptr;
}

void LOG_Write(int level) {
  LogState &s = ls();
  std::lock_guard g(s.lock);
  if (!s.file) return;
  if (++s.count > settings().logsize) {
    std::fprintf(s.file, "- - - - - - %d lines written, wrap around - - - - - -\n\n", s.count - 1);
    std::fflush(s.file);
    std::fseek(s.file, 0, SEEK_SET);
    s.count = 0;  // the entry that wrapped is not counted
  }
  if (s.newcall) {
    std::fputs("\t- - - - - - - NEW CALL TO QLR-UPS - - - - - - -\n", s.file);
    s.newcall = false;
  }
  s.msg[LOG_BUFSIZE - 1] = '\0';
  if (std::strlen(s.msg) < 96) {
    std::fprintf(s.file, "%d  %s", ++s.entry, label(level));
    std::fprintf(s.file, "%s\n", s.msg);
  } else {
    std::fprintf(s.file, "INTERNAL ERROR: %.10s..... LogString is too long\n", s.msg);
  }
}

void LOG_Printf(int level, const char *fmt, ...) {
  LogState &s = ls();
  std::lock_guard g(s.lock);
  if (s.level < level || !s.file) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(s.msg, sizeof s.msg, fmt, ap);
  va_end(ap);
  LOG_Write(level);
}

void *MEM_Alloc(std::size_t size) {
  void *p = com_imem(size, 0);
  if (!p) LOG_Printf(LOG_ERROR, "MEM_Alloc: allocation of %d bytes failed", static_cast<int>(size));
  return p;
}

void MEM_Free(void *p) {
  if (p) com_free(p);
}

}  // namespace veq::prnsrv
