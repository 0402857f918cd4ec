// The document function step (type 18) with the document filing handler,
// whose subroutine "VEQDOC.filing" is a stand-in of the test reached
// through the runtime bridge: it sees each request in "veqdoc" and answers
// there. Save, delete and open; the filing failures as the step's result
// 81 with the extended result and "!doc".
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "dmi_fixture.h"
#include "dmi_ruler_rec.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"
#include "veq/srh.h"
#include "veq/vth_key.h"

namespace {

using dmitest::Model;

std::function<int(TLV_ADM *)> g_filing;  // the subroutine: its end state (0 normal)
std::vector<std::string> g_requests;       // "mf/sf/ca/dr/fo/do" of each request
int g_fnToken = 0, g_fnState = 0;
TLV_ADM *g_fnDial = nullptr;

std::string itemOf(TLV_ADM *h, const char *name) {
  char text[256] = {};
  return tlv_ritem(h, TLV_BYTES, name, sizeof text - 1, text) > 0 ? std::string(text) : std::string("-");
}

void *fnNewSubr(const char *) { return &g_fnToken; }
void fnFillPb(void *, const char *, TLV_ADM *dial, TLV_ADM *, TLV_ADM *, int *, int *, int, void *) { g_fnDial = dial; }
int fnIp(void *) {
  TLV_ADM *d = g_fnDial;
  g_requests.push_back(itemOf(d, "mf") + "/" + itemOf(d, "sf") + "/" + itemOf(d, "ca") + "/" + itemOf(d, "dr") + "/" +
                       itemOf(d, "fo") + "/" + itemOf(d, "do"));
  g_fnState = g_filing ? g_filing(d) : 0;
  return 0;
}
int fnState(void *) { return g_fnState; }
void fnDelete(void *) {}

void answer(TLV_ADM *d, const char *name, const std::string &v) {
  tlv_witem(d, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

class DmiFunction : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    bridge_.basNewSubr = fnNewSubr;
    bridge_.basFillPb = fnFillPb;
    bridge_.basIp = fnIp;
    bridge_.basState = fnState;
    bridge_.basDeleteSubr = fnDelete;
    comSetRtBridge(&bridge_);
    g_requests.clear();
    g_filing = [](TLV_ADM *d) {
      answer(d, "rc", "0");
      return 0;
    };
    openModelDialogue();
  }
  void TearDown() override {
    g_filing = nullptr;
    DmiTest::TearDown();
  }
  // A function step with the attributes, the document reference 1 and a
  // step after it.
  void functionModel(dmitest::Attrs attrs, bool reference = true) {
    if (reference) {
      attrs.push_back({"dc1", "loans"});
      attrs.push_back({"dd1", "2026"});
      attrs.push_back({"df1", "march"});
      attrs.push_back({"dn1", "%dial.docname"});
    }
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"fn", 1, 18, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    ASSERT_EQ(attachModel("main"), 0);
    tlv_witem(dial_, TLV_TEXT, "docname", 0, "contract-7");
  }
  std::string lastRequest() { return g_requests.empty() ? "(none)" : g_requests.back(); }
};

TEST_F(DmiFunction, AMissingOrUnknownFunctionDoesNothing) {
  for (const char *fu : {"", "zz"}) {
    g_requests.clear();
    dmitest::Attrs a;
    if (*fu != '\0') a.push_back({"fu", fu});
    functionModel(a);
    EXPECT_EQ(run(), 4) << fu;
    EXPECT_EQ(dialItem("after"), "ran") << fu;
    EXPECT_TRUE(g_requests.empty()) << fu;
  }
}

TEST_F(DmiFunction, SaveStoresByTheReferenceAutomaticPathsForce) {
  for (const auto &[pc, sf] : {std::pair{"", "store"}, std::pair{"au", "force"}}) {
    dmitest::Attrs a{{"fu", "sr"}};
    if (*pc != '\0') a.push_back({"pc", pc});
    functionModel(a);
    state()->viewAllowed = 1;
    // No document was packed: the store finds no document item, 95, and
    // the step reports 81 with the document's name.
    EXPECT_EQ(run(), 81) << pc;
    EXPECT_EQ(lastRequest(), std::string("cont/") + sf + "/loans/2026/march/contract-7") << pc;
    EXPECT_EQ(curr("!doc"), "contract-7");
  }
}

TEST_F(DmiFunction, SavingWhereViewingIsNotAllowedGives95As81) {
  functionModel({{"fu", "sr"}});
  state()->viewAllowed = 0;
  EXPECT_EQ(run(), 81);
  EXPECT_EQ(extRc(), 0u);
  EXPECT_TRUE(g_requests.empty()) << "nothing saved";
}

TEST_F(DmiFunction, FilingFailuresBecome81WithTheirExtendedResult) {
  struct Case {
    const char *rc;  // the subroutine's answer to the delete
    int result;
    uint32_t ext;
  };
  const Case cases[] = {{"1", 81, 16}, {"2", 81, 23}, {"11", 81, 5}, {"0", 0, 0}, {"37", 37, 0}};
  for (const Case &c : cases) {
    functionModel({{"fu", "dl"}});
    const std::string rc = c.rc;
    g_filing = [rc](TLV_ADM *d) {
      if (itemOf(d, "mf") == "cont") {
        answer(d, "rc", rc);
        answer(d, "xc", "5");
      } else {
        answer(d, "rc", "0");
      }
      return 0;
    };
    const int got = run();
    if (c.result == 0) {
      EXPECT_EQ(got, 4) << c.rc << ": the model went on to its end";
      EXPECT_EQ(dialItem("after"), "ran");
    } else {
      EXPECT_EQ(got, c.result) << c.rc;
    }
    if (c.result == 81) {
      EXPECT_EQ(extRc(), c.ext) << c.rc;
      EXPECT_EQ(curr("!doc"), "contract-7") << c.rc;
    }
    EXPECT_EQ(lastRequest(), "cont/rem/loans/2026/march/contract-7") << c.rc;
  }
}

TEST_F(DmiFunction, TheFilingBlockStartsWithTheNamesKeptInCurr) {
  TLV_ADM *c = hoi_cddr()->curr;
  ASSERT_NE(c, nullptr);
  tlv_witem(c, TLV_TEXT, "bname", 0, "bank");
  tlv_witem(c, TLV_TEXT, "dname", 0, "a-name-longer-than-its-field");
  functionModel({{"fu", "dl"}, {"dc1", "loans"}}, false);
  EXPECT_EQ(run(), 81) << "the reference is incomplete";
  ASSERT_NE(dmi_global->filing, nullptr);
  char text[16] = {};
  srh_text(dmi_global->filing, SRH_DB, text, sizeof text);
  EXPECT_STREQ(text, "bank");
  srh_text(dmi_global->filing, SRH_DO, text, sizeof text);
  EXPECT_STREQ(text, "a-name-longe") << "cut to the field";
  EXPECT_EQ(curr("!doc"), "a-name-longe");
}

TEST_F(DmiFunction, AReferenceWithAPartMissingGives81) {
  functionModel({{"fu", "dl"}, {"dc1", "loans"}}, false);
  EXPECT_EQ(run(), 81);
  EXPECT_EQ(lastRequest(), "init/none////") << "the handler started, nothing deleted";
}

TEST_F(DmiFunction, OpenWithoutAFormLeavesTheInterpreterInCommandMode) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string file = std::string(run != nullptr ? run : "/tmp") + "/fndoc-" + std::to_string(getpid());
  {
    std::ofstream out(file, std::ios::binary);
    out << "stored";
  }
  g_filing = [file](TLV_ADM *d) {
    answer(d, "rc", "0");
    if (itemOf(d, "sf") == "retr") answer(d, "dp", file);
    return 0;
  };
  functionModel({{"fu", "rt"}});
  DmiTest::run();
  EXPECT_EQ(lastRequest(), "cont/retr/loans/2026/march/contract-7");
  // Command 28 in mode 'C' (whose command dialogues leave it again while
  // they are least forms).
  EXPECT_EQ(state()->cmd, 28);
  std::remove(file.c_str());
}

}  // namespace

