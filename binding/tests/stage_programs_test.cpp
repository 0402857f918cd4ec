// The staged programs as a new user meets them: -help and -info print a
// manual page with its sections and end with the ident line of the build,
// -date prints the ident line alone; a server started by hand says how it
// is started. Every staged program and tool answers its usage options at
// once, before any of its work, and a program that fails says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"

namespace {

using stagetest::Outcome;

// Runs a staged program headless, outside any ambassador's session.
Outcome run(const std::string &program, const std::string &args) {
  return stagetest::run("env -u UPS_PORT VEQ_DISPLAY=headless '" + std::string(VEQ_STAGE_DIR) + "/bin/" +
                        program + "' " + args + " </dev/null");
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

const char kIdent[] = " VEQ Linux 4.1 43 98-01-19 18:00:00 VEQ-ZORVA Test version.";

struct Program {
  const char *file;
  const char *identName;                // the name its ident line starts with
  std::vector<const char *> mentions;   // texts its manual page must name
};

const Program kPrograms[] = {
    {"veqrun", "VEQ Development&Test", {"VEQ_OPT", "TAM_PORT"}},
    {"veqtam", "veqtam", {"TAM_PORT", "VEQ_RADAZE"}},
    {"veqres", "veqres", {"TAM_PORT", "VEQ_STARTUP", "VEQ_RUNDIR", "-msg", "print no report"}},
    {"veqns", "veqns", {"UPS_PORT", "VEQAPPL", "veqtam"}},
    {"veqtlvd", "veqtlvd", {"VEQ_DRIVE_x"}},
};

TEST(StagedPrograms, HelpAndInfoPrintTheManualPageAndTheIdentLine) {
  for (const Program &p : kPrograms) {
    const std::string ident = std::string(p.identName) + kIdent;
    for (const char *opt : {"-help", "-info"}) {
      SCOPED_TRACE(std::string(p.file) + " " + opt);
      const Outcome r = run(p.file, opt);
      EXPECT_EQ(r.code, 0);
      const std::vector<std::string> l = lines(r.out);
      for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXAMPLE"})
        EXPECT_NE(std::find(l.begin(), l.end(), section), l.end()) << section << "\n" << r.out;
      for (const char *text : p.mentions) EXPECT_NE(r.out.find(text), std::string::npos) << text;
      ASSERT_GE(l.size(), 2u);
      EXPECT_EQ(l[l.size() - 2], ident);
      EXPECT_EQ(l.back(), "");
    }
  }
}

TEST(StagedPrograms, DatePrintsTheIdentLineOfTheBuild) {
  for (const Program &p : kPrograms) {
    SCOPED_TRACE(p.file);
    const Outcome r = run(p.file, "-date");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string(p.identName) + kIdent + "\n\n");
  }
}

TEST(StagedPrograms, ServerStartedByHandSaysHowItIsStarted) {
  const Outcome r = run("veqns", "");
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(lines(r.out).size(), 1u) << r.out;
  EXPECT_NE(r.out.find("started by the ambassador (veqtam)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("veqns -help"), std::string::npos);
}

namespace fs = std::filesystem;

// A run folder of the case's own, and the environment of a new user's shell
// without an ambassador, a display or a server's port.
struct Sandbox {
  fs::path dir;
  // A short path: the run folder holds the programs' sockets, whose names
  // have a length limit.
  Sandbox() {
    std::string name = (fs::temp_directory_path() / "veqstage.XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) dir = name;
    fs::create_directories(dir / "run");
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs `command` (the program's path and arguments, shell words) in the
  // folder with a generous deadline: 124 when it did not end by itself.
  Outcome run(const std::string &command, const std::string &env = "") const {
    return stagetest::run("cd '" + dir.string() + "' && env -u UPS_PORT -u DISPLAY -u VEQ_PATH -u VEQ_SYSPATH " +
                          "VEQ_DISPLAY=headless VEQ_RUNDIR='" + (dir / "run").string() + "' TAM_PORT='\\tam\\none" +
                          std::to_string(getpid()) + "' VEQ_DCTIMEOUT=0,0 " + env + " timeout -s KILL 60 " + command +
                          " </dev/null");
  }
};

// Every program of the staged bin folder and of the build's tools.
std::vector<fs::path> stagedPrograms() {
  std::vector<fs::path> out;
  for (const fs::path &dir : {fs::path(VEQ_STAGE_DIR) / "bin", fs::path(VEQ_TOOLS_DIR)})
    for (const auto &e : fs::directory_iterator(dir))
      if (e.is_regular_file() && access(e.path().c_str(), X_OK) == 0) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(StagedPrograms, EveryProgramAnswersItsUsageOptionsAtOnceWithoutStartingItsWork) {
  const std::vector<fs::path> programs = stagedPrograms();
  for (const char *known : {"veqtam", "upxcall", "basrun", "veqrun", "veqprint", "vthdemo", "dbdemo"})
    ASSERT_NE(std::find_if(programs.begin(), programs.end(), [&](const fs::path &p) { return p.filename() == known; }),
              programs.end())
        << known;
  const Sandbox box;
  for (const fs::path &p : programs) {
    for (const char *opt : {"-help", "--help", "'-?'"}) {
      SCOPED_TRACE(p.filename().string() + " " + opt);
      const Outcome r = box.run("'" + p.string() + "' " + opt);
      EXPECT_EQ(r.code, 0) << r.out;
      const std::string text = lower(r.out);
      EXPECT_TRUE(text.find("usage") != std::string::npos || text.find("synopsis") != std::string::npos) << r.out;
      EXPECT_NE(r.out.find(kIdent), std::string::npos) << r.out;
      // Nothing started: no ambassador ready, no server called, nothing evaluated.
      for (const std::string &l : lines(r.out))
        for (const char *start : {"ready ", "sr ", "!compile", "!error", "+"})
          EXPECT_NE(l.rfind(start, 0), 0u) << l;
    }
    SCOPED_TRACE(p.filename().string() + " -date");
    const Outcome d = box.run("'" + p.string() + "' -date");
    EXPECT_EQ(d.code, 0) << d.out;
    EXPECT_EQ(std::count(d.out.begin(), d.out.end(), '\n'), 2) << d.out;
    EXPECT_NE(d.out.find(std::string(kIdent) + "\n\n"), std::string::npos) << d.out;
  }
}

// A program that cannot do what it was asked ends with a code other than 0
// and names the cause beside the code.
TEST(StagedPrograms, FailuresEndNonZeroAndNameTheirCause) {
  const Sandbox box;
  const std::string dir = box.dir.string();
  std::ofstream(box.dir / "queues") << "lab;Lab printer;;1\n";
  std::ofstream(box.dir / "noqueues");
  const std::string bin = std::string(VEQ_STAGE_DIR) + "/bin/";
  const std::string tools = std::string(VEQ_TOOLS_DIR) + "/";
  const std::string printer = "VEQ_PRINT=file VEQ_PRINT_DIR='" + dir + "' VEQ_PRINT_QUEUES='" + dir + "/";
  struct Case {
    std::string what, command, env;
    int code;
    std::vector<std::string> texts;
  } cases[] = {
      {"veqrun without an object base", bin + "veqrun", "VEQ_OPT=i", 46,
       {"hoi_popen: File veq not found", "VEQ_PATH is not set"}},
      {"veqrun without its start model", bin + "veqrun",
       "VEQ_OPT=i VEQ_PATH=" + dir + "/base VEQ_SYSPATH=" + dir + "/base VEQ_SDIR=veq VEQ_SMOD=nosuch", 20,
       {"the start model \"nosuch\" is not found in the object directory \"veq\""}},
      {"upxcall without an ambassador", tools + "upxcall veqsql x", "", 2,
       {"failed (-2, reason 0): no connection: the ambassador (veqtam) or the server does not answer"}},
      {"veqres -delete without a start-up script", bin + "veqres -delete", "VEQ_STARTUP=" + dir + "/nosuch", 95,
       {"VEQ error code 95 (no start-up script " + dir + "/nosuch to delete from)"}},
      {"veqrepos without an ambassador", bin + "veqrepos demo", "", 1,
       {"upx_preload error: upx_errno= 44 (the ambassador (veqtam) cannot be reached)"}},
      {"veqprint hard copy of a missing file", bin + "veqprint hardcopy_print dp=" + dir + "/missing.txt",
       printer + "queues'", 47,
       {"error 47: a file cannot be opened or written: dp=" + dir + "/missing.txt (no such file)"}},
      {"basrun dividing by zero", bin + "basrun 7/0", "", 1, {"!error 5\n", "basrun: 7/0: error 5: division by zero"}},
      {"veqprint without print queues", bin + "veqprint get_def_printer x=1", printer + "noqueues'", 506 & 0xFF,
       {"error 506: there is no print queue"}},
  };
  fs::create_directories(box.dir / "base" / "veq");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = box.run(c.command, c.env);
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const std::string &t : c.texts) EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n" << r.out;
  }
}

// Starts `command` through the shell in the sandbox (standard error into
// the file `err`), waits for `notice` there, sends SIGTERM and gives the
// exit: the code, 128 + signal when a signal ended it, -1 when the notice
// never came, -2 when the program did not end after SIGTERM.
int waitThenTerminate(const Sandbox &box, const std::string &command, const std::string &env,
                      const std::string &notice, std::string &err) {
  const fs::path errFile = box.dir / "err";
  fs::remove(errFile);
  const std::string line = "cd '" + box.dir.string() + "' && exec env -u UPS_PORT -u DISPLAY VEQ_DISPLAY=headless " +
                           "VEQ_RUNDIR='" + (box.dir / "run").string() + "' " + env + " " + command + " </dev/null >'" +
                           (box.dir / "out").string() + "' 2>'" + errFile.string() + "'";
  const char *argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
  auto read = [&] {
    std::ifstream in(errFile);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  using clock = std::chrono::steady_clock;
  int status = 0;
  for (const auto until = clock::now() + std::chrono::seconds(60); (err = read()).find(notice) == std::string::npos;) {
    if (clock::now() > until || waitpid(pid, &status, WNOHANG) == pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGTERM);
  for (const auto until = clock::now() + std::chrono::seconds(60); waitpid(pid, &status, WNOHANG) != pid;) {
    if (clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// On the headless back end nobody types: a demo without its keys or
// picture says that it waits, and SIGTERM ends it.
TEST(StagedPrograms, DemosWaitingForKeysSaySoAndEndOnSigterm) {
  const Sandbox box;
  fs::create_directories(box.dir / "base" / "veq");
  const std::string bin = std::string(VEQ_STAGE_DIR) + "/bin/";
  const std::string tools = std::string(VEQ_TOOLS_DIR) + "/";
  const std::string samples = VEQ_SAMPLES_DIR;
  const std::string base = (box.dir / "base").string();
  struct Case {
    std::string command, env;
    std::vector<int> ends;  // the exits that count as an end
  } cases[] = {
      {tools + "vthdemo", "", {0, 128 + SIGTERM}},
      // The runtime's handler turns SIGTERM into a close of its frame: it ends by itself.
      {tools + "vthdemo --open", "", {0}},
      {tools + "ssmdemo", "", {0, 128 + SIGTERM}},
      {tools + "oscdemo --data '" + samples + "/osc'", "", {0, 128 + SIGTERM}},
      // The object layer takes folders of at most 81 characters: the samples by a short name.
      {bin + "dbdemo demo.payment", "VEQ_PATH='" + std::string(veq_short_path((samples + "/dbox").c_str())) + "'",
       {0, 128 + SIGTERM}},
      {bin + "veqrun -kbtest", "VEQ_PATH='" + base + "' VEQ_SYSPATH='" + base + "'", {0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    std::string err;
    const int end = waitThenTerminate(box, c.command, c.env, "waiting for keys on the headless back end", err);
    EXPECT_NE(std::find(c.ends.begin(), c.ends.end(), end), c.ends.end()) << end << "\n" << err;
    EXPECT_NE(err.find("SIGTERM or Ctrl+C ends it"), std::string::npos) << err;
  }
}

}  // namespace
