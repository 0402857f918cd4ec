// BATCHSRV, the batch server: its service table, version text, start entry
// (the paths under VEQ_INDIV) and lote_close, and the small helpers that
// every service module uses to read its request.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "bt_int.h"
#include "upf_int.h"
#include "veq/bind_env.h"

upf_service upf_services[] = {
    {"", "ups_init", bts::lote_init},
    {"", "monta_buffer_ascii", bts::monta_buffer_ascii},
    {"", "desmonta_buffer_ascii", bts::desmonta_buffer_ascii},
    {"", "busca_lote_sus_des", bts::busca_lote_sus_des},
    {"", "mira_lote_sus_des", bts::mira_lote_sus_des},
    {"", "busca_lote_1001", bts::busca_lote_1001},
    {"", "act_ind_lote", bts::act_ind_lote},
    {"", "act_lote", bts::act_lote},
    {"", "lee_lote", bts::lee_lote},
    {"", "anula_detalle", bts::anula_detalle},
    {"", "carga_fillst_lotes", bts::carga_fillst_lotes},
    {"", "lote_close", bts::lote_close},
    {"", "mirar_contable", bts::mirar_contable},
    {"", "sumar_importe", bts::sumar_importe},
    {"", "buscar_cdh", bts::buscar_cdh},
    {"", "sumar_importe_cdh", bts::sumar_importe_cdh},
    {"", "prim_act", bts::prim_act},
    {"", "sumatorio_campos", bts::sumatorio_campos},
    {"", "carta_3106", bts::carta_3106},
    {"", "busca_en_detalles", bts::busca_en_detalles},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return UPF_T("BATCHSRV.20 - UPS de gestión de lotes\nPara VEQ 3.1 32 bits"); }

namespace bts {

state &st() {
  static state s;
  return s;
}

void reset() {
  st() = state{};
  upf_set_fichero_puesto("");
  texto_reset();
  indice_reset();
}

const char *param_buffer(int argc, char **argv, int index) {
  if (index >= argc || !argv || !argv[index] || !veq::upf::is_image(argv[index])) return nullptr;
  return argv[index];
}

std::string param_text(int argc, char **argv, int index) {
  if (index >= argc || !argv || !argv[index] || veq::upf::is_image(argv[index])) return {};
  return argv[index];
}

int item(const char *buffer, const char *name, std::string &out) {
  out.clear();
  if (!buffer) return 90;
  return upf_unpack_item(buffer, name, out);
}

int entero(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

std::FILE *abre(const std::string &path, const char *mode) {
  return std::fopen(veq::upf::map_path(path).c_str(), mode);
}

// Start: VEQ_INDIV (of any length, one trailing '\' off) names the
// directory of the workstation record.
int16_t lote_init(int, char **, int, char **) {
  const char *indiv = veq_getenv("VEQ_INDIV");
  if (!indiv) {
    upf_log(1, " UPS-INIT >> Variable de entorno VEQ_INDIV no encontrada\n");
    return -1;
  }
  std::string dir = indiv;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  st().puesto = dir + "\\FICHEROS\\PUESTO";
  st().ind_lot = dir + "\\FICHEROS\\IND_LOT";
  upf_set_fichero_puesto(st().puesto);
  upf_log(4, " UPS-INIT >> %s    %s\n", st().puesto.c_str(), st().ind_lot.c_str());
  return 0;
}

// An ordinary service: its result is the number of request parameters.
int16_t lote_close(int argc, char **, int, char **) { return static_cast<int16_t>(argc); }

}  // namespace bts
