// Two txtdemo programs on one private Xvfb screen: a block cut in the first
// is pasted by the second with its attributes and codes, and xclip, as a
// program of its own, reads the clipboard's plain rendering and, as target
// "VEQTSE", its stored form. Skipped only when Xvfb or xclip is missing.
#include <fcntl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../../platform/pm/tests/x11_fixture.h"

namespace {

using namespace x11test;

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void spit(const std::string &path, const std::string &data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

class TxtDemoClip : public XServerTest {
 protected:
  void SetUp() override {
    XServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    xclip_ = find_program("xclip");
    if (xclip_.empty()) GTEST_SKIP() << "xclip is not installed";
  }
  // xclip's output for the clipboard, with `target` when given.
  std::string xclip(const std::string &target) {
    child c;
    std::vector<std::string> args = {xclip_, "-o", "-selection", "clipboard"};
    if (!target.empty()) args.insert(args.end(), {"-t", target});
    if (!c.start(args, env_with(display_, ""))) return "<no xclip>";
    std::string all, line;
    while (c.read_line(line)) all += line + "\n";
    c.wait_exit();
    return all;
  }
  std::string xclip_;
};

TEST_F(TxtDemoClip, ABlockCutInOneProgramIsPastedByAnotherAndReadByXclip) {
  const std::string base = tag_;
  // A bold word, a tab and a paragraph end on the first line, cut whole
  // (laid out: the fillers in front of the tab bring "tab" to its stop).
  const std::string first_line = "Dear \x1e Bold\x1d  words\x1fS008\x1f" "9tab";
  const std::string text = first_line + "\x1fH\nsecond line\x1f" "i";
  spit(base + ".text", text);
  spit(base + ".cut", "keys cut end blockend\nhold\n");
  spit(base + ".paste", "keys paste\n");
  const auto env = env_with(display_, "x11");

  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  child first;
  ASSERT_TRUE(first.start({TXTDEMO_PATH, "--raw", "--keys", base + ".cut", "--out", base + ".left", base + ".text"},
                          env, in[0], 0));
  ::close(in[0]);
  std::string line;
  ASSERT_TRUE(first.wait_for("holding", line)) << "the first txtdemo did not cut";

  // The second program pastes into an empty text.
  child second;
  ASSERT_TRUE(second.start({TXTDEMO_PATH, "--raw", "--keys", base + ".paste", "--out", base + ".pasted"}, env));
  while (second.read_line(line)) {
  }
  EXPECT_EQ(second.wait_exit(), 0);
  const std::string pasted = slurp(base + ".pasted");
  EXPECT_NE(pasted.find(first_line), std::string::npos) << pasted;

  // Other programs see the plain rendering, and the stored form by name.
  const std::string plain = xclip("");
  EXPECT_NE(plain.find("Dear Bold words"), std::string::npos) << plain;
  EXPECT_EQ(plain.find_first_of("\x1d\x1e\x1f"), std::string::npos) << plain;
  const std::string stored = xclip("VEQTSE");
  EXPECT_NE(stored.find(first_line), std::string::npos) << stored;

  ::close(in[1]);  // the first program ends its hold
  while (first.read_line(line)) {
  }
  EXPECT_EQ(first.wait_exit(), 0);
  const std::string left = slurp(base + ".left");
  EXPECT_EQ(left.find("Bold"), std::string::npos) << left;
  EXPECT_NE(left.find("second line"), std::string::npos) << left;
  for (const char *ext : {".text", ".cut", ".paste", ".pasted", ".left"}) std::remove((base + ext).c_str());
}

}  // namespace
