// The scripted debugging run: dmidemo --text on the sample teller model
// with samples/debug/teller.keys prints the debuggers' windows at each
// wait as checked in (runtime/debug/tests/data/teller.run).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pm_refpng.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TdbDemo, TheTellerScriptShowsTheModelTreeTheBreakpointAndTheViewer) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path base = fs::path(run != nullptr ? run : "/tmp") / ("tdbdemo-" + std::to_string(getpid()));
  fs::create_directories(base / "veq");
  fs::create_directories(base / "png");
  const std::string cmd = "cd '" + base.string() + "' && VEQ_PATH='" + base.string() + "' VEQ_SYSPATH='" +
                          std::string(VEQ_STAGE_DIR) + "/objects' VEQ_SDIR=samples VEQ_SMOD=teller VEQ_OPT=dmG '" +
                          DMI_DEMO + "' --text --png '" + (base / "png").string() + "' --keys '" + TELLER_KEYS + "' 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, readFile(std::string(VEQ_TEST_DATA) + "/teller.run"));
  // The model window at the first stop (the topmost window of wait 1).
  pm_expectLikeReference((base / "png" / "01-1.png").string(), std::string(VEQ_TEST_DATA) + "/teller-model.png",
                         (base / "png" / "diff.png").string());
  std::error_code ec;
  fs::remove_all(base, ec);
}

// The tour of the tool box: samples/debug/toolbox.keys (VEQ_OPT=dmGB) prints
// the windows as checked in (runtime/debug/tests/data/toolbox.run; the
// descriptors' addresses written as "0x(address)") and saves the pool access
// statistics as checked in (toolbox-pool.txt).
TEST(TdbDemo, TheToolBoxTourShowsEveryToolAndSavesAListing) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path base = fs::path(run != nullptr ? run : "/tmp") / ("tdbtour-" + std::to_string(getpid()));
  fs::create_directories(base / "veq");
  fs::create_directories(base / "png");
  const std::string cmd = "cd '" + base.string() + "' && VEQ_PATH='" + base.string() + "' VEQ_SYSPATH='" +
                          std::string(VEQ_STAGE_DIR) + "/objects' VEQ_SDIR=samples VEQ_SMOD=teller VEQ_OPT=dmGB '" +
                          DMI_DEMO + "' --text --keys '" + TOOLBOX_KEYS + "' 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  out = std::regex_replace(out, std::regex("0x[0-9a-f]{6,}"), "0x(address)");
  // Buffers such as the filing buffer and "curr" hold paths of the run and
  // the build, whose lengths vary with the process number and the build
  // folder: the buffer list's used sizes (and the blanks that align them
  // right) are left out of the comparison.
  // The windows' last lines show the text of an input box: the pool
  // trace's default name "NUL", or the file names the script types there.
  // On a slow run (sanitizers, two loaded cores) a window can be printed
  // before or after that text arrives, so it is left out; the files saved
  // under those names are checked below.
  const std::regex docUsed("(\\| [^|\n]*? +[0-9]+) +[0-9]+\n"),
      nul(" +(NUL|tour-pool\\.log|tour-pool\\.txt)\n");
  const auto plain = [&](const std::string &text) {
    return std::regex_replace(std::regex_replace(text, docUsed, "$1 (used)\n"), nul, "\n");
  };
  EXPECT_EQ(plain(out), plain(readFile(std::string(VEQ_TEST_DATA) + "/toolbox.run")));
  EXPECT_EQ(plain(readFile((base / "tour-pool.txt").string())),
            plain(readFile(std::string(VEQ_TEST_DATA) + "/toolbox-pool.txt")));
  EXPECT_TRUE(fs::exists(base / "tour-pool.log")) << "the object trace named in the input box";
  // The tool box, the buffer list and the section sequence table as
  // pictured at their first waits (the topmost window), in a run of its own.
  const std::string pictures = "cd '" + base.string() + "' && VEQ_PATH='" + base.string() + "' VEQ_SYSPATH='" +
                               std::string(VEQ_STAGE_DIR) + "/objects' VEQ_SDIR=samples VEQ_SMOD=teller VEQ_OPT=dmGB '" +
                               DMI_DEMO + "' --png '" + (base / "png").string() + "' --keys '" + TOOLBOX_KEYS +
                               "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(pictures.c_str()), 0);
  // The buffer list's used sizes ("Eff size") vary as in the text above:
  // "curr" holds the process number ("!pid") and the build folder, and
  // other buffers copies of it, so a process number of fewer digits
  // changes several of them. Their column is left out of its picture.
  const std::vector<pm_refArea> usedSizes = {{255, 36, 70, 240}};
  pm_checkReference((base / "png" / "02-1.png").string(), std::string(VEQ_TEST_DATA) + "/toolbox.png");
  pm_checkReference((base / "png" / "03-1.png").string(), std::string(VEQ_TEST_DATA) + "/toolbox-buffers.png", usedSizes);
  pm_checkReference((base / "png" / "36-1.png").string(), std::string(VEQ_TEST_DATA) + "/toolbox-sections.png");
  std::error_code ec;
  fs::remove_all(base, ec);
}

}  // namespace
