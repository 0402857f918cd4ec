// HOSTTRN, the host transaction server: its service table, version text,
// start (the two message files) and the state of the transaction that the
// requests share.
#include <unistd.h>

#include "ht_int.h"
#include "upf_int.h"

upf_service upf_services[] = {
    {"", "ups_init", hts::hosttrn_init},
    {"", "pack", hts::hosttrn_format},
    {"", "unpack", hts::hosttrn_unformat},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) {
  return "HOSTTRN 1.1 - UPS de proceso de transaciones para TP Operativo\nPara VEQ 3.1 M9";
}

namespace hts {

state &st() {
  static state s;
  return s;
}

void reset() { st() = state{}; }

// The last two start arguments are the message files FILEST and FILMEN;
// both must exist, else the server answers nothing but 2.
int16_t hosttrn_init(int argc, char **argv, int, char **) {
  upf_log(3, "%s > hosttrn_init\n", upf_timestamp());
  if (upf_trace_level == 1) upf_messages = 0;
  state &s = st();
  const std::string a = argc >= 2 && argv[argc - 2] ? argv[argc - 2] : "";
  const std::string b = argc >= 2 && argv[argc - 1] ? argv[argc - 1] : "";
  auto exists = [](const std::string &p) {
    if (p.empty() || p[0] == '-') return false;
    std::FILE *f = veq::upf::open_read(p.c_str());
    if (!f) return false;
    std::fclose(f);
    return true;
  };
  if (!exists(a) || !exists(b)) {
    upf_log(1, "%s: Wrong arguments, check on files [%s] and [%s]\n", "hosttrn_init", a.c_str(), b.c_str());
    return 96;
  }
  s.filest = a;
  s.filmen = b;
  upf_log(3, "%s < hosttrn_init(0)\n", upf_timestamp());
  return 0;
}

}  // namespace hts
