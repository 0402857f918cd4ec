// KWEUPS2: the second multiservice server of the operative teleprocess.
// Its start, options, log and dispatch are the bank server framework's;
// this file is its service table, its version text and its "asigna". The
// table has no reserved entries: nothing loads at start, every service
// works from its parameters alone, and a name not listed answers 1.
#include "k2_int.h"
#include "upf_int.h"
#include "veq/upf_svc.h"

upf_service upf_services[] = {
    {"", "asigna", kw2::asigna},
    {"", "FormateaCampos", kw2::FormateaCampos},
    {"", "divisa", kw2::divisa},
    {"", "TextoAyuda", kw2::TextoAyuda},
    {"", "MoverListaAyuda", kw2::MoverListaAyuda},
    {"", "check_nif", check_nif},
    {"", "cla_autoriz", kw2::cla_autoriz},
    {"", "Leer_msg", kw2::Leer_msg},
    {"", "caracter_no_imprimible", kw2::caracter_no_imprimible},
    {"", "diario_on", kw2::diario_on},
    {"", "quitar_caracter", kw2::quitar_caracter},
    {"", "campos", kw2::campos},
    {"", "limpia", kw2::limpia},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "KWEUPS2 - UPS multiservicio para TP Operativo (2)\nPara VEQ 3.1 de 32 bits"; }

namespace kw2 {

// The framework's "asigna" without the limits of the list: any number of
// assignments, names and values of any length; only a syntax error is
// reported.
int16_t asigna(int argc, char **argv, int, char **) {
  const bool counted =
      argc == 4 || (argc == 5 && !veq::upf::is_image(argv[4]) && std::string(argv[4]) == "limpia");
  const char *list = counted ? upf_get_string(2) : nullptr;
  const char *buffer = list ? upf_get_string(3) : nullptr;
  if (!buffer) {
    veq::upf::report("asigna", UPF_T("Parámetros erróneos"));
    return 4;
  }
  return static_cast<int16_t>(metecampos(list, buffer, argc == 5, false));
}

}  // namespace kw2
