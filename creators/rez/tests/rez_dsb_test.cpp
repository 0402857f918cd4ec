// Field Basic code: the field-name check, decoration texts, code collected
// into the cross-reference table and merged back, older objects' byte-code
// lines, the Basic editor exchange and the Basic function.
#include <cstring>

#include "rez_fixture.h"
#include "veq/bpa.h"
#include "veq/sdp.h"
#include "veq/wcu_bed.h"

namespace {

struct NameCase {
  const char *name;
  const char *key;  // null: valid
};

TEST(RezFieldName, Checks) {
  const std::string l30(30, 'a'), l31(31, 'a');
  const NameCase cases[] = {
      {"amount", nullptr},         {"amount[12]", nullptr},        {"a_b", nullptr},
      {"Goto", nullptr},           {"%amount", nullptr},           {"%$a", nullptr},
      {"$a", nullptr},             {"!x", nullptr},                {"file.amount", nullptr},
      {"\xC4mter", nullptr},       {l30.c_str(), nullptr},         {l31.c_str(), "ERR18FID2LONG"},
      {"1amount", "ERR33ALPHETC"}, {"_a", "ERR33ALPHETC"},         {"$", "ERR33ALPHETC"},
      {"$1", "ERR33ALPHETC"},      {"", "ERR33ALPHETC"},           {"amount[1a]", "ERR13LETDIG"},
      {"amount[12]x", "ERR13LETDIG"}, {"amount[]", "ERR13LETDIG"}, {"a-b", "ERR13LETDIG"},
      {"a.b.c", "ERR13LETDIG"},    {"goto", "ERR15KEYWORD"},       {"len", "ERR15KEYWORD"},
      {"veqdir", "ERR15KEYWORD"},  {"!fid", "ERR15KEYWORD"},
  };
  for (const NameCase &c : cases) {
    const char *got = rez::dsr_03_check_fid_name(c.name);
    EXPECT_STREQ(got, c.key) << c.name;
  }
}

TEST(RezDecText, NamesBitsAndColoursAndReadsThemBack) {
  EXPECT_EQ(rez::dsm_d1_dec(0x10000000u | 0x20000000u | 0x10100u | 0x80200u), "ri,ul,fgred,bgcyan");
  EXPECT_EQ(rez::dsm_d2_dec("ul,fgred"), 0x20000000u | 0x10100u);
  EXPECT_EQ(rez::dsm_d2_dec("ul,nonsense,,bl"), 0x20000000u | 0x2000000u) << "unknown codes are ignored";
  EXPECT_EQ(rez::dsm_d2_dec(rez::dsm_d1_dec(0x80000000u | 0x30500u)), 0x80000000u | 0x30500u);
}

// A graph program's text with one Basic leaf.
std::string graph(const std::string &basic) {
  return "<1024 A>\n<4>\n<0 +>\n<100 b>\n" + basic + "\n</0>\n</4>\n</1024>\n";
}

class RezCode : public RezEditTest {
 protected:
  // A section with the field AMOUNT (numeric) on row 1.
  void withField() {
    rez::State &s = rez::st();
    to(1, 0);
    typeText("Amount: ");
    cmd(15);
    typeText("999");
    cmd(15);
    ASSERT_FALSE(dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto));
    ASSERT_EQ(dsc::rd16(s.sss.data(), dsc::H_FIELDS), 1u);
    name_ = reinterpret_cast<const char *>(s.sss.data()) + dsc::rd16(s.sss.data(), dsc::kHeadLen + dsc::F_NAME);
  }
  uint32_t mask() const { return dsc::rd32(rez::st().sss.data(), dsc::kHeadLen + dsc::F_MASK); }
  uint32_t options() const { return dsc::rd16(rez::st().sss.data(), dsc::kHeadLen + dsc::F_OPTS); }
  std::string name_;
};

