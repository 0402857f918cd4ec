// The dump of the definitions in the log (verbose level 2), written after a
// definition file has been read: each transaction with its send and receive
// parts, blocks indented by five blanks per branch depth.
#include "upf_int.h"

namespace veq::upf {
namespace {

void dumpChain(const Cadena &chain, const std::string &indent) {
  for (const auto &b : chain) {
    upf_log(2, "%s___Repeticiones: %d a partir de %d, cerosrompen=%d\n", indent.c_str(), b->repeticiones, b->posicion,
            b->cerosrompen);
    if (!b->etiqueta.empty()) upf_log(2, "%sEtiqueta:'%s'\n", indent.c_str(), b->etiqueta.c_str());
    for (const Campo &f : b->campos)
      upf_log(2, "%s|     '%s': %d : %d\n", indent.c_str(), f.nombre.c_str(), f.posicion, f.longitud);
    upf_log(2, "%s|_______________________\n", indent.c_str());
    if (!b->alternativas.empty()) {
      upf_log(2, "%s___ El bloque tiene hijos, a saber:\n", indent.c_str());
      for (const Cadena &alt : b->alternativas) dumpChain(alt, indent + "     ");
    }
  }
}

}  // namespace

void dump_definitions() {
  if (upf_trace_level < 2) return;
  for (const auto &t : eng().pool) {
    upf_log(2, UPF_T("Transacción '%s': envío %d, recepción %d, separ_antiguo=%d, indexado=%d\n"), t->nombre.c_str(),
            t->longitud_envio, t->longitud_recepcion, t->separ_antiguo, t->indexado);
    upf_log(2, "%s", UPF_T("Envío:\n"));
    dumpChain(t->envio, "");
    upf_log(2, "%s", UPF_T("Recepción:\n"));
    dumpChain(t->recepcion, "");
  }
}

}  // namespace veq::upf
