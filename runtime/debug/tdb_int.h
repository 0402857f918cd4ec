// State the tool box's modules share (not part of its interface).
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "veq/tdb.h"

struct SKH_BAR;
struct SSM_SD;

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
// A path the developer names, cleaned and mapped to this system's form;
// "" when it cannot be mapped.
std::string cleanPath(const std::string &name);
// printf into a string (at most 511 characters).
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The reference name of a section: the item "se" of its information buffer
// ("" when there is none).
std::string sectionReference(SSM_SD *sd);
// Flushes the open trace files, so that a viewer sees their latest lines.
void flushTraces();

// The system object directory the soft-key sets are read from (VEQ_DIR,
// else "veq").
const char *systemDirectory();

// A soft-key action list attached to a tool window while it reads keys.
class SoftKeys {
 public:
  SoftKeys(VTH_LS *window, const char *actions) : window_(window), actions_(actions) { attach(); }
  ~SoftKeys() { remove(); }
  SoftKeys(const SoftKeys &) = delete;
  SoftKeys &operator=(const SoftKeys &) = delete;
  void attach();
  // Removes the bar and the soft keys; with redisplay the dialogue's own
  // soft keys are shown again.
  void remove(bool redisplay = false);

 private:
  VTH_LS *window_;
  const char *actions_;
  SKH_BAR *bar_ = nullptr;
  bool attached_ = false;
};

// The target file of a listing that is printed (key value 1: a temporary
// file) or saved (the name asked for with the input box under title, the
// default in and out of fileName). The path, or "" when the question was
// cancelled: then nothing is written and nothing deleted.
std::string targetFile(int keyValue, const char *title, std::string &fileName);
// Opens path for writing after deleting an existing file: null when it
// cannot be opened.
FILE *openTarget(const std::string &path);
// Closes the file; a printed one goes to the print command and is deleted.
void closeTarget(FILE *file, const std::string &path, bool print);
// Prints a file with the print command: "lp" (cups-client) with the file as
// its one argument, no shell. The command's exit status, -1 when it cannot run.
int printFile(const std::string &path);

}  // namespace tdb
