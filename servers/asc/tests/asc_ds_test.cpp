// Data sections and their text form: the TLV form of an object (asc_ds2t),
// the object packed from it (asc_t2ds), the static text codes both ways,
// pictures, object lists, the fields' code with its remarks, and the
// objects refused.
#include <functional>

#include "asc_test_util.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"

namespace asc_ds_test {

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

}  // namespace asc_ds_test

namespace asc_ds_test {

DsField plainField(const std::string &name, const std::string &picture = "") {
  DsField f;
  f.name = name;
  f.picture = picture;
  f.el = f.dl = uint16_t(picture.empty() ? 5 : picture.size());
  f.fa = picture.empty() ? 1 : 0;
  return f;
}

// Object -> text -> object.
Result roundTrip(const Bytes &obj, int protect = 0) {
  const Result f = ds2t(obj);
  if (f.rc) return f;
  const Result t = t2a(f.data, 'S');
  if (t.rc) return t;
  const Result back = a2t(t.text, 'S', protect);
  if (back.rc) return back;
  Result r = t2ds(back.data, protect);
  r.text = t.text;
  return r;
}

TEST(AscDs, PicturesAreSharedAndObjectsKeepTheirBytes) {
  DsSpec s;
  DsField a = plainField("a", "999.99"), b = plainField("b", "999.99"), c = plainField("c", "99"), d = plainField("d", "XX");
  a.objects = {{7, Bytes{1, 2, 3}}, {3, Bytes{0, 0x10, 0x20}}, {18, Bytes{0, 1, 2, 3, 4}}};
  s.fields = {a, b, c, d};
  s.sectionObjects = {{9, Bytes{7}}, {32, Bytes{}}};
  const Bytes obj = dataSection(s);
  const Result r = roundTrip(obj);
  ASSERT_EQ(r.rc, 0) << r.err.msg;
  EXPECT_EQ(r.data, obj);
  // One copy of the shared picture; "99" is found inside it.
  const size_t pool = le16(r.data, 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.data.data() + pool)), "999.99XX");
  const unsigned offsets[] = {0, 0, 0, 6};
  for (size_t f = 0; f < 4; ++f) EXPECT_EQ(le16(r.data, 42 + 24 * f + 10) >> 6, offsets[f]) << f;
  EXPECT_EQ(le16(r.data, 24) | le16(r.data, 26) << 16, 1u << 8 | 1u << 31);
  EXPECT_NE(r.text.find("<o7 o>\\01\\02\\03"), std::string::npos) << r.text;

  // Kind 0 is no section object; names that are no kind are refused.
  const struct {
    Bytes so;
    int rc;
  } lists[] = {
      {item(kCons, "so", item(kBytes, "o7", Bytes{1})), 0},
      {item(kCons, "so", item(kBytes, "o0", Bytes{1})), 90},
      {item(kCons, "so", item(kBytes, "x7", Bytes{1})), 90},
      {item(kCons, "so", item(kBytes, "o256", Bytes{1})), 90},
  };
  for (const auto &l : lists) {
    const Result p = t2ds(form({l.so}));
    EXPECT_EQ(p.rc, l.rc);
    EXPECT_EQ(p.data.empty(), l.rc != 0);
    if (l.rc) {
      EXPECT_EQ(p.err.msg, "conversion error");
    }
  }
}

TEST(AscDs, FieldCountAndNameLengthAreBoundedBothWays) {
  const struct {
    size_t count, nameLen;
    int rc;
    const char *msg;
  } cases[] = {
      {128, 30, 0, ""},
      {129, 4, 90, "too many fields"},
      {1, 31, 90, "field name too long"},
  };
  for (const auto &c : cases) {
    DsSpec s;
    for (size_t i = 0; i < c.count; ++i) {
      std::string n = std::to_string(i);
      s.fields.push_back(plainField("f" + n + std::string(c.nameLen - 1 - n.size(), 'x')));
    }
    s.dr = 0;
    const Bytes obj = dataSection(s);
    const Result f = ds2t(obj);
    EXPECT_EQ(f.rc, c.rc) << c.count;
    EXPECT_EQ(f.err.msg, c.msg) << c.count;
    // The same fields as a TLV form.
    Bytes fields;
    for (const DsField &d : s.fields) {
      const Bytes one = field(d.name, {item(kText, "el", text("5"))});
      fields.insert(fields.end(), one.begin(), one.end());
    }
    const Result p = t2ds(form({item(kCons, "df", fields)}));
    EXPECT_EQ(p.rc, c.rc) << c.count;
    EXPECT_EQ(p.err.msg, c.msg) << c.count;
    if (!c.rc) {
      EXPECT_EQ(le16(p.data, 30), c.count);
    }
  }
}

