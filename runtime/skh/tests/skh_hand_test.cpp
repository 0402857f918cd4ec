// The soft-key handler as row 7 of the handler table: its operation table,
// the pool limit init reads, and the send operation's insert, replace and
// delete requests as the runtime calls them through hoi_func.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_func.h"
#include "veq/hoi_tab.h"
#include "veq/skh.h"
#include "veq/stk_veq.h"
#include "veq/skh_set.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "../../evt/tests/evt_fake.h"
#include "../skh_bar.h"

namespace {

constexpr uint16_t kSkhSend = (7 << 11) | 5;  // row 7, send

using HandBytes = std::vector<uint8_t>;

HandBytes handItem(uint16_t type, const HandBytes &value) {
  const size_t len = value.size() + 4;
  HandBytes out{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(len >> 8),
                static_cast<uint8_t>(len)};
  out.insert(out.end(), value.begin(), value.end());
  if ((len & 1) != 0) out.push_back(0);
  return out;
}

HandBytes handText(const std::string &t) { return HandBytes(t.c_str(), t.c_str() + t.size() + 1); }

// Key i with its label and primary and secondary action and argument (an
// empty action leaves both items out).
HandBytes handKey(int i, const std::string &label, const std::string &a0, const std::string &g0,
                  const std::string &a1 = "", const std::string &g1 = "") {
  HandBytes def = handItem(0xC700, handText(label));
  auto add = [&def](uint16_t type, const std::string &t) {
    const HandBytes it = handItem(type, handText(t));
    def.insert(def.end(), it.begin(), it.end());
  };
  if (!a0.empty()) add(0xC702, a0), add(0xC704, g0);
  if (!a1.empty()) add(0xC703, a1), add(0xC705, g1);
  return handItem(static_cast<uint16_t>(0xD401 + i), def);
}

// A set object of levels, each a run of keys.
HandBytes handLevels(const std::vector<HandBytes> &levels) {
  HandBytes inner = handItem(0xC400, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0});
  for (size_t n = 0; n < levels.size(); ++n) {
    const HandBytes level = handItem(static_cast<uint16_t>(0xD401 + n), levels[n]);
    inner.insert(inner.end(), level.begin(), level.end());
  }
  return handItem(0xB462, inner);
}

