// FILEREAD through the library loaded by module name: files read line by
// line and byte by byte with their places kept, and folders listed plainly
// and by the dates in the names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "veq/osd.h"

namespace fr_files_test {

namespace fs = std::filesystem;

class Fileread : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/fr_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/data");
    setenv("TMP", dir_.c_str(), 1);
    mod_ = osd_lib_load("FILEREAD");
    ASSERT_NE(mod_, nullptr);
    read_ = reinterpret_cast<int32_t (*)(const char *, int32_t, int32_t, char *)>(osd_lib_getFunc(mod_, "FileReadero"));
    close_ = reinterpret_cast<int32_t (*)(const char *)>(osd_lib_getFunc(mod_, "CierraFichero"));
    dir_fn_ = reinterpret_cast<int32_t (*)(const char *, const char *, int32_t, const char *, char *, int32_t *)>(
        osd_lib_getFunc(mod_, "ADADir"));
    ASSERT_TRUE(read_ && close_ && dir_fn_);
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    fs::remove_all(dir_);
  }
  std::string put(const std::string &name, const std::string &text) {
    const std::string p = dir_ + "/data/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // "rc:text" of one read.
  std::string read(const std::string &path, int lines, int bytes = 0) {
    std::vector<char> out(10001, '\0');
    const int rc = read_(path.c_str(), lines, bytes, out.data());
    return std::to_string(rc) + ":" + std::string(out.data());
  }
  // "rc:count:text" of one listing.
  std::string list(const std::string &pattern, const char *kind, int size = 4096, const char *sep = nullptr) {
    std::vector<char> out(std::max(size, 1), '\0');
    int32_t count = -1;
    const int rc = dir_fn_(pattern.c_str(), sep, size, kind, out.data(), &count);
    return std::to_string(rc) + ":" + std::to_string(count) + ":" + (size > 0 ? std::string(out.data()) : "");
  }
  std::string log() {
    std::stringstream s;
    s << std::ifstream(dir_ + "/FILEREAD.LOG").rdbuf();
    return s.str();
  }
  std::string dir_;
  OSD_HMODULE mod_ = nullptr;
  int32_t (*read_)(const char *, int32_t, int32_t, char *) = nullptr;
  int32_t (*close_)(const char *) = nullptr;
  int32_t (*dir_fn_)(const char *, const char *, int32_t, const char *, char *, int32_t *) = nullptr;
};

TEST_F(Fileread, ALineACallThenFromTheStartAgain) {
  const std::string f = put("three.txt", "one\ntwo\nthree\n");
  EXPECT_EQ(read(f, 1), "0:one\n");
  EXPECT_EQ(read(f, 1), "0:two\n");
  EXPECT_EQ(read(f, 1), "1:three\n");
  EXPECT_EQ(read(f, 1), "0:one\n");
  EXPECT_EQ(read(f, 5), "1:two\nthree\n");
  EXPECT_EQ(close_(f.c_str()), 3);  // closed at its end
}

TEST_F(Fileread, LinesStopAt8000Characters) {
  const std::string line = std::string(99, 'a') + "\n";
  std::string text;
  for (int i = 0; i < 200; ++i) text += line;
  const std::string f = put("long.txt", text);
  std::string first = read(f, 1000);
  EXPECT_EQ(first, "0:" + text.substr(0, 8000));
  EXPECT_EQ(read(f, 1000), "0:" + text.substr(8000, 8000));
  EXPECT_EQ(read(f, 1000), "1:" + text.substr(16000));
  // A line of 5,000 characters comes in pieces of 1,000 at most; the
  // text stays under 9,000.
  const std::string big = put("big.txt", std::string(20000, 'b'));
  const std::string r = read(big, 1000);
  EXPECT_EQ(r.size(), 2u + 8000u);
}

