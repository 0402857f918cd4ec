// The command of a loopback simulator (snahost, appcpeer): reads the script
// named first, records what it receives to -r, listens on -p (0: any port),
// writes the port to -P, and runs until SIGTERM or SIGINT.
//   NAME SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "veq/usage.h"

namespace veq::sna {

inline volatile std::sig_atomic_t g_sim_end = 0;
inline void sim_on_signal(int) { g_sim_end = 1; }

// Sim: made from the script text; errors(), set_log(path), start(port) (the
// port or < 0), stop().
template <class Sim>
int sim_main(int argc, char **argv, const char *const *usage, const char *name) {
  if (veq_usage(argc, argv, usage, name)) return 0;
  if (argc < 2 || argc % 2 != 0) return veq_usageFail(usage, 2);
  int port = 0;
  std::string rec, portfile;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-p") == 0) port = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "-r") == 0) rec = argv[i + 1];
    else if (std::strcmp(argv[i], "-P") == 0) portfile = argv[i + 1];
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", name, argv[1]);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  Sim h(ss.str());
  if (h.errors()) std::fprintf(stderr, "%s: %d script lines not understood\n", name, h.errors());
  if (!rec.empty()) h.set_log(rec);
  const int p = h.start(port);
  if (p < 0) {
    std::fprintf(stderr, "%s: cannot listen on port %d\n", name, port);
    return 1;
  }
  if (!portfile.empty()) std::ofstream(portfile) << p << '\n';
  std::printf("%s: listening on 127.0.0.1:%d\n", name, p);
  std::fflush(stdout);
  std::signal(SIGTERM, sim_on_signal);
  std::signal(SIGINT, sim_on_signal);
  while (!g_sim_end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  h.stop();
  return 0;
}

}  // namespace veq::sna
