// The text-section and plain-row-section steps (types 8 and 9) and the
// splitting and joining of text sections, over a recording editor that
// keeps each section's text, answers the input receive from a script and
// fills a section up to a capacity (the rest stays in the block: result 8).
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "dmi_fixture.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"
#include "veq/srh.h"

namespace tsecttest {

using dmitest::Model;

constexpr uint16_t kText = 0xC715;

struct Answer {
  int rc, kt, kv;
  int ext = 0;
};
std::deque<Answer> g_answers;
std::vector<std::string> g_log;  // "new SEQ", "recv SEQ ROW COL", "send SEQ SUB"
std::map<int, std::string> g_texts;
size_t g_capacity = 1000;
std::string g_typed = "!";  // what the operator types before a transmit

std::string hex(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%x", v);
  return t;
}

std::string blockText(TLV_ADM *db) {
  char t[4096] = {};
  return tlv_rnid(db, kText, sizeof t - 1, t) > 0 ? std::string(t) : std::string();
}
void putBlockText(TLV_ADM *db, const std::string &t) {
  tlv_ditem(db, kText, nullptr);
  tlv_wnid(db, kText, static_cast<int32_t>(t.size() + 1), t.c_str());
}

int txNewsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  g_log.push_back("new " + std::to_string(sd->seq_no));
  sd->rows = 3;
  sd->cols = 40;
  return 0;
}
int txReceiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  if (pb == nullptr) return 0;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  std::string &text = g_texts[sd->seq_no];
  if (sub == 0xC001 || sub == 0x4001) {
    putBlockText(db, text);
    return 0;
  }
  if (sub == 0x10) {  // the text from the cursor column on (one line)
    const size_t at = std::min<size_t>(hoi_pbu16(pb, HOI_CUR_COL) - 1u, text.size());
    putBlockText(db, text.substr(at));
    text.resize(at);
    return 0;
  }
  g_log.push_back("recv " + std::to_string(sd->seq_no) + " " + std::to_string(hoi_pbu16(pb, HOI_CUR_ROW)) + " " +
                  std::to_string(hoi_pbu16(pb, HOI_CUR_COL)));
  Answer a{0, 1, 0};
  if (!g_answers.empty()) {
    a = g_answers.front();
    g_answers.pop_front();
  }
  if (a.rc == 0) text += g_typed;
  // A plain-row section hands its text back with the receive (flag 4).
  if (hoi_pbu16(pb, HOI_MAIN_FUN) == 0x104 && (sub & 4) != 0) putBlockText(db, text);
  if (a.rc == 8) hoi_pbput16(pb, HOI_CUR_COL, 7);
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(a.kt);
  pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(a.kv);
  hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(a.ext));
  return a.rc;
}
int txSend(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  g_log.push_back("send " + std::to_string(sd->seq_no) + " " + hex(sub));
  std::string &text = g_texts[sd->seq_no];
  if (sub == 0x8080 || sub == 0x80 || (hoi_pbu16(pb, HOI_MAIN_FUN) == 0x105 && sub == 4)) text = blockText(db);
  if (sub == 0x83) {
    std::string add = blockText(db);
    const bool atStart = hoi_pbu16(pb, HOI_CUR_ROW) == 1 && hoi_pbu16(pb, HOI_CUR_COL) == 1;
    text = atStart ? add + text : text + add;
    if (text.size() > g_capacity) {
      putBlockText(db, text.substr(g_capacity));
      text.resize(g_capacity);
      hoi_pbput32(pb, HOI_EXT_RC, 1);
      return 8;
    }
  }
  return 0;
}
SSM_EOPS textOps() {
  SSM_EOPS ops = ssm_zeroedit;
  ops.newsec = txNewsec;
  ops.receiv = txReceiv;
  ops.send = txSend;
  return ops;
}
const SSM_EOPS kTextOps = textOps();
const SSM_EROW kTextRow{&kTextOps, 1, 1, 0, 0};