TEST_F(RezCode, CodeIsCollectedRemovedAndMergedBackUnchanged) {
  withField();
  rez::State &s = rez::st();
  ASSERT_EQ(rez::dsb_d4_basic(graph("let " + name_ + "=1"), 2, 1), 0);
  EXPECT_EQ(s.section.version, 18) << "post code alone keeps the version";
  ASSERT_EQ(rez::dsb_d4_basic(graph("let " + name_ + "=2"), 1, 1), 0);
  EXPECT_EQ(s.section.version, 21) << "pre code raises it to 21";
  EXPECT_EQ(mask() & 3u, 3u);
  const std::vector<uint8_t> pre = s.xrf.at(1).pre, post = s.xrf.at(1).post;
  ASSERT_TRUE(sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(pre.data())));

  dsc::Object filed;
  ASSERT_FALSE(dsc::rez_02_merge_basic(s.sss, s.xrf, filed));
  EXPECT_NE(dsc::dsr_16_find_field_opts(filed.data(), 1, 2), 0u);
  EXPECT_NE(dsc::dsr_16_find_field_opts(filed.data(), 1, 1), 0u);
  EXPECT_FALSE(dsc::dsc_check(std::span<const uint8_t>(filed.data(), dsc::rd16(filed.data(), dsc::H_LENGTH))));

  // Read back: the code goes into the table and leaves the object; a field
  // whose only items were the code has no option list.
  s.sss = filed;
  s.xrf = dsc::Xrf{};
  rez::rez_03_build_tables(false);
  EXPECT_EQ(s.xrf.at(1).pre, pre);
  EXPECT_EQ(s.xrf.at(1).post, post);
  EXPECT_EQ(options(), 0u);
  EXPECT_EQ(mask() & 3u, 3u) << "the mask still tells that code exists";
  EXPECT_FALSE(dsc::dsc_check(std::span<const uint8_t>(s.sss.data(), dsc::rd16(s.sss.data(), dsc::H_LENGTH))));
  dsc::Object again;
  ASSERT_FALSE(dsc::rez_02_merge_basic(s.sss, s.xrf, again));
  EXPECT_EQ(again, filed);

  std::string preText, postText;
  bool hasPre = false, hasPost = false;
  ASSERT_EQ(rez::dsb_r01_export_basic(1, preText, postText, hasPre, hasPost), 0);
  EXPECT_TRUE(hasPre && hasPost);
  EXPECT_NE(preText.find("=2"), std::string::npos) << preText;
  EXPECT_NE(postText.find("=1"), std::string::npos) << postText;
}

TEST_F(RezCode, ATextThatDoesNotCompileLeavesNoCode) {
  withField();
  EXPECT_NE(rez::dsb_d4_basic(graph("let = = ("), 2, 1), 0);
  EXPECT_TRUE(rez::st().xrf.at(1).post.empty());
  EXPECT_EQ(mask() & 1u, 0u);
  EXPECT_EQ(rez::dsb_d4_basic("no graph at all", 2, 1), 90);
}

// An older object (version 19): the field's post code as byte-code lines in
// item 1 and a remark of line 20 in the field code area.
TEST_F(RezCode, AnOlderObjectsByteCodeLinesAndRemarksBecomeOneGraphProgram) {
  withField();
  rez::State &s = rez::st();
  uint16_t format = 2;
  const BPA_FIELD table[] = {{name_.c_str(), 0}, {nullptr, 0}};
  BPA_CTX *c = bpa_open(nullptr, BPA_KIND_SUBR, &format, table, 0);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> lines;
  for (const std::string &text : {"10 " + name_ + " = 1", "20 " + name_ + " = 2"}) {
    uint8_t out[300] = {};
    const char *cursor = text.c_str();
    ASSERT_EQ(bpa_line(&cursor, out, c), 0) << text;
    lines.insert(lines.end(), out, out + out[0]);
    if (lines.size() & 1) lines.push_back(0);
  }
  bpa_close(c);
  // Item 1 with the lines in front of the field's list (merged as code).
  s.xrf.at(1).post = lines;
  dsc::Object old;
  ASSERT_FALSE(dsc::rez_02_merge_basic(s.sss, s.xrf, old));
  uint32_t total = dsc::rd16(old.data(), dsc::H_LENGTH);
  old.resize(total);
  // The field code area: kind 0 (post), length, line 20, field 1, at the
  // first statement, the text.
  const std::string remark = "checks the amount";
  const uint32_t area = uint32_t(old.size());
  std::vector<uint8_t> rec = {0, uint8_t(6 + remark.size() + 1), 20, 0, 1, 0};
  rec.insert(rec.end(), remark.begin(), remark.end());
  rec.push_back(0);
  if (rec.size() & 1) rec.push_back(0);
  old.insert(old.end(), rec.begin(), rec.end());
  dsc::wr16(old.data(), dsc::H_CODEAREA, area);
  dsc::wr16(old.data(), dsc::H_LENGTH, uint32_t(old.size()));
  old[dsc::H_VERSION] = uint8_t((old[dsc::H_VERSION] & 7) | 19 << 3);

  s.sss = old;
  s.xrf = dsc::Xrf{};
  rez::rez_03_build_tables(false);
  const std::vector<uint8_t> &post = s.xrf.at(1).post;
  ASSERT_FALSE(post.empty());
  EXPECT_TRUE(sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(post.data())));
  EXPECT_EQ(dsc::rd16(s.sss.data(), dsc::H_CODEAREA), 0u) << "no field code area is kept";
  EXPECT_EQ(options(), 0u);
  std::string preText, postText;
  bool hasPre = false, hasPost = false;
  ASSERT_EQ(rez::dsb_r01_export_basic(1, preText, postText, hasPre, hasPost), 0);
  EXPECT_FALSE(hasPre);
  EXPECT_NE(postText.find(remark), std::string::npos) << postText;
  EXPECT_NE(postText.find("=2"), std::string::npos) << postText;
  // Filed, the object carries the code in the newer form only.
  dsc::Object filed;
  ASSERT_FALSE(dsc::rez_02_merge_basic(s.sss, s.xrf, filed));
  const uint32_t item = dsc::dsr_16_find_field_opts(filed.data(), 1, 1);
  ASSERT_NE(item, 0u);
  EXPECT_TRUE(sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(filed.data() + item + 4)));
}

