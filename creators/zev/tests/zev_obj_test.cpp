// The stored model set: what the generator writes, what the reader makes of
// it (older releases brought up to date), the validity check, and bad
// objects refused with close-down 1.
#include "zev_fixture.h"

#include <cstring>

namespace zev_test {

namespace {

// A stored object built item by item.
struct Obj {
  TLV_ADM *obj = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  TLV_ADM *set = tlv_loa(obj, 0xB45E, nullptr, nullptr);
  ~Obj() {
    if (obj != nullptr) tlv_close(obj);
  }
  void header(const std::map<std::string, std::string> &items) {
    TLV_ADM *h = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    for (const auto &[k, v] : items) tlv_witem(h, TLV_NUMBER, k.c_str(), 0, v.c_str());
    tlv_cpbidb(h, 0xD4FF, nullptr, set);
    tlv_close(h);
  }
  // A step item: its "d" (type; null: none) with attributes, then texts.
  void step(int level, const char *name, int type, const std::map<std::string, std::string> &d,
            const std::vector<std::pair<std::string, std::string>> &more = {}) {
    TLV_ADM *lv = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
    if (type >= 0) {
      TLV_ADM *dd = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
      for (const auto &[k, v] : d) tlv_witem(dd, TLV_TEXT, k.c_str(), 0, v.c_str());
      tlv_cpbidb(dd, uint16_t(0xDC00 + type), "d", lv);
      tlv_close(dd);
    }
    for (const auto &[k, v] : more) tlv_wapp(lv, TLV_TEXT, k.c_str(), 0, v.c_str());
    const int32_t used = tlv_opt(lv);
    tlv_wapp(set, uint16_t(0xDC00 + level), name, used, used > 0 ? tlv_admBufStart(lv) : nullptr);
    tlv_close(lv);
  }
  // Hands the finished object over as the loaded object.
  TLV_ADM *take() {
    tlv_lcl(set);
    set = nullptr;
    TLV_ADM *o = obj;
    obj = nullptr;
    return o;
  }
};

std::string dText(const DMM_STEP *s, const char *name) {
  TLV_ITEMREF *d = tlv_sitem(s->attr, TLV_BYTES, "d");
  if (d == nullptr) return "<no d>";
  TLV_ADM *h = tlv_iopen(nullptr, d->item, nullptr, 0, nullptr);
  std::string v = tlv_sitem(h, TLV_BYTES, name) != nullptr ? zev::text(h, name) : "<none>";
  tlv_close(h);
  return v;
}

// The items of an object as "type name=value" lines, nested items indented.
void dump(TLV_ADM *h, const std::string &indent, std::string &out) {
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", tlv_typeGet(r->item));
    out += indent + buf;
    if (tlv_typeFid(r->item) != 0) out += std::string(" ") + tlv_dataFid(r->item);
    if (tlv_typeConstructor(r->item) != 0) {
      out += "\n";
      TLV_ADM *sub = tlv_iopen(nullptr, r->item, nullptr, 0, nullptr);
      if (sub != nullptr) {
        dump(sub, indent + "  ", out);
        tlv_close(sub);
      }
    } else {
      const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
      out += "=" + std::string(reinterpret_cast<const char *>(r->value), strnlen(reinterpret_cast<const char *>(r->value), size_t(len > 0 ? len : 0))) + "\n";
    }
  }
}

std::string dumpObj(TLV_ADM *obj) {
  std::string out;
  TLV_ADM *set = tlv_lor(obj, 0xB45E, nullptr, nullptr);
  if (set == nullptr) return "<no set>";
  dump(set, "", out);
  tlv_close(set);
  return out;
}

}  // namespace

class ZevObj : public ZevTest {
 protected:
  void SetUp() override {
    ZevTest::SetUp();
    start();
  }
  int unpack(TLV_ADM *obj) {
    dmm_98_del_object();
    zev_loaded = obj;
    return closeCode([] { dmm_50_unpack(); });
  }
};

