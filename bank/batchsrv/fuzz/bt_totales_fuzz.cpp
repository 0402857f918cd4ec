// Fuzz target: a batch file of any bytes walked by the totals services and
// the batch file readers, and field 1 of its first record read by the
// field-1 value reader for every item the totals use.
#include <cstring>

#include "bt_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  bts::reset();
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string path = upffuzz::file(0, bytes);
  const std::size_t slash = path.rfind('/');
  const std::string image =
      upflocal::image({{"PATH_LOTES", path.substr(0, slash + 1)}, {"fichero", path.substr(slash + 1)},
                       {"cadena_buscar", "imp="}, {"num_det", size % 2 ? "ult" : "cab"}});
  for (const char *fn : {"mirar_contable", "sumar_importe", "buscar_cdh", "sumar_importe_cdh", "sumatorio_campos",
                         "lee_lote", "busca_en_detalles"}) {
    upffuzz::reply().clear();
    upffuzz::call({fn, image});
  }
  upffuzz::reply().clear();
  upffuzz::call({"carta_3106", image, std::to_string(size % 7), std::to_string(size % 13)});
  std::string campo(bytes.substr(0, 1024));
  campo.resize(std::strlen(campo.c_str()));
  for (const char *name : {"imp", "ipc", "ccc", "cdh", "lqd", "min", "com", "tst", "xretx", "por", ""}) {
    std::string v;
    if (bts::valor_campo(campo.c_str(), name, v)) bts::importe(v);
  }
  return 0;
}
