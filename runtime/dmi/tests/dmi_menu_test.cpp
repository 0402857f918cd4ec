// Menus of the selection step and the list step, against a recording list
// editor in the list row of the section-editor table: it notes each new
// section, send (its flags and the lines or list text it was given) and
// receive (its flags), and answers each receive from a script (result,
// key, the chosen line's name and text, a changed list text). Kept frames
// of iterations, the list checksum, the cancel of nested menus.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dmi_fixture.h"
#include "veq/dmi_dbox.h"
#include "veq/eui.h"
#include "veq/hoi_serv.h"

namespace {

using dmitest::Model;

struct Answer {
  int rc = 0;
  int kt = 0, kv = 0;
  std::string name;  // the chosen menu line's child name ("" none)
  std::string line;  // the chosen list line (0xC727) and the record's "mn"
  std::string text;  // a changed list text handed back (0xC726), "" none
};

std::deque<Answer> g_answers;
std::vector<std::string> g_log;
std::deque<int> g_questions;  // answers of the exit and cancel questions
int g_newsecs = 0;
std::function<void(SSM_SD *)> g_onReceive;  // run at each receive, before its answer

int question() {
  if (g_questions.empty()) return 1;
  const int a = g_questions.front();
  g_questions.pop_front();
  return a;
}

std::string text(const TLV_ITEMREF *r) {
  const uint8_t *end = r->item + tlv_length(r->item);
  const auto *t = reinterpret_cast<const char *>(r->value);
  return std::string(t, r->value < end ? strnlen(t, static_cast<size_t>(end - r->value)) : 0);
}

int init() { return 0; }
int newsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  ++g_newsecs;
  sd->rows = 3;
  return 0;
}
int deatt(SSM_SD *, TLV_ADM *) { return 0; }
int oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *) { return 0; }
int displ(SSM_SD *, int, int) { return 0; }
// A send: "send <flags>:" and the lines "mn/gu/st" of the records, or the
// list text.
int send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *, TLV_ADM *) {
  std::string entry = "send " + std::to_string(hoi_pbu32(pb, HOI_SUB_FUN)) + ":";
  if (const TLV_ITEMREF *r = tlv_sitem(db, 0xC726, nullptr)) entry += " [" + text(r) + "]";
  if (TLV_ADM *recs = tlv_lor(db, 0xD410, nullptr, nullptr)) {
    for (TLV_ITEMREF *ref = tlv_sstart(recs); ref != nullptr; ref = tlv_snext(recs)) {
      TLV_ADM *rec = tlv_iopen(nullptr, ref->item, nullptr, 0, nullptr);
      if (rec == nullptr) continue;
      auto t = [&](const char *n) {
        const char *v = hoi_itext(rec, n);
        return std::string(v != nullptr ? v : "-");
      };
      entry += " " + t("mn") + "/" + t("gu") + "/" + t("st");
      tlv_close(rec);
    }
    tlv_lcl(recs);
  }
  g_log.push_back(entry);
  tlv_wall(db, 0, nullptr);
  return 0;
}
int receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  if (pb == nullptr) return 0;
  g_log.push_back("receiv " + std::to_string(hoi_pbu32(pb, HOI_SUB_FUN)));
  if (g_onReceive) g_onReceive(sd);
  tlv_wall(db, 0, nullptr);
  if (g_answers.empty()) return 99;  // the script is over: the step ends with an error
  const Answer a = g_answers.front();
  g_answers.pop_front();
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(a.kt);
  pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(a.kv);
  if (!a.name.empty() || !a.line.empty()) {
    const char *texts[5] = {nullptr, nullptr, a.line.c_str(), nullptr, a.name.c_str()};
    hoi_miput(pb, texts, 2);
  }
  if (!a.line.empty()) tlv_wnid(db, 0xC727, static_cast<int32_t>(a.line.size() + 1), a.line.c_str());
  if (!a.text.empty()) tlv_wnid(db, 0xC726, static_cast<int32_t>(a.text.size() + 1), a.text.c_str());
  return a.rc;
}
int del(SSM_SD *) { return 0; }
int buf(SSM_SD *, TLV_ADM *) { return 0; }
int ptunit(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return 0; }

