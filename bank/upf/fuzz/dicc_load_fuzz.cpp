// Fuzz target: field dictionaries as any bytes, loaded by "cargadic"; a
// dictionary that loads is then used by the four "traduce" services on a
// few source fields, the listing at two widths.
#include "upf_fuzz.h"

upf_service upf_services[] = {
    {"", "cargadic", cargadic},
    {"", "traduce", traduce},
    {"", "traduce_con_info", traduce},
    {"", "traduce_con_denom", traduce},
    {"", "traduce_para_listado", traduce},
    {nullptr, nullptr, nullptr},
};
const char *ups_version(void) { return "fuzz"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  const std::string path = upffuzz::file(0, std::string(reinterpret_cast<const char *>(data), size));
  if (upffuzz::call({"cargadic", path}) != 0) return 0;
  static const std::string input = upflocal::image({{"A", "+12345.5"}, {"B", "-7"}, {"C", "991231"}, {"D", ""},
                                                    {"E", "0123456789"}, {"X", "a b c d e f g h i j k l"}});
  for (const char *fn : {"traduce", "traduce_con_info", "traduce_con_denom"}) upffuzz::call({fn, input, "res"});
  upffuzz::call({"traduce_para_listado", input, ", ", "1"});
  upffuzz::call({"traduce_para_listado", input, "", "17"});
  return 0;
}
