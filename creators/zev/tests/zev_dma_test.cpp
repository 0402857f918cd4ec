// The step attribute dialogue and the dialogues behind its forms against
// the runtime double, and the texts they fold, split and join.
#include <cstring>

#include "veq/hoi_serv.h"
#include "zev_fixture.h"

namespace zev_test {

// ---- texts ------------------------------------------------------------

TEST(ZevDmaText, FoldsLongLinesAndKeepsAFinalBackslash) {
  const std::string p100(100, 'x');
  const std::string folded = dma::fold(p100);
  EXPECT_EQ(folded, std::string(76, 'x') + "\\\n" + std::string(24, 'x'));
  EXPECT_EQ(dma::unfold(folded), p100);
  EXPECT_EQ(dma::fold(std::string(78, 'y')), std::string(78, 'y'));  // 78 stays one line
  // A path ending in a backslash reads back whole, not joined with the next.
  EXPECT_EQ(dma::textList(dma::listText("C:\\TEMP\\,next")), "C:\\TEMP\\,next");
  EXPECT_EQ(dma::textLines(dma::linesText({"a\\", "b"})), (std::vector<std::string>{"a\\", "b"}));
  EXPECT_EQ(dma::listText("x,y"), "x\ny");
  EXPECT_EQ(dma::textList("x\ny"), "x,y");
  EXPECT_EQ(dma::textList("a b\n\n c \n"), "a,b,c");
  EXPECT_EQ(dma::textLines("p\n\nq\n"), (std::vector<std::string>{"p", "q"}));
  const std::string longList = std::string(3000, 'z') + ",w";
  EXPECT_EQ(dma::textList(dma::listText(longList)), longList);  // longer than the editor's 2,047: kept whole
}

TEST(ZevDmaText, EnvironmentListsSplitAtTheLastEqualSign) {
  using F = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char *list;
    F fields;
  };
  const Case cases[] = {
      {"A=1,B=,Q", {{"E1", "A"}, {"e1", "1"}, {"E2", "B"}, {"e2", ""}}},
      {"X=Y=Z", {{"E1", "X=Y"}, {"e1", "Z"}}},
      {"=1,K=v", {{"E2", "K"}, {"e2", "v"}}},
      {"A=1,B=", {{"E1", "A"}, {"e1", "1"}, {"E2", "B"}}},
      {"", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(dma::envFields(c.list), c.fields) << c.list;
  std::map<std::string, std::string> m;
  for (const auto &[k, v] : dma::envFields("A=1,B=,Q")) m[k] = v;
  EXPECT_EQ(dma::envJoin(m), "A=1,B=");
  // Elements behind the 100th give no fields.
  std::string many;
  for (int i = 1; i <= 120; ++i) many += (i > 1 ? "," : "") + std::string("N") + std::to_string(i) + "=v";
  EXPECT_EQ(dma::envFields(many).size(), 200u);
  // A list longer than the 2,050 characters the form builds is kept whole.
  const std::string longList = "A=" + std::string(3000, 'v') + ",B=2";
  m.clear();
  for (const auto &[k, v] : dma::envFields(longList)) m[k] = v;
  EXPECT_EQ(dma::envJoin(m), longList);
}

TEST(ZevDmaText, UpperCaseOfDisplayKeys) {
  char out[16];
  const char rmfi[] = "rmfi";
  EXPECT_EQ(dma_toup(rmfi, out), rmfi + 5);
  EXPECT_STREQ(out, "RMFI");
  const char src[] = "a\xE4z";
  const char *behind = dma_toup(src, out);
  EXPECT_EQ(behind, src + 4);
  EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xC4);
  EXPECT_STREQ(out, "A\xC4Z");
  EXPECT_EQ(dma::displayKey("ro"), "RMFI");
  EXPECT_EQ(dma::displayKey("dlsd"), "DS");
}

// ---- dialogues ----------------------------------------------------------

class ZevDma : public ZevTest {
 protected:
  void SetUp() override {
    ZevTest::SetUp();
    for (const char *t : {"SDTITLE", "EDTITLE", "EXETITLE", "EXPTITLE", "EXSTITLE", "RLNTITLE", "RLRTITLE", "STXTITLE",
                          "EPPTITLE", "EEVTITLE", "HOKTITLE", "HCBTITLE", "HRMTITLE", "TSTITLE", "PSTITLE"}) {
      d_.customs["DMCTTL"][t] = t;
    }
    d_.customs["DMCMSG"]["WRN07STNO"] = "Delete the standard texts?";
    d_.customs["DMCMSG"]["WRN09EXNO"] = "Replace the exit?";
    d_.customs["DMCMSG"]["WRN13HKNO"] = "Replace the hook?";
    start();
    zev_modified = 0;
  }
  // A step of a type with "d" items.
  DMM_STEP *stepWith(int type, std::initializer_list<std::pair<const char *, const char *>> items) {
    DMM_CHAIN *c = chain(0, "m");
    DMM_STEP *s = step(c, type, 1, "s");
    for (const auto &[k, v] : items) setAttr(s, k, v);
    return s;
  }
  std::map<std::string, std::string> dItems(DMM_STEP *s) {
    std::map<std::string, std::string> out;
    TLV_ITEMREF *d = tlv_sitem(s->attr, TLV_BYTES, "d");
    TLV_ADM *dl = tlv_low(s->attr, tlv_typeGet(d->item), "d", nullptr);
    for (const char *n : {"ob", "dm", "ex", "pn", "ho", "bu", "ma", "dc1", "xx", "p1", "p2", "#p1"}) {
      if (tlv_sitem(dl, TLV_BYTES, n) != nullptr) out[n] = zev::text(dl, n);
    }
    tlv_lcl(dl);
    return out;
  }
  // The field the cursor stands on at every input.
  void cursor(const char *field) {
    d_.hook = [field](uint16_t mainFun, uint32_t subFun, KOZ_PB *pb) {
      if (mainFun == 4 && subFun == 0x4000) koz_puts(pb, HOI_CF_ID, HOI_CF_ID_SIZE, field);
      return -1;
    };
  }
  DMA_RESULT run(int mode, DMM_STEP *s) { return dma_main(mode, "zev.koz", s->attr, &s->undef); }
  std::vector<std::string> attached() const {
    std::vector<std::string> out;
    for (const auto &r : d_.of(0x4007, 1)) out.push_back(r.sec);
    return out;
  }
  int modifiedWrites() const {
    int n = 0;
    for (const auto &r : d_.of(0x4805)) n += r.items.count("object_modified") != 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto &r : d_.of(0x1004)) out.push_back(r.text.c_str());
    return out;
  }
};

