// Data section field model: attribute table, option lookups, origins,
// internal names and the checks of objects from outside.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/hoi_pb.h"
#include "veq/vth.h"
#include "dse_build.h"

namespace {

using namespace dsetest;

class DseModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(dse_init(), 0);
    sd_.type = 0;
  }
  void TearDown() override {
    dse_del(&sd_);
    dse_kill();
    comCloseDll();
  }
  int attach(const std::vector<uint8_t> &o) { return dse_attobj(&sd_, o.data(), static_cast<uint32_t>(o.size()), "dir"); }
  const TLV_ITEMREF *table() { return tlv_sitem(dse_cur->values, DSE_FATYPE, DSE_FANAME); }
  SSM_SD sd_{};
};

TEST_F(DseModel, TwoNumericFieldsAndATextFieldGiveAnAttributeTableOf89Bytes) {
  Field amount{"AMOUNT", 0x20, 0x02 | 0x80, uint16_t(2 | 1 << 4 | 0 << 6), 7, 5, 1, 3, 1, 10, {}};
  Field fee{"FEE", 0x20 | 0x04, 0x10 | 0x40, uint16_t(5 << 6), 8, 8, 0, 0, 2, 10, {{8, std::string("\0\0\0\0\x40", 5)}}};
  Field name{"NAME", 0x01, 0x04, 0, 20, 20, 2, 0, 3, 10, {}};
  ASSERT_EQ(attach(object({amount, fee, name})), 0);
  const TLV_ITEMREF *ref = table();
  ASSERT_NE(ref, nullptr);
  const uint32_t itemLen = ref->item[2] << 8 | ref->item[3];
  const uint32_t dataLen = itemLen - 4 - static_cast<uint32_t>(sizeof DSE_FANAME);
  EXPECT_EQ(dataLen, 89u);
  const uint8_t *t = ref->value;
  EXPECT_EQ(t, dse_cur->fa_tab);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[1], 0);
  EXPECT_EQ(rd16(t + 2), 76u);
  const uint8_t *fa1 = t + 4, *fa2 = t + 28, *fa3 = t + 52;
  EXPECT_EQ(fa1[DSE_FA_ORIGIN], DSE_O_KB);
  EXPECT_EQ(rd16(fa1 + DSE_FA_ROW), 1u);
  EXPECT_EQ(rd16(fa1 + DSE_FA_COL), 10u);
  EXPECT_EQ(rd16(fa1 + DSE_FA_VLEN), 7u);
  EXPECT_EQ(rd16(fa1 + DSE_FA_MINLEN), 1u);
  EXPECT_EQ(fa1[DSE_FA_FLAGS], DSE_FAF_MAND | DSE_FAF_COMMON | DSE_FAF_VISIBLE | 0x40);
  EXPECT_EQ(rd32(fa1 + DSE_FA_ATTR), vth_xtat(3));
  EXPECT_EQ(fa2[DSE_FA_FLAGS], DSE_FAF_LOCAL | DSE_FAF_VISIBLE | DSE_FAF_AUTOEOI);
  EXPECT_EQ(fa2[DSE_FA_PROT], 1);
  EXPECT_EQ(rd32(fa2 + DSE_FA_ATTR), vth_xtat(0) | 0x40000000u);
  EXPECT_EQ(fa3[DSE_FA_FLAGS], DSE_FAF_POSTALWAYS);
  // Masks: the numeric fields' copies behind the entries, in field order.
  EXPECT_EQ(rd16(fa3 + DSE_FA_MASK), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(fa1 + rd16(fa1 + DSE_FA_MASK)), 5), "ZZZZ9");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(fa2 + rd16(fa2 + DSE_FA_MASK)), 8), "ZZZZZZZ9");
  // Every field has an empty value item of its kind.
  const TLV_ITEMREF *v = tlv_sitem(dse_cur->values, TLV_TEXT, "NAME");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->item[1] & DSE_V_EMPTY, DSE_V_EMPTY);
  TLV_ITEM *item = nullptr;
  uint32_t fd = 0;
  uint8_t *fa = nullptr;
  ASSERT_EQ(dse_dfp_g(&sd_, 1, &fd, &item, &fa), 0);
  EXPECT_EQ(fd, 42u);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item[0], 0xCE);
  EXPECT_EQ(fa, t + 4);
  EXPECT_EQ(dse_dfp_g(&sd_, 0, &fd, &item, &fa), -1);
  EXPECT_EQ(dse_dfp_g(&sd_, 4, &fd, &item, &fa), -1);
  EXPECT_EQ(sd_.rows, 10);
  EXPECT_EQ(sd_.cols, 60);
}

