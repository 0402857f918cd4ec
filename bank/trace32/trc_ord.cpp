// The ordinals of TRACE32's exports.
#include "trc_int.h"
#include "veq/kernel/module.h"

#define ORD(n, f) {n, reinterpret_cast<void *>(&f)}

TRC_API const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    ORD(1, Diagnostics),      ORD(2, TRC_incLevel),   ORD(3, UserVerbose),  ORD(4, TRC_setLevel),
    ORD(5, ActiveUsers),      ORD(6, TIME_current),   ORD(7, ChangeVerbose), ORD(8, TRC_levelAddr),
    ORD(9, TRC_tp),           ORD(10, TIME_currentStr), ORD(11, UserPid),   ORD(12, TRC_lock),
    ORD(13, TRC_init),        ORD(14, TIME_str),      ORD(15, UserIndex),   ORD(16, TRC_getpid),
    ORD(17, TRC_printf),      ORD(18, TRC_unlock),    ORD(19, SignOnTime),  {0, nullptr},
};

#undef ORD
