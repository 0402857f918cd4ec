// ASYAPPC (libasyappc.so): three operations of SCAPPC32's conversation
// library with a time limit for VEQ-Basic programs, each on a thread of its
// own, so a partner or node that never answers does not hang the caller.
// It stands on the template of the small bank libraries (veq/dllkit.h): the
// registry exports and one log per process, "<TMP>\ASYAPPC.LOG" for user 1
// and "<TMP>\ASYAPPC.<nnn>" for the others.
//
// Results: 0 the wait succeeded (the APPC outcome is in the status); 1 the
// thread or its event could not be made, or the handle is not a live
// object of the right type; 2 the wait failed or timed out; 3 (allocation)
// an earlier allocation thread still runs. A time-out of -1 waits without
// limit.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

VEQ_API int32_t as_CONV_allocate(uint32_t *conv, const char *lu_name, const char *app_name, uint32_t *status,
                                 int32_t timeout_ms);
VEQ_API int32_t as_CONV_tpEnding(uint32_t conv, uint32_t *status, int32_t timeout_ms);
VEQ_API int32_t as_HANDLE_delete(uint32_t handle, int32_t timeout_ms);

// Test hook: the pause of the allocation thread before it allocates
// (1,000 ms; tests shorten it).
VEQ_API void asyappc_set_pause(int32_t ms);

}  // extern "C"
