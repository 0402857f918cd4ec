// The symbol and field viewer: printing, the keys that end it, the
// remembered buffers and their quick keys, the environment, editing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tdb_fixture.h"
#include "veq/bind_tbid.h"
#include "../../vth/vth_keys.h"

namespace {

class TdbSctl : public TdbWinTest {
 protected:
  void SetUp() override {
    TdbWinTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(tdb_init(), 0);
    alarms_ = pm_headlessAlarms();
  }
  void TearDown() override {
    for (TLV_ADM *h : opened_) tlv_close(h);
    tdb_kill();
    TdbWinTest::TearDown();
  }
  TLV_ADM *buffer(const char *name, std::vector<std::pair<std::string, std::string>> items) {
    TLV_ADM *h = tlv_openUsr(name, 0, 4096);
    EXPECT_NE(h, nullptr);
    for (const auto &[n, v] : items) tlv_witem(h, TLV_TEXT, n.c_str(), static_cast<int32_t>(v.size() + 1), v.c_str());
    opened_.push_back(h);
    return h;
  }
  // Keys of the viewer's reads (buttons inhibited) and of its edits.
  static void viewKey(int t, int v) { vth_altbuf(nullptr, t, v); }
  static void editKey(int t, int v) { vth_keybuf(nullptr, t, v); }
  static void editText(const char *text) { vth_keybuf(text, 0, 0); }
  static std::string printed(TLV_ADM *h, const char *name = nullptr) {
    FILE *f = std::tmpfile();
    tdb_sctlv(h, name, nullptr, nullptr, nullptr, nullptr, f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    std::fclose(f);
    return out;
  }
  std::string text(TLV_ADM *h, const char *name) {
    char t[600] = {};
    return tlv_ritem(h, TLV_BYTES, name, sizeof t - 1, t) > 0 ? t : "(none)";
  }
  int alarms() const { return pm_headlessAlarms() - alarms_; }
  std::vector<TLV_ADM *> opened_;
  int alarms_ = 0;
};

TEST_F(TdbSctl, PrintingListsTextItemsSortedByName) {
  TLV_ADM *h = buffer("tdbprn", {{"zeta", "last"}, {"a", "one"}, {"bad\x01", "hidden"}, {"mid", "x\x02y"}});
  tlv_witem(h, TLV_NUMBER, "num", 0, "+5");  // numbers are decimal texts
  EXPECT_EQ(printed(h),
            "  a    3= one\n"
            "  mid  3= x\x02y\n"
            "  num  2= +5\n"
            "  zeta 4= last\n");
  EXPECT_EQ(printed(nullptr, "tdbprn"), printed(h)) << "the same buffer by name";
  EXPECT_EQ(printed(nullptr, "no such buffer"), "");
  EXPECT_EQ(printed(nullptr, nullptr), "") << "printing never asks for a name";
}

TEST_F(TdbSctl, TheEndingKeyIsHandedBack) {
  TLV_ADM *h = buffer("tdbkeys", {{"a", "1"}});
  const struct {
    int type, value, rc;
  } cases[] = {{8, 15, 3}, {8, 5, 0}, {8, 26, 0}, {3, 24, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << "/" << c.value);
    viewKey(8, 2);  // cursor keys stay
    viewKey(3, 1);
    viewKey(c.type, c.value);
    int kt = -1, kv = -1;
    EXPECT_EQ(tdb_sctlv(h, nullptr, nullptr, nullptr, &kt, &kv, nullptr), c.rc);
    EXPECT_EQ(kt, c.type);
    EXPECT_EQ(kv, c.value);
  }
}

TEST_F(TdbSctl, RememberedBuffersAndQuickKeys) {
  int kt = 0, kv = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "tdbmem" + std::to_string(i);
    buffer(name.c_str(), {{"v", std::to_string(i)}});
    viewKey(8, 15);
    tdb_sctlv(nullptr, name.c_str(), nullptr, nullptr, &kt, &kv, nullptr);
  }
  EXPECT_STREQ(tdb_remembered(0), "tdbmem9");
  EXPECT_STREQ(tdb_remembered(8), "tdbmem1") << "the tenth buffer dropped the oldest";
  EXPECT_EQ(text(tdb_veqdeb(), "_b1"), "~1 tdbmem9");
  EXPECT_EQ(text(tdb_veqdeb(), "_b9"), "~9 tdbmem1");
  // Viewing one again moves it to the front; special names are not kept.
  buffer("dial", {{"x", "1"}});
  buffer("@tmp", {{"x", "1"}});
  for (const char *name : {"tdbmem5", "dial", "@tmp"}) {
    viewKey(8, 15);
    tdb_sctlv(nullptr, name, nullptr, nullptr, &kt, &kv, nullptr);
  }
  EXPECT_STREQ(tdb_remembered(0), "tdbmem5");
  EXPECT_STREQ(tdb_remembered(1), "tdbmem9");
  EXPECT_STREQ(tdb_remembered(5), "tdbmem4");
  // Quick key 102 shows the second one again and hands back its key.
  viewKey(8, 5);
  kv = 102;
  EXPECT_EQ(tdb_sctl_fast(nullptr, &kt, &kv), 0);
  EXPECT_EQ(kt, 8);
  EXPECT_EQ(kv, 5);
  EXPECT_STREQ(tdb_remembered(0), "tdbmem9");
  kv = 109 + 1;
  EXPECT_EQ(tdb_sctl_fast(nullptr, &kt, &kv), 0) << "no item: nothing";
}

TEST_F(TdbSctl, TheEnvironmentIsShownWholeHoweverLarge) {
  const std::string big(4000, 'e');
  setenv("TDB_BIG_ENTRY", big.c_str(), 1);
  for (int i = 0; i < 40; ++i) setenv(("TDB_MANY_" + std::to_string(i)).c_str(), "some value", 1);
  const std::string out = printed(nullptr, "$");
  EXPECT_NE(out.find("TDB_BIG_ENTRY"), std::string::npos);
  EXPECT_NE(out.find(big), std::string::npos);
  EXPECT_NE(out.find("TDB_MANY_39"), std::string::npos);
  unsetenv("TDB_BIG_ENTRY");
  for (int i = 0; i < 40; ++i) unsetenv(("TDB_MANY_" + std::to_string(i)).c_str());
}

TEST_F(TdbSctl, EditingAValueWritesItBack) {
  TLV_ADM *h = buffer("tdbedit", {{"amount", "12"}, {"b", "x"}});
  viewKey(3, 3);  // edit the first line
  editKey(3, 9);
  editText("4711");
  editKey(8, 5);
  viewKey(8, 15);
  int kt = 0, kv = 0;
  EXPECT_EQ(tdb_sctlv(h, nullptr, nullptr, nullptr, &kt, &kv, nullptr), 3);
  EXPECT_EQ(text(h, "amount"), "4711");
  // A cancelled edit leaves the viewer and the value.
  viewKey(3, 3);
  editKey(3, 9);
  editText("99");
  editKey(8, 15);
  EXPECT_EQ(tdb_sctlv(h, nullptr, nullptr, nullptr, &kt, &kv, nullptr), 0);
  EXPECT_EQ(text(h, "amount"), "4711");
}

TEST_F(TdbSctl, NamesReachingTheValueLimitOnlySoundTheAlarm) {
  const std::string longName(250, 'n');
  TLV_ADM *h = buffer("tdblong", {{longName, "value"}});
  viewKey(3, 3);
  viewKey(8, 15);
  int kt = 0, kv = 0;
  EXPECT_EQ(tdb_sctlv(h, nullptr, nullptr, nullptr, &kt, &kv, nullptr), 3);
  EXPECT_EQ(alarms(), 1);
  EXPECT_EQ(text(h, longName.c_str()), "value");
}

TEST_F(TdbSctl, EmptyBuffersAndMissingNames) {
  TLV_ADM *h = buffer("tdbempty", {});
  viewKey(8, 15);
  int kt = 0, kv = 0;
  EXPECT_EQ(tdb_sctlv(h, nullptr, nullptr, nullptr, &kt, &kv, nullptr), 3);
  EXPECT_EQ(tdb_sctlv(nullptr, "no such buffer", nullptr, nullptr, &kt, &kv, nullptr), 0);
  EXPECT_EQ(tdb_sctlv(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "neither shown nor printed";
}

}  // namespace
