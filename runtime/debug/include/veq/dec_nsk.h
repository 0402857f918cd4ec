// The graph debugger of a running graph program, as the graph interpreter
// calls it: the debugger sessions' library (veqdecp2, veq/dec.h), within
// the session that the window handler opens with its windows and keeps in
// the root record (decSession). Without a session no debugger is made, so
// graph programs run without stopping before their nodes.
//
// dec_nsk_onStep answers a command byte: 'd' step, 'f' run to the end of
// the graph level, 'i' and 'k' step into or over a BASIC node's lines, 'h'
// stop debugging, 3 look at the keyboard; any other answer asks again.
#pragma once

#include "veq/dec.h"

typedef dec_nsk_Adm DEC_NSK;