TEST_F(ZevDma, ModeAndTypeChooseTheShortOrTheFullForm) {
  struct Case {
    int type, mode;
    const char *form;
    bool softKeys;
  };
  for (const Case &c : {Case{0, 1, "SDIATS", true}, Case{7, 1, "DATATS", true}, Case{8, 1, "TXTATS", true},
                        Case{9, 1, "PRSATS", true}, Case{7, 2, "DATATT", false}, Case{1, 1, "EDIATT", false},
                        Case{10, 1, "EXEATT", false}, Case{0, 2, "SDIATT", false}}) {
    DMM_STEP *s = stepWith(c.type, {});
    key(3, 24);
    const DMA_RESULT r = run(c.mode, s);
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(attached().size(), 1u);
    EXPECT_EQ(attached()[0], c.form) << c.type << " mode " << c.mode;
    EXPECT_EQ(d_.count(0x3805, 3), c.softKeys ? 1 : 0);
    EXPECT_EQ(d_.count(0x3805, 0x100), c.softKeys ? 1 : 0);
    TearDown();
    SetUp();
  }
}

TEST_F(ZevDma, TheFullFormKeepsWhatWasTypedAndAcceptingStoresIt) {
  DMM_STEP *s = stepWith(7, {{"ob", "OLD"}});
  s->undef = 1;
  d_.sectionInput["ob"] = "ACCOUNT";
  key(29, 1);
  key(8, 5);
  const DMA_RESULT r = run(1, s);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.keyType, 8);
  EXPECT_EQ(r.keyValue, 5);
  EXPECT_EQ(attached(), (std::vector<std::string>{"DATATS", "DATATT"}));
  // The full form was filled with the typed value.
  std::string filled;
  for (const auto &q : d_.of(5, 0x1000)) {
    if (q.items.count("ob") != 0) filled = q.items.at("ob");
  }
  EXPECT_EQ(filled, "ACCOUNT");
  EXPECT_EQ(dItems(s)["ob"], "ACCOUNT");
  EXPECT_EQ(s->undef, 0);
  EXPECT_EQ(zev_modified, 1);
  EXPECT_EQ(modifiedWrites(), 1);
  // A second accepted dialogue does not write the mark again.
  key(8, 5);
  EXPECT_EQ(run(2, s).rc, 0);
  EXPECT_EQ(modifiedWrites(), 1);
}

