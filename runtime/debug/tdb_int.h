// State the tool box's modules share (not part of its interface).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "veq/tdb.h"

namespace tdb {

struct TimerState {
  int depth = 0;
  TDB_TIMES base{};       // start, moved on by every suspended interval
  TDB_TIMES snapshot{};   // start of the outermost suspension
  TDB_TIMES lockMark{};   // reference of the lock accounting
  VTH_LS *window = nullptr;
  int force = 0;
  int64_t lastNet = -1, lastServer = -1;
};

TimerState &timers();
TDB_TIMES diff(const TDB_TIMES &a, const TDB_TIMES &b);
void add(TDB_TIMES &to, const TDB_TIMES &d);
// The snapshot while the timers are suspended, else the clock.
TDB_TIMES now();

// An accepted-keys table of the key reader: per key type one item 0xC4,
// the type, the item's length (big-endian, header included) and the key
// values, padded to an even length; a type without values takes them all.
std::vector<uint8_t> keyTable(std::initializer_list<std::pair<int, std::initializer_list<int>>> types);

// Resets the traces' state at tdb_kill.
void tracesKill();

}  // namespace tdb
