// BASECONV through the library loaded by module name: the cases of both
// conversions, and random values checked against Python's own conversions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "veq/osd.h"

namespace bc_convert_test {

namespace fs = std::filesystem;

class Baseconv : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/bc_" + std::to_string(getpid());
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    mod_ = osd_lib_load("BASECONV");
    ASSERT_NE(mod_, nullptr);
    cambia_ = reinterpret_cast<int32_t (*)(int32_t, int32_t, char *, char *)>(osd_lib_getFunc(mod_, "CambiaBase"));
    conver_ = reinterpret_cast<int32_t (*)(const char *, char *, char *)>(osd_lib_getFunc(mod_, "ConverChar"));
    ASSERT_NE(cambia_, nullptr);
    ASSERT_NE(conver_, nullptr);
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    fs::remove_all(dir_);
  }
  // "rc:text" of a conversion.
  std::string cambia(int from, int to, std::string number) {
    char out[40] = "untouched";
    const int rc = cambia_(from, to, number.data(), out);
    return std::to_string(rc) + ":" + (rc == 0 ? out : "");
  }
  std::string dir_;
  OSD_HMODULE mod_ = nullptr;
  int32_t (*cambia_)(int32_t, int32_t, char *, char *) = nullptr;
  int32_t (*conver_)(const char *, char *, char *) = nullptr;
};

// Runs a Python program on an input text; its standard output.
std::string python(const std::string &dir, const std::string &program, const std::string &input) {
  const std::string in = dir + "/py_in", prog = dir + "/py.py";
  std::ofstream(in) << input;
  std::ofstream(prog) << program;
  std::FILE *p = popen(("python3 " + prog + " < " + in).c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  return out;
}

TEST_F(Baseconv, CambiaBaseCases) {
  const std::string nines(100, '9');
  struct row {
    int from, to;
    const char *number, *want;
  } rows[] = {
      {10, 16, "255", "0:FF"},
      {16, 2, "FF", "0:11111111"},
      {10, 36, "35", "0:Z"},
      {10, 10, "+12", "0:12"},
      {10, 10, "-12", "0:12"},
      {10, 10, "1-2", "2:"},  // the blank stops the number
      {10, 16, "4294967295", "0:FFFFFFFF"},
      {10, 16, "4294967296", "3:"},
      {16, 10, "100000000", "3:"},
      {16, 10, "0xff", "0:255"},
      {36, 10, "zz", "0:1295"},
      {10, 2, "0", "0:0"},
      {10, 2, "", "0:0"},
      {10, 2, "   ", "2:"},
      {10, 2, "12a", "2:"},
      {2, 10, "12", "2:"},
      {10, 16, nines.c_str(), "3:"},
      {0, 10, "1", "1:"},
      {1, 10, "1", "1:"},
      {37, 10, "1", "1:"},
      {10, -5, "1", "1:"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to) + " of " + r.number);
    EXPECT_EQ(cambia(r.from, r.to, r.number), r.want);
  }
  // The signs become blanks in the caller's text.
  char number[] = "+1-2", out[40];
  EXPECT_EQ(cambia_(10, 10, number, out), 2);
  EXPECT_STREQ(number, " 1 2");
}

TEST_F(Baseconv, ConverCharCases) {
  struct row {
    std::string hex;
    int rc;
    std::string packed, nulls;
  } rows[] = {
      {"0A00FF", 0, "\x0A\xFF\xFF", "2"},
      {"A", 0, "\x0A", ""},
      {"", 0, "", ""},
      {"000100", 0, "\xFF\x01\xFF", "1,3"},
      {"0a", 4, "", ""},
      {"0G", 4, "", ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.hex);
    char packed[16] = "x", nulls[16] = "x";
    EXPECT_EQ(conver_(r.hex.c_str(), packed, nulls), r.rc);
    if (r.rc == 0) {
      EXPECT_EQ(std::string(packed), r.packed);
      EXPECT_EQ(std::string(nulls), r.nulls);
    }
  }
  // 100,000 digits of zeros: 50,000 bytes of 0xFF and every position listed.
  const std::string hex(100000, '0');
  std::vector<char> packed(50001 + 2), nulls(400000);
  ASSERT_EQ(conver_(hex.c_str(), packed.data(), nulls.data()), 0);
  EXPECT_EQ(std::string(packed.data()), std::string(50000, '\xFF'));
  const std::string list(nulls.data());
  EXPECT_EQ(list.substr(0, 6), "1,2,3,");
  EXPECT_EQ(list.substr(list.size() - 6), ",50000");
}