namespace {

// The document input step (type 17) with the same stand-in filing
// subroutine: a document retrieved and inserted; one not found.
class DmiInput : public DmiFunction {
 protected:
  void inputModel(dmitest::Attrs attrs) {
    attrs.push_back({"dc1", "loans"});
    attrs.push_back({"dd1", "2026"});
    attrs.push_back({"df1", "march"});
    attrs.push_back({"dn1", "contract-9"});
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"in", 1, 17, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
  std::string docFile() {
    const char *run = std::getenv("VEQ_RUNDIR");
    return std::string(run != nullptr ? run : "/tmp") + "/indoc-" + std::to_string(getpid());
  }
  // A stored document as the filing handler writes it (the value of the
  // item 0xB458): a description, a buffer item, no sections.
  void writeDocument() {
    TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    ASSERT_NE(buf, nullptr);
    TLV_ADM *doc = tlv_loa(buf, 0xB458, nullptr, nullptr);
    for (const char *g : {"dd", "db", "do"}) {
      TLV_ADM *h = tlv_loa(doc, TLV_NAMEDCONS, g, nullptr);
      if (std::strcmp(g, "dd") == 0) tlv_witem(h, TLV_TEXT, "dd", 3, "do");
      if (std::strcmp(g, "db") == 0) tlv_witem(h, TLV_TEXT, "payee", 4, "Ann");
      tlv_lcl(h);
    }
    tlv_lcl(doc);
    TLV_ITEMREF *r = tlv_sitem(buf, 0xB458, nullptr);
    ASSERT_NE(r, nullptr);
    std::ofstream out(docFile(), std::ios::binary);
    out.write(reinterpret_cast<const char *>(r->value), r->item + tlv_length(r->item) - r->value);
    out.close();
    tlv_close(buf);
  }
  void serve(const std::string &rc, const std::string &file) {
    g_filing = [rc, file](TLV_ADM *d) {
      const bool retrieve = itemOf(d, "sf") == "retr";
      answer(d, "rc", retrieve ? rc : "0");
      if (retrieve) answer(d, "dp", file);
      return 0;
    };
  }
};

TEST_F(DmiInput, ADocumentNotFoundEndsTheStepWith81) {
  struct Case {
    const char *rc;
    uint32_t ext;
  };
  for (const Case &c : {Case{"2", 23}, Case{"1", 16}}) {
    serve(c.rc, docFile());
    inputModel({});
    EXPECT_EQ(run(), 81) << c.rc;
    EXPECT_EQ(extRc(), c.ext) << c.rc;
    EXPECT_EQ(curr("!doc"), "contract-9") << c.rc;
    EXPECT_EQ(lastRequest(), "cont/retr/loans/2026/march/contract-9") << c.rc;
  }
  // The file the subroutine names is missing: the handler's own 2.
  serve("0", docFile() + "-absent");
  inputModel({});
  EXPECT_EQ(run(), 81);
  EXPECT_EQ(extRc(), 23u);
}

TEST_F(DmiInput, ARetrievedDocumentIsInsertedAndTheModelGoesOn) {
  writeDocument();
  serve("0", docFile());
  inputModel({{"in", "no"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_EQ(dialItem("payee"), "Ann") << "the document's buffer items the dialogue lacked";
  std::remove(docFile().c_str());
}

TEST_F(DmiInput, AlwaysUpdateHandsTheDialogueToTheOperator) {
  writeDocument();
  serve("0", docFile());
  inputModel({{"in", "al"}});
  run();
  EXPECT_EQ(dialItem("after"), "(none)") << "the step waits for the operator's update";
  DMI_FRAME *f = dmi::newest(state());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->type, 17);
  EXPECT_EQ(f->phase, DMI_PH_CONT);
  EXPECT_EQ(f->status, 2);
  std::remove(docFile().c_str());
}

TEST_F(DmiInput, AFileThatHoldsNoDocumentGives27) {
  {
    std::ofstream out(docFile(), std::ios::binary);
    out << "stored";
  }
  serve("0", docFile());
  inputModel({});
  EXPECT_EQ(run(), 27);
  EXPECT_EQ(dialItem("after"), "(none)");
  std::remove(docFile().c_str());
}

}  // namespace

namespace {

// Documents stored and restored: sections of recording editors in the
// plain-row, text and data rows, each packing its record (the attributes
// and its text as "tu") and noting what it unpacks.
std::map<const SSM_SD *, std::string> g_content;  // a section's text
std::vector<std::string> g_unpacked;              // "type:tu" of each unpack
std::set<std::string> g_goneObjects;              // data-section objects that no longer exist

int docNewsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  if (sd->type == SSM_DATA && g_goneObjects.count(sd->name) != 0) return 20;
  g_content[sd] = "";
  return 0;
}
int docDel(SSM_SD *sd) {
  g_content.erase(sd);
  return 0;
}
int docPded(SSM_SD *sd, TLV_ADM *buf) {
  TLV_ADM *rec = tlv_loa(buf, static_cast<uint16_t>(0xD401 + sd->type), nullptr, nullptr);
  if (rec == nullptr) return 51;
  TLV_ADM *d = tlv_loa(rec, TLV_NAMEDCONS, "d", nullptr);
  bool ok = d != nullptr && com_psattr(sd, d) == 0;
  if (ok && sd->type == SSM_DATA) ok = tlv_witem(d, TLV_TEXT, "ob", static_cast<int32_t>(std::strlen(sd->name) + 1), sd->name);
  if (d != nullptr && tlv_lcl(d) < 0) ok = false;
  const std::string &t = g_content[sd];
  if (ok) ok = tlv_witem(rec, TLV_TEXT, "tu", static_cast<int32_t>(t.size() + 1), t.c_str()) != nullptr;
  if (tlv_lcl(rec) < 0) ok = false;
  return ok ? 0 : 51;
}
int docUded(SSM_SD *sd, TLV_ADM *rec) {
  char tu[256] = {};
  tlv_ritem(rec, TLV_TEXT, "tu", sizeof tu - 1, tu);
  g_content[sd] = tu;
  g_unpacked.push_back(std::to_string(sd->type) + ":" + tu);
  return 0;
}

int rulerPded(SSM_SD *, TLV_ADM *d) {
  return tlv_witem(d, TLV_BYTES, "ma", 5, "1 60") != nullptr && tlv_witem(d, TLV_BYTES, "tp", 3, "10") != nullptr ? 0 : 51;
}
SSM_EOPS rulerOps() {
  SSM_EOPS ops = ssm_zeroedit;
  ops.pded = rulerPded;
  ops.send = dmitest::rulerSend;
  return ops;
}
const SSM_EOPS kRulerOps = rulerOps();
const SSM_EROW kRulerRow{&kRulerOps, 1, 1, 0, 0};

SSM_EOPS docOps() {
  SSM_EOPS ops = ssm_zeroedit;
  ops.newsec = docNewsec;
  ops.del = docDel;
  ops.pded = docPded;
  ops.uded = docUded;
  return ops;
}
const SSM_EOPS kDocOps = docOps();
const SSM_EROW kDocRow{&kDocOps, 1, 1, 0, 0};

class DmiDoc : public DmiFunction {
 protected:
  void SetUp() override {
    DmiFunction::SetUp();
    if (HasFatalFailure()) return;
    for (int t : {SSM_DATA, SSM_PLAIN, SSM_TEXT}) ssm_esetrow(t, &kDocRow);
    ssm_esetrow(SSM_RULER, &kRulerRow);
    dmitest::g_rulerSends.clear();
    g_content.clear();
    g_unpacked.clear();
    g_goneObjects.clear();
    functionModel({});
    ASSERT_EQ(dmi_filing(dd()), 0);
  }
  void TearDown() override {
    DmiFunction::TearDown();
    for (int t : {SSM_DATA, SSM_PLAIN, SSM_TEXT, SSM_RULER}) ssm_esetrow(t, nullptr);
    unsetenv("VEQ_OPT");
  }
  // A new form titled title, then sections "type:text" with "|" starting a
  // new page.
  void build(const std::string &title, const std::vector<std::string> &sections) {
    hoi_pbput16(main_, HOI_SEC_LEN, 20);
    hoi_pbput16(main_, HOI_SEC_WIDTH, 60);
    hoi_pbput16(main_, HOI_CUR_ROW, 3);
    hoi_pbput16(main_, HOI_CUR_COL, 5);
    TLV_ADM *level = hoi_fpbd(main_)->level;
    tlv_dall(level);
    tlv_wnid(level, 0xC714, static_cast<int32_t>(title.size() + 1), title.c_str());
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    for (const std::string &s : sections) {
      if (s == "|") {
        ASSERT_EQ(call(0x8002, 0x1000), 0);
        continue;
      }
      const int type = s[0] - '0';
      tlv_dall(level);
      if (type == SSM_RULER) {
        // "4:name": a ruler of that name governs the sections after it.
        std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
        hoi_pbput16(main_, HOI_SEC_WIDTH, 60);
        ASSERT_EQ(call(0x4007, 0x401), 0) << s;
        SSM_SD *r = ssm_sdsrch(dd(), hoi_pbu16(main_, HOI_SEC_SEQ_NO));
        ASSERT_NE(r, nullptr);
        TLV_ADM *infb = ssm_infb(r, 1);
        tlv_witem(infb, TLV_TEXT, "rs", static_cast<int32_t>(s.size() - 1), s.c_str() + 2);
        continue;
      }
      std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
      if (type == SSM_DATA) std::memcpy(main_->bytes + HOI_SEC, "PAYMENT", 7);
      hoi_pbput16(main_, HOI_SEC_LEN, 2);
      hoi_pbput16(main_, HOI_SEC_MLEN, 0);
      main_->bytes[HOI_SEC_PLACE] = SSM_BODY;
      main_->bytes[HOI_SEC_EXP] = 2;
      ASSERT_EQ(call(0x4007, static_cast<uint32_t>(type) << 8 | 1), 0) << s;
      g_content[ssm_sdsrch(dd(), hoi_pbu16(main_, HOI_SEC_SEQ_NO))] = s.substr(2);
    }
  }
  // The names of the document's top-level items, in order ("#d402" for an
  // unnamed record).
  std::vector<std::string> layout() {
    std::vector<std::string> out;
    TLV_ADM *doc = tlv_lor(srh_level(), 0xB458, nullptr, nullptr);
    if (doc == nullptr) return out;
    for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%04x", tlv_typeGet(r->item));
      out.push_back((tlv_typeGet(r->item) & TLV_T_FID) != 0 ? std::string(tlv_dataFid(r->item)) : std::string(hex));
    }
    tlv_close(doc);
    return out;
  }
  std::string group(const char *g, const char *name) {
    TLV_ADM *doc = tlv_lor(srh_level(), 0xB458, nullptr, nullptr);
    TLV_ADM *h = doc != nullptr ? tlv_lor(doc, TLV_NAMEDCONS, g, nullptr) : nullptr;
    const std::string v = h != nullptr ? text(h, name) : "(no group)";
    if (h != nullptr) tlv_close(h);
    if (doc != nullptr) tlv_close(doc);
    return v;
  }
  // Replaces the filing level's document by one built by fill.
  void putDocument(const std::function<void(TLV_ADM *)> &fill) {
    TLV_ADM *level = srh_level();
    while (tlv_ditem(level, 0xB458, nullptr) == 0) {
    }
    TLV_ADM *doc = tlv_loa(level, 0xB458, nullptr, nullptr);
    ASSERT_NE(doc, nullptr);
    fill(doc);
    ASSERT_GE(tlv_lcl(doc), 0);
  }
  static void grp(TLV_ADM *doc, const char *name, const std::vector<std::pair<std::string, std::string>> &items) {
    TLV_ADM *g = tlv_loa(doc, TLV_NAMEDCONS, name, nullptr);
    for (const auto &[n, v] : items) tlv_witem(g, TLV_TEXT, n.c_str(), static_cast<int32_t>(v.size() + 1), v.c_str());
    tlv_lcl(g);
  }
  static void record(TLV_ADM *doc, int type, const std::vector<std::pair<std::string, std::string>> &d,
                     const std::string &tu = "") {
    TLV_ADM *rec = tlv_loa(doc, static_cast<uint16_t>(0xD401 + type), nullptr, nullptr);
    grp(rec, "d", d);
    tlv_witem(rec, TLV_TEXT, "tu", static_cast<int32_t>(tu.size() + 1), tu.c_str());
    tlv_lcl(rec);
  }
  std::vector<std::string> sectionsOfPages() {
    std::vector<std::string> out;
    SSM_FD *fd = form();
    if (fd == nullptr) return out;
    for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd)) {
      if (!out.empty()) out.push_back("|");
      for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
        out.push_back(std::to_string(sd->type) + ":" + g_content[sd]);
    }
    return out;
  }
};

