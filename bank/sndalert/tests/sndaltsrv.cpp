// sndaltsrv: a test server for SNDALERT that knows no workstation (put
// answers 3) and cannot register one (alta answers 3).
#include "veq/upf.h"

namespace {

int16_t tres(int, char **, int, char **) { return 3; }

}  // namespace

upf_service upf_services[] = {
    {"", "put", tres},
    {"", "alta", tres},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "SNDALTSRV 1.0"; }
