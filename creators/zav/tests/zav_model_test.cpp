// The subroutine set model, its stored object and the syntax check.
#include "zav_fixture.h"

#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace zav_test {

namespace {

std::string descr(TLV_ADM *obj, const char *name) {
  TLV_ADM *set = tlv_lor(obj, 0xB455, nullptr, nullptr);
  if (set == nullptr) return "<no set>";
  TLV_ITEMREF *first = tlv_sstart(set);
  std::string v = "<none>";
  if (first != nullptr && tlv_typeGet(first->item) == 0xD4FF) {
    TLV_ADM *d = tlv_iopen(nullptr, first->item, nullptr, 0, nullptr);
    if (tlv_sitem(d, TLV_BYTES, name) != nullptr) v = zav::text(d, name);
    tlv_close(d);
  }
  tlv_lcl(set);
  return v;
}

// A stored set: the description's items, then lines of (level, name, code,
// "r" bytes or empty).
struct Line {
  int level;
  std::string name;
  int code;
  std::string r;
};
TLV_ADM *stored(const std::vector<std::pair<std::string, std::string>> &description, const std::vector<Line> &ls) {
  TLV_ADM *t = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *set = tlv_loa(t, 0xB455, nullptr, nullptr);
  TLV_ADM *d = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  for (const auto &[k, v] : description) tlv_wapp(d, TLV_NUMBER, k.c_str(), int32_t(v.size() + 1), v.c_str());
  if (!description.empty()) tlv_cpbidb(d, 0xD4FF, nullptr, set);
  tlv_close(d);
  for (const Line &l : ls) {
    TLV_ADM *lv = tlv_loa(set, uint16_t(0xDC00 + l.level), l.name.c_str(), nullptr);
    if (l.code >= 0) tlv_witem(lv, uint16_t(0xDC00 + l.code), "d", 0, nullptr);
    if (!l.r.empty()) tlv_witem(lv, TLV_BYTES, "r", int32_t(l.r.size()), l.r.data());
    tlv_lcl(lv);
  }
  tlv_lcl(set);
  return t;
}

TLV_ADM *sample(const std::string &vn) {
  return stored({{"fr", "7"}, {"vn", vn}, {"tc", "1"}, {"da", "980119"}},
                {{0, "", 15, ""}, {1, "calc_fee", 23, ""}});
}

}  // namespace

TEST_F(ZavTest, ANewSetIsStoredWithItsDescriptionAndTheDay) {
  EXPECT_EQ(zav::text(zav_odescr_bid, "fr"), "1");
  EXPECT_EQ(zav::text(zav_odescr_bid, "vn"), "1");
  EXPECT_EQ(zav::text(zav_odescr_bid, "tc"), "1");
  makeSet({"fee"});
  TLV_ADM *obj = zav_s04_gen_obj("1");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(descr(obj, "fr"), "1");
  EXPECT_EQ(descr(obj, "vn"), "1");
  EXPECT_EQ(descr(obj, "tc"), "1");
  EXPECT_EQ(descr(obj, "da"), "261218");
  int ok = 0;
  EXPECT_EQ(zav_s06_valid_obj_format(tlv_admBufStart(obj), &ok), 0);
  EXPECT_EQ(ok, 1);
  tlv_close(obj);
}

