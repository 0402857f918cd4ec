// Inside SCLUA32: the session table and record, the RUI exchange layer and
// the error texts.
#pragma once

#include <cstdint>
#include <string>

#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/sc.h"
#include "veq/sna.h"

#define SL_API extern "C" __attribute__((visibility("default")))

namespace sclua {

inline constexpr int kSessions = 20;
inline constexpr std::size_t kErrText = 2112;
inline constexpr std::size_t kHostApp = 21;  // 1 to 20 characters and a NUL

enum chain_type : uint16_t { CH_FIRST = 0x1000, CH_MIDDLE = 0x4000, CH_LAST = 0x2000, CH_ONLY = 0x8000, CH_FREE = 0 };
enum { T_FIRST, T_MIDDLE, T_LAST, T_ONLY, T_FREE };

struct record {
  char luname[9] = {};
  uint8_t hostapp[kHostApp] = {};
  veq::kernel::event_sem start_sem, read_sem, write_sem, bid_sem;
  veq::kernel::mutex_sem lock;
  uint32_t sid = 0;
  uint32_t hostapp_len = 0;
  bool bid_in_progress = false;
  bool rsp_pending = false;
  bool open = false;
  bool fastpath_active = false;
  bool use_fastpath = false;
  bool rtr_requested = false;
  int32_t timer_rsp = 30000;
  uint16_t lu_type = 0;
  uint16_t chain = CH_ONLY;
  uint8_t close_proc = 1;
  uint16_t rsp_mode = 1;
  uint8_t rh[5][3] = {};
  lua_verb_record start_verb{}, read_verb{}, write_verb{}, bid_verb{};
  std::string err;  // the last failure report (at most kErrText bytes)
};

// Library state.
veq::kernel::clock &clk();
int trace_level();
extern int g_verbose;

// The exchange layer. Budgets are milliseconds, -1 without limit.
uint16_t sci_com(record &r, lua_verb_record &v, int32_t *budget, uint32_t *os_rc);
uint16_t sci_send(record &r, uint8_t type, const void *data, int32_t len, int32_t *budget, uint32_t *sec);
uint16_t sci_rec(record &r, lua_verb_record &v, uint8_t flows, void *buf, int32_t *len, int32_t *budget, uint32_t *sec,
                 uint8_t *rh_out);
uint16_t sci_response(record &r, bool negative, const lua_verb_record &req, const void *data, int32_t len,
                      int32_t *budget, uint32_t *sec);
uint16_t sci_bid(record &r, int32_t *budget, uint32_t *sec);
uint16_t sci_purge(record &r, lua_verb_record &read, uint32_t *sec);

// Error texts: an entry point's failure, a verb dump (label "Appel Rui",
// "Retour Rui", "Post Rui") and a verb failure ("Erreur Rui").
void sc_i_tr_errcom(record &r, const char *label, uint16_t prc, uint32_t src);
void sc_i_tr_verb(record &r, const char *label, const lua_verb_record &v, bool failure);
void sc_i_tr_lua(const record &r, const lua_verb_record &v);
const char *lua_prim_name(uint16_t code);
const char *lua_sec_name(uint32_t code);
const char *sc_code_name(uint16_t code);

// The time of a report: day, month, year, hours, minutes, seconds and
// hundredths.
struct stamp {
  int d, mo, y, h, mi, s, hs;
};
stamp now_stamp();

}  // namespace sclua

// Test hooks: the clock of every wait (null: the system's), the time of
// the reports (null: the machine's), and a call made when a read's wait has
// timed out, before the read is purged (its argument the read's verb record).
SL_API void sclua32_set_clock(veq::kernel::clock *c);
SL_API void sclua32_set_stamp(void (*fn)(int *parts));
SL_API void sclua32_set_timeout_hook(void (*fn)(lua_verb_record *read));
