// A scripted debugging run without an operator: the window handler started
// on the headless window manager, the line debugger switched on, and the
// developer's keys ("TYPE/VALUE" pairs, comma-separated, e.g. "8/2,13/1,8/15")
// given to the debugger's reads in turn (or the name of a file of them, one
// a line, '#' starting a comment); every stop is printed into out as
// "debugger stops: " and the program line with the statement about to run
// in brackets. Needs the runtime's root record.
#pragma once

#include <cstdio>

extern "C" {

// 0; 1 when the window handler cannot start, 2 for a key that is no pair.
int tdb_scriptStart(const char *keys, FILE *out);
void tdb_scriptEnd(void);

}  // extern "C"