TEST_F(DseModel, AnObjectWithoutFieldsGetsNoTableAndNoValues) {
  ASSERT_EQ(attach(object({})), 0);
  EXPECT_EQ(table(), nullptr);
  EXPECT_EQ(dse_cur->fa_tab, nullptr);
  EXPECT_EQ(tlv_sstart(dse_cur->values), nullptr);
}

TEST_F(DseModel, OriginsComeFromOptionFive) {
  const struct {
    std::string opt;  // option 5 from offset 3; empty: no option 5
    int origin;
    const char *text;  // expected out text, null for none
  } cases[] = {
      {"", DSE_O_KB, nullptr},
      {std::string("\0\0", 2), DSE_O_NOKB, nullptr},
      {std::string("\0\2", 2), DSE_O_FUNC, nullptr},
      {std::string("\0\3 EVT\0", 7), DSE_O_EVENT, "EVT"},
      {std::string("\0\4%TRK\0", 7), DSE_O_BCR2, "TRK"},
      {std::string("\0\5xTRK\0", 7), DSE_O_BCR2KB, nullptr},
      {std::string("\0\x09 X\0", 5), 9, "untouched"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.origin);
    Field f{"F", 0x21, 0, 0, 5, 5, 0, 0, 0, 0, {}};
    if (!c.opt.empty()) f.opts.push_back({5, c.opt});
    dse_del(&sd_);
    ASSERT_EQ(attach(object({f})), 0);
    const char *out = "untouched";
    EXPECT_EQ(dse_dfm_g(&sd_, 42, &out), c.origin);
    if (c.text == nullptr) {
      EXPECT_EQ(out, nullptr);
    } else {
      ASSERT_NE(out, nullptr);
      EXPECT_STREQ(out, c.text);
    }
    EXPECT_EQ(dse_cur->fa_tab[4 + DSE_FA_ORIGIN], c.origin);
  }
}

TEST_F(DseModel, OptionLookupsFollowTheMaskAndTheChain) {
  Field f{"F", 0x21, 0, 0, 5, 5, 0, 0, 0, 0, {{4, "0GUIDE"}, {1, "0CODE"}}};
  ASSERT_EQ(attach(object({f}, "9", 10, 60, {{15, "1HELP"}})), 0);
  const uint8_t *o1 = dse_dfo_g(&sd_, 42, 1);
  ASSERT_NE(o1, nullptr);
  EXPECT_EQ(o1[2], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(o1 + 4), 4), "CODE");
  EXPECT_EQ(dse_dfo_g(&sd_, 42, 4 | 0x80), reinterpret_cast<const uint8_t *>(1));
  EXPECT_EQ(dse_dfo_g(&sd_, 42, 2), nullptr);
  EXPECT_EQ(dse_dfo_g(&sd_, 42, 33), nullptr);
  EXPECT_EQ(dse_dfo_g(&sd_, 42, 0), nullptr);
  const uint8_t *help = dse_sho_g(&sd_, 15);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help[2], 15);
  EXPECT_EQ(dse_sho_g(&sd_, 9), nullptr);
}

TEST_F(DseModel, InternalNamesAreNeverFields) {
  ASSERT_EQ(attach(object({Field{"AMOUNT"}, Field{std::string("#\x01SAVE")}})), 0);
  EXPECT_EQ(dse_dfi_g(&sd_, "AMOUNT"), 1);
  EXPECT_EQ(dse_dfi_g(&sd_, "#\x01SAVE"), -1);
  EXPECT_EQ(dse_dfi_g(&sd_, DSE_FANAME), -1);
  EXPECT_EQ(dse_dfi_g(&sd_, "AMOUN"), -1);
  EXPECT_EQ(dse_internal("#\x1F"), 1);
  EXPECT_EQ(dse_internal("# A"), 0);
}

