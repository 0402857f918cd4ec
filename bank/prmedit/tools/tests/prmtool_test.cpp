// The staged prmtool: the calls of its command line made in order in one
// process, each result printed with the diagnostic of a failure, and a bad
// command line refused before the library is loaded.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace prmtool_test {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out;
};

class PrmTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/prmtool_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  Outcome run(const std::string &args) {
    Outcome r;
    const std::string cmd = "TMP='" + dir_ + "' " + std::string(VEQ_STAGE_DIR) + "/bin/prmtool " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  std::string dir_;
};

TEST_F(PrmTool, CallsRunInOneProcessAndAFailureShowsItsDiagnostic) {
  const std::string sample = std::string(veq_tree_path("bank/prmedit/sample")) + "/FORMS.CFG";
  Outcome r = run("LoadPR50Params " + sample + " BuscaForm CHEQUE BuscaForm cheque HuboCambios");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "LoadPR50Params = 0\nBuscaForm = 0 found=1\nBuscaForm = 0 found=0\nHuboCambios = 0 changes=0\n");
  r = run("LoadPR50Params " + sample + " DeleteForm NONE DeleteForm CHEQUE HuboCambios ListOfForms 0 LIBRETA");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "LoadPR50Params = 0\nDeleteForm = 50\n"
            "  diagnostic: \"There was an attempt to delete the form 'NONE', which does not exist\n\"\n"
            "DeleteForm = 0\nHuboCambios = 0 changes=1\nListOfForms = 0 list=\"<li> DEPOSITO\"\n");
}

TEST_F(PrmTool, BadCommandLinesCallNothing) {
  const struct {
    const char *args, *why;
  } cases[] = {
      {"", "a call is missing"},
      {"HuboCambios Nada", "unknown call Nada"},
      {"HuboCambios SavePRMEDITParams x", "SavePRMEDITParams takes 2 arguments"},
      {"SavePRNSRVParams a b 1 1 uno 1", "SavePRNSRVParams: not a number: uno"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out.rfind(std::string("prmtool: ") + c.why + "\n", 0), 0u) << r.out;
  }
  // The library was never loaded: no log was written.
  EXPECT_FALSE(fs::exists(dir_ + "/PRMEDIT.LOG"));
}

}  // namespace prmtool_test
