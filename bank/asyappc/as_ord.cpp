// ASYAPPC's ordinal table (part of its interface); every export is also
// exported by name.
#include <cstdint>

#include "veq/asyappc.h"
#include "veq/kernel/module.h"

extern "C" {
VEQ_API int UserVerbose(int);
VEQ_API void ChangeVerbose(int, int);
VEQ_API int IndiceUsuario(void);
VEQ_API int UsuariosActivos(void);
VEQ_API int UserPid(int);
VEQ_API const char *SignOnTime(int);

#define AS_FN(n, f) {n, reinterpret_cast<void *>(&f)}
VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    AS_FN(1, UserVerbose),      AS_FN(2, ChangeVerbose), AS_FN(3, IndiceUsuario),
    AS_FN(4, as_HANDLE_delete), AS_FN(5, UsuariosActivos), AS_FN(6, as_CONV_tpEnding),
    AS_FN(7, as_CONV_allocate), AS_FN(8, UserPid),       AS_FN(9, SignOnTime),
    {0, nullptr},
};
}  // extern "C"
