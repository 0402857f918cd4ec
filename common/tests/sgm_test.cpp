// Tree dump: tags, tab indentation (at most 20), leaves, appending to the
// file, and the error state that stops a dump at its first failed write.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "veq/bind.h"
#include "veq/sgm.h"

namespace {

class Sgm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    const char *d = std::getenv("VEQ_RUNDIR");
    std::string dir = d ? d : "/tmp";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    path_ = dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dump";
    std::remove(path_.c_str());
  }
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path_;
};

TEST_F(Sgm, NodesAndLeaves) {
  SGM *h = sgm_new(path_.c_str());
  ASSERT_NE(h, nullptr);
  sgm_beginNode(h, "a");
  sgm_numLeaf(h, "b", 5);
  sgm_strLeaf(h, "s", "");
  sgm_strLeaf(h, "t", "x y");
  sgm_boolLeaf(h, "on", 7);
  sgm_boolLeaf(h, "off", 0);
  sgm_formLeaf(h, "f", "%d-%s", 3, "z");
  sgm_endNode(h, "a");
  EXPECT_EQ(sgm_getState(h), 0);
  EXPECT_EQ(sgm_delete(h), 0);
  EXPECT_EQ(text(),
            "<a>\n\t<b> 5\n\t<s> \"\"\n\t<t> \"x y\"\n\t<on> yes\n\t<off> no\n\t<f> 3-z\n</a>\n");
  // A second dump is appended to the first.
  h = sgm_new(path_.c_str());
  sgm_numLeaf(h, "n", -1);
  sgm_delete(h);
  EXPECT_EQ(text().substr(text().size() - 7), "<n> -1\n");
}

TEST_F(Sgm, IndentationStopsAtTwentyTabs) {
  SGM *h = sgm_new(path_.c_str());
  ASSERT_NE(h, nullptr);
  for (int i = 1; i <= 25; ++i) sgm_beginNode(h, ("n" + std::to_string(i)).c_str());
  for (int i = 25; i >= 1; --i) sgm_endNode(h, ("n" + std::to_string(i)).c_str());
  sgm_delete(h);
  std::istringstream in(text());
  std::string line;
  auto tabs = [](const std::string &l) { return int(l.find_first_not_of('\t')); };
  for (int i = 1; i <= 25; ++i) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(tabs(line), i <= 21 ? i - 1 : 20) << line;
    EXPECT_EQ(line.substr(size_t(tabs(line))), "<n" + std::to_string(i) + ">");
  }
  for (int i = 25; i >= 1; --i) {
    ASSERT_TRUE(std::getline(in, line));
    // 20 tabs at most, one removed per end tag: the six outermost get none.
    EXPECT_EQ(tabs(line), i <= 6 ? 0 : i - 6) << line;
    EXPECT_EQ(line.substr(size_t(tabs(line))), "</n" + std::to_string(i) + ">");
  }
}

TEST_F(Sgm, FailedWriteStopsTheDumpUntilCleared) {
  SGM *h = sgm_new("/dev/full");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sgm_getState(h), 0);
  sgm_beginNode(h, "a");
  EXPECT_EQ(sgm_getState(h), 1);
  sgm_numLeaf(h, "b", 1);  // does nothing
  EXPECT_EQ(sgm_getState(h), 1);
  sgm_clrState(h);
  EXPECT_EQ(sgm_getState(h), 0);
  sgm_endNode(h, "a");  // writes again, and fails again
  EXPECT_EQ(sgm_getState(h), 1);
  sgm_delete(h);
}

TEST_F(Sgm, NullHandleAndMissingDirectory) {
  EXPECT_EQ(sgm_new((path_ + ".d/no/such/file").c_str()), nullptr);
  EXPECT_EQ(sgm_new(nullptr), nullptr);
  sgm_beginNode(nullptr, "a");
  sgm_numLeaf(nullptr, "b", 1);
  sgm_endNode(nullptr, "a");
  sgm_clrState(nullptr);
  EXPECT_EQ(sgm_getState(nullptr), 2);
  EXPECT_EQ(sgm_delete(nullptr), 0);
}

}  // namespace
