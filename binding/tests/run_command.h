// Runs a shell command line for the tests of the staged deliverables and
// keeps its exit code and what it wrote on both outputs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace stagetest {

struct Outcome {
  int code = -1;  // exit code; -1 when it did not end by itself
  std::string out;
};

// The command's paths are the build's own; it is run by the shell.
inline Outcome run(const std::string &command) {
  Outcome r;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

}  // namespace stagetest