HandBytes handCat(std::initializer_list<HandBytes> parts) {
  HandBytes out;
  for (const HandBytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A set object of version 3 with levels 1 .. levels, one key each; without
// header when header is false.
HandBytes handSet(int levels, bool header = true) {
  HandBytes inner;
  if (header) inner = handItem(0xC400, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0});
  for (int n = 1; n <= levels; ++n) {
    const std::string label = "Key" + std::to_string(n);
    const HandBytes key = handItem(0xD401, handItem(0xC700, HandBytes(label.c_str(), label.c_str() + label.size() + 1)));
    const HandBytes level = handItem(static_cast<uint16_t>(0xD400 + n), key);
    inner.insert(inner.end(), level.begin(), level.end());
  }
  return handItem(0xB462, inner);
}

class SkhHand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = std::filesystem::path(run ? run : "/tmp") /
            ("skhhand-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    for (const char *dir : {"D", "E"}) std::filesystem::create_directories(root_ / dir);
    setenv("VEQ_PATH", root_.c_str(), 1);
    setenv("VEQ_SYSPATH", root_.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_DIR");
    unsetenv("VEQ_OPT");
    for (const char *name : {"TELLER", "ONE", "TWO", "THREE", "HTH_SK", "X"}) {
      writeSet("D", name, handSet(3));
      writeSet("E", name, handSet(3));
    }
    writeSet("D", "NOHEAD", handSet(2, false));
    writeSet("D", "KEYS",
             handLevels({handCat({handKey(0, "~Pay", "T", "pay", "t", "cash"), handKey(1, "Go\\tF5", "k", "8/5"),
                                  handKey(2, "More", "s", "2", "s", "2"), handKey(3, "Light", "x", "3"),
                                  handKey(4, "Model", "M", "MODEL"), handKey(5, "model", "m", "MODEL"),
                                  handKey(6, "Bad", "k", "300/1"), handKey(7, "NoArg", "", "", "q", "?"),
                                  handKey(8, "Cancel F3", "", "", "T", "cancel"), handKey(9, "Sub", "g", "NOSUCH.sub"),
                                  handKey(10, "@%@skhrb.Bold\\tCtrl+B", "T", "bold"),
                                  handKey(11, "@%@skhrb._Fixed", "T", "fixed"), handKey(12, "Field", "F", "acct", "f", "%which"),
                                  handKey(13, "Self", "T", "%self")}),
                         handCat({handKey(0, "Deep F9", "T", "deep", "T", "deep")})}));
    // Level n's only key leads to level n + 1; the last one ends with F8.
    std::vector<HandBytes> chain;
    for (int n = 1; n < 25; ++n) chain.push_back(handKey(0, "Next", "", "", "s", std::to_string(n + 1)));
    chain.push_back(handKey(0, "End F8", "", "", "T", "end"));
    writeSet("D", "CHAIN", handLevels(chain));
    ASSERT_NE(comOpenDll(), nullptr);
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    ASSERT_EQ(hoi_pball(&pb_, 0), 0);
    ASSERT_EQ(hoi_ddstart(pb_), 0);
    curr_ = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
    ASSERT_NE(curr_, nullptr);
    hoi_cddr()->globalCurr = curr_;
    hoi_cddr()->curr = curr_;
    ASSERT_EQ(hoi_func(0, 0, &pb_), 0);
    ASSERT_EQ(hoi_func(2, 0, &pb_), 0);
  }
  void TearDown() override {
    hoi_func(1, 0, &pb_);
    hoi_ddend();
    hoi_pbfree(&pb_);
    comCloseDll();
    std::filesystem::remove_all(root_);
  }
  void writeSet(const std::string &dir, const std::string &name, const HandBytes &object) {
    std::ofstream out(root_ / dir / (name + ".SK"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(object.data()), static_cast<std::streamsize>(object.size()));
  }
  std::filesystem::path root_;
  // A send request: the set, kind text, level and bar number in the block,
  // the directory (null: none) as item 0xC704 of the argument buffer.
  int send(uint32_t subFun, const char *set, int level = 1, int number = 0, const char *dir = "D",
           const char *kind = "") {
    std::memset(pb_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::snprintf(reinterpret_cast<char *>(pb_->bytes + HOI_SEC), HOI_SEC_SIZE, "%s", set);
    std::memset(pb_->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
    std::snprintf(reinterpret_cast<char *>(pb_->bytes + HOI_CF_ID), HOI_CF_ID_SIZE, "%s", kind);
    hoi_pbput16(pb_, HOI_CUR_ROW, static_cast<uint16_t>(level));
    hoi_pbput16(pb_, HOI_SEC_SEQ_NO, static_cast<uint16_t>(number));
    hoi_pbput16(pb_, HOI_FORM_NO, static_cast<uint16_t>(-1));
    TLV_ADM *args = hoi_fpbd(pb_)->level;
    tlv_wall(args, 0, nullptr);
    if (dir != nullptr) {
      EXPECT_NE(tlv_wnid(args, 0xC704, static_cast<int32_t>(std::strlen(dir) + 1), dir), nullptr);
    }
    return hoi_func(kSkhSend, subFun, &pb_);
  }
  int number() const { return hoi_pbu16(pb_, HOI_SEC_SEQ_NO); }
  struct Name {
    int rc;
    std::string dir, name, kind;
    int level;
  };
  static Name name(SKH_BAR *bar) {
    char dir[SKH_DIRSIZE] = {}, set[SKH_NAMESIZE] = {}, kind[3] = {};
    int level = -1;
    const int rc = skh_qname(bar, dir, set, &level, kind);
    return {rc, dir, set, kind, level};
  }
  KOZ_PB *pb_ = nullptr;
  TLV_ADM *curr_ = nullptr;
};

TEST_F(SkhHand, RowSevenIsTheHandlerWithItsSevenFurtherOperations) {
  const SKH_OTAB *t = skh_otab();
  EXPECT_EQ(hoi_etab(7), &t->row);
  EXPECT_EQ(t->count, 6);
  EXPECT_EQ(t->row.op[4](nullptr), 99) << "receive is never implemented";
  EXPECT_EQ(hoi_func((7 << 11) | 4, 0, &pb_), 99);
  EXPECT_EQ(t->kexit(), 1);
  EXPECT_EQ(t->qbar(), 0);
  EXPECT_EQ(t->qfree(), 0);
  EXPECT_EQ(t->qname, &skh_qname);
  EXPECT_EQ(t->qname(nullptr, nullptr, nullptr, nullptr, nullptr), 95);
}

TEST_F(SkhHand, InitReadsThePoolLimitFromSk1) {
  // No "sk1" customizing text in the test: the limit is 0.
  EXPECT_EQ(skh_qlimit(), 0);
  TLV_ADM *cust = tlv_open(nullptr, 512, 0, "skhcust", 0, nullptr);
  ASSERT_NE(cust, nullptr);
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *before = root->customizing;
  root->customizing = cust;
  struct Case {
    const char *text;
    int32_t limit;
  };
  for (const Case &c : {Case{"500", 204800}, Case{"0", 0}, Case{"3", 3072}}) {
    ASSERT_NE(tlv_witem(cust, TLV_TEXT, "sk1", static_cast<int32_t>(std::strlen(c.text) + 1), c.text), nullptr);
    ASSERT_EQ(skh_otab()->row.op[0](nullptr), 0);
    EXPECT_EQ(skh_qlimit(), c.limit) << c.text;
  }
  root->customizing = before;
  tlv_close(cust);
  // A set still loads through the pool made anew.
  EXPECT_EQ(send(3, "ONE"), 0);
}

TEST_F(SkhHand, InsertNumbersTheBarAndQnameGivesItsFourParts) {
  ASSERT_EQ(send(3, "TELLER", 0), 0);
  const int first = number();
  EXPECT_GT(first, 0);
  SKH_BAR *bar = skh_qsrch(first);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(skh_qcurb(), bar) << "the newest bar is current";
  const Name n = name(bar);
  EXPECT_EQ(n.rc, 0);
  EXPECT_EQ(n.dir, "D");
  EXPECT_EQ(n.name, "TELLER");
  EXPECT_EQ(n.level, 1) << "level 0 means level 1";
  EXPECT_EQ(n.kind, "tm");
  const std::vector<uint8_t> *set = skh_qbytes(bar);
  ASSERT_NE(set, nullptr) << "the set is loaded";
  std::vector<SKH_KEY> keys;
  ASSERT_EQ(skh_skeys(set->data(), static_cast<int32_t>(set->size()), 1, keys, nullptr), 0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].label, "Key1");

  // Bit 0x01000000 with "pb": push buttons; other kind texts a menu bar.
  ASSERT_EQ(send(0x01000003, "HTH_SK", 2, 0, "E", "pb"), 0);
  EXPECT_EQ(number(), first + 1);
  EXPECT_EQ(name(skh_qsrch(number())).kind, "pb");
  EXPECT_EQ(name(skh_qsrch(number())).level, 2);
  ASSERT_EQ(send(0x01000403, "HTH_SK", 1, 0, "E", "dl"), 0);
  EXPECT_EQ(name(skh_qsrch(number())).kind, "tm");

  // The argument buffer is emptied by a send that succeeded.
  char dir[8] = {};
  EXPECT_LT(tlv_rnid(hoi_fpbd(pb_)->level, 0xC704, sizeof dir, dir), 1);
}

TEST_F(SkhHand, ReplaceAndDeleteFindTheBarByItsNumber) {
  ASSERT_EQ(send(3, "ONE"), 0);
  const int one = number();
  ASSERT_EQ(send(3, "TWO"), 0);
  const int two = number();
  SKH_BAR *bar1 = skh_qsrch(one);
  EXPECT_EQ(skh_qcurb(), skh_qsrch(two));

  // Its own set and level again: only made current.
  ASSERT_EQ(send(2, "ONE", 1, one), 0);
  EXPECT_EQ(skh_qcurb(), bar1);
  EXPECT_EQ(name(bar1).name, "ONE");

  ASSERT_EQ(send(0x402, "THREE", 3, one), 0);
  EXPECT_EQ(name(bar1).name, "THREE");
  EXPECT_EQ(name(bar1).level, 3);

  ASSERT_EQ(send(0x100, "", 1, two), 0);
  EXPECT_EQ(skh_qsrch(two), nullptr);
  EXPECT_EQ(skh_qcur(nullptr), bar1) << "from the queue's end, the newest bar left";
  ASSERT_EQ(send(0x500, "", 1, one), 0);
  EXPECT_EQ(skh_qsrch(one), nullptr);
  EXPECT_EQ(skh_qcurb(), skh_qcur(nullptr));
}

TEST_F(SkhHand, BadRequestsAnswerTheirCodes) {
  struct Case {
    uint32_t subFun;
    int number;
    const char *dir;
    int rc;
  };
  ASSERT_EQ(send(3, "ONE"), 0);
  const int one = number();
  const std::string longDir(83, 'd');
  const std::string justDir(82, 'd');
  const Case cases[] = {
      {2, 999, "D", 90},             // no such bar
      {0x100, 999, "D", 90},         // no such bar to delete
      {7, one, "D", 90},             // unknown request
      {3, 0, longDir.c_str(), 90},   // directory over 82 bytes
      {3, 0, nullptr, 47},           // no directory at all
      {3, 0, justDir.c_str(), 20},   // 82 bytes are allowed: the set is not found there
      {3, 0, "D", 0},
      {0x403, 0, "E", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(send(c.subFun, "X", 1, c.number, c.dir), c.rc) << std::hex << c.subFun;
    EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb_, HOI_RC)), c.rc) << std::hex << c.subFun;
  }
  // The set's own faults.
  const int bars = skh_qcount();
  EXPECT_EQ(send(3, "NOHEAD"), 27) << "a set without header";
  EXPECT_EQ(send(3, "NOSUCH"), 20);
  EXPECT_EQ(send(3, "ONE", 4), 90) << "no level 4";
  // A failed replace keeps the old set.
  EXPECT_EQ(send(2, "NOHEAD", 1, one), 27);
  EXPECT_EQ(name(skh_qsrch(one)).name, "ONE");
  EXPECT_EQ(skh_qcount(), bars) << "a failed insert leaves no bar behind";
  // Requests that only clear or do nothing.
  EXPECT_EQ(send(0x80000000u, "", 1, 0, nullptr), 0);
  EXPECT_EQ(skh_qansw(), nullptr);
  EXPECT_EQ(send(0x40000000u, "", 1, 0, nullptr), 0);
}

TEST_F(SkhHand, AnEmptyBarGivesNoNameAndAnUnknownOne95) {
  ASSERT_EQ(send(3, "ONE"), 0);
  SKH_BAR *bar = skh_qsrch(number());
  ASSERT_EQ(skh_qempty(bar), 0);
  char set[SKH_NAMESIZE] = "untouched";
  EXPECT_EQ(skh_qname(bar, nullptr, set, nullptr, nullptr), 0);
  EXPECT_STREQ(set, "untouched");
  EXPECT_EQ(skh_qcurb(), skh_qcur(nullptr)) << "an empty bar is not current";
  ASSERT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(skh_qname(bar, nullptr, set, nullptr, nullptr), 95);
}

TEST_F(SkhHand, DialogueMarksDecideWhichBarIsShown) {
  // All bars of this test belong to dialogue 1 (the current one) or to a
  // dialogue number no dialogue has.
  ASSERT_EQ(send(3, "ONE"), 0);
  SKH_BAR *own = skh_qsrch(number());
  ASSERT_EQ(send(3, "TWO"), 0);
  SKH_BAR *other = skh_qsrch(number());
  const int cur = hoi_ddge_current()->dialNo;
  skh_dino(other, cur + 50);
  EXPECT_EQ(skh_qcur_toShow(own), 1);
  EXPECT_EQ(skh_qcur_toShow(other), 0) << "another dialogue's bar";
  EXPECT_EQ(skh_qcur(nullptr), own) << "from the queue's end, the newest bar to show";
  skh_qtype(other, 0x4001, nullptr, -1);  // shown in all dialogues
  EXPECT_EQ(skh_qmark(other), 1);
  EXPECT_EQ(skh_qcur(nullptr), other);
  EXPECT_EQ(name(other).kind, "tm") << "the mark is not part of the kind name";
  skh_qtype(other, 0x8000, nullptr, -1);  // keep flag only
  EXPECT_EQ(skh_qmark(other), 1);
  EXPECT_EQ(name(other).kind, "tm");
  // A dialogue change keeps a current bar of the new dialogue; none answers.
  skh_qset(0, nullptr, own);
  EXPECT_EQ(skh_qansw(), own);
  ASSERT_EQ(skh_otab()->chgd(hoi_ddge_current(), nullptr), 0);
  EXPECT_EQ(skh_qcurb(), own);
  EXPECT_EQ(skh_qansw(), nullptr);
  // A current bar of another dialogue gives way to the newest bar shown.
  skh_qtype(other, 0, nullptr, -1);
  SKH_BAR *third = nullptr;
  ASSERT_EQ(send(3, "X"), 0);
  third = skh_qsrch(number());
  skh_dino(third, cur + 60);
  skh_qactiv(third);
  ASSERT_EQ(skh_otab()->chgd(hoi_ddge_current(), nullptr), 0);
  EXPECT_EQ(skh_qcurb(), other);
}

TEST_F(SkhHand, KeyActionsOfTheAnsweringBar) {
  ASSERT_EQ(send(3, "KEYS"), 0);
  SKH_BAR *bar = skh_qsrch(number());
  struct Case {
    int value;
    int rc;
    const char *text;
    int type, keyValue;
  };
  char text[32];
  int kt = -1, kv = -1;
  EXPECT_EQ(skh_getkey(4, 'A', text, sizeof text, &kt, &kv), -1) << "no bar answers yet";
  skh_qset(0, nullptr, bar);
  const Case cases[] = {
      {'A', 0, "pay", 0, 0},      // T: the text, key 0/0
      {'a', 0, "cash", 3, 'c'},   // t: the text and 3/'c'
      {'B', 0, "", 8, 5},         // k
      {'D', 0, "", 0, 0},         // x toggles indicator 2
      {'E', 0, "", 28, 0},        // M: model command for the current dialogue
      {'F' + 32, -1, "", 0, 0},   // no secondary action on key 5
      {'F', 0, "", 29, 0},        // m
      {'G', -1, "", 0, 0},        // k past 255
      {'h', -1, "", 0, 0},        // an action not known
      {'Z', -1, "", 0, 0},        // no such key
      {'a' + 200, -1, "", 0, 0},  // far past the level's keys
  };
  for (const Case &c : cases) {
    std::strcpy(text, "old");
    kt = kv = -1;
    EXPECT_EQ(skh_getkey(4, c.value, text, sizeof text, &kt, &kv), c.rc) << char(c.value);
    EXPECT_STREQ(text, c.text) << char(c.value);
    EXPECT_EQ(kt, c.type) << char(c.value);
    EXPECT_EQ(kv, c.keyValue) << char(c.value);
  }
  EXPECT_EQ(skh_getkey(3, 'A', text, sizeof text, &kt, &kv), -1) << "not a soft key";
  EXPECT_EQ(hoi_ddModQ_size(hoi_ddModQ_cur()), 2) << "M and m queued a model command each";
  // "g" runs the subroutine inside a menu frame that is gone afterwards.
  auto *stack = static_cast<STK_VEQ *>(comGetVeqStack());
  STK_VEQ_FRAME *top = stack != nullptr ? stk_veq_top(stack) : nullptr;
  EXPECT_EQ(skh_getkey(4, 'J', text, sizeof text, &kt, &kv), 0);
  EXPECT_EQ(stack != nullptr ? stk_veq_top(stack) : nullptr, top);

  // "F"/"f": a field's value; '%' references are resolved first, and one
  // that names itself ends.
  TLV_ADM *dial = hoi_cddr()->dial;
  ASSERT_NE(dial, nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "acct", 6, "12345"), nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "which", 5, "acct"), nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "self", 6, "%self"), nullptr);
  ASSERT_EQ(skh_getkey(4, 'M', text, sizeof text, &kt, &kv), 0);
  EXPECT_STREQ(text, "12345");
  EXPECT_EQ(kt, 0);
  ASSERT_EQ(skh_getkey(4, 'm', text, sizeof text, &kt, &kv), 0);
  EXPECT_STREQ(text, "12345");
  EXPECT_EQ(kt, 3);
  EXPECT_EQ(kv, 'c');
  EXPECT_EQ(skh_getkey(4, 'N', text, sizeof text, &kt, &kv), 0);

  // A toggling key turns its item "+0" into "+1" and back.
  TLV_ADM *rb = tlv_open(nullptr, 512, 0, "@skhrb", 0, nullptr);
  ASSERT_NE(rb, nullptr);
  ASSERT_NE(tlv_witem(rb, TLV_NUMBER, "Bold_t", 3, "+0"), nullptr);
  char state[8] = {};
  ASSERT_EQ(skh_getkey(4, 'K', text, sizeof text, &kt, &kv), 0);
  EXPECT_STREQ(text, "bold");
  ASSERT_GT(tlv_rfid(rb, "Bold_t", sizeof state, state), 0);
  EXPECT_STREQ(state, "+1");
  ASSERT_EQ(skh_getkey(4, 'K', text, sizeof text, &kt, &kv), 0);
  ASSERT_GT(tlv_rfid(rb, "Bold_t", sizeof state, state), 0);
  EXPECT_STREQ(state, "+0");
  ASSERT_EQ(skh_getkey(4, 'L', text, sizeof text, &kt, &kv), 0);
  EXPECT_LT(tlv_rfid(rb, "_Fixed_t", sizeof state, state), 1) << "a name beginning with '_' is left alone";
  tlv_close(rb);

  // "s": the level stays, no bar answers until the bar is made so again.
  ASSERT_EQ(skh_getkey(4, 'C', text, sizeof text, &kt, &kv), 0);
  int level = 0;
  skh_qline(0, bar, &level);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(skh_qansw(), nullptr);
  skh_qset(0, nullptr, bar);
  ASSERT_EQ(skh_getkey(4, 'A', text, sizeof text, &kt, &kv), 0);
  EXPECT_STREQ(text, "deep");
  skh_qline(0, bar, &level);
  EXPECT_EQ(level, 1) << "after another action the bar is home again";
}

