// The main of a folder's grouped test program (veq_tests in
// cmake/Veq.cmake): the test files of a folder are built into one program,
// and each file's cases keep the run folder they had as a program of their
// own. CTest runs one case per process and names the folder that holds the
// run folders (VEQ_TEST_RUNDIRS); once the filter has chosen the cases, and
// before any of them starts, VEQ_RUNDIR becomes that folder's subfolder
// named after the cases' source file (the program's own name when the
// chosen cases come from several files). A test file that is a program of
// its own gets its VEQ_RUNDIR from CTest. Either way the run folder is made
// when it is missing: the run folders live under /tmp (veq_test_runroot in
// cmake/Veq.cmake), which may have been cleared since the build.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Makes the run folder `dir` and the folder that holds it, private to the
// user, when they are missing (errors show in the cases that use it).
void veq_makeRundir(const char *dir) {
  if (!dir || !*dir) return;
  const std::filesystem::path p(dir);
  ::mkdir(p.parent_path().c_str(), 0700);
  ::mkdir(p.c_str(), 0700);
}

std::string veq_fileStem(const char *path) {
  std::string s(path ? path : "");
  if (const auto slash = s.find_last_of('/'); slash != std::string::npos) s.erase(0, slash + 1);
  if (const auto dot = s.find('.'); dot != std::string::npos) s.erase(dot);
  return s;
}

class VeqRundirOfFile : public testing::EmptyTestEventListener {
 public:
  VeqRundirOfFile(std::string root, std::string program)
      : root_(std::move(root)), program_(std::move(program)) {}

  void OnTestProgramStart(const testing::UnitTest &unit) override {
    std::string stem;
    bool one = true;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const testing::TestSuite *suite = unit.GetTestSuite(s);
      for (int t = 0; t < suite->total_test_count(); ++t) {
        const testing::TestInfo *info = suite->GetTestInfo(t);
        if (!info->should_run()) continue;
        const std::string mine = veq_fileStem(info->file());
        if (stem.empty()) stem = mine;
        else if (mine != stem) one = false;
      }
    }
    const std::string dir = root_ + "/" + (one && !stem.empty() ? stem : program_);
    setenv("VEQ_RUNDIR", dir.c_str(), 1);
    veq_makeRundir(dir.c_str());
  }

 private:
  std::string root_, program_;
};

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (const char *root = std::getenv("VEQ_TEST_RUNDIRS"); root && *root)
    testing::UnitTest::GetInstance()->listeners().Append(
        new VeqRundirOfFile(root, veq_fileStem(argc > 0 ? argv[0] : "")));
  else
    veq_makeRundir(std::getenv("VEQ_RUNDIR"));
  return RUN_ALL_TESTS();
}
