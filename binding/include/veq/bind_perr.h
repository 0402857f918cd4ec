// Binding library: the fatal start-up report and the string splitter that
// every program links.
#pragma once

#include "veq/bind.h"

extern "C" {

// The error report, in two builds of the same name. Text build (veqbind):
// writes text and a line feed to standard error, flushes it and ends the
// process with code 3 (the common library's fatal report ends with the same
// code); it never returns. Window build (veqbindwin, linked ahead of
// veqbind by programs with windows): shows text in a message box on the
// desktop with an OK button and no icon, titled with the first word of the
// program's command line ("VEQ" when there is none), and returns the box's
// answer (MBID_OK); the program goes on. When the process writes boxes as
// text (com_boxtext), the box is the line "<title>: <text>" on standard
// error.
int com_perror(const char *text);

// Splits text at any of the separators with the module's common-library
// context: a call with a text starts a new scan, a call with null goes on
// with the last one; each call returns the next token, null at the end.
char *strtoken(char *text, const char *separators);

}  // extern "C"
