// Fuzz target: a random definition and a random host reply. The input is
// the definition text, a 0x00 byte, then the reply. Every transaction read
// takes the reply apart as one segment, and as two responses (split at its
// middle) of a reference buffer, segment after segment.
#include <cstring>

#include "trn_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  trnfuzz::start();
  const auto *text = reinterpret_cast<const char *>(data);
  const void *zero = std::memchr(text, 0, size);
  if (!zero) return 0;
  const std::size_t cut = static_cast<std::size_t>(static_cast<const char *>(zero) - text);
  if (trnfuzz::read(std::string(text, cut)) != 0) return 0;
  std::string reply(text + cut + 1, size - cut - 1);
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
