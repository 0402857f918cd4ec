// Fuzz target: a totals file as any bytes (the input is the key, a 0x00
// byte, then the file's text) evaluated by carga_imp_tot against a buffer
// of a few items, and the text as one rule evaluated directly.
#include "kw_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  kwe::reset();
  std::string key, text;
  if (!upffuzz::split(data, size, key, text)) return 0;
  kwe::cfg().totaliza = upffuzz::file(0, text);
  const std::string ref = upflocal::image({{"IMP", "100.5"}, {"COMIS", "-3"}, {"X", "1e308"}, {"Y", "abc"}, {"", ""}});
  upffuzz::call({"carga_imp_tot", key, ref});
  kwe::totales t;
  kwe::evalua_regla(text, [](const std::string &name, std::string &value) {
    if (name.empty()) return 95;
    value = name;
    return 0;
  }, t);
  return 0;
}
