// The service table of MAILSRV, the branch mailbox, in the order of its
// services, and its identification text. The central thread stops when the
// server ends.
#include "ms_int.h"

namespace {

void fin_servidor() { veq::mailsrv::StopServer(); }

int16_t ms_arranque(int argc, char **argv, int pargc, char **pargv) {
  veq_RegKill(fin_servidor);
  return ms_init(argc, argv, pargc, pargv);
}

}  // namespace

upf_service upf_services[] = {
    {"", "broad", ms_broad},
    {"", "nomasters", ms_nomasters},
    {"", "put", ms_put},
    {"", "get", ms_get},
    {"", "pestado", ms_pestado},
    {"", "estado", ms_estado},
    {"", "alta", ms_alta},
    {"", "baja", ms_baja},
    {"", "who", ms_who},
    {"", "listen", ms_listen},
    {"", "pestadopid", ms_pestadopid},
    {"", "estadopid", ms_estadopid},
    {"", "bajapid", ms_baja},
    {"", "whopid", ms_whopid},
    {"", "cisampid", ms_cisampid},
    {"", "clear", ms_clear},
    {"", "ars", ms_ars},
    {"", "anula", ms_anula},
    {"", "read", ms_read},
    {"", "lee_cortado", ms_lee_cortado},
    {"", "write", ms_write},
    {"", "delete", ms_delete},
    {"", "test", ms_test},
    {"", "purge", ms_purge},
    {"", "ups_init", ms_arranque},
    {"", "bajacomp", ms_baja},
    {"", "sign_off", ms_sign_off},
    {"", "alarma_init", ms_alarma_init},
    {"", "alarma_test", ms_alarma_test},
    {"", "alarma", ms_alarma},
    {"", "alarma_close", ms_alarma_close},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) {
  return UPF_T("MAILSRV.20 - UPS de mensajería para TP Operativo\ncon alarma silenciosa\nPara VEQ 3.1 de 32 bits");
}
