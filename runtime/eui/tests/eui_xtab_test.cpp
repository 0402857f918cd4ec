// The exit handlers of the system forms' name fields, the access rights
// of a filed object and the list key.
#include "eui_fixture.h"

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_serv.h"
#include "veq/pm.h"
#include "veq/tlv_levl.h"

namespace {

using euitest::g_answers;
using euitest::g_asked;
using euitest::g_items;

TEST_F(EuiTest, NameChecksByCommand) {
  struct Case {
    int exitNo;
    int group, cmd;
    std::map<std::pair<int, int>, int> answers;
    const char *key;  // null: no message
  };
  const Case cases[] = {
      {4, 7, 0x401, {{{6, 0x410}, 0}}, "eu8"},                  // folder to create is there
      {4, 7, 0x401, {{{6, 0x220}, 0}}, nullptr},                // not there, drawer writable
      {4, 7, 0x401, {}, "eu74"},                                // not there, no access to the drawer
      {4, 7, 0x402, {{{6, 0x410}, 0}, {{6, 0x420}, 1}}, "eu74"},  // no write access to delete it
      {4, 7, 0x402, {{{6, 0x410}, 0}, {{6, 0x420}, 0}}, nullptr},
      {4, 4, 1, {{{6, 0x410}, 0}}, nullptr},                    // other commands: found is fine
      {4, 4, 1, {}, "eu9"},                                     // ... missing is not
      {5, 4, 2, {}, "eu36"},
      {6, 7, 0x201, {{{6, 0x210}, 0}}, "eu33"},
      {3, 4, 1, {{{6, 0x810}, 0}}, "eu6"},                      // document to store exists
      {3, 4, 1, {{{6, 0x420}, 0}}, nullptr},
      {3, 4, 3, {}, "eu7"},
      {3, 7, 0x802, {{{6, 0x820}, 5}}, "eu74"},
      {3, 7, 0x401, {}, nullptr},
      {1, 4, 1, {}, nullptr},
      {2, 4, 1, {}, nullptr},
      {12, 4, 1, {}, nullptr},
      {13, 4, 1, {}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "exit " << c.exitNo << " cmd " << c.group << "/" << std::hex << c.cmd);
    g_answers = c.answers;
    EUI_FREQ rq{};
    rq.cmd_group = static_cast<uint16_t>(c.group);
    rq.cmd = static_cast<uint16_t>(c.cmd);
    const char *msg = eui_xtab[c.exitNo - 1](main_, "NAME1", &rq);
    EXPECT_EQ(str(msg), c.key != nullptr ? t(c.key) : "<none>");
  }
  EXPECT_STREQ(eui_srhrec()->fname, "NAME1");
}

TEST_F(EuiTest, NamesWithPathSeparatorsAreRefusedBeforeAnyFilingCall) {
  for (int exitNo : {3, 4, 5, 6, 8, 9, 10, 11}) {
    for (const char *name : {"A/B", "A\\B"}) {
      SCOPED_TRACE(testing::Message() << exitNo << " " << name);
      g_asked.clear();
      EXPECT_EQ(str(eui_xtab[exitNo - 1](main_, name, nullptr)), t("eu83"));
      EXPECT_TRUE(g_asked.empty());
    }
  }
  // A name of 13 characters or more keeps its first 12.
  eui_x04(main_, "ABCDEFGHIJKLMNOP", nullptr);
  EXPECT_STREQ(eui_srhrec()->fname, "ABCDEFGHIJKL");
}

class EuiAccess : public EuiTest {
 protected:
  // The rights the subroutine answers for the document: the handler hands
  // them on in its request level.
  void answer(const char *mode) {
    g_items[{8, 0x801}] = {{"mode", mode}, {"uid", "1000"}, {"gid", "100"}};
  }
  std::string field(const char *name) {
    const char *v = nullptr;
    int len = 0;
    KOZ_PB *p = main_;
    return hoi_sr(21, 0, &p, &v, name, &len) == 0 && v != nullptr ? v : "<none>";
  }
  TLV_ADM *result_ = nullptr;
};

TEST_F(EuiAccess, TheRightsOfAFiledDocumentFillTheAccessFields) {
  g_answers = {{{8, 0x801}, 0}};
  answer("640");
  EXPECT_EQ(str(eui_x08(main_, "DOC1", nullptr)), "<none>");
  EXPECT_EQ(field("owacc"), t("eu77"));
  EXPECT_EQ(field("gracc"), t("eu75"));
  EXPECT_EQ(field("otacc"), t("eu78"));
  EXPECT_EQ(field("owner"), "1000 ");
  EXPECT_EQ(field("group"), "100 ");
  // Modes that are no octal number are refused; lookups that fail say why.
  for (const char *bad : {"", "9", "648", "77777", "-1"}) {
    SCOPED_TRACE(bad);
    answer(bad);
    EXPECT_EQ(str(eui_x08(main_, "DOC1", nullptr)), t("eu3"));
  }
  g_answers = {{{8, 0x401}, 2}};
  EXPECT_EQ(str(eui_x09(main_, "F1", nullptr)), t("eu9"));
  g_answers = {{{8, 0x201}, 7}};
  EXPECT_EQ(str(eui_x10(main_, "D1", nullptr)), t("eu74"));
  g_items.clear();
  g_answers = {{{8, 0x101}, 0}};
  EXPECT_EQ(str(eui_x11(main_, "C1", nullptr)), t("eu3"));  // no rights in the answer
}

TEST_F(EuiAccess, TheAccessWordsOfTheFormGoToTheRequestAsAnOctalMode) {
  const std::string own = t("eu77"), grp = t("eu75");
  KOZ_PB *p = main_;
  ASSERT_EQ(hoi_sr(7, 0x80, &p, "owacc\0gracc\0otacc\0", nullptr, own.c_str(), 2, grp.c_str(), 2, "", 2, nullptr), 0);
  EXPECT_EQ(str(eui_smodo(main_)), "<none>");
  // The filing handler sends it with the request that sets the rights.
  g_answers = {{{8, 0x802}, 0}};
  ASSERT_EQ(eui_srhcall(8, 0x802), 0);
  char mode[16] = {};
  EXPECT_GT(tlv_ritem(tlv_gbid("veqdoc", 0, 0), TLV_BYTES, "mode", sizeof mode - 1, mode), 0);
  EXPECT_EQ(std::strtol(mode, nullptr, 10), 640);
}

TEST_F(EuiTest, AccessWordsMakeTheMode) {
  EXPECT_EQ(eui_modebits(t("eu77").c_str(), t("eu75").c_str(), "none"), 0640);
  EXPECT_EQ(eui_modebits(t("eu76").c_str(), "", t("eu77").c_str()), 0206);
}

TEST_F(EuiTest, TheListKey) {
  EUI_FREQ rq{};
  rq.list_mode = 2;  // after the filing key ','
  EXPECT_EQ(str(eui_xlist(main_, &rq)), t("eu56"));
  rq.list_mode = 0;
  std::memset(main_->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(main_->bytes + HOI_CF_ID, "owacc", 5);  // a field of no level
  const int before = pm_headlessAlarms();
  g_asked.clear();
  EXPECT_EQ(str(eui_xlist(main_, &rq)), "<none>");
  EXPECT_EQ(pm_headlessAlarms() - before, 1);
  EXPECT_TRUE(g_asked.empty());
}

}  // namespace
