// Profile files: the cached editor, the plain reader and the plain writer;
// files replaced as a whole, failures reported, the cache written at exit,
// and damaged files read without losing keys.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "osd_testutil.h"
#include "veq/osd.h"

namespace {

using osdtest::readFile;
using osdtest::writeFile;

class OsdProfile : public ::testing::Test {
 protected:
  void TearDown() override {
    // Leave nothing cached for the next test.
    if (!ini.empty()) osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str());
  }
  std::string make(const std::string &name, const std::string &text) {
    std::string p = s.path(name);
    writeFile(p, text);
    return p;
  }
  std::string get(const char *sec, const char *name, const char *file, int size = 256) {
    char buf[256];
    osd_prof_GetPrivateProfileStr(sec, name, "<dflt>", buf, size, file);
    return buf;
  }
  ino_t inode(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Writes beyond `bytes` fail (EFBIG) while the object lives.
  struct FileSizeLimit {
    rlimit old;
    explicit FileSizeLimit(rlim_t bytes) {
      signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit r = {bytes, old.rlim_max};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
  };

  osdtest::Scratch s;
  std::string ini;
};

TEST_F(OsdProfile, CachedReadsIgnoreCaseAndRemoveQuotes) {
  ini = make("a.ini", "[sec]\n  key = \"a b\"  \n\n[ 'Other' ]\nx=1\n");
  char buf[32];
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("SEC", "Key", "d", buf, sizeof buf, ini.c_str()), 3);
  EXPECT_STREQ(buf, "a b");
  EXPECT_EQ(get("other", "X", ini.c_str()), "1");
  EXPECT_EQ(get("sec", "x", ini.c_str()), "<dflt>");  // not in this section, though later
  EXPECT_EQ(get("none", "x", ini.c_str()), "<dflt>");
  EXPECT_EQ(get("sec", "key", ini.c_str(), 3), "a ");  // cut to the buffer
  // Invalid arguments give 0 and an empty buffer.
  EXPECT_EQ(osd_prof_GetPrivateProfileStr(nullptr, "k", "d", buf, sizeof buf, ini.c_str()), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("sec", "k", "d", buf, 1, ini.c_str()), 0);
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("sec", "k", nullptr, buf, sizeof buf, ini.c_str()), 0);
}

TEST_F(OsdProfile, KeyListing) {
  ini = make("l.ini", "[s]\na=1\n;note\nbb=2\n[empty]\n;only a comment\n");
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("s", nullptr, "", buf, 10, ini.c_str()), 4);
  EXPECT_EQ(std::string(buf, 6), std::string("a\0bb\0\0", 6));
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("empty", nullptr, "", buf, 10, ini.c_str()), -1);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
  // A list that does not fit is cut within size - 2 bytes.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("s", nullptr, "", buf, 5, ini.c_str()), 3);
  EXPECT_EQ(std::string(buf, 5), std::string("a\0b\0\0", 5));
  // A missing section gives the default as a list.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("nosec", nullptr, "abcdef", buf, 5, ini.c_str()), 3);
  EXPECT_EQ(std::string(buf, 5), std::string("abc\0\0", 5));
}

TEST_F(OsdProfile, IntegersAsStrtolWithBaseZero) {
  ini = make("i.ini",
             "[n]\nneghex=-0x1F\noct=017\nbadoct=08\ntail=12abc\nquoted=\"42\"\nblank= 7\n"
             "empty=\nword=abc\nhuge=99999999999\n");
  struct {
    const char *name;
    int value;
  } cases[] = {{"neghex", -31}, {"oct", 15},   {"badoct", 0},  {"tail", 12},       {"quoted", 42},
               {"blank", 7},    {"empty", -5}, {"word", 0},    {"huge", INT32_MAX}, {"missing", -5}};
  for (const auto &c : cases) EXPECT_EQ(osd_prof_GetPrivateProfileInt("n", c.name, -5, ini.c_str()), c.value) << c.name;
  EXPECT_EQ(osd_prof_GetPrivateProfileInt("nosec", "oct", -5, ini.c_str()), -5);
  EXPECT_EQ(osd_prof_GetPrivateProfileInt("n", nullptr, -5, ini.c_str()), -5);
}