const SSM_EOPS kList{init, init, init, init, newsec, deatt, oldsec, displ, receiv, send, del, buf, buf, ptunit, buf};
const SSM_EROW kListRow{&kList, 1, 1, 0, 0};

class DmiMenu : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_LIST, &kListRow);
    g_answers.clear();
    g_log.clear();
    g_questions.clear();
    g_newsecs = 0;
    eui_setexit(question);
    eui_setcancel(question);
    openModelDialogue();
    tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
  }
  void TearDown() override {
    g_onReceive = nullptr;
    eui_setexit(nullptr);
    eui_setcancel(nullptr);
    DmiTest::TearDown();
  }
  // A leaf that appends its name to "ran".
  static dmitest::Step leaf(const std::string &id, int depth, const std::string &guard = "",
                            const std::string &comment = "") {
    return {id, depth, 13, {}, comment, guard, "dial.ran = dial.ran & \"" + (id.empty() ? "default" : id) + "\""};
  }
  void model(std::vector<dmitest::Step> steps) {
    steps.insert(steps.begin(), {"main", 0, 0, {{"wn", "ml"}}});
    steps.push_back({"after", 1, 13, {}, "", "", "dial.after = \"ran\""});
    write("main", Model{std::move(steps)});
    ASSERT_EQ(attachModel("main"), 0);
  }
  void answer(int rc, int kt, int kv, std::string name = "", std::string line = "", std::string text = "") {
    g_answers.push_back({rc, kt, kv, std::move(name), std::move(line), std::move(text)});
  }
  std::vector<std::string> logOf(const char *what) {
    std::vector<std::string> out;
    for (const std::string &e : g_log)
      if (e.rfind(what, 0) == 0) out.push_back(e);
    return out;
  }
};

constexpr uint32_t kMenuSend = 0x40001004, kPlainSend = 0x1004;

TEST_F(DmiMenu, TheOperatorsChoiceRunsThatChild) {
  model({{"sel", 1, 2, {{"si", "dial.choice"}}}, leaf("A", 2, "", "first"), leaf("B", 2)});
  answer(0, 8, 5, "B", "B");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "B");
  EXPECT_EQ(dialItem("choice"), "B");
  EXPECT_EQ(dialItem("after"), "ran");
  // A line per child: its name, its comment as the second text.
  EXPECT_EQ(logOf("send"), std::vector<std::string>{"send " + std::to_string(kMenuSend) + ": A/first/A B/-/B"});
  EXPECT_EQ(logOf("receiv"), std::vector<std::string>{"receiv " + std::to_string(0x10000000)});
  EXPECT_EQ(g_newsecs, 1);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr) << "the menu's form is closed";
}

TEST_F(DmiMenu, GuardsListTextsAndTheUnnamedChild) {
  TLV_ADM *texts = tlv_openUsr("menutexts", 0, 512);
  ASSERT_NE(texts, nullptr);
  tlv_witem(texts, TLV_TEXT, "A", 0, "Pay in,cash on the account");
  tlv_witem(texts, TLV_TEXT, "B", 0, "Pay out");
  // C has no text: it is taken as the default child (the first without a
  // line); D's guard keeps it out; the unnamed child is never shown.
  model({{"sel", 1, 2, {{"si", "dial.choice"}, {"lb", "menutexts"}, {"nu", "no"}}},
         leaf("A", 2), leaf("B", 2), leaf("C", 2), leaf("D", 2, "!guard = 1"), leaf("", 2)});
  answer(0, 8, 5, "Z", "Z");  // a name no child has
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(logOf("send"),
            std::vector<std::string>{"send " + std::to_string(kPlainSend) + ": Pay in/cash on the account/A Pay out/-/B"});
  EXPECT_EQ(logOf("receiv"), std::vector<std::string>{"receiv " + std::to_string(0x10000004)});
  EXPECT_EQ(dialItem("ran"), "C");
  tlv_close(texts);
}

