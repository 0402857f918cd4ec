// The data section editor's frame through hoi_func: the customizing sizes,
// detach and re-attach with the object checked again, the send table and
// the values of a page description.
#include "dse_fixture.h"

namespace {

using namespace dsetest;

class DseFrame : public DseInput {
 protected:
  // The values of the section in hand: "NAME=..;AMOUNT=..".
  std::string values() { return "AMOUNT=" + value("AMOUNT") + ";NAME=" + value("NAME") + ";NOTE=" + value("NOTE"); }
  int send(uint32_t sub) { return call(5, sub); }
  TLV_ADM *request() { return hoi_bopen(&main_); }
  void writeCust(const char *key, const char *text) {
    tlv_witem(cust_, TLV_TEXT, key, static_cast<int32_t>(std::strlen(text) + 1), text);
  }
};

TEST_F(DseFrame, EditBufferAndPoolSizesFromTheCustomizing) {
  const struct {
    const char *ds3, *ds4;
    int chars;
    uint32_t pool;
  } cases[] = {
      {nullptr, nullptr, 300, 0}, {"0", "0", 300, 0}, {"50", "500", 100, 204800},
      {"500", "100", 500, 102400}, {"-3", "-1", 300, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ds3 != nullptr ? c.ds3 : "unset");
    tlv_ditem(cust_, TLV_BYTES, "ds3");
    tlv_ditem(cust_, TLV_BYTES, "ds4");
    if (c.ds3 != nullptr) writeCust("ds3", c.ds3);
    if (c.ds4 != nullptr) writeCust("ds4", c.ds4);
    dse_kill();
    ASSERT_EQ(dse_init(), 0);
    EXPECT_EQ(dse_cur->ds3, c.chars);
    EXPECT_EQ(dse_cur->edit_size, c.chars + 1);
    EXPECT_EQ(dse_cur->pool_limit, c.pool);
  }
}

TEST_F(DseFrame, AReattachedSectionGetsItsValuesBack) {
  payment();
  vth_keybuf("5", 8, 3);
  vth_keybuf("Smith", 8, 5);
  ASSERT_EQ(receive(0), 0);
  // A second section takes the values buffer; the first keeps its copy.
  save("OTHR", object({Field{"X", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 1, {}}}, "9", 3, 20));
  ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "OTHR"), 0);
  EXPECT_EQ(value("NAME"), "<none>");
  EXPECT_EQ(value("X"), "");
  ASSERT_EQ(select(0x800, 1), 0);
  EXPECT_EQ(values(), "AMOUNT=+0.05;NAME=Smith;NOTE=");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(main_->bytes + HOI_CF_ID)).substr(0, 4), "NAME");
}

TEST_F(DseFrame, AChangedObjectIsRefusedAtReattach) {
  // The kind byte outside 136-199, or another length or generation byte
  // than at the first attach: the stored values no longer fit: 27. (The
  // object file layer takes a kind byte with bit 2 as a scrambled object:
  // 131 stands for the kinds below the range here; 135 is refused at the
  // attach itself, see the model tests.)
  Field amount{"AMOUNT", 0x20, 0x80, uint16_t(2 | 1 << 4), 9, 10, 0, 0, 1, 10, {}};
  const std::vector<uint8_t> good = object({amount}, "ZZZ.ZZ9,99", 5, 40);
  save("CHNG", good);
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CHNG"), 0);
  save("OTHR", object({Field{"X", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 1, {}}}, "9", 3, 20));
  ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "OTHR"), 0);
  const struct {
    const char *what;
    int rc;
  } cases[] = {{"kind 131", 27}, {"kind 200", 27}, {"generation", 27}, {"length", 27}, {"same", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> o = good;
    const std::string w = c.what;
    if (w == "kind 131") o[11] = 131;
    if (w == "kind 200") o[11] = 200;
    if (w == "generation") ++o[13];
    if (w == "length") {
      o.resize(o.size() + 2, 0);
      put16(o, 6, static_cast<uint32_t>(o.size()));
    }
    save("CHNG", o);
    EXPECT_EQ(select(0x800, 1), c.rc) << c.what;
    ASSERT_EQ(select(0x800, 2), 0);
  }
}

