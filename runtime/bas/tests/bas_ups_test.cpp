// The server statements against a real echosrv, started by a real
// ambassador from a capability text of this test's own
// (servers/veqtam/tests/tam_fixture.h): every program of
// programs/servers/ runs through `basrun -run` and must print what its .out
// file holds (first line: the basrun arguments, which may run helper
// programs of the folder first; "@NODE@" stands for this
// workstation's node name, which the capability list shows).
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tam_fixture.h"
#include "veq/bind_misc.h"

namespace bas_ups_test {

namespace fs = std::filesystem;

const char *kCaps =
    "echosrv : fn=echosrv : us=multi : as=all : cl=test : co=\"echo server of the Basic tests\"\n";

std::string readAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replaceAll(std::string s, const std::string &from, const std::string &to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string quoted(const std::string &s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

// Runs basrun with args in dir: what it prints on standard output.
std::string basrun(const fs::path &dir, const std::string &args) {
  const std::string cmd = "cd " + quoted(dir.string()) + " && VEQ_DISPLAY=headless TMPDIR=" + quoted(dir.string()) +
                          " " + quoted(BASRUN) + " " + args + " 2>/dev/null";
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    std::array<char, 4096> b{};
    size_t n;
    while ((n = std::fread(b.data(), 1, b.size(), p)) > 0) out.append(b.data(), n);
    pclose(p);
  }
  return out;
}

// Every program with a .out file (the others are helpers the programs call).
std::vector<fs::path> programs() {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(fs::path(PROGRAMS))) {
    const fs::path &p = e.path();
    if ((p.extension() == ".bas" || p.extension() == ".txt") && fs::exists(fs::path(p).replace_extension(".out")))
      out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Servers : public ::testing::TestWithParam<fs::path> {};

TEST_P(Servers, BasrunPrintsWhatTheProgramShould) {
  tamtest::Tam tam(kCaps);
  ASSERT_TRUE(tam.ok()) << tam.early();
  const fs::path prog = GetParam();
  const std::string expected = readAll(fs::path(prog).replace_extension(".out"));
  const size_t nl = expected.find('\n');
  ASSERT_EQ(expected.rfind("# basrun ", 0), 0u) << prog;
  const std::string args = expected.substr(9, nl - 9);
  const fs::path work = fs::path(tamtest::runDir()) / ("bas_ups_" + tam.tag());
  fs::remove_all(work);
  fs::create_directories(work);
  for (const auto &e : fs::directory_iterator(fs::path(PROGRAMS))) fs::copy_file(e.path(), work / e.path().filename());
  const std::string got = basrun(work, args);
  fs::remove_all(work);
  EXPECT_EQ(got, replaceAll(expected.substr(nl + 1), "@NODE@", com_gndnam())) << prog.filename();
}

INSTANTIATE_TEST_SUITE_P(Programs, Servers, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<fs::path> &i) { return i.param.stem().string(); });

}  // namespace bas_ups_test