TEST_F(DmiDoc, TwoPagesStoreTwoRulerGroupsEachFollowedByItsSectionsAndComeBack) {
  tlv_witem(dial_, TLV_TEXT, "amount", 0, "120.50");
  state()->document = 1;
  build("Payment", {"1:head", "3:body text", "|", "1:second page"});
  ASSERT_EQ(dmi_pdoc(dd()), 0);
  EXPECT_EQ(layout(), (std::vector<std::string>{"dd", "db", "fb", "pl", "de", "do", "#d402", "#d404", "de", "do",
                                                "#d402"}));
  EXPECT_EQ(group("dd", "dd"), "do");
  EXPECT_EQ(group("dd", "ti"), "Payment");
  EXPECT_EQ(group("db", "amount"), "120.50");

  // The dialogue changes; the document brings back its form, sections and
  // buffer.
  tlv_ditem(dial_, TLV_BYTES, "amount");
  g_unpacked.clear();
  state()->document = 0;
  ASSERT_EQ(dmi_udoc(dd()), 0);
  ASSERT_NE(form(), nullptr);
  EXPECT_STREQ(form()->title, "Payment");
  EXPECT_EQ(sectionsOfPages(), (std::vector<std::string>{"1:head", "3:body text", "|", "1:second page"}));
  EXPECT_EQ(g_unpacked, (std::vector<std::string>{"1:head", "3:body text", "1:second page"}));
  EXPECT_EQ(dialItem("amount"), "120.50");
  EXPECT_EQ(state()->document, 1);
}

