// snahost: the SNA host simulator on loopback, played from a script (its
// grammar heads snahost_sim.h).
//   snahost SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]
// It runs until it is ended (SIGTERM, SIGINT) and appends every unit it
// received to RECORD; PORTFILE gets the port it listens on.
#include "snahost_sim.h"
#include "sim_main.h"

namespace {
const char *const kUsage[] = {
    "usage: snahost SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]",
    "    an SNA host on 127.0.0.1 (port 0: any) played from SCRIPT; every unit",
    "    received is appended to RECORD, the port written to PORTFILE",
    nullptr,
};
}  // namespace

int main(int argc, char **argv) { return veq::sna::sim_main<veq::sna::host_sim>(argc, argv, kUsage, "snahost"); }
