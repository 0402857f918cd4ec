// Internals of NOTEDSP: the module state, CASHLINK bound by ordinal, the
// trace log, the session start, the sensor checks and the error treatment.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "veq/kernel/clock.h"
#include "veq/kernel/module.h"
#include "veq/notedsp.h"

namespace notedsp {

// CASHLINK's exports that this library calls, by their ordinals.
struct nd_driver {
  int16_t (*connect)(const char *, uint16_t) = nullptr;                         // 12
  int16_t (*disconnect)() = nullptr;                                            // 13
  int16_t (*open)(const char *, int32_t, char) = nullptr;                       // 14
  int16_t (*close)() = nullptr;                                                 // 15
  int16_t (*get_totals)(void *) = nullptr;                                      // 16
  int16_t (*close_account)() = nullptr;                                         // 17
  int16_t (*dispense)(const void *, void *) = nullptr;                          // 20
  int16_t (*unload)(const void *, void *) = nullptr;                            // 22
  int16_t (*deposit)(int16_t *, int16_t *, int16_t *, void *) = nullptr;        // 23
  int16_t (*start_deposit)() = nullptr;                                         // 24
  int16_t (*load)(int16_t *, int16_t *, int16_t *, void *) = nullptr;           // 27
  int16_t (*extended_error)(int16_t, char *) = nullptr;                         // 28
  int16_t (*cassettes_status)(void *) = nullptr;                                // 29
  int16_t (*set_cassette_status)(char, char) = nullptr;                         // 31
  int16_t (*set_value_status)(int32_t, char, const char *) = nullptr;           // 32
  int16_t (*empty_cassette)(const char *, int16_t *) = nullptr;                 // 35
  int16_t (*cancel_deposit)(void *) = nullptr;                                  // 36
  int16_t (*cancel_load)(int16_t, void *) = nullptr;                            // 37
  int16_t (*cassette_level)(void *) = nullptr;                                  // 40
  int16_t (*count_notes)(int16_t *, int16_t *, int16_t *, void *) = nullptr;    // 42
  int16_t (*deposit_forced)(int16_t *, int16_t *, int16_t *, void *) = nullptr; // 43
  int16_t (*status_deposit)(void *) = nullptr;                                  // 45
  int16_t (*release)(char *) = nullptr;                                         // 63
  int16_t (*get_side)(char *) = nullptr;                                        // 64
  int16_t (*get_version)(void *) = nullptr;                                     // 65
  int16_t (*set_cassette_config)(const char *, char, char) = nullptr;           // 66
  int16_t (*photos)(int16_t *) = nullptr;                                       // 67
};

// One side's supervision: made for each thread; a thread that is given up
// keeps its set (shared) and finds `abandoned` at its next check.
struct nd_watch {
  std::atomic<bool> running{false}, abort{false}, started{false}, abandoned{false};
  std::atomic<long> id{-1};
  uint32_t window = 0;
  uint16_t signal = 0, error = 0;
  int32_t seconds = 0;
  char side = 'L';
};

struct nd_state {
  uint16_t error_state = 0;
  uint32_t window = 0;
  std::string tmp;
  int16_t verbose = 5;
  char last_side = 0;
  bool cash_in = false;
  uint8_t pending[8 * 12] = {};
  uint8_t dispensed[8 * 12] = {};
  std::shared_ptr<nd_watch> watch[2];  // left, right
};

nd_state &nd_st();
// The process's one line to the module: held around each session and each
// poll of a supervision thread.
std::recursive_mutex &nd_line();
// CASHLINK, loaded at first use; null members when it does not load.
const nd_driver &nd_drv();
// Tests: a driver of their own in place of CASHLINK (null: CASHLINK).
void nd_use_driver(const nd_driver *d);
// The clock of sleeps and time-outs (tests give a manual one).
veq::kernel::clock &nd_clock();
void nd_use_clock(veq::kernel::clock *c);
// Joins the finished and given-up supervision threads (and, with `all`,
// waits for every one); the library's end calls it with all.
void nd_reap(bool all);

// Log: formatted without a fixed buffer, one line per call.
void nd_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string nd_log_path();

// Side letters: 'I' -> 'L', 'D' -> 'R', else 0.
inline char nd_side(char s) { return s == 'I' ? 'L' : s == 'D' ? 'R' : 0; }
inline const char *nd_currency(int32_t value) { return value < 1000 ? "EUR" : "ESP"; }

int16_t nd_session(const char *text, char side);       // InicioSesion
int16_t nd_closures();                                  // CierresCX80
int nd_notes_in_mouth();                                // BilletesEnBoca
int nd_notes_in_reject();                               // BilletesEnRechazo
int16_t nd_treat(const char *text, int16_t code);       // TrataError
int16_t nd_close();                                     // CX80Close

// Little-endian fields.
inline int16_t nd_g16(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline int32_t nd_g32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void nd_p16(uint8_t *p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void nd_p32(uint8_t *p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
// A text field of `n` bytes, up to its first NUL.
inline std::string nd_text(const uint8_t *p, std::size_t n) {
  std::size_t l = 0;
  while (l < n && p[l]) ++l;
  return std::string(reinterpret_cast<const char *>(p), l);
}

// Cassette status table: 8 entries of 16 bytes.
struct nd_cass {
  std::string code;
  int16_t count = 0;
  char enabled = 0, letter = 0;
  int32_t value = 0;
};
inline nd_cass nd_cass_at(const uint8_t *t, int i) {
  const uint8_t *e = t + 16 * i;
  return {nd_text(e, 6), nd_g16(e + 6), static_cast<char>(e[10]), static_cast<char>(e[11]), nd_g32(e + 12)};
}
// Note list entry: 12 bytes.
inline void nd_note_put(uint8_t *list, int i, int32_t value, int16_t count) {
  uint8_t *e = list + 12 * i;
  std::memset(e, 0, 12);
  nd_p32(e, value);
  nd_p16(e + 4, count);
  if (value != 0) std::memcpy(e + 6, nd_currency(value), 3);
}
inline int32_t nd_note_value(const uint8_t *list, int i) { return nd_g32(list + 12 * i); }
inline int16_t nd_note_count(const uint8_t *list, int i) { return nd_g16(list + 12 * i + 4); }

// Position records (8 bytes an entry).
inline void nd_pos_put(void *rec, int i, int32_t value, int16_t count) {
  uint8_t *e = static_cast<uint8_t *>(rec) + 8 * i;
  nd_p32(e, value);
  nd_p16(e + 4, count);
}
inline int32_t nd_pos_value(const void *rec, int i) { return nd_g32(static_cast<const uint8_t *>(rec) + 8 * i); }
inline int16_t nd_pos_count(const void *rec, int i) { return nd_g16(static_cast<const uint8_t *>(rec) + 8 * i + 4); }

// The disabled check: 0 or the error state 93 to 98 of a disabled cassette.
uint16_t nd_disabled(const uint8_t *table, const int32_t *values, const int16_t *counts);
// GetTotalDifference.
int16_t nd_total_difference(const uint8_t *list, const uint8_t *before, void *positions);

// Ordinal 24, exported without a name.
int16_t RclDescarga(int32_t handle, char side, const void *request, void *result);

// Tests: the state as at load (threads given up, clock kept).
void nd_reset();

}  // namespace notedsp
