// Controls of the list-box library (kind 11, class "VeqListbox"): the
// library is loaded once per box and leaves with it; the runtime exchanges
// no data with such a control and makes no item object for it, so the
// box's later children stay without items; the DBOX attribute reads still
// find it by name and report its type word "veqlistbox".
#include <dlfcn.h>

#include "dbox_samples.h"
#include "veq/bind_tlv.h"

namespace {

using namespace dbxtest;

class DbrLbxLib : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    out_buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    setenv("VEQ_LIBPATH", DBR_TEST_LIBDIR, 1);
  }
  void TearDown() override {
    tlv_close(out_buf);
    DbxTest::TearDown();
  }
  static fx_control lbx(const char *name, int16_t x, int16_t y) {
    fx_control c(DBR_LBXLIB, {0, "", WS_VISIBLE | WS_TABSTOP, x, y, 80, 40, 0}, {fx_text(107, name)});
    c.item.name = "VeqListbox";
    return c;
  }
  DbrBox *sample() {
    fx_box b(fx_frame("Accounts", 240, 160));
    b.controls.push_back(fx_entry("before", 0, 8));
    b.controls.push_back(lbx("accounts", 0, 30));
    b.controls.push_back(lbx("cards", 90, 30));
    b.controls.push_back(fx_entry("after", 0, 80));
    return make(b);
  }
  std::string lib() const { return std::string(DBR_TEST_LIBDIR) + "/libveqlbxp2.so"; }
  int loads() {
    void *h = dlopen(lib().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return -1;
    int n = reinterpret_cast<int (*)()>(dlsym(h, "dbr_testlib_loads"))();
    dlclose(h);
    return n;
  }
  bool loaded() {
    void *h = dlopen(lib().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }
  std::string item(const char *name) {
    TLV_ITEMREF *r = tlv_sitem(out_buf, TLV_BYTES, name);
    return r ? reinterpret_cast<const char *>(r->value) : "<none>";
  }
  TLV_ADM *out_buf = nullptr;
};

TEST_F(DbrLbxLib, TheLibraryIsLoadedOncePerBox) {
  ASSERT_FALSE(loaded());
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(loads(), 1);  // two controls, one load
  PM_HWND w = control(box, DBR_LBXLIB << 8 | 1);
  ASSERT_NE(w, 0u);
  char cls[33] = {};
  osd_win_getClassName(w, cls, sizeof cls);
  EXPECT_STREQ(cls, "VeqListbox");
  end(box);
  EXPECT_FALSE(loaded());  // the box's end frees it
  box = sample();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(loads(), 1);  // the next box loads it afresh
}

TEST_F(DbrLbxLib, NoItemObjectAndNoValueExchange) {
  tlv_witem(data, TLV_TEXT, "accounts", 0, "<1>A,B");
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  start(box);
  EXPECT_NE(dbr_item_of(control(box, DBR_EDIT << 8 | 0)), nullptr);
  EXPECT_EQ(dbr_item_of(control(box, DBR_LBXLIB << 8 | 1)), nullptr);
  // The item creation stopped at the first control of the library.
  EXPECT_EQ(dbr_item_of(control(box, DBR_EDIT << 8 | 3)), nullptr);
  int out = 0;
  EXPECT_EQ(dbr_op_refreshBox(box, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_STREQ(dbr_buf_text(data, "accounts"), "<1>A,B");  // untouched
  EXPECT_EQ(dbr_buf_text(data, "cards"), nullptr);          // nothing written
  EXPECT_NE(dbr_buf_text(data, "before"), nullptr);
  EXPECT_EQ(dbr_buf_text(data, "after"), nullptr);
}

TEST_F(DbrLbxLib, AttributesReportTheTypeWord) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  struct attr_case {
    const char *control, *attr;
    int out;
    std::string value;
  };
  const attr_case cases[] = {
      {"accounts", "type", 0, "veqlistbox"}, {"cards", "type", 0, "veqlistbox"},
      {"cards", "name", 0, "cards"},         {"cards", "xpos", 0, "+90"},
      {"accounts", "dimmed", 0, "no"},       {"accounts", "text", 4, "<none>"},
      {"accounts", "selected", 4, "<none>"}, {"before", "type", 0, "edit"},
      {"after", "type", 2, "<none>"},  // behind the library's controls: no item object
  };
  for (const attr_case &c : cases) {
    SCOPED_TRACE(std::string(c.control) + " " + c.attr);
    tlv_dall(out_buf);
    int out = 0;
    EXPECT_EQ(dbr_op_getAttr(box, c.control, c.attr, out_buf, c.attr, &out), 0);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(item(c.attr), c.value);
  }
  tlv_dall(out_buf);
  int out = 4;
  EXPECT_EQ(dbr_op_getAllAttr(box, "accounts", out_buf, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(item("type"), "veqlistbox");
  EXPECT_EQ(item("text"), "<none>");
  // Attributes that change the window need no item object either; the
  // operations that work on the item answer 2.
  out = 0;
  EXPECT_EQ(dbr_op_setAttr(box, "cards", "dimmed", "yes", &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(pm_queryWindowStyle(control(box, DBR_LBXLIB << 8 | 2)) & WS_DISABLED);
  EXPECT_EQ(dbr_op_refresh(box, "cards", &out), 0);
  EXPECT_EQ(out, 2);
  out = 0;
  EXPECT_EQ(dbr_op_continue(box, "cards", &out), 0);
  EXPECT_EQ(out, 2);
}

}  // namespace
