// Fuzz target: a batch-state index of any bytes read by every index
// service (the first byte picks the transaction and the mode), the
// workstation record beside it. No request names a workstation, so no
// mailbox is called.
#include "bt_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  bts::reset();
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  const char *modos[] = {"ENTRAR", "ANADIR", "CORREGIR", ""};
  const std::string modo = modos[data[0] & 3];
  const std::string transa = bytes.substr(0, std::min<std::size_t>(bytes.size(), data[0] >> 5));
  const std::string path = upffuzz::file(0, bytes);
  upf_set_fichero_puesto(upffuzz::file(1, "200123407OFICINA CENTRAL               100698ABC12300129980003N120000000000\n"));
  bts::indice t;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    bts::lee_indice(f, t);
    for (const bts::entrada &e : t) bts::entrada_de(bts::entrada_bytes(e).data());
    std::fclose(f);
  }
  const std::string n = std::to_string(static_cast<int>(data[0]) - 100);
  upffuzz::call({"busca_lote_1001", path});
  upffuzz::call({"mira_lote_sus_des", upflocal::image({{"PATH_LOTE_ESTADOS", path}, {"lote_inc", n}})});
  upffuzz::call({"busca_lote_sus_des",
                 upflocal::image({{"PATH_LOTE_ESTADOS", path}, {"transa", transa}, {"lote_inc", n}, {"modolote", modo}})});
  upffuzz::call({"act_ind_lote", upflocal::image({{"PATH_LOTE_ESTADOS", path}, {"transa", transa}, {"lote_inc", n},
                                                  {"estado", std::to_string(data[0] & 3)}, {"swcan", "cab"}})});
  upffuzz::call({"prim_act", upflocal::image({{"PATH_LOTE_ESTADOS", path}})});
  return 0;
}