TEST_F(DmiMenu, TheUnnamedChildIsTakenWhenTheChosenNameMatchesNone) {
  dmi_global->defYes = 1;  // "dm06" "ye": no 0x10000000
  model({{"sel", 1, 2, {{"si", "dial.choice"}}}, leaf("A", 2), leaf("", 2)});
  answer(0, 8, 5, "nothing");
  EXPECT_EQ(run(), 4);
  dmi_global->defYes = 0;
  EXPECT_EQ(dialItem("ran"), "default");
  EXPECT_EQ(logOf("send"), std::vector<std::string>{"send " + std::to_string(kMenuSend) + ": A/-/A"});
  EXPECT_EQ(logOf("receiv"), std::vector<std::string>{"receiv 4"});
}

TEST_F(DmiMenu, AMenuWhoseChildrenAllFailTheirGuardsEndsWithoutAChoice) {
  model({{"sel", 1, 2, {{"si", "dial.choice"}}}, leaf("A", 2, "!guard = 1"), leaf("B", 2, "!guard = 2")});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "");
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_TRUE(logOf("receiv").empty());
  EXPECT_TRUE(logOf("send").empty());
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
}

TEST_F(DmiMenu, CancellingANestedMenuShowsTheEnclosingOneTheOutermostEndsTheRun) {
  model({{"outer", 1, 2, {{"si", "dial.o"}}},
         {"inner", 2, 2, {{"si", "dial.i"}}},
         leaf("X", 3),
         leaf("Y", 2)});
  answer(0, 8, 5, "inner");
  answer(3, 3, 24);  // cancel in the inner menu: not asked, back to the outer one
  answer(3, 3, 24);  // cancel in the outer menu: asked, confirmed
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dialItem("ran"), "");
  EXPECT_EQ(dialItem("after"), "(none)");
  EXPECT_EQ(logOf("receiv").size(), 3u);
  EXPECT_EQ(logOf("send").size(), 3u) << "the outer menu is built again";
  EXPECT_TRUE(g_questions.empty());
}

TEST_F(DmiMenu, ARefusedCancelWaitsAgain) {
  model({{"sel", 1, 2, {{"si", "dial.choice"}}}, leaf("A", 2)});
  g_questions = {0};
  answer(3, 3, 24);
  answer(0, 8, 5, "A");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "A");
  EXPECT_EQ(logOf("receiv").size(), 2u);
}

TEST_F(DmiMenu, APermanentMenuInAnIterationIsBuiltOnceAndShownOnEachPass) {
  model({{"it", 1, 3, {{"ii", "dial.n"}, {"nr", "3"}}},
         {"sel", 2, 2, {{"si", "dial.choice"}, {"du", "pe"}}},
         leaf("A", 3),
         leaf("B", 3)});
  answer(0, 8, 5, "A");
  answer(0, 8, 5, "B");
  answer(0, 8, 5, "A");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "ABA");
  EXPECT_EQ(g_newsecs, 1) << "one section for the three passes";
  EXPECT_EQ(logOf("send").size(), 3u);
  EXPECT_EQ(logOf("receiv").size(), 3u);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr) << "the iteration's end closes the kept menu's form";
}

TEST_F(DmiMenu, ANonPermanentMenuInAnIterationIsMadeOnEachPass) {
  model({{"it", 1, 3, {{"ii", "dial.n"}, {"nr", "2"}}}, {"sel", 2, 2, {{"si", "dial.choice"}}}, leaf("A", 3)});
  answer(0, 8, 5, "A");
  answer(0, 8, 5, "A");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "AA");
  EXPECT_EQ(g_newsecs, 2);
}

// A step that ends as a box's cancel outcome does (the outcome handler
// dmi_eret_cancel), counting its calls.
int g_cancels = 0;
int cancelStep(HOI_DD *dd, DMI_FRAME *f) {
  ++g_cancels;
  uint8_t kt = 0, kv = 0;
  EXPECT_EQ(dmi_eret_cancel(dd, f, &kt, &kv), DMI_ERET_DONE);
  f->phase = DMI_PH_EXIT;
  return 0;
}

