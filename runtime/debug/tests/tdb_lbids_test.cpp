// The buffer list: its columns, aliases, the modes, the remembered
// selection, opening entries in the viewer and saving the list.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tdb_fixture.h"
#include "veq/bind_tbid.h"
#include "veq/slh.h"
#include "../../vth/vth_keys.h"
#include "veq/tlv_bid.h"

namespace fs = std::filesystem;

namespace tdb_lbids_test {

struct Write {
  int32_t row, col;
  std::string text;
};
std::vector<Write> g_writes;

void watch(PM_HWND, int32_t row, int32_t col, const char *text, int32_t length, uint32_t, void *) {
  g_writes.push_back(Write{row, col, std::string(text, static_cast<size_t>(length))});
}

class TdbLbids : public TdbWinTest {
 protected:
  void SetUp() override {
    TdbWinTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(tdb_init(), 0);
    slh_switch(SLH_OFF, 2);
    a_ = open("tdbA", 0, {{"mark", "A-buffer"}});
    d_ = open("tdbD", 2, {{"mark", "D-buffer"}});
    alias_ = tlv_openAlias("tdbAl", a_);
    none_ = tlv_openAlias("tdbNone", nullptr);
    ref_ = tlv_openAlias("tdbRef", nullptr);
    ref_->flags |= TLV_F_ALIASSELF;
    com_gbid_packRef(ref_, 3, "tdbA");
    g_writes.clear();
    pm_cellGridWatch(watch, nullptr);
  }
  void TearDown() override {
    pm_cellGridWatch(nullptr, nullptr);
    for (TLV_ADM *h : {ref_, none_, alias_, d_, a_}) tlv_close(h);
    tdb_kill();
    TdbWinTest::TearDown();
  }
  static TLV_ADM *open(const char *name, int32_t number, std::vector<std::pair<std::string, std::string>> items) {
    TLV_ADM *h = tlv_openUsr(name, 0, 512);
    EXPECT_NE(h, nullptr);
    tlv_admSetBufNum(h, number);
    for (const auto &[n, v] : items) tlv_witem(h, TLV_TEXT, n.c_str(), static_cast<int32_t>(v.size() + 1), v.c_str());
    return h;
  }
  static void key(int t, int v) { vth_keybuf(nullptr, t, v); }
  // The text written at row and column (the last write there), "" if none.
  static std::string at(int32_t row, int32_t col) {
    std::string t;
    for (const Write &w : g_writes)
      if (w.row == row && w.col == col) t = w.text;
    return t;
  }
  static int rowOf(const std::string &name) {
    for (const Write &w : g_writes)
      if (w.col == 1 && w.text.rfind(name + " ", 0) == 0) return w.row;
    return -1;
  }
  // A file of the run folder.
  static fs::path runFile(const std::string &name) {
    const char *run = std::getenv("VEQ_RUNDIR");
    return fs::path(run != nullptr ? run : "/tmp") / (name + "-" + std::to_string(getpid()) + ".txt");
  }
  // The list saved with 28/2 into out: the file's text.
  static std::string savedList(const fs::path &out) {
    key(28, 2);
    key(3, 9);
    vth_keybuf(out.c_str(), 0, 0);
    key(8, 5);
    key(8, 15);
    tdb_lbids(0, 1);
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool shown(const std::string &text) {
    return std::any_of(g_writes.begin(), g_writes.end(),
                       [&](const Write &w) { return w.text.find(text) != std::string::npos; });
  }
  TLV_ADM *a_ = nullptr, *d_ = nullptr, *alias_ = nullptr, *none_ = nullptr, *ref_ = nullptr;
};

TEST_F(TdbLbids, ColumnsAliasesAndDialogueNumbers) {
  key(8, 15);
  EXPECT_EQ(tdb_lbids(0, 1), 1);
  // Names of at most 11 characters: a name column of 13; targets of at
  // most 14: a connection column of 16.
  std::string header = at(0, 1);
  ASSERT_GE(header.size(), 54u);
  EXPECT_EQ(header.substr(0, 4), "Name");
  EXPECT_EQ(header.substr(14, 12), "Connected to");
  EXPECT_EQ(header.substr(33, 21), "Tot size   Eff size  ");
  const int a = rowOf("tdbA"), d = rowOf("tdbD [2]"), al = rowOf("tdbAl"), none = rowOf("tdbNone"),
            ref = rowOf("tdbRef");
  ASSERT_GT(a, 0);
  ASSERT_GT(d, 0) << "mode 0 shows dialogue numbers";
  EXPECT_EQ(at(a, 1), "tdbA" + std::string(9, ' '));
  char sizes[40];
  std::snprintf(sizes, sizeof sizes, "%8ld  %8ld  ", static_cast<long>(tlv_admBufSize(a_)),
                static_cast<long>(tlv_admEffSize(a_)));
  EXPECT_EQ(at(a, 33), sizes);
  EXPECT_EQ(at(al, 16), "tdbA" + std::string(12, ' '));
  EXPECT_EQ(at(none, 16), "< no alias >" + std::string(4, ' '));
  EXPECT_EQ(at(ref, 16), "tdbA [3]" + std::string(8, ' ')) << "an alias by reference shows it";
  EXPECT_EQ(at(al, 33), "") << "aliases show no sizes";
  EXPECT_EQ(at(1, 1).substr(0, 11), "ENVIRONMENT");
}

TEST_F(TdbLbids, ModeTwoShowsTheCurrentDialogueWithoutNumbers) {
  ASSERT_EQ(hoi_cddr()->cur->dialNo, 1);
  key(8, 15);
  tdb_lbids(2, 0);
  EXPECT_EQ(rowOf("tdbD"), -1) << "a buffer of dialogue 2";
  EXPECT_GT(rowOf("tdbA"), 0);
  EXPECT_FALSE(shown(" [1]"));
  EXPECT_FALSE(shown(" [2]"));
}

TEST_F(TdbLbids, EntriesOpenInTheViewerAndTheSelectionIsRemembered) {
  // The alias opens its target; the viewer's 8/15 (3) ends the list too.
  const int line = [&] {
    key(8, 15);
    tdb_lbids(0, 1);
    return rowOf("tdbAl");
  }();
  ASSERT_GT(line, 1);
  g_writes.clear();
  key(8, 12);
  for (int i = 1; i < line; ++i) key(8, 2);
  key(8, 17);
  vth_altbuf(nullptr, 8, 15);
  EXPECT_EQ(tdb_lbids(0, 1), 3);
  EXPECT_TRUE(shown("A-buffer"));
  // Reopened, the list starts on tdbAl again, also with a buffer added
  // before it.
  TLV_ADM *early = open("tdb0", 0, {});
  g_writes.clear();
  key(8, 17);
  vth_altbuf(nullptr, 8, 15);
  tdb_lbids(0, 1);
  EXPECT_TRUE(shown("A-buffer"));
  tlv_close(early);
  // ENVIRONMENT shows the environment.
  setenv("AAA_TDBLIST_MARK", "environment-value", 1);
  g_writes.clear();
  key(8, 12);
  key(8, 26);
  vth_altbuf(nullptr, 8, 15);
  tdb_lbids(0, 1);
  EXPECT_TRUE(shown("environment-value"));
  unsetenv("AAA_TDBLIST_MARK");
  // An alias without target opens nothing by reference.
  g_writes.clear();
  key(8, 15);
  tdb_lbids(0, 1);
  const int none = rowOf("tdbNone");
  g_writes.clear();
  vth_fifo(2, nullptr);
  for (int32_t x : {none, 0}) vth_fifo(1, &x);
  key(3, 52);
  key(8, 15);
  EXPECT_EQ(tdb_lbids(0, 1), 1) << "no viewer came";
}

TEST_F(TdbLbids, TheListStopsAt199Entries) {
  std::vector<TLV_ADM *> many;
  for (int i = 0; i < 210; ++i) many.push_back(open(("tdbmany" + std::to_string(i)).c_str(), 0, {}));
  // The summary: a line per entry, then two empty lines.
  std::istringstream in(savedList(runFile("tdbmany")));
  fs::remove(runFile("tdbmany"));
  int lines = 0;
  for (std::string l; std::getline(in, l) && !l.empty();) ++lines;
  EXPECT_EQ(lines, 199);
  for (TLV_ADM *h : many) tlv_close(h);
}

TEST_F(TdbLbids, SavingWritesTheSummaryThenEveryBuffer) {
  const fs::path out = runFile("tdblbids");
  const std::string text = savedList(out);
  char sizes[40];
  std::snprintf(sizes, sizeof sizes, "%8ld  %8ld  ", static_cast<long>(tlv_admBufSize(d_)),
                static_cast<long>(tlv_admEffSize(d_)));
  EXPECT_NE(text.find("tdbD [2]       " + std::string(sizes) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\ntdbD [2] :\n  mark 8= D-buffer\n"), std::string::npos);
  EXPECT_NE(text.find("\n\ntdbAl [1] :\n  mark 8= A-buffer\n"), std::string::npos) << "an alias writes its target";
  EXPECT_NE(text.find("\n\ntdbNone [1] :\n\n"), std::string::npos) << "nothing for a buffer not found";
  EXPECT_NE(text.find("\n\nENVIRONMENT :\n"), std::string::npos);
  // A cancelled question (offering the name saved to) keeps that file as
  // it is.
  std::ofstream(out) << "kept";
  key(28, 2);
  key(8, 15);
  key(8, 15);
  tdb_lbids(0, 1);
  std::ifstream again(out);
  std::string kept;
  std::getline(again, kept);
  EXPECT_EQ(kept, "kept");
  fs::remove(out);
}

}  // namespace tdb_lbids_test