// The object grows as it is written (its field table alone takes 24 bytes
// a field); one that passes 16 bits of length or offset is refused.
TEST(AscDs, ObjectsPastSixteenBitsAreRefused) {
  auto fields = [](size_t n, size_t data) {
    Bytes all;
    for (size_t i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%03zu", i);
      const Bytes one = field(name, {item(kCons, "fo", item(kBytes, "o9", Bytes(data, uint8_t(i))))});
      all.insert(all.end(), one.begin(), one.end());
    }
    return form({item(kCons, "df", all)});
  };
  const Bytes big = fields(128, 480);
  ASSERT_LT(big.size(), 65520u);
  const Result r = t2ds(big);
  EXPECT_EQ(r.rc, 90);
  EXPECT_EQ(r.err.msg, "conversion error");
  EXPECT_TRUE(r.data.empty());
  const Result fits = t2ds(fields(128, 400));
  ASSERT_EQ(fits.rc, 0) << fits.err.msg;
  EXPECT_GT(fits.data.size(), fields(128, 400).size());
  EXPECT_EQ(le16(fits.data, 6), fits.data.size());
}

// Objects whose parts do not fit: refused with their message, no result.
TEST(AscDs, DamagedObjectsAreRefused) {
  DsSpec s;
  DsField f = plainField("amount", "999");
  f.objects = {{7, Bytes{1, 2}}};
  s.fields = {f};
  s.staticText = {'a', 0x9C, 1, 0x9F};
  s.sectionObjects = {{5, Bytes{1, 2}}};
  const Bytes good = dataSection(s);
  ASSERT_EQ(ds2t(good).rc, 0);
  const size_t fo = le16(good, 42 + 2), so = le16(good, 22);
  const struct {
    const char *what;
    std::function<void(Bytes &)> damage;
    int rc;
    const char *msg;
  } cases[] = {
      {"version 16", [](Bytes &b) { b[11] = 16 << 3; }, 27, "object format error"},
      {"version 25", [](Bytes &b) { b[11] = 25 << 3; }, 27, "object format error"},
      {"total past the bytes", [](Bytes &b) { le16(b, 6, uint32_t(b.size() + 1)); }, 27, "object format error"},
      {"total below the header", [](Bytes &b) { le16(b, 6, 40); }, 27, "object format error"},
      {"static text past the end", [](Bytes &b) { le16(b, 18, uint32_t(b.size())); }, 27, "object format error"},
      {"section list past the end", [](Bytes &b) { le16(b, 22, uint32_t(b.size() - 1)); }, 27, "object format error"},
      {"fields beyond the table", [](Bytes &b) { le16(b, 30, 3000); }, 27, "object format error"},
      {"name past the end", [](Bytes &b) { le16(b, 42, uint32_t(b.size() + 4)); }, 27, "object format error"},
      {"entry of length 0", [&](Bytes &b) { le16(b, fo + 2, 0); }, 27, "object format error"},
      {"entry past its list", [&](Bytes &b) { le16(b, fo + 2, 40); }, 27, "object format error"},
      {"list past the object", [&](Bytes &b) { le16(b, so, 4000); }, 27, "object format error"},
      {"picture past the end", [](Bytes &b) { le16(b, 42 + 10, 1023u << 6); }, 27, "object format error"},
      {"static text without its end", [](Bytes &b) { b[le16(b, 18) + 3] = 'b'; }, 90, "static field pack error"},
      {"static text with 0x80", [](Bytes &b) { b[le16(b, 18)] = 0x80; }, 90, "unknowed static field character"},
      {"static text with 0x9D", [](Bytes &b) { b[le16(b, 18)] = 0x9D; }, 90, "unknowed static field character"},
      {"reference to no field", [](Bytes &b) { b[le16(b, 18) + 2] = 2; }, 90, "unknown field in static fields"},
  };
  for (const auto &c : cases) {
    Bytes b = good;
    c.damage(b);
    const Result r = ds2t(b);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.err.msg, c.msg) << c.what;
    EXPECT_TRUE(r.data.empty()) << c.what;
  }
}

