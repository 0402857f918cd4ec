// A module for the loader tests: plain and underscored exports, an ordinal
// table, and a veq_module_init that counts its calls (or refuses the load
// when built with KN_REFUSE).
#include "veq/api.h"
#include "veq/kernel/module.h"

namespace {
int g_inits = 0;
}

extern "C" {

VEQ_API int kn_probe(void) { return 42; }
VEQ_API int _kn_hidden_name(void) { return 7; }
VEQ_API int kn_init_count(void) { return g_inits; }

VEQ_API int veq_module_init(void) {
  ++g_inits;
#ifdef KN_REFUSE
  return 3;
#else
  return 0;
#endif
}

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    {1, reinterpret_cast<void *>(&kn_probe)},
    {5, reinterpret_cast<void *>(&_kn_hidden_name)},
    {0, nullptr},
};
}
