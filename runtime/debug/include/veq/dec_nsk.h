// The graph debugger of a running graph program, as the graph interpreter
// calls it.
//
// Least form until the graph control and its debugger are built: no
// debugger is made (dec_nsk_new answers null), so graph programs run
// without stopping before their nodes.
#pragma once

#include <cstdint>

extern "C" {

struct DEC_NSK;

// A debugger for the graph program at code, named by the routine reference
// userData; null when the dialogue has no graph-debug session.
DEC_NSK *dec_nsk_new(const uint8_t *code, const char *userData);
// Stops before node and answers the operator's command: 'd' step, 'f' run
// to the end of the graph level, 'i' and 'k' step into or over a BASIC
// node's lines, 'h' stop debugging, 3 look at the keyboard; any other
// answer asks again.
int dec_nsk_onStep(DEC_NSK *debugger, const uint8_t *node);
// Forwards a window event while the debugger waits: 0.
int dec_nsk_event(DEC_NSK *debugger, void *event);
void dec_nsk_delete(DEC_NSK *debugger);

}  // extern "C"
