// Key conversion tables: loading through the object pool (names, VEQ_CTAB,
// directories), the matcher with its key circle, the dialog-box table,
// soft keys of the tool bar, the dialog-box runtime's conversion, and
// tables that come damaged from object files; the sample tables.
#include <cstring>
#include <sstream>

#include "vth_key_fixture.h"

namespace {

const char kMain[] =
    "ESC 0x0a 0x20 -> F 8/21\n"
    "ESC 0x02 0x20 -> F 8/8\n"
    "ESC 0x12 0x20 -> F 8/41\n"
    "ESC 0x02 0x27 -> F 8/1\n"
    "ESC 0x02 0x10 -> D 20\n"
    "ESC 0x0a 0x10 -> D a0\n"
    "ESC 0x22 0x20 -> S abc\n"
    "ESC 0x02 0x17 -> F 17/5\n"
    "ESC 0x02 0xb5 -> C 5\n"
    "x y -> F 9/9\n";

class VthCt : public VthKeyTest {
 protected:
  void loadMain() {
    table("keys", "MAIN", kMain);
    table("keys", "DBOX", "ESC 0x02 0x20 -> F 3/77\n");
    ASSERT_EQ(vth_ctget("MAIN,DBOX", "keys"), 0);
  }
};

TEST_F(VthCt, FunctionKeysCharactersAndReadyEvents) {
  loadMain();
  queue({27, 10, 32, 27, 2, 181, 'q', 28, 8, 15, 27, 2, 23});
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 21);
  EXPECT_EQ(conv(), '5') << "the numeric pad's 5 is a character of its own";
  EXPECT_EQ(conv(), 'q');
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 15);
  EXPECT_EQ(conv(), 17);
  EXPECT_EQ(conv(), 0x85) << "key type 17 delivers its value with bit 7";
}

TEST_F(VthCt, StringNodeIsReadAsTypedCharacters) {
  // "ab" as its own sequence would be found in the table: the string's
  // letters must come from the circle, not from another lookup.
  loadMain();
  queue({27, 34, 32, 'x', 'y'});
  EXPECT_EQ(conv(), 'a');
  EXPECT_EQ(conv(), 'b');
  EXPECT_EQ(conv(), 'c');
  EXPECT_EQ(conv(), 9);
  EXPECT_EQ(conv(), 9);
}

TEST_F(VthCt, FailedSequenceDropsItsBytesBeforeTheBreakingOne) {
  loadMain();
  // 'x' starts a sequence that 'z' breaks: 'x' is dropped, 'z' read anew.
  queue({'x', 'z', 27, 2, 39});
  EXPECT_EQ(conv(), 'z');
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 1);
}

TEST_F(VthCt, RawKeyTheTableDoesNotGiveIsRefusedWhole) {
  loadMain();
  // Raw keys the table lacks, broken at the key code (F9 0x28, code 99
  // 'c', Right 5) or at the shift state (Ctrl+Alt 0x30 '0', then Tab 6):
  // each is refused with one beep and none of its bytes is typed; the key
  // after them is read as usual.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"F9", {27, 2, 0x28}},
      {"key code 99", {27, 2, 99}},
      {"a key code below 32", {27, 2, 5}},
      {"Ctrl+Alt+Tab", {27, 0x32, 6}},
      {"shift state 0x30", {27, 0x30, 0x31}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> in = c.bytes;
    in.insert(in.end(), {'q', 27, 2, 39});
    queue(in);
    const int before = alarms();
    EXPECT_EQ(conv(), 'q') << c.what;
    EXPECT_EQ(alarms(), before + 1) << c.what;
    EXPECT_EQ(conv(), 8) << c.what;
    EXPECT_EQ(conv(), 1) << c.what;
  }
}

TEST_F(VthCt, ToolBarSoftKeysTakeF1ToF8WithoutCtrlOrAlt) {
  loadMain();
  vth_tbar_setSoftkey(1);
  queue({27, 10, 32, 27, 2, 39, 27, 18, 32});
  EXPECT_EQ(conv(), 4);
  EXPECT_EQ(conv(), 241) << "Shift+F1";
  EXPECT_EQ(conv(), 4);
  EXPECT_EQ(conv(), 24) << "F8";
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 41) << "Ctrl+F1 goes through the table";
}

