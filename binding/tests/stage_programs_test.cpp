// The staged programs as a new user meets them: -help and -info print a
// manual page with its sections and end with the ident line of the build,
// -date prints the ident line alone; a server started by hand says how it
// is started.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