class DmiTextSection : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    for (int t : {SSM_PLAIN, SSM_TEXT}) ssm_esetrow(t, &kTextRow);
    g_answers.clear();
    g_log.clear();
    g_texts.clear();
    g_capacity = 1000;
    openModelDialogue();
  }
  void TearDown() override {
    DmiTest::TearDown();
    for (int t : {SSM_PLAIN, SSM_TEXT}) ssm_esetrow(t, nullptr);
  }
  int runModel(std::vector<dmitest::Step> steps) {
    steps.insert(steps.begin(), dmitest::Step("main", 0, 0));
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
  // The texts of the page's sections, in order.
  std::vector<std::string> pageTexts() {
    std::vector<std::string> out;
    for (SSM_SD *sd = page() != nullptr ? ssm_first(&page()->sects) : nullptr; sd != nullptr; sd = ssm_next(sd))
      out.push_back(g_texts[sd->seq_no]);
    return out;
  }
};

TEST_F(DmiTextSection, TheFieldsTextIsShownAndTheEditedTextWrittenBack) {
  tlv_witem(dial_, TLV_TEXT, "letter", 0, "Dear customer");
  for (const auto &[type, load] : {std::pair{8, "8080"}, std::pair{9, "4"}}) {
    g_log.clear();
    tlv_witem(dial_, TLV_TEXT, "letter", 0, "Dear customer");
    runModel({dmitest::Step("text", 1, type, {{"li", "dial.letter"}})});
    const std::vector<std::string> sends = logOf("send");
    ASSERT_FALSE(sends.empty()) << type;
    bool loaded = false;
    for (const std::string &s : sends) loaded = loaded || s.substr(s.rfind(' ') + 1) == load;
    EXPECT_TRUE(loaded) << type;
    EXPECT_EQ(logOf("recv").size(), 1u) << type;
    if (type == 8) {
      const std::string recv = logOf("recv")[0];
      EXPECT_EQ(recv.substr(recv.find(' ', 5) + 1), "1 1") << "row 1, column 1";
    }
    EXPECT_EQ(dialItem("letter"), "Dear customer!") << type;
    EXPECT_EQ(dialItem("after"), "ran") << type;
  }
}

TEST_F(DmiTextSection, APlainRowStepEndedBy11LeavesItsFieldEmpty) {
  tlv_witem(dial_, TLV_TEXT, "rows", 0, "one\ntwo");
  g_answers = {{11, 1, 0}};
  runModel({dmitest::Step("rows", 1, 9, {{"li", "dial.rows"}})});
  EXPECT_EQ(dialItem("rows"), "");
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiTextSection, NoInputEndsEitherStepAtOnce) {
  for (int type : {8, 9}) {
    g_log.clear();
    tlv_ditem(dial_, TLV_BYTES, "after");
    runModel({dmitest::Step("t", 1, type, {{"in", "no"}})});
    EXPECT_TRUE(logOf("recv").empty()) << type;
    EXPECT_EQ(dialItem("after"), "ran") << type;
  }
}

TEST_F(DmiTextSection, AnOverflowGoesOnInANewSectionWithTheColumnKept) {
  g_answers = {{8, 0, 0, 2}, {0, 1, 0}};
  runModel({dmitest::Step("t", 1, 8, {})});
  const std::vector<std::string> recvs = logOf("recv");
  ASSERT_EQ(recvs.size(), 2u);
  EXPECT_NE(recvs[0].substr(5, 1), recvs[1].substr(5, 1)) << "the second receive is in a new section";
  EXPECT_EQ(recvs[1].substr(recvs[1].rfind(' ') + 1), "7");
  EXPECT_EQ(logOf("new").size(), 2u) << "the text and its continuation";
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiTextSection, SplittingAtTheCursorAndJoiningAgain) {
  tlv_witem(dial_, TLV_TEXT, "letter", 0, "Dear customer");
  runModel({dmitest::Step("t", 1, 8, {{"li", "dial.letter"}, {"in", "up"}})});
  ASSERT_EQ(pageTexts(), std::vector<std::string>{"Dear customer"});
  hoi_pbput16(main_, HOI_CUR_ROW, 1);
  hoi_pbput16(main_, HOI_CUR_COL, 1);
  EXPECT_EQ(dmi_ssplit(dd()), 0);
  EXPECT_EQ(pageTexts(), std::vector<std::string>{"Dear customer"}) << "at row 1, column 1 nothing";
  hoi_pbput16(main_, HOI_CUR_ROW, 1);
  hoi_pbput16(main_, HOI_CUR_COL, 6);
  EXPECT_EQ(dmi_ssplit(dd()), 0);
  EXPECT_EQ(pageTexts(), (std::vector<std::string>{"Dear ", "customer"}));
  SSM_SD *first = ssm_first(&page()->sects);
  EXPECT_EQ(attached(), ssm_next(first)) << "the second part is attached";
  EXPECT_EQ(dmi_sjoin(dd(), first->seq_no), 0);
  EXPECT_EQ(pageTexts(), std::vector<std::string>{"Dear customer"});
}

