// Fuzz target: a random definition and a random host reply. The input is
// the definition text, a 0x00 byte, then the reply. Every transaction read
// takes the reply apart as one segment, and as two responses (split at its
// middle) of a reference buffer, segment after segment.
#include "upf_fuzz.h"

upf_service upf_services[] = {{nullptr, nullptr, nullptr}};
const char *ups_version(void) { return "fuzz"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  std::string definition, reply;
  if (!upffuzz::split(data, size, definition, reply) || upffuzz::read(definition) != 0) return 0;
  for (char &c : reply)
    if (c == 0) c = ' ';  // the responses are texts
  const std::string a = reply.substr(0, reply.size() / 2), b = reply.substr(reply.size() / 2);
  const std::string ref = upflocal::image({{"nr_of_segm", "2"}, {"len_rsp_1", std::to_string(a.size())},
                                           {"type_rsp_1", "RSP"}, {"response_1", a},
                                           {"len_rsp_2", std::to_string(b.size())}, {"type_rsp_2", "RSP"},
                                           {"response_2", b}});
  std::vector<std::string> names;
  for (const auto &t : veq::upf::DefinicionesPool()) names.push_back(t->nombre);
  for (const std::string &n : names) {
    veq::upf::DesformateaTransaccion(n.c_str(), reply, "res", 0);
    if (veq::upf::Desformatea(n.c_str(), ref.c_str(), "res", 0) != 0) continue;
    for (int k = 0; k < 4000 && veq::upf::DesformateaSiguiente("res", 1) == 0; ++k) {
    }
  }
  return 0;
}
