// DELAYTMR (libdelaytmr.so): a time-out for VEQ-Basic dialogues. Activar
// arms a timer of the calling process; when its delay has passed without a
// Cancelar, window message 4214 is posted to the given window, with the
// caller's value as first and 0 as second parameter (the runtime turns it
// into dialogue signal 9). One timer per process: a second Activar replaces
// the armed one, which then posts nothing. It stands on the template of the
// small bank libraries (veq/dllkit.h): one registry and one log
// "<TMP>\DELAYTMR.LOG" for all the processes that use it.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// The message posted when the delay has passed.
inline constexpr uint32_t delaytmr_message = 4214;

// window: the window to post to; value: its first parameter; seconds: the
// delay (0 or less posts at once). 0 the timer runs; 1 the timer thread
// could not be started (nothing is armed then).
VEQ_API int32_t Activar(int32_t window, int32_t value, int32_t seconds);
// Disarms the timer: a message not posted yet is never posted. 0, also
// when no timer is armed or its message was posted already.
VEQ_API int32_t Cancelar(void);

}  // extern "C"