// Joining two texts that the previous section cannot hold together: the
// rest goes on in a new section behind it, nothing is lost.
TEST_F(DmiTextSection, AJoinThatOverfillsTheSectionKeepsTheRestInANewOne) {
  tlv_witem(dial_, TLV_TEXT, "letter", 0, "Dear customer");
  runModel({dmitest::Step("t", 1, 8, {{"li", "dial.letter"}, {"in", "up"}})});
  hoi_pbput16(main_, HOI_CUR_ROW, 1);
  hoi_pbput16(main_, HOI_CUR_COL, 6);
  ASSERT_EQ(dmi_ssplit(dd()), 0);
  ASSERT_EQ(pageTexts(), (std::vector<std::string>{"Dear ", "customer"}));
  g_capacity = 8;
  SSM_SD *first = ssm_first(&page()->sects);
  EXPECT_LE(dmi_sjoin(dd(), first->seq_no), 9);
  EXPECT_EQ(pageTexts(), (std::vector<std::string>{"Dear cus", "tomer"}));
}

// Stored texts inserted into a text section: the filing subroutine is a
// stand-in behind the runtime bridge that names, for each retrieval, the
// file "<dir>/<document>" written by the test.
std::vector<std::string> g_retrieved;  // the document of each retrieval
std::string g_docDir;
TLV_ADM *g_filingBuf = nullptr;
int filingToken = 0;

std::string itemOf(TLV_ADM *h, const char *name) {
  char text[256] = {};
  return tlv_ritem(h, TLV_BYTES, name, sizeof text - 1, text) > 0 ? std::string(text) : std::string();
}
void answer(TLV_ADM *d, const char *name, const std::string &v) {
  tlv_witem(d, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}
void *filingNew(const char *) { return &filingToken; }
void filingFill(void *, const char *, TLV_ADM *dial, TLV_ADM *, TLV_ADM *, int *, int *, int, void *) {
  g_filingBuf = dial;
}
int filingIp(void *) {
  answer(g_filingBuf, "rc", "0");
  if (itemOf(g_filingBuf, "sf") == "retr") {
    g_retrieved.push_back(itemOf(g_filingBuf, "do"));
    answer(g_filingBuf, "dp", g_docDir + "/" + itemOf(g_filingBuf, "do"));
  }
  return 0;
}
int filingState(void *) { return 0; }
void filingDelete(void *) {}

class DmiTextInsert : public DmiTextSection {
 protected:
  void SetUp() override {
    DmiTextSection::SetUp();
    if (HasFatalFailure()) return;
    bridge_.basNewSubr = filingNew;
    bridge_.basFillPb = filingFill;
    bridge_.basIp = filingIp;
    bridge_.basState = filingState;
    bridge_.basDeleteSubr = filingDelete;
    comSetRtBridge(&bridge_);
    g_retrieved.clear();
    const char *run = std::getenv("VEQ_RUNDIR");
    g_docDir = std::string(run != nullptr ? run : "/tmp");
    prefix_ = "t" + std::to_string(getpid() % 100000) + "-";  // document names hold 12 characters
  }
  void TearDown() override {
    for (const std::string &f : files_) std::remove(f.c_str());
    DmiTextSection::TearDown();
  }
  // Writes a stored document (the value of its item 0xB458) of text
  // records, each with its text unit, as the file of document name.
  void store(const std::string &name, const std::vector<std::string> &units) {
    TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    ASSERT_NE(buf, nullptr);
    TLV_ADM *doc = tlv_loa(buf, 0xB458, nullptr, nullptr);
    for (const char *g : {"dd", "do"}) {
      TLV_ADM *h = tlv_loa(doc, TLV_NAMEDCONS, g, nullptr);
      if (std::strcmp(g, "dd") == 0) tlv_witem(h, TLV_TEXT, "dd", 3, "do");
      tlv_lcl(h);
    }
    for (const std::string &u : units) {
      TLV_ADM *rec = tlv_loa(doc, static_cast<uint16_t>(0xD401 + SSM_TEXT), nullptr, nullptr);
      TLV_ADM *d = tlv_loa(rec, TLV_NAMEDCONS, "d", nullptr);
      tlv_lcl(d);
      tlv_witem(rec, TLV_TEXT, "tu", static_cast<int32_t>(u.size() + 1), u.c_str());
      tlv_lcl(rec);
    }
    tlv_lcl(doc);
    TLV_ITEMREF *r = tlv_sitem(buf, 0xB458, nullptr);
    ASSERT_NE(r, nullptr);
    const std::string file = g_docDir + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(r->value), r->item + tlv_length(r->item) - r->value);
    files_.push_back(file);
    tlv_close(buf);
  }
  std::string prefix_;
  std::vector<std::string> files_;
};

