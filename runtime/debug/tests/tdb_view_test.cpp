// The line view, the tree view with saving and printing, the file viewer
// and the object-stack texts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tdb_fixture.h"
#include "cupsd_fixture.h"
#include "veq/bind_tbid.h"
#include "veq/slh.h"
#include "veq/stk_veq.h"
#include "../../vth/vth_keys.h"

namespace fs = std::filesystem;

namespace tdb_view_test {

std::vector<std::tuple<int, int, int>> g_calls;
std::vector<std::string> g_written;
int g_answer = 0;

int record(int type, int value, int line, FILE *file, tdb_ViewHandler *) {
  g_calls.emplace_back(type, value, line);
  if (file != nullptr) std::fputs("caller data\n", file);
  return g_answer;
}

void watch(PM_HWND, int32_t, int32_t, const char *text, int32_t length, uint32_t, void *) {
  g_written.emplace_back(text, static_cast<size_t>(length));
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A view line's text without its attribute switches (ESC and four bytes).
std::string withoutSwitches(const tdb_ViewLine &l) {
  std::string out;
  const std::string t(l.text, l.length > 0 ? static_cast<size_t>(l.length) : strnlen(l.text, sizeof l.text));
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == 27) i += 4;
    else out += t[i];
  }
  return out;
}

class TdbView : public TdbWinTest {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = fs::path(run != nullptr ? run : "/tmp") / ("tdbview-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "tmp");
    setenv("TMP", (dir_ / "tmp").c_str(), 1);
    TdbWinTest::SetUp();
    if (HasFatalFailure()) return;
    slh_switch(SLH_OFF, 2);  // overwrite mode in the input box
    g_calls.clear();
    g_written.clear();
    g_answer = 0;
  }
  void TearDown() override {
    pm_cellGridWatch(nullptr, nullptr);
    TdbWinTest::TearDown();
    unsetenv("TMP");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Keys of the view's reads, and of the input box.
  static void viewKey(int t, int v) { vth_altbuf(nullptr, t, v); }
  static void inputKey(int t, int v) { vth_keybuf(nullptr, t, v); }
  // The answer of the next file question: the name typed, then Enter.
  static void answer(const std::string &name) {
    inputKey(3, 9);
    vth_keybuf(name.c_str(), 0, 0);
    inputKey(8, 5);
  }
  static std::vector<tdb_ViewLine> lines(int n) {
    std::vector<tdb_ViewLine> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) std::snprintf(v[static_cast<size_t>(i)].text, 100, "line %d", i);
    return v;
  }
  fs::path dir_;
};

TEST_F(TdbView, TheSelectionStaysBelowTheHeaderLinesAndPagesStopThere) {
  auto v = lines(30);
  tdb_ViewHandler rec{};
  rec.handle = record;
  // Pages of the visible lines less the two header lines and 3.
  const int page = std::min(35, tdb_screenRows() - 3) - 2 - 3;
  viewKey(8, 1);   // up from the first body line: stays
  viewKey(8, 17);  // line 2
  viewKey(8, 10);  // page down
  viewKey(8, 26);
  viewKey(8, 11);
  viewKey(8, 11);  // page up twice: stops at 2
  viewKey(8, 17);
  viewKey(8, 13);
  viewKey(8, 2);   // last line: stays
  viewKey(8, 17);
  vth_fifo(2, nullptr);
  for (int32_t x : {0, 5}) vth_fifo(1, &x);
  viewKey(3, 52);  // the pointer on a header line: line 2, as 48
  viewKey(28, 1);
  viewKey(8, 15);
  EXPECT_EQ(tdb_view(v.data(), 30, 0, nullptr, "View", 2, &rec), 1);
  EXPECT_EQ(g_calls, (std::vector<std::tuple<int, int, int>>{
                         {8, 17, 2}, {8, 26, 2 + page}, {8, 17, 2}, {8, 17, 29}, {3, 48, 2}, {28, 1, 2}}));
  EXPECT_EQ(v[3].length, 6) << "lengths of 0 are stored back";
  // A handler's non-zero result closes the view with it; without a
  // function the selecting keys leave.
  g_answer = 9;
  viewKey(8, 2);
  viewKey(28, 2);
  EXPECT_EQ(tdb_view(v.data(), 30, 0, nullptr, nullptr, 2, &rec), 9);
  rec.handle = nullptr;
  viewKey(8, 17);
  viewKey(8, 15);
  EXPECT_EQ(tdb_view(v.data(), 30, 0, nullptr, nullptr, 2, &rec), 0);
}

