// Protocol test server vequpss: every request answers the server's identity
// and the caller's environment in "stat"; the test named by parameter 1
// then echoes, returns or checks data, sleeps, runs a program, sends a
// signal, loops for ever or ends the server abruptly. Parameter 2 is a
// buffer of the test's items: "veq_return" ("yes": reply before the test),
// "data", "delay" (seconds), "size", "signo" and "pid".
//
// "command" splits "data" at blanks and tabs into an argument vector and
// starts that program without a shell, so nothing in the text is
// interpreted; its standard output comes back (at most 4,096 bytes).
#pragma once

#include "veq/usk.h"

extern "C" {

// Appends "msg" = text and "rc" = code to "stat" and writes a line to the
// standard error.
void uts_Error(const char *text, long code);
void uts_init(int argc, char **argv);
int16_t uts_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"