TEST_F(SkhHand, ModelCommandsWriteFil0AndMod0AndQueueARequest) {
  TLV_ADM *skey = tlv_open(nullptr, 512, 0, "skhskey", 0, nullptr);
  ASSERT_NE(skey, nullptr);
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *before = root->skey;
  root->skey = skey;
  const int queued = hoi_ddModQ_size(hoi_ddModQ_cur());
  int kt = -1, kv = -1;
  ASSERT_EQ(skh_model('M', "DIR.MODEL,second", &kt, &kv), 0);
  EXPECT_EQ(kt, 28);
  EXPECT_EQ(kv, 0);
  EXPECT_EQ(hoi_ddModQ_size(hoi_ddModQ_cur()), queued + 1);
  char v[8] = {};
  ASSERT_GT(tlv_rfid(skey, "FIL0", sizeof v, v), 0);
  EXPECT_STREQ(v, "%");
  ASSERT_GT(tlv_rfid(skey, "MOD0", sizeof v, v), 0);
  ASSERT_EQ(skh_model('m', "MODEL", &kt, &kv), 0);
  EXPECT_EQ(kt, 29);
  // An empty reference queues nothing, and the two items go again.
  EXPECT_NE(skh_model('M', "", &kt, &kv), 0);
  EXPECT_LT(tlv_rfid(skey, "FIL0", sizeof v, v), 1);
  EXPECT_LT(tlv_rfid(skey, "MOD0", sizeof v, v), 1);
  root->skey = before;
  tlv_close(skey);
}

