// appcpeer: the APPC partner simulator on loopback, played from a script (its
// grammar heads appcpeer_sim.h).
//   appcpeer SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]
// It runs until it is ended (SIGTERM, SIGINT) and appends every frame it
// received to RECORD; PORTFILE gets the port it listens on.
#include "appcpeer_sim.h"
#include "sim_main.h"

namespace {
const char *const kUsage[] = {
    "usage: appcpeer SCRIPT [-p PORT] [-r RECORD] [-P PORTFILE]",
    "    an APPC partner node on 127.0.0.1 (port 0: any) played from SCRIPT; every frame",
    "    received is recorded to RECORD, the port written to PORTFILE",
    nullptr,
};
}  // namespace

int main(int argc, char **argv) { return veq::sna::sim_main<veq::sna::appc_peer>(argc, argv, kUsage, "appcpeer"); }
