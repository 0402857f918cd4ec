// upfbare: a bank server whose table has no reserved entry, only
// "consulta" (see upf_testsrv.h).
#include "upf_testsrv.h"

upf_service upf_services[] = {
    {"", "consulta", upf_test_consulta},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "UPFBARE 1.0"; }
