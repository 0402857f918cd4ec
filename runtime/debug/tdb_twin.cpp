// The timer window (veq/tdb.h): at the top right of the screen, the
// runtime's net real time since the last reset and the real time of its
// server calls, refreshed every three seconds by the main window's timer.
#include <algorithm>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/hoi_dd.h"
#include "veq/tdb.h"
#include "veq/upi.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_tdeb.h"

namespace {

const char *const kLine0 = "          veq:            ups: ";
const char *const kLine1 = " real: ";


int refresh(int) { return tdb_utwin(); }

const std::vector<uint8_t> &waitKeys() {
  static const std::vector<uint8_t> t = tdb::keyTable({{3, {24, 50, 52}}, {8, {5, 15, 17, 26}}});
  return t;
}

}  // namespace

extern "C" {

int tdb_twinRedraw(VTH_LS *ls, int32_t, int32_t, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  if (ls == nullptr) return 0;
  vth_geds(ls, 1, 0, 0, kLine0, 0);
  vth_geds(ls, 1, 1, 0, kLine1, 0);
  tdb::timers().force = 1;
  tdb_utwin();
  return 0;
}

int tdb_otwin(void) {
  if (tdb_timerWindow() != nullptr) return 0;
  VTH_LS *ls = vth_opls("Times in seconds (+/-0.01)", 2, 32, 0, 0, VTH_KIND_TEXT, tdb_twinRedraw, 0, 0, 0);
  if (ls == nullptr) return -1;
  vth_opwi(ls, 0, 0, 0, 0, std::max(tdb_screenCols() - 34, 0), 4, 34);
  tdb_setTimerWindow(ls);
  tdb_twinRedraw(ls, 0, 1, 0, 31, 0, 0, 0);
  tdb_rtwin();
  vth_tdeb(67, refresh);
  vth_timer(1, 1, 3000);
  return 0;
}

int tdb_ctwin(void) {
  vth_timer(0, 1, 0);
  vth_tdeb(67, nullptr);
  VTH_LS *ls = tdb_timerWindow();
  tdb_setTimerWindow(nullptr);
  if (ls != nullptr) {
    vth_clwi(ls);
    vth_clls(ls);
  }
  return 0;
}

int tdb_rtwin(void) {
  tdb::TimerState &s = tdb::timers();
  tdb_times(&s.base);
  if (s.depth > 0) s.snapshot = s.base;
  if (UPI_STATS *st = upi_stats(); st != nullptr) st->rt = st->ut = st->st = 0;
  s.lastNet = s.lastServer = -1;
  if (VTH_LS *ls = tdb_timerWindow()) {
    const std::string blanks(24, ' ');
    for (int line = 1; line <= 3; ++line) vth_geds(ls, 1, line, 7, blanks.c_str(), 24);
    s.force = 1;
    tdb_utwin();
  }
  return 0;
}

int tdb_vtwin(void) {
  VTH_LS *ls = tdb_timerWindow();
  if (ls == nullptr) return 0;
  tdb_utwin();
  uint8_t type = 0, value = 0;
  tdb_waitBegin();
  vth_tkack(ls, 1, 0, TDB_KEYMASK, static_cast<int32_t>(waitKeys().size()), waitKeys().data(), &type, &value,
            nullptr);
  tdb_waitEnd();
  if (type == 3 && ((value & 0x7F) == 50 || (value & 0x7F) == 52)) {
    int32_t a = 0, b = 0;
    vth_fifo(0, &a);
    vth_fifo(0, &b);
  }
  return 0;
}

}  // extern "C"
