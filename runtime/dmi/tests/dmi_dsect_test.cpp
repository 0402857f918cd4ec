// The data-section step (type 7) and the rulers of section steps, over a
// recording data section editor whose receive answers from a script (result,
// key type, key value) and a recording ruler editor.
#include <deque>
#include <string>
#include <vector>

#include "dmi_fixture.h"
#include "dmi_ruler_rec.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"

namespace dsecttest {

using dmitest::Bytes;
using dmitest::Model;

struct Answer {
  int rc, kt, kv;
};
std::deque<Answer> g_answers;
std::vector<std::string> g_log;  // "new NAME", "recv SEQ FLAGS", "send SEQ SUB", "displ SEQ"

std::string hex(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%x", v);
  return t;
}

int dsNewsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  g_log.push_back(std::string("new ") + sd->name);
  if (std::strcmp(sd->name, "GONE") == 0) return 20;
  sd->rows = 3;
  sd->cols = 40;
  return 0;
}
int dsDispl(SSM_SD *sd, int, int) {
  g_log.push_back("displ " + std::to_string(sd->seq_no));
  return 0;
}
int dsReceiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  if (pb == nullptr) return 0;  // the ruler offset asked without a block
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if (hoi_pbu16(pb, HOI_MAIN_FUN) == 4 && sub == 2) {
    static const char names[] = "payee\0amount\0ref\0";
    tlv_wnid(db, 0xC402, sizeof names, names);
    return 0;
  }
  g_log.push_back("recv " + std::to_string(sd->seq_no) + " " + hex(sub) + " " + std::to_string(hoi_pbu16(pb, HOI_RC)));
  Answer a{0, 1, 0};  // a transmit key when the script is over
  if (!g_answers.empty()) {
    a = g_answers.front();
    g_answers.pop_front();
  }
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(a.kt);
  pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(a.kv);
  return a.rc;
}
int dsSend(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, TLV_ADM *) {
  g_log.push_back("send " + std::to_string(sd->seq_no) + " " + hex(hoi_pbu32(pb, HOI_SUB_FUN)));
  return 0;
}
SSM_EOPS dataOps() {
  SSM_EOPS ops = ssm_zeroedit;
  ops.newsec = dsNewsec;
  ops.displ = dsDispl;
  ops.receiv = dsReceiv;
  ops.send = dsSend;
  return ops;
}
SSM_EOPS rulerOps() {
  SSM_EOPS ops = ssm_zeroedit;
  ops.send = dmitest::rulerSend;
  return ops;
}
const SSM_EOPS kDataOps = dataOps(), kRulerOps = rulerOps();
const SSM_EROW kDataRow{&kDataOps, 1, 1, 0, 0}, kRulerRow{&kRulerOps, 1, 1, 0, 0};

// A ruler definition: its name, caption and settings.
struct Def {
  std::string name, caption;
  dmitest::Attrs settings;
};

// A model object with a ruler model (kind 15) named rulers holding defs
// behind the steps of m.
Bytes withRulers(const Model &m, const std::string &rulers, const std::vector<Def> &defs) {
  Bytes obj = dmitest::modelObject(m);
  const size_t len = static_cast<size_t>(obj[2]) << 8 | obj[3];
  Bytes inner(obj.begin() + 4, obj.begin() + static_cast<std::ptrdiff_t>(len));
  Bytes head = dmitest::stepItem(dmitest::Step(rulers, 0, 15));
  inner.insert(inner.end(), head.begin(), head.end());
  for (const Def &d : defs) {
    Bytes value;
    if (!d.caption.empty()) {
      Bytes c = dmitest::textItem("c", d.caption);
      value.insert(value.end(), c.begin(), c.end());
    }
    Bytes settings;
    for (const auto &[n, v] : d.settings) {
      Bytes s = dmitest::textItem(n, v);
      settings.insert(settings.end(), s.begin(), s.end());
    }
    Bytes g = dmitest::tlvItem(0xDC00, "d", settings);
    value.insert(value.end(), g.begin(), g.end());
    Bytes item = dmitest::tlvItem(0xCC00, d.name, value);
    inner.insert(inner.end(), item.begin(), item.end());
  }
  return dmitest::tlvItem(0xB45E, "", inner);
}

