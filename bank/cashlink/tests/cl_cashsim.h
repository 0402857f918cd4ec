// cashsim run by a test (see kn_sim), with readers of what it logs and
// shows: the commands the module received and the state of its positions.
#pragma once

#include <string>
#include <vector>

#include "kn_simproc.h"

struct cl_cashsim : kn_sim {
  void start(const std::vector<std::string> &script = {}) { kn_sim::start(CASHSIM, "cashsim", script); }
  // The command texts the module received (and forgets them).
  std::vector<std::string> commands() {
    std::vector<std::string> c;
    for (const std::string &l : ask("log"))
      if (l.rfind("cmd ", 0) == 0) c.push_back(l.substr(4));
    ask("clear");
    return c;
  }
  // The letters of the commands received (and forgets them).
  std::string letters() {
    std::string s;
    for (const std::string &c : commands()) s += c.empty() ? '?' : c[0];
    return s;
  }
  // The state line of position i: "code count capacity cassette status".
  std::string position(int i) {
    for (const std::string &l : ask("state"))
      if (l.rfind("pos " + std::to_string(i) + " ", 0) == 0) return l.substr(5 + std::to_string(i).size());
    return {};
  }
};