TEST_F(TdbView, TreeLinesStopAtTheLastChildOfADepth) {
  auto e = [](char kind, int level, const char *text) {
    tdb_TreeEntry t{};
    t.kind = kind;
    t.level = static_cast<uint8_t>(level);
    std::snprintf(t.text, sizeof t.text, "%s", text);
    return t;
  };
  const std::vector<tdb_TreeEntry> tree = {e(0, 0, "head"),  e('R', 0, "root"), e('(', 1, "a"),
                                           e('x', 2, "a1"),  e('x', 2, "a2"),  e('(', 1, "b"),
                                           e('x', 2, "b1"),  e('y', 3, "b1x"), e('(', 1, "c")};
  const int n = static_cast<int>(tree.size());
  std::vector<tdb_ViewLine> plain(tree.size()), graphic(tree.size());
  int headers = -1;
  // Text column: the widest prefix ("|   +-y", 7 columns) + 4.
  EXPECT_EQ(tdb_gviewLines(tree.data(), n, 1, plain.data(), &headers), 11);
  EXPECT_EQ(headers, 1);
  tdb_gviewLines(tree.data(), n, 0, graphic.data(), nullptr);
  const struct {
    const char *plain, *graphic;
  } want[] = {{"           head", "           head"}, {"R          root", "R          root"},
              {"+-(        a", "CD(        a"},      {"| +-x      a1", "3 CDx      a1"},
              {"| +-x      a2", "3 @Dx      a2"},     {"+-(        b", "CD(        b"},
              {"| +-x      b1", "3 @Dx      b1"},     {"|   +-y    b1x", "3   @Dy    b1x"},
              {"+-(        c", "@D(        c"}};
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const std::string p(plain[static_cast<size_t>(i)].text, strnlen(plain[static_cast<size_t>(i)].text, 100));
    EXPECT_EQ(p.substr(0, std::strlen(want[i].plain)), want[i].plain);
    EXPECT_EQ(p.find_last_not_of(' ') + 1, std::max<size_t>(std::strlen(want[i].plain), i == 0 ? 15 : 0));
    EXPECT_EQ(withoutSwitches(graphic[static_cast<size_t>(i)]).substr(0, std::strlen(want[i].graphic)),
              want[i].graphic);
    if (i > 0) {
      EXPECT_EQ(plain[static_cast<size_t>(i)].length, static_cast<int32_t>(std::strlen(want[i].plain)));
      EXPECT_EQ(graphic[static_cast<size_t>(i)].length, plain[static_cast<size_t>(i)].length + (i > 1 ? 10 : 10))
          << "two switches of five bytes";
    }
  }
}