TEST_F(DmiDoc, TheFunctionStepFilesTheFormAndOpensItAgain) {
  const char *rundir = std::getenv("VEQ_RUNDIR");
  const std::string file = std::string(rundir != nullptr ? rundir : "/tmp") + "/filed-" + std::to_string(getpid());
  g_filing = [file](TLV_ADM *d) {
    answer(d, "rc", "0");
    answer(d, "dp", file);
    return 0;
  };
  functionModel({{"fu", "sr"}});
  build("Payment", {"1:payee Ann", "3:note"});
  state()->viewAllowed = 1;
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_EQ(lastRequest(), "cont/store/loans/2026/march/contract-7");
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(4, 3), std::string("dd\0", 3)) << "the description comes first";

  while (SSM_FD *fd = ssm_firstfd(dd())) ASSERT_EQ(ssm_fdkill(fd), 0);
  g_content.clear();
  functionModel({{"fu", "rt"}});
  vth_keybuf(nullptr, 12, 5);  // the operator goes on from view mode
  run();
  EXPECT_EQ(lastRequest(), "cont/retr/loans/2026/march/contract-7");
  EXPECT_EQ(g_unpacked, (std::vector<std::string>{"1:payee Ann", "3:note"}));
  EXPECT_EQ(vth_keybufCount(), 0) << "the document was shown in view mode, which took the key";
  std::remove(file.c_str());
}

