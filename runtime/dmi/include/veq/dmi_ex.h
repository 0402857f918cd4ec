// The external-program step's builders: the argument vector, the
// environment and the redirections of the program it starts. A program is
// never started through a command line: each parameter is an argument of
// its own, and a command file runs as /bin/sh with the file and each
// parameter as arguments, so nothing in a parameter can change what runs.
#pragma once

#include <string>
#include <vector>

namespace dmi {

// A redirection of the started program: its descriptor 0, 1 or 2 from the
// file (appended to, or replaced, for 1 and 2).
struct ExRedir {
  int fd = 1;
  std::string file;
  bool append = false;
};

// The redirections of an "re" text, left to right: ">>" and ">" the
// standard output, the same after a "2" that stands alone (at the start,
// after a blank or a comma) the standard error, "<" the standard input;
// blanks before the file name are skipped and the name ends at a blank or
// a comma. An operator without a file name is left out.
std::vector<ExRedir> exRedirections(const std::string &re);

// The environment: VEQ_MODE and VEQ_SYNCH for a background ("background",
// "batch") or foreground ("foreground", "asynch") start; the entries of
// "ev" (comma-separated "name=value"; an entry without '=' or without a
// name is left out); then every entry of `own` except VEQ_MODE and the
// names that "ev" sets.
std::vector<std::string> exEnvironment(bool background, const std::string &ev, const std::vector<std::string> &own);

// The arguments of another runtime started for the words of its parameters
// (split at blanks): words beginning with "-E" are extra arguments (without
// "-E"), the first other word beginning with '-' gives the option letters,
// the first plain word the start directory, the second the start model,
// the third the soft-key set (prefixed by the directory and '.' when it has
// no '.'). Appends "VEQ_OPT=<letters>ds", "VEQ_SDIR=...", "VEQ_SMOD=...",
// "VEQ_PMSK=...", the extra arguments and "-end" to argv.
void exRuntimeArgs(const std::vector<std::string> &words, std::vector<std::string> *argv);

// The parameter words: the parameters split at blanks (empty words
// dropped).
std::vector<std::string> exWords(const std::vector<std::string> &params);

}  // namespace dmi