TEST_F(DseFrame, SendFillsFromTheSourceItsLowByteNames) {
  payment();
  vth_keybuf("5", 8, 3);
  vth_keybuf("Smith", 8, 5);
  ASSERT_EQ(receive(0), 0);  // the stored copy holds NAME "Smith"
  tlv_witem(ssm_dial(), TLV_TEXT, "NAME", 5, "Dial");
  tlv_witem(ssm_dial(), TLV_NUMBER, "AMOUNT", 6, "+1.50");
  const struct {
    uint32_t low;
    int rc;
    const char *values;
  } cases[] = {
      {1, 0, "AMOUNT=;NAME=;NOTE="},                 // erased
      {3, 0, "AMOUNT=+0.05;NAME=Smith;NOTE="},       // the stored copy again
      {4, 0, "AMOUNT=+1.50;NAME=Dial;NOTE="},        // from the dialogue buffer
      {8, 0, "AMOUNT=;NAME=;NOTE="},                 // the defaults
      {7, 90, "AMOUNT=;NAME=;NOTE="},                // no such source
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.low);
    EXPECT_EQ(send(0x4000 | c.low), c.rc);
    EXPECT_EQ(values(), c.values);
  }
  // The form shows what was sent.
  EXPECT_EQ(send(0x4000 | 4), 0);
  EXPECT_EQ(line(form()->lwin, 2, 40), "          Dial");
}

TEST_F(DseFrame, SendOfAListStoresFieldsAndKeepsOtherNamesAsTheyAre) {
  payment();
  TLV_ADM *db = request();
  tlv_dall(db);
  TLV_ADM *list = tlv_loa(db, 0xD401, nullptr, nullptr);
  tlv_witem(list, TLV_TEXT, "NAME", 4, "Joe");
  tlv_witem(list, TLV_NUMBER, "AMOUNT", 5, "12.5");
  tlv_witem(list, TLV_TEXT, "MEMO", 5, "free");
  tlv_witem(list, TLV_TEXT, "#\x01X", 4, "int");
  tlv_lcl(list);
  EXPECT_EQ(send(0x1000), 0);
  EXPECT_EQ(values(), "AMOUNT=+12.50;NAME=Joe;NOTE=");
  EXPECT_EQ(value("MEMO"), "free");
  EXPECT_EQ(value("#\x01X"), "<none>");
  // Without a list: 95.
  tlv_dall(request());
  EXPECT_EQ(send(0x1000), 95);
}

TEST_F(DseFrame, SendEmptiesNamedFieldsAndRemovesOtherItems) {
  payment();
  vth_keybuf("5", 8, 3);
  vth_keybuf("Smith", 8, 5);
  ASSERT_EQ(receive(0), 0);
  tlv_witem(dse_cur->values, TLV_TEXT, "MEMO", 5, "free");
  TLV_ADM *db = request();
  tlv_dall(db);
  tlv_witem(db, 0xC402, nullptr, 12, "NAME\0MEMO\0\0");
  EXPECT_EQ(send(0x1000 | 0x01), 0);
  EXPECT_EQ(values(), "AMOUNT=+0.05;NAME=;NOTE=");
  EXPECT_EQ(value("MEMO"), "<none>");
  EXPECT_EQ(send(0x1000 | 0x01), 12) << "MEMO is gone";
}

// The value of NAME in a stored copy of a section, "<none>" without it.
std::string nameIn(const uint8_t *copy, uint16_t size, uint16_t len) {
  if (copy == nullptr) return "<no copy>";
  TLV_ADM *b = tlv_open(const_cast<uint8_t *>(copy), size, len, nullptr, 0, nullptr);
  if (b == nullptr) return "<bad copy>";
  const TLV_ITEMREF *r = tlv_sitem(b, TLV_BYTES, "NAME");
  std::string out = r != nullptr ? reinterpret_cast<const char *>(r->value) : "<none>";
  tlv_close(b);
  return out;
}

