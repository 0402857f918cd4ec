// Ruler sections: the lines built from the current ruler, checking lines,
// loading and writing "ma" and "tp", the default rulers of a width, the
// input functions and the left offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/rle.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

using veq::tse::Ruler;

namespace {

std::string scale(int n) {
  std::string s;
  for (int p = 0; p < n; ++p) s += rle_scale(p);
  return s;
}

class Rle : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    rle_init();
    ASSERT_EQ(hoi_pball(&pb_, 0), 0);
    sd_.type = SSM_RULER;
  }
  void TearDown() override {
    rle_delete(&sd_);
    hoi_pbfree(&pb_);
    for (TLV_ADM *b : bufs_) tlv_close(b);
    rle_kill();
  }
  TLV_ADM *texts(const char *ma, const char *tp) {
    TLV_ADM *b = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    bufs_.push_back(b);
    if (ma != nullptr) tlv_witem(b, TLV_TEXT, "ma", static_cast<int32_t>(std::strlen(ma) + 1), ma);
    if (tp != nullptr) tlv_witem(b, TLV_TEXT, "tp", static_cast<int32_t>(std::strlen(tp) + 1), tp);
    return b;
  }
  static std::string text(TLV_ADM *b, const char *name) {
    char v[400] = {};
    return tlv_ritem(b, TLV_TEXT, name, sizeof v - 1, v) >= 0 ? std::string(v) : std::string("<none>");
  }
  Rle_Sect *rec() { return static_cast<Rle_Sect *>(sd_.editor_data); }
  std::string saved() { return rec()->saved_line; }
  static const veq::tse::Column &cur() {
    const Ruler *c = nullptr;
    rle_rlinfo(&c, nullptr);
    return c->columns[0];
  }
  // The margins and tabs written for the section.
  std::pair<std::string, std::string> written() {
    TLV_ADM *b = texts(nullptr, nullptr);
    EXPECT_EQ(rle_pded(&sd_, b), 0);
    return {text(b, "ma"), text(b, "tp")};
  }
  KOZ_PB *pb_ = nullptr;
  SSM_SD sd_{};
  std::vector<TLV_ADM *> bufs_;
};

TEST(RleScale, EveryTenthColumnIsNumberedOnTheScale) {
  EXPECT_EQ(scale(21), "--------10--------20-");
  EXPECT_EQ(scale(100).substr(97), "100");
  EXPECT_EQ(scale(300).substr(197, 3), "200");
}

TEST_F(Rle, TheStartRulerIsTheCurrentRulerOfTextSections) {
  const Ruler *c = nullptr, *p = nullptr;
  rle_rlinfo(&c, &p);
  EXPECT_STREQ(c->rul_name, "Rulle");
  EXPECT_STREQ(p->rul_name, "ruler2");
  EXPECT_EQ(c->columns[0].col_width, 77);
  EXPECT_EQ(c->columns[0].ntabs, 8);
  EXPECT_EQ(c->columns[0].tabs[7], 74);
  EXPECT_EQ(c->columns[0].tabs[8], -1);
  EXPECT_EQ(p->columns[0].col_width, 0);
  ASSERT_NE(veq::tse::rle_rlinfo, nullptr);
  EXPECT_EQ(veq::tse::rle_rlinfo(), c);
}

TEST_F(Rle, ANewSectionOfWidthZeroIsTheStartRulerIn78Columns) {
  hoi_pbput16(pb_, HOI_SEC_WIDTH, 0);
  ASSERT_EQ(rle_newsec(pb_, nullptr, &sd_, ""), 0);
  EXPECT_EQ(sd_.cols, 78);
  EXPECT_EQ(sd_.rows, 1);
  const std::string line = saved();
  ASSERT_EQ(line.size(), 78u);
  std::string want = scale(78);
  want[0] = '(';
  want[76] = ')';
  for (int t = 4; t <= 74; t += 10) want[static_cast<size_t>(t)] = '*';
  EXPECT_EQ(line, want);
  EXPECT_EQ(line.substr(8, 2), "10");
  EXPECT_EQ(line[77], '-');
  EXPECT_EQ(std::string(rec()->work_line), line);
  EXPECT_EQ(rec()->accepted, 1);
}

