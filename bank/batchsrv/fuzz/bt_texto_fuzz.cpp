// Fuzz target: the text form taken apart. The input is the mode, a 0x00
// byte, the LOTE_TOT text, a 0x00 byte and the fill list; the fill list
// also goes to carga_fillst_lotes, and the record's pairs are mounted back.
#include "bt_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  static bool once = (bts::reset(), true);
  (void)once;
  std::string modo, rest, lote, fillst;
  if (!upffuzz::split(data, size, modo, rest)) return 0;
  if (!upffuzz::split(reinterpret_cast<const uint8_t *>(rest.data()), rest.size(), lote, fillst)) lote = rest;
  upffuzz::call({"desmonta_buffer_ascii", upflocal::image({{"LOTE_TOT", lote}, {"fillst", fillst}}), modo});
  upffuzz::reply().clear();
  upffuzz::call({"carga_fillst_lotes", fillst});
  std::vector<std::pair<std::string, std::string>> items;
  for (const std::string &piece : bts::trozos(lote, '&')) {
    std::string name, value;
    upf_split(piece, '=', name, value);
    items.emplace_back(name, value);
  }
  bts::monta(items);
  return 0;
}
