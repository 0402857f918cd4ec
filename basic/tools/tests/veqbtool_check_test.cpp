// veqbtool check: the staged tool loads the form handler by name and prints
// the sample with its faulty lines marked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int code = -1;
  std::string out;
};

Outcome run(const std::string &args) {
  Outcome r;
  FILE *p = popen((std::string(VEQ_STAGE_DIR) + "/bin/veqbtool " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(VeqbtoolCheck, MarksTheFaultyLines) {
  const Outcome r = run(std::string("check ") + veq_tree_path("samples/basic/faulty.bas"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            std::string("rem a routine with two faulty lines\n")
            + "start:\n"
            "  let total = 0\n"
            "  go start\n"
            ">>   ^    Illegal statement\n"
            "  let total = total * * 2\n" +
                ">>" + std::string(20, ' ') + "^    Illegal operator\n" +
                "  goto done\n"
            "done:\n"
            "  return total\n");
  // A clean routine comes back as it was.
  const Outcome clean = run(std::string("check ") + veq_tree_path("samples/basic/routine.bas"));
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.out.substr(0, 43), "rem check a withdrawal against the balance\n");
  EXPECT_EQ(run("check /nonexistent/file.bas").code, 2);
}

}  // namespace
