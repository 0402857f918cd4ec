// The no-follow resolver of the servers' folders: links at every depth are
// refused, trees with links inside are removed without touching what the
// links name, and modes are never changed through a link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veq/com_below.h"

namespace {

namespace fs = std::filesystem;

class Below : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("com_below_" + std::to_string(getpid()));
    fs::remove_all(top_);
    fs::create_directories(base() + "/a/b/c");
    fs::create_directories(outside() + "/b/c");
    std::ofstream(outside() + "/b/c/f") << "outside";
    std::ofstream(base() + "/a/b/c/f") << "inside";
    chmod((outside() + "/b/c/f").c_str(), 0644);
  }
  void TearDown() override { fs::remove_all(top_); }
  std::string base() const { return (top_ / "base").string(); }
  std::string outside() const { return (top_ / "outside").string(); }
  static std::vector<std::string> parts(const std::string &rel) {
    std::vector<std::string> p;
    EXPECT_TRUE(com_below_parts(rel, p)) << rel;
    return p;
  }
  fs::path top_;
};

TEST_F(Below, ALinkOrAFileOnTheWayIsRefusedAtEveryDepth) {
  struct Case {
    const char *link, *target, *rel;
  } cases[] = {
      {"L", "", "L/b/c"},
      {"a/L", "/b", "a/L/c"},
      {"a/b/L", "/b/c", "a/b/L"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_directory_symlink(outside() + c.target, base() + "/" + c.link);
    const std::vector<std::string> p = parts(c.rel);
    errno = 0;
    EXPECT_FALSE(com_below_dir(base().c_str(), p, p.size()));
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    std::vector<std::string> file = p;
    file.push_back("f");
    EXPECT_EQ(com_open_below(base().c_str(), file, O_RDONLY, 0), -1);
    EXPECT_EQ(com_open_below(base().c_str(), file, O_WRONLY | O_CREAT | O_TRUNC, 0600), -1);
    fs::remove(base() + "/" + c.link);
  }
  // The real path opens; a missing one is not found; a file is no folder.
  const std::vector<std::string> real = parts("a/b/c");
  EXPECT_TRUE(com_below_dir(base().c_str(), real, real.size()));
  const std::vector<std::string> missing = parts("a/x/c");
  errno = 0;
  EXPECT_FALSE(com_below_dir(base().c_str(), missing, missing.size()));
  EXPECT_EQ(errno, ENOENT);
  const std::vector<std::string> file = parts("a/b/c/f");
  errno = 0;
  EXPECT_FALSE(com_below_dir(base().c_str(), file, file.size()));
  EXPECT_EQ(errno, ENOTDIR);
  // Names that are no single part are refused before anything opens.
  for (const char *bad : {"..", ".", "", "x/y"}) {
    errno = 0;
    EXPECT_FALSE(com_below_dir(base().c_str(), {"a", bad}, 2)) << bad;
    EXPECT_EQ(errno, EINVAL) << bad;
  }
  std::vector<std::string> p;
  for (const char *rel : {"../x", "a/../../x", "/etc", "\\x", ""}) EXPECT_FALSE(com_below_parts(rel, p)) << rel;
}

TEST_F(Below, RemovalTakesLinksNotWhatTheyName) {
  fs::create_directory_symlink(outside(), base() + "/a/b/dirlink");
  fs::create_symlink(outside() + "/b/c/f", base() + "/a/b/c/filelink");
  const ComBelowFd dir = com_below_dir(base().c_str(), parts("a"), 1);
  ASSERT_TRUE(dir);
  EXPECT_EQ(com_below_remove(dir.get(), "b"), 0);
  EXPECT_FALSE(fs::exists(base() + "/a/b"));
  EXPECT_TRUE(fs::exists(outside() + "/b/c/f"));
  std::ifstream in(outside() + "/b/c/f");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
  // A link given itself is removed as a link.
  fs::create_directory_symlink(outside(), base() + "/a/top");
  EXPECT_EQ(com_below_remove(dir.get(), "top"), 0);
  EXPECT_TRUE(fs::exists(outside() + "/b/c"));
  EXPECT_EQ(com_below_remove(dir.get(), "none"), ENOENT);
}

TEST_F(Below, ModesAndListingsStayOnThisSideOfALink) {
  fs::create_symlink(outside() + "/b/c/f", base() + "/a/b/c/link");
  const ComBelowFd dir = com_below_dir(base().c_str(), parts("a/b/c"), 3);
  ASSERT_TRUE(dir);
  EXPECT_NE(com_below_chmod(dir.get(), "link", 0), 0);
  struct stat st{};
  ASSERT_EQ(stat((outside() + "/b/c/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(com_below_chmod(dir.get(), "f", 0600), 0);
  ASSERT_EQ(stat((base() + "/a/b/c/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(com_below_stat(dir.get(), "link", st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::vector<std::string> names;
  ASSERT_EQ(com_below_list(dir.get(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f", "link"}));
}

}  // namespace
