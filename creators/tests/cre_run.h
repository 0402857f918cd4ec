// Running the built creator programs from a test: what a shell command
// line wrote, and a folder of the test's own for a run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cre {

// What the shell command line wrote on its standard output ("" when it
// could not be started); a redirection in cmd decides about the rest.
inline std::string output(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The folder name below the run folder ($VEQ_RUNDIR, /tmp when unset).
inline std::filesystem::path runFolder(const std::string &name) {
  const char *run = std::getenv("VEQ_RUNDIR");
  return std::filesystem::path(run != nullptr ? run : "/tmp") / name;
}

}  // namespace cre
