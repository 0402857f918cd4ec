// veqbtool call: a function of a library through the call builder, and the
// exit codes of what cannot be called.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

const std::string kProgram = std::string(VEQ_STAGE_DIR) + "/bin/veqbtool";

struct Outcome {
  int code = -1;
  std::string out;
};

Outcome run(const std::string &args) {
  Outcome r;
  FILE *p = popen((kProgram + " call " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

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
    const Outcome r = run(c.args);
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
  } cases[] = {
      {"no_such_library_veq t_none void", 3},
      {lib + " t_no_such_function void", 4},
      {tooMany, 1},
      {lib + " t_none", 2},
      {lib + " t_none quad", 2},
      {lib + " t_char char char 5 short", 2},
      {lib + " t_char char char 5 short 70000 int 1", 2},
      {lib + " t_char char char x5 short 1 int 1", 2},
      {lib + " t_cds double char A double zero short 1", 2},
  };
  for (const auto &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

}  // namespace
