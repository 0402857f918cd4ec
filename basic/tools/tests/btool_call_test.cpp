// veqbtool call: a function of a library through the call builder, and the
// exit codes of what cannot be called.
#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace {

const std::string kProgram = std::string(VEQ_STAGE_DIR) + "/bin/veqbtool";

// Its output, standard error included.
stagetest::Outcome run(const std::string &args) { return stagetest::run(kProgram + " call " + args); }

TEST(VeqbtoolCall, CallsAndPrintsTheResult) {
  const std::string lib = DCO_TESTLIB;
  const struct {
    std::string args;
    const char *out;
  } cases[] = {
      {"libm.so.6 pow double double 2 double 10", "1024\n"},
      {"libm.so.6 sqrtf float float 2.25", "1.5\n"},
      {lib + " t_cds double char A double 0.5 short -40", "64995.5\n"},
      {lib + " t_char char char 5 short -2 int 9", "62\n"},
      {lib + " t_long long long -123 char 4 float 0.5", "-1176\n"},
      {lib + " t_short short short 300 char 7 double 2.5", "618\n"},
      {lib + " t_none void", ""},
  };
  for (const auto &c : cases) {
    const stagetest::Outcome r = run(c.args);
    EXPECT_EQ(r.code, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

TEST(VeqbtoolCall, ExitCodesOfWhatIsNotCalled) {
  const std::string lib = DCO_TESTLIB;
  std::string tooMany = lib + " t_none void";
  for (int i = 0; i < 257; ++i) tooMany += " double 1";  // an image of 2,056 bytes
  const struct {
    std::string args;
    int code;
    const char *says;
  } cases[] = {
      {"no_such_library_veq t_none void", 3, "cannot load library no_such_library_veq"},
      {lib + " t_no_such_function void", 4, "has no function t_no_such_function"},
      {tooMany, 1, "t_none was not called (status 1)"},
      {lib + " t_none", 2, "wrong number of arguments"},
      {lib + " t_none quad", 2, "unknown result type: quad"},
      {lib + " t_char char char 5 short", 2, "wrong number of arguments"},
      {lib + " t_char char char 5 short 70000 int 1", 2, "not a value of its type: 70000"},
      {lib + " t_char char char x5 short 1 int 1", 2, "not a value of its type: x5"},
      {lib + " t_cds double char A double zero short 1", 2, "not a value of its type: zero"},
  };
  for (const auto &c : cases) {
    const stagetest::Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

}  // namespace
