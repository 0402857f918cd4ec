// Character tables: upper case, VEQ to code page 850 (default and from the
// character description file under VEQ_SYSPATH) and code page 850 to VEQ
// against glibc's own conversion.
#include <iconv.h>
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"

namespace {

using upflocal::call;

class CharTables : public upflocal::Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    unsetenv("VEQ_SYSPATH");
  }
  void TearDown() override {
    unsetenv("VEQ_SYSPATH");
    Local::TearDown();
  }
  static std::string veqTo850(const std::string &text) {
    std::vector<char> b(text.begin(), text.end());
    b.push_back('\0');
    upf_veq_a_cp850(b.data());
    return b.data();
  }
  // A directory of this test holding VEQSYMB/ROMAN8.FD with the text.
  static std::string sysDir(const std::string &text) {
    const std::string dir = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/sys" +
                            std::to_string(getpid()) + "_" + std::to_string(++n_);
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/VEQSYMB'").c_str());
    std::ofstream(dir + "/VEQSYMB/ROMAN8.FD", std::ios::binary) << text;
    return dir;
  }
  static inline int n_ = 0;
};

TEST_F(CharTables, UpperCase) {
  struct Case {
    unsigned char in, out;
  } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'5', '5'}, {' ', ' '}, {0x0A, 0x0A}, {0x0D, 0x0D}, {0x5D, 0x5D}, {0x5E, '?'},
      {0x5F, 0x5F}, {0x60, '\''}, {0x7B, 0x7B}, {0x7D, 0x7D}, {0x7E, '?'}, {0x09, '?'}, {0xF1, 0xD1}, {0xD1, 0xD1},
      {0xE1, 'A'}, {0xE0, 'A'}, {0xC4, 'A'}, {0xE9, 'E'}, {0xE8, 'E'}, {0xC9, 'E'}, {0xED, 'I'}, {0xEF, 'I'},
      {0xF3, 'O'}, {0xF6, 'O'}, {0xFA, 'U'}, {0xFC, 'U'}, {0xDC, 'U'}, {0xE7, 'C'}, {0xC7, 'C'}, {0xA1, 'I'},
      {0xA2, '0'}, {0xA6, '!'}, {0xAA, 'A'}, {0xB2, '2'}, {0xB4, '\''}, {0xD8, 'Y'}, {0xF8, 'Y'}, {0xFF, '?'},
  };
  for (const Case &c : cases) {
    char text[2] = {static_cast<char>(c.in), 0};
    upf_mayus(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), c.out) << std::hex << int(c.in);
  }
}

TEST_F(CharTables, FromCodePage850IsIsoLatin1ButTwoCodes) {
  iconv_t cd = iconv_open("ISO-8859-1", "CP850");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int c = 0; c < 256; ++c) {
    char in = static_cast<char>(c), out = 0;
    char *ip = &in, *op = &out;
    std::size_t il = 1, ol = 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool converted = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
    int want = converted ? static_cast<unsigned char>(out) : 0x80;
    if (c == 0xF1 || c == 0xFF) want = c;
    EXPECT_EQ(upf_cp850_a_veq_car(c), want) << std::hex << c;
  }
  iconv_close(cd);
  char text[] = "\x82\xA4\xF1\xB0";  // é ñ ± and a block character
  upf_cp850_a_veq(text);
  EXPECT_EQ(std::string(text), "\xE9\xF1\xF1\x80");
}

TEST_F(CharTables, ToCodePage850ByDefault) {
  // Codes 0xA0 to 0xFF as the table of the system gives them, row by row.
  const unsigned char rows[6][16] = {
      {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA5, 0xA7, 0xAB, 0xB8, 0xF9, 0xFB, 0xAA, 0xF6, 0xA9, 0xB0},
      {0xB3, 0xFE, 0xFD, 0xFC, 0xA8, 0xF3, 0xF4, 0xF2, 0xF7, 0xFB, 0xFA, 0xFD, 0xF7, 0xF8, 0xF5, 0xB9},
      {0xA1, 0xE0, 0xA2, 0xE1, 0xD8, 0xD0, 0xD3, 0xB4, 0xA3, 0xDC, 0xA4, 0xA5, 0xE6, 0xE5, 0xA6, 0xA7},
      {0xE3, 0xA5, 0xE8, 0xE7, 0xDF, 0xE9, 0xDA, 0x9E, 0xD2, 0xAD, 0xED, 0xAE, 0xDB, 0xB1, 0xF0, 0xDE},
      {0xC8, 0xA0, 0xC0, 0xE2, 0xCC, 0xD4, 0xD7, 0xB5, 0xC9, 0x82, 0xC1, 0xCD, 0xD9, 0xA1, 0xD1, 0xDD},
      {0xE4, 0xA4, 0xCA, 0xA2, 0xC2, 0xEA, 0xCE, 0xF6, 0xD6, 0xCB, 0xA3, 0xC3, 0xCF, 0xB2, 0xF1, 0x98},
  };
  for (int c = 0; c < 256; ++c) {
    const int want = c < 0x80 ? c : c == 0x80 ? 0xB0 : c < 0xA0 ? 0x80 : rows[(c - 0xA0) / 16][c % 16];
    EXPECT_EQ(upf_veq_a_cp850_car(c), want) << std::hex << c;
  }
  // é goes to 0x82 and back.
  EXPECT_EQ(upf_veq_a_cp850_car(0xE9), 0x82);
  EXPECT_EQ(upf_cp850_a_veq_car(0x82), 0xE9);
  char block[] = {'\xE9', '\0', '\xF1', 'x'};
  upf_veq_a_cp850_bloque(block, 4);
  EXPECT_EQ(std::string(block, 4), std::string("\x82\0\xA4x", 4));
}