TEST_F(ZavTest, LoadingRaisesTheVersionAndStoringKeepsIt) {
  for (const auto &[in, out] : std::vector<std::pair<std::string, std::string>>{{"9", "10"}, {"10", "11"}}) {
    zav_s08_delete();
    TLV_ADM *obj = sample(in);
    ASSERT_EQ(zav_s05_unpack(obj), 0) << in;
    tlv_close(obj);
    EXPECT_EQ(zav::text(zav_odescr_bid, "vn"), out);
    EXPECT_EQ(zav::text(zav_odescr_bid, "fr"), "7");
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_STREQ(lines()[1]->name, "calc_fee");
    EXPECT_EQ(zav::code(lines()[1]), ZAV_CODE_SUB);
    TLV_ADM *again = zav_s04_gen_obj(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(descr(again, "vn"), out) << "replace keeps the raised number";
    tlv_close(again);
  }
}

TEST_F(ZavTest, BadObjectsAreRefusedWith51) {
  struct Case {
    const char *what;
    TLV_ADM *obj;
  } cases[] = {
      {"no description", stored({}, {{0, "", 15, ""}})},
      {"no vn", stored({{"fr", "1"}}, {{0, "", 15, ""}})},
      {"no lines", stored({{"vn", "1"}}, {})},
      {"a line without d", stored({{"vn", "1"}}, {{0, "", 15, ""}, {1, "x", -1, ""}})},
      {"level past 10", stored({{"vn", "1"}}, {{0, "", 15, ""}, {11, "x", 23, ""}})},
      {"a line before the root", stored({{"vn", "1"}}, {{1, "x", 23, ""}})},
      {"two roots", stored({{"vn", "1"}}, {{0, "", 15, ""}, {0, "", 15, ""}})},
      {"a name past its area", stored({{"vn", "1"}}, {{0, "", 15, ""}, {1, std::string(40, 'n'), 23, ""}})},
  };
  for (const Case &c : cases) {
    zav_s08_delete();
    EXPECT_EQ(zav_s05_unpack(c.obj), 51) << c.what;
    tlv_close(c.obj);
  }
}

TEST_F(ZavTest, OlderCodeIsWrappedAndNewerTakenAsItIs) {
  // The newer form: a graph program of compiled code.
  std::string newer;
  {
    SDP_ADM *h = sdp_open(nullptr, 256);
    const char code[] = "\x01\x02\x03\x04";
    ASSERT_EQ(com_bconv(code, 4, h), 0);
    newer.assign(reinterpret_cast<const char *>(sdp_buffer(h)), sdp_bufused(h));
    sdp_close(h);
  }
  ASSERT_EQ(sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(newer.data())), 1);
  const std::string older("\x05\x06\x07\x08\x09", 5);
  TLV_ADM *obj = stored({{"vn", "1"}}, {{0, "", 15, ""}, {1, "a", 23, older}, {1, "b", 23, newer}});
  ASSERT_EQ(zav_s05_unpack(obj), 0);
  tlv_close(obj);
  auto r = [](ZAV_LINE *l) {
    TLV_ITEMREF *ref = tlv_sitem(l->items, TLV_BYTES, "r");
    const int32_t len = int32_t(tlv_length(ref->item)) - int32_t(ref->value - reinterpret_cast<uint8_t *>(ref->item));
    return std::string(reinterpret_cast<const char *>(ref->value), size_t(len));
  };
  const std::string a = r(lines()[1]);
  EXPECT_EQ(sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(a.data())), 1) << "wrapped";
  EXPECT_NE(a.find(older), std::string::npos) << "the code inside the wrap";
  EXPECT_EQ(r(lines()[2]), newer) << "taken as it is";
}

TEST_F(ZavTest, TheValidatorTellsTheSetsForm) {
  struct Case {
    const char *what;
    TLV_ADM *obj;
    int valid;
  } cases[] = {
      {"fr 8", stored({{"fr", "8"}, {"vn", "1"}}, {{0, "", 15, ""}}), 1},
      {"fr 1", stored({{"fr", "1"}, {"vn", "1"}}, {{0, "", 15, ""}}), 1},
      {"fr 9", stored({{"fr", "9"}, {"vn", "1"}}, {{0, "", 15, ""}}), 0},
      {"fr A", stored({{"fr", "A"}, {"vn", "1"}}, {{0, "", 15, ""}}), 0},
      {"no fr", stored({{"vn", "1"}}, {{0, "", 15, ""}}), 0},
      {"description not first", stored({}, {{0, "", 15, ""}}), 0},
  };
  for (const Case &c : cases) {
    int ok = -1;
    EXPECT_EQ(zav_s06_valid_obj_format(tlv_admBufStart(c.obj), &ok), 0) << c.what;
    EXPECT_EQ(ok, c.valid) << c.what;
    tlv_close(c.obj);
  }
}

TEST_F(ZavTest, TheSyntaxCheckReportsTheFirstFaultAtItsLine) {
  struct Case {
    const char *what;
    std::vector<Line> ls;
    const char *message;  // null: correct
    size_t at;
  } cases[] = {
      {"correct", {{1, "a", 23, ""}, {1, "b", 23, ""}}, nullptr, 0},
      {"no subroutines", {}, "No subroutine", 0},
      {"a name twice", {{1, "a", 23, ""}, {1, "b", 23, ""}, {1, "a", 23, ""}}, "Name used twice", 3},
      {"level 2", {{1, "a", 23, ""}, {2, "b", 23, ""}}, "Wrong level", 2},
      {"no name", {{1, "a", 23, ""}, {1, "", 23, ""}}, "Subroutine without name", 2},
  };
  for (const Case &c : cases) {
    zav_s08_delete();
    makeSet({});
    for (const Line &l : c.ls) addLine(l.name, l.level, true);
    d_.requests.clear();
    int ok = -1;
    ASSERT_EQ(zav_s07_syntax(&ok), 0) << c.what;
    EXPECT_EQ(ok, c.message == nullptr ? 1 : 0) << c.what;
    if (c.message == nullptr) {
      EXPECT_TRUE(shown().empty()) << c.what;
      continue;
    }
    EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(zav_model->current, lines()[c.at]) << c.what;
    const auto attrs = d_.of(5, 0x1002);
    ASSERT_EQ(attrs.size(), 2u) << c.what;
    EXPECT_EQ(attrs[0].text, std::string("\x10\0\0\0", 4)) << c.what;
    EXPECT_EQ(attrs[1].text, std::string(4, 0)) << c.what;
  }
}

}  // namespace zav_test
