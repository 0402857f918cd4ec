// The I/O trace and the object-pool trace with the pool statistics table
// (veq/tdb.h). The I/O trace writes one line per object read from disc,
// operating-system command, server call, ambassador call and request of the
// external application; the pool trace one line per pool access, and keeps
// per object the accesses, their time and the time it was the innermost
// locked object.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bas.h"
#include "veq/bas_data.h"
#include "veq/bind.h"
#include "veq/bind_osd.h"
#include "veq/com_pool.h"
#include "veq/env.h"
#include "veq/hoi_cust.h"
#include "veq/osd.h"
#include "veq/hoi_pb.h"
#include "veq/tai.h"
#include "veq/tdb.h"
#include "veq/upi.h"

namespace {

// A file name as the developer gives it, whole: cleaned (the system's '\\'
// separators) and mapped to this machine's path; empty when it cannot be.

std::string column(int64_t ms) {
  char t[32];
  tdb_timeColumn(t, sizeof t, ms);
  return t;
}
const std::string kBlank6(6, ' ');

// ---- I/O trace ----

struct IoTrace {
  std::string name;  // empty until first use
  FILE *file = nullptr;
  TDB_TIMES totals{};
  TDB_TIMES start[5]{};  // pool read, os command, server, ambassador, external
  bool haveCopy = false;
  KOZ_PB copy{};
};
IoTrace &io() {
  static IoTrace t;
  return t;
}

enum { kRead, kOs, kUps, kTam, kExt };

void ioLine(int kind, const std::string &text) {
  IoTrace &t = io();
  TDB_TIMES end{};
  tdb_times(&end);
  const TDB_TIMES d = tdb::diff(end, t.start[kind]);
  t.totals.real += d.real;
  t.totals.user += d.user;
  t.totals.sys += d.sys;
  if (t.file == nullptr) return;
  const std::string line = column(d.real) + "  " + kBlank6 + "  " + kBlank6 + text;
  std::fputs(line.c_str(), t.file);
  std::fflush(t.file);
}

void ioRead(int done, int read, const char *dir, const char *name, int kind, int) {
  if (done == 0) {
    tdb_times(&io().start[kRead]);
    return;
  }
  if (read == 0) return;
  char text[400];
  std::snprintf(text, sizeof text, "%6s %c %s", name != nullptr ? name : "", kind, dir != nullptr ? dir : "");
  ioLine(kRead, std::string("   Read object: ") + text + "\n");
}

void ioOs(int phase, const char *command) {
  if (phase == 0) {
    tdb_times(&io().start[kOs]);
    return;
  }
  ioLine(kOs, std::string("   os_op system: ") + (command != nullptr ? command : "") + " cuser: " + kBlank6 +
                  " csys: " + kBlank6 + "\n");
}

void ioUps(int when, UPI_PB *pb) {
  if (when == 0) {
    tdb_times(&io().start[kUps]);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Call ups %.15s.", pb != nullptr ? pb->sn : "");
  ioLine(kUps, std::string("   ") + text + " ups_user:" + kBlank6 + " ups_sys:" + kBlank6 + "\n");
}

void ioTam(int when, const char *server) {
  if (when == 0) {
    tdb_times(&io().start[kTam]);
    return;
  }
  ioLine(kTam, std::string("   Call TAM for ") + (server != nullptr ? server : "") + "\n");
}

std::string pbPart(char mark, const KOZ_PB *pb) {
  char text[96];
  std::snprintf(text, sizeof text, "%cmain_fun: 0x%04x sub_fun: 0x%08x rc: %d ", mark,
                static_cast<unsigned>(hoi_pbu32(pb, HOI_MAIN_FUN)), static_cast<unsigned>(hoi_pbu32(pb, HOI_SUB_FUN)),
                static_cast<int>(static_cast<int32_t>(hoi_pbu32(pb, HOI_RC))));
  return text;
}

// Called with 1 when a request arrives and 0 when its answer is given: the
// line covers the time since the last answer.
void ioExt(int on, const KOZ_PB *pb) {
  IoTrace &t = io();
  if (on == 0) {
    tdb_times(&t.start[kExt]);
    if (pb != nullptr) {
      t.copy = *pb;
      t.haveCopy = true;
    }
    return;
  }
  std::string text = "   Call CP ";
  if (t.haveCopy) text += pbPart('<', &t.copy);
  if (pb != nullptr) text += pbPart('>', pb);
  text += "\n";
  ioLine(kExt, text);
  t.haveCopy = false;
}

void ioHooks(bool on) {
  com_proc(3, on ? reinterpret_cast<COM_HOOK>(ioRead) : nullptr);
  bas_proc(6, on ? reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(ioOs)) : nullptr);
  upi_proc(1, on ? ioUps : nullptr);
  tai_proc(1, on ? ioTam : nullptr);
  hoi_proc(6, on ? ioExt : nullptr);
}

// ---- Pool trace ----

struct PoolTrace {
  std::string name;
  FILE *file = nullptr;
  bool hooks = false;
  std::vector<TDB_PSTAT> table;
  std::vector<uint16_t> locks;
  TDB_TIMES start{};
};
PoolTrace &pool() {
  static PoolTrace t;
  return t;
}

void copyText(char *to, size_t room, const char *from) {
  const size_t n = from != nullptr ? strnlen(from, room - 1) : 0;
  if (n > 0) std::memcpy(to, from, n);
  to[n] = '\0';
}

int findEntry(const char *dir, const char *name, int kind) {
  PoolTrace &t = pool();
  TDB_PSTAT probe{};
  copyText(probe.object, sizeof probe.object, name);
  copyText(probe.directory, sizeof probe.directory, dir);
  for (size_t i = 0; i < t.table.size(); ++i) {
    const TDB_PSTAT &e = t.table[i];
    if (e.kind == static_cast<char>(kind) && std::strcmp(e.object, probe.object) == 0 &&
        std::strcmp(e.directory, probe.directory) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

bool isNul(const std::string &name) { return name == "NUL"; }

}  // namespace

namespace tdb {

std::string cleanPath(const std::string &name) {
  std::string p = name;
  com_clpath(p.data());
  p.resize(std::strlen(p.c_str()));
  std::string out(p.size() + 4096, '\0');
  if (osd_path_map(p.c_str(), out.data(), static_cast<int>(out.size())) == nullptr) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

void flushTraces() {
  if (io().file != nullptr) std::fflush(io().file);
  if (pool().file != nullptr) std::fflush(pool().file);
}

void tracesKill() {
  PoolTrace &p = pool();
  p.table.clear();
  p.table.shrink_to_fit();
  p.locks.clear();
  IoTrace &t = io();
  t.haveCopy = false;
}

}  // namespace tdb

extern "C" {

int tdb_iocmd(int command, const char *file) {
  IoTrace &t = io();
  if (t.name.empty()) {
    char buf[512] = {};
    const char *tmp = osd_tmpfile(buf, sizeof buf, "veqio.log");
    t.name = tmp != nullptr ? tmp : "veqio.log";
  }
  if (command != 1) {
    if (t.file != nullptr) {
      const std::string line =
          column(t.totals.real) + "  " + kBlank6 + "  " + kBlank6 + "   TOTAL\n";
      std::fputs(line.c_str(), t.file);
      std::fclose(t.file);
      t.file = nullptr;
    }
    ioHooks(false);
    return 0;
  }
  if (t.file != nullptr) {
    std::fclose(t.file);
    t.file = nullptr;
  }
  std::string name;
  if (file != nullptr) {
    name = file;
  } else {
    char text[110] = {};
    copyText(text, 100, t.name.c_str());
    if (tdb_input("Enter VEQ I/O trace file", "Output file: ", text) != 0) name.clear();
    else name = text;
  }
  if (name.empty()) {
    ioHooks(false);
    return 0;
  }
  t.name = name;
  name = tdb::cleanPath(name);
  if (name.empty()) {
    ioHooks(false);
    return 0;
  }
  std::remove(name.c_str());
  t.file = std::fopen(name.c_str(), "w");
  if (t.file == nullptr) {
    ioHooks(false);
    return 0;
  }
  t.totals = TDB_TIMES{};
  t.haveCopy = false;
  // The first request of the external application counts from the start.
  tdb_times(&t.start[kExt]);
  std::fputs("  Real:                  Xinfo:\n", t.file);
  std::fflush(t.file);
  ioHooks(true);
  return 0;
}

int tdb_ioActive(void) { return io().file != nullptr ? 1 : 0; }

int tdb_pcmd(int command, const char *file) {
  PoolTrace &t = pool();
  if (t.name.empty()) t.name = "NUL";
  if (command != 1) {
    if (t.file != nullptr) std::fclose(t.file);
    t.file = nullptr;
    com_proc(2, nullptr);
    com_proc(4, nullptr);
    t.hooks = false;
    return 0;
  }
  if (t.file != nullptr) std::fclose(t.file);
  t.file = nullptr;
  std::string name;
  if (file != nullptr) {
    name = file;
  } else {
    char text[110] = {};
    copyText(text, 100, t.name.c_str());
    if (tdb_input("Enter object pool trace file", "Output file: ", text) == 0) name = text;
  }
  if (name.empty()) return 0;  // the hooks of an earlier start keep counting
  t.name = name;
  if (!isNul(name)) name = tdb::cleanPath(name);
  if (name.empty()) return 0;
  t.table.clear();
  // "NUL" is the null device: statistics without a file that stays.
  const char *path = isNul(name) ? "/dev/null" : name.c_str();
  if (!isNul(name)) std::remove(path);
  t.file = std::fopen(path, "w");
  if (t.file == nullptr) return 0;
  com_proc(2, reinterpret_cast<COM_HOOK>(tdb_ptrace));
  com_proc(4, reinterpret_cast<COM_HOOK>(tdb_xplock));
  t.hooks = true;
  t.locks.clear();
  std::fputs("Object pool trace:\n", t.file);
  std::fflush(t.file);
  return 0;
}

int tdb_pActive(void) { return pool().file != nullptr ? 1 : 0; }

int32_t tdb_pstatCount(void) { return static_cast<int32_t>(pool().table.size()); }

const TDB_PSTAT *tdb_pstatEntry(int32_t index) {
  PoolTrace &t = pool();
  return index >= 0 && static_cast<size_t>(index) < t.table.size() ? &t.table[static_cast<size_t>(index)] : nullptr;
}

void tdb_ptrace(int done, int read, const char *dir, const char *name, int kind, int size) {
  PoolTrace &t = pool();
  if (done == 0) {
    tdb_times(&t.start);
    return;
  }
  TDB_TIMES end{};
  tdb_times(&end);
  const TDB_TIMES d = tdb::diff(end, t.start);
  int i = findEntry(dir, name, kind);
  if (i < 0) {
    TDB_PSTAT e{};
    copyText(e.object, sizeof e.object, name);
    copyText(e.directory, sizeof e.directory, dir);
    e.kind = static_cast<char>(kind);
    e.size = size;
    try {
      t.table.push_back(e);
    } catch (...) {
      return;
    }
    i = static_cast<int>(t.table.size()) - 1;
  }
  TDB_PSTAT &e = t.table[static_cast<size_t>(i)];
  e.poolAccesses += 1;
  e.discAccesses += read != 0 ? 1 : 0;
  e.accessTime[0] += d.real;
  e.accessTime[1] += d.user;
  e.accessTime[2] += d.sys;
  if (t.file == nullptr) return;
  std::string line(200, ' ');
  char part[200];
  int n = std::snprintf(part, sizeof part, "%6s %c %s", e.object, e.kind != 0 ? e.kind : ' ', e.directory);
  n = std::clamp(n, 0, static_cast<int>(sizeof part) - 1);
  line.replace(0, static_cast<size_t>(n), part, static_cast<size_t>(n));
  n = std::snprintf(part, sizeof part, "%s%3.2f", read != 0 ? " pool & disc  real: " : " pool         real: ",
                    static_cast<double>(d.real) / 1000.0);
  n = std::clamp(n, 0, static_cast<int>(sizeof part) - 1);
  std::snprintf(part + n, sizeof part - static_cast<size_t>(n), " size: %5ld", static_cast<long>(e.size));
  const std::string tail = part;
  line.replace(30, tail.size(), tail);
  // The line ends behind the size (a longer name part is overwritten from
  // column 30 on).
  line.resize(30 + tail.size());
  std::fprintf(t.file, "%s\n", line.c_str());
  std::fflush(t.file);
}

void tdb_xplock(int delta, const char *dir, const char *name, int kind) {
  if (kind != 'I' && kind != 'S' && kind != 'V') return;
  if (delta > 0) tdb_xpush(dir, name, kind);
  else tdb_xpop(dir, name, kind);
}

int tdb_xpush(const char *dir, const char *name, int kind) {
  PoolTrace &t = pool();
  if (t.file == nullptr || t.table.empty()) return 0;
  const int i = findEntry(dir, name, kind);
  if (i < 0) return 0;
  if (t.locks.size() >= static_cast<size_t>(TDB_LOCKS)) return 0;  // deeper locks are not accounted
  tdb::TimerState &s = tdb::timers();
  const TDB_TIMES now = tdb::now();
  if (!t.locks.empty()) tdb::add(t.table[t.locks.back()].locked, tdb::diff(now, s.lockMark));
  s.lockMark = now;
  t.locks.push_back(static_cast<uint16_t>(i));
  return 0;
}

int tdb_xpop(const char *, const char *, int) {
  PoolTrace &t = pool();
  if (t.file == nullptr || t.locks.empty()) return 0;
  tdb::TimerState &s = tdb::timers();
  const TDB_TIMES now = tdb::now();
  tdb::add(t.table[t.locks.back()].locked, tdb::diff(now, s.lockMark));
  s.lockMark = now;
  t.locks.pop_back();
  return 0;
}

int tdb_lockDepth(void) { return static_cast<int>(pool().locks.size()); }

}  // extern "C"