TEST_F(SkhHand, ShortcutsAndTheSwitchKey) {
  ASSERT_EQ(send(3, "KEYS"), 0);
  SKH_BAR *keys = skh_qsrch(number());
  vth_pmkb(1, nullptr, 0, 0);
  EXPECT_EQ(skh_scut("F3"), 1);
  EXPECT_EQ(skh_qansw(), keys);
  uint8_t event[3] = {};
  for (uint8_t &b : event) b = static_cast<uint8_t>(vth_pmkb(0, nullptr, 0, 0));
  EXPECT_EQ(event[0], 28);
  EXPECT_EQ(event[1], 4);
  EXPECT_EQ(event[2], 'a' + 8) << "the secondary action of key 8";
  EXPECT_EQ(skh_scut("Cancel"), 0) << "a name inside a label but not at its end";
  EXPECT_EQ(skh_scut(""), 0);
  // Through the "s" key of level 1 to level 2.
  EXPECT_EQ(skh_scut("F9"), 1);
  int level = 0;
  skh_qline(0, keys, &level);
  EXPECT_EQ(level, 2);
  vth_pmkb(1, nullptr, 0, 0);

  ASSERT_EQ(send(3, "CHAIN"), 0);
  EXPECT_EQ(skh_scut("F8"), 0) << "25 levels deep is past the search's 20";

  // The switch key: a bar off its home level goes home, then the bars
  // are walked back.
  SKH_BAR *chain = skh_qsrch(number());
  skh_qactiv(keys);
  ASSERT_EQ(skh_switch(), 0);
  skh_qline(0, keys, &level);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(skh_qcurb(), keys);
  ASSERT_EQ(skh_switch(), 0);
  EXPECT_NE(skh_qcurb(), keys);
  skh_qactiv(chain);
  ASSERT_EQ(skh_switch(), 0);
  EXPECT_EQ(skh_qcurb(), keys);
  // A bar the switch key must not leave.
  EXPECT_EQ(skh_qswitchable(keys, -1), 1);
  skh_qswitchable(keys, 0);
  EXPECT_EQ(skh_switch(), -1);
  EXPECT_EQ(skh_qcurb(), keys);
}

