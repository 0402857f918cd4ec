// Spin buttons (numeric and array, keys, arrows, queries of the typed
// text) and value sets (cells, selection by keys and mouse, notifications).
#include <cstring>

#include "ctl_fixture.h"

namespace {

class CtlSpin : public CtlTest {
 protected:
  PM_HWND field_of(PM_HWND spin) {
    for (PM_HWND c = pm_queryWindow(spin, QW_TOP); c; c = pm_queryWindow(c, QW_NEXT))
      if (pm_ctlClassNumber(c) == WCN_ENTRYFIELD) return c;
    return 0;
  }
  int32_t value(PM_HWND spin, uint32_t how = SPBQ_UPDATEIFVALID, PM_MR *ok = nullptr) {
    int32_t v = -999;
    PM_MR r = pm_sendMsg(spin, SPBM_QUERYVALUE, reinterpret_cast<PM_MP>(&v), static_cast<PM_MP>(how) << 16);
    if (ok) *ok = r;
    return v;
  }
};

TEST_F(CtlSpin, NumericSpinWrapsAndFollowsTheTypedValue) {
  PM_HWND sp = make(WC_SPINBUTTON, "", SPBS_MASTER, 10, 10, 100, 24, 60);
  ASSERT_NE(sp, 0u);
  PM_HWND f = field_of(sp);
  ASSERT_NE(f, 0u);  // the entry field inside, found by its class number
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETLIMITS, 12, 10), 1u);
  EXPECT_EQ(text_of(f), "10");
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETLIMITS, 1, 5), 0u);  // upper below lower
  pm_setFocus(sp);
  EXPECT_EQ(pm_queryFocus(), f);
  forget();
  vkey(VK_UP);
  vkey(VK_UP);
  EXPECT_EQ(text_of(f), "12");
  vkey(VK_UP);  // wraps to the lower limit
  EXPECT_EQ(text_of(f), "10");
  vkey(VK_DOWN);
  EXPECT_EQ(text_of(f), "12");
  vkey(VK_DOWN, KC_KEYUP);
  EXPECT_EQ(heard(60, SPBN_UPARROW), 3u);
  EXPECT_EQ(heard(60, SPBN_DOWNARROW), 1u);
  EXPECT_EQ(heard(60, SPBN_ENDSPIN), 1u);
  EXPECT_GE(heard(60, SPBN_CHANGE), 4u);
  // Typed text: valid values become current, others are reported.
  pm_setWindowText(f, "11");
  PM_MR ok = 0;
  EXPECT_EQ(value(sp, SPBQ_UPDATEIFVALID, &ok), 11);
  EXPECT_EQ(ok, 1u);
  pm_setWindowText(f, "99");
  EXPECT_EQ(value(sp, SPBQ_UPDATEIFVALID, &ok), 11);
  EXPECT_EQ(ok, 0u);
  EXPECT_EQ(text_of(f), "99");
  EXPECT_EQ(value(sp, SPBQ_ALWAYSUPDATE, &ok), 11);
  EXPECT_EQ(ok, 0u);
  EXPECT_EQ(text_of(f), "11");  // put back
  EXPECT_EQ(value(sp, SPBQ_ALWAYSUPDATE, &ok), 11);
  EXPECT_EQ(ok, 1u);
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETCURRENTVALUE, 13, 0), 0u);
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETCURRENTVALUE, 12, 0), 1u);
  char buf[8];
  EXPECT_EQ(pm_sendMsg(sp, SPBM_QUERYVALUE, reinterpret_cast<PM_MP>(buf), 8), 1u);
  EXPECT_STREQ(buf, "12");
  int32_t up = 0, low = 0;
  pm_sendMsg(sp, SPBM_QUERYLIMITS, reinterpret_cast<PM_MP>(&up), reinterpret_cast<PM_MP>(&low));
  EXPECT_EQ(up, 12);
  EXPECT_EQ(low, 10);
}