TEST_F(CharTables, DescriptionFileReplacesEntries) {
  setenv("VEQ_SYSPATH", VEQ_TEST_DATA, 1);
  EXPECT_EQ(veqTo850("\xE9\x80\xA1\xE1"), "\x90?I\xA0");  // 233->144, 128->63, 161->73; 0xE1 as by default
  EXPECT_EQ(upf_veq_a_cp850_car(66), 66);                 // 999 is no code: the pair is skipped
  // Read whole once: a changed file is not read again.
  setenv("VEQ_SYSPATH", sysDir("c  233  1      ").c_str(), 1);
  EXPECT_EQ(veqTo850("\xE9"), "\x90");

  // A trailing '\' of VEQ_SYSPATH; a file without 'c' changes nothing and
  // counts as read.
  veq::upf::upf_svc_reset();
  setenv("VEQ_SYSPATH", (sysDir("NADA QUE LEER\n") + "\\").c_str(), 1);
  EXPECT_EQ(upf_carga_tabla(), 0);
  EXPECT_EQ(veqTo850("\xE9"), "\x82");
}

TEST_F(CharTables, BrokenDescriptionFileKeepsTheEarlierPairs) {
  setenv("VEQ_SYSPATH", sysDir("ch 233 = 144  \r\nch xx = yy    \r\nch 65 = 66    \r\n").c_str(), 1);
  EXPECT_EQ(upf_carga_tabla(), 5);
  EXPECT_EQ(upf_veq_a_cp850_car(233), 144);
  EXPECT_EQ(upf_veq_a_cp850_car(65), 65);
  // Not loaded: each conversion reads it again, still converting.
  EXPECT_EQ(veqTo850("\xE9" "A"), "\x90" "A");
  EXPECT_EQ(upf_carga_tabla(), 5);

  veq::upf::upf_svc_reset();
  unsetenv("VEQ_SYSPATH");
  EXPECT_EQ(upf_carga_tabla(), 1);
  EXPECT_EQ(veqTo850("\xE9\xF1"), "\x82\xA4");  // the default table
  setenv("VEQ_SYSPATH", "/nowhere/at/all", 1);
  EXPECT_EQ(upf_carga_tabla(), 0);  // a missing file: the table stays
  setenv("VEQ_SYSPATH", std::string(1023, 'x').c_str(), 1);
  EXPECT_EQ(upf_carga_tabla(), 2);
  setenv("VEQ_SYSPATH", std::string(1010, 'x').c_str(), 1);
  EXPECT_EQ(upf_carga_tabla(), 2);
}

TEST_F(CharTables, Services) {
  struct Case {
    std::string fn, text, campo;
  } cases[] = {
      {"mayus", "ni\xF1o d\xE9" "bil", "NI\xD1O DEBIL"},
      {"mayus", "   ", "?"},
      {"mayus", "", ""},
      {"veq_a_cp850", "caf\xE9", "caf\x82"},
      {"cp850_a_veq", "caf\x82", "caf\xE9"},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call({c.fn, c.text}), 0) << c.fn;
    EXPECT_EQ(get("retd", "campo"), c.campo) << c.fn << " " << c.text;
  }
  for (const char *fn : {"mayus", "veq_a_cp850", "cp850_a_veq"}) {
    reply.clear();
    EXPECT_EQ(call({fn}), 4) << fn;
    EXPECT_EQ(get("retd", "mensaje"), "N\xA3mero err\xA2neo de par\xA0metros");
    EXPECT_EQ(call({fn, "a", "b"}), 4) << fn;
    EXPECT_EQ(call({fn, upflocal::image({{"a", "b"}})}), 4) << fn;
  }
}

}  // namespace
