// Fuzz target: definition files as any bytes, read by the definition
// reader; every transaction read is then formatted from a few items, with
// underscore and bracket names.
#include "upf_fuzz.h"

upf_service upf_services[] = {{nullptr, nullptr, nullptr}};
const char *ups_version(void) { return "fuzz"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  if (upffuzz::read(std::string(reinterpret_cast<const char *>(data), size)) != 0) return 0;
  static const std::string items = upflocal::image({{"A", "+12.5"}, {"A_1", "x"}, {"A_2", "-3"}, {"A[1]", "7"},
                                                    {"N", "2"}, {"X", "abc"}, {"X_1", ""}, {"MAS", "0"}});
  std::vector<std::string> names;
  for (const auto &t : veq::upf::DefinicionesPool()) names.push_back(t->nombre);
  for (const std::string &n : names) {
    veq::upf::FormateaTransaccion(n.c_str(), items.c_str(), "out", 0);
    veq::upf::FormateaTransaccion(n.c_str(), items.c_str(), "out", 1);
  }
  return 0;
}