TEST_F(DseModel, TheGenerationByteGoesIntoThePageDescription) {
  ASSERT_EQ(attach(object({Field{"A"}})), 0);
  TLV_ADM *page = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dse_attbuf(page, &sd_), 0);
  const TLV_ITEMREF *r = tlv_sstart(page);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->item[0], 0xC4);
  EXPECT_EQ(r->item[1], 0x12);
  EXPECT_EQ(r->value[0], 7);
  tlv_close(page);
}

// Objects are outside input: every malformed one is refused with 27, the
// section gets no record and nothing is read past the object.
TEST_F(DseModel, MalformedObjectsAreRefused) {
  const std::vector<uint8_t> good = object({{"A", 0x20, 0, 0, 5, 5, 0, 0, 1, 2, {{4, "0G"}}}});
  ASSERT_EQ(dse_ochk(good.data(), static_cast<uint32_t>(good.size())), 0);
  const uint32_t e = 42, name = rd16(good.data() + e), opts = rd16(good.data() + e + 2);
  const struct {
    const char *what;
    uint32_t at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"length past the buffer", 6, {0xFF, 0x00}},
      {"version too old", 11, {100}},
      {"kind byte 135", 11, {135}},
      {"kind byte 200", 11, {200}},
      {"field count above 255", 30, {0x00, 0x01}},
      {"name offset past the object", e, {0xFF, 0x7F}},
      {"option chain past the object", e + 2, {0xF0, 0x7F}},
      {"option of length 0", opts + 2, {0, 0}},
      {"chain longer than the object", opts, {0xFF, 0x00}},
      {"mask past the mask area", e + 10, {0x00, 0xFF}},
      {"row outside the section", e + 20, {10, 0}},
      {"column outside the section", e + 22, {0xFF, 0xFF}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + c.at, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(dse_ochk(bad.data(), static_cast<uint32_t>(bad.size())), 27);
    EXPECT_EQ(attach(bad), 27);
    EXPECT_EQ(sd_.editor_data, nullptr);
  }
  std::vector<uint8_t> noNul = good;
  for (uint32_t i = name; i < noNul.size(); ++i) noNul[i] = 'X';
  put16(noNul, 20, 0);  // no mask area either: nothing else ends the name
  EXPECT_EQ(dse_ochk(noNul.data(), static_cast<uint32_t>(noNul.size())), 27);
  EXPECT_EQ(dse_ochk(good.data(), 41), 27);
  EXPECT_EQ(dse_ochk(nullptr, 100), 27);
}

TEST_F(DseModel, RecordsAreTakenFromBlocksAndReused) {
  std::vector<DSE_SR *> taken;
  for (int i = 0; i < 45; ++i) {
    DSE_SR *sr = dse_adata();
    ASSERT_NE(sr, nullptr);
    sr->cur_field = static_cast<uint16_t>(i + 1);
    taken.push_back(sr);
  }
  DSE_SR *last = taken.back();
  dse_fdata(last);
  DSE_SR *again = dse_adata();
  EXPECT_EQ(again, last);
  EXPECT_EQ(again->cur_field, 0);
  taken.back() = again;
  for (DSE_SR *sr : taken) dse_fdata(sr);
}

}  // namespace

namespace {

std::string valueText(const char *name) {
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_BYTES, name);
  return r != nullptr ? std::string(reinterpret_cast<const char *>(r->value)) : "<none>";
}
uint8_t state(const char *name) {
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_BYTES, name);
  return r != nullptr ? r->item[1] : 0xFF;
}