TEST_F(TdbView, SavingOffersTheLastNameAndACancelledQuestionWritesNothing) {
  tdb_TreeEntry tree[2] = {};
  tree[0].kind = 'R';
  std::snprintf(tree[0].text, 100, "root");
  tree[1].kind = 'S';
  tree[1].level = 1;
  std::snprintf(tree[1].text, 100, "one");
  tdb_ViewHandler rec{};
  rec.handle = record;
  std::snprintf(rec.prompt, sizeof rec.prompt, "File name:");
  const fs::path out = dir_ / "tree.txt";
  viewKey(28, 2);
  answer(out.string());
  viewKey(8, 15);
  EXPECT_EQ(tdb_gview(tree, 2, nullptr, "Tree", &rec), 1);
  const std::string first = slurp(out);
  EXPECT_EQ(first, "R      root" + std::string(49, ' ') + "\n+-S    one" + std::string(50, ' ') +
                       "\n\n\ncaller data\n");
  EXPECT_STREQ(rec.fileName, out.c_str());
  EXPECT_EQ(rec.handle, record) << "the caller's function is back";
  // The second save offers the first name: Enter alone writes it again.
  std::ofstream(out) << "old";
  viewKey(28, 2);
  inputKey(8, 5);
  // A cancelled question neither writes nor deletes.
  viewKey(28, 2);
  inputKey(8, 15);
  viewKey(8, 15);
  tdb_gview(tree, 2, nullptr, "Tree", &rec);
  EXPECT_EQ(slurp(out), first);
  std::ofstream(out) << "kept";
  viewKey(28, 2);
  inputKey(8, 15);
  viewKey(8, 15);
  tdb_gview(tree, 2, nullptr, "Tree", &rec);
  EXPECT_EQ(slurp(out), "kept");
  // Keys below 28 reach the caller's function without a file.
  g_calls.clear();
  viewKey(8, 17);
  viewKey(8, 15);
  tdb_gview(tree, 2, nullptr, "Tree", &rec);
  EXPECT_EQ(g_calls, (std::vector<std::tuple<int, int, int>>{{8, 17, 0}}));
}

TEST_F(TdbView, PrintingSendsThePlainListingToTheQueueAndLeavesNoFile) {
  // The server's folder where its user can reach it (not below the
  // test's private folder).
  const std::string tmp = std::getenv("TMP");
  unsetenv("TMP");
  cupstest::Cupsd cups;
  const bool started = cups.start();
  setenv("TMP", tmp.c_str(), 1);
  if (!started) {
    if (!cups.skipReason().empty()) GTEST_SKIP() << cups.skipReason();
    FAIL() << cups.why();
  }
  // A queue that takes the listing as it is (the test server has no text
  // filters), made the default of lp.
  cupstest::output_of("lpadmin -p tdbraw -E -v veqcopy:" + cups.outDir().string());
  setenv("PRINTER", "tdbraw", 1);
  tdb_TreeEntry tree[2] = {};
  tree[0].kind = 'R';
  std::snprintf(tree[0].text, 100, "root");
  tree[1].kind = 'S';
  tree[1].level = 1;
  std::snprintf(tree[1].text, 100, "printed");
  tdb_ViewHandler rec{};
  rec.handle = record;
  viewKey(28, 1);
  viewKey(8, 15);
  tdb_gview(tree, 2, nullptr, "Tree", &rec);
  const auto jobs = cups.jobs(1);
  unsetenv("PRINTER");
  ASSERT_EQ(jobs.size(), 1u) << cups.log();
  EXPECT_EQ(jobs[0], "R      root" + std::string(49, ' ') + "\n+-S    printed" + std::string(46, ' ') +
                         "\n\n\ncaller data\n")
      << "the plain listing, then the caller's data";
  for (const auto &f : fs::directory_iterator(dir_ / "tmp"))
    if (f.path().filename().string().rfind("tdb", 0) == 0) ADD_FAILURE() << "left behind: " << f.path();
}