TEST_F(DmiTextInsert, ThreeStoredTextsWithoutAFourthReferenceAreInsertedInOrder) {
  dmitest::Attrs attrs{{"in", "no"}};
  for (int n = 1; n <= 3; ++n) {
    const std::string k = std::to_string(n), name = prefix_ + k;
    store(name, {"text" + k + "."});
    attrs.push_back({"dc" + k, "letters"});
    attrs.push_back({"dd" + k, "2026"});
    attrs.push_back({"df" + k, "june"});
    attrs.push_back({"dn" + k, name});
  }
  // A fourth reference lacking its cabinet ends the list.
  attrs.push_back({"dd4", "2026"});
  attrs.push_back({"df4", "june"});
  attrs.push_back({"dn4", prefix_ + "4"});
  runModel({dmitest::Step("t", 1, 8, attrs)});
  EXPECT_EQ(g_retrieved, (std::vector<std::string>{prefix_ + "1", prefix_ + "2", prefix_ + "3"}));
  EXPECT_EQ(pageTexts(), std::vector<std::string>{"text1.text2.text3."});
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiTextInsert, AStoredDocumentOfSeveralSectionsGoesInBehindASplitAtTheCursor) {
  tlv_witem(dial_, TLV_TEXT, "letter", 0, "Dear customer");
  runModel({dmitest::Step("t", 1, 8, {{"li", "dial.letter"}, {"in", "up"}, {"va", "va"}})});
  ASSERT_EQ(pageTexts(), std::vector<std::string>{"Dear customer"});
  store(prefix_ + "d", {"first", "second"});
  ASSERT_EQ(dmi_filing(dd()), 0);
  // The document the handler retrieved lies in its level.
  TLV_ADM *level = srh_level();
  ASSERT_NE(level, nullptr);
  {
    std::ifstream in(g_docDir + "/" + prefix_ + "d", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tlv_witem(level, 0xB458, nullptr, static_cast<int32_t>(bytes.size()), bytes.data());
  }
  hoi_pbput16(main_, HOI_CUR_ROW, 1);
  hoi_pbput16(main_, HOI_CUR_COL, 6);
  EXPECT_EQ(dmi_itd(dd()), 0);
  const std::vector<std::string> texts = pageTexts();
  ASSERT_EQ(texts.size(), 4u) << "the two parts of the split and the two stored sections: " << ::testing::PrintToString(texts) << ::testing::PrintToString(g_log);
  EXPECT_EQ(texts.front(), "Dear ");
  EXPECT_EQ(texts.back(), "customer");
}

}  // namespace tsecttest
