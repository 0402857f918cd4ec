// The external-program step (type 10): it starts a program, another
// runtime or a command file as a process of its own, sends a signal to a
// process or waits for one to end. The program gets its parameters as
// arguments and its redirections as its own descriptors 0, 1 and 2; the
// runtime's standard handles never change.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/com.h"
#include "veq/dmi_ex.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/kernel/process.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/vth.h"

namespace {

std::string e10Attr(DMI_STATE *st, const char *name) {
  const char *v = dmi_egref(st->attr, name, nullptr, 0);
  return v != nullptr ? v : "";
}

// A decimal number of at most 9 digits after an optional sign; false for
// anything else.
bool decimal(const std::string &t, long *out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size() || t.size() - i > 9) return false;
  long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  *out = negative ? -v : v;
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Looks for the started program's window: the first try and 200 more.
constexpr int kWindowTries = 200;

// Writes a number into the field a reference attribute names (the default
// buffer when it names no buffer).
void writeField(HOI_DD *dd, DMI_STATE *st, const char *name, long value) {
  TLV_ADM *buf = nullptr;
  const char *ref = dmi_egref(st->attr, name, &buf, 0);
  if (ref == nullptr || *ref == '\0') return;
  const std::string field = ref;
  if (buf == nullptr) buf = dmi::dial(dd);
  if (buf == nullptr) return;
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  tlv_witem(buf, TLV_TEXT, field.c_str(), 0, text);
}

// Descriptors opened for the redirections, closed with the holder.
struct Fds {
  int fd[3] = {-1, -1, -1};
  ~Fds() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
};

}  // namespace