TEST_F(OsdProfile, ChangesReachTheFileOnFlush) {
  const std::string text = "; head\n[one]\na=1\n;trailing\n[two]\nb=2\n";
  ini = make("w.ini", text);
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("ONE", "new", "v", ini.c_str()), 1);
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("two", "B", "3", ini.c_str()), 1);
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("three", "c", "\"q\"", ini.c_str()), 1);
  EXPECT_EQ(readFile(ini), text);  // nothing written yet
  EXPECT_EQ(get("three", "c", ini.c_str()), "q");
  EXPECT_EQ(osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, "other.ini"), 0);
  EXPECT_EQ(osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str()), 1);
  EXPECT_EQ(readFile(ini), "; head\n\n[one]\na=1\n;trailing\nnew=v\n\n[two]\nb=3\n\n[three]\nc=\"q\"\n");
  EXPECT_EQ(osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str()), 0);  // nothing cached

  ini = make("f.ini", "[s]\nx=1\n");
  osd_prof_WritePrivateProfileStr("s", "y", "2", ini.c_str());
  osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str());
  EXPECT_EQ(readFile(ini), "[s]\nx=1\ny=2\n");  // no blank line before the first header
}

TEST_F(OsdProfile, Deletions) {
  ini = make("d.ini", "[a]\nx=1\ny=2\nx=dup\n[b]\nz=3\n[c]\nw=4\n");
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("a", "x", nullptr, ini.c_str()), 1);
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("a", "x", nullptr, ini.c_str()), 0);
  EXPECT_EQ(get("a", "x", ini.c_str()), "<dflt>");  // the duplicate went too
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("b", nullptr, nullptr, ini.c_str()), 1);
  EXPECT_EQ(osd_prof_WritePrivateProfileStr("b", nullptr, nullptr, ini.c_str()), 0);
  osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str());
  EXPECT_EQ(readFile(ini), "[a]\ny=2\n\n[c]\nw=4\n");
}

TEST_F(OsdProfile, SwitchingFilesWritesThePreviousOne) {
  std::string first = make("1.ini", "[s]\n");
  ini = make("2.ini", "[t]\nk=v\n");
  osd_prof_WritePrivateProfileStr("s", "a", "1", first.c_str());
  EXPECT_EQ(get("t", "k", ini.c_str()), "v");
  EXPECT_EQ(readFile(first), "[s]\na=1\n");
}

TEST_F(OsdProfile, FlushReplacesTheFileAndKeepsItsMode) {
  ini = make("r.ini", "[s]\na=1\n");
  chmod(ini.c_str(), 0640);
  std::string link = s.path("link.ini");
  symlink(ini.c_str(), link.c_str());
  ino_t before = inode(ini);
  osd_prof_WritePrivateProfileStr("s", "a", "2", link.c_str());
  EXPECT_EQ(osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, link.c_str()), 1);
  EXPECT_NE(inode(ini), before);  // a new file took the name
  EXPECT_EQ(readFile(ini), "[s]\na=2\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st;
  stat(ini.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir()), {}), 2);  // no copy left
}

TEST_F(OsdProfile, AFailedFlushKeepsFileAndChanges) {
  const std::string text = "[s]\na=1\n";
  ini = make("x.ini", text);
  osd_prof_WritePrivateProfileStr("s", "long", std::string(200, 'v').c_str(), ini.c_str());
  {
    FileSizeLimit limit(64);
    EXPECT_EQ(osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str()), 0);
    EXPECT_EQ(readFile(ini), text);
    // Another file cannot be taken up while the changes are unwritten.
    char buf[8];
    EXPECT_EQ(osd_prof_GetPrivateProfileStr("s", "a", "d", buf, sizeof buf, s.path("y.ini").c_str()), 0);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir()), {}), 1);  // copy removed
  EXPECT_EQ(osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str()), 1);
  EXPECT_EQ(readFile(ini), text + "long=" + std::string(200, 'v') + "\n");
}

