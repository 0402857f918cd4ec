// Installation directories, object bases, capability path and file names of
// a context, their buffer boundaries, and the binding library's forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_osd.h"
#include "veq/osd.h"

namespace {

// The library's default context (the process's first) reads the process
// environment; its application directory appears in osdradaze.
const bool g_processEnv = [] {
  setenv("VEQAPPL", "D:\\APPL", 1);
  return true;
}();

// A context of its own with a given environment.
class Ctx {
 public:
  explicit Ctx(std::vector<std::string> env) : strings_(std::move(env)) {
    for (std::string &s : strings_) vec_.push_back(s.data());
    vec_.push_back(nullptr);
    ctx_ = comxOpenDll();
    comOpenAll(ctx_);
    comSetenviron(ctx_, vec_.data());
  }
  ~Ctx() {
    comCloseAll(ctx_);
    comxCloseDll(ctx_);
  }
  COM_DLL *get() const { return ctx_; }

 private:
  std::vector<std::string> strings_;
  std::vector<char *> vec_;
  COM_DLL *ctx_;
};

std::string programRoot() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string p(exe, static_cast<size_t>(n));
  p.erase(p.rfind('/'));
  p.erase(p.rfind('/'));
  return p;
}

TEST(OsdDirs, EnvironmentValuesAndDatabaseDirectory) {
  Ctx c({"VEQROOT=C:\\VEQ", "VEQAPPL=C:\\APP", "TMP=C:\\TMP", "VEQ_DBDIR=D:\\DATA\\"});
  EXPECT_STREQ(osdveqroot(c.get()), "C:\\VEQ");
  EXPECT_STREQ(osdveqappl(c.get()), "C:\\APP");
  EXPECT_STREQ(osdtmpdir(c.get()), "C:\\TMP");
  EXPECT_STREQ(osdusrdir(c.get()), "C:\\TMP");
  EXPECT_STREQ(osddbdir(c.get()), "D:\\DATA");  // one trailing '\' dropped
}

TEST(OsdDirs, DefaultsLieInTheInstallation) {
  Ctx c({});
  std::string root = programRoot();
  EXPECT_EQ(osdveqroot(c.get()), root);
  EXPECT_EQ(osdveqappl(c.get()), root + "/appl");
  EXPECT_EQ(osddbdir(c.get()), root + "/dbdir");
  EXPECT_STREQ(osdtmpdir(c.get()), ".");
  EXPECT_STREQ(osdusrdir(c.get()), ".");
}

TEST(OsdDirs, ReadOncePerContext) {
  Ctx c({"TMP=/first"});
  const char *first = osdtmpdir(c.get());
  char *other[] = {const_cast<char *>("TMP=/second"), nullptr};
  comSetenviron(c.get(), other);
  EXPECT_STREQ(osdtmpdir(c.get()), "/first");
  EXPECT_EQ(osdtmpdir(c.get()), first);
  EXPECT_STREQ(osdusrdir(c.get()), "/second");  // a field of its own, first read now
}

TEST(OsdDirs, ObjectBasesAndTheirBufferBoundary) {
  Ctx c({"VEQAPPL=C:\\APP", "VEQROOT=C:/VEQ/./BIN/.."});
  char buf[64];
  std::strcpy(buf, "untouched");
  EXPECT_EQ(osdobjbase(c.get(), buf, 15), nullptr);  // needs 6 + 10 = 16
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(osdobjbase(c.get(), buf, 16), buf);
  EXPECT_STREQ(buf, "C:\\APP\\OBJBASE");
  EXPECT_STREQ(osdtnsfile(c.get(), buf, 16), "C:\\APP\\OBJBASE");
  // The root is cleaned with the result: '/' to '\', "\.\" and "\..\" folded.
  EXPECT_STREQ(osdsysbase(c.get(), buf, sizeof buf), "C:\\VEQ\\OBJBASE");
}

TEST(OsdDirs, CapabilityPathTakesTheApplicationOfTheDefaultContext) {
  Ctx c({"VEQROOT=C:\\VEQ", "VEQAPPL=X:\\NOTUSED"});
  char buf[64];
  EXPECT_EQ(osdradaze(c.get(), buf, 47), nullptr);  // 6 + 7 + 35 = 48
  ASSERT_EQ(osdradaze(c.get(), buf, 48), buf);
  EXPECT_STREQ(buf, "C:\\VEQ\\SERVERS\\RADAZE;D:\\APPL\\SERVERS\\RADAZE");
}

TEST(OsdDirs, TemporaryAndUserFileNames) {
  Ctx c({"TMP=C:\\TMP"});
  std::string name = "osd" + std::to_string(getpid()) + ".ini";
  int edge = static_cast<int>(6 + 5 + name.size());  // dir, "%s\%s", name
  char buf[80];
  EXPECT_EQ(osdtmpfile(c.get(), buf, edge, "osd%d.ini"), nullptr);
  ASSERT_EQ(osdtmpfile(c.get(), buf, edge + 1, "osd%d.ini"), buf);
  EXPECT_EQ(std::string(buf), "C:\\TMP\\" + name);
  ASSERT_EQ(osdusrfile(c.get(), buf, sizeof buf, "u%05d"), buf);
  char expect[32];
  std::snprintf(expect, sizeof expect, "C:\\TMP\\u%05d", getpid());
  EXPECT_STREQ(buf, expect);
}

TEST(OsdDirs, FileNamePatternsThatReadOtherArgumentsAreRefused) {
  Ctx c({"TMP=/tmp"});
  char buf[80];
  for (const char *bad : {"x%s", "%d%d", "%n", "%*d", "%ld", "50%"})
    EXPECT_EQ(osdtmpfile(c.get(), buf, sizeof buf, bad), nullptr) << bad;
  EXPECT_STREQ(osdtmpfile(c.get(), buf, sizeof buf, "100%%.txt"), "\\tmp\\100%.txt");
}

TEST(OsdDirs, BindingFormsUseTheModulesContext) {
  COM_DLL *ctx = comOpenDll();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(osd_veqroot(), osdveqroot(ctx));
  EXPECT_EQ(osd_tmpdir(), osdtmpdir(ctx));
  char a[300], b[300];
  EXPECT_STREQ(osd_objbase(a, sizeof a), osdobjbase(ctx, b, sizeof b));
  EXPECT_STREQ(osd_tmpfile(a, sizeof a, "t%d"), osdtmpfile(ctx, b, sizeof b, "t%d"));
  EXPECT_STREQ(osd_platform(), "p2");
  EXPECT_EQ(osd_platform_currentType(), 1);
}

}  // namespace