TEST_F(DseFrame, AnInterruptedPassKeepsTheCopyOfThePassBefore) {
  // A finished pass stores "Smith"; the next one is interrupted (a read past
  // the keys given ends it with 3/0) after "Jones". Detaching saves the
  // unfinished values and keeps the finished pass as the previous copy; a
  // section with the keep flag takes that copy back as its stored copy at
  // re-attach, so that reloading the stored copy undoes the unfinished pass.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    while (attached() != nullptr) ssm_sddel(1, attached());
    payment();
    SSM_SD *sd = attached();
    if (keep) sd->sd_flags |= SSM_SDF_KEEP;
    vth_keybuf("5", 8, 3);
    vth_keybuf("Smith", 8, 5);
    ASSERT_EQ(receive(0), 0);
    vth_keybuf("7", 8, 3);
    vth_keybuf("Jones", 8, 3);
    ASSERT_EQ(receive(0), 41);
    save("OTHR", object({Field{"X", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 1, {}}}, "9", 3, 20));
    ASSERT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "OTHR"), 0);
    const auto *sr = static_cast<const DSE_SR *>(sd->editor_data);
    EXPECT_EQ(nameIn(sr->saved, sr->saved_size, sr->saved_len), "Jones");
    EXPECT_EQ(nameIn(sr->prev, sr->prev_size, sr->prev_len), "Smith");
    ASSERT_EQ(select(0x800, sd->seq_no), 0);
    EXPECT_EQ(values(), "AMOUNT=+0.07;NAME=Jones;NOTE=");
    EXPECT_EQ(nameIn(sr->prev, sr->prev_size, sr->prev_len), keep ? "<no copy>" : "Smith");
    ASSERT_EQ(send(0x4000 | 3), 0);
    EXPECT_EQ(values(), keep ? "AMOUNT=+0.05;NAME=Smith;NOTE=" : "AMOUNT=+0.07;NAME=Jones;NOTE=");
    // A page description written while input still waits saves again: the
    // previous copy stays the finished pass.
    TLV_ADM *page = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    ASSERT_EQ(dse_pded(sd, page), 0);
    tlv_close(page);
    EXPECT_EQ(nameIn(sr->prev, sr->prev_size, sr->prev_len), "Smith");
  }
}

