// The real ambassador with the sample capability directory, for the client
// tests and the benchmark: veqtam on a pipe of this process, echosrv found
// along its PATH (the folder of ECHOSRV), stopped with SIGTERM, which stops
// the servers it started too. The includer defines VEQTAM, ECHOSRV and
// TAM_SAMPLE. Also the request block cleared for one request and the
// reading of the reply.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/tai.h"
#include "veq/tlv_levl.h"

namespace tamtest {

class SampleTam {
 public:
  // port: the ambassador's pipe (also set as TAM_PORT of this process);
  // pport: the server pipe directory of its servers; radaze: the capability
  // folder, the sample's unless given.
  SampleTam(const std::string &port, const std::string &pport, const std::string &radaze = TAM_SAMPLE) {
    const std::string bin = std::string(ECHOSRV).substr(0, std::string(ECHOSRV).find_last_of('/'));
    const std::string cmd = "exec env TAM_PORT='" + port + "' VEQ_PPORT='" + pport +
                            "' VEQ_RADAZE='" + radaze + "' VEQ_DISPLAY=headless VEQ_RECOVERY=no PATH='" +
                            bin + ":/usr/bin:/bin' " + VEQTAM;
    p_ = popen(cmd.c_str(), "r");
    char line[128] = {};
    while (p_ && std::fgets(line, sizeof line, p_))
      if (std::strncmp(line, "ready ", 6) == 0) {
        pid_ = std::atoi(line + 6);
        break;
      }
    setenv("TAM_PORT", port.c_str(), 1);
  }
  ~SampleTam() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (p_) pclose(p_);
  }
  SampleTam(const SampleTam &) = delete;
  SampleTam &operator=(const SampleTam &) = delete;
  bool ok() const { return pid_ > 0; }
  int pid() const { return pid_; }

 private:
  FILE *p_ = nullptr;
  int pid_ = 0;
};

// The process's request block, cleared for one request to server sn.
inline TAI_PB *block(const char *sn = "") {
  TAI_PB *pb = nullptr;
  tai_pball(&pb);
  tai_init();
  tai_pbclr(pb);
  std::free(pb->pn);
  pb->pn = nullptr;
  pb->op = 0;
  pb->rnd[0] = pb->cl[0] = 0;
  tai_cpy(pb->sn, sn, sizeof pb->sn);
  return pb;
}

// Item name of the reply's 0xD403 level as text, "" when missing.
inline std::string answer(const char *name) {
  TLV_ADM *l = tlv_lor(tai_gdihcb()->bid, 0xD403, nullptr, nullptr);
  if (!l) return {};
  TLV_ITEMREF *r = tlv_sitem(l, TLV_BYTES, name);
  std::string v = r ? reinterpret_cast<const char *>(r->value) : "";
  tlv_close(l);
  return v;
}

}  // namespace tamtest
