// The ordinals of SCLUA32's exports.
#include "sl_int.h"
#include "veq/kernel/module.h"

#define ORD(n, f) {n, reinterpret_cast<void *>(&f)}

SL_API uint16_t SC_CONTROL(uint32_t, int32_t, void **);
SL_API uint16_t SC_SESS_INIT(uint32_t *, int32_t);
SL_API void SC_ERR_MESS(uint16_t, uint32_t, char *, char *);
SL_API uint16_t SC_SET(uint32_t, int32_t, void **);
SL_API uint16_t SC_ASC2EB(void *, void *, int32_t, uint32_t *);
SL_API uint16_t SC_SEND(uint32_t, int32_t, void *, int32_t, uint32_t *);
SL_API uint16_t SC_EB2ASC(void *, void *, int32_t, uint32_t *);
SL_API uint16_t SC_OPEN(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *);
SL_API uint16_t SC_CLOSE(uint32_t *, int32_t, uint32_t *);
SL_API uint16_t SC_RECEIVE(uint32_t, void *, int32_t *, int32_t, uint32_t *);

SL_API const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    ORD(1, SC_CONTROL), ORD(2, SC_SESS_INIT), ORD(3, SC_ERR_MESS), ORD(4, SC_SET),  ORD(5, SC_ASC2EB),
    ORD(6, SC_SEND),    ORD(7, SC_EB2ASC),    ORD(8, SC_OPEN),     ORD(9, SC_CLOSE), ORD(10, SC_RECEIVE),
    {0, nullptr},
};

#undef ORD