TEST_F(DseFrame, SendSetsProtectionAndTheAttributeOfNamedFields) {
  // 0x1000 with bit 0x02: the fields named in 0xC402 get the protection of
  // bits 0x10 (on) and 0x20 (off) and the attribute of 0xC407 (four bytes,
  // most significant first): the number byte takes its short form, the
  // field its attribute with the colour bits of the value, and the field
  // is shown again with it.
  payment();
  const uint32_t inverse = 1u << 28, white = 1u << 24, redFore = 0x010500, blueBack = 0x180200;
  const struct {
    uint32_t low;
    bool hasAttr;
    uint32_t attr;
    int rc;
    uint32_t want;     // the field's attribute afterwards (0: as before)
    int nibble;        // number-byte bits 0-3 and 7 afterwards (-1: as before)
    bool prot;
  } cases[] = {
      {0x02, false, 0, 95, 0, -1, false},                      // neither an attribute nor protection
      {0x02 | 0x10, false, 0, 0, 0, -1, true},                 // protection only
      {0x02, true, inverse, 0, inverse | 1, 0x02, true},       // a short attribute; protection stays
      {0x02 | 0x20, true, white | redFore | blueBack, 0, white | redFore | blueBack, 0x80, false},
      {0x02 | 0x10, true, inverse | redFore, 0, inverse | redFore, 0x82, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.attr);
    TLV_ADM *db = request();
    tlv_dall(db);
    tlv_witem(db, 0xC402, nullptr, 6, "NAME\0");
    if (c.hasAttr) {
      const uint8_t be[4] = {uint8_t(c.attr >> 24), uint8_t(c.attr >> 16), uint8_t(c.attr >> 8), uint8_t(c.attr)};
      tlv_witem(db, 0xC407, nullptr, 4, be);
    }
    const uint8_t *fa = dse_refa() + 4 + 24;  // NAME, the second field
    const uint32_t before = fa[DSE_FA_ATTR] | fa[DSE_FA_ATTR + 1] << 8 | fa[DSE_FA_ATTR + 2] << 16 |
                            uint32_t(fa[DSE_FA_ATTR + 3]) << 24;
    const TLV_ITEMREF *v = tlv_sitem(dse_cur->values, TLV_BYTES, "NAME");
    ASSERT_NE(v, nullptr);
    const int bits = v->item[1] & 0x8F;
    EXPECT_EQ(send(0x1000 | c.low), c.rc);
    fa = dse_refa() + 4 + 24;
    const uint32_t after = fa[DSE_FA_ATTR] | fa[DSE_FA_ATTR + 1] << 8 | fa[DSE_FA_ATTR + 2] << 16 |
                           uint32_t(fa[DSE_FA_ATTR + 3]) << 24;
    EXPECT_EQ(after, c.want != 0 ? c.want : before);
    v = tlv_sitem(dse_cur->values, TLV_BYTES, "NAME");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->item[1] & 0x8F, c.nibble >= 0 ? c.nibble : bits);
    EXPECT_EQ((v->item[1] & DSE_V_PROT) != 0, c.prot);
    if (c.want != 0) {
      char text[16] = {};
      uint32_t attrs[12] = {};
      ASSERT_EQ(pm_cellGridRead(form()->lwin->client, 2, 10, 12, text, attrs), 12);
      EXPECT_EQ(attrs[0], c.want | 1);  // bit 0: drawn with the attribute
      EXPECT_EQ(attrs[11], c.want | 1);
    }
  }
  // A name that is no field: 12.
  tlv_dall(request());
  tlv_witem(request(), 0xC402, nullptr, 6, "MEMO\0");
  EXPECT_EQ(send(0x1000 | 0x02 | 0x10), 12);
}

TEST_F(DseFrame, TheObjectGivesThePlacementUnlessTheRequestDoes) {
  const struct {
    uint8_t pl;     // the object's placement byte
    int asked;      // the request's placement (0 none)
    int place;
  } cases[] = {{255, 0, SSM_BODY}, {SSM_BOTTOM, 0, SSM_BOTTOM}, {SSM_TOP1, 0, SSM_TOP1},
               {SSM_BOTTOM, SSM_BODY, SSM_BODY}, {99, 0, SSM_BODY}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int{c.pl});
    while (attached() != nullptr) ssm_sddel(1, attached());
    std::vector<uint8_t> o = object({Field{"X", 0x21, 0x80, 0, 4, 4, 0, 0, 1, 1, {}}}, "9", 3, 20);
    o[12] = c.pl;
    save("PLAC", o);
    ASSERT_EQ(attach(1, SSM_DATA, 3, c.asked, 1, 0x8000, 20, 0, "PLAC"), 0);
    EXPECT_EQ(attached()->place, c.place);
    EXPECT_EQ(attached()->exp, 2);
    EXPECT_EQ(attached()->max_rows, attached()->rows);
  }
  // Without an object directory: 47, and no section.
  while (attached() != nullptr) ssm_sddel(1, attached());
  std::free(dd()->dirPath);
  dd()->dirPath = nullptr;
  EXPECT_EQ(attach(1, SSM_DATA, 3, 17, 1, 0x8000, 20, 0, "PLAC"), 47);
  EXPECT_EQ(attached(), nullptr);
  dd()->dirPath = strdup(dir_.c_str());
}