// The rulers of each page with their sections: "R<name>" then the
// sections governed, "|" between pages.
std::vector<std::string> rulersOf(SSM_FD *fd) {
  std::vector<std::string> out;
  for (SSM_PD *pd = fd != nullptr ? ssm_firstpd(fd) : nullptr; pd != nullptr; pd = ssm_nextpd(pd)) {
    if (!out.empty()) out.push_back("|");
    for (SSM_SD *r = ssm_first(&pd->rulers); r != nullptr; r = ssm_next(r)) {
      char rs[16] = {};
      tlv_ritem(r->infb, TLV_BYTES, "rs", sizeof rs - 1, rs);
      std::string e = std::string("R") + rs + ":";
      for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
        if (sd->rul_no == r->seq_no) e += " " + g_content[sd];
      out.push_back(e);
    }
  }
  return out;
}

TEST_F(DmiDoc, RulersComeBackWithTheirSectionsOnTheirPages) {
  build("Ruled", {"4:wide", "1:a", "3:b", "|", "4:narrow", "1:c"});
  const std::vector<std::string> before = rulersOf(form());
  ASSERT_EQ(before, (std::vector<std::string>{"Rwide: a b", "|", "Rnarrow: c"}));
  ASSERT_EQ(dmi_pdoc(dd()), 0);
  EXPECT_EQ(layout(), (std::vector<std::string>{"dd", "db", "fb", "pl", "de", "do", "#d402", "#d404", "de", "do",
                                                "#d402"}));
  dmitest::g_rulerSends.clear();
  ASSERT_EQ(dmi_udoc(dd()), 0);
  EXPECT_EQ(rulersOf(form()), before);
  EXPECT_EQ(dmitest::g_rulerSends, (std::vector<std::string>{"0 1 60/10", "0 1 60/10"})) << "both settings: sub-function 0";
  EXPECT_TRUE(state()->rulerMap.empty());
}

