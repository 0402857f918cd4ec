// The buffer and DDE step (type 21): item removal and retention, buffers
// emptied, created with their scopes and released, DDE topics declared
// from a topic list, missing and empty parameters, and the hot-link list,
// parsed and, against a server window of the test, started by the step.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dmi_fixture.h"
#include "veq/bas_scope.h"
#include "veq/dci.h"
#include "veq/ddc_dde.h"
#include "veq/dds.h"
#include "veq/dmi_e21.h"
#include "veq/pm.h"
#include "veq/pm_dde.h"
#include "veq/upi.h"

namespace {

using dmitest::Model;

class DmiBuffer : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
  // The step with the attributes, then a step that marks the end.
  int step(dmitest::Attrs attrs) {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"h", 1, 21, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    EXPECT_EQ(attachModel("main"), 0);
    tlv_ditem(dial_, TLV_BYTES, "after");
    return run();
  }
  TLV_ADM *textBuffer(const char *name, std::vector<std::pair<const char *, const char *>> items) {
    TLV_ADM *b = tlv_openUsr(name, 0, 512);
    for (auto [k, v] : items) tlv_witem(b, TLV_TEXT, k, 0, v);
    return b;
  }
  static std::string names(TLV_ADM *b) {
    std::string out;
    for (TLV_ITEMREF *r = tlv_sstart(b); r; r = tlv_snext(b))
      if (tlv_typeFid(r->item) && tlv_typeData(r->item) != TLV_DT_DELETED) out += std::string(tlv_dataFid(r->item)) + ",";
    return out;
  }
};

