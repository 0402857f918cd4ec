// File commands: status, reads and writes, listings, directory trees,
// copies, running a program on a file, finding files, directory lists.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veq/bind.h"
#include "veq/bind_cfh.h"
#include "veq/cfh.h"
#include "veq/com.h"
#include "veq/env.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> lines(const char *text, char sep = '\n') {
  std::vector<std::string> out;
  std::string cur;
  for (const char *c = text; *c; ++c) {
    if (*c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *c;
    }
  }
  out.push_back(cur);
  return out;
}

class Cfh : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("cfh_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ctx = comxOpenDll();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(comOpenAll(ctx), nullptr);
    ASSERT_EQ(cfhcbinit(ctx, &cb), 0);
    EXPECT_EQ(cb->ctx, ctx);
    EXPECT_EQ(cb->data, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(cfh_cbfree(cb), 0);
    comCloseAll(ctx);
    comxCloseDll(ctx);
    fs::remove_all(root);
  }
  // Points the block's path (and second path) at p.
  void at(const fs::path &p) {
    path = p.string();
    cb->path = path.data();
  }
  void at2(const fs::path &p) {
    path2 = p.string();
    cb->path2 = path2.data();
  }
  void owned(int32_t size) {
    cb->owns = 1;
    ASSERT_EQ(cfh_remem(cb, size), 0);
    EXPECT_EQ(cb->size, size);
  }
  fs::path root;
  std::string path, path2;
  COM_DLL *ctx = nullptr;
  CFH_CB *cb = nullptr;
};

TEST_F(Cfh, StatTakesDotAndTrailingSeparatorAsDirectoryWithoutTheDisk) {
  for (const char *p : {".", ".\\nothere", "\\nothere\\at\\all\\"}) {
    std::string s = p;
    cb->path = s.data();
    ASSERT_EQ(cfh_stat(cb), 0) << p;
    EXPECT_EQ(cb->fmode, 0x41FF);
    EXPECT_EQ(cb->fsize, 0);
    EXPECT_EQ(cb->mtime, 315561600);
  }
  at(root / "missing");
  cb->fsize = 9;
  EXPECT_EQ(cfh_stat(cb), -1);
  EXPECT_EQ(cb->fsize, 0);
  EXPECT_EQ(cb->err, ENOENT);
  put(root / "f", "12345");
  at(root / "f");
  ASSERT_EQ(cfh_stat(cb), 0);
  EXPECT_EQ(cb->fsize, 5);
  EXPECT_EQ(cb->fmode & 0xF000, 0x8000);
}

TEST_F(Cfh, AccessCheckComparesOwnerBits) {
  put(root / "ro", "x");
  fs::permissions(root / "ro", fs::perms::owner_read);
  at(root / "ro");
  cb->acheck = 1;
  cb->fmode = CFH_ACC_READ;
  EXPECT_EQ(cfh_access(cb), 0);
  cb->fmode = CFH_ACC_WRITE;
  EXPECT_EQ(cfh_access(cb), -1);
  EXPECT_EQ(cb->err, CFH_E_ACCESS);
  cb->acheck = 0;
  cb->fmode = CFH_ACC_WRITE;
  EXPECT_EQ(cfh_access(cb), 0) << "no check with the switch off";
}

TEST_F(Cfh, ReadGrowsOwnedBuffersAndRefusesSmallForeignOnes) {
  put(root / "f300", std::string(300, 'a'));
  at(root / "f300");
  owned(100);
  EXPECT_EQ(cfh_read(cb), 300);
  EXPECT_EQ(cb->size, 300);
  EXPECT_EQ(std::string(cb->data, 300), std::string(300, 'a'));

  CFH_CB *foreign = nullptr;
  ASSERT_EQ(cfhcbinit(ctx, &foreign), 0);
  char buf[100];
  foreign->data = buf;
  foreign->size = sizeof buf;
  foreign->path = cb->path;
  EXPECT_EQ(cfh_read(foreign), 0);
  EXPECT_EQ(foreign->data, buf);
  EXPECT_EQ(cfh_cbfree(foreign), 0);  // leaves the foreign buffer alone

  at(root / "missing");
  EXPECT_EQ(cfh_read(cb), 0);
  EXPECT_EQ(cb->err, ENOENT);
}

