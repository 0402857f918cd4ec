// Data sections and their text form: the TLV form of an object (asc_ds2t),
// the object packed from it (asc_t2ds), the static text codes both ways,
// pictures, object lists, the fields' code with its remarks, and the
// objects refused.
#include "asc_test_util.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"

namespace {

using namespace asct;

constexpr uint16_t kText = 0xCF00;
constexpr uint16_t kBytes = 0xCC00;
constexpr uint16_t kCons = 0xDC00;

// The names of the items directly inside the first item of form.
std::vector<std::string> names(const Bytes &form, const std::string &path = "") {
  std::vector<std::string> out;
  TLV_ADM *h = tlv_iopen(nullptr, const_cast<uint8_t *>(form.data()), nullptr, 0, nullptr);
  if (!h) return out;
  TLV_ADM *l = h;
  if (!path.empty()) {
    TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, path.c_str());
    l = r ? tlv_iopen(nullptr, r->item, nullptr, 0, nullptr) : nullptr;
  }
  for (TLV_ITEMREF *r = l ? tlv_sstart(l) : nullptr; r; r = tlv_snext(l)) {
    const uint8_t *p = r->item;
    out.emplace_back((p[0] & 0x08) ? reinterpret_cast<const char *>(p + 4) : std::to_string(p[1]));
  }
  if (l && l != h) tlv_close(l);
  tlv_close(h);
  return out;
}

// The value of the item named name directly inside the first item of form.
Bytes valueOf(const Bytes &form, const char *name) {
  Bytes out;
  TLV_ADM *h = tlv_iopen(nullptr, const_cast<uint8_t *>(form.data()), nullptr, 0, nullptr);
  if (TLV_ITEMREF *r = h ? tlv_sitem(h, TLV_BYTES, name) : nullptr) {
    const uint8_t *p = r->item;
    const size_t len = size_t(p[2] << 8 | p[3]);
    const size_t off = 4 + std::strlen(reinterpret_cast<const char *>(p + 4)) + 1;
    out.assign(p + off, p + len);
  }
  if (h) tlv_close(h);
  return out;
}

// A TLV form: the header items given (na and da always) and more items.
Bytes form(std::initializer_list<Bytes> more, const Bytes &header = {}) {
  Bytes oh = cat({item(kText, "na", text("ds")), item(kText, "da", text("980119")), item(kText, "dr", text("24")),
                  item(kText, "dc", text("80")), header});
  Bytes body = item(kCons, "oh", oh);
  for (const Bytes &b : more) body.insert(body.end(), b.begin(), b.end());
  return item(0xD464, "", body);
}

Bytes field(const std::string &name, std::initializer_list<Bytes> items) { return item(kCons, name, cat(items)); }

// The static text of an object (from the offset at 18 to its 0x9F).
Bytes staticOf(const Bytes &obj) {
  const size_t at = le16(obj, 18);
  if (!at) return {};
  Bytes out;
  for (size_t i = at; i < obj.size(); ++i) {
    out.push_back(obj[i]);
    if (obj[i] == 0x9F) break;
  }
  return out;
}

Bytes sfOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(AscDs, EmptySectionHasOnlyItsHeaderAndPacksTo44Bytes) {
  DsSpec s;
  s.pictureText = false;
  const Bytes obj = dataSection(s);
  ASSERT_EQ(obj.size(), 42u);
  const Result f = ds2t(obj);
  ASSERT_EQ(f.rc, 0) << f.err.msg;
  EXPECT_EQ(f.data[0] << 8 | f.data[1], 0xD464);
  EXPECT_EQ(names(f.data), std::vector<std::string>{"oh"});
  EXPECT_EQ(names(f.data, "oh"),
            (std::vector<std::string>{"na", "da", "ov", "to", "ea", "er", "dp", "ae", "pl", "sv", "dr", "dc", "sa"}));
  const Result t = t2a(f.data, 'S');
  ASSERT_EQ(t.rc, 0) << t.err.msg;
  const Result back = a2t(t.text, 'S');
  ASSERT_EQ(back.rc, 0) << back.err.msg;
  const Result packed = t2ds(back.data);
  ASSERT_EQ(packed.rc, 0) << packed.err.msg;
  ASSERT_EQ(packed.data.size(), 44u);
  EXPECT_EQ(le16(packed.data, 6), 44u);
  EXPECT_EQ(le16(packed.data, 20), 42u);  // the empty picture text
  Bytes expect = obj;
  expect.resize(44, 0);
  le16(expect, 6, 44);
  le16(expect, 20, 42);
  EXPECT_EQ(packed.data, expect);
}

TEST(AscDs, HeaderItemsCarryTheirBits) {
  DsSpec s;
  s.name = "abcdef";
  s.flags = 0x15;
  s.version = 19;
  s.pl = 3, s.sv = 4, s.dr = 5, s.dc = 6;
  Bytes obj = dataSection(s);
  obj[32] = 0x02, obj[33] = 0xA0, obj[35] = 0x70;
  const Result t = t2a(ds2t(obj).data, 'S');
  for (const char *want : {"<na>abcdef", "<da>980119", "<ov>19", "<to>1", "<ea>0", "<er>1", "<ae>1", "<pl>3",
                           "<dc>6", "<sa>0x7000a002"})
    EXPECT_NE(t.text.find(want), std::string::npos) << want << "\n" << t.text;
  const Result back = t2ds(a2t(t.text, 'S').data);
  ASSERT_EQ(back.rc, 0) << back.err.msg;
  EXPECT_EQ(back.data, obj);
}

