// Every staged shared library as an outside caller meets it: it loads alone
// in a fresh process, a program links against it alone, and it answers
// veq_ident with the build's ident record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.h"

namespace {

namespace fs = std::filesystem;
using stagetest::Outcome;
using stagetest::run;

std::vector<std::string> stagedLibraries(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.path().extension() == ".so") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A one-line program that calls the library's ident function and nothing
// else of the system.
const char kCaller[] =
    "#include <stdio.h>\n"
    "const char *veq_ident(int code);\n"
    "int main(void) { return printf(\"%s %s\\n\", veq_ident(1), veq_ident(3)) < 0; }\n";

TEST(StagedLibraries, EachLoadsAndLinksAloneAndCarriesTheIdentRecord) {
  const fs::path lib = fs::path(VEQ_STAGE_DIR) / "lib";
  const std::vector<std::string> names = stagedLibraries(lib);
  for (const char *known : {"libveqcomp2.so", "libveqosdp2.so", "libveqbpap2.so"})
    ASSERT_NE(std::find(names.begin(), names.end(), known), names.end()) << known;

  const char *rundir = std::getenv("VEQ_RUNDIR");
  const fs::path work = fs::path(rundir ? rundir : "/tmp") / ("stage_libs_" + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path src = work / "caller.c", obj = work / "caller.o";
  std::ofstream(src) << kCaller;
  const std::string cc = std::string(VEQ_TEST_CC) + " " VEQ_TEST_CFLAGS;
  const Outcome compiled = run(cc + " -c -o '" + obj.string() + "' '" + src.string() + "'");
  ASSERT_EQ(compiled.code, 0) << compiled.out;

  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    const Outcome opened = run(std::string(LIB_OPEN) + " '" + (lib / name).string() + "'");
    EXPECT_EQ(opened.code, 0) << opened.out;
    EXPECT_EQ(opened.out, "VEQ Linux\n");

    const fs::path prog = work / ("caller_" + name);
    const Outcome built = run(cc + " -o '" + prog.string() + "' '" + obj.string() + "' -L'" + lib.string() +
                              "' -Wl,--no-as-needed -l:" + name + " -Wl,-rpath,'" + lib.string() + "'");
    ASSERT_EQ(built.code, 0) << built.out;
    const Outcome called = run("'" + prog.string() + "'");
    EXPECT_EQ(called.code, 0) << called.out;
    EXPECT_EQ(called.out, "VEQ Linux\n");
  }
  fs::remove_all(work);
}

}  // namespace