TEST_F(Cfh, ReadCountsBytesAtFullWidth) {
  // 70,000 bytes: a 16-bit count would say 4,464.
  std::string big(70000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  put(root / "big", big);
  at(root / "big");
  owned(16);
  ASSERT_EQ(cfh_read(cb), 70000);
  EXPECT_EQ(cb->size, 70000);
  EXPECT_EQ(std::memcmp(cb->data, big.data(), big.size()), 0);
}

TEST_F(Cfh, WriteUsesTheModeAndAppendExtends) {
  std::string text = "line\n";
  cb->data = text.data();
  cb->size = static_cast<int32_t>(text.size());
  cb->mode = 0600;
  at(root / "w");
  ASSERT_EQ(cfh_write(cb), 0);
  EXPECT_EQ(fs::status(root / "w").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(cfh_append(cb), 0);
  ASSERT_EQ(cfh_write(cb), 0) << "a write replaces the file";
  ASSERT_EQ(cfh_append(cb), 0);
  EXPECT_EQ(slurp(root / "w"), "line\nline\n");
  at(root / "new");
  ASSERT_EQ(cfh_append(cb), 0) << "append makes a missing file";
  EXPECT_EQ(slurp(root / "new"), "line\n");
  at(root / "no" / "dir" / "f");
  EXPECT_EQ(cfh_write(cb), -1);
  EXPECT_EQ(cb->err, ENOENT);

  cb->mode = 0644;
  at(root / "w");
  EXPECT_EQ(cfh_chmod(cb), 0);
  EXPECT_EQ(fs::status(root / "w").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write) << "only the owner bits";
  EXPECT_EQ(cfh_unlink(cb), 0);
  EXPECT_FALSE(fs::exists(root / "w"));
  EXPECT_LT(cfh_unlink(cb), 0);
  EXPECT_EQ(cfh_chmod(cb), -1);
}

TEST_F(Cfh, FailedReplaceLeavesTheOldFileAndNoLeftovers) {
  put(root / "keep", "old contents");
  fs::permissions(root / "keep", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string text = "new";
  cb->data = text.data();
  cb->size = static_cast<int32_t>(text.size());
  cb->mode = 0600;
  at(root / "keep");
  ASSERT_EQ(cfh_write(cb), 0);
  EXPECT_EQ(slurp(root / "keep"), "new");
  EXPECT_EQ(fs::status(root / "keep").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "a replaced file keeps its permissions";

  // The final rename cannot put a file over a directory: the write fails,
  // the directory and its contents stay, and no scratch file is left.
  fs::create_directory(root / "adir");
  put(root / "adir" / "inner", "x");
  at(root / "adir");
  EXPECT_EQ(cfh_write(cb), -1);
  EXPECT_TRUE(fs::is_directory(root / "adir"));
  EXPECT_EQ(slurp(root / "adir" / "inner"), "x");
  int entries = 0;
  for (const auto &e : fs::directory_iterator(root)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "only keep and adir";
}

TEST_F(Cfh, ListingNamesEntriesButNotDotsOrUnderscoreD) {
  put(root / "A", "a");
  fs::create_directory(root / "B");
  fs::create_directory(root / "_D");
  at(root);
  owned(4);
  ASSERT_EQ(cfh_lsdir(cb), 0);
  std::vector<std::string> got = lines(cb->data);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"A", "B"})) << "no newline after the last";

  at(root / "A");
  EXPECT_EQ(cfh_lsdir(cb), -1);
  EXPECT_EQ(cb->err, CFH_E_NOTDIR);
  at(root / "missing");
  EXPECT_EQ(cfh_lsdir(cb), -1);
}

TEST_F(Cfh, LongListingsGrowOrRefuse) {
  // Far more than a fixed 8 KB listing area would hold.
  for (int i = 0; i < 600; ++i) put(root / ("file_with_a_long_name_" + std::to_string(i)), "");
  at(root);
  owned(100);
  ASSERT_EQ(cfh_lsdir(cb), 0);
  EXPECT_EQ(lines(cb->data).size(), 600u);
  EXPECT_EQ(static_cast<size_t>(cb->size), std::strlen(cb->data) + 1);

  CFH_CB *foreign = nullptr;
  ASSERT_EQ(cfhcbinit(ctx, &foreign), 0);
  std::vector<char> buf(256, 'x');
  foreign->data = buf.data();
  foreign->size = static_cast<int32_t>(buf.size());
  foreign->path = cb->path;
  EXPECT_EQ(cfh_lsdir(foreign), -2);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 'x'), 256) << "the foreign buffer is untouched";
  cfh_cbfree(foreign);
}

