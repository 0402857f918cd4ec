// Customizing objects, messages by key, one-item buffer access, option
// letters and the start names, against the runtime double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/bind_tlv.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"

namespace wcu_cust_test {

class WcuCust : public ::testing::Test {
 protected:
  void SetUp() override {
    koz_set_callback(cre::Double::callback());
    ASSERT_EQ(koz_sr(1, 0, &pb_, 512), 0);
  }
  void TearDown() override {
    if (cust_ != nullptr) tlv_close(cust_);
    koz_sr(2, 0, &pb_);
  }
  void loadCust() {
    d_.customs["CREMSG"] = {{"ERR01X", "Something failed"}, {"WRN01Q", "Really?"}, {"INFO02", "Done"}};
    ASSERT_EQ(wcu_get_cust("CREMSG", &cust_, &pb_), 0);
  }
  cre::Double d_;
  KOZ_PB *pb_ = nullptr;
  TLV_ADM *cust_ = nullptr;
};

TEST_F(WcuCust, ACustomizingObjectIsAttachedReadAndDeleted) {
  loadCust();
  EXPECT_EQ(wcu_cust_text(cust_, "WRN01Q"), "Really?");
  EXPECT_EQ(wcu_cust_text(cust_, "NOPE"), "");
  const auto att = d_.of(0x4007, 0x40000001u);
  ASSERT_EQ(att.size(), 1u);
  EXPECT_EQ(att[0].sec, "CREMSG");
  EXPECT_EQ(d_.count(0x0004, 0x4000), 1);
  EXPECT_EQ(d_.count(0x4008, 0x4000), 1);
  TLV_ADM *other = nullptr;
  EXPECT_EQ(wcu_get_cust("MISSING", &other, &pb_), 20) << "the attach's code";
  EXPECT_EQ(other, nullptr);
}

TEST_F(WcuCust, MessagesCloseByKindAndKey) {
  loadCust();
  struct Case {
    const char *key;
    std::vector<cre::Key> keys;
    int shows, answer;
  } cases[] = {
      {"WRN01Q", {{8, 5}}, 1, 1},
      {"WRN01Q", {{8, 18}}, 1, 1},
      {"WRN01Q", {{8, 7}}, 1, 0},
      {"ERR01X", {{8, 5}, {8, 18}, {8, 7}}, 3, 0},
      {"INFO02", {{8, 5}, {8, 9}}, 2, 0},
      {"ERR01X", {{8, 30}, {3, 24}}, 2, 0},
      {"ERR01X", {{8, 8}, {8, 7}}, 2, 0},
  };
  for (const Case &c : cases) {
    d_.requests.clear();
    d_.keys.assign(c.keys.begin(), c.keys.end());
    int answer = -1;
    EXPECT_EQ(wcu_message(cust_, c.key, &answer, 7), 0) << c.key;
    EXPECT_EQ(answer, c.answer) << c.key;
    const auto shows = d_.of(0x1005);
    ASSERT_EQ(int(shows.size()), c.shows) << c.key;
    const uint32_t kind = c.key[0] == 'W' ? 16 : c.key[0] == 'I' ? 0 : 8;
    EXPECT_EQ(shows[0].subFun, kind) << c.key;
    EXPECT_STREQ(shows[0].text.c_str(), wcu_cust_text(cust_, c.key).c_str()) << c.key;
    EXPECT_EQ(d_.of(0x1004)[0].row, c.key[0] == 'W' ? 3 : 1) << c.key;
  }
  EXPECT_EQ(d_.count(0x3005, 0x400), 1) << "8/8 showed the help";
}

TEST_F(WcuCust, AMissingKeyShowsTheKeyAndASignalEndsTheWait) {
  loadCust();
  int answer = -1;
  d_.keys = {{8, 7}};
  EXPECT_EQ(wcu_message(cust_, "ERR99GONE", &answer, 1), 0);
  EXPECT_STREQ(d_.of(0x1005).back().text.c_str(), "ERR99GONE");
  d_.requests.clear();
  d_.keys = {{8, 5, 4, 5}};
  EXPECT_EQ(wcu_message(cust_, "WRN01Q", &answer, 1), 4);
  EXPECT_EQ(d_.count(0x1005), 1) << "returned at once";
}

TEST_F(WcuCust, OneItemOfTheDialogueBufferAndTheSection) {
  d_.buffers["dial"]["koz_filename"] = "subs.koz";
  char v[WCU_VALUE_ROOM];
  EXPECT_EQ(wcu_g_db("koz_filename", v, &pb_), 0);
  EXPECT_STREQ(v, "subs.koz");
  EXPECT_EQ(wcu_p_sb("id", "calc_fee", &pb_), 0);
  EXPECT_EQ(d_.buffers["section"]["id"], "calc_fee");
  EXPECT_EQ(wcu_g_sb("id", v, &pb_), 0);
  EXPECT_STREQ(v, "calc_fee");
  // A name over 30 characters is refused before any runtime call.
  const std::string longName(31, 'n');
  d_.requests.clear();
  EXPECT_EQ(wcu_g_db(longName.c_str(), v, &pb_), 90);
  EXPECT_EQ(wcu_g_sb(longName.c_str(), v, &pb_), 90);
  EXPECT_EQ(wcu_p_sb(longName.c_str(), "x", &pb_), 90);
  EXPECT_TRUE(d_.requests.empty());
  d_.buffers["dial"][std::string(30, 'n')] = "thirty";
  EXPECT_EQ(wcu_g_db(std::string(30, 'n').c_str(), v, &pb_), 0) << "30 characters are taken";
  EXPECT_STREQ(v, "thirty");
}

TEST_F(WcuCust, FewerPrefixesThanRowsWriteAsManyItemsAsPrefixes) {
  const char *names[] = {"a", "b", "c", nullptr};
  const char *values[] = {"1", "2", "3", nullptr};
  const char *prefixes[] = {"x", "y", nullptr};
  ASSERT_EQ(wcu_upd_buf_field(values, names, "skey", &pb_, prefixes), 0);
  const auto sends = d_.of(0x4805);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].items, (std::map<std::string, std::string>{{"a", "x1"}, {"b", "y2"}}));
}

