// The menu window and the tool box's entries.
#include <string>
#include <vector>

#include "tdb_fixture.h"

namespace {

std::vector<int> g_ran;

int note(int index) {
  g_ran.push_back(index);
  return 0;
}
int closes(int index) {
  g_ran.push_back(index);
  return 7;
}

class TdbMenu : public TdbWinTest {
 protected:
  void SetUp() override {
    TdbWinTest::SetUp();
    g_ran.clear();
  }
  static void key(int t, int v) { vth_keybuf(nullptr, t, v); }
};

TEST_F(TdbMenu, SeparatorsAreSkippedInTheDirectionOfTheMove) {
  const tdb_MenuItem items[] = {{"first", note}, {"--", nullptr}, {"second", note}, {"third", note}, {"----", nullptr}};
  int selection = 0;
  key(8, 2);   // onto the separator: on to "second"
  key(8, 26);  // runs 2
  key(8, 2);
  key(8, 2);   // onto the closing separator: back to "third"
  key(8, 17);  // runs 3
  key(8, 1);
  key(8, 1);   // up onto the separator: on to "first"
  key(8, 26);  // runs 0
  key(8, 13);  // the last line is a separator: "third"
  key(8, 15);
  EXPECT_EQ(tdb_menu("Menu", items, 5, nullptr, &selection, nullptr), 1);
  EXPECT_EQ(g_ran, (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(selection, 3);
  // The menu starts at the remembered line.
  g_ran.clear();
  key(8, 26);
  key(3, 24);
  EXPECT_EQ(tdb_menu("Menu", items, 5, nullptr, &selection, nullptr), 0);
  EXPECT_EQ(g_ran, (std::vector<int>{3}));
}

TEST_F(TdbMenu, PointerKeysAndEntriesThatClose) {
  const tdb_MenuItem items[] = {{"one", note}, {"two", closes}, {"three", note}};
  int selection = 0;
  vth_fifo(2, nullptr);
  for (int32_t v : {2, 0, 1, 0}) vth_fifo(1, &v);
  key(3, 50);  // moves to line 2 only
  key(3, 52);  // line 1: runs it, and its result closes the menu
  EXPECT_EQ(tdb_menu("Menu", items, 3, nullptr, &selection, nullptr), 7);
  EXPECT_EQ(g_ran, (std::vector<int>{1}));
  EXPECT_EQ(selection, 1);
  // Without an operator the menu ends at once.
  EXPECT_EQ(tdb_menu("Menu", items, 3, nullptr, &selection, nullptr), 0);
}

TEST_F(TdbMenu, ToolBoxEntriesInTheirOrder) {
  const char *texts[64] = {};
  const int n = tdb_toolsEntries(texts, 64);
  std::vector<std::string> got(texts, texts + n);
  const std::string sep(std::string("object pool access statistics").size(), '-');
  const std::vector<std::string> plain = {"list buffers", "VEQ stack", "object pool", "clear object pool",
                                          "keyboard test", "installed fonts", sep, "section sequence table", sep,
                                          "object trace on", "object trace off", "object pool access statistics",
                                          "object execution statistics", sep, "I/O trace on", "I/O trace off",
                                          "view trace file"};
  EXPECT_EQ(got, plain);
}

TEST_F(TdbMenu, SwitchesThatCannotSwitchOnlyBeep) {
  const char *texts[64] = {};
  const int n = tdb_toolsEntries(texts, 64);
  int off = -1;
  for (int i = 0; i < n; ++i)
    if (std::string(texts[i]) == "object trace off") off = i;
  ASSERT_GE(off, 0);
  const int before = pm_headlessAlarms();
  ASSERT_EQ(tdb_init(), 0);
  // Select "object trace off" with the pointer and run it: no trace runs.
  vth_fifo(2, nullptr);
  int32_t line = off, col = 0;
  vth_fifo(1, &line);
  vth_fifo(1, &col);
  key(3, 52);
  key(8, 15);
  tdb_tools();
  EXPECT_EQ(pm_headlessAlarms() - before, 1);
  tdb_kill();
}

class TdbMenuB : public TdbMenu {
 protected:
  void SetUp() override {
    setenv("VEQ_OPT", "B", 1);
    TdbMenu::SetUp();
  }
  void TearDown() override {
    TdbMenu::TearDown();
    unsetenv("VEQ_OPT");
  }
};

TEST_F(TdbMenuB, WithBTheTimerAndExpressionEntriesAreThere) {
  const char *texts[64] = {};
  const int n = tdb_toolsEntries(texts, 64);
  std::vector<std::string> got(texts, texts + n);
  ASSERT_EQ(got.size(), 26u);
  EXPECT_EQ(got[9], "timer on");
  EXPECT_EQ(got[12], "visualize timer window");
  EXPECT_EQ(got[23], "BASIC expression debugger on");
  EXPECT_EQ(got[25], std::string(std::string("BASIC expression debugger off").size(), '-'))
      << "the separator is cut to the longest entry";
}

}  // namespace