// A form of an amount (numeric, 2 decimals, common), a name (text, common),
// a local note and a common-and-local code.
class DseValues : public DseModel {
 protected:
  void SetUp() override {
    DseModel::SetUp();
    Field amount{"AMOUNT", 0x20, 0x80, uint16_t(2 | 1 << 4 | 0 << 6), 9, 6, 0, 0, 0, 0, {}};
    Field name{"NAME", 0x21, 0x80, 0, 10, 10, 0, 0, 1, 0, {}};
    Field note{"NOTE", 0x25, 0, 0, 10, 10, 0, 0, 2, 0, {}};
    Field code{"CODE", 0x25, 0x80, 0, 4, 4, 0, 0, 3, 0, {}};
    ASSERT_EQ(attach(object({amount, name, note, code}, "ZZ9,99")), 0);
    pb_buf_ = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
    ASSERT_NE(pb_buf_, nullptr);
    std::memset(&pb_, 0, sizeof pb_);
    dse_cur->pb = &pb_;
    dse_cur->pb_buf = pb_buf_;
  }
  void TearDown() override {
    dse_cur->pb = nullptr;
    dse_cur->pb_buf = nullptr;
    tlv_close(pb_buf_);
    DseModel::TearDown();
  }
  void store(int no, const std::string &text) {
    uint32_t fd = 0;
    ASSERT_EQ(dse_dfp_g(&sd_, no, &fd, nullptr, nullptr), 0);
    const char *name = reinterpret_cast<const char *>(
        static_cast<DSE_SR *>(sd_.editor_data)->obj + rd16(static_cast<DSE_SR *>(sd_.editor_data)->obj + fd));
    ASSERT_NE(dse_icopy(&sd_, fd, nullptr, dse_cur->values, 0, static_cast<int>(text.size()), text.c_str(), name),
              nullptr);
  }
  // The hand-out list's items as "name=value" in order.
  std::string handedOut() {
    std::string out;
    TLV_ADM *list = tlv_lor(pb_buf_, 0xD401, nullptr, nullptr);
    if (list == nullptr) return "<no list>";
    for (const TLV_ITEMREF *r = tlv_sstart(list); r != nullptr; r = tlv_snext(list)) {
      out += std::string(reinterpret_cast<const char *>(r->item + 4)) + "=" +
             reinterpret_cast<const char *>(r->value) + ";";
    }
    tlv_close(list);
    return out;
  }
  void nameList(const std::string &names) {
    tlv_dall(pb_buf_);
    ASSERT_NE(tlv_wnid(pb_buf_, 0xC402, static_cast<int32_t>(names.size()), names.data()), nullptr);
  }
  KOZ_PB pb_{};
  TLV_ADM *pb_buf_ = nullptr;
};

TEST_F(DseValues, StoringNormalisesAndMarksEmptyAndChanged) {
  EXPECT_EQ(state("AMOUNT") & 0xF0, DSE_V_PREDEF | DSE_V_EMPTY);  // the attach's defaults
  store(1, "");
  EXPECT_EQ(state("AMOUNT") & (DSE_V_EMPTY | DSE_V_CHANGED), DSE_V_EMPTY | DSE_V_CHANGED);
  store(1, "12,5");
  EXPECT_EQ(valueText("AMOUNT"), "+12.50");
  EXPECT_EQ(state("AMOUNT") & (DSE_V_EMPTY | DSE_V_CHANGED), DSE_V_CHANGED);
  store(2, "Smith");
  EXPECT_EQ(valueText("NAME"), "Smith");
  ASSERT_EQ(dse_erase(&sd_), 0);
  EXPECT_EQ(valueText("NAME"), "");
  EXPECT_EQ(state("NAME") & 0xF0, DSE_V_EMPTY);
}

TEST_F(DseValues, HandOutAllCommonFieldsOrOnlyTheChangedOnes) {
  store(1, "3");
  store(3, "local");
  hoi_pbput32(&pb_, HOI_SUB_FUN, 0x4000);
  EXPECT_EQ(dse_rminp(), 0);
  EXPECT_EQ(handedOut(), "AMOUNT=+3.00;NAME=;CODE=;");
  // The values of the attach are not changed: only the field typed is handed out.
  hoi_pbput32(&pb_, HOI_SUB_FUN, 0x4000 | 0x2000);
  EXPECT_EQ(dse_rminp(), 0);
  EXPECT_EQ(handedOut(), "AMOUNT=+3.00;");
}

