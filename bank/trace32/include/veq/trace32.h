// TRACE32 (libtrace32.so): one trace file per process, a trace level per
// process that other processes read and change, and a system-wide lock that
// keeps the lines of concurrent writers whole.
//
// Registry: 41 cells in the shared segment "trace32"; a process that loads
// the library takes the lowest free slot from 1 to 40 (slot 0 is never
// given: ChangeVerbose and UserVerbose read 0 as "the caller"). A slot whose
// process has ended is free again. A process that finds every slot taken
// runs with a level cell of its own that no other process reaches
// (UserIndex -1).
//
// The exports have ordinals (veq_ordinals) besides their names:
//   1 Diagnostics  2 TRC_incLevel  3 UserVerbose  4 TRC_setLevel
//   5 ActiveUsers  6 TIME_current  7 ChangeVerbose  8 TRC_levelAddr
//   9 TRC_tp  10 TIME_currentStr  11 UserPid  12 TRC_lock  13 TRC_init
//   14 TIME_str  15 UserIndex  16 TRC_getpid  17 TRC_printf  18 TRC_unlock
//   19 SignOnTime
//
// A user traces like this (TRC_POINT does it):
//   if (*level >= threshold) { TRC_lock(); TRC_tp("SRC", __LINE__,
//     trc_pushargs(fmt, ...)); TRC_unlock(); }
// Times are local times of the machine.
#pragma once

#include <cstdint>

#define TRC_API extern "C" __attribute__((visibility("default")))

TRC_API int Diagnostics(char *buffer);
TRC_API int TRC_incLevel(void);
TRC_API int UserVerbose(int slot);
TRC_API int TRC_setLevel(int level);
TRC_API int ActiveUsers(void);
TRC_API long TIME_current(void);
TRC_API int ChangeVerbose(int slot, int value);
TRC_API int TRC_levelAddr(int **cell);
TRC_API int TRC_tp(const char *source, int line, const char *text);
TRC_API const char *TIME_currentStr(void);
TRC_API int UserPid(int slot);
TRC_API int TRC_lock(void);
TRC_API int TRC_init(const char *file, int level);
TRC_API const char *TIME_str(long calendar_time);
TRC_API int UserIndex(void);
TRC_API const char *TRC_getpid(void);
TRC_API int TRC_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
TRC_API int TRC_unlock(void);
TRC_API const char *SignOnTime(int slot);

// The formatting helper of the users: printf into one 4,000-character
// buffer of the calling thread (valid until its next call). A longer text
// is cut at 3,999 characters and ends in "...[cut]".
TRC_API const char *trc_pushargs(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The calendar time source of the trace points and stamps (tests step it);
// null restores the system's clock.
TRC_API void trc_set_time_source(long (*now)(void));

inline constexpr int trc_slots = 41;
inline constexpr int trc_text_max = 4000;

// A trace point at a threshold, through a level cell obtained with
// TRC_levelAddr.
#define TRC_POINT(cell, threshold, source, ...)                 \
  do {                                                          \
    if (*(cell) >= (threshold)) {                               \
      TRC_lock();                                               \
      TRC_tp((source), __LINE__, trc_pushargs(__VA_ARGS__));    \
      TRC_unlock();                                             \
    }                                                           \
  } while (0)