TEST_F(Baseconv, RandomValuesAgreeWithPython) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::string input;
  std::vector<std::pair<uint32_t, int>> cases;
  for (int i = 0; i < 500; ++i) {
    const uint32_t v = i < 5 ? static_cast<uint32_t>(i) : static_cast<uint32_t>(rng() >> (rng() % 32));
    const int base = 2 + static_cast<int>(rng() % 35);
    const std::string text = cambia(10, base, std::to_string(v));
    ASSERT_EQ(text.substr(0, 2), "0:") << v << " base " << base;
    input += std::to_string(v) + " " + std::to_string(base) + " " + text.substr(2) + "\n";
    cases.push_back({v, base});
  }
  // Python reads our text in its base, and writes the value's digits itself.
  const std::string out = python(dir_,
                                 "import sys\n"
                                 "D = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'\n"
                                 "for line in sys.stdin:\n"
                                 "    v, b, t = line.split()\n"
                                 "    v, b = int(v), int(b)\n"
                                 "    s, n = '', v\n"
                                 "    while True:\n"
                                 "        s = D[n % b] + s\n"
                                 "        n //= b\n"
                                 "        if n == 0: break\n"
                                 "    print(int(t, b) == v, s)\n",
                                 input);
  std::istringstream lines(out);
  for (const auto &[v, base] : cases) {
    std::string same, digits;
    ASSERT_TRUE(lines >> same >> digits);
    EXPECT_EQ(same, "True") << v << " base " << base;
    EXPECT_EQ(cambia(base, 10, digits), "0:" + std::to_string(v)) << digits << " base " << base;
  }
}

TEST_F(Baseconv, ConverCharAgreesWithPythonFromhex) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::string input;
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    std::string h;
    const int n = 2 * static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) h += "0123456789ABCDEF"[rng() % 3 == 0 ? 0 : rng() % 16];
    texts.push_back(h);
    input += (h.empty() ? "-" : h) + "\n";
  }
  const std::string out = python(dir_,
                                 "import sys\n"
                                 "for line in sys.stdin:\n"
                                 "    h = line.strip()\n"
                                 "    b = bytes.fromhex('' if h == '-' else h)\n"
                                 "    packed = bytes(0xFF if x == 0 else x for x in b)\n"
                                 "    pos = ','.join(str(i + 1) for i, x in enumerate(b) if x == 0)\n"
                                 "    print((packed.hex().upper() or '-') + ' ' + (pos or '-'))\n",
                                 input);
  std::istringstream lines(out);
  for (const std::string &h : texts) {
    std::string want_hex, want_pos;
    ASSERT_TRUE(lines >> want_hex >> want_pos);
    std::vector<char> packed(h.size() + 2), nulls(h.size() * 6 + 10);
    ASSERT_EQ(conver_(h.c_str(), packed.data(), nulls.data()), 0) << h;
    std::string got_hex;
    for (const char *p = packed.data(); *p; ++p) {
      char b[3];
      std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(*p));
      got_hex += b;
    }
    EXPECT_EQ(got_hex.empty() ? "-" : got_hex, want_hex) << h;
    EXPECT_EQ(nulls[0] ? std::string(nulls.data()) : "-", want_pos) << h;
  }
}

}  // namespace bc_convert_test