TEST_F(DmiDoc, InsertingWithOptionOTakesThePagesRulerOfTheSameName) {
  for (const bool option : {false, true}) {
    if (option) setenv("VEQ_OPT", "o", 1);
    build("Here", {"4:wide", "1:mine"});
    putDocument([](TLV_ADM *doc) {
      grp(doc, "dd", {{"dd", "do"}});
      TLV_ADM *de = tlv_loa(doc, TLV_NAMEDCONS, "de", nullptr);
      TLV_ADM *rec = tlv_loa(de, 0xD405, nullptr, nullptr);
      grp(rec, "d", {{"rs", "wide"}, {"rx", "+7"}, {"rw", "+40"}});
      tlv_lcl(rec);
      tlv_lcl(de);
      grp(doc, "do", {});
      record(doc, SSM_PLAIN, {{"he", "+1"}, {"rx", "+7"}}, "theirs");
    });
    TLV_ADM *doc = tlv_lor(srh_level(), 0xB458, nullptr, nullptr);
    ASSERT_NE(doc, nullptr);
    dmitest::g_rulerSends.clear();
    EXPECT_EQ(dmi_idoc(dd(), doc, 4, 0, 1), 0) << option;
    tlv_close(doc);
    if (option) {
      // Inserted before the current section (the second part of a split).
      EXPECT_EQ(rulersOf(form()), (std::vector<std::string>{"Rwide: theirs mine"}));
      EXPECT_TRUE(dmitest::g_rulerSends.empty());
    } else {
      EXPECT_EQ(rulersOf(form()), (std::vector<std::string>{"Rwide: mine", "Rwide: theirs"}));
      EXPECT_EQ(dmitest::g_rulerSends, (std::vector<std::string>{"8"})) << "no \"ma\" and \"tp\" stored: 8";
    }
    while (SSM_FD *fd = ssm_firstfd(dd())) ASSERT_EQ(ssm_fdkill(fd), 0);
  }
}

