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

std::string demoScratch(const std::string &what) {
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
  const std::string in = demoScratch("in.txt");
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
  const std::string got = pm_refUpdate() ? ref : demoScratch("palette.png");
  int code = -1;
  EXPECT_EQ(runDemo({"palette", "--keys", kScript, "--png", got}, &code), kPressed);
  EXPECT_EQ(code, 0);
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  pm_expectLikeReference(got, ref, demoScratch("palette.diff.png"));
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

  // Runs geddemo with `args` on the X server: the lines before its
  // "ready WHAT=0x…" are `notes`, the window it names looks like the
  // reference picture, and closed it ends with 0.
  void expectScreenLikeReference(std::vector<std::string> args, const std::vector<std::string> &notes,
                                 const std::string &what, const std::string &reference) {
    args.insert(args.begin(), geddemo());
    child demo;
    ASSERT_TRUE(demo.start(args, env_with(display_, "x11")));
    std::vector<std::string> out;
    std::string line;
    while (demo.read_line(line)) {
      if (line.rfind("ready", 0) == 0) break;
      out.push_back(line);
    }
    EXPECT_EQ(out, notes);
    unsigned hwnd = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), ("ready " + what + "=0x%x").c_str(), &hwnd), 1) << line;
    Window xid = find_window(hwnd);
    ASSERT_NE(xid, 0u);
    image shot, want;
    screenshot(xid, shot);
    std::string err;
    ASSERT_TRUE(read_png(std::string(VEQ_TEST_DATA) + "/" + reference, want, err)) << err;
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
};

TEST_F(GedDemoX11, TheScreenShowsTheReference) {
  expectScreenLikeReference({"palette", "--keys", kScript}, kPressed, "palette", "palette.png");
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
  const std::string got = pm_refUpdate() ? ref : demoScratch("show.png");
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
  pm_expectLikeReference(got, ref, demoScratch("show.diff.png"));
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
        runDemo({"show", objects(), "teller", "--keys", c.script, "--png", demoScratch("edit.png")}, &code);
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
  std::filesystem::remove(demoScratch("edit.png"));
}

TEST_F(GedDemoX11, TheGraphOnTheScreenShowsTheReference) {
  expectScreenLikeReference({"show", objects(), "teller", "--keys", kShowScript}, kShowNotes, "graph", "show.png");
}

}  // namespace

// ---- geddemo edit, control and debug ---------------------------------------------

