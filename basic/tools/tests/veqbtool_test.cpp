// The staged veqbtool on the samples of the README and on texts it must
// refuse.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kProgram = std::string(VEQ_STAGE_DIR) + "/bin/veqbtool";

struct Outcome {
  int code = -1;
  std::string out;
};

std::string scratch(const std::string &leaf) {
  const char *dir = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path d = dir ? dir : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(d);
  return (d / (leaf + "." + std::to_string(getpid()))).string();
}

std::string write(const std::string &leaf, const std::string &text) {
  const std::string path = scratch(leaf);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

Outcome run(const std::string &args) {
  Outcome r;
  FILE *p = popen((kProgram + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Veqbtool, UnparsesTheSampleRoutine) {
  const Outcome r = run(veq_tree_path("samples/basic/routine.bas"));
  EXPECT_EQ(r.code, 2);  // the command is missing
  const Outcome u = run(std::string("unparse ") + veq_tree_path("samples/basic/routine.bas"));
  EXPECT_EQ(u.code, 0);
  EXPECT_EQ(u.out,
            "rem check a withdrawal against the balance\n"
            "start:\n"
            "  let amount=num(curr.amount)\n"
            "  if amount<=0 then goto refuse\n"
            "  if amount>balance and not overdraft=1 then goto refuse\n"
            "  call ups(\"ledger\",\"post\",account,str(amount))\n"
            "  if !retc<>0 then raise \"post\",error,!retc,\"ledger refused\";goto done\n"
            "  msg_op write,bz,\"Paid out \"&str(amount)\n"
            "  goto done\n"
            "refuse:\n"
            "  err ul,\"Amount \"&str(amount)&\" not allowed\"\n"
            "done:\n"
            "  return amount\n");
}

// The printed graph compiles back to itself.
TEST(Veqbtool, PrintsTheSampleGraphBackToItself) {
  const Outcome g = run(std::string("graph ") + veq_tree_path("samples/basic/graph.txt"));
  ASSERT_EQ(g.code, 0);
  EXPECT_NE(g.out.find("\t<1 P>\n\t\t<101 b>\nn<3\n"), std::string::npos) << g.out;
  const Outcome again = run("graph " + write("graph.txt", g.out));
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, g.out);
}

TEST(Veqbtool, RefusedInputs) {
  struct Case {
    std::string args;
    int code;
  };
  const Case cases[] = {
      {"unparse " + write("bad.bas", "x = = 1\n"), 1},
      {"graph " + write("bad.txt", "no tag\n"), 1},
      {"unparse /nonexistent/file.bas", 2},
      {"frobnicate " + write("any.bas", "x = 1\n"), 2},
      {"-date", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.args).code, c.code) << c.args;
}

// check: the form handler loaded by name marks the faulty lines.
TEST(Veqbtool, CheckMarksTheFaultyLines) {
  const Outcome r = run(std::string("check ") + veq_tree_path("samples/basic/faulty.bas"));
  EXPECT_EQ(r.code, 1);
  const std::string want = std::string("rem a routine with two faulty lines\n") +
                           "start:\n  let total = 0\n  go start\n>>   ^    Illegal statement\n" +
                           "  let total = total * * 2\n>>" + std::string(20, ' ') + "^    Illegal operator\n" +
                           "  goto done\ndone:\n  return total\n";
  EXPECT_EQ(r.out, want);
  // A clean routine comes back as it was.
  const Outcome clean = run(std::string("check ") + veq_tree_path("samples/basic/routine.bas"));
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.out.substr(0, 43), "rem check a withdrawal against the balance\n");
  EXPECT_EQ(run("check /nonexistent/file.bas").code, 2);
}

}  // namespace
