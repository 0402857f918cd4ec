// monta_buffer_ascii, desmonta_buffer_ascii and carga_fillst_lotes: the
// text form of a buffer, name=value pairs each followed by '&'. A pair's
// name is the text before its first '=', its value the rest; empty pieces
// (separators in a row, the final '&') give no pair. Texts and pairs are
// taken whole, of any length and number.
#include <cctype>

#include "bt_int.h"

namespace bts {
namespace {

// The target of unmounting: set by the first pair in the modes "det" and
// "cab", kept from one call to the next (empty before the first).
std::string &destino() {
  static std::string d;
  return d;
}

bool empieza(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Appends name=value to a result buffer; a pair without a name makes no
// item (none can be named by nothing).
void guarda(const char *buffer, const std::string &name, const std::string &value, const char *pre) {
  if (name.empty()) {
    upf_log(1, "%s par sin nombre: '=%s'\n", pre, value.c_str());
    return;
  }
  upf_pack_buffer(buffer, name.c_str(), value.c_str());
}

}  // namespace

void texto_reset() { destino().clear(); }

std::vector<std::string> trozos(const std::string &text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool se_salta(const std::string &pair) {
  for (const char *p : {"key1", "key2", "key3", "key4", "pathname", "size", "esize"})
    if (empieza(pair, p)) return true;
  if (pair.size() >= 2 && pair[0] == 'i' && std::isdigit(static_cast<unsigned char>(pair[1]))) return true;
  if (!pair.empty() && pair[0] == '#') {
    for (const char *p : {"#clave_imp_tot", "#cajas", "#auto", "#grupo"})
      if (empieza(pair, p)) return false;
    return true;
  }
  return false;
}

std::string monta(const std::vector<std::pair<std::string, std::string>> &items) {
  std::string text;
  for (const auto &[name, value] : items) {
    const std::string pair = name + "=" + value;
    if (!se_salta(pair)) text += pair + "&";
  }
  return text;
}

int16_t monta_buffer_ascii(int argc, char **argv, int, char **) {
  const std::string name = param_text(argc, argv, 3);
  if (argc != 4 || name.empty()) {
    upf_log(1, "Monta Buffer: Error en parametros\n");
    return 10;
  }
  std::vector<std::pair<std::string, std::string>> items;
  if (const char *b = param_buffer(argc, argv, 2)) upf_unpack_list(b, items);
  const std::string text = monta(items);
  upf_log(4, "Monta Buffer: %s='%s'\n", name.c_str(), text.c_str());
  upf_pack_buffer("lotes", name.c_str(), text.c_str());
  return 0;
}

int16_t desmonta_buffer_ascii(int argc, char **argv, int, char **) {
  const char *pre = "Desmonta Buffer:";
  if (argc != 4) {
    upf_log(1, "Desmonta Buffer: Falta la el buffer \n");
    return 10;
  }
  const std::string modo = param_text(argc, argv, 3);
  const char *buffer = param_buffer(argc, argv, 2);
  std::string lote;
  if (item(buffer, "LOTE_TOT", lote) != 0) {
    upf_log(1, "Desmonta Buffer: Falta la variable LOTE_TOT \n");
    return 10;
  }
  upf_log(4, "%s modo='%s' LOTE_TOT='%s'\n", pre, modo.c_str(), lote.c_str());
  // A piece after the first that begins with a blank marks a damaged
  // record: it goes, and the kept piece before it with it.
  const std::vector<std::string> piezas = trozos(lote, '&');
  std::vector<std::string> buenas;
  for (std::size_t i = 0; i < piezas.size(); ++i) {
    if (i > 0 && piezas[i][0] == ' ') {
      upf_log(1, "Esta mal el fichero\n");
      if (!buenas.empty()) buenas.pop_back();
      continue;
    }
    buenas.push_back(piezas[i]);
  }
  for (std::size_t k = 0; k < buenas.size(); ++k) {
    std::string name, value;
    if (upf_split(buenas[k], '=', name, value) != 0) {
      upf_log(1, "%s", UPF_T("Desmonta Buffer: 1º Error partiendo buffer \n"));
      continue;
    }
    if (k == 0 && modo == "det") {
      destino() = "buf_lot";
      upf_pack_buffer("lotes", "ultimo_detalle", value.c_str());
      continue;
    }
    if (k == 0 && modo == "cab") destino() = "buf_cab";
    if (destino().empty()) {
      upf_log(1, "%s sin buffer de destino: se descarta '%s'\n", pre, buenas[k].c_str());
      continue;
    }
    guarda(destino().c_str(), name, value, pre);
  }
  std::string fillst;
  item(buffer, "fillst", fillst);
  if (fillst.empty() || destino() != "buf_cab") return 0;
  const std::vector<std::string> lista = trozos(fillst, '&');
  for (std::size_t k = 0; k < lista.size(); ++k) {
    std::string name, value;
    if (upf_split(lista[k], '=', name, value) != 0) {
      upf_log(1, "%s", k == 0 ? UPF_T("Desmonta Buffer: 2º Error partiendo buffer \n")
                        : UPF_T("Desmonta Buffer: 3º Error partiendo buffer \n"));
      continue;
    }
    guarda("fillst", name, value, pre);
  }
  return 0;
}

int16_t carga_fillst_lotes(int argc, char **argv, int, char **) {
  if (argc != 3) {
    upf_log(1, "Carga Fillst: Error parametros\n");
    return 10;
  }
  const std::string text = param_text(argc, argv, 2);
  upf_log(4, "Carga Fillst: '%s'\n", text.c_str());
  for (const std::string &piece : trozos(text, '&')) {
    std::string name, value;
    if (upf_split(piece, '=', name, value) != 0) {
      upf_log(1, "CARGA FILLST LOTES ERROR CAMPO Strchr->%s\n", piece.c_str());
      continue;
    }
    if (empieza(name, "obs")) continue;
    guarda("fillst", name, value, "Carga Fillst:");
  }
  return 0;
}

}  // namespace bts