class DmiDataSection : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_DATA, &kDataRow);
    ssm_esetrow(SSM_RULER, &kRulerRow);
    g_answers.clear();
    g_log.clear();
    dmitest::g_rulerSends.clear();
    openModelDialogue();
  }
  void TearDown() override {
    eui_setcancel(nullptr);
    DmiTest::TearDown();
    ssm_esetrow(SSM_DATA, nullptr);
    ssm_esetrow(SSM_RULER, nullptr);
  }
  // Runs a model of the start step's attributes and the steps: the result.
  int runModel(const dmitest::Attrs &start, std::vector<dmitest::Step> steps) {
    steps.insert(steps.begin(), dmitest::Step("main", 0, 0, start));
    steps.push_back(dmitest::Step("after", 1, 13, {}, "", "", "dial.after = \"ran\""));
    write("main", Model{steps});
    if (attachModel("main") != 0) return -1;
    return run();
  }
  std::vector<std::string> logOf(const char *what) {
    std::vector<std::string> out;
    for (const std::string &l : g_log)
      if (l.rfind(what, 0) == 0) out.push_back(l);
    return out;
  }
  // "rs" of the current page's rulers, in order.
  std::vector<std::string> rulers() {
    std::vector<std::string> out;
    SSM_PD *pd = page();
    for (SSM_SD *r = pd != nullptr ? ssm_first(&pd->rulers) : nullptr; r != nullptr; r = ssm_next(r))
      out.push_back(text(r->infb, "rs") + (r->infb != nullptr && hoi_itext(r->infb, "c") ? ":" + text(r->infb, "c") : ""));
    return out;
  }
  static dmitest::Step ds(const char *id, dmitest::Attrs a) { return dmitest::Step(id, 1, 7, std::move(a)); }
};

TEST_F(DmiDataSection, InputKindsDecideWhetherTheStepShowsAndWaits) {
  struct Case {
    const char *in;
    int recvs, displs;
  } cases[] = {{"no", 0, 0}, {"up", 0, 1}, {"al", 1, 0}};
  for (const Case &c : cases) {
    g_log.clear();
    dialItem("after");
    tlv_ditem(dial_, TLV_BYTES, "after");
    runModel({}, {ds("pay", {{"ob", "PAYMENT"}, {"in", c.in}})});
    EXPECT_EQ(logOf("new"), std::vector<std::string>{"new PAYMENT"}) << c.in;
    EXPECT_EQ(logOf("recv").size(), static_cast<size_t>(c.recvs)) << c.in;
    EXPECT_GE(logOf("displ").size(), static_cast<size_t>(c.displs)) << c.in;
    EXPECT_EQ(dialItem("after"), "ran") << c.in << ": the step ended with 0";
  }
}

TEST_F(DmiDataSection, ATransmitKeyEndsTheStepAndFillingAsksTheEditor) {
  g_answers = {{0, 1, 0}};
  runModel({}, {ds("pay", {{"ob", "PAYMENT"}, {"iu", "fi"}})});
  // Section 1 is the page's ruler.
  EXPECT_EQ(logOf("send"), std::vector<std::string>{"send 2 4004"});
  ASSERT_EQ(logOf("recv").size(), 1u);
  EXPECT_EQ(logOf("recv")[0].substr(0, 11), "recv 2 4800");
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiDataSection, AMissingObjectNameOrObjectGivesItsCode) {
  EXPECT_EQ(runModel({}, {ds("pay", {})}), 27);
  EXPECT_EQ(dialItem("after"), "(none)");
  EXPECT_EQ(runModel({}, {ds("pay", {{"ob", "GONE"}, {"fn", "forms.koz"}})}), 20);
  EXPECT_EQ(curr("!obj"), "GONE");
  EXPECT_EQ(curr("!file"), "forms.koz");
  EXPECT_EQ(curr("!dir"), "forms");
}

