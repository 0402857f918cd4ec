// Tagged list texts: list arrays to text and back, TLV lists to text and
// back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ctx_fixture.h"
#include "veq/com_lstx.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

namespace {

class ListText : public veqtest::CtxTest {
 protected:
};

using Opt = std::optional<std::string>;
struct Ent {
  Ent(Opt f = {}, Opt s = {}, Opt t = {}, int se = 0, int a = 0)
      : first(std::move(f)), second(std::move(s)), third(std::move(t)), sel(se), ac(a) {}
  Ent(const char *f) : Ent(Opt(f)) {}
  Opt first, second, third;
  int sel, ac;
};

// A list array built by hand (independent of comli2ax).
struct HandList {
  std::vector<std::string> texts;
  std::vector<COM_LISTENT> ents;
  std::string sep;
  COM_LIST list{};
  HandList(const std::string &s, const std::vector<Ent> &es) : sep(s) {
    texts.reserve(es.size() * 3);
    auto keep = [this](const Opt &o) -> char * {
      if (!o) return nullptr;
      texts.push_back(*o);
      return texts.back().data();
    };
    for (const Ent &e : es)
      ents.push_back({keep(e.first), keep(e.second), keep(e.third), static_cast<uint8_t>(e.sel),
                      static_cast<uint8_t>(e.ac)});
    list = {sep.data(), ents.data(), static_cast<int32_t>(ents.size())};
  }
};

TEST_F(ListText, ArrayToText) {
  struct Case {
    std::string sep;
    std::vector<Ent> ents;
    int mode;
    std::string want;
  } cases[] = {
      {";", {{"a", "b", {}, 1, 0}}, 0, "<!ENTITY STARTTAG \";\" ><li se>a;b"},
      {",", {{"a", {}, "c"}}, 0, "<li>a,,c"},
      {",", {{"x", {}, {}, 1, 1}, {"y", {}, {}, 0, 1}}, 0, "<li sa>x<li ac>y"},
      {",", {{"a", {}, {}, 1}, {"b"}, {"c", "d", {}, 1}}, 1, "<li se>a<li se>c,d"},
      {",", {{"a", "b", "c"}, {"", "", ""}}, 0, "<li>a,b,c<li>,,"},
      {"", {{"a", "b"}}, 0, "<li>a,b"},  // an empty separator counts as ","
  };
  for (const Case &c : cases) {
    HandList h(c.sep, c.ents);
    char *text = nullptr;
    ASSERT_EQ(coma2li(ctx, &h.list, c.mode, &text), 0) << c.want;
    EXPECT_STREQ(text, c.want.c_str());
    comfree(ctx, text);
  }
  char *text = nullptr;
  ASSERT_EQ(coma2li(ctx, nullptr, 0, &text), 0);
  EXPECT_STREQ(text, "");
  comfree(ctx, text);
  EXPECT_EQ(coma2li(ctx, nullptr, 0, nullptr), 90);
}

// Long lists grow their text; one that the context cannot hold in a block
// is refused with 51 and nothing written.
TEST_F(ListText, ArrayToTextGrowsOrRefuses) {
  const std::string field(300, 'q');
  std::vector<Ent> ents(100, Ent{field, field, field});
  HandList h(",", ents);
  char *text = nullptr;
  ASSERT_EQ(coma2li(ctx, &h.list, 0, &text), 0);
  const std::string one = "<li>" + field + "," + field + "," + field;
  EXPECT_EQ(std::strlen(text), one.size() * 100);
  EXPECT_EQ(std::string(text, one.size()), one);
  comfree(ctx, text);

  HandList big(",", std::vector<Ent>(200, Ent{std::string(1000, 'z')}));
  text = reinterpret_cast<char *>(1);
  EXPECT_EQ(coma2li(ctx, &big.list, 0, &text), 51);
  EXPECT_EQ(text, nullptr);
}

TEST_F(ListText, TextToArray) {
  struct Case {
    const char *text;
    int rc;
    std::string sep;
    std::vector<Ent> want;
    std::string first;
  } cases[] = {
      {"<li>a", 0, ",", {{"a"}}, ""},
      {"<li se>a,b,c,d<li>e", 0, ",", {{"a", "b", "c", 1, 0}, {"e"}}, ""},
      {"<li sa>x<li ac>y<li  se>z", 0, ",", {{"x", {}, {}, 1, 1}, {"y", {}, {}, 0, 1}, {"z", {}, {}, 1, 0}}, ""},
      {"<li>a,,c<li>,", 0, ",", {{"a", "", "c"}, {"", ""}}, ""},
      {"<!ENTITY STARTTAG \";\" ><li>a;b<li>c,d", 0, ";", {{"a", "b"}, {"c,d"}}, ""},
      {"<!ENTITY STARTTAG \"::\" >junk<li>a::b::c", 0, "::", {{"a", "b", "c"}}, ""},
      {"<!ENTITY STARTTAG \">\" ><li>a>b", 0, ">", {{"a", "b"}}, ""},
      {"<!ENTITY STARTTAG \"\" ><li>a,b", 0, ",", {{"a", "b"}}, ""},
      {"<lh>Title,x<lf>Foot<li>a", 0, ",", {{"a"}}, "Title"},
      {"ignored <li>a", 0, ",", {{"a"}}, ""},
      {"<li>a<b>c", 0, ",", {{"a<b>c"}}, ""},
      {"<lh>only", 1, ",", {}, "only"},
      {"", 1, ",", {}, ""},
      {" \n", 1, ",", {}, ""},
      {"<!ENTITY STARTTAG \";\" >", 1, ";", {}, ""},
      {"abc", 95, ",", {}, ""},
      {"abc<b>", 95, ",", {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    COM_LIST *list = reinterpret_cast<COM_LIST *>(1);
    char first[16] = "unchanged";
    ASSERT_EQ(comli2ax(ctx, c.text, &list, first, sizeof first), c.rc);
    EXPECT_EQ(first, c.first);
    if (c.rc != 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->sep, c.sep);
    ASSERT_EQ(list->count, static_cast<int32_t>(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
      const COM_LISTENT &e = list->entry[i];
      auto opt = [](const char *p) { return p ? Opt(p) : Opt(); };
      EXPECT_EQ(opt(e.first), c.want[i].first) << i;
      EXPECT_EQ(opt(e.second), c.want[i].second) << i;
      EXPECT_EQ(opt(e.third), c.want[i].third) << i;
      EXPECT_EQ(e.selected, c.want[i].sel) << i;
      EXPECT_EQ(e.ac, c.want[i].ac) << i;
    }
    comfree(ctx, list);
  }
}

TEST_F(ListText, FirstLineIsCutAndArgumentsChecked) {
  COM_LIST *list = nullptr;
  char first[5];
  ASSERT_EQ(comli2ax(ctx, "<lh>Heading,x<lh>Second<li>a", &list, first, sizeof first), 0);
  EXPECT_STREQ(first, "Head");
  comfree(ctx, list);
  EXPECT_EQ(comli2a(ctx, "<li>a", nullptr), 90);
  EXPECT_EQ(comli2a(ctx, nullptr, &list), 90);
}

TEST_F(ListText, TextArrayTextRoundTrip) {
  for (const char *t : {"<li>a,b,c<li se>d<li ac>,e<li sa>f,,g", "<!ENTITY STARTTAG \"|\" ><li>a|b<li se>c"}) {
    COM_LIST *list = nullptr;
    ASSERT_EQ(comli2a(ctx, t, &list), 0);
    char *text = nullptr;
    ASSERT_EQ(coma2li(ctx, list, 0, &text), 0);
    EXPECT_STREQ(text, t);
    comfree(ctx, text);
    comfree(ctx, list);
  }
}

// ---------------------------------------------------------------------------
// TLV lists. The entries are read back byte by byte, independently of the
// package's readers.

struct TEnt {
  uint16_t type;
  std::map<std::string, std::string> fields;
  bool operator==(const TEnt &) const = default;
};

std::vector<TEnt> entries(TLV_ADM *h) {
  std::vector<TEnt> out;
  const uint8_t *p = tlv_admBufStart(h);
  const uint8_t *end = p + tlv_admEffSize(h);
  while (p + 4 <= end) {
    const uint16_t type = static_cast<uint16_t>(p[0] << 8 | p[1]);
    const size_t len = static_cast<size_t>(p[2] << 8 | p[3]);
    TEnt e{type, {}};
    for (const uint8_t *q = p + 4; q + 4 <= p + len;) {
      const size_t ilen = static_cast<size_t>(q[2] << 8 | q[3]);
      std::string name(reinterpret_cast<const char *>(q + 4));
      e.fields[name] = reinterpret_cast<const char *>(q + 4 + name.size() + 1);
      q += ilen + (ilen & 1);
    }
    out.push_back(e);
    p += len + (len & 1);
  }
  return out;
}

std::string textItem(TLV_ADM *h, uint16_t type) {
  uint8_t *v = tlv_snval(h, type);
  return v ? reinterpret_cast<const char *>(v) : "<missing>";
}

TEST_F(ListText, TextToTlvLists) {
  TLV_ADM *heads = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *items = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  char sep[8] = "x";
  ASSERT_EQ(com_ulist(nullptr, "<lh>h1,h2<lf>f\n<li se>x,y,z,w<li>a\n<lx>q<lh>&INP; name\r<lf>&INP;<li ac>b<li sa>c",
                      heads, items, sep, sizeof sep),
            0);
  EXPECT_STREQ(sep, ",");
  const std::vector<TEnt> wantHeads = {
      {0xD468, {{"mn", "h1"}, {"gu", "h2"}}},
      {0xD466, {{"mn", "f"}}},  // the line feed at the end of a field is dropped
      {0xD478, {{"mn", "q"}}},  // another kind letter: 0xD400 + letter
      {0xD474, {{"li", "&INP; name"}}},
      {0xD462, {{"li", "&INP;"}}},
  };
  const std::vector<TEnt> wantItems = {
      {0xD440, {{"mn", "x"}, {"gu", "y"}, {"st", "z"}}},
      {0xD400, {{"mn", "a"}}},
      {0xD420, {{"mn", "b"}}},
      {0xD460, {{"mn", "c"}}},
  };
  EXPECT_EQ(entries(heads), wantHeads);
  EXPECT_EQ(entries(items), wantItems);
  tlv_close(heads);
  tlv_close(items);
}

TEST_F(ListText, TextToTlvListsResults) {
  struct Case {
    const char *text;
    int rc;
    const char *sep;
  } cases[] = {
      {"<lh>head only", 1, ","},
      {"", 1, ","},
      {"abc<b>", 95, ","},
      {"plain text", 95, ","},
      {"<!ENTITY STARTTAG \";;;;\" ><li>a;;;;b", 0, ";;;"},  // cut to the room given
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TLV_ADM *heads = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
    TLV_ADM *items = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
    char sep[4];
    EXPECT_EQ(com_ulist(nullptr, c.text, heads, items, sep, sizeof sep), c.rc);
    EXPECT_STREQ(sep, c.sep);
    tlv_close(heads);
    tlv_close(items);
  }
  char sep[4];
  EXPECT_EQ(com_ulist(nullptr, nullptr, nullptr, nullptr, sep, sizeof sep), 90);
}

TEST_F(ListText, TlvListsToText) {
  TLV_ADM *heads = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *items = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *out = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  auto entry = [&](TLV_ADM *list, uint16_t type, std::vector<std::pair<const char *, const char *>> f) {
    TLV_ADM *l = tlvloa(ctx, list, type, nullptr, nullptr);
    ASSERT_NE(l, nullptr);
    for (auto &[n, v] : f) ASSERT_NE(tlv_wapp(l, TLV_TEXT, n, static_cast<int32_t>(std::strlen(v) + 1), v), nullptr);
    ASSERT_GE(tlv_lcl(l), 0);
  };
  entry(heads, 0xD468, {{"mn", "H"}, {"st", "s"}});  // missing "gu" is left out
  entry(heads, 0xD474, {{"li", "&INP;in"}});
  entry(heads, 0xD440, {{"mn", "not a header"}});  // other types are not written
  entry(heads, 0xD466, {{"mn", "F"}});
  entry(items, 0xD440, {{"mn", "a"}, {"gu", "b"}});
  entry(items, 0xD400, {{"mn", "c"}});
  entry(items, 0xD460, {{"mn", "d"}});
  entry(items, 0xD420, {});
  ASSERT_EQ(com_plist(out, heads, items, ";"), 0);
  const std::string decl = "<!ENTITY STARTTAG \";\" >";
  EXPECT_EQ(textItem(out, COM_LI_TEXT), decl + "<lh>H;s<lh>&INP;in<lf>F<li se>a;b<li>c<li sa>d<li ac>");
  // The selected items come again, alone, in the second item.
  EXPECT_EQ(textItem(out, COM_LI_SELTEXT), decl + "<li se>a;b<li sa>d");

  TLV_ADM *out2 = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  ASSERT_EQ(com_plist(out2, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(textItem(out2, COM_LI_TEXT), "");
  EXPECT_EQ(textItem(out2, COM_LI_SELTEXT), "");
  EXPECT_EQ(com_plist(nullptr, heads, items, ","), 90);
  for (TLV_ADM *h : {heads, items, out, out2}) tlv_close(h);
}

TEST_F(ListText, TlvListRoundTripAndTooLong) {
  const char *text = "<lh>a,b,c<lf>&INP;<li se>x,y<li>z,,w";
  TLV_ADM *heads = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *items = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *out = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  char sep[4];
  ASSERT_EQ(com_ulist(nullptr, text, heads, items, sep, sizeof sep), 0);
  ASSERT_EQ(com_plist(out, heads, items, sep), 0);
  EXPECT_EQ(textItem(out, COM_LI_TEXT), text);

  // A text longer than one item can hold is refused, not cut.
  std::string big;
  for (int i = 0; i < 700; ++i) big += "<li>" + std::string(100, 'v');
  TLV_ADM *bigItems = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  int rc = com_ulist(nullptr, big.c_str(), nullptr, bigItems, sep, sizeof sep);
  EXPECT_EQ(rc, 51);  // the item list itself cannot hold 70,000 bytes
  tlv_close(bigItems);

  // Both texts of 400 selected entries do not fit in one buffer: 51.
  TLV_ADM *sel = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *out3 = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
  const std::string v(100, 's');
  for (int i = 0; i < 400; ++i) {
    TLV_ADM *l = tlvloa(ctx, sel, 0xD440, nullptr, nullptr);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(tlv_wapp(l, TLV_TEXT, "mn", static_cast<int32_t>(v.size() + 1), v.c_str()), nullptr);
    ASSERT_GE(tlv_lcl(l), 0);
  }
  EXPECT_EQ(com_plist(out3, nullptr, sel, ","), 51);
  for (TLV_ADM *h : {heads, items, out, sel, out3}) tlv_close(h);
}

}  // namespace
