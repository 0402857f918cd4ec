// geddemo: the tagged text form read and rewritten, and the palette window
// after a scripted press, headless and on the X11 back end under Xvfb, both
// looking like the reference picture (VEQ_REF_UPDATE=1 writes it anew).
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pm_refpng.h"
#include "x11_fixture.h"

namespace {

using namespace x11test;

std::string geddemo() { return std::string(VEQ_STAGE_DIR) + "/bin/geddemo"; }

std::string scratch(const std::string &what) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  return std::string(rd ? rd : "/tmp") + "/geddemo." + std::to_string(getpid()) + "." + what;
}

// Runs geddemo to its end: its output lines and exit code.
std::vector<std::string> runDemo(std::vector<std::string> args, int *code, const std::string &display = "",
                                 const std::string &veqDisplay = "headless") {
  args.insert(args.begin(), geddemo());
  child c;
  EXPECT_TRUE(c.start(args, env_with(display, veqDisplay)));
  std::vector<std::string> out;
  std::string line;
  while (c.read_line(line)) out.push_back(line);
  *code = c.wait_exit();
  return out;
}

TEST(GedDemo, SgmlReadsAndRewritesTaggedText) {
  const std::string in = scratch("in.txt");
  {
    // Written by another writer: tags on one line, a quoted value, an end
    // tag behind a value; rewritten in the form that reads back the same.
    std::ofstream f(in, std::ios::binary);
    f << "<1024 A><3 A>Loop</3><5>\"a b\"</5>\n<7 s>[x\\09]</1024>";
  }
  int code = -1;
  std::vector<std::string> out = runDemo({"sgml", in}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, (std::vector<std::string>{"<1024 A>", "\t<3 A>Loop", "\t<5>[\"a b\"]", "\t<7 s>x\\09", "</1024>"}));
  {
    std::ofstream f(in, std::ios::binary);
    f << "no tagged text";
  }
  runDemo({"sgml", in}, &code);
  EXPECT_EQ(code, 1);
  std::filesystem::remove(in);
}

// The scripted press: the Iteration cell, then the drop bin held down.
const char *const kScript = "click:119,42 press:35,100";
const std::vector<std::string> kPressed = {"current Iteration nid 1", "open DropBin"};

TEST(GedDemo, ThePaletteAfterAScriptedPressIsTheReference) {
  const std::string ref = std::string(VEQ_TEST_DATA) + "/palette.png";
  const std::string got = pm_refUpdate() ? ref : scratch("palette.png");
  int code = -1;
  EXPECT_EQ(runDemo({"palette", "--keys", kScript, "--png", got}, &code), kPressed);
  EXPECT_EQ(code, 0);
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  pm_expectLikeReference(got, ref, scratch("palette.diff.png"));
  // The release closes the bin again; a press beside the palette leaves
  // no kind current.
  EXPECT_EQ(runDemo({"palette", "--keys", "press:35,100 release:35,100 click:300,20", "--png", got}, &code),
            (std::vector<std::string>{"open DropBin", "closed DropBin", "current none"}));
  EXPECT_EQ(code, 0);
  // A word the script does not know.
  runDemo({"palette", "--keys", "tap:1,2", "--png", got}, &code);
  EXPECT_EQ(code, 2);
}

// The graph window is wider than the default screen.
class GedDemoX11 : public XServerTest {
 protected:
  const char *screenSize() const override { return "1024x480x24"; }
};

TEST_F(GedDemoX11, TheScreenShowsTheReference) {
  child demo;
  ASSERT_TRUE(demo.start({geddemo(), "palette", "--keys", kScript}, env_with(display_, "x11")));
  std::vector<std::string> out;
  std::string line;
  while (demo.read_line(line)) {
    if (line.rfind("ready", 0) == 0) break;
    out.push_back(line);
  }
  EXPECT_EQ(out, kPressed);
  unsigned hwnd = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "ready palette=0x%x", &hwnd), 1) << line;
  Window xid = find_window(hwnd);
  ASSERT_NE(xid, 0u);
  image shot, want;
  screenshot(xid, shot);
  std::string err;
  ASSERT_TRUE(read_png(std::string(VEQ_TEST_DATA) + "/palette.png", want, err)) << err;
  ASSERT_EQ(shot.w, want.w);
  ASSERT_EQ(shot.h, want.h);
  // The window core's tolerance: up to 0.1 % of the pixels (text drawn by
  // another font path) may differ by more than 40 in a channel.
  std::string where;
  const int differ = differing(shot, want, 40, &where);
  EXPECT_LE(differ, shot.w * shot.h / 1000) << "first difference at " << where;
  send_close(xid);
  while (demo.read_line(line)) {
  }
  EXPECT_EQ(demo.wait_exit(), 0);
}

}  // namespace

// ---- geddemo show ---------------------------------------------------------------