TEST_F(ZevObj, ANewModelSetWritesItsHeaderAndOneUnnamedHead) {
  chain(DMM_DIALOGUE);
  TLV_ADM *obj = dmm_40_gen_obj(nullptr);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(dumpObj(obj),
            "D4FF\n"
            "  CE00 vn=1\n  CE00 fr=1\n  CE00 u=0\n  CE00 tc=1\n  CE00 da=261218\n"
            "DC00 \n"
            "  DC00 d\n"
            "    CF00 dd=do\n");
  tlv_close(obj);
}

TEST_F(ZevObj, CommentLinesTravelAsCcItemsOfTheStepAbove) {
  DMM_CHAIN *c = chain(DMM_DIALOGUE, "main");
  DMM_STEP *s = step(c, 7, 1, "data");
  setAttr(s, "ob", "");      // empty: not written
  setAttr(s, "dm", "no");
  comment(c, "first line");
  comment(c, "second line");
  TLV_ADM *obj = dmm_40_gen_obj(nullptr);
  ASSERT_NE(obj, nullptr);
  const std::string text = dumpObj(obj);
  EXPECT_NE(text.find("DC01 data\n  DC07 d\n    CF00 dm=no\n  CF00 cc=first line\n  CF00 cc=second line\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("ob="), std::string::npos) << "an empty attribute is absent";
  ASSERT_EQ(unpack(obj), -1);
  const auto l = lines(dmm_first);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_STREQ(l[1]->name, "data");
  for (int i : {2, 3}) {
    EXPECT_EQ(l[i]->kind, DMM_COMMENT);
    EXPECT_EQ(l[i]->level, 11);
  }
  EXPECT_EQ(zev::text(l[2]->attr, "c"), "first line");
  EXPECT_EQ(zev::text(l[3]->attr, "c"), "second line");
  EXPECT_EQ(tlv_sitem(l[1]->attr, TLV_BYTES, "cc"), nullptr);
}

TEST_F(ZevObj, OlderReleasesGetTheirStartStepsBroughtUpToDate) {
  struct Case {
    const char *fr, *ddIn, *ddOut, *ex;
  };
  for (const Case &k : {Case{"3", "ye", "do", "no"}, Case{"3", "no", "tr", "fi,pr"}, Case{"5", "no", "tr", "<none>"},
                        Case{"9", "no", "no", "<none>"}}) {
    Obj o;
    o.header({{"vn", "2"}, {"fr", k.fr}, {"u", "1"}, {"tc", "1"}});
    o.step(0, "main", 0, {{"dd", k.ddIn}});
    o.step(1, "s", 7, {{"ob", "x"}});
    ASSERT_EQ(unpack(o.take()), -1) << k.fr;
    const DMM_STEP *h = &dmm_first->head;
    EXPECT_EQ(dText(h, "dd"), k.ddOut) << k.fr << k.ddIn;
    EXPECT_EQ(dText(h, "ex"), k.ex) << k.fr << k.ddIn;
    EXPECT_EQ(zev::text(dmm_hdr, "vn"), "3");
  }
}

TEST_F(ZevObj, ReleaseOneStepsAreNumberedAndLaterReleasesKeepTheirCounter) {
  for (const char *fr : {"1", "2"}) {
    Obj o;
    o.header({{"vn", "1"}, {"fr", fr}, {"u", "17"}, {"tc", "1"}});
    o.step(0, "main", 0, {{"dd", "do"}});
    for (const char *n : {"a", "b", "c", "d"}) o.step(1, n, 7, {{"ob", n}});
    ASSERT_EQ(unpack(o.take()), -1);
    const auto l = lines(dmm_first);
    ASSERT_EQ(l.size(), 5u);
    if (std::string(fr) == "1") {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(zev::text(l[size_t(i)]->attr, "u"), std::to_string(i + 1));
      EXPECT_EQ(zev::text(dmm_hdr, "u"), "5");
    } else {
      EXPECT_EQ(zev::text(l[1]->attr, "u"), "");
      EXPECT_EQ(zev::text(dmm_hdr, "u"), "17");
    }
  }
}

TEST_F(ZevObj, TheValidityCheckWantsAReleaseOfAtMostNine) {
  struct Case {
    std::map<std::string, std::string> header;
    int valid;
  };
  for (const Case &k : {Case{{{"fr", "9"}, {"vn", "1"}}, 1}, Case{{{"fr", "10"}, {"vn", "1"}}, 0},
                        Case{{{"vn", "1"}}, 0}, Case{{{"fr", "x"}, {"vn", "1"}}, 0}}) {
    Obj o;
    o.header(k.header);
    o.step(0, "main", 0, {{"dd", "do"}});
    TLV_ADM *obj = o.take();
    TLV_ADM *set = tlv_lor(obj, 0xB45E, nullptr, nullptr);
    ASSERT_NE(set, nullptr);
    tlv_close(set);
    int valid = -1;
    EXPECT_EQ(dmm_51_valid_obj_format(tlv_admBufStart(obj), &valid), 0);
    EXPECT_EQ(valid, k.valid);
    tlv_close(obj);
  }
  int valid = -1;
  const uint8_t notAnObject[8] = {0x01, 0x02, 0x00, 0x08, 0, 0, 0, 0};
  EXPECT_EQ(dmm_51_valid_obj_format(notAnObject, &valid), 1);
}

TEST_F(ZevObj, StoringAReadObjectRaisesItsVersion) {
  Obj o;
  o.header({{"vn", "4"}, {"fr", "2"}, {"u", "3"}, {"tc", "1"}});
  o.step(0, "main", 0, {{"dd", "do"}});
  o.step(1, "a", 7, {{"ob", "a"}});
  ASSERT_EQ(unpack(o.take()), -1);
  TLV_ADM *obj = dmm_40_gen_obj(nullptr);
  ASSERT_NE(obj, nullptr);
  EXPECT_NE(dumpObj(obj).find("CE00 vn=5\n"), std::string::npos);
  tlv_close(obj);
  obj = dmm_40_gen_obj("12");
  EXPECT_NE(dumpObj(obj).find("CE00 vn=12\n"), std::string::npos) << "the filing's version text";
  tlv_close(obj);
}

TEST_F(ZevObj, BadObjectsEndTheCreatorWithOne) {
  struct Case {
    const char *what;
    std::function<void(Obj &)> build;
  };
  const std::vector<Case> cases = {
      {"no items", [](Obj &) {}},
      {"header only", [](Obj &o) { o.header({{"vn", "1"}, {"fr", "2"}, {"u", "0"}}); }},
      {"release no number",
       [](Obj &o) {
         o.header({{"vn", "1"}, {"fr", "q"}, {"u", "0"}});
         o.step(0, "m", 0, {{"dd", "do"}});
       }},
      {"counter no number",
       [](Obj &o) {
         o.header({{"vn", "1"}, {"fr", "2"}, {"u", "1x"}});
         o.step(0, "m", 0, {{"dd", "do"}});
       }},
      {"version no number",
       [](Obj &o) {
         o.header({{"vn", ""}, {"fr", "2"}, {"u", "0"}});
         o.step(0, "m", 0, {{"dd", "do"}});
       }},
      {"step without d",
       [](Obj &o) {
         o.header({{"vn", "1"}, {"fr", "9"}, {"u", "0"}});
         o.step(0, "m", 0, {{"dd", "do"}});
         o.step(1, "x", -1, {}, {{"c", "no definition"}});
       }},
      {"start step without dd",
       [](Obj &o) {
         o.header({{"vn", "1"}, {"fr", "3"}, {"u", "0"}});
         o.step(0, "m", 0, {{"ui", "x"}});
       }},
      {"level 11",
       [](Obj &o) {
         o.header({{"vn", "1"}, {"fr", "9"}, {"u", "0"}});
         o.step(0, "m", 0, {{"dd", "do"}});
         o.step(11, "deep", 7, {{"ob", "x"}});
       }},
      {"step before any head",
       [](Obj &o) {
         o.header({{"vn", "1"}, {"fr", "9"}, {"u", "0"}});
         o.step(1, "x", 7, {{"ob", "x"}});
       }},
  };
  for (const Case &k : cases) {
    Obj o;
    k.build(o);
    EXPECT_EQ(unpack(o.take()), 1) << k.what;
    TearDown();
    SetUp();
  }
  TLV_ADM *other = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  tlv_witem(other, TLV_TEXT, "x", 0, "y");
  EXPECT_EQ(unpack(other), 1) << "no 0xB45E";
}

}  // namespace zev_test
