// MAILSRV's removal of workstations (baja, bajapid, bajacomp, and the
// central thread's forced removal), the clean-up of a workstation's MCOLA
// entries and flags, and the sign-off.
#include <cstdio>

#include "ms_int.h"

namespace veq::mailsrv {
namespace {

std::string dos(const char *formato, int32_t n) {
  char b[128];
  std::snprintf(b, sizeof b, formato, n);
  return b;
}

bool es_master(const Puesto &p) { return p.tipo_puesto == 1 || p.tipo_puesto == 2; }

void sigoff(const Puesto &p, const char *quien) {
  long sent = 0;
  const int rc = manda(p, "SIGOFF", sent);
  if (rc != 0)
    upf_log(
        2,
        UPF_T("%s: Error %d en DosWrite (o se mandaron %ld de 7 bytes) cuando mandábamos alerta al puesto f%d, l%d\n"),
        quien, rc, sent, p.pid, p.npuesto);
}

}  // namespace

int borrapuestopid(int32_t f) {
  Tabla &t = mb().puestos;
  auto it = buscapuestopid(f);
  if (it == t.end()) return 1;
  const bool guarda = !it->cola.empty() && it->npuesto != 0;
  if (guarda) {
    it->pid = 0;
    it->estado = 8;
    it->listen = 0;
    it->tiempo = it->ultimoaviso = ahora();
  } else {
    it->cola.clear();
  }
  cierra_pipe(*it, "borrapuestopid");
  if (guarda) return 1;
  t.erase(it);
  return 0;
}

void BajaPuestoLogico(int32_t l, std::vector<std::string> &flags) {
  upf_log(1, UPF_T("--->Baja puesto lógico %d\n"), l);
  upf_log(1, "Dando de baja al puesto %d....\n", l);
  for (const char *f : {"estado%02d", "pendiente%02d", "list_off%02d", "lad%02d", "listando%02d", "bloqueo%02d",
                        "x106_%02d", "listabo%02d"})
    borra_mnodo(dos(f, l));
  for (int i = 0; i <= 4; ++i) {
    const std::string n = "a1817" + std::to_string(i);
    auto it = busca_mnodo(n);
    if (it != mb().mcola.end() && numero(it->second.c_str()) == l) {
      upf_log(1, "El puesto estaba actualizando la tabla '%s'. Le quitamos...\n", n.c_str());
      pon_mnodo(n, "0");
    }
  }
  auto g = busca_mnodo("grab_aut");
  if (g != mb().mcola.end() && numero(g->second.c_str()) == l) {
    upf_log(1, "El puesto estaba grabando autorizaciones. Le quitamos...\n");
    pon_mnodo("grab_aut", "0");
  }
  const std::string lp = dos("lis_pto%02d", l);
  auto p = busca_mnodo(lp);
  if (p != mb().mcola.end()) {
    const int32_t n = numero(p->second.c_str());
    borra_mnodo(lp);
    if (n != 0) {
      upf_log(1, "El puesto estaba listando al puesto %d. Le quitamos...\n", n);
      pon_mnodo(dos("bloqueo%02d", n), "0");
    }
  }
  const std::string lg = dos("lis_gen%02d", l);
  auto q = busca_mnodo(lg);
  if (q != mb().mcola.end()) {
    const int32_t n = numero(q->second.c_str());
    borra_mnodo(lg);
    if (n != 0) {
      upf_log(1, "El puesto estaba listando general. Le quitamos...\n");
      dec_mnodo("global_estado");
    }
  }
  if (!flags.empty()) EliminaListaFlags(flags, l);
}

int dar_baja(int32_t f) {
  const char *self = "dar_baja";
  Tabla &t = mb().puestos;
  auto it = buscapuestopid(f);
  if (it == t.end()) {
    upf_log(1, UPF_T("dar_baja: El puesto físico %d no estaba dado de alta\n"), f);
    return 3;
  }
  const int32_t l = it->npuesto;
  std::vector<std::string> flags = std::move(it->flags);
  it->flags.clear();
  borrapuestopid(f);
  if (f == 999) {
    upf_log(1, "Dando de baja a la Taroff....\n");
    for (const char *n : {"poff", "FMT", "diario_taroff"}) borra_mnodo(n);
    if (!flags.empty()) EliminaListaFlags(flags, l);
    return 0;
  }
  if (f == 1) {
    upf_log(1, "Dando de baja al master....\n");
    Tabla quedan;
    while (!t.empty()) {
      Puesto p = std::move(t.front());
      t.pop_front();
      if (es_master(p)) {
        upf_log(1, UPF_T("--->El puesto físico %d, lógico %d, tipo %d se salva de la quema...\n"), p.pid, p.npuesto,
                p.tipo_puesto);
        quedan.push_front(std::move(p));
        continue;
      }
      upf_log(1, UPF_T("--->Baja puesto físico %d, lógico %d\n"), p.pid, p.npuesto);
      BajaPuestoLogico(p.npuesto, p.flags);
      p.cola.clear();
      mata_cisam(p, self);
      cierra_pipe(p, self);
    }
    t = std::move(quedan);
    upf_log(1, "Todos los puestos TPO dados de baja.\n");
    BajaPuestoLogico(l, flags);
    for (const char *n : {"grab_aut", "1000p", "FMP"}) borra_mnodo(n);
    pon_mnodo("FMT", "100");
    for (const char *n :
         {"diario_taroff", "cierre", "a18170", "a18171", "a18173", "a18174", "global_estado", "tipo_bloqueo_global"})
      borra_mnodo(n);
    return 6;
  }
  BajaPuestoLogico(l, flags);
  upf_log(1, "Fin de baja...\n");
  return 0;
}

int Sign_off(int32_t pto) {
  const char *self = "Sign_off";
  Tabla &t = mb().puestos;
  if (pto == 1) {
    upf_log(1, "Estamos en pto=1\n");
    upf_log(1, "Eliminando flags de todos los puestos de Operativo, ....\n");
    for (auto it = t.begin(); it != t.end();) {
      upf_log(1, UPF_T("Nº Puesto...%d.Tipo puesto...%d\n"), it->pid, it->tipo_puesto);
      if (es_master(*it)) {
        upf_log(1, UPF_T("El puesto físico %d, lógico %d, tipo %d no se toca...\n"), it->pid, it->npuesto,
                it->tipo_puesto);
        ++it;
        continue;
      }
      sigoff(*it, self);
      BajaPuestoLogico(it->npuesto, it->flags);
      upf_log(1, UPF_T("Eliminadas flags de puesto físico %d, lógico %d\n"), it->pid, it->npuesto);
      // The monitor has been told; the server's end of its pipe goes with
      // the record, so no event comes later for a pipe of no workstation.
      if (it->hp) mb().pipes.erase(it->hp);
      it = t.erase(it);
    }
    upf_log(1, "Se han eliminado los flags de todos los puestos\n");
    return 0;
  }
  auto it = buscapuestopid(pto);
  if (it == t.end()) {
    upf_log(1, UPF_T("Sign_off: El puesto físico %d no estaba dado de alta\n"), pto);
    return 3;
  }
  sigoff(*it, self);
  upf_log(1, UPF_T("Eliminadas flags de puesto físico %d, lógico %d\n"), it->pid, it->npuesto);
  BajaPuestoLogico(it->npuesto, it->flags);
  return 0;
}

}  // namespace veq::mailsrv

using namespace veq::mailsrv;

extern "C" {

int16_t ms_baja(int argc, char **argv, int, char **) {
  entra("baja");
  if (argc != 3) {
    upf_log(1, "%s", UPF_T("bajacomp: número erróneo de parámetros\n"));
    return sale("baja", 2);
  }
  MS_CERROJO("baja");
  return sale("baja", static_cast<int16_t>(dar_baja(numero(argv[2]))));
}

int16_t ms_sign_off(int argc, char **argv, int, char **) {
  entra("sign_off");
  if (argc != 3) {
    upf_log(1, "%s", UPF_T("Sign_off:número erróneo de parámetros\n"));
    return sale("sign_off", 2);
  }
  MS_CERROJO("sign_off");
  return sale("sign_off", static_cast<int16_t>(Sign_off(numero(argv[2]))));
}

}  // extern "C"
