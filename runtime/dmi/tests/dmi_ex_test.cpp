// The external-program step: programs get each parameter as an argument of
// their own (a command file runs as /bin/sh with the file and its
// parameters), their environment from the step, their redirections as their
// own descriptors; another runtime is started with its settings; a start
// that fails reports the system's error; waiting and the builders' edges.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "dmi_fixture.h"
#include "veq/dmi_ex.h"
#include "veq/osd.h"

namespace {

using dmitest::Model;

std::string slurp(const dmitest::fs::path &p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DmiEx : public DmiTest {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = dmitest::fs::path(run != nullptr ? run : "/tmp") / ("exroot-" + std::to_string(getpid()));
    dmitest::fs::create_directories(root_ / "bin");
    // The recording program: its arguments and environment, one a line.
    script(root_ / "bin" / "veqrun");
    script(root_ / "record");
    setenv("VEQROOT", root_.c_str(), 1);
    setenv("VEQ_MODE", "interactive", 1);
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
  void TearDown() override {
    DmiTest::TearDown();
    unsetenv("VEQROOT");
    unsetenv("VEQ_MODE");
    std::error_code ec;
    dmitest::fs::remove_all(root_, ec);
  }
  static void script(const dmitest::fs::path &p) {
    std::ofstream out(p);
    out << "#!/bin/sh\n{ for a in \"$@\"; do echo \"arg:$a\"; done; env | sed 's/^/env:/'; } > \"$EXOUT\"\n";
    out.close();
    chmod(p.c_str(), 0755);
  }
  // A model that starts a program with the attributes and then waits for it.
  void startAndWait(dmitest::Attrs attrs) {
    attrs.push_back({"ex", "ex"});
    attrs.push_back({"fi", "dial.pid"});
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"start", 1, 10, std::move(attrs)},
                         {"wait", 1, 10, {{"ex", "wa"}, {"pr", "%dial.pid"}}},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
  std::vector<std::string> lines(const char *prefix, const dmitest::fs::path &file) {
    std::vector<std::string> out;
    std::istringstream in(slurp(file));
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(std::strlen(prefix)));
    return out;
  }
  dmitest::fs::path root_;
};

TEST_F(DmiEx, AProgramGetsEachParameterAsAnArgumentAndItsEnvironment) {
  const auto out = root_ / "out1";
  startAndWait({{"pn", (root_ / "record").string()},
                {"pt", "pg"},
                {"sy", "fg"},
                {"p1", "two words"},
                {"p2", "$(touch gotcha); rm x"},
                {"p3", "\"q\""},
                {"ev", "EXOUT=" + out.string() + ",MYPATH=x,NOEQUALS,=y"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_NE(dialItem("pid"), "(none)");
  EXPECT_EQ(lines("arg:", out), (std::vector<std::string>{"two words", "$(touch gotcha); rm x", "\"q\""}));
  const auto env = lines("env:", out);
  auto has = [&](const std::string &e) { return std::find(env.begin(), env.end(), e) != env.end(); };
  EXPECT_TRUE(has("VEQ_MODE=foreground"));
  EXPECT_TRUE(has("VEQ_SYNCH=asynch"));
  EXPECT_TRUE(has("MYPATH=x"));
  EXPECT_TRUE(has(std::string("PATH=") + std::getenv("PATH"))) << "PATH is not set by \"MYPATH=x\"";
  EXPECT_FALSE(has("VEQ_MODE=interactive"));
  EXPECT_FALSE(dmitest::fs::exists("gotcha"));
}

TEST_F(DmiEx, AProgramWithoutAWindowLeavesTheWindowFieldAlone) {
  // The program has no window the window system knows (headless: another
  // process's windows are never known): after the tries the field "hn"
  // names is left as it was, the process id is written.
  tlv_witem(dial_, TLV_TEXT, "win", 0, "none");
  startAndWait({{"pn", "/bin/true"}, {"pt", "pg"}, {"sy", "fg"}, {"hn", "dial.win"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_NE(dialItem("pid"), "(none)");
  EXPECT_EQ(dialItem("win"), "none");
}

TEST_F(DmiEx, AnotherRuntimeStartsWithItsSettingsAndABackgroundEnvironment) {
  const auto out = root_ / "out2";
  startAndWait({{"pt", "tf"},
                {"sy", "ba"},
                {"p1", "-Xy appl"},
                {"p2", "teller -Eextra"},
                {"ev", "EXOUT=" + out.string()}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(lines("arg:", out), (std::vector<std::string>{"VEQ_OPT=Xyds", "VEQ_SDIR=appl", "VEQ_SMOD=teller",
                                                          "VEQ_PMSK=", "extra", "-end"}));
  const auto env = lines("env:", out);
  auto has = [&](const std::string &e) { return std::find(env.begin(), env.end(), e) != env.end(); };
  EXPECT_TRUE(has("VEQ_MODE=background"));
  EXPECT_TRUE(has("VEQ_SYNCH=batch"));
  EXPECT_FALSE(has("VEQ_MODE=interactive")) << "the runtime's own VEQ_MODE is left out";
}

TEST_F(DmiEx, ACommandFileRunsThroughTheShellWithItsParametersAndRedirections) {
  const auto cmd = root_ / "receipt.cmd";
  {
    std::ofstream s(cmd);
    s << "echo \"receipt $1 $2\"\necho \"oops $#\" >&2\nread line\necho \"in $line\"\n";
  }
  const auto outFile = root_ / "receipt.txt", errFile = root_ / "errors.txt", inFile = root_ / "in.txt";
  { std::ofstream(outFile) << "before\n"; }
  { std::ofstream(inFile) << "typed\n"; }
  startAndWait({{"pn", cmd.string()},
                {"pt", "pg"},
                {"sy", "fg"},
                {"p1", "1250; echo injected"},
                {"p2", "DE-42"},
                {"re", ">> " + outFile.string() + ", 2>" + errFile.string() + ",<" + inFile.string()}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(slurp(outFile), "before\nreceipt 1250; echo injected DE-42\nin typed\n");
  EXPECT_EQ(slurp(errFile), "oops 2\n") << "standard error only";
}

TEST_F(DmiEx, AStartThatFailsReportsTheSystemsError) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"start", 1, 10, {{"ex", "ex"}, {"pn", "/nonexistent/program"}, {"pt", "pg"}, {"sy", "fg"},
                                         {"fi", "dial.pid"}}}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 95);
  EXPECT_EQ(extRc(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(dialItem("pid"), "(none)");
}

TEST_F(DmiEx, MissingAttributesStartNothingAndWaitingOnNoProcessReturns) {
  const auto out = root_ / "out3";
  const std::string pn = (root_ / "record").string(), ev = "EXOUT=" + out.string();
  const dmitest::Attrs cases[] = {
      {{"ex", "ex"}, {"pn", pn}, {"pt", "pg"}, {"ev", ev}},                    // no "sy"
      {{"ex", "ex"}, {"pn", pn}, {"sy", "fg"}, {"ev", ev}},                    // no "pt"
      {{"ex", "ex"}, {"pt", "pg"}, {"sy", "fg"}, {"ev", ev}},                  // no program
      {{"ex", "ex"}, {"pn", "x.cmd"}, {"pt", "tf"}, {"sy", "fg"}, {"ev", ev}},  // a runtime named as a command file
      {{"ex", "wa"}, {"pr", "0"}},
      {{"ex", "wa"}, {"pr", "abc"}},
      {{"ex", "si"}, {"pr", "-1"}, {"si", "9"}},
      {{"ex", "si"}, {"pr", "99999999999999"}, {"si", "x"}},
  };
  for (const auto &a : cases) {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"start", 1, 10, a}, {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    ASSERT_EQ(attachModel("main"), 0);
    tlv_dall(dial_);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(dialItem("after"), "ran");
  }
  EXPECT_FALSE(dmitest::fs::exists(out)) << "nothing was started";
}

std::atomic<int> g_exSignal{0};
void exSignalled(int32_t number) { g_exSignal = number; }

TEST_F(DmiEx, ASignalReachesAProcessRegisteredForSignals) {
  OSD_SIGNAL *reg = osd_signal_register(exSignalled, 0, 0);
  ASSERT_NE(reg, nullptr);
  g_exSignal = 0;
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"signal", 1, 10, {{"ex", "si"}, {"pr", std::to_string(getpid())}, {"si", "20"}}}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  for (int i = 0; i < 1000 && g_exSignal == 0; ++i) usleep(10000);
  EXPECT_EQ(g_exSignal, 20);
  osd_signal_unregister(reg);
}

TEST(DmiExBuilders, RedirectionsAndEnvironmentEdges) {
  struct Case {
    const char *re;
    const char *want;  // fd file append; ...
  };
  const Case cases[] = {
      {">out", "1 out 0;"},
      {">> out", "1 out 1;"},
      {"2>err", "2 err 0;"},
      {"2 >> err", "2 err 1;"},
      {"a2>err", "1 err 0;"},  // the 2 does not stand alone
      {"x,2>e,<in", "2 e 0;0 in 0;"},
      {">", ""},
      {"2", ""},
      {">>,<", ""},
      {"> a b", "1 a 0;"},
  };
  for (const Case &c : cases) {
    std::string got;
    for (const dmi::ExRedir &r : dmi::exRedirections(c.re))
      got += std::to_string(r.fd) + " " + r.file + " " + (r.append ? "1" : "0") + ";";
    EXPECT_EQ(got, c.want) << c.re;
  }
  const std::string huge(100000, '>');
  EXPECT_TRUE(dmi::exRedirections(huge).empty());
  const auto env = dmi::exEnvironment(true, "A=1,,B,=2,C=", {"A=old", "PATH=/bin", "VEQ_MODE=x", "NOEQ", "CC=3"});
  EXPECT_EQ(env, (std::vector<std::string>{"VEQ_MODE=background", "VEQ_SYNCH=batch", "A=1", "C=", "PATH=/bin", "NOEQ",
                                           "CC=3"}));
  std::vector<std::string> argv;
  dmi::exRuntimeArgs(dmi::exWords({"  -Ea  -o  dir  mod  keys  more"}), &argv);
  EXPECT_EQ(argv, (std::vector<std::string>{"VEQ_OPT=ods", "VEQ_SDIR=dir", "VEQ_SMOD=mod", "VEQ_PMSK=dir.keys", "a",
                                            "-end"}));
}

}  // namespace