TEST_F(DmiDoc, ARulerChosenInTheRulerDialogueGovernsTheChosenSections) {
  build("R", {"4:one", "1:a", "1:b", "4:two", "1:c", "1:d"});
  SSM_PD *pd = page();
  SSM_SD *one = ssm_first(&pd->rulers), *two = ssm_next(one);
  ASSERT_NE(two, nullptr);
  auto select = [&](const char *text) {
    for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
      if (g_content[sd] != text) continue;
      hoi_pbput16(main_, HOI_SEC_SEQ_NO, sd->seq_no);
      ASSERT_EQ(call(0x4007, 0x800), 0);
    }
  };
  struct Case {
    uint8_t choice;
    const char *current;
    bool toOne;  // else ruler two
    std::vector<std::string> after;
  } cases[] = {
      {50, "a", false, {"Rone: a b", "Rtwo: c d"}},  // the first section has no previous one
      {49, "c", true, {"Rone: a b c", "Rtwo: d"}},
      {47, "a", true, {"Rone: a b c", "Rtwo: d"}},   // the sections of ruler one, updated
      {50, "d", false, {"Rone: a b c d", "Rtwo:"}},  // the previous section's ruler
      {48, "b", false, {"Rone: a", "Rtwo: b c d"}},  // from the current section on
  };
  for (const Case &c : cases) {
    select(c.current);
    state()->rulerChoice = c.choice;
    EXPECT_EQ(dmi_ruler(dd(), c.toOne ? one->seq_no : two->seq_no), 0) << int(c.choice);
    EXPECT_EQ(rulersOf(form()), c.after) << int(c.choice);
  }
}

TEST_F(DmiDoc, ATransactionDocumentComesBackWithTheDocumentFlagOff) {
  state()->document = 0;
  build("T", {"1:a"});
  ASSERT_EQ(dmi_pdoc(dd()), 0);
  EXPECT_EQ(group("dd", "dd"), "tr");
  state()->document = 1;
  ASSERT_EQ(dmi_udoc(dd()), 0);
  EXPECT_EQ(state()->document, 0);
}

TEST_F(DmiDoc, WithoutAFormNothingIsPacked) {
  ASSERT_EQ(dmi_pdoc(dd()), 0);
  EXPECT_TRUE(layout().empty());
}

TEST_F(DmiDoc, ADataSectionWhoseObjectIsGoneComesBackAsText) {
  putDocument([](TLV_ADM *doc) {
    grp(doc, "dd", {{"dd", "do"}, {"ti", "X"}});
    grp(doc, "do", {});
    record(doc, SSM_DATA, {{"ob", "GONE"}, {"fn", "models"}, {"he", "+2"}}, "kept");
  });
  g_goneObjects.insert("GONE");
  EXPECT_EQ(dmi_udoc(dd()), 20);
  EXPECT_EQ(sectionsOfPages(), (std::vector<std::string>{"3:kept"}));
}

