// txtdemo's key script typed into its window on the X11 back end under
// Xvfb: the keys take the same road as headless and the letter is stored
// as checked in.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The same script typed as X key events by the operator: each line of
// text or key of the key table when txtdemo says it waits for it, then F5.
TEST_F(TxtDemoX11, TheScriptTypedAsXKeyEventsStoresTheSameLetter) {
  const std::string out = tag_ + "_operator.txt";
  child demo;
  ASSERT_TRUE(demo.start({TXTDEMO_PATH, "--keys", KEYS_PATH, "--operator", "--out", out}, env_with(display_, "x11")));
  std::ifstream script(KEYS_PATH);
  std::vector<std::string> lines;
  for (std::string l; std::getline(script, l);) lines.push_back(l);
  const std::pair<const char *, KeySym> named[] = {
      {"right", XK_Right}, {"left", XK_Left},     {"delete", XK_Delete}, {"backspace", XK_BackSpace},
      {"insert", XK_Insert}, {"end", XK_End},     {"home", XK_Home},     {"up", XK_Up},
      {"down", XK_Down},   {"tab", XK_Tab},       {"enter", XK_Return},  {"help", XK_F1},
      {"top", XK_F12}};
  Time t = CurrentTime;
  auto press = [&](Window xid, KeySym sym) { type_key(xid, sym, t); };
  std::string line;
  int waits = 0;
  while (demo.read_line(line)) {
    int n = 0;
    unsigned hwnd = 0;
    if (std::sscanf(line.c_str(), "line %d waits hwnd=0x%x", &n, &hwnd) != 2) continue;
    ++waits;
    ASSERT_TRUE(n >= 1 && n <= static_cast<int>(lines.size())) << line;
    const Window xid = find_window(hwnd);
    ASSERT_NE(xid, 0u);
    const std::string &l = lines[static_cast<size_t>(n - 1)];
    if (l.rfind("type ", 0) == 0) {
      for (const char c : l.substr(5)) press(xid, static_cast<KeySym>(static_cast<unsigned char>(c)));
    } else {
      bool found = false;
      for (const auto &[name, sym] : named)
        if (l == std::string("key ") + name) press(xid, sym), found = true;
      ASSERT_TRUE(found) << l;
    }
    press(xid, XK_F5);
  }
  ASSERT_EQ(demo.wait_exit(), 0);
  EXPECT_GT(waits, 10);
  EXPECT_EQ(slurp(out), slurp(KEYS_STORED_PATH));
  std::remove(out.c_str());
}

}  // namespace