TEST_F(OsdProfile, UnflushedChangesAreWrittenAtExit) {
  std::string p = make("exit.ini", "[s]\n");
  EXPECT_EXIT(
      {
        osd_prof_WritePrivateProfileStr("s", "k", "kept", p.c_str());
        osd_process_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(p), "[s]\nk=kept\n");
}

TEST_F(OsdProfile, DamagedFilesLoseNoOtherKeys) {
  std::string longValue(100000, 'L');
  std::string text = "[s]\nfirst=1\nbig=" + longValue + "\nnul=a" + std::string(1, '\0') + "=junk\n" +
                     "dup=one\ndup=two\n\r\n[t]\nlast=end";  // no final newline
  ini = make("bad.ini", text);
  EXPECT_EQ(get("s", "first", ini.c_str()), "1");
  EXPECT_EQ(get("s", "nul", ini.c_str()), "a");
  EXPECT_EQ(get("s", "dup", ini.c_str()), "one");
  EXPECT_EQ(get("t", "last", ini.c_str()), "end");
  std::string big(100001, '\0');
  EXPECT_EQ(osd_prof_GetPrivateProfileStr("s", "big", "", big.data(), static_cast<int>(big.size()), ini.c_str()),
            100000);
  EXPECT_EQ(big.c_str(), longValue);
  osd_prof_WritePrivateProfileStr("t", "added", "x", ini.c_str());
  osd_prof_WritePrivateProfileStr(nullptr, nullptr, nullptr, ini.c_str());
  EXPECT_EQ(get("s", "big", ini.c_str()).size(), 255u);  // still all there, cut by the buffer only
  EXPECT_EQ(get("t", "last", ini.c_str()), "end");
  EXPECT_EQ(get("t", "added", ini.c_str()), "x");

  // The plain reader and writer on the same damage.
  std::string plain = make("plain.ini", text);
  char buf[16];
  EXPECT_EQ(osd_GetProfileString(plain.c_str(), "s", "dup", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "one");
  EXPECT_EQ(osd_GetProfileString(plain.c_str(), "t", "last", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "end");
  EXPECT_EQ(osd_GetProfileString(plain.c_str(), "s", "big", buf, sizeof buf), 93);
  EXPECT_EQ(std::string(buf), std::string(15, 'L'));
  EXPECT_EQ(osd_WriteProfileString(plain.c_str(), "t", "more", "y"), 0);
  EXPECT_EQ(readFile(plain), "[s]\nfirst=1\nbig=" + longValue + "\nnul=a" + std::string(1, '\0') +
                                 "=junk\ndup=one\ndup=two\n\n[t]\nlast=end\nmore=y\n");
}

TEST_F(OsdProfile, PlainReaderComparesExactly) {
  std::string p = make("p.ini", "[sec]\nk=lower\n[Sec]\n  my key = x\nabc=abc\n[next]\nfar=1\n");
  char buf[8];
  EXPECT_EQ(osd_GetProfileString(p.c_str(), "Sec", "mykey", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, " x");
  EXPECT_EQ(osd_GetProfileString(p.c_str(), "Sec", "k", buf, sizeof buf), 95);
  EXPECT_EQ(osd_GetProfileString(p.c_str(), "Sec", "far", buf, sizeof buf), 95);  // next header ends it
  EXPECT_EQ(osd_GetProfileString(p.c_str(), "SEC", "k", buf, sizeof buf), 95);
  EXPECT_EQ(osd_GetProfileString(s.path("none.ini").c_str(), "sec", "k", buf, sizeof buf), 95);
  // The line end counts: "abc\n" needs 5 bytes to be whole.
  EXPECT_EQ(osd_GetProfileString(p.c_str(), "Sec", "abc", buf, 4), 93);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(osd_GetProfileString(p.c_str(), "Sec", "abc", buf, 5), 0);
  EXPECT_STREQ(buf, "abc");
}

TEST_F(OsdProfile, PlainWriterInsertsReplacesAndAppends) {
  std::string p = make("pw.ini", "[a]\nx = 1\n\n[b]\ny=2\n");
  EXPECT_EQ(osd_WriteProfileString(p.c_str(), "a", "new", "n"), 0);
  EXPECT_EQ(readFile(p), "[a]\nx = 1\n\nnew=n\n[b]\ny=2\n");
  EXPECT_EQ(osd_WriteProfileString(p.c_str(), "a", "x", "9"), 0);
  EXPECT_EQ(osd_WriteProfileString(p.c_str(), "b", "z", "3"), 0);
  EXPECT_EQ(osd_WriteProfileString(p.c_str(), "c", "w", "4"), 0);
  EXPECT_EQ(readFile(p), "[a]\nx=9\n\nnew=n\n[b]\ny=2\nz=3\n[c]\nw=4\n");
  EXPECT_EQ(osd_WriteProfileString(s.path("missing.ini").c_str(), "a", "b", "c"), 95);
}

TEST_F(OsdProfile, PlainWriterReplacesTheFileOrLeavesItAlone) {
  const std::string text = "[a]\nx=1\n";
  std::string p = make("pr.ini", text);
  chmod(p.c_str(), 0604);
  ino_t before = inode(p);
  char cwd[4096];
  getcwd(cwd, sizeof cwd);
  std::string tmpCopy = std::string(cwd) + "/osd" + std::to_string(getpid()) + ".ini";
  EXPECT_EQ(osd_WriteProfileString(p.c_str(), "a", "x", "2"), 0);
  EXPECT_NE(inode(p), before);
  struct stat st;
  stat(p.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_FALSE(std::filesystem::exists(tmpCopy));  // no predictable copy in the temporary directory
  {
    FileSizeLimit limit(12);
    EXPECT_EQ(osd_WriteProfileString(p.c_str(), "a", "long", "0123456789"), 51);
  }
  EXPECT_EQ(readFile(p), "[a]\nx=2\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir()), {}), 1);
}

}  // namespace
