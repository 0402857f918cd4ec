// Per-process state of the template: the registry fields of the caller, the
// TMP directory, the hooks' settings, the diagnostic text and the mapping of
// the system's paths.
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "dk_int.h"
#include "veq/osd.h"

namespace dllkit {

namespace {

// Destroyed when the library leaves the process or the process ends: the
// detachment runs from its destructor.
process_state g_state;

}  // namespace

process_state::~process_state() {
  if (detach) detach();
}

process_state &proc() { return g_state; }

int own_verbose() {
  const process_state &p = proc();
  return p.reg ? load(p.reg->verbose[p.index]) : 0;
}

bool alone() {
  const process_state &p = proc();
  return !p.reg || load(p.reg->active) <= 1;
}

}  // namespace dllkit

using dllkit::proc;

void dll_set_tag(const char *tag) {
  if (tag && *tag) proc().tag = tag;
}

void dll_set_log_per_user(bool per_user) { proc().per_user_log = per_user; }

int dll_index(void) { return proc().index; }

int dll_verbose(void) { return dllkit::own_verbose(); }

const std::string &dll_tmp_dir(void) {
  dllkit::process_state &p = proc();
  if (p.tmp.empty()) {
    const char *t = std::getenv("TMP");
    p.tmp = t && *t ? t : "C:\\TMP";
    while (p.tmp.size() > 1 && (p.tmp.back() == '\\' || p.tmp.back() == '/')) p.tmp.pop_back();
  }
  return p.tmp;
}

unsigned dll_pid16(void) { return static_cast<unsigned>(getpid()) & 0xFFFFu; }

std::string dll_local_path(const std::string &system_path) {
  char buf[PATH_MAX];
  if (!osd_path_map(system_path.c_str(), buf, sizeof buf)) return system_path;
  return buf;
}

const char *dll_diagnostic(void) { return proc().diag.c_str(); }

void dll_diag_clear(void) { proc().diag.clear(); }

void dll_diag(const char *where, const char *fmt, ...) {
  char text[256];
  std::va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  proc().diag = text;
  if (dllkit::own_verbose() >= 1) {
    LogHeader(where);
    LogLine("%s", text);
  }
}
