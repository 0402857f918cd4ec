// Binding library: the fatal start-up report and the string splitter that
// every program links.
#pragma once

#include "veq/bind.h"

extern "C" {

// Text build of the error report: writes text and a line feed to standard
// error, flushes it and ends the process with code 3 (the common library's
// fatal report ends with the same code). Programs with windows use the
// window build of veqpm's binding (a message box) instead.
[[noreturn]] void com_perror(const char *text);

// Splits text at any of the separators with the module's common-library
// context: a call with a text starts a new scan, a call with null goes on
// with the last one; each call returns the next token, null at the end.
char *strtoken(char *text, const char *separators);

}  // extern "C"