TEST_F(DseValues, HandOutByNames) {
  store(2, "Jones");
  ASSERT_NE(tlv_witem(dse_cur->values, TLV_TEXT, "RESULT", 3, "ok"), nullptr);  // written by field code
  const struct {
    std::string names;
    int rc;
    std::string out;
  } cases[] = {
      {std::string("NAME\0RESULT\0NOTE\0", 17), 0, "NAME=Jones;RESULT=ok;"},
      {std::string("GHOST\0NOBODY\0", 13), 11, ""},
      {std::string("\0", 1), 95, ""},
      {std::string("NAME", 4), 0, "NAME=Jones;"},  // a list without its zero
      {std::string("#\x01" "DFA\0", 6), 11, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rc);
    hoi_pbput32(&pb_, HOI_SUB_FUN, 0);
    nameList(c.names);
    EXPECT_EQ(dse_rminp(), c.rc);
    EXPECT_EQ(hoi_pbu32(&pb_, HOI_RC), static_cast<uint32_t>(c.rc));
    EXPECT_EQ(hoi_pbu32(&pb_, HOI_SUB_FUN) & 0x1000, 0x1000u);
    if (c.rc != 95) {
      EXPECT_EQ(handedOut(), c.out);
    }
  }
  hoi_pbput32(&pb_, HOI_SUB_FUN, 0);
  tlv_dall(pb_buf_);
  EXPECT_EQ(dse_rminp(), 95);
}

TEST_F(DseValues, DetachMovesFreeItemsAndCopiesCommonFields) {
  store(2, "Jones");
  store(3, "mine");
  store(4, "XY");
  ASSERT_NE(tlv_witem(dse_cur->values, TLV_TEXT, "FREE", 4, "abc"), nullptr);
  TLV_ADM *dial = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  ASSERT_NE(dial, nullptr);
  ASSERT_EQ(dse_todb(&sd_, dial), 0);
  EXPECT_NE(tlv_sitem(dial, TLV_BYTES, "NAME"), nullptr);
  EXPECT_NE(tlv_sitem(dial, TLV_BYTES, "FREE"), nullptr);
  EXPECT_EQ(tlv_sitem(dial, TLV_BYTES, "NOTE"), nullptr);  // local
  EXPECT_EQ(tlv_sitem(dial, TLV_BYTES, "CODE"), nullptr);  // common and local
  EXPECT_EQ(tlv_sitem(dse_cur->values, TLV_BYTES, "FREE"), nullptr);
  tlv_dall(dial);
  ASSERT_EQ(dse_todb(&sd_, dial), 0);
  EXPECT_EQ(tlv_sitem(dial, TLV_BYTES, "FREE"), nullptr);
  EXPECT_NE(dse_refa(), nullptr);
  tlv_close(dial);
}

TEST_F(DseValues, StoredCopyNameListAndSavedValue) {
  store(1, "7");
  store(2, "Kept");
  ASSERT_EQ(dse_tosb(&sd_), 0);
  ASSERT_EQ(dse_erase(&sd_), 0);
  ASSERT_EQ(dse_dbuf(&sd_, nullptr), 0);
  EXPECT_EQ(valueText("AMOUNT"), "+7.00");
  EXPECT_EQ(valueText("NAME"), "Kept");
  TLV_ADM *list = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  ASSERT_EQ(dse_rfid(list, &sd_), 0);
  const TLV_ITEMREF *r = tlv_sstart(list);
  ASSERT_NE(r, nullptr);
  // Zero-terminated names one after the other, nothing behind the last.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r->value), 22), std::string("AMOUNT\0NAME\0NOTE\0CODE\0", 22));
  tlv_close(list);
  dse_cur->cur_no = 2;
  dse_resdat();
  store(2, "Other");
  dse_rerdat(3);
  EXPECT_EQ(valueText("NAME"), "Other");
  dse_rerdat(4);
  EXPECT_EQ(valueText("NAME"), "Kept");
  dse_cur->cur_no = 0;
}

TEST_F(DseValues, MasksShowTheCustomizingSeparatorUnlessTheObjectsCounts) {
  store(1, "1.5");
  uint32_t fd = 0;
  TLV_ITEM *item = nullptr;
  uint8_t *fa = nullptr;
  ASSERT_EQ(dse_dfp_g(&sd_, 1, &fd, &item, &fa), 0);
  char out[32] = {};
  const char sep = fet_decsep();
  ASSERT_GT(dse_efld(out, &sd_, fd, item, fa), 0);
  EXPECT_EQ(std::string(out), std::string("1") + sep + "50  ");  // left-justified: mode 2
  dse_cur->decsep_rule = 1;
  ASSERT_GT(dse_efld(out, &sd_, fd, item, fa), 0);
  EXPECT_EQ(std::string(out), "1,50  ");
  dse_cur->decsep_rule = 0;
}