TEST_F(ZevDma, CancelAndErrorsLeaveTheStepAsItWas) {
  DMM_STEP *s = stepWith(7, {{"ob", "OLD"}});
  d_.sectionInput["ob"] = "TYPED";
  key(3, 24);
  DMA_RESULT r = run(2, s);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.keyType, 3);
  EXPECT_EQ(dItems(s)["ob"], "OLD");
  EXPECT_EQ(modifiedWrites(), 0);
  // Ending results pass unchanged: a signal (rc 4, ext_rc 5) and 8/15.
  cre::Key sig{8, 5, 4};
  sig.extRc = 5;
  d_.keys.push_back(sig);
  r = run(2, s);
  EXPECT_EQ(r.rc, 4);
  EXPECT_EQ(r.extRc, 5);
  key(8, 15);
  r = run(2, s);
  EXPECT_EQ(r.keyType, 8);
  EXPECT_EQ(r.keyValue, 15);
  EXPECT_EQ(dItems(s)["ob"], "OLD");
  // A step without "d" is refused.
  TLV_ADM *bare = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  int32_t undef = 1;
  EXPECT_EQ(dma_main(1, "zev.koz", bare, &undef).rc, 51);
  tlv_close(bare);
}

TEST_F(ZevDma, ResetFillsTheFormAgainFromTheWorkingCopy) {
  DMM_STEP *s = stepWith(7, {{"ob", "OLD"}});
  d_.sectionInput["ob"] = "TYPED";
  key(8, 9);
  key(3, 24);
  run(2, s);
  // Filled twice, each time with the working copy's value.
  const auto sends = d_.of(5, 0x1000);
  int filled = 0;
  for (const auto &q : sends) filled += q.items.count("ob") != 0 && q.items.at("ob") == "OLD" ? 1 : 0;
  EXPECT_EQ(filled, 2);
  EXPECT_EQ(d_.count(5, 0x4001), 2);
}

TEST_F(ZevDma, ChoiceButtonsOpenTheirRowOrAskFirst) {
  // No "ex" yet: the exit detail form opens without a warning.
  DMM_STEP *s = stepWith(10, {});
  cursor("exkind");
  d_.buffers["dial"]["EX"] = "Program exit";
  d_.sectionInput["ex"] = "ex";
  key(29, 3);
  key(8, 5);  // the detail form
  key(8, 5);  // the attribute form
  EXPECT_EQ(run(2, s).rc, 0);
  EXPECT_EQ(attached(), (std::vector<std::string>{"EXEATT", "EXPATT"}));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(dItems(s)["ex"], "ex");
  // Another value: the warning; "no" keeps the working copy, nothing opens.
  TearDown();
  SetUp();
  s = stepWith(10, {{"ex", "si"}, {"pn", "PROG"}});
  cursor("exkind");
  key(29, 3);
  key(8, 7);  // no
  key(8, 5);
  EXPECT_EQ(run(2, s).rc, 0);
  EXPECT_EQ(attached(), (std::vector<std::string>{"EXEATT"}));
  EXPECT_EQ(messages(), (std::vector<std::string>{"Replace the exit?"}));
  EXPECT_EQ(dItems(s)["ex"], "si");
  EXPECT_EQ(dItems(s)["pn"], "PROG");
  // Row 22 opens nothing.
  TearDown();
  SetUp();
  s = stepWith(21, {});
  cursor("hokind");
  key(29, 22);
  key(8, 5);
  EXPECT_EQ(run(2, s).rc, 0);
  EXPECT_EQ(attached(), (std::vector<std::string>{"HOKATT"}));
}

