// The user key table server: the object layout, lines that fail, and write
// and read through the ambassador.
#include <filesystem>

#include "../../usk/tests/usk_client.h"
#include "veq/uks.h"
#include "veq/usk_obj.h"

using namespace usktest;

namespace {

// 3/10, 1/5, 3/2: key 1 {5} and key 3 {2, 10}, items at even offsets.
TEST(UksLayout, KeysAscendWithTheirCodes) {
  UKS_TABLE table;
  std::string errors;
  uks_parse("3/10\n1/5\n3/2\n3/2\n", table, errors);
  EXPECT_EQ(errors, "");
  const std::vector<uint8_t> want = {0xD4, 0x09, 0x00, 0x10,                 // the table, 16 bytes
                                     0xC4, 0x01, 0x00, 0x05, 5,    0,        // key 1: 5, a pad byte
                                     0xC4, 0x03, 0x00, 0x06, 2,    10};      // key 3: 2 and 10
  EXPECT_EQ(uks_pack(table), want);
}

TEST(UksLines, ParseOrFail) {
  struct Case {
    const char *line;
    bool ok;
    int n, m;
  } cases[] = {
      {"1/5", true, 1, 5},   {" 31 / 127 ", true, 31, 127}, {"+3/+2", true, 3, 2},
      {"0/5", false, 0, 0},  {"32/1", false, 0, 0},         {"3/0", false, 0, 0},
      {"3/128", false, 0, 0}, {"0x3/0x2", false, 0, 0},     {"3", false, 0, 0},
      {"3/*", false, 0, 0},  {"/3", false, 0, 0},           {"3/2/1", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    int n = 0, m = 0;
    ASSERT_EQ(uks_gpts(c.line, std::strlen(c.line), &n, &m), c.ok);
    if (c.ok) {
      EXPECT_EQ(n, c.n);
      EXPECT_EQ(m, c.m);
    }
  }
}

class UksServer : public ServerTest {
 protected:
  Reply write(const std::string &name, const std::string &text) { return call("vequks", {"write", dir_, name, text}); }
  Reply read(const std::string &name, const char *presentation = "") {
    return call("vequks", {"read", dir_, name, presentation});
  }
  std::string dir_ = objdir("uks");
  void TearDown() override {
    ServerTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
};

TEST_F(UksServer, PairsReadBackInOrder) {
  const Reply w = write("keys", "3/10\n1/5\n3/2\n");
  EXPECT_EQ(w.sr, 0);
  EXPECT_EQ(w.retd("sxerr"), "<none>");
  EXPECT_EQ(read("keys").retd("uktable"), "1/5\n3/2\n3/10\n");
  const Reply hex = read("keys", "hex");
  EXPECT_EQ(hex.retd("uktable"), "0x1/0x5\n0x3/0x2\n0x3/0xa\n");
  // The hex form does not write back.
  const Reply back = write("keys", hex.retd("uktable"));
  EXPECT_EQ(back.sr, 2);
  EXPECT_EQ(back.retd("sxerr"), hex.retd("uktable"));
  EXPECT_EQ(read("keys").retd("uktable"), "1/5\n3/2\n3/10\n") << "nothing written";
  // Text after the last newline and after an empty line is not read.
  EXPECT_EQ(write("keys", "2/2\n\n4/4\n5/5").sr, 0);
  EXPECT_EQ(read("keys").retd("uktable"), "2/2\n");
}

TEST_F(UksServer, FailingLinesComeBackAndNothingIsWritten) {
  const Reply w = write("bad", "1/1\n0/5\n32/1\n3/0\n3/128\n");
  EXPECT_EQ(w.sr, 2);
  EXPECT_EQ(w.retd("sxerr"), "0/5\n32/1\n3/0\n3/128\n");
  EXPECT_NE(read("bad").sr, 0);
  EXPECT_EQ(read("bad").retd("uktable"), "<none>");
}

TEST_F(UksServer, EveryPairFitsAndTheTextGrows) {
  std::string all;
  for (int n = 1; n <= 31; ++n)
    for (int m = 1; m <= 127; ++m) all += std::to_string(n) + "/" + std::to_string(m) + "\n";
  EXPECT_EQ(write("all", all).sr, 0);
  const Reply r = read("all");
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.retd("uktable"), all);
}

// Hand-made objects: an item without codes stands for every code; corrupt
// objects answer 1.
TEST_F(UksServer, ObjectsMadeByHand) {
  comOpenDll();
  struct Case {
    const char *what;
    std::vector<uint8_t> obj;
    int sr;
    const char *text;
  } cases[] = {
      {"all codes", {0xD4, 0x09, 0x00, 0x0E, 0xC4, 0x07, 0x00, 0x04, 0xC4, 0x08, 0x00, 0x05, 9, 0}, 0, "7/*\n8/9\n"},
      {"item past the end", {0xD4, 0x09, 0x00, 0x08, 0xC4, 0x07, 0x00, 0x09}, 1, "<none>"},
      {"item length below its header", {0xD4, 0x09, 0x00, 0x08, 0xC4, 0x07, 0x00, 0x02}, 1, "<none>"},
      {"another object", {0xD4, 0x0B, 0x00, 0x08, 0xC4, 0x07, 0x00, 0x04}, 1, "<none>"},
      {"table length past the object", {0xD4, 0x09, 0x01, 0x00, 0xC4, 0x07, 0x00, 0x04}, 1, "<none>"},
      {"odd item length past the table", {0xD4, 0x09, 0x00, 0x0A, 0xC4, 0x07, 0x00, 0x07, 1, 2}, 1, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(veq::usk::writeObject('U', dir_.c_str(), "hand", c.obj), 0);
    const Reply r = read("hand");
    EXPECT_EQ(r.sr, c.sr);
    EXPECT_EQ(r.retd("uktable"), c.text);
  }
}

// An object that is a FIFO is not waited on: the read fails at once and the
// server answers the next read.
TEST_F(UksServer, AFifoObjectIsNotWaitedOn) {
  ASSERT_EQ(write("t", "1/5\n").sr, 0);
  const std::string fifo = usktest::fifoInPlaceOfTheObject(dir_);
  ASSERT_FALSE(fifo.empty());
  EXPECT_NE(read("t").sr, 0);
  std::filesystem::remove(fifo);
  ASSERT_EQ(write("t", "1/5\n").sr, 0);
  EXPECT_EQ(read("t").sr, 0);
}

}  // namespace
