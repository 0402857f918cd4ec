// The key conversion table server: the layout of an object against objects
// laid out by hand, and write and read through the ambassador.
#include <filesystem>

#include "../../usk/tests/usk_client.h"
#include "veq/cts.h"
#include "veq/usk_obj.h"

using namespace usktest;

namespace {

std::vector<uint8_t> packed(const char *text) {
  CTS_TREE tree;
  std::string errors;
  cts_parse(text, tree, errors);
  EXPECT_EQ(errors, "");
  std::vector<uint8_t> obj;
  EXPECT_EQ(cts_pack(tree, obj), 0);
  return obj;
}

std::vector<uint8_t> header(size_t length) {
  std::vector<uint8_t> o(20 + 32, 0);
  o[0] = 0xD4, o[1] = 0x0B, o[2] = uint8_t(length >> 8), o[3] = uint8_t(length);
  o[4] = 0xA4, o[5] = 0x00, o[6] = 0x00, o[7] = 0x0C;
  o[16] = 0xA4, o[17] = 0x01, o[18] = uint8_t((length - 16) >> 8), o[19] = uint8_t(length - 16);
  return o;
}

// ESC CSI A -> C x: a sequence entry for 27 in group 1 whose list holds a
// sequence entry for 91 whose list holds the character leaf for 65.
TEST(CtsLayout, ASequenceIsTwoSequenceEntriesAndALeaf) {
  std::vector<uint8_t> want = header(96);
  want[20 + 2] = 0x00, want[20 + 3] = 0x20;  // group 1's table at offset 32
  want.resize(96, 0);
  want[52 + 2 * 0xB] = 0x00, want[52 + 2 * 0xB + 1] = 0x40;  // key 0x1B: entry at 64
  const uint8_t entries[] = {0x43, 0x1B, 0x00, 0x44,   // 64: sequence, its list at 68
                             0x43, 0x5B, 0x00, 0x48,   // 68: sequence, its list at 72
                             0x41, 0x41, 0x00, 'x'};   // 72: the character x
  std::copy(std::begin(entries), std::end(entries), want.begin() + 84);
  EXPECT_EQ(packed("ESC CSI A -> C x\n"), want);
}

// a -> S hi and 0x81 -> F 3/7: two groups in order of their high nibble,
// the nodes in the order of the lines, a text right behind its entry.
TEST(CtsLayout, TextsFollowTheirEntriesAndGroupsAscend) {
  std::vector<uint8_t> want = header(128);
  want.resize(128, 0);
  want[20 + 12] = 0x00, want[20 + 13] = 0x20;  // group 6 at 32
  want[20 + 16] = 0x00, want[20 + 17] = 0x40;  // group 8 at 64
  want[52 + 2] = 0x00, want[52 + 3] = 0x60;    // 0x61 at 96
  want[84 + 2] = 0x00, want[84 + 3] = 0x68;    // 0x81 at 104
  const uint8_t data[] = {0x42, 0x61, 0x00, 0x64, 'h', 'i', 0, 0, 0x45, 0x81, 3, 7};
  std::copy(std::begin(data), std::end(data), want.begin() + 116);
  EXPECT_EQ(packed("a -> S hi\n0x81 -> F 3/7\n"), want);
}

TEST(CtsLines, ParseOrFail) {
  struct Case {
    const char *line;
    bool ok;
    std::vector<uint8_t> keys;
    int kind;
  } cases[] = {
      {"ESC [ A -> C x", true, {27, '[', 'A'}, 1},
      {"\tDS\x0b LF -> d 1B", true, {10, 10}, 1},
      {"1b5b -> s text with blanks", true, {0x5b}, 2},
      {"0x141 -> g g", true, {0x41}, 6},
      {"a -> F 31/127", true, {'a'}, 5},
      {"a -> F 0/5", false, {}, 0},
      {"a -> F 1/128", false, {}, 0},
      {"a -> F 32/1", false, {}, 0},
      {"a -> F 1", false, {}, 0},
      {"a -> S   ", false, {}, 0},
      {"a -> X y", false, {}, 0},
      {"   -> C x", false, {}, 0},
      {"a b c", false, {}, 0},
      {"NOSUCHNAME -> C x", false, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    CTS_LINE out;
    ASSERT_EQ(cts_gpts(c.line, std::strlen(c.line), out), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.kind, c.kind);
  }
}

class CtsServer : public ServerTest {
 protected:
  Reply write(const std::string &name, const std::string &text) {
    return call("veqcts", {"write", dir_, name, text});
  }
  Reply read(const std::string &name, const char *presentation = "") {
    return call("veqcts", {"read", dir_, name, presentation});
  }
  std::string dir_ = objdir("cts");
  void TearDown() override {
    ServerTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
};

TEST_F(CtsServer, WrittenLinesReadBack) {
  struct Case {
    const char *text, *back, *hex;
  } cases[] = {
      {"ESC CSI A -> C x\n", "ESC CSI A -> C x\n", "0x1b 0x5b 0x41 -> C x\n"},
      {"ESC -> D 1b\n", "ESC -> D 0x1b\n", "0x1b -> D 0x1b\n"},
      {"a -> C x\na -> C y\n", "a -> C x\n", "0x61 -> C x\n"},  // the second definition is ignored
      {"a b -> C x\na -> C y\na b c -> C z\n", "a b -> C x\n", "0x61 0x62 -> C x\n"},
      {"LF -> G line feed\nz -> F 1/2\n0 -> S \xe4\n", "LF -> G line feed\n0 -> S \xe4\nz -> F 1/2\n",
       "0xa -> G line feed\n0x30 -> S \xe4\n0x7a -> F 1/2\n"},
      {"x -> C y\n\ny -> C z\n", "x -> C y\n", "0x78 -> C y\n"},  // the first empty line ends the text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const Reply w = write("t", c.text);
    EXPECT_EQ(w.sr, 0);
    EXPECT_EQ(w.retd("sxerr"), "<none>");
    const Reply r = read("t");
    EXPECT_EQ(r.sr, 0);
    EXPECT_EQ(r.retd("cttable"), c.back);
    EXPECT_EQ(read("t", "hex").retd("cttable"), c.hex);
  }
}

TEST_F(CtsServer, FailingLinesComeBackAndNothingIsWritten) {
  const Reply w = write("bad", "a -> C x\nb -> F 0/5\nc -> F 1/128\n");
  EXPECT_EQ(w.sr, 2);
  EXPECT_EQ(w.retd("sxerr"), "b -> F 0/5\nc -> F 1/128\n");
  EXPECT_NE(read("bad").sr, 0);
  EXPECT_EQ(read("bad").retd("cttable"), "<none>");
  // Error texts grow as needed.
  std::string many;
  for (int i = 0; i < 300; ++i) many += "key" + std::to_string(i) + " -> F 0/0\n";
  const Reply m = write("bad", many);
  EXPECT_EQ(m.sr, 2);
  EXPECT_EQ(m.retd("sxerr").size(), many.size());
}

TEST_F(CtsServer, ATextWithoutNewlineWritesAnEmptyTable) {
  EXPECT_EQ(write("empty", "a -> C x").sr, 0);
  const Reply r = read("empty");
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.retd("cttable"), "<none>");
}

// Texts grow past 20,480 bytes; a layout past its 16-bit offsets is refused.
TEST_F(CtsServer, LargeTablesReadBackWholeAndTooLargeOnesAreRefused) {
  auto table = [](int count) {
    std::string text;
    for (int a = 0x20; a < 0x20 + count; ++a)
      for (int b = 0x20; b < 0x42; ++b) text += "ESC " + std::to_string(a) + " 0x" + std::to_string(b) + " -> S action\n";
    return text;
  };
  const std::string big = table(32);
  EXPECT_EQ(write("big", big).sr, 0);
  const Reply r = read("big");
  EXPECT_EQ(r.sr, 0);
  EXPECT_GT(r.retd("cttable").size(), 20480u);
  EXPECT_EQ(r.retd("cttable").size(), 32u * 34 * std::strlen("ESC 2 2 -> S action\n"));
  const Reply t = write("huge", table(95));
  EXPECT_EQ(t.sr, 90);
  EXPECT_EQ(t.retd("sxerr"), "<none>");
  EXPECT_NE(read("huge").sr, 0) << "nothing written";
}

// Objects that are no tables, or whose offsets run off or in circles.
TEST_F(CtsServer, CorruptObjectsAnswerCodesNeverCrash) {
  comOpenDll();
  std::vector<uint8_t> noTable = {0xD4, 0x0B, 0x00, 0x10, 0xA4, 0x00, 0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(veq::usk::writeObject('C', dir_.c_str(), "notable", noTable), 0);
  const Reply r = read("notable");
  EXPECT_EQ(r.sr, 1);
  EXPECT_EQ(r.retd("cttable"), "<none>");

  std::vector<uint8_t> obj = packed("ESC CSI A -> C x\n");
  std::vector<uint8_t> circle = obj;
  circle[84 + 4 + 3] = 0x40;  // the list of CSI points back at ESC's entry
  std::vector<uint8_t> past = obj;
  past[84 + 3] = 0xF0;  // ESC's list past the end
  std::vector<uint8_t> shortLen = obj;
  shortLen[19] = 0x20;  // the table item shorter than its offsets
  for (const auto &bad : {circle, past, shortLen}) {
    ASSERT_EQ(veq::usk::writeObject('C', dir_.c_str(), "bad", bad), 0);
    const Reply b = read("bad");
    EXPECT_TRUE(b.sr == 0 || b.sr == 1) << b.sr;
  }
  EXPECT_EQ(read("notable").sr, 1) << "the server still answers";
}

// An object that is a FIFO is not waited on: the read fails at once and the
// server answers the next read.
TEST_F(CtsServer, AFifoObjectIsNotWaitedOn) {
  ASSERT_EQ(write("t", "a -> C x\n").sr, 0);
  const std::string fifo = usktest::fifoInPlaceOfTheObject(dir_);
  ASSERT_FALSE(fifo.empty());
  EXPECT_NE(read("t").sr, 0);
  std::filesystem::remove(fifo);
  ASSERT_EQ(write("t", "a -> C x\n").sr, 0);
  EXPECT_EQ(read("t").sr, 0);
}

}  // namespace
