// The sectioned-file reader in this process: the prefix rule and the ends
// of a section in both modes, bad files, and the work file of the update
// mode (what it holds, how it is made, what happens when it cannot be).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "veq/upf_conf.h"

namespace upf_conf_test {

class UpfConf : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/conf" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
  }
  void TearDown() override {
    closeconf();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string write(const std::string &name, const std::string &bytes) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p;
  }
  static std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string work(const std::string &path) { return path + std::to_string(getpid()); }
  static bool exists(const std::string &path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
  }
  std::string dir_;
};

TEST_F(UpfConf, PrefixRuleAndSectionEndsInBothModes) {
  const std::string f =
      write("a.cfg", "TIMER_REC = 1\n%%ONE\nTIMER_REC = 10\nNOEQUALS\nNAME\t=\t value \n\nLATE = 3\n%%TWO\nX=1\n");
  struct Case {
    const char *key;
    int status;
    const char *value;
  } cases[] = {{"TIMER_REC", 0, "10"}, {"TIMER_RECV", 0, "10"}, {"TIMER", -1, nullptr},
               {"NAME", 0, "value "},  {"LATE", -1, nullptr},    {"X", -1, nullptr}};
  for (int mode : {0, 1}) {
    ASSERT_EQ(openconf(f.c_str(), "ONE", mode), 0) << mode;
    for (const Case &c : cases) {
      const upf_confval v = readconf(c.key);
      EXPECT_EQ(v.status, c.status) << c.key << " mode " << mode;
      if (c.value) {
        EXPECT_STREQ(v.value, c.value) << c.key << " mode " << mode;
      }
    }
    EXPECT_EQ(closeconf(), 0);
    std::remove(work(f).c_str());
  }
  EXPECT_EQ(openconf(f.c_str(), "THREE", 0), -2);
  EXPECT_EQ(readconf("X").status, -1) << "closed after -2";
  EXPECT_EQ(openconf((dir_ + "/none.cfg").c_str(), "ONE", 0), -3);
  EXPECT_EQ(openconf((dir_ + "/none.cfg").c_str(), "ONE", 1), -3);
  EXPECT_FALSE(exists(work(dir_ + "/none.cfg")));
  EXPECT_EQ(openconf(f.c_str(), "ONE", 7), -3);
  EXPECT_EQ(openconf(f.c_str(), "ONE", -1), -3);
}

TEST_F(UpfConf, BadFilesNeverOverrun) {
  std::string nul("%%S\nA=1\0hidden\nB", 16);
  nul += std::string(400, 'b') + "=2\nC = " + std::string(300, 'c') + "\n";
  const std::string f = write("b.cfg", nul);
  ASSERT_EQ(openconf(f.c_str(), "S", 0), 0);
  EXPECT_STREQ(readconf("A").value, "1") << "a NUL ends the line";
  const upf_confval c = readconf("C");
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(std::strlen(c.value), 149u - 4u) << "a line is read up to 149 characters";
  closeconf();
  write("b.cfg", "no sections at all\nA=1\n");
  EXPECT_EQ(openconf(f.c_str(), "S", 0), -2);
  EXPECT_EQ(openconf(f.c_str(), "S", 1), -2);
  EXPECT_FALSE(exists(work(f))) << "no work file is left behind";
}