TEST_F(DmiBuffer, RemoveWorksOnTheDialogueBufferWithoutABufferName) {
  tlv_witem(dial_, TLV_TEXT, "a", 0, "1");
  tlv_witem(dial_, TLV_TEXT, "b", 0, "2");
  tlv_witem(dial_, TLV_TEXT, "c", 0, "3");
  step({{"ho", "rf"}, {"fi", "a,c,zz"}});
  EXPECT_EQ(dialItem("a"), "(none)");
  EXPECT_EQ(dialItem("b"), "2");
  EXPECT_EQ(dialItem("c"), "(none)");
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiBuffer, RetainKeepsOnlyTheNamedItems) {
  TLV_ADM *tb = textBuffer("tb", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  step({{"ho", "ro"}, {"bu", "tb"}, {"fi", "c,a"}});
  EXPECT_EQ(text(tb, "a"), "1");
  EXPECT_EQ(text(tb, "b"), "(none)");
  EXPECT_EQ(text(tb, "c"), "3");
  step({{"ho", "ro"}, {"bu", "tb"}, {"fi", "missing"}});
  EXPECT_EQ(names(tb), "");
  tlv_close(tb);
}

TEST_F(DmiBuffer, CreateGivesTheScopesAndReleaseSparesTheGlobalBuffers) {
  step({{"ho", "cb"}, {"bu", "ba:local,bb:instance,bc"}});
  struct Case {
    const char *name;
    int scope;
  } cases[] = {{"ba", 3}, {"bb", 2}, {"bc", 1}};
  for (const Case &c : cases) {
    TLV_ADM *b = tlv_gbid(c.name, 0, 0);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(tlv_admScope(b), c.scope) << c.name;
  }
  tlv_witem(tlv_gbid("bc", 0, 0), TLV_TEXT, "x", 0, "1");
  step({{"ho", "eb"}, {"bu", "bc,nobuffer"}});
  EXPECT_EQ(names(tlv_gbid("bc", 0, 0)), "");
  TLV_ADM *currBefore = tlv_gbid("curr", 0, 0);
  ASSERT_NE(currBefore, nullptr);
  tlv_admSetBufType(currBefore, 2);  // as the runtime's global default buffers have it
  step({{"ho", "rb"}, {"bu", "ba,bb,bc,curr"}});
  for (const Case &c : cases) EXPECT_EQ(tlv_gbid(c.name, 0, 0), nullptr) << c.name;
  EXPECT_EQ(tlv_gbid("curr", 0, 0), currBefore);
}

TEST_F(DmiBuffer, DeclareAcceptsCommasAndLineBreaksInTheTopicList) {
  upi_topicProc(dds_topic);
  for (const char *n : {"ta", "tb", "tc"}) tlv_close(textBuffer(n, {{"v", n}}));
  TLV_ADM *ta = textBuffer("ta", {{"v", "a"}});
  TLV_ADM *tb = textBuffer("tb", {{"v", "b"}});
  TLV_ADM *tc = textBuffer("tc", {{"v", "c"}});
  EXPECT_EQ(step({{"ho", "de"}, {"dn", "de"}, {"sc", "lo"}, {"an", "Bank"}, {"tp", "ta,\ntb\ntc"}}), 4);
  for (const char *t : {"Bank_ta", "Bank_tb", "Bank_tc"}) EXPECT_NE(tlv_gbid(t, 0, 0), nullptr) << t;
  EXPECT_EQ(text(tlv_gbid("Bank_tb", 0, 0), "v"), "b");
  step({{"ho", "ud"}, {"dn", "ud"}, {"sc", "lo"}, {"an", "Bank"}, {"tp", "tb"}});
  EXPECT_EQ(tlv_gbid("Bank_tb", 0, 0), nullptr);
  dds_exit();
  upi_topicProc(nullptr);
  for (TLV_ADM *b : {ta, tb, tc}) tlv_close(b);
}

TEST_F(DmiBuffer, MissingParametersGive95EmptyOnes90) {
  struct Case {
    dmitest::Attrs attrs;
    int rc;
  } cases[] = {
      {{{"ho", "de"}, {"dn", "de"}, {"sc", "lo"}, {"tp", "t"}}, 95},
      {{{"ho", "de"}, {"dn", "de"}, {"sc", "lo"}, {"an", ""}, {"tp", "t"}}, 90},
      {{{"ho", "ud"}, {"sc", "lo"}, {"an", "A"}, {"tp", "t"}}, 95},
      {{{"ho", "dc"}, {"an", "A"}}, 95},
      {{{"ho", "dc"}, {"an", "A"}, {"tp", ""}}, 90},
      {{{"ho", "dc"}, {"an", "NoServer"}, {"tp", "T"}}, 95},
  };
  for (Case &c : cases) {
    EXPECT_EQ(step(c.attrs), c.rc);
    EXPECT_EQ(dialItem("after"), "(none)");
  }
  EXPECT_EQ(step({{"ho", "cd"}}), 4);  // no effect, the model goes on
  EXPECT_EQ(dialItem("after"), "ran");
}

// A server window of the test: answers initiates for "Srv" and
// acknowledges advises, noting each one's item and format.
std::vector<std::pair<std::string, uint16_t>> g_advised;

PM_MR serverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return pm_defWindowProc(h, msg, mp1, mp2);
  PM_HWND client = static_cast<PM_HWND>(mp1);
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  PM_DDEINFO in;
  switch (msg) {
    case WM_DDE_INITIATE:
      if (pm_ddeRead(seg, &in) && strcasecmp(in.item, "Srv") == 0)
        pm_ddeRespond(client, h, "Srv", reinterpret_cast<const char *>(in.data));
      return 0;
    case WM_DDE_ADVISE:
      if (pm_ddeRead(seg, &in)) g_advised.emplace_back(in.item, in.format);
      pm_ddeSetStatus(seg, DDE_FACK);
      pm_ddePost(client, h, WM_DDE_ACK, seg);
      return 0;
    case WM_DDE_TERMINATE:
      pm_ddePost(client, h, WM_DDE_TERMINATE, 0);
      return 0;
  }
  pm_ddeFree(seg);
  return 0;
}