// The name field holds six characters: a longer "na" must not run into the
// length and date behind it.
TEST(AscDs, LongNameIsCutToTheNameField) {
  const Result longName = t2ds(item(
      0xD464, "", item(kCons, "oh", cat({item(kText, "na", text(std::string(32, 'n'))), item(kText, "da", text("980119"))}))));
  ASSERT_EQ(longName.rc, 0);
  EXPECT_EQ(std::string(longName.data.begin(), longName.data.begin() + 6), "nnnnnn");
  EXPECT_EQ(le16(longName.data, 6), longName.data.size());
  EXPECT_EQ(le16(longName.data, 8), uint32_t(98 << 9 | 1 << 5 | 19));
  // "na" and "da" must be there.
  EXPECT_EQ(t2ds(item(0xD464, "", item(kCons, "oh", item(kText, "na", text("x"))))).err.msg, "conversion error");
}

TEST(AscDs, StaticTextPacks) {
  const Bytes fields = item(kCons, "df", field("amount", {item(kText, "el", text("7"))}));
  const struct {
    std::string sf;
    Bytes packed;
    int rc;
    std::string msg;
  } cases[] = {
      {std::string(30, ' ') + "\x9F", {0x9B, 0x83, 0x9F}, 0, ""},
      {"a b  c\x9F", {'a', ' ', 'b', 0x82, 'c', 0x9F}, 0, ""},
      {"xxxx\x9Eyyy\x9F", {0x81, 4, 'x', 0x9E, 'y', 'y', 'y', 0x9F}, 0, ""},
      {"\x80\x80\x9F", {0x81, 2, 0, 0x9F}, 0, ""},
      {std::string(60, 'z') + "\x9F", {0x81, 60, 'z', 0x9F}, 0, ""},
      {"\x13\x9C\x9D\x01\x9C" "amount;\x9F", {0x13, 0x9C, 0x9D, 0x01, 0x9C, 1, 0x9F}, 0, ""},
      {"\x9C" "amount\x9F", {}, 90, "unknown field in static fields"},
      {"\x9C" "other;\x9F", {}, 90, "unknown field in static fields"},
      {"abc", {}, 90, "static field pack error"},
      {"a\x9D\x9F", {}, 90, "unknowed static field character"},
      {std::string(81, 'w') + "\x9F", {}, 90, "too many columns in static fields"},
      {std::string(24, '\x9E') + "\x9F", {}, 90, "too many rows in static fields"},
  };
  for (const auto &c : cases) {
    const Result r = t2ds(form({fields, item(kBytes, "sf", sfOf(c.sf))}));
    EXPECT_EQ(r.rc, c.rc) << c.sf;
    if (c.rc) {
      EXPECT_EQ(r.err.msg, c.msg) << c.sf;
      continue;
    }
    EXPECT_EQ(staticOf(r.data), c.packed) << c.sf;
  }
  // Rows and the widest row; a field counts its width.
  const Result r = t2ds(form({fields, item(kBytes, "sf", sfOf("ab\x9E\x9C" "amount;  x\x9E\x9F"))}));
  ASSERT_EQ(r.rc, 0) << r.err.msg;
  EXPECT_EQ(r.data[16], 3);
  EXPECT_EQ(r.data[17], 10);
}

TEST(AscDs, StaticTextUnpacks) {
  DsSpec s;
  DsField amount;
  amount.name = "amount";
  amount.fa = 3;
  s.fields = {amount};
  const struct {
    Bytes packed;
    const char *pad;
    std::string sf;
    int rc;
  } cases[] = {
      {{'a', 0x83, 0x81, 3, 0, 0x9C, 1, 0x9E, 0x9F}, nullptr, "a   \x80\x80\x80\x9C" "amount;\x9E\x9F", 0},
      {{0x81, 2, 0, 0x9F}, "space", "  \x9F", 0},
      {{0x81, 2, 0, 0x9F}, "SPACE", "  \x9F", 0},
      {{0x81, 2, 0, 0x9F}, "tab", "\x80\x80\x9F", 0},
      {{0x12, 0x9F, 0x9F}, nullptr, "\x12\x9F\x9F", 0},
      {{'a', 0x80, 0x9F}, nullptr, "", 90},
      {{'a', 0x9D, 0x9F}, nullptr, "", 90},
      {{0x9C, 2, 0x9F}, nullptr, "", 90},
      {{'a', 'b'}, nullptr, "", 90},
  };
  for (const auto &c : cases) {
    Env pad("ASC_PAD_CHR", c.pad);
    s.staticText = c.packed;
    const Result f = ds2t(dataSection(s));
    EXPECT_EQ(f.rc, c.rc) << c.sf;
    if (c.rc) {
      EXPECT_TRUE(f.data.empty());
      continue;
    }
    const Result t = t2a(f.data, 'S');
    const Result back = a2t(t.text, 'S');
    ASSERT_EQ(back.rc, 0) << t.text;
    EXPECT_EQ(valueOf(back.data, "sf"), sfOf(c.sf)) << t.text;
  }
}

}  // namespace
