// veqprn inside: the back ends and the queue source.
#pragma once

#include <string>
#include <vector>

#include "veq/prn.h"

namespace prni {

enum class Backend { Cups, File, Record };
Backend backend();
// The folder of the file and record back ends (VEQ_PRINT_DIR, else the
// temporary folder).
std::string printDir();

// One queue as the back ends see it.
struct Queue {
  std::string name, description, driver;
  bool isDefault = false;
  std::vector<std::string> options;  // "name=value"
};
// The queues of the back end in use.
std::vector<Queue> queues();

}  // namespace prni