TEST_F(Rle, MarginsAndTabsLoadAsTheLineAndTheCurrentRuler) {
  struct Case {
    const char *ma, *tp;
    int rc;
    std::string maOut, tpOut;  // written back
  };
  const Case cases[] = {
      {"77", "80", 0, "1 77", "76"},              // tab beyond the margin: one before it
      {"10 60", "5 15 65 25", 0, "10 60", "15"},  // 5 outside, reading stops at 65
      {"1 40", "5 15 25 35", 0, "1 40", "5 15 25 35"},
      {"0 40", "0 5", 0, "1 40", "5"},            // positions below 1 are dropped
      {"1 500", "5", 0, "1 300", "5"},            // beyond 299: 300
      {"1 99999999999999999999", "5", 0, "1 300", "5"},  // past 32 bits
      {"1 0", "5", 90, "", ""},                   // no right margin
      {"a 40", "5", 90, "", ""},
      {"1 40", "5 x", 90, "", ""},
      {"1 2 3", "5", 90, "", ""},
      {"", "5", 90, "", ""},
      {"40 40", "5", 90, "", ""},                 // both margins in one column
      {"1 2", "", 90, "", ""},                    // the added tab replaces the left margin
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.ma) + " / " + c.tp);
    rle_delete(&sd_);
    EXPECT_EQ(rle_uded(&sd_, texts(c.ma, c.tp)), c.rc);
    if (c.rc != 0) continue;
    EXPECT_EQ(written(), std::make_pair(c.maOut, c.tpOut));
    EXPECT_EQ(rec()->len, 300);
    EXPECT_STREQ(rec()->saved_line, rec()->work_line);
  }
  EXPECT_EQ(rle_uded(&sd_, texts("1 40", nullptr)), 90);
  EXPECT_EQ(rle_uded(&sd_, texts(nullptr, "5")), 90);
  EXPECT_EQ(rle_uded(&sd_, nullptr), 90);
}

TEST_F(Rle, ALoadedRulerBecomesCurrentAndTheFormerOnePrevious) {
  ASSERT_EQ(rle_uded(&sd_, texts("10 60", "5 15 65 25")), 0);
  const Ruler *c = nullptr, *p = nullptr;
  rle_rlinfo(&c, &p);
  EXPECT_STREQ(c->rul_name, "RULLE");
  EXPECT_STREQ(p->rul_name, "Rulle");
  EXPECT_EQ(c->columns[0].left_col, 9);
  EXPECT_EQ(c->columns[0].col_width, 51);
  EXPECT_EQ(c->columns[0].ntabs, 1);
  EXPECT_EQ(c->columns[0].tabs[0], 5);
  EXPECT_EQ(c->columns[0].margin_kind, '1');
  EXPECT_EQ(c->rul_value, 0);
  EXPECT_EQ(sd_.cols, 60);
  // The tab 5 outside the margins was put back to the scale by the check.
  EXPECT_EQ(saved()[4], rle_scale(4));
}

TEST_F(Rle, InvalidLinesLeaveBothRulersAlone) {
  const char *bad[] = {
      "(--*--)--(--*--)",  // two columns
      "--)--*--(--",       // ')' before '('
      "(--*--}",           // '(' closed by '}'
      "(-----)",           // no tab stop
      "(--*---",           // not closed
      "*-*-*",             // no column
  };
  const Ruler *c0 = nullptr, *p0 = nullptr;
  rle_rlinfo(&c0, &p0);
  const int width = c0->columns[0].col_width;
  for (const char *b : bad) {
    SCOPED_TRACE(b);
    std::string line = b;
    Rle_Sect r{};
    EXPECT_EQ(rle_valid(line.data(), &r, nullptr), 0);
    const Ruler *c = nullptr, *p = nullptr;
    rle_rlinfo(&c, &p);
    EXPECT_EQ(c, c0);
    EXPECT_EQ(p, p0);
    EXPECT_EQ(c->columns[0].col_width, width);
  }
  std::string tabs = "(" + std::string(31, '*') + ")";
  Rle_Sect r{};
  EXPECT_EQ(rle_valid(tabs.data(), &r, nullptr), 0);
  tabs = "(" + std::string(30, '*') + ")";
  EXPECT_EQ(rle_valid(tabs.data(), &r, nullptr), 1);
  EXPECT_EQ(cur().ntabs, 30);
  // The other margin kinds.
  std::string braces = "--{-*--}";
  r.accepted = 0;
  EXPECT_EQ(rle_valid(braces.data(), &r, nullptr), 1);
  EXPECT_EQ(cur().margin_kind, '0');
  EXPECT_EQ(cur().left_col, 2);
  EXPECT_EQ(cur().col_width, 6);
}

