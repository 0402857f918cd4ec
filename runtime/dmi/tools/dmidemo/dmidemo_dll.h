// dmidemo --dll: the DLL main with the demo's key script (dmidemo_dll.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

// The key script as the DLL run plays it: whether the next key is to be
// sent now, its sending, and whether the script is done.
struct DmidemoFeed {
  std::function<bool()> more;
  std::function<void()> send;
  std::function<bool()> done;
};

// Runs the DLL main on "-end NAME ARG..." (nameAndArgs: NAME ARG...); the
// result is the library's, else the runtime's.
int dmidemo_dll(const std::vector<std::string> &nameAndArgs, const DmidemoFeed &feed, const std::string &pngDir);