// Older objects: code as packed lines, its remarks in the remark area. The
// text holds each line with its remark, and the object written from it
// holds the code in the newer form.
TEST(AscDs, OlderCodeTakesItsRemarks) {
  const BPA_FIELD table[] = {{"amount", 0}, {nullptr, 0}};
  Bytes post, pre;
  ASSERT_EQ(cc::routine("let amount=1\nlet amount=amount+1\n", &post, BPA_KIND_SUBR, 0, table), 0);
  ASSERT_EQ(cc::routine("let amount=2\n", &pre, BPA_KIND_SUBR, 0, table), 0);
  ASSERT_GT(post.size(), 8u);
  const uint16_t first = uint16_t(post[2] | post[3] << 8);
  DsSpec s;
  DsField f = plainField("amount", "999");
  f.objects = {{1, fieldCode(post)}, {2, fieldCode(pre)}};
  s.fields = {f};
  s.remarks = {remark(0, first, 1, 0, "the first value"), remark(2, first, 1, 0, "before")};
  const Result r = roundTrip(dataSection(s));
  ASSERT_EQ(r.rc, 0) << r.err.msg << "\n" << r.text;
  const size_t q = r.text.find("<q g>"), p = r.text.find("<p g>"), rem = r.text.find("the first value");
  ASSERT_NE(q, std::string::npos) << r.text;
  EXPECT_NE(r.text.find("amount=amount+1"), std::string::npos) << r.text;
  EXPECT_GT(rem, q) << r.text;
  EXPECT_LT(rem, p) << r.text;
  EXPECT_GT(r.text.find("before"), p) << r.text;
  // Written back: code in the newer form, remarks in it, no remark area.
  const size_t entry = le16(r.data, 42 + 2) + 2;
  EXPECT_EQ(r.data[entry + 2], 1);
  EXPECT_EQ(sdp_gbasic(r.data.data() + entry + 4), 1);
  EXPECT_EQ(le16(r.data, 28), 0u);
  // Protected, the remarks are left out.
  const Result prot = roundTrip(dataSection(s), 1);
  ASSERT_EQ(prot.rc, 0) << prot.err.msg;
  EXPECT_LT(prot.data.size(), r.data.size());
  const Result again = t2a(ds2t(prot.data).data, 'S');
  EXPECT_EQ(again.text.find("the first value"), std::string::npos) << again.text;
}

// Code written as source lines ('b') compiles when the section is packed,
// with its fields known; a line the compiler refuses gives no object.
TEST(AscDs, SourceLinesOfFieldCode) {
  auto text = [](const std::string &code) {
    return "<100>\n\t<oh>\n\t\t<na>ds\n\t\t<da>980119\n\t\t<ov>17\n\t</oh>\n\t<df>\n\t\t<amount>\n\t\t\t<pi>999\n\t\t\t<el>3\n"
           "\t\t\t<fo>\n\t\t\t\t<q b>\n" +
           code + "\t\t\t\t</q>\n\t\t\t</fo>\n\t\t</amount>\n\t</df>\n</100>\n";
  };
  const Result good = a2t(text("let amount=amount+1\n"), 'S');
  ASSERT_EQ(good.rc, 0) << good.err.msg;
  const Result obj = t2ds(good.data);
  ASSERT_EQ(obj.rc, 0) << obj.err.msg;
  const Result form = ds2t(obj.data);
  ASSERT_EQ(form.rc, 0) << form.err.msg;
  const Result back = t2a(form.data, 'S');
  EXPECT_NE(back.text.find("amount=amount+1"), std::string::npos) << back.text << back.err.msg;
  const Result bad = t2ds(a2t(text("let amount=\n"), 'S').data);
  EXPECT_GT(bad.rc, 3);
  EXPECT_NE(bad.err.msg.find("basic syntax error"), std::string::npos) << bad.err.msg;
  EXPECT_TRUE(bad.data.empty());
}

// Field code read from text stays source until the section is packed: the
// writer refuses it instead of printing its bytes as byte code, also when
// those bytes happen to form byte-code lines (a line of 60 bytes holding
// jumps, then lines of labels).
TEST(AscDs, SourceNotYetPackedIsNoCode) {
  const std::string jumps = "<" + std::string(5, '\x04') + ";" + std::string(51, '\x04') + "D" + std::string(7, '\x04') +
                            "\x06" + std::string(32, '\x04') + "D" + std::string(7, '\x04') + "\x06" +
                            std::string(14, '\x04') + "<";
  const std::string cases[] = {
      "<q b>\nlet amount=1\n</q>\n",
      "<q g>\n<1024 A>\n<100 b>\nlet amount=1\n</1024>\n</q>\n",
      "<q g>\n" + jumps,
  };
  for (const std::string &c : cases) {
    const Result read = a2t(c, 'S');
    ASSERT_EQ(read.rc, 0) << c << read.err.msg;
    const Result w = t2a(read.data, 'S');
    EXPECT_EQ(w.rc, 27) << c << "\nwritten as\n" << w.text;
    EXPECT_EQ(w.err.msg, "basic unpack error") << c;
  }
}

}  // namespace asc_ds_test