TEST_F(Rle, ASecondCheckOfAnAcceptedRecordTouchesNothing) {
  std::string line = "(--*---)";
  Rle_Sect r{};
  ASSERT_EQ(rle_valid(line.data(), &r, nullptr), 1);
  const Ruler *c = nullptr, *p = nullptr;
  rle_rlinfo(&c, &p);
  std::string other = "xx";  // would be refused if it were checked
  EXPECT_EQ(rle_valid(other.data(), &r, nullptr), 1);
  const Ruler *c2 = nullptr, *p2 = nullptr;
  rle_rlinfo(&c2, &p2);
  EXPECT_EQ(c2, c);
  EXPECT_EQ(p2, p);
}

TEST_F(Rle, TheDefaultRulerOfAWidth) {
  struct Case {
    int width, rc;
    const char *ma, *tp;
  };
  const Case cases[] = {{40, 0, "1 40", "5 15 25 35"}, {4, 0, "1 4", "2"}, {2, 90, "", ""}, {0, 90, "", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    rle_delete(&sd_);
    hoi_pbput16(pb_, HOI_SEC_WIDTH, static_cast<uint16_t>(c.width));
    hoi_pbput32(pb_, HOI_SUB_FUN, 8);
    EXPECT_EQ(rle_send(pb_, nullptr, &sd_, nullptr), c.rc);
    if (c.rc != 0) continue;
    EXPECT_EQ(sd_.exp, 1);
    EXPECT_EQ(written(), std::make_pair(std::string(c.ma), std::string(c.tp)));
  }
}

TEST_F(Rle, SendLoadsTheRulerOfTheDataBuffer) {
  TLV_ADM *db = texts(nullptr, nullptr);
  hoi_pbput16(pb_, HOI_SEC_WIDTH, 78);
  hoi_pbput32(pb_, HOI_SUB_FUN, 0);
  EXPECT_EQ(rle_send(pb_, db, &sd_, nullptr), 90);  // no ruler sub-buffer
  TLV_ADM *sub = tlv_loa(db, 0xD41A, nullptr, nullptr);
  ASSERT_NE(sub, nullptr);
  tlv_witem(sub, TLV_TEXT, "ma", 5, "5 50");
  tlv_witem(sub, TLV_TEXT, "tp", 5, "7 20");
  tlv_witem(sub, 0xCC00, "pt", 3, "pr");
  tlv_lcl(sub);
  EXPECT_EQ(rle_send(pb_, db, &sd_, nullptr), 0);
  EXPECT_EQ(sd_.exp, 2);
  EXPECT_EQ(written(), std::make_pair(std::string("5 50"), std::string("7 20")));
  char v[8] = {};
  ASSERT_NE(sd_.infb, nullptr);
  EXPECT_GT(tlv_ritem(sd_.infb, 0xCC00, "pt", sizeof v - 1, v), 0);
  EXPECT_STREQ(v, "pr");
  tlv_close(sd_.infb);
  sd_.infb = nullptr;
}

TEST_F(Rle, AListPast253CharactersIsNotWritten) {
  hoi_pbput16(pb_, HOI_SEC_WIDTH, 300);
  ASSERT_EQ(rle_newsec(pb_, nullptr, &sd_, ""), 0);
  std::string line = "(" + std::string(30, '*') + std::string(268, '-') + ")";
  std::memcpy(rec()->saved_line, line.c_str(), line.size() + 1);
  EXPECT_EQ(written(), std::make_pair(std::string("1 300"), [] {
              std::string s;
              for (int p = 2; p <= 31; ++p) s += std::to_string(p) + (p < 31 ? " " : "");
              return s;
            }()));
  // 95 tab stops of three digits each pass the room of a list.
  for (int p = 100; p < 295; p += 2) line[static_cast<size_t>(p)] = '*';
  std::memcpy(rec()->saved_line, line.c_str(), line.size() + 1);
  TLV_ADM *b = texts(nullptr, nullptr);
  EXPECT_EQ(rle_pded(&sd_, b), 90);
  EXPECT_EQ(text(b, "ma"), "<none>");
}

TEST_F(Rle, TheLeftOffsetIsTheColumnOfTheFirstParenthesis) {
  ASSERT_EQ(rle_uded(&sd_, texts("4 40", "10")), 0);
  EXPECT_EQ(rle_receiv(nullptr, nullptr, &sd_, nullptr), 3);
  std::memcpy(rec()->saved_line, "--{-*--}", 9);
  EXPECT_EQ(rle_receiv(nullptr, nullptr, &sd_, nullptr), 0);
}

TEST_F(Rle, OldSectionMakesItsLineCurrentOrRefusesIt) {
  ASSERT_EQ(rle_uded(&sd_, texts("1 40", "5")), 0);
  rle_init();  // the start ruler again
  EXPECT_EQ(rle_oldsec(pb_, nullptr, &sd_), 0);
  EXPECT_EQ(cur().col_width, 40);
  std::memcpy(rec()->saved_line, "(---)", 6);
  EXPECT_EQ(rle_oldsec(pb_, nullptr, &sd_), 90);
  EXPECT_EQ(cur().col_width, 40);
}

class RleInput : public Rle {
 protected:
  // A section of width columns with margins at l and r and tabs at the
  // 0-based columns given.
  void line(int width, int l, int r, std::vector<int> tabs) {
    hoi_pbput16(pb_, HOI_SEC_WIDTH, static_cast<uint16_t>(width));
    ASSERT_EQ(rle_newsec(pb_, nullptr, &sd_, ""), 0);
    std::string s = scale(width);
    s[static_cast<size_t>(l)] = '(';
    s[static_cast<size_t>(r)] = ')';
    for (int t : tabs) s[static_cast<size_t>(t)] = '*';
    std::memcpy(rec()->work_line, s.c_str(), s.size() + 1);
    std::memcpy(rec()->saved_line, s.c_str(), s.size() + 1);
    left_ = l;
    right_ = r;
  }
  int run(int code) { return rle_efunc(pb_, &sd_, code, &cursor_, &left_, &right_); }
  std::string work() { return rec()->work_line; }
  int cursor_ = 0, left_ = 0, right_ = 0;
};

TEST_F(RleInput, TheBlankKeyMovesAMarginToItsEdge) {
  line(60, 5, 40, {10, 20});
  cursor_ = 40;
  EXPECT_EQ(run(19), -1);
  EXPECT_EQ(work()[59], ')');
  EXPECT_EQ(work()[40], rle_scale(40));
  EXPECT_EQ(right_, 59);
  EXPECT_EQ(cursor_, 41);
  cursor_ = 5;
  run(19);
  EXPECT_EQ(work()[0], '(');
  EXPECT_EQ(work()[5], rle_scale(5));
  cursor_ = 10;  // a tab under the cursor goes back to the scale
  run(19);
  EXPECT_EQ(work()[10], rle_scale(10));
}

TEST_F(RleInput, CursorAndMarkFunctions) {
  line(60, 5, 40, {10, 20});
  cursor_ = 0;
  run(1);
  EXPECT_EQ(cursor_, 10);
  run(1);
  EXPECT_EQ(cursor_, 20);
  run(1);
  EXPECT_EQ(cursor_, 20);  // no further tab
  run(2);
  EXPECT_EQ(cursor_, 10);
  run(22);
  EXPECT_EQ(cursor_, 20);
  run(23);
  EXPECT_EQ(cursor_, 10);
  run(16);
  EXPECT_EQ(cursor_, 40);
  run(17);
  EXPECT_EQ(cursor_, 5);
  cursor_ = 0;
  run(13);  // the alarm at column 0
  EXPECT_EQ(cursor_, 0);
  cursor_ = 45;
  run(3);  // right of the right margin: the alarm
  EXPECT_EQ(work()[45], rle_scale(45));
  cursor_ = 30;
  run(9);
  EXPECT_EQ(work()[30], '*');
  EXPECT_EQ(cursor_, 31);
  run(11);
  EXPECT_EQ(work().find('*'), std::string::npos);
  run(21);
  EXPECT_EQ(work()[0], '(');
  EXPECT_EQ(work()[59], ')');
  EXPECT_EQ(work()[5], rle_scale(5));
  run(27);
  EXPECT_EQ(work()[4], '*');
  EXPECT_EQ(work()[54], '*');
  EXPECT_EQ(work()[59], ')');  // column 77 lies beyond a line of 60
  EXPECT_EQ(cursor_, 0);
}

TEST_F(RleInput, EndingFunctionsSetTheReturnCode) {
  struct Case {
    int code, rc;
  };
  for (const Case c : {Case{18, 3}, Case{26, 3}, Case{0, 3}, Case{29, 41}, Case{25, 3}}) {
    SCOPED_TRACE(c.code);
    line(60, 5, 40, {10});
    hoi_pbput32(pb_, HOI_RC, 0);
    EXPECT_EQ(run(c.code), c.code);
    EXPECT_EQ(static_cast<int>(hoi_pbu32(pb_, HOI_RC)), c.rc);
    rle_delete(&sd_);
  }
  line(60, 5, 40, {10});
  cursor_ = 30;
  run(9);
  EXPECT_EQ(run(25), -1);  // changed: abandon does nothing
  run(24);                 // the saved line again
  EXPECT_EQ(work(), std::string(rec()->saved_line));
  EXPECT_EQ(run(12), 12);  // a valid line ends input
  EXPECT_EQ(cur().left_col, 5);
}

}  // namespace
