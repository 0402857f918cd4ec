// appcpeer: the APPC partner simulator on loopback, played from a script (its
// grammar heads appcpeer_sim.h).
//   appcpeer SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]
// It runs until it is ended (SIGTERM, SIGINT) and appends every frame it
// received to RECORD; PORTFILE gets the port it listens on.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "appcpeer_sim.h"
#include "veq/usage.h"

namespace {
const char *const kUsage[] = {
    "usage: appcpeer SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]",
    "    an APPC partner node on 127.0.0.1 (port 0: any) played from SCRIPT; every frame",
    "    received is recorded to RECORD, the port written to PORTFILE",
    nullptr,
};
volatile std::sig_atomic_t g_end = 0;
void on_signal(int) { g_end = 1; }
}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "appcpeer")) return 0;
  if (argc < 2 || argc % 2 != 0) return veq_usageFail(kUsage, 2);
  int port = 0;
  std::string rec, portfile;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-p") == 0) port = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "-r") == 0) rec = argv[i + 1];
    else if (std::strcmp(argv[i], "-P") == 0) portfile = argv[i + 1];
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "appcpeer: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  veq::sna::appc_peer h(ss.str());
  if (h.errors()) std::fprintf(stderr, "appcpeer: %d script lines not understood\n", h.errors());
  if (!rec.empty()) h.set_log(rec);
  const int p = h.start(port);
  if (p < 0) {
    std::fprintf(stderr, "appcpeer: cannot listen on port %d\n", port);
    return 1;
  }
  if (!portfile.empty()) std::ofstream(portfile) << p << '\n';
  std::printf("appcpeer: listening on 127.0.0.1:%d\n", p);
  std::fflush(stdout);
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  while (!g_end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  h.stop();
  return 0;
}
