// What the system's programs map in a run that draws nothing, prints
// nothing and uses no PostgreSQL database: none of the drawing, X, printing
// or PostgreSQL client libraries, which the window manager, the print
// provider and the SQL server open only on first use. A program that draws
// does map the drawing library, and its X back end stays out until it opens
// a display. The loader's own trace (LD_DEBUG=files) names every
// object a process maps, at start and by a later dlopen alike.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  return d ? d : ".";
}

// Runs `args` with this environment less DISPLAY, plus `extra`, the
// loader tracing into a file of the run folder; the base names of the
// objects it mapped. The program must exit 0.
std::set<std::string> mappedBy(const std::vector<std::string> &args, const std::vector<std::string> &extra) {
  const std::string trace = runDir() + "/startup_trace_" + std::to_string(getpid());
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "VEQ_DISPLAY=", 12) != 0 &&
        std::strncmp(*e, "LD_DEBUG", 8) != 0)
      env.emplace_back(*e);
  env.push_back("LD_DEBUG=files");
  env.push_back("LD_DEBUG_OUTPUT=" + trace);
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char *> argv, envp;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // Output of the program itself is not wanted here.
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " status " << status;

  // The trace of the process is "<trace>.<pid>"; one line per object
  // looked at: "   <pid>:\tfile=libname.so.N [0];  needed by ...".
  std::set<std::string> names;
  const std::string file = trace + "." + std::to_string(pid);
  std::ifstream in(file);
  EXPECT_TRUE(in.good()) << "no loader trace " << file;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("file=");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 5, line.find_first_of(" \t", at) - at - 5);
    names.insert(name.substr(name.rfind('/') + 1));
  }
  ::unlink(file.c_str());
  return names;
}

bool hasPrefix(const std::set<std::string> &names, const std::string &prefix) {
  for (const std::string &n : names)
    if (n.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// Libraries a program maps only when it draws, shows windows or prints.
const char *const kOnFirstUse[] = {"libcairo.so",    "libX11.so",      "libcups.so",
                                   "libfontconfig.so", "libfreetype.so", "libveqpmx11.so",
                                   "libveqprn.so",    "libpq.so"};

struct ProgramRun {
  const char *what;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

TEST(ProgramStartUp, MapsNoDrawingXOrPrintingLibraryUntilUsed) {
  const ProgramRun runs[] = {
      // The reset tool makes its hidden window and prints the build date.
      {"veqres -date", {VEQRES, "-date"}, {}},
      // The test server without a port ends at once.
      {"echosrv", {ECHOSRV}, {}},
      // The runtime with no main starts and shuts down.
      {"veqrun, no main", {VEQRUN}, {"VEQ_OPT=Z"}},
      // The SQL server without a port ends at once; PostgreSQL's client
      // library waits for a PostgreSQL database.
      {"veqsql", {VEQSQL}, {}},
  };
  for (const ProgramRun &r : runs) {
    SCOPED_TRACE(r.what);
    const std::set<std::string> names = mappedBy(r.args, r.env);
    // The trace works: the system's own libraries are in it.
    ASSERT_TRUE(hasPrefix(names, "libveqkernel.so"));
    for (const char *lib : kOnFirstUse) EXPECT_FALSE(hasPrefix(names, lib)) << lib;
  }
}

TEST(ProgramStartUp, DrawingLoadsTheDrawingLibraryButNoXBackEndWithoutADisplay) {
  const std::string png = runDir() + "/startup_demo_" + std::to_string(getpid()) + ".png";
  const std::set<std::string> names = mappedBy({PMDEMO, "--display", "headless", "--png", png}, {});
  ::unlink(png.c_str());
  EXPECT_TRUE(hasPrefix(names, "libcairo.so"));
  EXPECT_TRUE(hasPrefix(names, "libfontconfig.so"));
  EXPECT_FALSE(hasPrefix(names, "libveqpmx11.so"));
  EXPECT_FALSE(hasPrefix(names, "libcups.so"));
}

}  // namespace