TEST_F(TdbView, TheFileViewerShowsCompleteLines) {
  const struct {
    std::string bytes;
    std::vector<std::string> shown;
  } cases[] = {
      {"first\nsecond\nthird", {"first", "second"}},
      {std::string("a\0b\nc\n", 6), {"a", "c"}},
      {std::string(150, 'x') + "\nend\n", {"end"}},
      {"no newline", {}},
  };
  const fs::path file = dir_ / "trace.log";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 10));
    std::ofstream(file, std::ios::binary) << c.bytes;
    g_written.clear();
    pm_cellGridWatch(watch, nullptr);
    answer(file.string());
    EXPECT_EQ(tdb_fview(), 0);
    pm_cellGridWatch(nullptr, nullptr);
    std::vector<std::string> shown;
    for (const std::string &w : g_written)
      for (const std::string &want : c.shown)
        if (w == want) shown.push_back(w);
    EXPECT_EQ(shown, c.shown);
    if (c.shown.empty()) {
      for (const std::string &w : g_written) EXPECT_EQ(w.find("no newline"), std::string::npos);
    }
    vth_kbclr();
  }
  // A cancelled question: 1; a file past 16 MiB sounds the alarm.
  inputKey(8, 15);
  EXPECT_EQ(tdb_fview(), 1);
  fs::resize_file(file, (16 << 20) + 1);
  const int alarms = pm_headlessAlarms();
  answer(file.string());
  EXPECT_EQ(tdb_fview(), 0);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);
}

TEST_F(TdbView, FrameLabelsOfEveryKind) {
  const std::vector<std::string> labels = {
      "            BufferSet  ", "Std         Subroutine ", "Sdp         Subroutine ", "Nusk        Subroutine ",
      "Local       Subroutine ", "Event       Subroutine ", "Menu        Subroutine ", "Filing      Subroutine ",
      "Bcr         Subroutine ", "Print       Subroutine ", "Dde         Subroutine ", "Doc         Subroutine ",
      "Eform       Subroutine ", "View        Subrotuine ", "Start       Model      ", "Sub         Model      ",
      "Event       Model      ", "Obj         Step       ", "Guard       StepProc   ", "Pre         StepProc   ",
      "Sect        StepProc   ", "Post        StepProc   ", "Obj         Dbox       ", "Pre         DboxProc   ",
      "Select      DboxProc   ", "GotFocus    DboxProc   ", "LostFocus   DboxProc   ", "Post        DboxProc   ",
      "Subroutine  DboxProc   ", "DoubleClick DboxProc   ", "MouseEnter  DboxProc   ", "MouseLeave  DboxProc   ",
      "MouseRightClick DboxProc   ", "Expand      DboxProc   ", "Collapse    DboxProc   ",
      "DragStart   DboxProc   ", "DragDrop    DboxProc   ", "Activation  DboxProc   ",
      "Deactivation    DboxProc   ", "Obj         DataSect   ", "PreField    DataSect   ",
      "PostField   DataSect   "};
  ASSERT_EQ(labels.size(), 42u);
  STK_VEQ *stack = stk_veq_new();
  ASSERT_NE(stack, nullptr);
  TLV_ADM *dial = tlv_openUsr("tdbdial", 0, 256), *local = tlv_openUsr("tdbloc", 0, 256);
  for (int kind = 0; kind <= 43; ++kind) {
    SCOPED_TRACE(kind);
    const std::string label = kind < 42 ? labels[static_cast<size_t>(kind)] : "======Undefined======  ";
    EXPECT_EQ(tdb_stackLabel(kind), label);
    ASSERT_EQ(stk_veq_pushFrame(stack, dial, nullptr, local, dial, kind, 0, "dir.obj", 'A'), 1);
    char text[400];
    tdb_stackText(stk_veq_top(stack), text, sizeof text);
    std::string want = label;
    if (kind == 0) want += "Dial=tdbdial, Default=tdbdial, Local=tdbloc";
    else {
      if (kind == 17) want[want.size() - 4] = 'A';
      want += stk_veq_text(stk_veq_top(stack));
    }
    EXPECT_EQ(text, want);
    stk_veq_pop(stack);
  }
  EXPECT_EQ(tdb_stackLabel(-1), std::string("======Undefined======  "));
  stk_veq_delete(stack);
  tlv_close(dial);
  tlv_close(local);
}

}  // namespace tdb_view_test
