// The window handler's object pool reader and its signal query, as the
// VEQ-Basic interpreter calls them.
//
// Least form until the window handler is built: a read is the plain pool
// command, without the missing-object dialogue (the event subroutine that
// may retry, skip or end the application is not asked).
#pragma once

#include <cstdint>

extern "C" {

struct COM_POOLRQ;

// Runs the pool command on the request: the command's result (0, 20 when the
// object is missing, or another code).
int vth_pool_readObject(int command, COM_POOLRQ *request);
// The pending dialogue signal of the runtime's root record; 0 for none.
int16_t vth_gsig(void);

}  // extern "C"
