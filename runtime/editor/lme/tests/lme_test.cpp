// List sections attached through hoi_func as the runtime host does: the
// layout, sending, sorting and numbering lists, the list object, and the
// input: type-ahead, selection, free text and the hand-back.
#include "../../../ssm/tests/ssm_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hth.h"
#include "veq/skh.h"
#include "veq/lme.h"
#include "veq/pm.h"
#include "veq/slh.h"
#include "veq/tlv_levl.h"
#include "veq/vth_key.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const char *name, const std::string &t) {
  const size_t len = 4 + std::strlen(name) + 1 + t.size() + 1;
  Bytes b{0xCF, 0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
  b.insert(b.end(), name, name + std::strlen(name) + 1);
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(0);
  return b;
}
Bytes cons(uint16_t type, const std::vector<Bytes> &items, const char *name = nullptr) {
  Bytes body;
  if (name != nullptr) {
    body.insert(body.end(), name, name + std::strlen(name) + 1);
    if (std::strlen(name) % 2 == 0) body.push_back(0);
  }
  for (const Bytes &i : items) {
    body.insert(body.end(), i.begin(), i.end());
    if (i.size() % 2 != 0) body.push_back(0);
  }
  const size_t len = 4 + body.size();
  Bytes b{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(len >> 8),
          static_cast<uint8_t>(len)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
struct Ent {
  std::string al, mn, gu = {}, il = {};
};
Bytes entry(const Ent &e) {
  std::vector<Bytes> f;
  if (!e.al.empty()) f.push_back(text("al", e.al));
  if (!e.mn.empty()) f.push_back(text("mn", e.mn));
  if (!e.gu.empty()) f.push_back(text("gu", e.gu));
  if (!e.il.empty()) f.push_back(text("il", e.il));
  return cons(0xD400, f);
}

class LmeTest : public SsmTest {
 protected:
  void SetUp() override {
    unsetenv("VEQ_BETTERLIST");
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_LIST, nullptr);  // the list editor itself
    openDialogue();
    data_ = tlv_open(nullptr, 8192, 0, nullptr, 0, nullptr);
    ASSERT_NE(data_, nullptr);
  }
  void TearDown() override {
    tlv_close(data_);
    SsmTest::TearDown();
    unsetenv("VEQ_BETTERLIST");
  }
  // An empty list section (filled by send), attached.
  SSM_SD *list(uint32_t more = 0) {
    EXPECT_EQ(attach(1, SSM_LIST, 0, 17, 1, 0x80000000u | more), 0);
    return attached();
  }
  int sendEntries(SSM_SD *sd, uint32_t sub, const std::vector<Ent> &ents) {
    std::vector<Bytes> items;
    for (const Ent &e : ents) items.push_back(entry(e));
    const Bytes c = cons(0xD410, items);
    tlv_wall(data_, static_cast<int32_t>(c.size()), c.data());
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    return lme_send(main_, data_, sd, nullptr);
  }
  int sendText(SSM_SD *sd, uint32_t sub, const std::string &t) {
    tlv_wall(data_, 0, nullptr);
    tlv_wnid(data_, 0xC726, static_cast<int32_t>(t.size() + 1), t.c_str());
    hoi_pbput32(main_, HOI_SUB_FUN, sub | 0x08000000u);
    return lme_send(main_, data_, sd, nullptr);
  }
  static std::vector<std::string> texts(SSM_SD *sd, const char *name) {
    std::vector<std::string> out;
    for (int i = 0; i < lme_count(sd); ++i) {
      char t[64] = {};
      out.push_back(lme_text(sd, i, name, t, sizeof t) >= 0 ? t : "-");
    }
    return out;
  }
  static LME_SR *rec(SSM_SD *sd) { return static_cast<LME_SR *>(sd->editor_data); }
  using Texts = std::vector<std::string>;
  TLV_ADM *data_ = nullptr;
};

TEST_F(LmeTest, LayoutOfLevelsLabelsAndMainTexts) {
  SSM_SD *sd = list();
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(lme_count(sd), 0) << "made empty, filled by send";
  EXPECT_EQ(lme_displ(sd, 0, 1), 0) << "nothing to show until then";
  ASSERT_EQ(sendEntries(sd, 4, {{"ab", "0123456789"}, {"cd", "short"}, {"e", "x"}}), 0);
  const int16_t *l = rec(sd)->layout;
  EXPECT_EQ(l[1], 2) << "label column";
  EXPECT_EQ(l[LME_LAY_MW + 1], 6) << "main-text column";
  EXPECT_EQ(l[LME_LAY_W], 18);
  EXPECT_EQ(l[LME_LAY_T], 22);
  EXPECT_EQ(l[LME_LAY_M], 28);
  EXPECT_EQ(l[LME_LAY_N], 3);
  EXPECT_EQ(sd->rows, 3);
  // A level-2 entry starts its label where level 0 starts its main text.
  ASSERT_EQ(sendEntries(sd, 1, {{"zz", "sub", "", "2"}}), 0);
  EXPECT_EQ(l[3], l[LME_LAY_MW + 1]);
  EXPECT_EQ(lme_state(sd, 3) & 0x07, 1);
  // "il" of 0, 9 or text counts as level 1.
  ASSERT_EQ(sendEntries(sd, 4, {{"a", "b", "", "0"}, {"a", "b", "", "9"}, {"a", "b", "", "x"}}), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lme_state(sd, i) & 0x07, 0) << i;
}

TEST_F(LmeTest, SendingReplacesOrAppendsListText) {
  SSM_SD *sd = list();
  ASSERT_EQ(sendText(sd, 4, "<lh>Heading<li>one<li>two"), 0);
  EXPECT_EQ(texts(sd, "mn"), (Texts{"one", "two"}));
  EXPECT_EQ(rec(sd)->head_rows, 1);
  EXPECT_EQ(sd->rows, 3);
  ASSERT_EQ(sendText(sd, 1, "<li>three"), 0);
  EXPECT_EQ(texts(sd, "mn"), (Texts{"one", "two", "three"}));
  ASSERT_EQ(sendText(sd, 4, "<li>four"), 0);
  EXPECT_EQ(texts(sd, "mn"), (Texts{"four"}));
  EXPECT_EQ(rec(sd)->head_rows, 0);
  // Bad requests: no bit, no source, a text the list parser refuses.
  hoi_pbput32(main_, HOI_SUB_FUN, 0x100);
  EXPECT_EQ(lme_send(main_, data_, sd, nullptr), 90);
  tlv_wall(data_, 0, nullptr);
  hoi_pbput32(main_, HOI_SUB_FUN, 1);
  EXPECT_EQ(lme_send(main_, data_, sd, nullptr), 95);
  EXPECT_EQ(sendText(sd, 4, "no tag at all"), 95);
  EXPECT_EQ(texts(sd, "mn"), (Texts{"four"})) << "a refused send changes nothing";
}

TEST_F(LmeTest, SortingAndNumbering) {
  SSM_SD *sd = list();
  ASSERT_EQ(sendEntries(sd, 0x20000004u, {{"", "b"}, {"", "A"}, {"", "a"}}), 0);
  const Texts sorted = texts(sd, "mn");
  EXPECT_EQ(sorted[2], "b");
  // By label; an entry without one sorts as a blank.
  ASSERT_EQ(sendEntries(sd, 0x10000004u, {{"z", "1"}, {"", "2"}, {"m", "3"}}), 0);
  EXPECT_EQ(texts(sd, "mn"), (Texts{"2", "3", "1"}));
  // Numbering five entries labels them 1 to 5, the label one wide.
  ASSERT_EQ(sendEntries(sd, 0x40000004u, {{"", "a"}, {"", "b"}, {"q", "c"}, {"4", "d"}, {"", "e"}}), 0);
  EXPECT_EQ(texts(sd, "al"), (Texts{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(texts(sd, "mn"), (Texts{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(rec(sd)->layout[0], 1);
}

TEST_F(LmeTest, TheInputFieldWithTheBetterList) {
  setenv("VEQ_BETTERLIST", "1", 1);
  SSM_SD *sd = list();
  ASSERT_EQ(sendText(sd, 4, "<lh>Head one<lh>Head two<li>alpha<li>beta"), 0);
  LME_SR *sr = rec(sd);
  EXPECT_EQ(sr->inp_kind, 1);
  EXPECT_EQ(sr->inp_row, 2) << "behind the two heading lines";
  EXPECT_EQ(sr->head_rows, 3);
  EXPECT_EQ(sr->inp_col, sr->layout[LME_LAY_MW + 1]);
  EXPECT_EQ(sr->inp_width, sr->layout[LME_LAY_M] - 8);
  EXPECT_GE(sr->inp_width, 30);
}

TEST_F(LmeTest, LongTextsAndForeignItemsDoNotBreakTheLayout) {
  SSM_SD *sd = list();
  const std::string longText(20000, 'w');
  ASSERT_EQ(sendEntries(sd, 4, {{longText, longText, longText}}), 0);
  const int16_t *l = rec(sd)->layout;
  EXPECT_GT(l[LME_LAY_M], 0);
  EXPECT_GT(l[LME_LAY_W], l[LME_LAY_MW + 1]);
  // An item of 0xD410 that is no constructor is kept and hands back nothing.
  const Bytes c = cons(0xD410, {text("mn", "loose"), entry({"", "real"})});
  tlv_wall(data_, static_cast<int32_t>(c.size()), c.data());
  hoi_pbput32(main_, HOI_SUB_FUN, 4);
  ASSERT_EQ(lme_send(main_, data_, sd, nullptr), 0);
  EXPECT_EQ(lme_count(sd), 2);
  EXPECT_EQ(texts(sd, "mn"), (Texts{"-", "real"}));
}

TEST_F(LmeTest, ItemsWhoseNamesRunToTheirEndAreNoFields) {
  SSM_SD *sd = list();
  // A named item of five bytes: its name "al" has no end inside it.
  const Bytes broken{0xCF, 0x00, 0x00, 0x06, 'a', 'l'};
  const Bytes c = cons(0xD410, {cons(0xD400, {broken, text("mn", "x")})});
  tlv_wall(data_, static_cast<int32_t>(c.size()), c.data());
  hoi_pbput32(main_, HOI_SUB_FUN, 0x40000004u);  // fill and number
  ASSERT_EQ(lme_send(main_, data_, sd, nullptr), 0);
  EXPECT_EQ(texts(sd, "al"), (Texts{"1"}));
  EXPECT_EQ(texts(sd, "mn"), (Texts{"x"}));
}

TEST_F(LmeTest, BadSendsGiveTheirCodesAndKeepTheList) {
  SSM_SD *sd = list();
  ASSERT_EQ(sendEntries(sd, 4, {{"", "kept"}}), 0);
  struct Case {
    const char *name;
    uint32_t sub;
    const char *listText;  // null: no source item at all
    int rc;
  };
  const Case cases[] = {
      {"no operation asked", 0x0, "<li>x", 90},
      {"no source", 0x4, nullptr, 95},
      {"list text of no tag", 0x4, "plain words", 95},
      {"list text whose first tag is no list tag", 0x4, "<b>x<li>y", 95},
      {"entries of no constructor", 0x1, "", 95},
  };
  for (const Case &c : cases) {
    tlv_wall(data_, 0, nullptr);
    if (c.listText != nullptr && c.listText[0] != 0) {
      tlv_wnid(data_, 0xC726, static_cast<int32_t>(std::strlen(c.listText) + 1), c.listText);
      hoi_pbput32(main_, HOI_SUB_FUN, c.sub | 0x08000000u);
    } else {
      if (c.listText != nullptr) tlv_witem(data_, TLV_TEXT, "mn", 2, "x");  // an item, but no 0xD410
      hoi_pbput32(main_, HOI_SUB_FUN, c.sub);
    }
    EXPECT_EQ(lme_send(main_, data_, sd, nullptr), c.rc) << c.name;
    EXPECT_EQ(texts(sd, "mn"), (Texts{"kept"})) << c.name;
  }
}

// A list object of kind 'M' written into a directory of its own.
class LmeObject : public LmeTest {
 protected:
  void SetUp() override {
    LmeTest::SetUp();
    if (HasFatalFailure()) return;
    char tmpl[] = "/tmp/lme_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fih_Open(&fihStatus_);
  }
  void TearDown() override {
    LmeTest::TearDown();
    fih_Close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const char *name, uint16_t type, const std::vector<Ent> &ents) {
    std::vector<Bytes> items;
    for (const Ent &e : ents) items.push_back(entry(e));
    const Bytes obj = cons(type, {cons(0xDC00, items, "m")});
    uint8_t *buf = nullptr;
    ASSERT_EQ(fih_BufAlloc(static_cast<uint16_t>(obj.size() + 16), &buf), 0);
    std::memcpy(buf, obj.data(), obj.size());
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Write(&st, 'M', name, dir_.c_str(), &buf), 0);
    fih_BufFree(&buf);
  }
  int make(const char *name, const char *dir) {
    HOI_DD *d = dd();
    std::free(d->dirPath);
    d->dirPath = dir != nullptr ? strdup(dir) : nullptr;
    return attach(1, SSM_LIST, 0, 17, 1, 0, 0, 0, name);
  }
  std::string dir_;
  int32_t *fihStatus_ = nullptr;
};

TEST_F(LmeObject, ReadsTheListObjectOfTheSectionsName) {
  write("MENU", 0xB463, {{"1", "Deposit"}, {"2", "Withdrawal"}, {"3", "Transfer"}});
  ASSERT_EQ(make("MENU", dir_.c_str()), 0);
  SSM_SD *sd = attached();
  EXPECT_EQ(texts(sd, "mn"), (Texts{"Deposit", "Withdrawal", "Transfer"}));
  EXPECT_EQ(sd->rows, 3);
  EXPECT_EQ(sd->max_rows, 0x7FFF);
}

TEST_F(LmeObject, MissingDirectoryOrObjectGivesItsCode) {
  EXPECT_EQ(make("MENU", nullptr), 47);
  EXPECT_NE(make("NONE", dir_.c_str()), 0);
  write("ODD", 0xB400, {{"1", "Deposit"}});
  EXPECT_EQ(make("ODD", dir_.c_str()), 27) << "a buffer type other than 0xB463";
}

// Input through the section's list window, keys from the key buffer.
class LmeInput : public LmeTest {
 protected:
  void SetUp() override {
    LmeTest::SetUp();
    if (HasFatalFailure()) return;
    hoi_pbput16(main_, HOI_SEC_LEN, 16);
    hoi_pbput16(main_, HOI_SEC_WIDTH, 30);
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    hoi_cddr()->background = 1;
  }
  void TearDown() override {
    hoi_cddr()->background = 0;
    LmeTest::TearDown();
  }
  SSM_SD *shown(const std::vector<Ent> &ents) {
    SSM_SD *sd = list(0x8000);
    if (sd != nullptr) {
      EXPECT_EQ(sendEntries(sd, 4, ents), 0);
    }
    return sd;
  }
  int receive(SSM_SD *sd, uint32_t sub, int rc = 0, const char *cfId = "") {
    tlv_wall(data_, 0, nullptr);
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    hoi_pbput32(main_, HOI_RC, static_cast<uint32_t>(rc));
    std::memset(main_->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
    std::memcpy(main_->bytes + HOI_CF_ID, cfId, std::strlen(cfId));
    return lme_receiv(main_, data_, sd, nullptr);
  }
  // The main texts of the entries handed back in 0xD410.
  Texts handedBack() {
    Texts out;
    TLV_ADM *c = tlv_lor(data_, 0xD410, nullptr, nullptr);
    if (c == nullptr) return {"<none>"};
    for (const TLV_ITEMREF *r = tlv_sstart(c); r != nullptr; r = tlv_snext(c)) {
      TLV_ADM *e = tlv_iopen(nullptr, r->item, nullptr, 0, nullptr);
      const TLV_ITEMREF *mn = e != nullptr ? tlv_sitem(e, TLV_TEXT, "mn") : nullptr;
      std::string t = mn != nullptr ? reinterpret_cast<const char *>(mn->value) : "-";
      const TLV_ITEMREF *re = e != nullptr ? tlv_sitem(e, TLV_TEXT, "re") : nullptr;
      if (re != nullptr) t += std::string("/re=") + reinterpret_cast<const char *>(re->value);
      if (r->item[1] != 0) t += "/state";
      out.push_back(t);
      if (e != nullptr) tlv_close(e);
    }
    tlv_close(c);
    return out;
  }
  std::string cfId() const { return reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID); }
  int curRow() const { return hoi_pbu16(main_, HOI_CUR_ROW); }
  std::pair<int, int> key() const { return {main_->bytes[HOI_KEY_TYPE], main_->bytes[HOI_KEY_VAL]}; }
  static int marked(SSM_SD *sd) {
    for (int i = 0; i < lme_count(sd); ++i)
      if ((lme_state(sd, i) & LME_MARK) != 0) return i;
    return -1;
  }
  const std::vector<Ent> kMenu{{"", "Deposit"}, {"", "Balance"}, {"", "Bonds"}, {"", "Budget"}, {"", "Withdrawal"}};
};

TEST_F(LmeInput, SingleSelectionHandsBackTheMarkedEntry) {
  SSM_SD *sd = shown(kMenu);
  ASSERT_NE(sd, nullptr);
  vth_keybuf(nullptr, 8, 2);  // no move key: the marker stays on the first
  vth_keybuf("w", 8, 5);
  EXPECT_EQ(receive(sd, 0), 0);
  EXPECT_EQ(handedBack(), (Texts{"Withdrawal"}));
  EXPECT_EQ(cfId(), "Withdrawal");
  EXPECT_EQ(curRow(), 5);
  EXPECT_EQ(key(), std::make_pair(8, 5));
}

TEST_F(LmeInput, TheSameLetterThreeTimesMovesTheMarkerTwice) {
  SSM_SD *sd = shown(kMenu);
  vth_keybuf("bbb", 8, 5);
  EXPECT_EQ(receive(sd, 0), 0);
  // b to Balance, the second b dropped, the third to Bonds.
  EXPECT_EQ(handedBack(), (Texts{"Bonds"}));
  EXPECT_EQ(curRow(), 3);
}

TEST_F(LmeInput, ALetterBeginningNothingSoundsTheAlarmUnlessFreeTextIsAllowed) {
  SSM_SD *sd = shown(kMenu);
  const int before = pm_headlessAlarms();
  vth_keybuf("z", 8, 5);
  EXPECT_EQ(receive(sd, 0), 0);
  EXPECT_EQ(pm_headlessAlarms(), before + 1);
  vth_keybuf("q", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_EQ(pm_headlessAlarms(), before + 1);
}

TEST_F(LmeInput, FreeTextWithTheBetterList) {
  setenv("VEQ_BETTERLIST", "1", 1);
  SSM_SD *sd = shown(kMenu);
  vth_keybuf("xyz", 8, 5);
  EXPECT_EQ(receive(sd, 4), 1);
  EXPECT_EQ(handedBack(), (Texts{"xyz/re=2"}));
  EXPECT_EQ(cfId(), "xyz");
  EXPECT_EQ(curRow(), 0);
  EXPECT_EQ(key(), std::make_pair(8, 5));
  EXPECT_EQ(hoi_pbu32(main_, HOI_RC), 0u);
  // A typed text that names an entry hands back that entry.
  vth_keybuf("bud", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_EQ(handedBack(), (Texts{"Budget"}));
}

TEST_F(LmeInput, MultipleSelectionHandsBackEveryEntryInOrder) {
  SSM_SD *sd = shown(kMenu);
  vth_keybuf(nullptr, 8, 23);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 2), 0);
  EXPECT_EQ(handedBack(), (Texts{"Deposit", "Balance", "Bonds", "Budget", "Withdrawal"}));
  EXPECT_EQ(curRow(), 1);
}

TEST_F(LmeInput, TheMarkerFromCfIdAndOtherEndings) {
  SSM_SD *sd = shown(kMenu);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 0, 2, "BONDS"), 0);
  EXPECT_EQ(handedBack(), (Texts{"Bonds"}));
  // 8/15 ends with 3 and still hands back what is selected: in single
  // selection nothing is before a choosing key.
  vth_keybuf("d", 8, 15);
  EXPECT_EQ(receive(sd, 0), 3);
  EXPECT_EQ(hoi_pbu32(main_, HOI_RC), 3u);
  EXPECT_EQ(handedBack(), (Texts{"<none>"}));
  EXPECT_EQ(key(), std::make_pair(8, 15));
  EXPECT_EQ(marked(sd), 0) << "the marker moved to Deposit";
  vth_keybuf(nullptr, 8, 23);
  vth_keybuf(nullptr, 8, 15);
  EXPECT_EQ(receive(sd, 2), 3);
  EXPECT_EQ(handedBack().size(), 5u);
  // Only handing back in multiple selection: the selection kept.
  EXPECT_EQ(receive(sd, 3), 0);
  EXPECT_EQ(handedBack().size(), 5u);
  // In single selection a receive starts without a selection: 11.
  EXPECT_EQ(receive(sd, 1), 11);
  // 3/0 cancels with 41.
  vth_keybuf(nullptr, 3, 0);
  EXPECT_EQ(receive(sd, 0), 41);
}

// The cells of a line of the section's list window.
std::string windowLine(SSM_SD *sd, int32_t line, int32_t col, int32_t n) {
  VTH_LS *ls = sd->pd->fd->lwin;
  int32_t r = line, c = col;
  if (vth_ltor(ls, &r, &c) < 0) return "<hidden>";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  pm_cellGridRead(ls->client, r, c, n, text.data(), nullptr);
  return text.c_str();
}

TEST_F(LmeInput, HeadingLinesAndTheInputFieldStandAboveTheListBox) {
  for (bool better : {false, true}) {
    SCOPED_TRACE(better ? "with the input field" : "without it");
    if (better) setenv("VEQ_BETTERLIST", "1", 1);
    SSM_SD *sd = list(0x8000);
    ASSERT_NE(sd, nullptr);
    ASSERT_EQ(sendText(sd, 4, "<lh>Teller menu<li>Deposit<li>Balance"), 0);
    vth_keybuf("ba", 8, 5);
    EXPECT_EQ(receive(sd, 4), 0);
    EXPECT_EQ(handedBack(), (Texts{"Balance"}));
    const int col = rec(sd)->layout[LME_LAY_MW + 1];
    // Painted again as the window is: the page keeps the heading (and the
    // input row) fixed above the list box.
    VTH_LS *ls = sd->pd->fd->lwin;
    pm_invalidateRect(ls->client, nullptr, 0);
    pm_updateWindow(ls->client);
    EXPECT_EQ(windowLine(sd, 0, col, 11), "Teller menu");
    if (better) {
      EXPECT_EQ(rec(sd)->inp_row, 1);
      EXPECT_EQ(rec(sd)->inp_col, col);
      EXPECT_EQ(windowLine(sd, 1, col, 3), "ba ");
    }
    ssm_sddel(1, sd);
  }
}

TEST_F(LmeInput, TheListsSoftKeysComeWithFreeTextAllowed) {
  int32_t *fihStatus = nullptr;
  fih_Open(&fihStatus);
  tlv_witem(cust_, TLV_TEXT, "lm4", 7, "LMKEYS");
  lme_kill();
  ASSERT_EQ(lme_init(), 0);
  std::free(dd()->dirPath);
  dd()->dirPath = strdup(LME_KEYS_DIR);
  SSM_SD *sd = shown(kMenu);
  vth_keybuf("d", 8, 5);
  EXPECT_EQ(receive(sd, 0), 0);
  EXPECT_EQ(rec(sd)->keys, nullptr) << "only where free text is allowed";
  vth_keybuf("d", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  ASSERT_NE(rec(sd)->keys, nullptr);
  EXPECT_STREQ(skh_qsetn(rec(sd)->keys), "LMKEYS");
  SKH_BAR *keys = rec(sd)->keys;
  vth_keybuf("d", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_EQ(rec(sd)->keys, keys) << "made once for the section";
  ssm_sddel(1, sd);
  // With the input field the list has no soft keys of its own.
  setenv("VEQ_BETTERLIST", "1", 1);
  sd = shown(kMenu);
  vth_keybuf("d", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_EQ(rec(sd)->keys, nullptr);
  fih_Close();
}

TEST_F(LmeInput, TheHelpKeyShowsTheHelpLinesAndInputGoesOn) {
  tlv_witem(cust_, TLV_TEXT, "ht2", 13, "Pick a line.");
  SSM_SD *sd = shown(kMenu);
  vth_keybuf(nullptr, 8, 8);
  vth_keybuf(nullptr, 8, 5);  // leaves the help lines
  vth_keybuf("w", 8, 5);
  EXPECT_EQ(receive(sd, 0), 0);
  EXPECT_STREQ(hth_text(), "Pick a line.");
  EXPECT_EQ(handedBack(), (Texts{"Withdrawal"}));
  // With "lm8" the help key ends the input instead, taking no selection:
  // nothing chosen in single selection (11).
  tlv_witem(cust_, TLV_TEXT, "lm8", 2, "1");
  lme_kill();
  ASSERT_EQ(lme_init(), 0);
  vth_keybuf(nullptr, 8, 8);
  EXPECT_EQ(receive(sd, 0), 11);
  EXPECT_EQ(key(), std::make_pair(8, 8));
}

TEST_F(LmeInput, ASectionTakingNoInputGives11AndLeavesNoGuidance) {
  SSM_SD *sd = shown(kMenu);
  slh_switch(SLH_ON, 1);
  sd->sd_flags2 |= SSM_SDF2_NOINPUT;
  EXPECT_EQ(receive(sd, 0), 11);
  EXPECT_EQ(hoi_pbu32(main_, HOI_RC), 11u);
  EXPECT_EQ(lme_cur->guid_shown, 0);
  slh_switch(SLH_OFF, 1);
}

}  // namespace