TEST_F(DmiMenu, TheCancelOutcomeUnderAMenuShowsTheMenuAgain) {
  const DMI_HANDLER *leafRow = dmi_stab(13)->row;
  const DMI_HANDLER row[5] = {leafRow[0], leafRow[1], cancelStep, cancelStep, leafRow[4]};
  ASSERT_EQ(dmi_setstab(7, row), 0);
  g_cancels = 0;
  model({{"sel", 1, 2, {{"si", "dial.choice"}}}, {"box", 2, 7}, leaf("A", 2)});
  answer(0, 8, 5, "box");
  answer(0, 8, 5, "A");
  EXPECT_EQ(run(), 4);
  dmi_setstab(7, nullptr);
  EXPECT_EQ(g_cancels, 1);
  EXPECT_EQ(dialItem("ran"), "A") << "\"r:?\" showed the menu again";
  EXPECT_EQ(logOf("receiv").size(), 2u);
}

TEST(DmiListSum, ChecksumOfAListText) {
  EXPECT_EQ(dmi_lsum("ab"), 293u);
  EXPECT_EQ(dmi_lsum(""), 0u);
  EXPECT_EQ(dmi_lsum("\xff"), 255u);
  // Unsigned 32-bit arithmetic: a long text wraps instead of overflowing.
  const std::string big(100000, '\xff');
  uint32_t want = 0;
  for (uint32_t i = 1; i <= big.size(); ++i) want += 255u * i;
  EXPECT_EQ(dmi_lsum(big.c_str()), want);
}

TEST_F(DmiMenu, AListStoresTheChosenLineOrTheSelectionRecord) {
  for (int result : {0, 1}) {
    tlv_witem(dial_, TLV_TEXT, "list", 0, "one\ntwo\n");
    tlv_ditem(dial_, TLV_BYTES, "picked");
    model({{"li", 1, 22, {{"li", "dial.list"}, {"rf", "dial.picked"}}}});
    // Result 1 hands back a selection record whose "mn" is taken; result 0
    // the chosen line 0xC727.
    answer(result, 8, 5, "", result == 1 ? "two" : "one", "one\ntwo\nthree\n");
    EXPECT_EQ(run(), 4) << result;
    EXPECT_EQ(dialItem("picked"), result == 1 ? "two" : "one") << result;
    EXPECT_EQ(dialItem("list"), "one\ntwo\nthree\n") << "the list text comes back";
    EXPECT_EQ(dialItem("after"), "ran");
    EXPECT_EQ(logOf("send").back(), "send " + std::to_string(0x8001004) + ": [one\ntwo\n]");
    EXPECT_EQ(logOf("receiv").back(), "receiv " + std::to_string(0x18000000));
    g_log.clear();
  }
}

TEST_F(DmiMenu, APermanentListKeepsItsSectionAndSendsOnlyAChangedText) {
  tlv_witem(dial_, TLV_TEXT, "list", 0, "a\nb\n");
  // Pass 1 leaves the text; pass 2 changes it before the list comes back.
  model({{"it", 1, 3, {{"ii", "dial.n"}, {"nr", "3"}}},
         {"li", 2, 22, {{"li", "dial.list"}, {"rf", "dial.picked"}, {"du", "pe"}, {"sc", "ms"}}},
         {"chg", 2, 13, {}, "", "", "if dial.n = 1 then dial.list = \"c\"\ndial.ran = dial.ran & dial.picked"}});
  answer(0, 8, 5, "", "a");
  answer(0, 8, 5, "", "b");
  answer(0, 8, 5, "", "c");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "abc");
  EXPECT_EQ(g_newsecs, 1);
  const std::vector<std::string> sends = logOf("send");
  ASSERT_EQ(sends.size(), 2u) << "the unchanged text of pass 2 is not sent again";
  EXPECT_EQ(sends[1], "send " + std::to_string(0x8001004) + ": [c]");
  EXPECT_EQ(logOf("receiv"), std::vector<std::string>(3, "receiv " + std::to_string(0x18000002)));
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
}