// The Basic editor's answers, played by the runtime double's buffers.
struct BedCase {
  const char *cancel, *exit;
  int result;
  bool taken;
};

TEST_F(RezCode, TheBasicEditorExchange) {
  withField();
  rez::State &s = rez::st();
  ASSERT_EQ(rez::dsb_d4_basic(graph("let " + name_ + "=1"), 2, 1), 0);
  const std::vector<uint8_t> before = s.xrf.at(1).post;
  ASSERT_EQ(rez::dsb_d4_basic(graph("let " + name_ + "=5"), 2, 1), 0);
  const std::vector<uint8_t> edited = s.xrf.at(1).post;
  const std::string table(5000, 'f');  // longer than any fixed area: handed on whole
  const BedCase cases[] = {
      {"1", "0", 3, false}, {"0", "1", 4, false}, {"1", "1", 0, false}, {"0", "0", 0, true}};
  for (const BedCase &c : cases) {
    d_.model = [&](cre::Double &d) {
      d.buffers["veqcomm"]["cancel"] = c.cancel;
      d.buffers["veqcomm"]["exit"] = c.exit;
      d.buffers["veqcomm"]["formatno"] = "1";
      d.blobs["veqbasic"]["basiccode"] = std::string(edited.begin(), edited.end());
    };
    std::vector<uint8_t> code = before;
    int format = 1;
    d_.requests.clear();
    EXPECT_EQ(bed_exec("Post code", 1, table, 0, &format, code), c.result) << c.cancel << c.exit;
    EXPECT_EQ(code, c.taken ? edited : before);
    EXPECT_EQ(format, c.taken ? 7 : 1) << "format 1 is raised to 7";
    // What the editor was given.
    bool sentCode = false, sentComm = false;
    for (const auto &r : d_.requests) {
      if (r.mainFun != 0x4805) continue;
      if (r.cfId == "veqbasic" && r.subFun == 1) sentCode = r.blobs.count("basiccode") != 0;
      if (r.cfId == "veqcomm") {
        sentComm = true;
        EXPECT_EQ(r.items.at("title"), "Post code");
        EXPECT_EQ(r.items.at("refname"), "veqbasic.basiccode");
        EXPECT_EQ(r.items.at("fieldtable"), table);
        EXPECT_EQ(r.items.at("syntax"), "1");
      }
    }
    EXPECT_TRUE(sentCode && sentComm);
    EXPECT_TRUE(d_.blobs["veqbasic"].empty()) << "the editor's buffer is left empty";
  }
  // Code under 9 bytes from the editor removes the field's code.
  d_.model = [](cre::Double &d) {
    d.buffers["veqcomm"]["formatno"] = "8";
    d.blobs["veqbasic"]["basiccode"] = "short";
  };
  std::vector<uint8_t> code = before;
  int format = 1;
  EXPECT_EQ(bed_exec("t", 1, "", 0, &format, code), 0);
  EXPECT_TRUE(code.empty());
  EXPECT_EQ(format, 8);
}

TEST_F(RezCode, TheBasicFunctionEditsTheCurrentFieldsCode) {
  rez::State &s = rez::st();
  d_.buffers["dial"]["ERR11NOFIELD"] = "no field";
  no();
  EXPECT_EQ(rez::dsb_a00_main(6), 2);
  EXPECT_EQ(countMessage("no field"), 1);
  EXPECT_EQ(d_.buffers["skey"]["Open"], "0") << "the file menu is disabled meanwhile";

  withField();
  ASSERT_EQ(rez::dsb_d4_basic(graph("let " + name_ + "=5"), 2, 1), 0);
  const std::vector<uint8_t> edited = s.xrf.at(1).post;
  s.xrf.at(1).post.clear();
  rez::dsb_e05_cross_ref(1);
  d_.buffers["dial"]["PRETITLE"] = "Pre code of the %s field %s";
  d_.buffers["dial"]["NUMERIC"] = "numeric";
  d_.model = [&](cre::Double &d) {
    d.buffers["veqcomm"]["cancel"] = "0";
    d.buffers["veqcomm"]["exit"] = "0";
    d.buffers["veqcomm"]["formatno"] = "6";
    d.blobs["veqbasic"]["basiccode"] = std::string(edited.begin(), edited.end());
  };
  s.curField = 1;
  EXPECT_EQ(rez::dsb_a00_main(16), 2);
  EXPECT_EQ(s.xrf.at(1).pre, edited);
  EXPECT_EQ(s.section.version, 24) << "the editor's format 6 raised to 7, the version 7 + 17";
  EXPECT_EQ(mask() & 2u, 2u);
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "yes");
  bool titled = false;
  for (const auto &r : d_.requests) {
    if (r.mainFun == 0x4805 && r.cfId == "veqcomm") titled = r.items.at("title") == "Pre code of the numeric field " + name_;
  }
  EXPECT_TRUE(titled);
}

}  // namespace
