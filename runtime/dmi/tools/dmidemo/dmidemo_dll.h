// dmidemo --dll: the DLL main with the demo's key script (dmidemo_dll.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

// The key script as the DLL run plays it: whether a key is left, and the
// sending of the next one.
struct DmidemoFeed {
  std::function<bool()> more;
  std::function<void()> send;
};

// Runs the DLL main on "-end NAME ARG..." (nameAndArgs: NAME ARG...); the
// result is the library's, else the runtime's.
int dmidemo_dll(const std::vector<std::string> &nameAndArgs, const DmidemoFeed &feed, const std::string &pngDir);
