// The output engine: the 78-column wrapping writer, the layout suffixes,
// the PC code page, the object header and the end of a request on a short
// write.
#include <iconv.h>

#include "prt_test_util.h"

using namespace prttest;

namespace {

class Engine : public ::testing::Test {
 protected:
  void SetUp() override { prt_setpc(0); }
};

TEST_F(Engine, WrapsLongTextsAtBlanksOrTheWindowsEnd) {
  struct Case {
    const char *what;
    std::string in, out;
  } cases[] = {
      {"100 characters without blanks", std::string(100, 'a'),
       std::string(78, 'a') + "\n..." + std::string(22, 'a') + "\n"},
      {"a blank beyond column 56 breaks there",
       std::string(60, 'b') + " " + std::string(30, 'c'),
       std::string(60, 'b') + "\n..." + std::string(30, 'c') + "\n"},
      {"a blank before column 56 does not", std::string(40, 'b') + " " + std::string(50, 'c'),
       std::string(40, 'b') + " " + std::string(37, 'c') + "\n..." + std::string(13, 'c') + "\n"},
      {"a line end inside the window", std::string(10, 'x') + "\n" + std::string(90, 'y'),
       std::string(10, 'x') + "\n" + std::string(78, 'y') + "\n..." + std::string(12, 'y') + "\n"},
      {"short texts stay whole", "short", "short\n"},
  };
  for (const Case &c : cases) {
    Capture cap;
    ASSERT_EQ(prt_print(c.in.c_str(), 1), 0);
    EXPECT_EQ(cap.text(), c.out) << c.what;
  }
}

TEST_F(Engine, SuffixesOfTheLayoutModes) {
  struct Case {
    std::string text;
    int mode;
    std::string out;
  } cases[] = {
      {"Object file", 3, "Object file      : "},
      {"Guidance message", 2, "Guidance message" + std::string(20, ' ') + ": "},
      {"Numeric id.", 4, "Numeric id. : "},
      {"Graph", 5, "Graph" + std::string(19, ' ')},
      {std::string(30, 'w'), 5, std::string(30, 'w') + " "},
      {"word", 0, "word "},
      {"word", 7, "word"},
  };
  for (const Case &c : cases) {
    Capture cap;
    ASSERT_EQ(prt_print(c.text.c_str(), c.mode), 0);
    EXPECT_EQ(cap.text(), c.out) << c.text << " mode " << c.mode;
  }
}

TEST_F(Engine, TheHeaderWithAndWithoutUpdateCount) {
  Capture cap;
  ASSERT_EQ(prt_header("Dialog model", "MAIN", "APPL", "4"), 0);
  ASSERT_EQ(prt_header("Dialog box", "BOX", "APPL", nullptr), 0);
  EXPECT_EQ(cap.text(), std::string(32, ' ') + "Dialog model\n\nObject file      : MAIN\nObject directory : APPL\n"
                        "No of updates    : 4\n\n" +
                        std::string(32, ' ') + "Dialog box\n\nObject file      : BOX\nObject directory : APPL\n\n");
}

// Where glibc converts a character from ISO-8859-1 to CP850 and the code
// page has one (0xB0 is its mark of a character without one), both give the
// same byte.
TEST_F(Engine, PcConversionAgreesWithIconvWhereBothConvert) {
  iconv_t cd = iconv_open("CP850", "ISO-8859-1");
  ASSERT_NE(cd, iconv_t(-1));
  int compared = 0;
  for (int c = 0x20; c <= 0xFF; ++c) {
    char in = char(c), out = 0;
    char *ip = &in, *op = &out;
    size_t il = 1, ol = 1;
    if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 0) {
      const unsigned char mine = veq_pxpc(static_cast<unsigned char>(c));
      if (mine != 0xB0) {
        EXPECT_EQ(mine, static_cast<unsigned char>(out)) << std::hex << c;
        ++compared;
      }
    }
  }
  iconv_close(cd);
  EXPECT_GT(compared, 150);
  prt_setpc(1);
  Capture cap;
  ASSERT_EQ(prt_print("\xE4\xF6\xFC", 1), 0);
  EXPECT_EQ(cap.text(), "\x84\x94\x81\n");
  prt_setpc(0);
}

TEST_F(Engine, AShortWriteEndsWith40AndWritesNothingMore) {
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);
  prt_setout(full, 0);
  EXPECT_EQ(prt_print("text", 1), 40);
  EXPECT_EQ(prt_print("more", 1), 40);
  EXPECT_EQ(prt_header("Dialog model", "M", "D", nullptr), 40);
  prt_setout(nullptr, 0);
  std::fclose(full);
}

}  // namespace