TEST_F(Cfh, MkdirAndRmdir) {
  at(root / "d");
  ASSERT_EQ(cfh_mkdir(cb), 0);
  EXPECT_TRUE(fs::is_directory(root / "d"));
  EXPECT_EQ(cfh_mkdir(cb), -1);
  EXPECT_EQ(cb->err, CFH_E_EXISTS);
  at(root / "missing" / "d");
  EXPECT_NE(cfh_mkdir(cb), 0);
  // With the check on, the parent must allow its owner to write.
  fs::create_directory(root / "ro");
  fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  cb->acheck = 1;
  at(root / "ro" / "sub");
  EXPECT_EQ(cfh_mkdir(cb), -1);
  EXPECT_EQ(cb->err, CFH_E_ACCESS);
  EXPECT_FALSE(fs::exists(root / "ro" / "sub"));
  cb->acheck = 0;
  fs::permissions(root / "ro", fs::perms::owner_all);

  // A tree with a link to a directory outside it: the link goes, the
  // directory it points at stays.
  fs::create_directories(root / "d" / "x" / "y");
  put(root / "d" / "x" / "y" / "f", "1");
  put(root / "d" / "g", "2");
  fs::create_directory(root / "outside");
  put(root / "outside" / "keep", "3");
  fs::create_directory_symlink(root / "outside", root / "d" / "link");
  at(root / "d");
  ASSERT_EQ(cfh_rmdir(cb), 0);
  EXPECT_FALSE(fs::exists(root / "d"));
  EXPECT_TRUE(fs::exists(root / "outside" / "keep"));
  EXPECT_EQ(cfh_rmdir(cb), -1) << "a missing path";

  put(root / "plain", "p");
  at(root / "plain");
  EXPECT_EQ(cfh_rmdir(cb), 0) << "a file is removed as a file";
  EXPECT_FALSE(fs::exists(root / "plain"));
}

TEST_F(Cfh, CopyIsNativeSoNamesCannotChangeWhatRuns) {
  // A name that a command line would take apart.
  std::string evil = "a b\" ; touch pwned; echo \"$(touch pwned2)'";
  put(root / evil, "payload");
  fs::create_directory(root / "to");
  at(root / evil);
  at2(root / "to");
  ASSERT_EQ(cfh_copdir(cb), 0);
  EXPECT_EQ(slurp(root / "to" / evil), "payload");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  EXPECT_FALSE(fs::exists(root / "pwned"));

  // A file onto an existing file replaces it; onto itself it is refused.
  put(root / "target", "old");
  at2(root / "target");
  ASSERT_EQ(cfh_copdir(cb), 0);
  EXPECT_EQ(slurp(root / "target"), "payload");
  at2(root / evil);
  EXPECT_EQ(cfh_copdir(cb), -1);
  EXPECT_EQ(slurp(root / evil), "payload");

  // A directory: its contents, sub-directories included.
  fs::create_directories(root / "src" / "sub");
  put(root / "src" / "one", "1");
  put(root / "src" / "sub" / "two", "2");
  fs::create_directory(root / "dst");
  at(root / "src");
  at2(root / "dst");
  ASSERT_EQ(cfh_copdir(cb), 0);
  EXPECT_EQ(slurp(root / "dst" / "one"), "1");
  EXPECT_EQ(slurp(root / "dst" / "sub" / "two"), "2");
  // Into a directory inside itself: the target is not copied again.
  at2(root / "src" / "sub");
  ASSERT_EQ(cfh_copdir(cb), 0);
  EXPECT_EQ(slurp(root / "src" / "sub" / "one"), "1");
  EXPECT_FALSE(fs::exists(root / "src" / "sub" / "sub" / "sub"));

  at2(root / "nothere");
  EXPECT_EQ(cfh_copdir(cb), -1);
}

TEST_F(Cfh, ComRunsTheProgramWithThePathAsOneArgument) {
  std::string evil = "x y; touch pwned $(touch pwned2)";
  put(root / evil, "hello from the file");
  at(root / evil);
  std::string prog = "cat";
  cb->path2 = prog.data();
  owned(256);
  ASSERT_EQ(cfh_com(cb), 0);
  EXPECT_STREQ(cb->data, "hello from the file");
  EXPECT_FALSE(fs::exists(root / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));

  // Output beyond the buffer is dropped; the text stays terminated.
  put(root / "long", std::string(100000, 'z'));
  at(root / "long");
  ASSERT_EQ(cfh_remem(cb, 10), 0);
  ASSERT_EQ(cfh_com(cb), 0);
  EXPECT_STREQ(cb->data, "zzzzzzzzz");

  prog = "false";
  EXPECT_EQ(cfh_com(cb), 1) << "the program's exit code";
  prog = "/no/such/program";
  EXPECT_EQ(cfh_com(cb), -1);
  prog = "cat";
  at(root / "missing");
  EXPECT_EQ(cfh_com(cb), -1) << "the path must exist";
}