TEST_F(DmiDataSection, TheFieldNamesGoIntoTheRfField) {
  runModel({}, {ds("pay", {{"ob", "PAYMENT"}, {"rf", "dial.fields"}, {"in", "no"}})});
  EXPECT_EQ(dialItem("fields"), "payee,amount,ref");
}

TEST_F(DmiDataSection, AReceiveWithoutSectionIsReportedAs0) {
  g_answers = {{22, 0, 0}};
  EXPECT_EQ(runModel({}, {ds("pay", {{"ob", "PAYMENT"}})}), 4);
  EXPECT_NE(dialItem("after"), "(none)");
}

TEST_F(DmiDataSection, TheTabulationListReachesTheSection) {
  tlv_witem(dial_, TLV_TEXT, "order", 0, "ref,amount");
  runModel({}, {ds("pay", {{"ob", "PAYMENT"}, {"li", "dial.order"}})});
  ASSERT_EQ(logOf("recv").size(), 1u);
  EXPECT_EQ(logOf("recv")[0].substr(0, 15), "recv 2 10001800");
  SSM_SD *sd = page() != nullptr ? ssm_first(&page()->sects) : nullptr;
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(text(sd->infb, "fidlist"), "dial.order");
}

TEST(DmiFieldNames, AListBecomesNamesEndedByNulsAndALongOneIsCutBehindAWholeName) {
  EXPECT_EQ(dmi::fieldNames("ref,amount"), std::string("ref\0amount\0\0", 12));
  EXPECT_EQ(dmi::fieldNames(nullptr), std::string("\0\0", 2));
  std::string list;
  while (list.size() < 40000) list += "payee,";
  const std::string names = dmi::fieldNames(list.c_str());
  EXPECT_LE(names.size(), 32002u);
  EXPECT_EQ(names.substr(names.size() - 8), std::string("payee\0\0", 7).insert(0, 1, '\0'));
}

TEST_F(DmiDataSection, InInterSectionModeTheOperatorGoesBackAndReturnsToHisOwnSection) {
  // The second step's section: 8/4 goes to the first data section of the
  // page, a transmit there comes back with the cursor as it was.
  g_answers = {{0, 1, 0}, {3, 8, 4}, {0, 1, 0}, {0, 1, 0}};
  runModel({{"op", "ms"}}, {ds("one", {{"ob", "PAYEE"}}), ds("two", {{"ob", "PAYMENT"}})});
  std::vector<std::string> seqs;
  for (const std::string &l : logOf("recv")) seqs.push_back(l.substr(5, l.find(' ', 5) - 5));
  EXPECT_EQ(seqs, (std::vector<std::string>{"2", "3", "2", "3"})) << "section 1 is the ruler";
  const auto recvs = logOf("recv");
  ASSERT_EQ(recvs.size(), 4u);
  EXPECT_EQ(recvs[2].substr(0, 15), "recv 2 40004800") << "another section is edited";
  EXPECT_EQ(recvs[3].substr(recvs[3].rfind(' ') + 1), "5") << "back with the saved cursor";
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiDataSection, ACancelConfirmedEndsTheStepRefusedGoesOn) {
  for (int answer : {1, 0, -1}) {
    static int next;
    next = answer;
    eui_setcancel([] { return next; });
    g_log.clear();
    tlv_ditem(dial_, TLV_BYTES, "after");
    g_answers = {{3, 3, 24}, {0, 1, 0}};
    runModel({}, {ds("pay", {{"ob", "PAYMENT"}, {"iu", "fi"}})});
    const size_t recvs = logOf("recv").size();
    EXPECT_EQ(recvs, answer == 1 ? 1u : 2u) << answer;
    // A negative answer resets and refills the section.
    const std::vector<std::string> sends = logOf("send");
    EXPECT_EQ(sends.size(), answer < 0 ? 3u : 1u) << answer;
  }
}