TEST_F(SkhHand, KillRemovesEveryBar) {
  ASSERT_EQ(send(3, "ONE"), 0);
  const int one = number();
  ASSERT_EQ(hoi_func(1, 0, &pb_), 0);
  EXPECT_EQ(skh_qsrch(one), nullptr);
  ASSERT_EQ(hoi_func(0, 0, &pb_), 0);
  ASSERT_EQ(hoi_func(2, 0, &pb_), 0);
}

}  // namespace

namespace {

// Action lists made into bars: one bar per element whose set loads, sub-bars
// behind the first, reloading in place and deleting what is no longer named.
TEST_F(SkhHand, ActionListsLoadTheirSetsIntoBarsAndSubBars) {
  const int before = skh_qcount();
  SKH_BAR *bar = nullptr;
  // ",," and "bad.x.y" are no elements; "NOPE" names no set: left out.
  ASSERT_EQ(skh_gact(nullptr, 7, 1, 0, "D", "HTH_SK>pb,E.ONE.2>dl,,bad.x.y,NOPE,TWO.3", &bar), 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(skh_qcount(), before + 3);
  EXPECT_EQ(name(bar).name, "HTH_SK");
  EXPECT_EQ(name(bar).dir, "D");
  EXPECT_EQ(skh_qkind(bar), 4);
  EXPECT_EQ(skh_qlevel(bar), 1);
  SKH_BAR *sub0 = skh_qsub(bar, 0), *sub1 = skh_qsub(bar, 1);
  ASSERT_NE(sub0, nullptr);
  ASSERT_NE(sub1, nullptr);
  EXPECT_EQ(skh_qsub(bar, 2), nullptr);
  EXPECT_EQ(name(sub0).dir, "E");
  EXPECT_EQ(skh_qkind(sub0), 8);
  EXPECT_EQ(skh_qlevel(sub0), 2);
  EXPECT_EQ(skh_qlevel(sub1), 3);
  EXPECT_NE(skh_qbytes(sub1), nullptr) << "the set is loaded";

  // Applied again with fewer elements: the first bar is reloaded in place,
  // the bars no element uses are deleted.
  SKH_BAR *const first = bar;
  ASSERT_EQ(skh_gact(nullptr, 7, 0, 0, "D", "THREE.2", &bar), 0);
  EXPECT_EQ(bar, first);
  EXPECT_EQ(name(bar).name, "THREE");
  EXPECT_EQ(skh_qlevel(bar), 2);
  EXPECT_EQ(skh_qkind(bar), 1);
  EXPECT_EQ(skh_qsub(bar, 0), nullptr);
  EXPECT_EQ(skh_qcount(), before + 1);
  EXPECT_EQ(skh_qsetn(sub0), nullptr);
  // A set that no longer loads takes its bar along.
  ASSERT_EQ(skh_gact(nullptr, 7, 0, 0, "D", "NOPE", &bar), 0);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(skh_qcount(), before);

  // Growing again, then deleting the first takes the sub-bars along.
  ASSERT_EQ(skh_gact(nullptr, 7, 0, 0, "D", "ONE,TWO,X", &bar), 0);
  EXPECT_EQ(skh_qcount(), before + 3);
  EXPECT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(skh_qcount(), before);
}

TEST_F(SkhHand, NothingGoodGivesNoBarAndAGoneFormsBarsKeepNoForm) {
  const int before = skh_qcount();
  SKH_BAR *bar = nullptr;
  ASSERT_EQ(skh_gact(nullptr, 8, 0, 0, "D", ",,>pb,x.y.z", &bar), 0);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(skh_qcount(), before);
  ASSERT_EQ(skh_gact(nullptr, 8, 0, 0, "D", "ONE>pb,TWO>pb", &bar), 0);
  SKH_BAR *other = nullptr;
  ASSERT_EQ(skh_gact(nullptr, 9, 0, 0, "D", "THREE>pb,X", &other), 0);
  EXPECT_EQ(skh_isFoundImpl(nullptr, 4, nullptr, 8), 1);
  EXPECT_EQ(skh_qfno(8), 0);
  EXPECT_EQ(skh_isFoundImpl(nullptr, 4, nullptr, 8), 0) << "form 8's bars belong to no form";
  EXPECT_EQ(skh_isFoundImpl(nullptr, 4, nullptr, 9), 1);
  EXPECT_STREQ(skh_qsetn(bar), "ONE");
  // Deleting the sub-bars keeps the first bar; a sub-bar deletes nothing.
  SKH_BAR *sub = skh_qsub(other, 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(skh_gdel(sub), 0);
  EXPECT_STREQ(skh_qsetn(sub), "X");
  EXPECT_EQ(skh_gdel(other), 0);
  EXPECT_EQ(skh_qsetn(sub), nullptr);
  EXPECT_STREQ(skh_qsetn(other), "THREE");
  EXPECT_EQ(skh_qdel(other), 0);
  EXPECT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(skh_qcount(), before);
}

TEST_F(SkhHand, BackToHomeAndTheCurrentBarsName) {
  char dir[SKH_DIRSIZE] = {}, set[SKH_NAMESIZE] = {}, kind[3] = {};
  int level = 0;
  skh_qactiv(nullptr);
  EXPECT_EQ(skh_gcsk(dir, set, &level, kind), 3) << "no bar is current";
  ASSERT_EQ(send(3, "KEYS"), 0);
  SKH_BAR *bar = skh_qsrch(number());
  skh_qset(0, nullptr, bar);
  char text[32];
  int kt = 0, kv = 0;
  ASSERT_EQ(skh_getkey(4, 'C', text, sizeof text, &kt, &kv), 0);  // "s" 2: level 2 stays
  ASSERT_EQ(skh_gcsk(dir, set, &level, kind), 0);
  EXPECT_EQ(std::string(set), "KEYS");
  EXPECT_EQ(level, 2) << "the level in use";
  // Back home by directory (".koz" cut), name and level.
  ASSERT_EQ(skh_ssk("D.koz", "KEYS", 1), 0);
  ASSERT_EQ(skh_gcsk(dir, set, &level, kind), 0);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(skh_qcurb(), bar);
  EXPECT_EQ(skh_qansw(), nullptr);
}

TEST_F(SkhHand, InsertReadsTheSetOrLeavesNoBar) {
  const int before = skh_qcount();
  SKH_BAR *bar = reinterpret_cast<SKH_BAR *>(1);
  EXPECT_EQ(skh_qins(1, "NOPE", "D", &bar), 20);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(skh_qins(4, "ONE", "D", &bar), 90) << "no level 4";
  EXPECT_EQ(skh_qins(1, "NOHEAD", "D", &bar), 27);
  EXPECT_EQ(skh_qcount(), before) << "a failed insert leaves no bar";
  ASSERT_EQ(skh_qins(0, "ONE", "D", &bar), 0);
  EXPECT_EQ(skh_qlevel(bar), 1) << "level 0 is level 1";
  EXPECT_EQ(skh_qcurb(), bar);
  // Loading another set into it; a failed load keeps the old one.
  EXPECT_EQ(skh_qexc(2, "TWO", "E", bar), 0);
  EXPECT_EQ(name(bar).name, "TWO");
  EXPECT_EQ(skh_qlevel(bar), 2);
  EXPECT_EQ(skh_qexc(1, "NOPE", "E", bar), 20);
  EXPECT_EQ(name(bar).name, "TWO");
  EXPECT_EQ(skh_qexc(1, "ONE", "E", nullptr), 95);
  skh_qdel(bar);
}

}  // namespace

namespace {

TEST_F(SkhHand, InitOpensTheRuntimeBuffersSkeyAndAt) {
  TLV_ADM *skey = tlv_gbid("skey", 0, 0), *at = tlv_gbid("@", 0, 0);
  ASSERT_NE(skey, nullptr);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(hoi_cddr()->skey, skey);
  // A model key writes "FIL0" and "MOD0" into "skey".
  ASSERT_EQ(send(3, "KEYS"), 0);
  skh_qset(0, nullptr, skh_qsrch(number()));
  char text[16];
  int kt = 0, kv = 0;
  ASSERT_EQ(skh_getkey(4, 'E', text, sizeof text, &kt, &kv), 0);
  EXPECT_EQ(kt, 28);
  char v[8] = {};
  EXPECT_GT(tlv_rfid(skey, "FIL0", sizeof v - 1, v), 0);
  EXPECT_STREQ(v, "%");
  // Kill closes them again.
  ASSERT_EQ(hoi_func(1, 0, &pb_), 0);
  EXPECT_EQ(tlv_gbid("skey", 0, 0), nullptr);
  EXPECT_EQ(tlv_gbid("@", 0, 0), nullptr);
  EXPECT_EQ(hoi_cddr()->skey, nullptr);
  ASSERT_EQ(hoi_func(0, 0, &pb_), 0);
}

}  // namespace

namespace {

TEST_F(SkhHand, OneBarsLevelIsSearchedThroughItsLevelSwitches) {
  ASSERT_EQ(send(3, "KEYS"), 0);
  SKH_BAR *bar = skh_qsrch(number());
  vth_pmkb(1, nullptr, 0, 0);
  EXPECT_EQ(skh_flin("F9", 1, bar, 1), 1) << "\"Deep F9\" behind \"More\" (s 2)";
  int level = 0;
  skh_qline(0, bar, &level);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(vth_pmkb(0, nullptr, 0, 0), 28);
  EXPECT_EQ(vth_pmkb(0, nullptr, 0, 0), 4);
  EXPECT_EQ(vth_pmkb(0, nullptr, 0, 0), 'a');
  EXPECT_EQ(skh_flin("F9", 4, bar, 1), 0) << "not a push-button bar";
  EXPECT_EQ(skh_flin("Go", 1, bar, 1), 0) << "a key with no secondary argument";
  EXPECT_EQ(skh_flin("", 1, bar, 1), 0);
}

}  // namespace

namespace {

// Subroutine keys run through the interpreter behind the runtime bridge.
class SkhGosub : public SkhHand {
 protected:
  void SetUp() override {
    SkhHand::SetUp();
    evttest::g_fake = &fake_;
    bridge_ = evttest::makeBridge();
    bridge_.basDisableDebug = [] { return g_debugAllowed.exchange(0); };
    bridge_.basEnableDebug = [] { return g_debugAllowed.exchange(1); };
    comSetRtBridge(&bridge_);
    g_debugAllowed = 1;
  }
  void TearDown() override {
    comSetRtBridge(nullptr);
    evttest::g_fake = nullptr;
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
    SkhHand::TearDown();
  }
  static inline std::atomic<int> g_debugAllowed{1};
  evttest::Fake fake_;
  COM_RTBRIDGE bridge_{};
};

TEST_F(SkhGosub, BuffersDirectoryAndTheReturnedKey) {
  HOI_DD *dd = hoi_ddge_current();
  ASSERT_NE(dd, nullptr);
  fake_.body = [](evttest::SubRun &run) {
    *run.keyType = 3;
    *run.keyValue = 'c';
  };
  int kt = -1, kv = -1;
  // Without a model or a directory of its own the runtime's directory is
  // taken; without a current section the dialogue buffer is the section's.
  char *objBase = hoi_cddr()->objBase;
  char base[] = "rt.base";
  hoi_cddr()->objBase = base;
  char *dirPath = dd->dirPath, *modelDir = dd->modelDir;
  dd->dirPath = dd->modelDir = nullptr;
  EXPECT_EQ(skh_gosub("X.sub", 0, &kt, &kv, nullptr), 0);
  EXPECT_EQ(fake_.runs, 1);
  EXPECT_EQ(fake_.last.name, "X.sub");
  EXPECT_EQ(fake_.last.programFile, "rt.base");
  EXPECT_EQ(fake_.last.dial, hoi_cddr()->dial);
  EXPECT_EQ(fake_.last.sect, hoi_cddr()->dial);
  EXPECT_EQ(fake_.last.step, hoi_cddr()->dial);
  EXPECT_EQ(kt, 3);
  EXPECT_EQ(kv, 'c');
  // The dialogue's own directory, then its running model's.
  char own[] = "dlg.dir", model[] = "mdl.dir";
  dd->dirPath = own;
  EXPECT_EQ(skh_gosub("X.sub", 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake_.last.programFile, "dlg.dir");
  dd->modelDir = model;
  EXPECT_EQ(skh_gosub("X.sub", 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake_.last.programFile, "mdl.dir");
  dd->dirPath = dirPath, dd->modelDir = modelDir;
  hoi_cddr()->objBase = objBase;
  // A run that ends in an error state is still 0; no interpreter is 51;
  // an empty name runs nothing.
  fake_.endState = 4;
  EXPECT_EQ(skh_gosub("X.sub", 0, &kt, &kv, nullptr), 0);
  comSetRtBridge(nullptr);
  EXPECT_EQ(skh_gosub("X.sub", 0, &kt, &kv, nullptr), 51);
  comSetRtBridge(&bridge_);
  const int runs = fake_.runs;
  EXPECT_EQ(skh_gosub("", 0, &kt, &kv, nullptr), 0);
  EXPECT_EQ(fake_.runs, runs);
}

TEST_F(SkhGosub, StandardCallsDebugOnlyWithOptionBOrAsTheApplicationsOwn) {
  slh_switch(SLH_ON, 8);  // the Basic debugger's indicator is on
  struct Case {
    const char *opt;   // VEQ_OPT, null: unset
    const char *name;
    int standard;
    bool own;          // "skey" holds an item of the routine's name
    int debug;         // debug flag handed to the run
    int allowedDuring; // debugging allowed while it runs
  };
  const Case cases[] = {
      {nullptr, "%skey.STDSUB", 1, false, 0, 0},  // standard: kept off
      {"B", "%skey.STDSUB", 1, false, 1, 1},      // option B: the indicator
      {nullptr, "%skey.STDSUB", 1, true, 1, 1},   // the application's own
      {nullptr, "%curr.EXITSUB", 1, true, 1, 1},
      {nullptr, "%curr.HELPSUB", 1, true, 0, 0},  // not one of the three names
      {nullptr, "X.sub", 0, false, 1, 1},         // other calls: the indicator
  };
  TLV_ADM *skey = hoi_cddr()->skey;
  ASSERT_NE(skey, nullptr);
  int allowed = -1;
  fake_.body = [&allowed](evttest::SubRun &) { allowed = g_debugAllowed; };
  for (const Case &c : cases) {
    if (c.opt != nullptr) setenv("VEQ_OPT", c.opt, 1);
    else unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
    for (const char *w : {"STDSUB", "EXITSUB", "QUITSUB", "HELPSUB"}) tlv_ditem(skey, TLV_TEXT, w);
    if (c.own) {
      for (const char *w : {"STDSUB", "EXITSUB", "HELPSUB"}) tlv_witem(skey, TLV_TEXT, w, 4, "sub");
    }
    EXPECT_EQ(skh_gosub(c.name, c.standard, nullptr, nullptr, nullptr), 0) << c.name;
    EXPECT_EQ(fake_.last.debug, c.debug) << c.name << " opt " << (c.opt ? c.opt : "-") << " own " << c.own;
    EXPECT_EQ(allowed, c.allowedDuring) << c.name;
    EXPECT_EQ(g_debugAllowed, 1) << "debugging allowed again afterwards";
  }
  slh_switch(SLH_OFF, 8);
  EXPECT_EQ(skh_gosub("X.sub", 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake_.last.debug, 0);
}

}  // namespace

namespace {

TEST_F(SkhHand, QtlvOpensTheHomeLevelAndQrgetNamesTheQueue) {
  ASSERT_EQ(send(3, "KEYS"), 0);
  SKH_BAR *bar = skh_qsrch(number());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(skh_qtlv(bar), 0);
  SKH_QUEUE *queue = skh_qrget(bar);
  EXPECT_NE(queue, nullptr);
  ASSERT_EQ(send(3, "ONE"), 0);
  EXPECT_EQ(skh_qrget(skh_qsrch(number())), queue) << "one queue holds every bar";
  // The level in use put in as home level: level 2 is there, 5 is not.
  ASSERT_EQ(skh_qsetlevel(bar, 2), 0);
  EXPECT_EQ(skh_qtlv(bar), 0);
  ASSERT_EQ(skh_qsetlevel(bar, 5), 0);
  EXPECT_EQ(skh_qtlv(bar), -1);
  ASSERT_EQ(skh_qsetlevel(bar, 1), 0);
  // An empty bar opens nothing; a deleted one is in no queue.
  ASSERT_EQ(skh_qempty(bar), 0);
  EXPECT_EQ(skh_qtlv(bar), -1);
  EXPECT_EQ(skh_qrget(bar), queue) << "an empty bar stays listed";
  ASSERT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(skh_qrget(bar), nullptr);
  EXPECT_EQ(skh_qtlv(bar), -1);
  EXPECT_EQ(skh_qrget(nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(SkhHand, FieldReferencesOfKeyTextsResolveThroughTheBuffers) {
  TLV_ADM *dial = hoi_cddr()->dial;
  ASSERT_NE(dial, nullptr);
  TLV_ADM *skey = hoi_cddr()->skey;
  ASSERT_NE(skey, nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "acct", 6, "12345"), nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "which", 5, "acct"), nullptr);
  ASSERT_NE(tlv_witem(skey, TLV_TEXT, "onlyKey", 4, "key"), nullptr);
  struct Case {
    const char *text, *value, *data;
  };
  const Case cases[] = {
      {"%which", "acct", "12345"},    // the dialogue buffer's field, then its data
      {"acct", "acct", "12345"},      // no '%': the text names the field
      {"%onlyKey", "key", ""},        // found in "skey"; no field "key"
      {"%nothere", "%nothere", ""},   // names no field: stays
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(skh_gval(c.text), c.value) << c.text;
    EXPECT_STREQ(skh_gdat(c.text), c.data) << c.text;
  }
  EXPECT_STREQ(skh_gval(nullptr), "");
  EXPECT_STREQ(skh_gdat(nullptr), "");
}

}  // namespace

namespace {

TEST_F(SkhHand, InitStartsFromAClearedState) {
  ASSERT_EQ(send(3, "KEYS"), 0);
  SKH_BAR *bar = skh_qsrch(number());
  skh_qset(0, nullptr, bar);
  skh_qswitched(1);
  ASSERT_EQ(hoi_func(1, 0, &pb_), 0);
  ASSERT_EQ(hoi_func(0, 0, &pb_), 0);
  EXPECT_EQ(skh_qswitched(-1), 0) << "a level switch of the last run is forgotten";
  EXPECT_EQ(skh_qcurb(), nullptr);
  EXPECT_EQ(skh_qansw(), nullptr);
  EXPECT_EQ(skh_qerrflags(0), 0);
}

}  // namespace
