// A stand-in distributor for the bridge's tests: the registration answers
// handle 5, the bridge's own query names the unattended request 77, every
// PETICION_crear answers 5; each call is written to the file named by
// RQFIVE_FILE. PETICION_modificar and MGP_consultar are missing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void record(const char *what, unsigned long n) {
  if (const char *path = std::getenv("RQFIVE_FILE"))
    if (std::FILE *f = std::fopen(path, "a")) {
      std::fprintf(f, "%s %lu\n", what, n);
      std::fclose(f);
    }
}

}  // namespace

#define RQ_EXPORT extern "C" __attribute__((visibility("default")))

RQ_EXPORT int32_t APLICACION_crear(const char *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint32_t, int32_t, uint32_t *app) {
  *app = 5;
  record("crear_app", 5);
  return 0;
}

RQ_EXPORT int32_t APLICACION_consultar(uint32_t app, char *name, uint32_t *, uint32_t *unattended, uint32_t *pending,
                                       uint32_t *) {
  std::strcpy(name, "TELE");
  *unattended = 77;
  *pending = 0;
  record("consultar", app);
  return 0;
}

RQ_EXPORT int32_t APLICACION_borrar(uint32_t app) {
  record("borrar_app", app);
  return 0;
}

RQ_EXPORT int32_t PETICION_crear(const char *, uint32_t client, const char *, const char *, char *, uint32_t *req) {
  *req = 0;
  record("crear", client);
  return 5;
}

RQ_EXPORT int32_t PETICION_consultar(uint32_t, char *, uint32_t *, uint32_t *, uint32_t *, uint32_t *, char *,
                                     char *) {
  return 1;
}

RQ_EXPORT int32_t PETICION_borrar(uint32_t req) {
  record("borrar", req);
  return 0;
}