// A structure target with a declaration reference, a "buf_ref" part and a
// format starts a structure link on the resolved declaration: the data the
// server sends for it fills the declared fields in the named buffer. The
// line whose field name holds a blank starts nothing.
TEST_F(DmiBuffer, AStructureHotLinkFillsTheDeclaredFieldsOfTheNamedBuffer) {
  DCI_STDECL *d = dci_stDecl_new("acct", nullptr);
  dci_stDecl_member(d, 3, 1, 0, "no", nullptr, nullptr);
  dci_stDecl_member(d, 7, 1, 8, "name", nullptr, nullptr);
  ASSERT_EQ(bas_scope_cStruct(d), 1);
  PM_HAB hab = pm_queryThreadHab();
  ASSERT_EQ(pm_registerClass(hab, "DmiBufferServer", serverProc, 0, 0), 1);
  PM_HWND server = pm_createWindow(PM_HWND_DESKTOP, "DmiBufferServer", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0,
                                   nullptr, nullptr);
  ASSERT_NE(server, 0u);
  TLV_ADM *rb = textBuffer("rb", {});
  g_advised.clear();
  EXPECT_EQ(step({{"ho", "dc"},
                  {"an", "Srv"},
                  {"tp", "T"},
                  {"ch", "chan"},
                  {"decl", "acct"},
                  {"it", "acct: struct(%decl, buf_ref(rb)), fmt\ntwo words: struct(acct)\n"}}),
            4);
  EXPECT_EQ(dialItem("after"), "ran");
  PM_QMSG m;
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  const uint16_t structFormat = static_cast<uint16_t>(pm_findAtom("VEQ_DATASTRUCT"));
  ASSERT_NE(structFormat, 0);
  ASSERT_EQ(g_advised.size(), 1u);
  EXPECT_EQ(g_advised[0].first, "acct");
  EXPECT_EQ(g_advised[0].second, structFormat);
  const std::string channel = dialItem("chan");
  ASSERT_EQ(channel.substr(0, 4), "DDE_");
  std::string image(12, '\0');
  const int32_t no = 42;
  std::memcpy(image.data(), &no, 4);
  std::memcpy(image.data() + 4, "Smith", 5);
  PM_DDESEG seg = pm_ddeAlloc("acct", 0, structFormat, image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_EQ(pm_ddePost(static_cast<PM_HWND>(std::strtoul(channel.c_str() + 4, nullptr, 16)), server, WM_DDE_DATA,
                       seg),
            1);
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  EXPECT_EQ(text(rb, "no"), "+42");
  EXPECT_EQ(text(rb, "name"), "Smith");
  ddc_exit();
  pm_destroyWindow(server);
  tlv_close(rb);
}

TEST(DmiHotLinks, LinesAreParsedOrSkipped) {
  auto resolve = [](const std::string &ref) { return ref == "%decl" ? std::string("rec") : std::string(); };
  std::string list =
      "EUR: rate\n"
      "USD : usd , fmt1\r\n"
      "two words: x\n"
      "no colon here\n"
      "S1: struct(%decl, buf_ref(rb)), fmt2\n"
      "S2: STRUCT ( plain )\n"
      "S3: struct(rec, buf_ref(rb)\n"
      "S4: struct rec\n"
      ": empty\n" +
      std::string(31, 'f') + ": long field\n"
      "L: " + std::string(31, 'i') + "\n"
      "F: i, " + std::string(31, 'x') + "\n";
  std::vector<DMI_HOTLINK> got = dmi_e21_links(list, resolve);
  std::vector<std::string> want = {"EUR|rate||||0", "USD|usd|fmt1|||0", "S1||fmt2|rec|rb|1", "S2|||plain||1",
                                   "F|i||||0"};
  std::vector<std::string> seen;
  for (const DMI_HOTLINK &l : got)
    seen.push_back(l.field + "|" + l.item + "|" + l.format + "|" + l.decl + "|" + l.buffer + "|" +
                   (l.structure ? "1" : "0"));
  EXPECT_EQ(seen, want);
}

}  // namespace
