// Timers of the tool box: the application's net time, which leaves out
// every interval the timers were suspended (debuggers and tool windows),
// and the timer window's update (veq/tdb.h).
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tdb_int.h"
#include "veq/tdb.h"
#include "veq/upi.h"
#include "veq/vth.h"

namespace {

TDB_CLOCK g_clock = nullptr;

int64_t processClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace tdb {

TimerState &timers() {
  static TimerState s;
  return s;
}

TDB_TIMES diff(const TDB_TIMES &a, const TDB_TIMES &b) {
  return TDB_TIMES{a.real - b.real, a.user - b.user, a.sys - b.sys, a.cuser - b.cuser, a.csys - b.csys};
}

void add(TDB_TIMES &to, const TDB_TIMES &d) {
  to.real += d.real;
  to.user += d.user;
  to.sys += d.sys;
  to.cuser += d.cuser;
  to.csys += d.csys;
}

TDB_TIMES now() {
  TimerState &s = timers();
  if (s.depth > 0) return s.snapshot;
  TDB_TIMES t{};
  tdb_times(&t);
  return t;
}

}  // namespace tdb

extern "C" {

void tdb_setClock(TDB_CLOCK clock) { g_clock = clock; }

int tdb_times(TDB_TIMES *t) {
  if (t == nullptr) return 0;
  *t = TDB_TIMES{static_cast<int32_t>(g_clock != nullptr ? g_clock() : processClock()), 0, 0, 0, 0};
  return 0;
}

int tdb_tinh(void) {
  tdb::TimerState &s = tdb::timers();
  if (s.depth++ == 0) tdb_times(&s.snapshot);
  return 0;
}

int tdb_tenb(void) {
  tdb::TimerState &s = tdb::timers();
  --s.depth;
  if (s.depth > 0) return 0;
  if (s.depth < 0) {
    // Unbalanced: repaired, and the window shows the time as it is.
    s.depth = 0;
    tdb_utwin();
    return 0;
  }
  TDB_TIMES t{};
  tdb_times(&t);
  const TDB_TIMES d = tdb::diff(t, s.snapshot);
  tdb::add(s.base, d);
  tdb::add(s.lockMark, d);
  return 0;
}

int tdb_tinhCount(void) { return tdb::timers().depth; }

int64_t tdb_netTime(void) {
  tdb::TimerState &s = tdb::timers();
  const TDB_TIMES t = tdb::now();
  return static_cast<int64_t>(t.real) - s.base.real;
}

void tdb_timeColumn(char *out, size_t room, int64_t ms) {
  if (out == nullptr || room == 0) return;
  std::snprintf(out, room, "%6.2f", static_cast<double>(ms) / 1000.0);
}

void tdb_setTimerWindow(VTH_LS *window) {
  tdb::TimerState &s = tdb::timers();
  s.window = window;
  s.force = 1;
}

VTH_LS *tdb_timerWindow(void) { return tdb::timers().window; }

int tdb_utwin(void) {
  tdb::TimerState &s = tdb::timers();
  if (s.window == nullptr || vth_isclosed() == 1) return 0;
  TDB_TIMES before{};
  tdb_times(&before);
  const bool suspended = s.depth > 0;
  const int64_t net = static_cast<int64_t>(suspended ? s.snapshot.real : before.real) - s.base.real;
  char text[64];
  auto show = [&](int64_t value, int64_t &last, int32_t endCol) {
    if (value == last && s.force == 0) return;
    std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(value) / 1000.0);
    const int32_t len = static_cast<int32_t>(std::strlen(text));
    vth_geds(s.window, 1, 1, endCol + 1 - len > 0 ? endCol + 1 - len : 0, text, len);
    last = value;
  };
  show(net, s.lastNet, 13);
  const UPI_STATS *st = upi_stats();
  show(st != nullptr ? st->rt : 0, s.lastServer, 29);
  s.force = 0;
  if (!suspended) {
    TDB_TIMES after{};
    tdb_times(&after);
    const TDB_TIMES d = tdb::diff(after, before);
    s.base.real += d.real;
    s.base.user += d.user;
    s.base.sys += d.sys;
  }
  return 0;
}

}  // extern "C"