TEST_F(DmiDataSection, WithoutDefinitionsTheDefaultRulerComesOnceAPage) {
  runModel({}, {ds("one", {{"ob", "PAYEE"}, {"in", "no"}}), ds("two", {{"ob", "PAYMENT"}, {"in", "no"}})});
  EXPECT_EQ(rulers(), std::vector<std::string>{"!DEF"});
  EXPECT_EQ(dmitest::g_rulerSends, std::vector<std::string>{"8"});
}

TEST_F(DmiDataSection, AFormNotDisplayedGetsNoRuler) {
  runModel({{"ap", "in"}}, {ds("one", {{"ob", "PAYEE"}, {"in", "no"}})});
  EXPECT_TRUE(rulers().empty());
  EXPECT_TRUE(dmitest::g_rulerSends.empty());
}

TEST_F(DmiDataSection, RulerDefinitionsMakeTheRulersTheStepsName) {
  const Model m{{{"main", 0, 0},
                 ds("one", {{"ob", "PAYEE"}, {"in", "no"}, {"rs", "wide"}}),
                 ds("two", {{"ob", "PAYMENT"}, {"in", "no"}, {"rs", "narrow"}}),
                 ds("three", {{"ob", "PAYMENT"}, {"in", "no"}, {"rs", "wide"}}),
                 ds("four", {{"ob", "PAYMENT"}, {"in", "no"}, {"rs", "unknown"}})}};
  write("main", withRulers(m, "RUL", {{"wide", "Wide text", {{"ma", "1 77"}, {"tp", "10 20"}, {"pt", "x"}}},
                                      {"narrow", "", {{"gr", "1"}}}}));
  ASSERT_EQ(attachModel("main"), 0);
  run();
  // "unknown" takes the first definition, which the page has already.
  EXPECT_EQ(rulers(), (std::vector<std::string>{"wide:Wide text", "narrow"}));
  EXPECT_EQ(dmitest::g_rulerSends, (std::vector<std::string>{"0 1 77/10 20", "8"}));
  SSM_SD *wide = ssm_first(&page()->rulers);
  EXPECT_EQ(text(wide->infb, "pt"), "x") << "the settings in the field-input buffer";
  EXPECT_EQ(text(wide->infb, "ma"), "1 77");
}

TEST_F(DmiDataSection, TheStartStepDefinesTheRulersOfItsRulerModel) {
  const Model m{{{"main", 0, 0, {{"rn", "RULES"}, {"rs", "RUL"}}},
                 ds("one", {{"ob", "PAYEE"}, {"in", "no"}, {"rs", "b"}}),
                 ds("two", {{"ob", "PAYEE"}, {"in", "no"}})}};
  write("RULES", withRulers(Model{{{"unused", 0, 0}}}, "RUL", {{"a", "A", {}}, {"b", "B", {{"ma", "2 50"}}}}));
  write("main", m);
  ASSERT_EQ(attachModel("main"), 0);
  run();
  // The steps find "b" on the page; the model's own object defines no
  // rulers: a step without "rs" gets the default one.
  EXPECT_EQ(rulers(), (std::vector<std::string>{"a:A", "b:B", "!DEF"}));
  EXPECT_EQ(dmitest::g_rulerSends, (std::vector<std::string>{"8", "8 2 50/", "8"}));
}

TEST_F(DmiDataSection, ARulerModelThatIsNoDialogueModelIsLeftOut) {
  write("RULES", dmitest::tlvItem(0xB400, "", dmitest::textItem("x", "y")));
  runModel({{"rn", "RULES"}}, {ds("one", {{"ob", "PAYEE"}, {"in", "no"}})});
  EXPECT_EQ(dialItem("after"), "ran") << "the dialogue runs on";
  EXPECT_EQ(rulers(), std::vector<std::string>{"!DEF"}) << "the step's own ruler all the same";
}

}  // namespace dsecttest
