// The options every program answers before any of its work: its usage (or
// manual page) and the ident line of the build. Part of the ident record's
// library, so that every program can use it, also those below the binding
// library.
#pragma once

extern "C" {

enum VeqUsageOpt { VEQ_USAGE_NONE = 0, VEQ_USAGE_HELP = 1, VEQ_USAGE_DATE = 2 };

// What an argument asks for: "-help", "--help", "-info" and "-?" the usage,
// "-date" the ident line; anything else (also null) none.
int veq_usageOpt(const char *arg);

// Prints each text on a line of its own (a text may hold several lines),
// then the ident line "<name> VEQ Linux 4.1 ..." and an empty line, on
// standard output, and flushes it.
void veq_usagePrint(const char *const *texts, const char *name);

// A usage error: prints the texts on standard error and returns code (the
// program's exit code for a bad command line).
int veq_usageFail(const char *const *texts, int code);

// Tells on standard error that the program waits for keys on the headless
// back end, where none come, and that SIGTERM or Ctrl+C ends it.
void veq_waitNotice(const char *name);

// When the program's first argument asks for the usage or the ident line,
// prints it (texts and the ident line, or the ident line alone) and returns
// 1: the program then ends with 0 without doing any of its work. Else 0.
int veq_usage(int argc, char *const *argv, const char *const *texts, const char *name);

}  // extern "C"
