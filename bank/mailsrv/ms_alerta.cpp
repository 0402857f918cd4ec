// MAILSRV's alert queues: put, get, anula, and the broadcasts broad and
// nomasters. Each workstation keeps its alerts first in, first out.
#include "ms_int.h"

namespace veq::mailsrv {

int nput(Puesto &p, const std::string &tipo, const std::string &texto) {
  const bool vacia = p.cola.empty();
  try {
    p.cola.push_back(Alerta{tipo, texto});
  } catch (const std::bad_alloc &) {
    upf_log(1, "%s: no hay memoria\n", "nput");
    return 4;
  }
  if (vacia) p.tiempo = ahora();
  return 0;
}

}  // namespace veq::mailsrv

using namespace veq::mailsrv;

namespace {

bool largos(const char *tipo, const char *texto) {
  return std::strlen(tipo) > kMaxTipo || std::strlen(texto) > kMaxTexto;
}

// A copy of the alert to every workstation that `recibe` accepts, in
// table order: 0, or 4 when memory ran out (the copies made stay).
template <typename F>
int16_t difunde(const char *self, const char *tipo, const char *texto, F recibe) {
  for (Puesto &p : mb().puestos) {
    if (!recibe(p)) continue;
    try {
      p.cola.push_back(Alerta{tipo, texto});
      if (p.cola.size() == 1) p.tiempo = ahora();
    } catch (const std::bad_alloc &) {
      upf_log(1, "%s: no hay memoria\n", self);
      return 4;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int16_t ms_put(int argc, char **argv, int, char **) {
  const char *self = "put";
  entra(self);
  if (!cuenta(self, argc, 5)) return sale(self, 2);
  if (largos(argv[3], argv[4])) {
    upf_log(1, UPF_T("%s: Longitud excesiva de parámetro\n"), self);
    return sale(self, 2);
  }
  MS_CERROJO(self);
  auto it = buscapuesto(numero(argv[2]));
  upf_log(1, "Encolando alerta. Tipo='%s',texto='%s'\n", argv[3], argv[4]);
  if (it == mb().puestos.end()) return sale(self, 3);
  return sale(self, static_cast<int16_t>(nput(*it, argv[3], argv[4])));
}

int16_t ms_get(int argc, char **argv, int, char **) {
  const char *self = "get";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  auto it = buscapuesto(numero(argv[2]));
  if (it == mb().puestos.end()) return sale(self, 3);
  it->tiempo = ahora();
  if (it->cola.empty()) return sale(self, 4);
  const Alerta a = std::move(it->cola.front());
  it->cola.pop_front();
  upf_pack_buffer(argv[3], "ALERTA", a.tipo.c_str());
  upf_pack_buffer(argv[3], "TEXTO", a.texto.c_str());
  upf_log(1, "Recogiendo alerta. Tipo='%s',texto='%s'\n", a.tipo.c_str(), a.texto.c_str());
  return sale(self, 0);
}

int16_t ms_anula(int argc, char **argv, int, char **) {
  const char *self = "anula";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  auto it = buscapuesto(numero(argv[2]));
  if (it == mb().puestos.end()) return sale(self, 3);
  it->tiempo = ahora();
  // A tipo longer than any queued one can match nothing.
  const std::string tipo = argv[3];
  if (tipo.size() > kMaxTipo) return sale(self, 0);
  std::erase_if(it->cola, [&](const Alerta &a) { return a.tipo == tipo; });
  return sale(self, 0);
}

int16_t ms_broad(int argc, char **argv, int, char **) {
  const char *self = "broad";
  entra(self);
  if (argc != 4 && argc != 5) {
    upf_log(1, UPF_T("broad: Hay %d parámetros y debieran ser 4 ó 5\n"), argc);
    return sale(self, 2);
  }
  if (largos(argv[2], argv[3])) {
    upf_log(1, "%s", UPF_T("broad: Longitud excesiva de parámetro\n"));
    return sale(self, 2);
  }
  MS_CERROJO(self);
  const bool exclusivo = argc == 5;
  const int32_t tipo = exclusivo ? numero(argv[4]) : 0;
  if (exclusivo) upf_log(4, "Broad exclusivo a puestos del tipo %d\n", tipo);
  return sale(self, difunde(self, argv[2], argv[3],
                            [&](const Puesto &p) { return p.pid != 999 && (!exclusivo || p.tipo_puesto == tipo); }));
}

int16_t ms_nomasters(int argc, char **argv, int, char **) {
  const char *self = "nomasters";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  if (largos(argv[2], argv[3])) {
    upf_log(1, "%s", UPF_T("nomasters: Longitud excesiva de parámetro\n"));
    return sale(self, 2);
  }
  MS_CERROJO(self);
  return sale(self, difunde(self, argv[2], argv[3], [](const Puesto &p) {
                return p.pid != 1 && p.pid != 999 && p.tipo_puesto != 1 && p.tipo_puesto != 2;
              }));
}

}  // extern "C"