TEST_F(Fileread, TwoFilesKeepTheirPlaces) {
  const std::string a = put("a.txt", "a1\na2\na3\n"), b = put("b.txt", "b1\nb2\nb3\n");
  EXPECT_EQ(read(a, 1), "0:a1\n");
  EXPECT_EQ(read(b, 1), "0:b1\n");
  EXPECT_EQ(read(a, 1), "0:a2\n");
  EXPECT_EQ(read(b, 1), "0:b2\n");
  EXPECT_EQ(close_(a.c_str()), 0);
  EXPECT_EQ(read(b, 1), "1:b3\n");
  EXPECT_EQ(read(a, 1), "0:a1\n");
}

TEST_F(Fileread, BytesAndFailures) {
  const std::string f = put("bytes.bin", std::string("abc\0def", 7) + std::string(20000, 'z'));
  EXPECT_EQ(read(f, 0, 5), "0:abc");  // the text ends at the zero byte
  EXPECT_EQ(read(f, 0, 20000).size(), 2u + 10000u);  // at most 10,000
  EXPECT_EQ(read(f, 0, 0).substr(0, 2), "6:");
  EXPECT_EQ(read_(f.c_str(), 0, 0, nullptr), 6);
  EXPECT_EQ(read(dir_ + "/data/missing.txt", 1).substr(0, 2), "2:");
  EXPECT_EQ(read(std::string(512, 'n'), 1).substr(0, 2), "2:");
  EXPECT_EQ(close_("never.txt"), 3);
  EXPECT_NE(log().find("No se ha encontrado never.txt en la estructura interna"), std::string::npos) << log();
  // A folder opens but cannot be read: 4, and it leaves the table.
  EXPECT_EQ(read(dir_ + "/data", 1).substr(0, 2), "4:");
  EXPECT_EQ(close_((dir_ + "/data").c_str()), 3);
}

TEST_F(Fileread, ListsByNameOrByDate) {
  put("AB010203.TXT", "");  // 2001
  put("CD981231.TXT", "");  // 1998
  put("EF290101.TXT", "");  // 2029
  put("other.dat", "");
  put("a-name-longer-than-14.txt", "");
  fs::create_directories(dir_ + "/data/XX000000.TXT");  // folders are not listed
  const std::string pat = dir_ + "/data/*.txt";
  EXPECT_EQ(list(pat, "fec"), "0:3:<li>CD981231.TXT<li>AB010203.TXT<li>EF290101.TXT");
  EXPECT_NE(log().find("a-name-longer-than-14.txt"), std::string::npos);
  // The plain listing: every match, in the folder's order.
  const std::string plain = list(pat, "", 4096, "|");
  EXPECT_EQ(plain.substr(0, 4), "0:4:");
  for (const char *n : {"|AB010203.TXT", "|CD981231.TXT", "|EF290101.TXT", "|a-name-longer-than-14.txt"})
    EXPECT_NE(plain.find(n), std::string::npos) << n;
  EXPECT_EQ(list(dir_ + "/data/*.none", "fec"), "7:0:");
  EXPECT_EQ(list(dir_ + "/nofolder/*.txt", ""), "7:0:");
  EXPECT_EQ(list("", ""), "6:-1:");
  EXPECT_EQ(list(pat, "", 0), "6:-1:");
}

TEST_F(Fileread, ListsThatDoNotFit) {
  put("AB010203.TXT", "");
  put("CD981231.TXT", "");
  const std::string pat = dir_ + "/data/*.TXT";
  // The date list stops before the name that does not fit: 5.
  EXPECT_EQ(list(pat, "fec", 17), "5:1:<li>CD981231.TXT");
  EXPECT_EQ(list(pat, "fec", 33), "0:2:<li>CD981231.TXT<li>AB010203.TXT");
  // The plain list: the first name cut to the buffer, then 9.
  const std::string one = list(pat, "", 10);
  EXPECT_EQ(one.substr(0, 4), "9:1:");
  EXPECT_EQ(one.size(), 4u + 9u);
  EXPECT_EQ(list(pat, "", 1), "9:1:");
  EXPECT_EQ(list(pat, "fec", 1), "5:0:");
}

}  // namespace fr_files_test