// The work file holds the file's lines as they are, without the lines of
// the section and after it that begin with '?'; the file stays.
TEST_F(UpfConf, WorkFileOfTheUpdateMode) {
  const std::string a300(300, 'a'), q200(200, 'q');
  struct Case {
    const char *what;
    std::string bytes, want;
  } cases[] = {
      {"'?' lines from the section on are left out, in later sections too",
       "head\n%%S\nA = 1\n?drop this\nB = 2\n\n%%T\n?also\nC=3\n", "head\n%%S\nA = 1\nB = 2\n\n%%T\nC=3\n"},
      {"'?' lines before the section stay", "?keep\n%%T\n?keep too\n%%S\n?x\nA=1\n", "?keep\n%%T\n?keep too\n%%S\nA=1\n"},
      {"long lines stay whole, before and in the section", "L=" + a300 + "\n%%S\nM=" + a300 + "\n",
       "L=" + a300 + "\n%%S\nM=" + a300 + "\n"},
      {"a long '?' line is left out whole", "%%S\n?" + q200 + "\nA=1\n", "%%S\nA=1\n"},
      {"NUL bytes stay", std::string("x\0y\n%%S\nA=1\0z\n", 14), std::string("x\0y\n%%S\nA=1\0z\n", 14)},
      {"CR-LF line ends stay", "x\r\n%%S\r\nA=1\r\n?q\r\n", "x\r\n%%S\r\nA=1\r\n"},
      {"the last line gets its line end", "%%S\nA=1", "%%S\nA=1\n"},
      {"the header as the last line", "x\n%%S", "x\n%%S\n"},
      {"an empty section", "%%S\n", "%%S\n"},
  };
  for (const Case &c : cases) {
    const std::string f = write("w.cfg", c.bytes);
    ASSERT_EQ(openconf(f.c_str(), "S", 1), 0) << c.what;
    readconf("A");
    ASSERT_EQ(closeconf(), 0) << c.what;
    EXPECT_EQ(read(work(f)), c.want) << c.what;
    EXPECT_EQ(read(f), c.bytes) << c.what << ": the file stays";
    struct stat st{};
    ASSERT_EQ(::stat(work(f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
  }
}

TEST_F(UpfConf, WorkFileIsMadeSafely) {
  const std::string f = write("w.cfg", "%%S\nPASSWD=secret\n");
  // A stale work file of this user is emptied and made 0600.
  write("w.cfg" + std::to_string(getpid()), "stale stale stale stale\n");
  ASSERT_EQ(::chmod(work(f).c_str(), 0644), 0);
  ASSERT_EQ(openconf(f.c_str(), "S", 1), 0);
  ASSERT_EQ(closeconf(), 0);
  EXPECT_EQ(read(work(f)), "%%S\nPASSWD=secret\n");
  struct stat st{};
  ASSERT_EQ(::stat(work(f).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::remove(work(f).c_str());

  // A link in the work file's place is not followed.
  const std::string victim = write("victim", "keep");
  ASSERT_EQ(::symlink(victim.c_str(), work(f).c_str()), 0);
  EXPECT_EQ(openconf(f.c_str(), "S", 1), -3);
  EXPECT_EQ(readconf("PASSWD").status, -1) << "the file is closed again";
  EXPECT_EQ(read(victim), "keep");
  std::remove(work(f).c_str());

  // A FIFO in its place is not waited on.
  ASSERT_EQ(::mkfifo(work(f).c_str(), 0600), 0);
  EXPECT_EQ(openconf(f.c_str(), "S", 1), -3);
  std::remove(work(f).c_str());

  // A new openconf drops a work file that was never completed.
  ASSERT_EQ(openconf(f.c_str(), "S", 1), 0);
  ASSERT_TRUE(exists(work(f)));
  ASSERT_EQ(openconf(f.c_str(), "S", 0), 0);
  EXPECT_FALSE(exists(work(f)));
  EXPECT_EQ(closeconf(), 0);
}

// With a file size limit the work file cannot be written: a head that does
// not fit fails openconf (-3), a tail that does not fit fails closeconf
// (-5); neither leaves a work file.
void limitedWrites(const std::string &bigHead, const std::string &bigTail) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit lim{512, 512};
  setrlimit(RLIMIT_FSIZE, &lim);
  const auto exists = [](const std::string &p) {
    struct stat st{};
    return ::lstat((p + std::to_string(getpid())).c_str(), &st) == 0;
  };
  int bad = 0;
  if (openconf(bigHead.c_str(), "S", 1) != -3) bad |= 1;
  if (exists(bigHead)) bad |= 2;
  if (openconf(bigTail.c_str(), "S", 1) != 0) bad |= 4;
  if (std::strcmp(getconf("K1", "none"), "value") != 0) bad |= 8;
  if (closeconf() != -5) bad |= 16;
  if (exists(bigTail)) bad |= 32;
  std::_Exit(bad);
}

TEST_F(UpfConf, WorkFileWriteErrors) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "K" + std::to_string(i) + "=value\n";
  const std::string bigHead = write("h.cfg", lines + "%%S\nA=1\n");
  const std::string bigTail = write("t.cfg", "%%S\n" + lines);
  EXPECT_EXIT(limitedWrites(bigHead, bigTail), ::testing::ExitedWithCode(0), "");
}

}  // namespace upf_conf_test