TEST_F(Cfh, FfileSearchesTheListInOrder) {
  fs::create_directories(root / "A");
  fs::create_directories(root / "B");
  put(root / "B" / "obj.dm", "x");
  std::string list = (root / "A").string() + ";" + (root / "B").string() + "\\";
  char out[512];
  char *r = cfhffile(ctx, list.c_str(), nullptr, "obj.dm", 0, out, sizeof out);
  ASSERT_EQ(r, out);
  std::string want = (root / "B" / "obj.dm").string();
  std::replace(want.begin(), want.end(), '/', '\\');
  EXPECT_STREQ(out, want.c_str());
  // Too small for the first candidate: null at once.
  int small = static_cast<int>((root / "A").string().size() + 6 + 1);
  EXPECT_EQ(cfhffile(ctx, list.c_str(), nullptr, "obj.dm", 0, out, small), nullptr);
  EXPECT_EQ(cfhffile(ctx, list.c_str(), nullptr, "none.dm", 0, out, sizeof out), nullptr);
  // The list from a variable of the context.
  std::string var = "VEQ_FF_LIST=" + list;
  std::vector<char *> e = {var.data(), nullptr};
  comSetenviron(ctx, e.data());
  EXPECT_EQ(cfhffile(ctx, nullptr, "VEQ_FF_LIST", "obj.dm", 0, out, sizeof out), out);
  EXPECT_EQ(cfhffile(ctx, nullptr, "VEQ_NO_LIST", "obj.dm", 0, out, sizeof out), nullptr);
  // An absolute name is its own answer.
  const char *abs = "C:\\veq\\x.dm";
  EXPECT_EQ(cfhffile(ctx, nullptr, nullptr, abs, 0, out, 6), abs);
  EXPECT_STREQ(out, "C:\\ve");
}

TEST_F(Cfh, BuildListFiltersFormatsAndSorts) {
  put(root / "beta.TXT", "");
  put(root / "Alpha.txt", "");
  put(root / "gamma.doc", "");
  fs::create_directory(root / "Sub");
  at(root);
  owned(8);
  ASSERT_EQ(cfh_lsdir(cb), 0);
  std::string listing = cb->data;

  ASSERT_EQ(com_build_list(cb, nullptr, "*"), 0);
  EXPECT_STREQ(cb->data, "<li>Alpha.txt<li>beta.TXT<li>gamma.doc<li>Sub");

  ASSERT_EQ(cfh_remem(cb, static_cast<int32_t>(listing.size() + 1)), 0);
  std::memcpy(cb->data, listing.c_str(), listing.size() + 1);
  ASSERT_EQ(com_build_list(cb, nullptr, "*.txt"), 0);
  EXPECT_STREQ(cb->data, "<li>Alpha.txt<li>beta.TXT") << "matched without regard to case";

  // With a format: names lower-cased, directories always kept when both
  // parts are given; conversions other than %s stay text.
  ASSERT_EQ(cfh_remem(cb, static_cast<int32_t>(listing.size() + 1)), 0);
  std::memcpy(cb->data, listing.c_str(), listing.size() + 1);
  ASSERT_EQ(com_build_list(cb, "F %s|%-5s|%s%%%n%d;\n[%s]", "*.txt"), 0);
  EXPECT_STREQ(cb->data, "[sub]F alpha|txt  |alpha.txt%%n%d;F beta|txt  |beta.txt%%n%d;");

  // A name that vanished cannot be examined.
  std::string ghost = "ghost\n";
  ASSERT_EQ(cfh_remem(cb, 16), 0);
  std::memcpy(cb->data, ghost.c_str(), ghost.size() + 1);
  EXPECT_EQ(com_build_list(cb, "%s", "*"), -1);

  // An empty result.
  ASSERT_EQ(cfh_remem(cb, static_cast<int32_t>(listing.size() + 1)), 0);
  std::memcpy(cb->data, listing.c_str(), listing.size() + 1);
  ASSERT_EQ(com_build_list(cb, nullptr, "*.none"), 0);
  EXPECT_STREQ(cb->data, "");
}

TEST(CfhBind, ForwardersUseTheModulesContext) {
  ASSERT_NE(comOpenDll(), nullptr);
  CFH_CB *cb = nullptr;
  ASSERT_EQ(cfh_cbinit(&cb), 0);
  EXPECT_EQ(cb->ctx, comGetDllHandle());
  char out[16];
  const char *abs = "\\abs";
  EXPECT_EQ(cfh_ffile(nullptr, nullptr, abs, 0, out, sizeof out), abs);
  EXPECT_STREQ(out, "\\abs");
  cfh_cbfree(cb);
}

}  // namespace
