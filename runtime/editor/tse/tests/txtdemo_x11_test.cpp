// txtdemo's key script typed into its window on the X11 back end under
// Xvfb: the keys take the same road as headless and the letter is stored
// as checked in.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "x11_fixture.h"

namespace {

using namespace x11test;

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TxtDemoX11 : public XServerTest {};

TEST_F(TxtDemoX11, TheTypedLetterInAWindowIsStoredAsCheckedIn) {
  const std::string out = tag_ + "_typed.txt";
  child demo;
  ASSERT_TRUE(demo.start({TXTDEMO_PATH, "--keys", KEYS_PATH, "--out", out}, env_with(display_, "x11")));
  std::string line, shown;
  while (demo.read_line(line)) shown += line + "\n";
  ASSERT_EQ(demo.wait_exit(), 0);
  EXPECT_NE(shown.find("Statement of Account"), std::string::npos) << shown;
  EXPECT_EQ(slurp(out), slurp(KEYS_STORED_PATH));
  std::remove(out.c_str());
}

}  // namespace