TEST_F(VthCt, DialogBoxTableIsMatchedFirstWhileActive) {
  loadMain();
  queue({27, 2, 32, 27, 2, 39});
  vth_ctge_useDB();
  EXPECT_EQ(conv(), 3);
  EXPECT_EQ(conv(), 77);
  EXPECT_EQ(conv(), 8) << "bytes the dialog-box table does not know go to the main table";
  EXPECT_EQ(conv(), 1);
  vth_ctge_unuseDB();
  queue({27, 2, 32});
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 8);
}

TEST_F(VthCt, ConversionCallbackOfTheDialogBoxRuntime) {
  uint8_t out[16] = {};
  const uint8_t f1[] = {27, 2, 32};
  // No table loaded: the input comes back unchanged.
  EXPECT_EQ(vth_bfconv(f1, 3, out), 3);
  EXPECT_EQ(std::memcmp(out, f1, 3), 0);
  EXPECT_EQ(vth_ctget("NOSUCH", "keys"), 20);
  EXPECT_EQ(vth_bfconv(f1, 3, out), 3);
  loadMain();
  EXPECT_EQ(vth_bfconv(f1, 3, out), 2);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 8);
  const uint8_t str[] = {27, 34, 32};
  EXPECT_EQ(vth_bfconv(str, 3, out), 3);
  EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
  const uint8_t part[] = {27, 10};
  EXPECT_EQ(vth_bfconv(part, 2, out), 0) << "an incomplete sequence";
  const uint8_t odd[] = {27, 2, 99};
  EXPECT_EQ(vth_bfconv(odd, 3, out), 3);
  EXPECT_EQ(std::memcmp(out, odd, 3), 0);
}

TEST_F(VthCt, NamesFromTheEnvironmentAndDirectoryPrefixes) {
  table("keys", "ONE", "ESC 0x02 0x20 -> F 8/1\n");
  table("keys", "CTKBPMDB", "ESC 0x02 0x20 -> F 8/2\n");
  table("other", "TWO", "ESC 0x02 0x20 -> F 8/3\n");
  setenv("VEQ_CTAB", "ONE", 1);
  ASSERT_EQ(vth_ctget(nullptr, "keys"), 0);
  queue({27, 2, 32});
  vth_ctge_useDB();
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 2) << "one name in VEQ_CTAB: the dialog-box table is CTKBPMDB";
  vth_ctge_unuseDB();
  setenv("VEQ_CTAB", "keys.ONE,other.TWO", 1);
  ASSERT_EQ(vth_ctget(nullptr, nullptr), 0);
  queue({27, 2, 32, 27, 2, 32});
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 1);
  vth_ctge_useDB();
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 3);
  vth_ctge_unuseDB();
  // A failed load keeps the tables in force.
  EXPECT_EQ(vth_ctget("keys.NOSUCH", nullptr), 20);
  queue({27, 2, 32});
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 1);
  // VEQ_CTAB of any length is taken without overrun.
  setenv("VEQ_CTAB", std::string(5000, 'k').c_str(), 1);
  EXPECT_NE(vth_ctget(nullptr, nullptr), 0);
}

