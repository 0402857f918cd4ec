// Separator bars: drawn as wide as their page, no input, their page
// description and print unit.
#include "../../../ssm/tests/ssm_fixture.h"

#include "veq/bind_tlv.h"
#include "veq/bpe.h"
#include "veq/tlv_levl.h"

namespace {

class Bpe : public SsmTest {};

TEST_F(Bpe, ABarIsAsWideAsItsPageAfterItsFirstDisplay) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 2, 17, 1, 0, 100), 0);
  ASSERT_EQ(attach(1, 5, 3, 2, 1, 0, 12), 0);  // rows, width and placement are the bar's own
  SSM_SD *bar = attached();
  EXPECT_EQ(bar->rows, 1);
  EXPECT_EQ(bar->cols, 78);
  EXPECT_EQ(bar->place, 17);
  EXPECT_EQ(bar->max_rows, 1);
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0x8000, 100), 0);
  EXPECT_EQ(bar->cols, 100);
  VTH_LS *ls = form()->lwin;
  EXPECT_EQ(line(ls, 2, ls->visCols), std::string(static_cast<size_t>(ls->visCols), '='));
  EXPECT_EQ(line(form()->lwin, 3), "3.0");
}

TEST_F(Bpe, ABarTakesNoInput) {
  openDialogue();
  ASSERT_EQ(attach(1, 5, 1), 0);
  EXPECT_EQ(call(4, 0), 99);
  EXPECT_EQ(call(5, 0), 99);
}

TEST_F(Bpe, ItsPageDescriptionHoldsOnlyItsAttributesAndReloadsAsABar) {
  openDialogue();
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0, 40), 0);
  ASSERT_EQ(attach(1, 5, 1), 0);
  SSM_SD *bar = attached();
  TLV_ADM *desc = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(ssm_pded(bar, desc), 0);
  TLV_ADM *section = tlv_lor(desc, 0xD406, nullptr, nullptr);
  ASSERT_NE(section, nullptr);
  int items = 0;
  for (TLV_ITEMREF *r = tlv_sstart(section); r != nullptr; r = tlv_snext(section)) ++items;
  EXPECT_EQ(items, 1);  // only "d"
  TLV_ADM *d = tlv_lor(section, TLV_NAMEDCONS, "d", nullptr);
  ASSERT_NE(d, nullptr);
  char text[16] = {};
  ASSERT_GT(tlv_ritem(d, TLV_NUMBER, "he", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "+1");
  ASSERT_GT(tlv_ritem(d, TLV_TEXT, "pl", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "re");
  tlv_close(d);
  tlv_close(section);
  // Reloading, also from a description with items missing, keeps a bar.
  EXPECT_EQ(ssm_uded(5, bar, desc), 0);
  EXPECT_EQ(ssm_ue1_3(5, bar, nullptr), 0);
  ASSERT_EQ(attach(1, 1, 1, 17, 1, 0x8000, 40), 0);
  VTH_LS *ls = form()->lwin;
  EXPECT_EQ(bar->cols, page()->cols);
  EXPECT_EQ(line(ls, 1, ls->visCols), std::string(static_cast<size_t>(ls->visCols), '='));
  tlv_close(desc);
}

TEST_F(Bpe, ThePrintUnitIsTheBarLineEnd) {
  TLV_ADM *buf = tlv_open(nullptr, 64, 0, nullptr, 0, nullptr);
  ASSERT_NE(buf, nullptr);
  SSM_SD sd{};
  EXPECT_EQ(bpe_ptunit(&sd, buf, 0xC715, nullptr, 0), 0);
  char unit[8] = {};
  EXPECT_GE(tlv_ritem(buf, 0xC715, nullptr, sizeof unit, unit), 3);
  EXPECT_EQ(std::string(unit, 3), std::string("\x1f;\n"));
  tlv_close(buf);
  // No buffer to take the item: 51, not 0.
  EXPECT_EQ(bpe_ptunit(&sd, nullptr, 0xC715, nullptr, 0), 51);
}

}  // namespace