TEST_F(DmiDoc, ADocumentWithoutSectionsClosesItsFormAgain) {
  putDocument([](TLV_ADM *doc) {
    grp(doc, "dd", {{"dd", "do"}, {"ti", "Empty"}});
    grp(doc, "do", {});
  });
  EXPECT_EQ(dmi_udoc(dd()), 0);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
}

TEST_F(DmiDoc, BrokenDocumentsGiveTheirCodes) {
  using Fill = std::function<void(TLV_ADM *)>;
  const struct {
    const char *what;
    Fill fill;
    int rc;
  } cases[] = {
      {"first item unnamed", [](TLV_ADM *d) { record(d, SSM_PLAIN, {}); }, 27},
      {"no description", [](TLV_ADM *d) { grp(d, "db", {}); }, 95},
      {"no section marker", [](TLV_ADM *d) { grp(d, "dd", {{"dd", "do"}}); }, 95},
      {"older layout with a list record",
       [](TLV_ADM *d) {
         grp(d, "dod", {{"dd", "ye"}, {"ti", "old"}});
         record(d, SSM_LIST, {});
       },
       90},
      {"numbers that are none, records without d, unknown types",
       [](TLV_ADM *d) {
         grp(d, "dd", {{"dd", "do"}, {"wh", "many"}, {"wx", "+99999999999999999999"}});
         grp(d, "do", {});
         TLV_ADM *rec = tlv_loa(d, 0xD402, nullptr, nullptr);
         tlv_witem(rec, TLV_TEXT, "tu", 2, "x");
         tlv_lcl(rec);
         record(d, 0x40, {{"he", "x"}});
         record(d, SSM_PLAIN, {{"he", "-4"}, {"mh", "abc"}, {"pl", "zz"}}, "row");
       },
       0},
  };
  for (const auto &c : cases) {
    putDocument(c.fill);
    EXPECT_EQ(dmi_udoc(dd()), c.rc) << c.what;
  }
  EXPECT_EQ(sectionsOfPages(), (std::vector<std::string>{"1:row"}));
  // No document at all.
  tlv_ditem(srh_level(), 0xB458, nullptr);
  EXPECT_EQ(dmi_udoc(dd()), 51);
}

TEST_F(DmiDoc, AnOlderLayoutDocumentIsRestored) {
  putDocument([](TLV_ADM *doc) {
    grp(doc, "dod", {{"dd", "ye"}, {"ti", "old"}, {"wh", "+10"}});
    grp(doc, "db", {{"name", "Ann"}});
    record(doc, SSM_PLAIN, {{"he", "+2"}});
    record(doc, SSM_BAR, {{"pt", "pd"}});
    record(doc, SSM_PLAIN, {{"he", "+1"}});
  });
  EXPECT_EQ(dmi_udoc(dd()), 0);
  EXPECT_EQ(state()->document, 1);
  EXPECT_EQ(dialItem("name"), "Ann");
  EXPECT_EQ(sectionsOfPages(), (std::vector<std::string>{"1:", "|", "1:"}));
}

TEST_F(DmiDoc, InsertingADocumentAddsOnlyTheBufferItemsTheDialogueLacks) {
  build("Here", {"1:mine"});
  tlv_witem(dial_, TLV_TEXT, "name", 0, "kept");
  putDocument([](TLV_ADM *doc) {
    grp(doc, "dd", {{"dd", "do"}});
    grp(doc, "db", {{"name", "theirs"}, {"extra", "added"}});
    grp(doc, "do", {});
    record(doc, SSM_TEXT, {{"he", "+1"}, {"pt", "ch"}}, "inserted");
  });
  TLV_ADM *doc = tlv_lor(srh_level(), 0xB458, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(dmi_idoc(dd(), doc, 1, 0, 0), 0);
  tlv_close(doc);
  EXPECT_EQ(dialItem("name"), "kept");
  EXPECT_EQ(dialItem("extra"), "added");
  EXPECT_EQ(sectionsOfPages(), (std::vector<std::string>{"1:mine", "3:inserted"}));
  SSM_SD *last = ssm_last(&page()->sects);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->input_prot, 2) << "not preserved: fully protected";
}

}  // namespace