namespace {

std::string objects() { return std::string(VEQ_STAGE_DIR) + "/objects/graphs"; }

// Collapse and expand the Iteration by the keypad, open the collapsed
// Condition by its expand frame, click the Switch's comment, scroll one
// line by the bar and move the focus on by Ctrl+Tab.
const char *const kShowScript = "down minus plus down down click:62,82 click:500,126 bar:down ctrl+tab";
const std::vector<std::string> kShowNotes = {"notify 13", "notify 14", "notify 11", "notify 12",
                                             "notify 11", "notify 12", "notify 1"};

TEST(GedDemo, ShowAfterAScriptedRunIsTheReferenceAndPacksTheGraphAgain) {
  const std::string ref = std::string(VEQ_TEST_DATA) + "/show.png";
  const std::string got = pm_refUpdate() ? ref : scratch("show.png");
  int code = -1;
  std::vector<std::string> out = runDemo({"show", objects(), "teller", "--keys", kShowScript, "--png", got}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_GT(out.size(), kShowNotes.size());
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(kShowNotes.size())), kShowNotes);
  // The graph packed again: the Condition is open now, all else as read.
  std::string text;
  for (size_t i = kShowNotes.size(); i < out.size(); ++i) text += out[i] + "\n";
  std::ifstream in(veq_tree_path("samples/graphs/teller.DX.txt"), std::ios::binary);
  std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = sample.find("\t\t<2 +>\n");
  ASSERT_NE(at, std::string::npos);
  sample.replace(at, 8, "\t\t<2>\n");
  EXPECT_EQ(text, sample);
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  pm_expectLikeReference(got, ref, scratch("show.diff.png"));
  // Without the object, and with a word the script does not know.
  runDemo({"show", objects(), "nosuch", "--png", got}, &code);
  EXPECT_EQ(code, 1);
  runDemo({"show", objects(), "teller", "--keys", "tap", "--png", got}, &code);
  EXPECT_EQ(code, 2);
  std::filesystem::remove(got);
}

TEST(GedDemo, ShowEditsTheGraphByScript) {
  struct {
    const char *script;
    int code;
    std::vector<std::string> answers;
    int posts, iterations;  // "Post the booking" and "more = 1" in the packed text
  } cases[] = {
      {"down down delete:2 home down copy:62,200", 0, {"delete 1", "copy 0"}, 0, 2},
      {"home delete:0 delete:2", 0, {"delete 0", "delete 0"}, 1, 1},  // the head stays
      {"down down move:62,200 insert:4,62,200", 0, {"move 0", "insert 0"}, 1, 1},
      {"move:1", 2, {}, 1, 1},
      {"insert:99,1,1", 2, {}, 1, 1},
  };
  for (auto &c : cases) {
    int code = -1;
    std::vector<std::string> out =
        runDemo({"show", objects(), "teller", "--keys", c.script, "--png", scratch("edit.png")}, &code);
    EXPECT_EQ(code, c.code) << c.script;
    if (c.code != 0) continue;
    ASSERT_GE(out.size(), c.answers.size()) << c.script;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(c.answers.size())), c.answers)
        << c.script;
    int posts = 0, iterations = 0;
    for (const std::string &l : out) {
      posts += l.find("<1>Post the booking") != std::string::npos;
      iterations += l.find("<1>more = 1") != std::string::npos;
    }
    EXPECT_EQ(posts, c.posts) << c.script;
    EXPECT_EQ(iterations, c.iterations) << c.script;
  }
  std::filesystem::remove(scratch("edit.png"));
}

TEST_F(GedDemoX11, TheGraphOnTheScreenShowsTheReference) {
  child demo;
  ASSERT_TRUE(demo.start({geddemo(), "show", objects(), "teller", "--keys", kShowScript}, env_with(display_, "x11")));
  std::vector<std::string> out;
  std::string line;
  while (demo.read_line(line)) {
    if (line.rfind("ready", 0) == 0) break;
    out.push_back(line);
  }
  EXPECT_EQ(out, kShowNotes);
  unsigned hwnd = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "ready graph=0x%x", &hwnd), 1) << line;
  Window xid = find_window(hwnd);
  ASSERT_NE(xid, 0u);
  image shot, want;
  screenshot(xid, shot);
  std::string err;
  ASSERT_TRUE(read_png(std::string(VEQ_TEST_DATA) + "/show.png", want, err)) << err;
  ASSERT_EQ(shot.w, want.w);
  ASSERT_EQ(shot.h, want.h);
  std::string where;
  const int differ = differing(shot, want, 40, &where);
  EXPECT_LE(differ, shot.w * shot.h / 1000) << "first difference at " << where;
  send_close(xid);
  while (demo.read_line(line)) {
  }
  EXPECT_EQ(demo.wait_exit(), 0);
}

}  // namespace