namespace dmi {

std::vector<ExRedir> exRedirections(const std::string &re) {
  std::vector<ExRedir> out;
  const size_t n = re.size();
  size_t i = 0;
  while (i < n) {
    const char c = re[i];
    if (c != '>' && c != '<') {
      ++i;
      continue;
    }
    ExRedir r;
    if (c == '<') {
      r.fd = 0;
      ++i;
    } else {
      // A "2" standing alone before the '>' (blanks between allowed).
      size_t k = i;
      while (k > 0 && isBlank(re[k - 1])) --k;
      const bool two = k > 0 && re[k - 1] == '2' && (k == 1 || isBlank(re[k - 2]) || re[k - 2] == ',');
      r.fd = two ? 2 : 1;
      r.append = i + 1 < n && re[i + 1] == '>';
      i += r.append ? 2 : 1;
    }
    while (i < n && isBlank(re[i])) ++i;
    const size_t start = i;
    while (i < n && !isBlank(re[i]) && re[i] != ',' && re[i] != '<' && re[i] != '>') ++i;
    r.file = re.substr(start, i - start);
    if (!r.file.empty()) out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::string> exEnvironment(bool background, const std::string &ev, const std::vector<std::string> &own) {
  std::vector<std::string> env{background ? "VEQ_MODE=background" : "VEQ_MODE=foreground",
                               background ? "VEQ_SYNCH=batch" : "VEQ_SYNCH=asynch"};
  std::vector<std::string> set;
  size_t at = 0;
  while (at <= ev.size()) {
    size_t comma = ev.find(',', at);
    if (comma == std::string::npos) comma = ev.size();
    const std::string entry = ev.substr(at, comma - at);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && eq > 0) {
      env.push_back(entry);
      set.push_back(entry.substr(0, eq));
    }
    at = comma + 1;
  }
  for (const std::string &e : own) {
    const size_t eq = e.find('=');
    const std::string name = eq != std::string::npos ? e.substr(0, eq) : e;
    if (name == "VEQ_MODE") continue;
    bool mine = false;
    for (const std::string &s : set) mine = mine || s == name;
    if (!mine) env.push_back(e);
  }
  return env;
}

std::vector<std::string> exWords(const std::vector<std::string> &params) {
  std::vector<std::string> words;
  for (const std::string &p : params) {
    size_t i = 0;
    while (i < p.size()) {
      while (i < p.size() && p[i] == ' ') ++i;
      const size_t start = i;
      while (i < p.size() && p[i] != ' ') ++i;
      if (i > start) words.push_back(p.substr(start, i - start));
    }
  }
  return words;
}

void exRuntimeArgs(const std::vector<std::string> &words, std::vector<std::string> *argv) {
  std::string options, dir, model, softkeys;
  bool haveOptions = false;
  int plain = 0;
  std::vector<std::string> extra;
  for (const std::string &w : words) {
    if (w.compare(0, 2, "-E") == 0) {
      if (w.size() > 2) extra.push_back(w.substr(2));
    } else if (w[0] == '-') {
      if (!haveOptions) options = w.substr(1);
      haveOptions = true;
    } else {
      if (plain == 0) dir = w;
      else if (plain == 1) model = w;
      else if (plain == 2) softkeys = w;
      ++plain;
    }
  }
  if (!softkeys.empty() && softkeys.find('.') == std::string::npos) softkeys = dir + "." + softkeys;
  argv->push_back("VEQ_OPT=" + options + "ds");
  argv->push_back("VEQ_SDIR=" + dir);
  argv->push_back("VEQ_SMOD=" + model);
  argv->push_back("VEQ_PMSK=" + softkeys);
  for (std::string &e : extra) argv->push_back(std::move(e));
  argv->push_back("-end");
}

}  // namespace dmi

extern "C" {

int dmi_e10_ex(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  pb->bytes[HOI_KEY_TYPE] = 0;
  f->phase = DMI_PH_EXIT;
  dmi::setRc(dd, 0);
  hoi_pbput32(pb, HOI_EXT_RC, 0);
  const std::string ex = e10Attr(st, "ex");
  if (ex != "ex") {
    long pid = 0, sig = 0;
    const bool pidOk = decimal(e10Attr(st, "pr"), &pid) && pid > 0;
    if (ex == "si" && pidOk && decimal(e10Attr(st, "si"), &sig)) {
      osd_signal(static_cast<int32_t>(pid), static_cast<int32_t>(sig));
    } else if (ex == "wa" && pidOk) {
      veq::kernel::process_wait_end(static_cast<pid_t>(pid));
    }
    return 0;
  }
  const std::string sy = e10Attr(st, "sy"), pt = e10Attr(st, "pt"), pn = e10Attr(st, "pn");
  const bool runtime = pt == "tf";
  const bool commandFile = pn.find(".cmd") != std::string::npos;
  if (sy.empty() || pt.empty() || (!runtime && pn.empty()) || (runtime && commandFile)) return 0;
  std::vector<std::string> params;
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%d", i);
    const char *v = dmi_egref(st->attr, name, nullptr, 0);
    if (v == nullptr) break;
    params.emplace_back(v);
  }
  const bool background = pt == "se" || sy == "ba";
  veq::kernel::spawn_options o;
  if (runtime) {
    COM_DLL *ctx = comGetDllHandle();
    const char *root = ctx != nullptr ? osdveqroot(ctx) : nullptr;
    o.program = std::string(root != nullptr ? root : ".") + "/bin/veqrun";
    o.argv.push_back(o.program);
    dmi::exRuntimeArgs(dmi::exWords(params), &o.argv);
  } else if (commandFile) {
    o.program = "/bin/sh";
    o.argv = {"sh", pn};
    o.argv.insert(o.argv.end(), params.begin(), params.end());
  } else {
    o.program = pn;
    o.argv.push_back(pn);
    o.argv.insert(o.argv.end(), params.begin(), params.end());
  }
  o.env = dmi::exEnvironment(background, e10Attr(st, "ev"), veq::kernel::environment_copy());
  // The redirections: a file that cannot be opened leaves it and the rest
  // undone; the start goes on.
  Fds fds;
  for (const dmi::ExRedir &r : dmi::exRedirections(e10Attr(st, "re"))) {
    const int flags = r.fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC);
    const int fd = open(r.file.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) break;
    if (fds.fd[r.fd] >= 0) close(fds.fd[r.fd]);
    fds.fd[r.fd] = fd;
  }
  o.stdin_fd = fds.fd[0];
  o.stdout_fd = fds.fd[1];
  o.stderr_fd = fds.fd[2];
  vth_wait(0);
  veq::kernel::child child;
  if (veq::kernel::spawn(o, child) != veq::kernel::err::ok) {
    const int e = veq::kernel::last_errno();
    hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(e != 0 ? e : ENOENT));
    dmi::setRc(dd, 95);
    return 95;
  }
  const std::string rl = e10Attr(st, "rl");
  if ((rl.empty() || rl == "rl") && child.pid() > 0) {
    writeField(dd, st, "fi", static_cast<long>(child.pid()));
    // "hn": the started program's top-level window, once the window system
    // knows it (tries 10 ms apart, the window handler serving its messages
    // meanwhile); a program without a window leaves the field alone.
    const char *hn = dmi_egref(st->attr, "hn", nullptr, 0);
    if (hn != nullptr && *hn != '\0') {
      uint64_t window = 0;
      for (int tries = 0; tries <= kWindowTries; ++tries) {
        window = pm_queryProcessWindow(static_cast<uint32_t>(child.pid()));
        if (window != 0) break;
        vth_peek();
        usleep(10000);
      }
      if (window != 0) writeField(dd, st, "hn", static_cast<long>(window));
    }
  }
  return 0;
}

}  // extern "C"
