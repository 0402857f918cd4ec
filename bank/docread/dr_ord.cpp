// DOCREAD's ordinal table; every export also has its name, by which the
// cheque-reader server binds it.
#include "dr_int.h"
#include "veq/kernel/module.h"

#define DR_FN(n, f) {n, reinterpret_cast<void *>(&f)}

extern "C" {

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    DR_FN(1, OCRBACK),  DR_FN(2, OCROPEN),  DR_FN(3, OCREJECT),
    DR_FN(4, OCRENDOSA), DR_FN(5, OCRRESET), DR_FN(6, OCRSTATUS),
    DR_FN(7, OCRREAD),  DR_FN(8, OCRCLOSE), DR_FN(9, OCRERROR),
    {0, nullptr},
};

}  // extern "C"
