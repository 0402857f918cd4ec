// The statement gtc_op with the sample note pair: procedures of the
// control and of the form handler, the control's data packed into a field,
// and the statement without a control.
#include <string>

#include "../../bas/tests/bas_run.h"
#include "veq/gtc_rt.h"

namespace {

class GtcOp : public bastest::Interp {
 protected:
  void SetUp() override {
    setenv("VEQ_LIBPATH", GTC_TEST_LIBDIR, 1);
    bastest::Interp::SetUp();
    if (HasFatalFailure()) return;
    GTC_START s{};
    s.ctlDll = "gtcnote$$";
    s.frmDll = "gtcnotef$$";
    s.current = "abc";
    s.bufferId = 1;
    s.x = s.y = s.cx = s.cy = -1;
    obj = gtc_init(&s);
    ASSERT_NE(obj, nullptr);
  }
  void TearDown() override {
    while (GTC_OBJ *o = gtc_current()) gtc_exit(o);
    bastest::Interp::TearDown();
  }
  GTC_OBJ *obj = nullptr;
};

TEST_F(GtcOp, ProceduresOfBothDllsAndThePackedData) {
  ASSERT_NE(bas_hook(9), nullptr);
  // The control's procedure with the handle and a text; the form's with
  // the control's current value (the note's length) and the buffer id.
  EXPECT_EQ(runLines("1 gtc_op control, noteSet, \"hello\"\n"
                     "2 a = !basrc\n"
                     "3 gtc_op format, noteForm\n"
                     "4 b = !basrc\n"
                     "5 gtc_op control, noSuchProc\n"
                     "6 gtc_op pack, packed\n"
                     "7 c = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(var("a"), "+5");
  EXPECT_EQ(var("b"), "+51");
  EXPECT_EQ(var("c"), "+0");
  TLV_ITEMREF *r = tlv_sitem(env.sect, TLV_BYTES, "packed");
  ASSERT_NE(r, nullptr);
  std::string v(reinterpret_cast<const char *>(r->value),
                reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item) - r->value);
  EXPECT_NE(v.find("hello"), std::string::npos);
}

TEST_F(GtcOp, WithoutAControlTheStatementIsNotThere) {
  gtc_exit(obj);
  EXPECT_NE(runLines("1 gtc_op pack, packed\n"), BAS_ST_END);
}

}  // namespace