TEST(WcuOpt, OptionLettersAreTakenOutOfTheirArgument) {
  struct Case {
    std::vector<std::string> args;
    const char *letters;
    int found;
    std::vector<std::string> left;
  } cases[] = {
      {{"dll", "-pq", "f"}, "p", 1, {"dll", "-q", "f"}},
      {{"dll", "-p", "f"}, "p", 1, {"dll", "f"}},
      {{"dll", "f", "-x"}, "p", 0, {"dll", "f", "-x"}},
      {{"-p", "f"}, "p", 0, {"-p", "f"}},
      {{"dll", "-date"}, "date", 1, {"dll"}},
  };
  for (const Case &c : cases) {
    std::vector<std::vector<char>> store;
    for (const auto &a : c.args) store.emplace_back(a.begin(), a.end()), store.back().push_back('\0');
    std::vector<char *> argv;
    for (auto &s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = int(c.args.size());
    EXPECT_EQ(wcu_gopt(c.letters, &argc, argv.data()), c.found) << c.args[1];
    std::vector<std::string> left(argv.begin(), argv.begin() + argc);
    EXPECT_EQ(left, c.left) << c.args[1];
  }
}

TEST(WcuFmt, OneIntegerConversionAndEveryOtherPercentAsItStands) {
  struct Case {
    const char *format;
    long value;
    const char *out;
  } cases[] = {
      {"Disk error %d", 7, "Disk error 7"},
      {"%s %n %d", 3, "%s %n 3"},
      {"%d and %d", 5, "5 and %d"},
      {"100%% of %04d", 42, "100%% of 0042"},
      {"no conversion", 1, "no conversion"},
      {"%", 1, "%"},
      {"%99999d", 1, "%99999d"},
  };
  for (const Case &c : cases) EXPECT_EQ(wcu_fmt1(c.format, c.value), c.out) << c.format;
}

TEST(WcuStart, DefaultFileAndObjectNames) {
  struct Case {
    const char *file, *object, *fileOut, *objectOut;
  } cases[] = {
      {"subs", "calc", "subs", "calc"},
      {"abcdefghij", "x", "abcdefghij", "x"},
      {"abcdefghijk", "x", "", ""},
      {"abcdefghijklmn", "x", "", ""},
      {"abcdefghij.koz", "x", "abcdefghij.koz", "x"},
      {"abcdefghijk.koz", "x", "", ""},
      {"subs", "9fee", "subs", ""},
      {"subs", "_fee", "subs", ""},
      {"subs", "\xC4sset", "subs", "\xC4sset"},
      {nullptr, "fee", "", ""},
  };
  for (const Case &c : cases) {
    const std::string f = wcu_def_file(c.file);
    EXPECT_EQ(f, c.fileOut) << (c.file ? c.file : "null");
    EXPECT_EQ(wcu_def_object(c.object, f), c.objectOut) << c.object;
  }
  EXPECT_EQ(wcu_def_object(std::string(40, 'a').c_str(), "f"), std::string(32, 'a'));
}

TEST(WcuStart, TheCreatorFilePathFromItsVariables) {
  koz_set_callback(cre::Double::callback());
  cre::Double d;
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz"), "zav.koz");
  d.env["ZAV_DIR"] = "/opt/veq";
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz"), "/opt/veq/zav.koz");
  d.env["ZAV_FNAME"] = "mine.koz";
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz"), "/opt/veq/mine.koz");
  d.env["ZAV_FNAME"] = "";
  d.env["ZAV_DIR"] = "/" + std::string(73, 'd');  // 74 + '/' + 7 = 82: the name does not fit
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz"), "");
  d.env["ZAV_DIR"] = "/" + std::string(72, 'd');  // 81 in all
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz").size(), 81u);
  d.env["ZAV_DIR"] = std::string(80, 'd');  // taken, but no name fits behind it
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz"), "");
  d.env["ZAV_DIR"] = std::string(81, 'd');  // not taken: the name alone
  EXPECT_EQ(wcu_cre_path("ZAV_DIR", "ZAV_FNAME", "zav.koz"), "zav.koz");
}

// A dialogue model of the creator's file runs in a dialogue of its own:
// opened on the file, the model attached and run, the dialogue closed. A
// failing attach is returned after the close; the model's own result is not.
TEST_F(WcuCust, AModelRunsInADialogueOfItsOwnOnTheFile) {
  struct Case {
    int attachRc, runRc, want;
    bool ran;
  };
  for (const Case c : {Case{0, 0, 0, true}, Case{20, 0, 20, false}, Case{0, 4, 0, true}}) {
    cre::Double &d = d_;
    d.requests.clear();
    d.fail.clear();
    if (c.attachRc != 0) d.fail[0x4007] = c.attachRc;
    if (c.runRc != 0) d.fail[0x400A] = c.runRc;
    EXPECT_EQ(wcu_dmod("FLDOP", "rez", &pb_), c.want);
    std::vector<std::pair<uint16_t, uint32_t>> calls;
    for (const auto &r : d.requests) calls.emplace_back(r.mainFun, r.subFun);
    std::vector<std::pair<uint16_t, uint32_t>> want = {{0x8002, 0x81}, {0x4007, 0x4000}};
    if (c.ran) want.emplace_back(0x400A, 0x4000);
    want.emplace_back(0x8003, 0x4000);
    EXPECT_EQ(calls, want) << "attach " << c.attachRc;
    ASSERT_FALSE(d.requests.empty());
    EXPECT_STREQ(d.requests[0].text.c_str(), "rez") << "the dialogue opens on the model's file";
    EXPECT_EQ(d.of(0x4007, 0x4000).at(0).sec, "FLDOP");
  }
}

}  // namespace wcu_cust_test