TEST_F(DseValues, ANameListOfASectionWithoutFieldsIs11) {
  ASSERT_EQ(attach(object({})), 0);
  TLV_ADM *list = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  EXPECT_EQ(dse_rfid(list, &sd_), 11);
  tlv_close(list);
}

}  // namespace

namespace {

class DseIndex : public DseModel {
 protected:
  void SetUp() override {
    DseModel::SetUp();
    dse_cur->form_no = 1;
  }
  // Fields at (row, col, width); origin 0 ("nokb") when nokb.
  void form(const std::vector<std::array<int, 3>> &places, bool nokb = false) {
    std::vector<Field> fields;
    for (size_t i = 0; i < places.size(); ++i) {
      Field f{"F" + std::to_string(i + 1), 0x21, 0, 0, 10, static_cast<uint16_t>(places[i][2]), 0, 0,
              static_cast<uint16_t>(places[i][0]), static_cast<uint16_t>(places[i][1]), {}};
      if (nokb) f.opts.push_back({5, std::string("\0\0", 2)});
      fields.push_back(f);
    }
    ASSERT_EQ(attach(object(fields, "9", 60, 80)), 0);
  }
  DSE_IX *ix() { return &dse_cur->index; }
};

TEST_F(DseIndex, StatusesAndStepsAtBothEnds) {
  form({{{1, 0, 5}}, {{1, 10, 5}}, {{3, 0, 5}}});
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  EXPECT_EQ(ix()->last, 2);
  EXPECT_EQ(ix()->min_row, 1);
  EXPECT_EQ(ix()->max_row, 3);
  DSE_IE *e = nullptr;
  EXPECT_EQ(dse_xcurr(DSE_XCUR, ix(), &e), DSE_XS_FIRST | DSE_XS_FIRSTIN | DSE_XS_MINROW);
  EXPECT_EQ(dse_xpix(DSE_XCUR, ix(), &e), DSE_XS_NOBACK);
  EXPECT_EQ(ix()->cur, 0);
  EXPECT_EQ(dse_xnix(DSE_XCUR, ix(), &e), DSE_XS_MINROW);
  EXPECT_EQ(e->field, 2);
  EXPECT_EQ(dse_xlix(DSE_XCUR, ix(), &e), DSE_XS_LAST | DSE_XS_LASTIN | DSE_XS_MAXROW);
  EXPECT_EQ(dse_xnix(DSE_XCUR, ix(), &e), DSE_XS_NOFWD);
  EXPECT_EQ(ix()->cur, 2);
  EXPECT_EQ(dse_xnix(0, ix(), &e), DSE_XS_NONE);
  EXPECT_EQ(dse_xfix(0, ix(), &e), DSE_XS_NONE);
  EXPECT_EQ(dse_xsrch(DSE_XWALK, ix(), 2, &e), DSE_XS_MINROW);
  EXPECT_EQ(ix()->walk, 1);
  EXPECT_EQ(dse_xcmp(ix()), 1);
  EXPECT_EQ(dse_xsrch(DSE_XWALK, ix(), 9, &e), DSE_XS_NONE);
  dse_xsave(DSE_XCUR, ix());
  EXPECT_EQ(dse_xmove(DSE_XCUR, ix(), &e), DSE_XS_MINROW);
  dse_xrst(DSE_XCUR, ix());
  EXPECT_EQ(ix()->cur, 2);
  EXPECT_EQ(dse_xaix(DSE_XCUR, ix()), 0);
  EXPECT_EQ(ix()->cur, 3);
  EXPECT_EQ(ix()->e[3].field, 0);
}

TEST_F(DseIndex, AllNokbFieldsGiveNoInputEntries) {
  form({{{0, 0, 5}}, {{1, 0, 5}}}, true);
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  EXPECT_EQ(ix()->first_in, -1);
  EXPECT_EQ(ix()->last_in, -1);
  EXPECT_EQ(ix()->min_row, 32767);
  EXPECT_EQ(ix()->max_row, -1);
  for (int p = 0; p <= ix()->last; ++p) {
    EXPECT_EQ(ix()->e[p].flags & DSE_IEF_INPUT, 0);
    EXPECT_EQ(dse_xstat(ix(), p, nullptr) & (DSE_XS_FIRSTIN | DSE_XS_LASTIN), 0);
  }
}

TEST_F(DseIndex, FormZeroIndexesOnlyRowZero) {
  form({{{0, 0, 5}}, {{1, 0, 5}}, {{0, 20, 5}}});
  dse_cur->form_no = 0;
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  EXPECT_EQ(ix()->last, 1);
  EXPECT_EQ(ix()->e[0].field, 1);
  EXPECT_EQ(ix()->e[1].field, 3);
}

TEST_F(DseIndex, ClicksTakeTheNearestInputEntry) {
  // A row 5 columns 20-29, B row 8 columns 20-29, C row 5 columns 0-9.
  form({{{5, 20, 10}}, {{8, 20, 10}}, {{5, 0, 10}}});
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  DSE_IE *e = nullptr;
  dse_xrc(DSE_XCUR, ix(), 7, 25, &e);
  EXPECT_EQ(e->field, 2);  // two rows below A, one above B
  dse_xrc(DSE_XCUR, ix(), 5, 13, &e);
  EXPECT_EQ(e->field, 3);  // between C (3 away) and A (7 away)
  dse_xrc(DSE_XCUR, ix(), 5, 15, &e);
  EXPECT_EQ(e->field, 1);  // a tie: the earlier entry
  dse_xrc(DSE_XCUR, ix(), 5, 22, &e);
  EXPECT_EQ(e->field, 1);
}

TEST_F(DseIndex, NameListsAndTheBlockGrowsOnlyWhenNeeded) {
  std::vector<std::array<int, 3>> ten, forty;
  for (int i = 0; i < 40; ++i) {
    forty.push_back({{i, 0, 3}});
    if (i < 10) ten.push_back({{i, 0, 3}});
  }
  form(ten);
  TLV_ADM *list = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dse_xopen(list, &sd_), 11);  // no name list item
  const std::string unknown("X1\0Y2\0", 6);
  tlv_wnid(list, 0xC402, static_cast<int32_t>(unknown.size()), unknown.data());
  EXPECT_EQ(dse_xopen(list, &sd_), 11);
  tlv_dall(list);
  const std::string names("F3\0NOPE\0F1\0", 11);
  tlv_wnid(list, 0xC402, static_cast<int32_t>(names.size()), names.data());
  ASSERT_EQ(dse_xopen(list, &sd_), 0);
  EXPECT_EQ(ix()->last, 1);
  EXPECT_EQ(ix()->e[0].field, 3);
  EXPECT_EQ(ix()->e[1].field, 1);
  dse_xsort(4, ix());
  EXPECT_EQ(ix()->e[0].field, 1);
  tlv_close(list);
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  const DSE_IE *small = ix()->e;
  EXPECT_EQ(ix()->bytes, 32u * 8 + 24);
  form(forty);
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  EXPECT_EQ(ix()->bytes, 40u * 8 + 24);
  const DSE_IE *big = ix()->e;
  EXPECT_NE(big, small);
  form(ten);
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  EXPECT_EQ(ix()->e, big);
  EXPECT_EQ(ix()->bytes, 40u * 8 + 24);
  EXPECT_EQ(ix()->e[10].field, 0);  // the closing entry
}

TEST_F(DseIndex, SortingByColumnsIsStable) {
  form({{{2, 5, 1}}, {{1, 5, 1}}, {{0, 9, 1}}, {{1, 5, 1}}});
  ASSERT_EQ(dse_xopen(nullptr, &sd_), 0);
  dse_xsort(1, ix());
  EXPECT_EQ(ix()->e[0].field, 2);
  EXPECT_EQ(ix()->e[1].field, 4);
  EXPECT_EQ(ix()->e[2].field, 1);
  EXPECT_EQ(ix()->e[3].field, 3);
  EXPECT_EQ(ix()->e[4].field, 0);
}

}  // namespace

namespace {

TEST_F(DseValues, TextValuesAreShownLeftJustified) {
  store(2, "Smith");
  uint32_t fd = 0;
  TLV_ITEM *item = nullptr;
  uint8_t *fa = nullptr;
  ASSERT_EQ(dse_dfp_g(&sd_, 2, &fd, &item, &fa), 0);
  char out[32] = {};
  ASSERT_GT(dse_efld(out, &sd_, fd, item, fa), 0);
  EXPECT_EQ(std::string(out), "Smith     ");
}

}  // namespace
