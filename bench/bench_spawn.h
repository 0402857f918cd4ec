// Benchmarks that start staged programs: the staged program folder next to
// the benchmark's build directory, and a program started with this
// process's environment plus some entries.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

namespace benchspawn {

// The folder of the running benchmark program, with a closing '/'.
inline std::string selfDir() {
  char buf[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string self = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("./x");
  return self.substr(0, self.rfind('/') + 1);
}

// "<build>/stage/bin/" for a benchmark in "<build>/bench".
inline std::string stageBin() { return selfDir() + "../stage/bin/"; }

// args[0] is the program's path; -1 when it cannot be started. `quiet`
// sends its standard output to /dev/null.
inline pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv,
                   bool quiet = false) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string &v : extraEnv) env.push_back(v);
  std::vector<char *> argv, envp;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace benchspawn
