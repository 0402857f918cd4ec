// Bins: appearances, drawing and hit tests, and the bin file in the user's
// "ged" folder of the run directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "veq/ged.h"
#include "veq/sdp.h"

namespace {

namespace fs = std::filesystem;

// A run directory of the test's own.
class GedBinFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/gedbinXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    run = tmpl;
    if (const char *old = std::getenv("VEQ_RUNDIR")) former = old;
    setenv("VEQ_RUNDIR", run.c_str(), 1);
  }
  void TearDown() override {
    if (former.empty()) unsetenv("VEQ_RUNDIR");
    else setenv("VEQ_RUNDIR", former.c_str(), 1);
    std::error_code ec;
    fs::remove_all(run, ec);
  }
  std::string binFile(const char *name) { return run + "/ged/" + name; }
  std::vector<unsigned char> bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string &path, const std::vector<unsigned char> &b) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
  }
  // Packs one step of that Nid, as a copy does.
  void copyStep(gedBinList &list, const char *file, int nid) {
    SDP_ADM *h = list.StartPack();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(sdp_append(h, 0, 0, 2, 4, nid, 3, "abc"), nullptr);
    EXPECT_EQ(list.EndPack(file), 0);
    EXPECT_EQ(list.Packet(), nullptr);
  }
  std::string run, former;
};

TEST_F(GedBinFile, CopyWritesTheOuterGraphItemAndPasteStandsInsideIt) {
  gedBinList list;
  list.TmpFile("d:\\temp\\save.nsk");
  copyStep(list, nullptr, 7);
  std::string path = binFile("save.nsk");
  auto b = bytes(path);
  ASSERT_GE(b.size(), 4u);
  // Constructor, expanded, class 1, type 4, Nid 1024.
  EXPECT_EQ(b[0], 0xD4);
  EXPECT_EQ(b[1], 0x04);
  EXPECT_EQ(b[2], 0x00);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(sdp_length(b.data()), b.size());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((run + "/ged").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A second copy overwrites: only the last step is there.
  copyStep(list, nullptr, 9);
  SDP_ADM *h = list.StartUnpack(nullptr);
  ASSERT_NE(h, nullptr);
  SDP_ITEM *first = sdp_first(h);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sdp_nid(first), 9);
  EXPECT_EQ(sdp_next(h, SDP_ANY), nullptr);
  EXPECT_EQ(list.EndUnpack(), 0);
  EXPECT_EQ(list.Packet(), nullptr);

  // The window's own bin file goes before the list's, reduced the same way.
  copyStep(list, "/etc/other.nsk", 3);
  EXPECT_TRUE(fs::exists(binFile("other.nsk")));
}

TEST_F(GedBinFile, WithoutAFileNothingIsWrittenOrPasted) {
  gedBinList list;
  copyStep(list, nullptr, 7);
  EXPECT_FALSE(fs::exists(run + "/ged") && !fs::is_empty(run + "/ged"));
  EXPECT_EQ(list.StartUnpack(nullptr), nullptr);
  EXPECT_EQ(list.StartUnpack("missing.nsk"), nullptr);
  // Names without a last part give no file.
  for (const char *name : {"", "d:\\temp\\", "dir/", "..", "c:"}) {
    std::string path;
    EXPECT_FALSE(gedBinPath(name, path)) << name;
  }
}

TEST_F(GedBinFile, ALinkIsNeitherFollowedNorReplacedByItsTarget) {
  std::string target = run + "/target";
  write(target, {'k', 'e', 'e', 'p'});
  fs::create_directories(run + "/ged");
  fs::create_symlink(target, binFile("save.nsk"));
  gedBinList list;
  list.TmpFile("save.nsk");
  copyStep(list, nullptr, 7);
  EXPECT_EQ(bytes(target), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(list.StartUnpack(nullptr), nullptr);
}

TEST_F(GedBinFile, CorruptFilesGiveNothing) {
  gedBinList list;
  list.TmpFile("save.nsk");
  copyStep(list, nullptr, 7);
  auto good = bytes(binFile("save.nsk"));
  ASSERT_GT(good.size(), 6u);
  std::vector<std::vector<unsigned char>> cases = {
      {},
      {0xD4},
      {0xD4, 0x04, 0x00},
      std::vector<unsigned char>(good.begin(), good.end() - 1),  // cut off
      [&] {
        auto b = good;
        b.push_back(0);  // something behind the packet
        return b;
      }(),
      [&] {
        auto b = good;
        b[3] = 0xFE;  // another Nid
        return b;
      }(),
      std::vector<unsigned char>(300, 0xFF),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    write(binFile("save.nsk"), cases[i]);
    EXPECT_EQ(list.StartUnpack(nullptr), nullptr) << i;
  }
  write(binFile("save.nsk"), good);
  EXPECT_NE(list.StartUnpack(nullptr), nullptr);
}

TEST(GedBinList, AppearancesAndSizes) {
  gedBinList list;
  auto *c1 = new gedBin("A", nullptr, GEDBINCLOSED);
  auto *c2 = new gedBin("B", nullptr, GEDBINCLOSED);
  ASSERT_EQ(list.Insert(c1), 0);
  ASSERT_EQ(list.Insert(c2), 0);
  EXPECT_EQ(list.ClosedBin(), c2);
  EXPECT_EQ(list.CurrentBin(), c2);
  EXPECT_EQ(list.Bin("A"), c1);  // the first stays in the list
  EXPECT_EQ(list.Bin(GEDBINOPEN), nullptr);
  long w = 0, h = 0;
  c1->Size(&w, &h);  // no picture: 2 by 2
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  list.Size(&w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
}

class GedBinDraw : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    win = top(0, 0, 100, 100);
    ASSERT_NE(win, 0u);
    drain();
  }
  PM_HWND win = 0;
};

TEST_F(GedBinDraw, OpenAndClosedAndHits) {
  oscStandardPS ps(win);
  gedBinList closedOnly;
  EXPECT_EQ(closedOnly.Draw(win, ps, 0, 0), 1);  // no current bin
  EXPECT_EQ(closedOnly.Within(0, 0), 0);
  closedOnly.Insert(new gedBin("S", nullptr, GEDBINCLOSED));
  EXPECT_EQ(closedOnly.Draw(win, ps, 10, 20), 0);
  EXPECT_EQ(closedOnly.DrawOpen(win, ps), 2);  // no open picture
  EXPECT_EQ(closedOnly.DrawClosed(win, ps), 2);
  EXPECT_TRUE(closedOnly.Within(10, 20));
  EXPECT_TRUE(closedOnly.Within(12, 22));  // edges count
  EXPECT_FALSE(closedOnly.Within(13, 22));

  gedBinList both;
  both.Insert(new gedBin("S", nullptr, GEDBINCLOSED));
  both.Insert(new gedBin("S", nullptr, GEDBINOPEN));
  both.Draw(win, ps, 30, 40);
  EXPECT_EQ(both.DrawOpen(win, ps), 0);
  EXPECT_EQ(both.CurrentBin(), both.OpenBin());
  EXPECT_EQ(both.DrawOpen(win, ps), 2);
  EXPECT_EQ(both.DrawClosed(win, ps), 0);
  EXPECT_EQ(both.CurrentBin(), both.ClosedBin());
  EXPECT_TRUE(both.Within(30, 40));
}

}  // namespace