TEST_F(ZevDma, DeletingTheStandardTextsAsksFirst) {
  DMM_STEP *s = stepWith(1, {{"dc1", "text one"}});
  d_.buffers["dial"]["YES"] = "yes";
  cursor("stdtxt");
  key(28, 2);
  key(8, 7);  // no
  key(8, 5);
  EXPECT_EQ(run(2, s).rc, 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Delete the standard texts?"}));
  EXPECT_EQ(dItems(s)["dc1"], "text one");
  EXPECT_EQ(d_.buffers["section"]["stdtxt"], "yes");
}

TEST_F(ZevDma, TheRulerResetsOnlyWithItsMarginItem) {
  for (bool ma : {true, false}) {
    DMM_STEP *s = ma ? stepWith(11, {{"ma", "5"}}) : stepWith(11, {});
    key(8, 9);
    key(3, 24);
    EXPECT_EQ(run(2, s).rc, 0);
    const auto sends = d_.of(0x0405);
    ASSERT_FALSE(sends.empty());
    EXPECT_EQ(sends[0].subFun, ma ? 0u : 8u);
    EXPECT_EQ(sends.size(), ma ? 2u : 1u);
    TearDown();
    SetUp();
  }
}

// The source editor's input: the text the developer leaves and the key.
class ZevSource : public ZevDma {
 protected:
  void edit(const std::string &text, int rc = 0, int kt = 8, int kv = 5) {
    d_.hook = [this, text, rc, kt, kv](uint16_t mainFun, uint32_t, KOZ_PB *pb) {
      if (mainFun == 0x0105) shownText = d_.requests.empty() ? "" : d_.requests.back().text;
      if (mainFun != 0x0104) return -1;
      KOZ_PB *p = pb;
      hoi_sr(3, 0x80, &p, text.c_str(), int(0xC715), int(text.size()));
      pb->bytes[HOI_KEY_TYPE] = uint8_t(kt);
      pb->bytes[HOI_KEY_VAL] = uint8_t(kv);
      return rc;
    };
  }
  TLV_ADM *copy(std::initializer_list<std::pair<const char *, const char *>> items) {
    wc_ = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
    for (const auto &[k, v] : items) tlv_witem(wc_, TLV_TEXT, k, 0, v);
    return wc_;
  }
  void TearDown() override {
    if (wc_ != nullptr) tlv_close(wc_);
    wc_ = nullptr;
    ZevDma::TearDown();
  }
  std::string shown() const {
    for (const auto &r : d_.requests) {
      if (r.mainFun == 0x0105) return r.text;
    }
    return {};
  }
  TLV_ADM *wc_ = nullptr;
  std::string shownText;
};

TEST_F(ZevSource, ParametersShowAsLinesAndStoreBack) {
  TLV_ADM *wc = copy({{"p1", "first"}, {"p2", "second"}, {"#p1", "ARGS"}});
  edit("one\n\ntwo\n" + std::string(76, 'q') + "\\\n" + std::string(24, 'q'));
  EXPECT_EQ(dma_psrc(wc, 10, 17).rc, 0);
  EXPECT_EQ(shown(), "first\nsecond");
  EXPECT_EQ(zev::text(wc, "p1"), "one");
  EXPECT_EQ(zev::text(wc, "p2"), "two");
  EXPECT_EQ(zev::text(wc, "p3"), std::string(100, 'q'));
  EXPECT_EQ(tlv_sitem(wc, TLV_BYTES, "#p1"), nullptr);
  // The edit menus went to the text state and back.
  EXPECT_EQ(d_.buffers["dial"]["insline"], "28/1");
  EXPECT_EQ(d_.buffers["skey"]["edit1"], "_~Insert line\\tCtrl+I");
  EXPECT_EQ(d_.count(0x3805, 0x1000003), 2);
}

TEST_F(ZevSource, AnEmptiedSectionRemovesTheSourceAndItsForm) {
  TLV_ADM *wc = copy({{"p1", "a"}, {"p2", "b"}, {"#p1", "ARGS"}, {"pn", "PROG"}});
  edit("", 11);
  EXPECT_EQ(dma_psrc(wc, 10, 17).rc, 0);
  for (const char *gone : {"p1", "p2", "#p1"}) EXPECT_EQ(tlv_sitem(wc, TLV_BYTES, gone), nullptr) << gone;
  EXPECT_EQ(zev::text(wc, "pn"), "PROG");
}

TEST_F(ZevSource, AHookListShowsOneElementPerLineAndStoresBlanksAsSeparators) {
  TLV_ADM *wc = copy({{"ho", "cb"}, {"bu", "x,y"}});
  edit("a b\nC:\\TEMP\\\\\n\nz");
  EXPECT_EQ(dma_psrc(wc, 21, 6).rc, 0);
  EXPECT_EQ(shown(), "x\ny");
  EXPECT_EQ(zev::text(wc, "bu"), "a,b,C:\\TEMP\\,z");
  EXPECT_EQ(zev::text(wc, "ho"), "cb");
  EXPECT_EQ(d_.buffers["ffhelp"]["value"], "cb");
}

TEST_F(ZevSource, CancelledDialoguesLeaveTheCallersCopy) {
  TLV_ADM *wc = copy({{"p1", "keep"}, {"ev", "A=1"}});
  edit("changed", 0, 3, 24);
  DMA_RESULT r = dma_psrc(wc, 10, 17);
  EXPECT_EQ(r.rc, 3);
  EXPECT_EQ(zev::text(wc, "p1"), "keep");
  d_.hook = nullptr;
  key(3, 24);
  EXPECT_EQ(dma_dsrc(wc, 10, 3).rc, 0);
  EXPECT_EQ(zev::text(wc, "p1"), "keep");
  // The environment form: picked from "dmcenv.koz" as "#ev" names it.
  tlv_witem(wc, TLV_TEXT, "#ev", 0, "ENVFORM");
  key(3, 24);
  r = dma_opta(wc, 2, 0, 0);
  EXPECT_EQ(r.rc, 3);
  EXPECT_EQ(zev::text(wc, "ev"), "A=1");
  EXPECT_EQ(attached().back(), "ENVFORM");
}

TEST_F(ZevSource, EndingResultsFromInnerDialoguesPassEveryLevel) {
  // From the exit's detail form (28/20 on the execute step's form): 8/15
  // there, and a signal (rc 4, ext_rc 5) in the parameter editor behind it.
  struct Case {
    std::vector<cre::Key> keys;
    int rc, extRc, kt, kv;
  };
  const Case cases[] = {
      {{{28, 20}, {8, 15}}, 0, 0, 8, 15},
      {{{28, 20}, {28, 20}}, 4, 5, 8, 5},
  };
  for (const Case &c : cases) {
    DMM_STEP *s = stepWith(10, {{"ex", "ex"}, {"pn", "OLD"}, {"p1", "a"}});
    d_.hook = [](uint16_t mainFun, uint32_t subFun, KOZ_PB *pb) {
      if (mainFun == 4 && subFun == 0x4000) koz_puts(pb, HOI_CF_ID, HOI_CF_ID_SIZE, "p1inp");
      if (mainFun != 0x0104) return -1;
      pb->bytes[HOI_KEY_TYPE] = 8;
      pb->bytes[HOI_KEY_VAL] = 5;
      koz_put32(pb, HOI_EXT_RC, 5);
      return 4;
    };
    d_.sectionInput["pn"] = "TYPED";
    for (const cre::Key &k : c.keys) d_.keys.push_back(k);
    const DMA_RESULT r = run(2, s);
    EXPECT_EQ(r.rc, c.rc) << c.keys.size();
    EXPECT_EQ(r.extRc, c.extRc);
    if (c.rc == 0) {
      EXPECT_EQ(r.keyType, c.kt);
      EXPECT_EQ(r.keyValue, c.kv);
    }
    EXPECT_EQ(attached(), (std::vector<std::string>{"EXEATT", "EXPATT"}));
    EXPECT_EQ(dItems(s)["pn"], "OLD");
    EXPECT_EQ(dItems(s)["p1"], "a");
    TearDown();
    SetUp();
  }
}

TEST_F(ZevSource, AnotherHookKindInADetailFormAsksAndNoKeepsEverything) {
  TLV_ADM *wc = copy({{"ho", "rmfi"}, {"fi", "f1"}, {"pn", "P"}});
  key(29, 6);  // the hook kind "cb" with its buffer list
  key(8, 7);   // no
  key(8, 5);
  EXPECT_EQ(dma_dsrc(wc, 21, 8).rc, 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Replace the hook?"}));
  EXPECT_EQ(d_.count(0x4007, 0x101), 0) << "no source editor opened";
  EXPECT_EQ(zev::text(wc, "ho"), "rmfi");
  EXPECT_EQ(zev::text(wc, "fi"), "f1");
  EXPECT_EQ(zev::text(wc, "pn"), "P");
}

TEST_F(ZevSource, TheEnvironmentFormSplitsAndJoinsTheList) {
  TLV_ADM *wc = copy({{"ev", "A=1,B=,Q"}, {"#ev", "ENVFORM"}});
  d_.sectionInput["E3"] = "C";
  d_.sectionInput["e3"] = "3 4";
  key(8, 5);
  const int opened = d_.count(0x8002, 1), closed = d_.count(0x8003, 0x4000);
  EXPECT_EQ(dma_opta(wc, 2, 0, 0).rc, 0);
  // The form comes from a dialogue of its own on the forms' object file,
  // closed with the form (the runtime takes a dialogue's file when it opens).
  EXPECT_EQ(d_.count(0x8002, 1), opened + 1);
  EXPECT_EQ(d_.count(0x8003, 0x4000), closed + 1);
  const auto sent = d_.of(5, 0x1000).front().items;
  EXPECT_EQ(sent, (std::map<std::string, std::string>{{"E1", "A"}, {"e1", "1"}, {"E2", "B"}, {"e2", ""}}));
  EXPECT_EQ(zev::text(wc, "ev"), "A=1,B=,C=3 4");
  EXPECT_EQ(zev::text(wc, "#ev"), "ENVFORM");
}

}  // namespace zev_test