// Tables built by hand: the matcher must stay inside the item and end.
struct BadTable {
  const char *what;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> objectOf(const std::vector<uint8_t> &table) {
  // Unnamed constructor 0xD400 with item 0xA401, offsets as the matcher
  // reads them (no conversion: the test hands the data straight in).
  std::vector<uint8_t> o{0xD4, 0, 0, 0, 0xA4, 1, 0, 0};
  o.insert(o.end(), table.begin(), table.end());
  if (o.size() & 1) o.push_back(0);
  const size_t item = 4 + table.size();
  o[2] = static_cast<uint8_t>(o.size() >> 8);
  o[3] = static_cast<uint8_t>(o.size());
  o[6] = static_cast<uint8_t>(item >> 8);
  o[7] = static_cast<uint8_t>(item);
  return o;
}

int sourceOf(void *user) {
  auto *v = static_cast<std::pair<const std::vector<uint8_t> *, size_t> *>(user);
  return v->second < v->first->size() ? (*v->first)[v->second++] : -2;
}

TEST(VthCtMatch, DamagedTablesGiveNoMatchAndEnd) {
  // Index entry for 27 (0x1B): first level [1] -> 32, second level [11] -> node.
  auto base = [] {
    std::vector<uint8_t> t(72, 0);
    t[2] = 32;
    t[32 + 22] = 64;
    return t;
  };
  std::vector<BadTable> cases;
  {
    auto t = base();
    t[32 + 22] = 0xF0, t[32 + 23] = 0x7F;  // node past the item
    cases.push_back({"node offset outside", t});
  }
  {
    auto t = base();
    t[64] = 3, t[65] = 27, t[66] = 68;  // continuation to a list without last mark
    t[68] = 5, t[69] = 1;
    cases.push_back({"list without last-node mark", t});
  }
  {
    auto t = base();
    t[64] = 3, t[65] = 27, t[66] = 68;  // continuation to itself: loops
    t[68] = 0x43, t[69] = 2, t[70] = 68;
    cases.push_back({"continuation chain that loops", t});
  }
  {
    auto t = base();
    t[64] = 2, t[65] = 27, t[66] = 68;  // string without terminator
    for (size_t i = 68; i < t.size(); ++i) t[i] = 'a';
    cases.push_back({"string without terminator", t});
  }
  {
    auto t = base();
    t[64] = 2, t[65] = 27, t[66] = 0x00, t[67] = 0x80;  // negative offset
    cases.push_back({"negative string offset", t});
  }
  for (const BadTable &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> obj = objectOf(c.data);
    int32_t len = 0;
    const uint8_t *t = vth_ctItem(obj.data(), static_cast<int32_t>(obj.size()), &len);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(len, static_cast<int32_t>(c.data.size()));
    std::vector<uint8_t> input(200, 2);
    input[0] = 27;
    std::pair<const std::vector<uint8_t> *, size_t> src{&input, 0};
    VTH_CTMATCH m{};
    vth_ctmatch(t, len, sourceOf, &src, &m);
    EXPECT_TRUE(m.status == VTH_CT_NOMATCH || m.status == VTH_CT_CHAR || m.status == VTH_CT_CONTROL)
        << m.status;
    EXPECT_LE(m.consumed, 40);
  }
  // An item running past its object is no table.
  std::vector<uint8_t> obj = objectOf(base());
  obj[7] = 0xFF;
  int32_t len = 0;
  EXPECT_EQ(vth_ctItem(obj.data(), static_cast<int32_t>(obj.size()), &len), nullptr);
}

TEST_F(VthCt, SampleTablesLoadAndTranslate) {
  for (const char *name : {"CTKBPM", "CTKBPMDB"}) {
    std::ifstream in(std::string(VTH_KEYTABLES) + "/" + name + ".CT", std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::vector<uint8_t> obj((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The checked-in object is what the writer makes of the listed keys.
    std::ifstream list(std::string(VTH_KEYTABLES) + "/" + name + ".keys");
    std::stringstream text;
    text << list.rdbuf();
    std::vector<uint8_t> built;
    std::string error;
    ASSERT_TRUE(vth_ctwrite(text.str(), built, error)) << error;
    EXPECT_EQ(obj, built) << name << " differs from its key list";
    writeObject("keys", name, obj);
  }
  ASSERT_EQ(vth_ctget(nullptr, "keys"), 0);
  queue({27, 10, 32, 27, 2, 181, 27, 2, 34, 27, 18, 32});
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 21);
  EXPECT_EQ(conv(), '5');
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 15);
  EXPECT_EQ(conv(), 8);
  EXPECT_EQ(conv(), 41);
  // Up, Down, Tab and Enter give the field keys that the editors take as
  // line up and down, the tab and the new line.
  queue({27, 2, 0x16, 27, 2, 0x18, 27, 2, 0x06, 27, 2, 0x1e, 27, 2, 0x08});
  for (int value : {1, 2, 3, 17, 17}) {
    EXPECT_EQ(conv(), 8);
    EXPECT_EQ(conv(), value);
  }
}

}  // namespace