TEST_F(DseFrame, TextVariablesComeFormattedByTheirPicture) {
  HOI_ROOT *root = hoi_cddr();
  ASSERT_NE(root->dial, nullptr);
  TLV_ADM *own = nullptr;
  if (root->form == nullptr) root->form = own = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  tlv_witem(root->dial, TLV_NUMBER, "AMT", 8, "+1234.5");
  tlv_witem(root->dial, TLV_TEXT, "RAW", 4, "abc");
  tlv_witem(root->dial, TLV_TEXT, "NONE", 1, "");
  tlv_witem(root->dial, TLV_NUMBER, "ZERO", 3, "+0");
  for (const char *var : {"AMT", "ZERO"}) {
    TLV_ADM *level = tlv_loa(root->form, TLV_NAMEDCONS, var, nullptr);
    const char *pic = std::strcmp(var, "AMT") == 0 ? "ZZ,ZZ9.99" : "ZZZZ";
    tlv_witem(level, TLV_TEXT, "pic", static_cast<int32_t>(std::strlen(pic) + 1), pic);
    tlv_lcl(level);
  }
  const struct {
    const char *name;
    int status;
    const char *text;  // none: no text
  } cases[] = {
      {"AMT", 2, "1,234.50"},   // by its picture
      {"RAW", 2, "abc"},        // without a picture: as it is
      {"NONE", 0, nullptr},     // empty
      {"ZERO", 0, nullptr},     // nothing left after formatting
      {"MISSING", 1, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    char *text = fet_gttv(c.name, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(text != nullptr ? std::string(text) : std::string("<none>"), c.text != nullptr ? c.text : "<none>");
    std::free(text);
  }
  if (own != nullptr) {
    root->form = nullptr;
    tlv_close(own);
  }
}

TEST_F(DseFrame, PageDescriptionsCarryTheValuesAndTheAttributeTable) {
  payment();
  vth_keybuf("5", 8, 3);
  vth_keybuf("Smith", 8, 5);
  ASSERT_EQ(receive(0), 0);
  TLV_ADM *page = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dse_pded(attached(), page), 0);
  ASSERT_EQ(send(0x4000 | 1), 0);
  EXPECT_EQ(values(), "AMOUNT=;NAME=;NOTE=");
  TLV_ADM *level = tlv_lor(page, 0xD401, nullptr, nullptr);
  ASSERT_NE(level, nullptr);
  TLV_ADM *d = tlv_lor(level, TLV_NAMEDCONS, "d", nullptr);
  ASSERT_NE(d, nullptr);
  const TLV_ITEMREF *ob = tlv_sitem(d, TLV_BYTES, "ob");
  ASSERT_NE(ob, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(ob->value), "PAYM");
  tlv_close(d);
  EXPECT_EQ(dse_uded(attached(), level), 0);
  EXPECT_EQ(values(), "AMOUNT=+0.05;NAME=Smith;NOTE=");
  tlv_close(level);
  tlv_close(page);
}

TEST_F(DseFrame, AShortTableInAPageDescriptionBringsOnlyTheValues) {
  // A "b" whose attribute table is cut short (or has a mask copy outside
  // itself) must not replace the section's own table: its values come, the
  // table stays.
  payment();
  const std::vector<uint8_t> own(dse_refa(), dse_refa() + 3 * 24 + 4 + 10);
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    TLV_ADM *b = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
    std::vector<uint8_t> table = own;
    if (variant == 0) table.resize(20);
    else put16(table, 4 + DSE_FA_MASK, 0xFFF0);  // AMOUNT's mask copy far outside
    tlv_witem(b, DSE_FATYPE, DSE_FANAME, static_cast<int32_t>(table.size()), table.data());
    tlv_witem(b, TLV_TEXT | DSE_V_CHANGED, "NAME", 4, "Bob");
    TLV_ADM *page = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    TLV_ADM *level = tlv_loa(page, 0xD401, nullptr, nullptr);
    tlv_witem(level, TLV_NAMEDCONS, "b", tlv_admEffSize(b), tlv_admBufStart(b));
    EXPECT_EQ(dse_uded(attached(), level), 0);
    EXPECT_EQ(value("NAME"), "Bob");
    EXPECT_EQ(std::vector<uint8_t>(dse_refa(), dse_refa() + own.size()), own);
    ASSERT_EQ(dse_displ(attached(), 0, 5), 0);
    tlv_lcl(level);
    tlv_close(page);
    tlv_close(b);
  }
}

}  // namespace
