// veqprn inside: the back ends and the queue source.
#pragma once

#include <string>
#include <vector>

#include "veq/prn.h"

namespace prni {

enum class Backend { Cups, File, Record };
Backend backend();
// The folder of a back end's files: for the file and record back ends
// VEQ_PRINT_DIR, else the subfolder "print" of the private run directory;
// the CUPS back end spools there always. False when it cannot be had.
bool spoolDir(Backend backend, std::string &dir);

// One queue as the back ends see it.
struct Queue {
  std::string name, description, driver;
  bool isDefault = false;
  std::vector<std::string> options;  // "name=value"
};
// The queues of the back end in use.
std::vector<Queue> queues();

}  // namespace prni
