// upfsrv: the test server of the bank server framework. Its table lists
//   the six services of the host-message engine (cargadeftrn, inittrnpool,
//                    descarga_transacciones, formatea, desformatea,
//                    desformatea_siguiente)
//   two "ups_init"   the first parses the arguments again with upf_getopt
//                    and fails with 7 on an option of its own, -F; the
//                    second logs "upfsrv: ups_init 2" (level 1)
//   "ups_close"      logs "upfsrv: ups_close" (level 1)
//   "ups_func"       the catch-all: item "func" = the function name, 3
//   "ups_verbose"    item "verbose" = the level now in force
//   "consulta"       packs its arguments (see upf_testsrv.h), 0; "form"
//                    is the same handler
//   "leecfg" path key  lee_cfg into "CONSTAN"; its code
//   "compbuf_init", "compbuf"  the framework's send-buffer composition
#include <cstring>

#include "upf_testsrv.h"
#include "veq/upf.h"
#include "veq/upf_svc.h"

namespace {

int16_t init1(int argc, char **argv, int, char **) {
  for (int c; (c = upf_getopt(argc, argv, "xVsc:l:L:v:y:F")) != -1;)
    if (c == 'F') return 7;
  return 0;
}

int16_t init2(int, char **, int, char **) {
  upf_log(1, "upfsrv: ups_init 2\n");
  return 0;
}

int16_t closeEntry(int, char **, int, char **) {
  upf_log(1, "upfsrv: ups_close\n");
  return 0;
}

int16_t catchAll(int argc, char **argv, int, char **) {
  upf_pack_item(argc > 1 && argv[1] ? argv[1] : "", "func");
  return 3;
}

int16_t verbose(int, char **, int, char **) {
  upf_pack_item(std::to_string(upf_trace_level).c_str(), "verbose");
  return 0;
}

int16_t leecfg(int argc, char **, int, char **) {
  const char *path = argc == 4 ? upf_get_string(2) : nullptr;
  const char *key = argc == 4 ? upf_get_string(3) : nullptr;
  if (!path || !key) return 4;
  return static_cast<int16_t>(lee_cfg(path, key, nullptr));
}

}  // namespace

upf_service upf_services[] = {
    {"", "ups_init", init1},
    {"", "cargadeftrn", cargadeftrn},
    {"", "inittrnpool", inittrnpool},
    {"", "descarga_transacciones", descarga_transacciones},
    {"", "formatea", formatea},
    {"", "desformatea", desformatea},
    {"", "desformatea_siguiente", desformatea_siguiente},
    {"", "ups_init", init2},
    {"", "ups_close", closeEntry},
    {"", "ups_func", catchAll},
    {"", "ups_verbose", verbose},
    {"", "consulta", upf_test_consulta},
    {"", "form", upf_test_consulta},
    {"", "leecfg", leecfg},
    {"", "compbuf_init", compbuf_init},
    {"", "compbuf", compbuf},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "UPFSRV 1.0 - servidor de prueba del marco UPF"; }