TEST_F(DmiMenu, CancelInAListUnderAMenuGoesBackToTheMenu) {
  tlv_witem(dial_, TLV_TEXT, "list", 0, "a\n");
  model({{"sel", 1, 2, {{"si", "dial.choice"}}},
         {"L", 2, 22, {{"li", "dial.list"}, {"rf", "dial.picked"}}},
         leaf("M", 2)});
  answer(0, 8, 5, "L");
  answer(3, 3, 24);  // cancel in the list
  answer(0, 8, 5, "M");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "M");
  EXPECT_EQ(dialItem("picked"), "(none)");
  EXPECT_EQ(logOf("receiv").size(), 3u);
}

TEST_F(DmiMenu, ACancelConfirmedInATextOrPlainRowStepUnderAMenuGoesBackToTheMenu) {
  for (int type : {8, 9}) {
    ssm_esetrow(type == 8 ? SSM_TEXT : SSM_PLAIN, &kListRow);
    tlv_witem(dial_, TLV_TEXT, "ran", 0, "");
    g_log.clear();
    model({{"sel", 1, 2, {{"si", "dial.choice"}}}, {"T", 2, type}, leaf("M", 2)});
    answer(0, 8, 5, "T");
    answer(3, 3, 24);  // cancel in the section, confirmed
    answer(0, 8, 5, "M");
    EXPECT_EQ(run(), 4) << type;
    EXPECT_EQ(dialItem("ran"), "M") << type << ": \"r:?\" showed the menu again";
    EXPECT_EQ(logOf("receiv").size(), 3u) << type;
    ssm_esetrow(type == 8 ? SSM_TEXT : SSM_PLAIN, nullptr);
  }
}

TEST_F(DmiMenu, AKeptListDeeperThanTheCurrentDepthGoesAtTheNextMenu) {
  tlv_witem(dial_, TLV_TEXT, "list", 0, "a\n");
  model({{"it", 1, 3, {{"ii", "dial.n"}, {"nr", "1"}}},
         {"seq", 2, 5},
         {"li", 3, 22, {{"li", "dial.list"}, {"du", "pe"}}},
         {"sel", 2, 2, {{"si", "dial.choice"}}},
         leaf("A", 3)});
  answer(0, 8, 5, "", "a");
  answer(0, 8, 5, "A");
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ran"), "A");
  EXPECT_EQ(g_newsecs, 2);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr) << "the kept list's form went at the menu";
}

TEST_F(DmiMenu, AKeptListShownAgainTakesItsTitleFromTheStep) {
  // Between the passes something else retitles the list's form; the step
  // writes its "ti" again, and a list without "ti" clears the title.
  for (const bool withTitle : {true, false}) {
    tlv_witem(dial_, TLV_TEXT, "list", 0, "a\n");
    std::vector<std::pair<std::string, std::string>> params{{"li", "dial.list"}, {"du", "pe"}};
    if (withTitle) params.push_back({"ti", "Accounts"});
    model({{"it", 1, 3, {{"ii", "dial.n"}, {"nr", "2"}}}, {"li", 2, 22, params}});
    std::vector<std::string> seen;
    g_onReceive = [&](SSM_SD *sd) {
      SSM_FD *fd = sd->pd != nullptr ? sd->pd->fd : nullptr;
      ASSERT_NE(fd, nullptr);
      seen.push_back(fd->title != nullptr ? fd->title : "(none)");
      ssm_wtitle(fd, "other");
    };
    answer(0, 8, 5, "", "a");
    answer(0, 8, 5, "", "a");
    EXPECT_EQ(run(), 4) << withTitle;
    EXPECT_EQ(g_newsecs, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{withTitle ? "Accounts" : "", withTitle ? "Accounts" : ""})) << withTitle;
    g_onReceive = nullptr;
    g_newsecs = 0;
    g_log.clear();
  }
}

