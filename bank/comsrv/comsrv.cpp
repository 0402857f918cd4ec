// COMSRV: the multiservice server of the commercial teleprocess. Its start,
// options, log and dispatch are the bank server framework's; this file is
// its service table, its version text and its own front end of the
// send-buffer composition.
#include <string>

#include "veq/upf.h"
#include "veq/upf_svc.h"

namespace {

// "compbuf": key (2), type (3), data buffer (4), optional "ext" (5). The
// number mode of the composition is not set here: it stays as the
// framework keeps it (external unless the framework's own service set it).
int16_t comsrvCompbuf(int argc, char **argv, int, char **) {
  const char *key = nullptr;
  int tipo = 0, external = 0;
  if (compbuf_argumentos(argc, argv, key, tipo, external) != 0) return 4;
  const int n = ComponeBuffer(key, tipo, external);
  std::string text;
  int16_t rc = 0;
  switch (n) {
    case 0: return 0;
    case 1: text = "Error en campos de entrada, mirar en retd.errcode y retd.campomal\n"; rc = 10; break;
    case 2: text = "Un campo obligatorio no se ha incluido, mirar retd.campomal\n"; rc = 15; break;
    case 3: text = UPF_T("Parámetros erróneos, consultar log\n"); rc = 4; break;
    default:
      text = "Error " + std::to_string(n) + UPF_T(" (no soportado) al efectuar composición buffer envío\n");
      rc = 12;
      break;
  }
  upf_pack_retd("mensaje", text.c_str());
  upf_log(1, "compbuf: %s\n", text.c_str());
  return rc;
}

}  // namespace

upf_service upf_services[] = {
    {"", "cargadeftrn", cargadeftrn},
    {"", "inittrnpool", inittrnpool},
    {"", "asigna", asigna},
    {"", "cif_digito_control", cif_digito_control},
    {"", "check_nif", check_nif},
    {"", "desglosa_lista", desglosa_lista},
    {"", "carga_ini", carga_ini},
    {"", "formatea", formatea},
    {"", "descarga_transacciones", descarga_transacciones},
    {"", "desformatea", desformatea},
    {"", "desformatea_siguiente", desformatea_siguiente},
    {"", "dif_fechas", dif_fechas},
    {"", "dif_fechas_aaaa", dif_fechas_aaaa},
    {"", "agenda", agenda},
    {"", "nmpipe", nmpipe},
    {"", "formatea_importe", formatea_importe},
    {"", "tae", tae},
    {"", "log", log_diario},
    {"", "diario", log_diario},
    {"", "initlog", initlog},
    {"", "actualiza_log", actualiza_log},
    {"", "infofich", infofich},
    {"", "mayus", mayus},
    {"", "veq_a_cp850", veq_a_cp850},
    {"", "cp850_a_veq", cp850_a_veq},
    {"", "seleccion_unica", seleccion_unica},
    {"", "compbuf", comsrvCompbuf},
    {"", "cargadic", cargadic},
    {"", "traduce", traduce},
    {"", "traduce_con_info", traduce},
    {"", "traduce_con_denom", traduce},
    {"", "traduce_para_listado", traduce},
    {"", "hexa", hexa},
    {"", "vercal", vercal},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) {
  return UPF_T("COMSRV 1.50 - UPS multiservicio para TP Comercial\nVersión con multisegmento real, y COMPBUF propia\n"
               "Para VEQ 3.1 de 32 bits");
}
