// Fuzz target: the groups, keys and concepts files as any bytes (the
// input is the groups text, a 0x00 byte, the keys text, a 0x00 byte, the
// concepts text), read and loaded as kwe_init loads them; when they load,
// contrap and concept check every key of the files and a few odd values.
#include "kw_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  kwe::reset();
  std::string grupos, rest, claves, conceptos;
  if (!upffuzz::split(data, size, grupos, rest)) return 0;
  if (!upffuzz::split(reinterpret_cast<const uint8_t *>(rest.data()), rest.size(), claves, conceptos)) return 0;
  kwe::cfg().grupos = upffuzz::file(0, grupos);
  kwe::cfg().claves = upffuzz::file(1, claves);
  kwe::cfg().conceptos = upffuzz::file(2, conceptos);
  kwe::inicializa_contrapartidas();
  kwe::inicializa_conceptos();
  std::vector<std::string> lines;
  kwe::lee_lineas(kwe::cfg().claves, lines);
  for (const std::string &l : lines) {
    const std::string key = l.size() >= 8 ? l.substr(0, 3) + l.substr(4, 2) + l.substr(7, 1) : l;
    for (const char *ctp : {"1", "120", "999", "", "1234", "a"}) upffuzz::call({"contrap", key, ctp});
  }
  kwe::lee_lineas(kwe::cfg().conceptos, lines);
  for (const std::string &l : lines) {
    const std::string key = l.size() >= 13 ? l.substr(4, 9) : l;
    for (const char *cpt : {"0", "7", "99", "100", "x"})
      upffuzz::call({"concept", key.substr(0, 3), key.size() > 3 ? key.substr(3) : "", "", "", cpt});
  }
  return 0;
}
