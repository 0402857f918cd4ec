// Wildcard deletion: which files a pattern takes (names without regard to
// case, '*' and '?', regular files only, never a link or a directory) and
// the result codes.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "veq/dllkit.h"

namespace dk_wild_test {

namespace fs = std::filesystem;

struct Case {
  const char *pattern;
  int rc;
  std::set<std::string> gone;
  friend void PrintTo(const Case &c, std::ostream *os) { *os << '"' << c.pattern << '"'; }
};

class WildcardDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/dkw_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/d.txt");
    for (const char *f : {"A.TXT", "b.txt", "c.dat", "noext", "ab.c.txt"}) std::ofstream(dir_ + "/" + f) << f;
    fs::create_symlink(dir_ + "/c.dat", dir_ + "/e.txt");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::set<std::string> gone() const {
    std::set<std::string> g = {"A.TXT", "b.txt", "c.dat", "noext", "ab.c.txt", "d.txt", "e.txt"};
    for (const auto &e : fs::directory_iterator(dir_)) g.erase(e.path().filename().string());
    return g;
  }
  std::string dir_;
};

class Wildcard : public WildcardDir, public ::testing::WithParamInterface<Case> {};

TEST_P(Wildcard, DeletesTheMatchingRegularFiles) {
  const Case &c = GetParam();
  const std::string pattern = dir_ + "\\" + c.pattern;
  EXPECT_EQ(DeleteWildCard(pattern.c_str(), 1), c.rc);
  EXPECT_EQ(gone(), c.gone);
  if (c.rc == 50) {
    EXPECT_EQ(std::string(dll_diagnostic()),
              "No hab\xA1" "a ficheros para borrar, que se ajusten al patr\xA2n '" + pattern + "'");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcard,
    ::testing::Values(Case{"*.txt", 0, {"A.TXT", "b.txt", "ab.c.txt"}}, Case{"?.TXT", 0, {"A.TXT", "b.txt"}},
                      Case{"B.TXT", 0, {"b.txt"}}, Case{"*", 0, {"A.TXT", "b.txt", "c.dat", "noext", "ab.c.txt"}},
                      Case{"*.*", 0, {"A.TXT", "b.txt", "c.dat", "ab.c.txt"}}, Case{"a*t", 0, {"A.TXT", "ab.c.txt"}},
                      Case{"e.txt", 50, {}}, Case{"d.*", 50, {}}, Case{"b.tx", 50, {}}, Case{"[ab].txt", 50, {}},
                      Case{"", 50, {}}, Case{"none\\*.txt", 50, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return "p" + std::to_string(info.index); });

// A file that cannot be deleted while the guard lives (the immutable flag;
// ok is false where the file system or the user cannot set it).
struct Undeletable {
  explicit Undeletable(std::string p) : path(std::move(p)) { ok = set(true); }
  ~Undeletable() {
    if (ok) set(false);
  }
  bool set(bool on) const {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }
  std::string path;
  bool ok = false;
};

TEST_F(WildcardDir, FailedDeletionCountsOnlyForTheFirstFileWithTheWarningFlag) {
  const std::string pattern = dir_ + "\\*.txt";  // A.TXT, ab.c.txt, b.txt in name order
  {
    Undeletable first(dir_ + "/A.TXT");
    if (!first.ok) GTEST_SKIP() << "the immutable flag cannot be set here";
    EXPECT_EQ(DeleteWildCard(pattern.c_str(), 1), 5);
    EXPECT_EQ(gone(), (std::set<std::string>{"ab.c.txt", "b.txt"}));
    for (const char *f : {"ab.c.txt", "b.txt"}) std::ofstream(dir_ + "/" + f) << f;
    EXPECT_EQ(DeleteWildCard(pattern.c_str(), 0), 0);
    EXPECT_EQ(gone(), (std::set<std::string>{"ab.c.txt", "b.txt"}));
  }
  for (const char *f : {"ab.c.txt", "b.txt"}) std::ofstream(dir_ + "/" + f) << f;
  Undeletable later(dir_ + "/b.txt");
  ASSERT_TRUE(later.ok);
  EXPECT_EQ(DeleteWildCard(pattern.c_str(), 1), 0);
  EXPECT_EQ(gone(), (std::set<std::string>{"A.TXT", "ab.c.txt"}));
}

TEST(WildcardInput, NullPatternAnswers50) {
  EXPECT_EQ(DeleteWildCard(nullptr, 1), 50);
  EXPECT_EQ(std::string(dll_diagnostic()), "No hab\xA1" "a ficheros para borrar, que se ajusten al patr\xA2n ''");
}

TEST(LogTime, HoursMinutesSecondsAndMilliseconds) {
  const std::string t = LogTime();
  ASSERT_EQ(t.size(), 12u) << t;
  for (std::size_t i : {2u, 5u}) EXPECT_EQ(t[i], ':');
  EXPECT_EQ(t[8], '.');
}

}  // namespace dk_wild_test