TEST_F(CtlSpin, ArraySpinAndArrows) {
  PM_HWND sp = make(WC_SPINBUTTON, "", SPBS_READONLY, 10, 10, 100, 24, 61);
  const char *items[] = {"red", "green", "blue"};
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETARRAY, reinterpret_cast<PM_MP>(items), 3), 1u);
  PM_HWND f = field_of(sp);
  EXPECT_EQ(text_of(f), "red");
  click(sp, 95, 18);  // upper arrow
  EXPECT_EQ(text_of(f), "green");
  click(sp, 95, 4);  // lower arrow
  click(sp, 95, 4);  // wraps to the end
  EXPECT_EQ(text_of(f), "blue");
  EXPECT_EQ(value(sp), 2);
  EXPECT_EQ(heard(61, SPBN_ENDSPIN), 3u);
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETCURRENTVALUE, 1, 0), 1u);
  EXPECT_EQ(text_of(f), "green");
  EXPECT_EQ(pm_sendMsg(sp, SPBM_SETCURRENTVALUE, 3, 0), 0u);
  // Read-only: typing does not change the field.
  pm_setFocus(f);
  type("x");
  EXPECT_EQ(text_of(f), "green");
  // Text not in the list is invalid.
  pm_setWindowText(f, "Green");
  PM_MR ok = 1;
  EXPECT_EQ(value(sp, SPBQ_UPDATEIFVALID, &ok), 1);
  EXPECT_EQ(ok, 0u);
}

TEST_F(CtlSpin, ValueSetCellsAndSelection) {
  PM_VSCDATA cd{sizeof(PM_VSCDATA), 2, 3};
  PM_HWND vs = make(WC_VALUESET, "", VS_TEXT | VS_BORDER, 10, 10, 154, 64, 70, &cd);
  ASSERT_NE(vs, 0u);
  EXPECT_EQ(pm_sendMsg(vs, VM_SETITEM, 1 | 1 << 16, reinterpret_cast<PM_MP>("A")), 1u);
  EXPECT_EQ(pm_sendMsg(vs, VM_SETITEM, 2 | 3 << 16, reinterpret_cast<PM_MP>("F")), 1u);
  EXPECT_EQ(pm_sendMsg(vs, VM_SETITEM, 3 | 1 << 16, reinterpret_cast<PM_MP>("X")), 0u);  // no row 3
  EXPECT_STREQ(reinterpret_cast<const char *>(pm_sendMsg(vs, VM_QUERYITEM, 2 | 3 << 16, 0)), "F");
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYITEMATTR, 1 | 2 << 16, 0), VIA_TEXT);
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0), 0u);
  EXPECT_EQ(pm_sendMsg(vs, VM_SELECTITEM, 1 | 2 << 16, 0), 1u);
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0), 1u | 2u << 16);
  EXPECT_EQ(heard(70, VN_SELECT), 0u);
  pm_setFocus(vs);
  forget();
  vkey(VK_DOWN);
  vkey(VK_RIGHT);
  vkey(VK_RIGHT);  // stops at the edge
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0), 2u | 3u << 16);
  EXPECT_EQ(heard(70, VN_SELECT), 2u);
  vkey(VK_ENTER);
  EXPECT_EQ(heard(70, VN_ENTER), 1u);
  // Disabled cells are stepped over and cannot be clicked.
  pm_sendMsg(vs, VM_SETITEMATTR, 2 | 2 << 16, VIA_DISABLED | 1 << 16);
  vkey(VK_LEFT);
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0), 2u | 1u << 16);
  click(vs, 2 + 50 + 25, 2 + 15);  // row 2, column 2
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0), 2u | 1u << 16);
  click(vs, 2 + 25, 2 + 30 + 15);  // row 1, column 1
  EXPECT_EQ(pm_sendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0), 1u | 1u << 16);
  // Colour cells draw their colour.
  PM_HWND rgb = make(WC_VALUESET, "", VS_RGB, 200, 10, 40, 40, 71, &cd);
  pm_sendMsg(rgb, VM_SETITEM, 1 | 1 << 16, 0x00FF00);
  EXPECT_EQ(pixel(rgb, 6, 30), 0x00FF00u);
}

}  // namespace