namespace {

// The lines of `out` that begin with one of the prefixes.
std::vector<std::string> linesOf(const std::vector<std::string> &out, std::vector<std::string> prefixes) {
  std::vector<std::string> kept;
  for (const std::string &l : out)
    for (const std::string &p : prefixes)
      if (l.rfind(p, 0) == 0) {
        kept.push_back(l);
        break;
      }
  return kept;
}

// Runs the demo writing a picture and compares it with the reference.
std::vector<std::string> runWithPicture(std::vector<std::string> args, const std::string &name, int *code) {
  const std::string ref = std::string(VEQ_TEST_DATA) + "/" + name + ".png";
  const std::string got = pm_refUpdate() ? ref : demoScratch(name + ".png");
  args.push_back("--png");
  args.push_back(got);
  std::vector<std::string> out = runDemo(args, code);
  if (!pm_refUpdate()) {
    pm_expectLikeReference(got, ref, demoScratch(name + ".diff.png"));
    std::filesystem::remove(got);
  }
  return out;
}

TEST(GedDemo, EditRunsTheLibraryLoadedByNameAndPacksAfterOk) {
  int code = -1;
  std::vector<std::string> out =
      runWithPicture({"edit", objects(), "posting", "--keys", "down del f1 down down"}, "edit", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(linesOf(out, {"end", "pack"}), (std::vector<std::string>{"end 15", "end 0", "pack 0"}));
  // The first step is gone; the compiled code of the others comes back.
  std::string text;
  for (const std::string &l : out) text += l + "\n";
  EXPECT_EQ(text.find("Open the ledger"), std::string::npos);
  EXPECT_NE(text.find("<103>Post the booking"), std::string::npos);
  EXPECT_NE(text.find("'ledger"), std::string::npos) << "the call's byte code";
  // Cancel ends without packing; Escape as well.
  for (const char *keys : {"cancel", "esc"}) {
    out = runDemo({"edit", objects(), "posting", "--keys", keys, "--png", demoScratch("edit2.png")}, &code);
    EXPECT_EQ(linesOf(out, {"end", "pack"}), (std::vector<std::string>{"end 2"})) << keys;
  }
  runDemo({"edit", objects(), "nosuch", "--png", demoScratch("edit2.png")}, &code);
  EXPECT_EQ(code, 1);
  runDemo({"edit", objects(), "posting", "--keys", "tap", "--png", demoScratch("edit2.png")}, &code);
  EXPECT_EQ(code, 2);
  std::filesystem::remove(demoScratch("edit2.png"));
}

TEST(GedDemo, ControlAnswersTheDialogsMessages) {
  int code = -1;
  const std::string script = std::string("insert:") + veq_tree_path("samples/graphs/teller.DX.txt") +
                             " querylinecount setcurrentline:2 setcurrentitemid:3 setdataformat:7 queryitemtext"
                             " setitemcontents:2,3,7,Checked down querycurrentline setcurrentline:99"
                             " setuserdatasize:-1";
  std::vector<std::string> out = runWithPicture({"control", script}, "control", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, (std::vector<std::string>{"setselscope -> 1", "setbitmapcontext -> 1", "customize -> 1",
                                           "notify id 42 code 4", "insert -> 1", "querylinecount -> 8",
                                           "setcurrentline -> 1", "setcurrentitemid -> 1", "setdataformat -> 1",
                                           "queryitemtext -> 1 \"Post the booking\"", "setitemcontents -> 0",
                                           "notify id 42 code 1", "querycurrentline -> 1", "setcurrentline -> 0",
                                           "setuserdatasize -> 0"}));
}

TEST(GedDemo, DebugStopsWhereTheViewAsks) {
  int code = -1;
  std::vector<std::string> out =
      runWithPicture({"debug", objects(), "posting", "--keys", "enter enter down bp go"}, "debug", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, (std::vector<std::string>{"anchor yes", "node 0 nid 1024: 100", "execute 107", "node 1 nid 4: 100",
                                           "execute 107", "node 2 nid 1: 100", "execute 105", "node 3 nid 2: 101",
                                           "execute 105", "node 4 nid 5: 100", "node 5 nid 6: 100"}));
  // Step into, then the debugger off: the rest runs without asking.
  out = runDemo({"debug", objects(), "posting", "--keys", "tab off", "--png", demoScratch("debug2.png")}, &code);
  EXPECT_EQ(linesOf(out, {"execute"}), (std::vector<std::string>{"execute 102", "execute 104"}));
  std::filesystem::remove(demoScratch("debug2.png"));
}

}  // namespace

namespace {

// The same runs on the X server: the script's input goes in through the
// window system, the output up to the window's announcement is the same,
// and the window looks like the headless picture.
TEST_F(GedDemoX11, EditControlAndDebugOnTheScreenShowTheReferences) {
  expectScreenLikeReference({"edit", objects(), "posting", "--keys", "down del f1 down down"}, {"end 15"}, "edit",
                            "edit.png");
  expectScreenLikeReference({"control", std::string("insert:") + veq_tree_path("samples/graphs/teller.DX.txt") +
                                            " querylinecount setcurrentline:2 setcurrentitemid:3 setdataformat:7"
                                            " queryitemtext setitemcontents:2,3,7,Checked down querycurrentline"
                                            " setcurrentline:99 setuserdatasize:-1"},
                            {"setselscope -> 1", "setbitmapcontext -> 1", "customize -> 1", "notify id 42 code 4",
                             "insert -> 1", "querylinecount -> 8", "setcurrentline -> 1", "setcurrentitemid -> 1",
                             "setdataformat -> 1", "queryitemtext -> 1 \"Post the booking\"", "setitemcontents -> 0",
                             "notify id 42 code 1", "querycurrentline -> 1", "setcurrentline -> 0",
                             "setuserdatasize -> 0"},
                            "control", "control.png");
  expectScreenLikeReference({"debug", objects(), "posting", "--keys", "enter enter down bp go"},
                            {"anchor yes", "node 0 nid 1024: 100", "execute 107", "node 1 nid 4: 100", "execute 107",
                             "node 2 nid 1: 100", "execute 105", "node 3 nid 2: 101"},
                            "debug", "debug.png");
}

}  // namespace

namespace {

TEST(GedDemo, DecCascadesOneDebuggerPerProgramAndStepsThem) {
  int code = -1;
  std::vector<std::string> out = runWithPicture(
      {"dec", objects(), "teller", "posting", "--keys", "enter tab bp go step"}, "dec", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(linesOf(out, {"posting node 0", "posting node 1", "posting node 2", "teller node 0", "teller node 1"}),
            (std::vector<std::string>{"posting node 0 nid 1024: 107 'k'", "posting node 1 nid 4: 102 'f'",
                                      "posting node 2 nid 1: 105 'i'", "teller node 0 nid 1024: 107 'k'",
                                      "teller node 1 nid 1: 105 'i'"}));
  // The debugger off: the program's remaining nodes are not asked.
  out = runDemo({"dec", objects(), "posting", "--keys", "off", "--png", demoScratch("dec2.png")}, &code);
  EXPECT_EQ(out, (std::vector<std::string>{"posting node 0 nid 1024: 104 'h'"}));
  std::filesystem::remove(demoScratch("dec2.png"));
}

}  // namespace