TEST_F(DmiMenu, MenuLinesAreMessageRecordsTheFirstPutWith0x883) {
  // The menu puts its first line with 0x883 and every further one with
  // 0x802: each call appends a record, in order, with the choice "2".
  KOZ_PB *pb = main_;
  ASSERT_EQ(hoi_sr(9, 0x10, &pb), 0);
  ASSERT_EQ(hoi_sr(16, 0x883, &pb, static_cast<const char *>(nullptr), static_cast<const char *>(nullptr), "Pay in",
                   "cash", "A", 2),
            0);
  EXPECT_EQ(hoi_pbu32(pb, HOI_SUB_FUN), 0x883u);
  ASSERT_EQ(hoi_sr(16, 0x802, &pb, static_cast<const char *>(nullptr), static_cast<const char *>(nullptr), "Pay out",
                   static_cast<const char *>(nullptr), "B", 2),
            0);
  EXPECT_EQ(hoi_pbu32(pb, HOI_SUB_FUN), 0x802u);
  char got[16] = {};
  std::vector<std::string> names, texts;
  for (int flags : {0x803, 0x802}) {
    ASSERT_EQ(hoi_sr(17, flags, &pb, 4, got, static_cast<int>(sizeof got)), 0);
    names.push_back(got);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(hoi_sr(17, 0x802, &pb, 4, got, static_cast<int>(sizeof got)), 95) << "two records only";
  for (int flags : {0x803, 0x802}) {
    ASSERT_EQ(hoi_sr(17, flags, &pb, 0, got, static_cast<int>(sizeof got)), 0) << "the record's own choice";
    texts.push_back(got);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Pay in", "Pay out"}));
  EXPECT_EQ(hoi_sr(17, 0x803, &pb, 1, got, static_cast<int>(sizeof got)), 95) << "no \"al\" was given";
}

TEST_F(DmiMenu, StepSearchByNameAndBehindTheChildren) {
  model({{"sel", 1, 2, {{"si", "dial.choice"}}}, leaf("A", 2), {"X", 3, 5}, leaf("B", 2)});
  DMI_STATE *st = state();
  std::map<std::string, uint8_t *> at;
  dmi::Item it;
  for (uint8_t *p = dmi::modelStart(st); p < dmi::modelEnd(st); p += it.span) {
    ASSERT_TRUE(dmi::item(p, dmi::modelEnd(st), &it));
    at[dmi::stepName(p)] = p;
  }
  ASSERT_EQ(at.count("after"), 1u);
  auto from = [&](const char *step, int depth) {
    st->cursor = at[step];
    st->depth = static_cast<uint16_t>(depth);
  };
  struct Case {
    const char *from;
    int depth, kind;
    const char *name;
    int rc;
    const char *out, *cursor;
  } cases[] = {
      {"sel", 1, 1, "B", 0, "B", "sel"},
      {"sel", 1, 1, "X", 1, "after", "B"},  // deeper than a child: passed over
      {"sel", 1, 1, nullptr, 1, "after", "B"},
      {"sel", 1, 1, "", 1, "after", "B"},
      {"sel", 1, 2, nullptr, 0, "after", "after"},
      {"after", 1, 1, "A", -1, nullptr, "after"},
      {"after", 1, 2, nullptr, -1, nullptr, "after"},
      {"sel", 1, 3, "A", -1, nullptr, "sel"},
  };
  for (const Case &c : cases) {
    from(c.from, c.depth);
    uint8_t *out = reinterpret_cast<uint8_t *>(&it);
    EXPECT_EQ(dmi_esrch(dd(), c.kind, c.name, &out), c.rc) << c.from << " " << c.kind << " " << (c.name ? c.name : "-");
    EXPECT_EQ(out, c.out != nullptr ? at[c.out] : nullptr) << c.kind << " " << (c.name ? c.name : "-");
    EXPECT_EQ(st->cursor, at[c.cursor]) << c.kind << " " << (c.name ? c.name : "-");
  }
}

}  // namespace
