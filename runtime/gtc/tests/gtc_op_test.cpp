// The statement gtc_op with the sample note pair: procedures of the
// control and of the form handler, the control's data packed into a field
// and unpacked from it, saved as an application object and retrieved, and
// the statement without a control.
#include <algorithm>
#include <filesystem>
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

// The packed note of the field, "(none)" without the field.
std::string packedNote(TLV_ADM *b, const char *field) {
  TLV_ITEMREF *r = tlv_sitem(b, TLV_BYTES, field);
  return r ? std::string(reinterpret_cast<const char *>(r->value),
                         reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item) - r->value)
           : std::string("(none)");
}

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
  EXPECT_NE(packedNote(env.sect, "packed").find("hello"), std::string::npos);
}

// A packet too large for an item is not written; pack still reports what
// the control's packing answered.
TEST_F(GtcOp, PackWritesNothingForAPacketOf65280BytesOrMore) {
  void *p = nullptr;
  ASSERT_EQ(gtc_proc(obj, 0, "noteSet", &p), 0);
  const std::string big(65280, 'x');
  reinterpret_cast<intptr_t (*)(GTC_CTL, intptr_t, intptr_t, intptr_t)>(p)(
      obj->control, reinterpret_cast<intptr_t>(big.c_str()), 0, 0);
  EXPECT_EQ(runLines("1 gtc_op pack, packed\n"
                     "2 c = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(var("c"), "+0");
  EXPECT_EQ(tlv_sitem(env.sect, TLV_BYTES, "packed"), nullptr);
}

TEST_F(GtcOp, UnpackTakesTheControlsDataBackFromAField) {
  EXPECT_EQ(runLines("1 gtc_op control, noteSet, \"hello\"\n"
                     "2 gtc_op pack, packed\n"
                     "3 gtc_op control, noteSet, \"changed\"\n"
                     "4 gtc_op unpack, packed\n"
                     "5 a = !basrc\n"
                     "6 gtc_op format, noteForm\n"
                     "7 b = !basrc\n"
                     "8 gtc_op unpack, nosuchfield\n"
                     "9 c = !basrc\n"
                     "10 gtc_op format, noteForm\n"
                     "11 d = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(var("a"), "+0");
  EXPECT_EQ(var("b"), "+51");  // "hello" again
  EXPECT_EQ(var("c"), "-4");
  EXPECT_EQ(var("d"), "+51");  // a missing field leaves the control as it was
}

// The packet's text of the object the control read last.
std::string readText(GTC_OBJ *o) {
  SDP_ITEM *first = o->packet ? sdp_first(o->packet) : nullptr;
  return first ? std::string(reinterpret_cast<const char *>(sdp_data(first)), sdp_dlength(first)) : "(none)";
}

TEST_F(GtcOp, SaveWritesAnObjectThatRetrieveReadsByEitherNameForm) {
  std::filesystem::create_directories(base / "objs");
  EXPECT_EQ(runLines("1 gtc_op control, noteSet, \"memo-text\"\n"
                     "2 gtc_op save, objs.memo\n"
                     "3 a = !basrc\n"
                     "4 gtc_op save, noperiod\n"
                     "5 b = !basrc\n"
                     "6 gtc_op retrieve, objs.memo\n"
                     "7 c = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(var("a"), "+0");
  EXPECT_EQ(var("b"), "+4");
  EXPECT_EQ(var("c"), "+0");
  EXPECT_TRUE(std::filesystem::exists(base / "objs" / "memo.DX"));
  EXPECT_EQ(readText(obj), "memo-text");
  EXPECT_EQ(runLines("1 gtc_op control, noteSet, \"second\"\n"
                     "2 gtc_op save, objs.other\n"
                     "3 gtc_op retrieve, objs.missing\n"
                     "4 d = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(var("d"), "+2");
  // A path names the directory and, without its extension, the object.
  std::string path = (base / "objs" / "other.ext").string();
  std::replace(path.begin(), path.end(), '/', '\\');
  EXPECT_EQ(gtc_objread(obj, path.c_str()), 0);
  EXPECT_EQ(readText(obj), "second");
  // The object written directly, and nothing to write without a packet.
  EXPECT_EQ(gtc_objwrite(obj, "objs.third"), 0);
  obj->packet = sdp_close(obj->packet);
  EXPECT_EQ(gtc_objwrite(obj, "objs.fourth"), 2);
  EXPECT_FALSE(std::filesystem::exists(base / "objs" / "fourth.DX"));
  EXPECT_EQ(gtc_objread(obj, "objs.third"), 0);
  EXPECT_EQ(readText(obj), "second");
}

// Two nested controls: the statement works on the newest; ending it makes
// the outer one current again, and ending that one too removes the
// statement (hook 9), so a line of it is not implemented.
TEST_F(GtcOp, EndingTheInnerControlMakesTheOuterCurrentAndTheLastEndRemovesTheStatement) {
  GTC_START s{};
  s.ctlDll = "gtcnote$$";
  s.frmDll = "gtcnotef$$";
  s.current = "inner";
  s.x = s.y = s.cx = s.cy = -1;
  GTC_OBJ *inner = gtc_init(&s);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(runLines("1 gtc_op pack, innerPacked\n"), BAS_ST_END);
  EXPECT_NE(packedNote(env.sect, "innerPacked").find("inner"), std::string::npos);
  gtc_exit(inner);
  ASSERT_EQ(gtc_current(), obj);
  EXPECT_EQ(runLines("1 gtc_op pack, outerPacked\n"), BAS_ST_END);
  const std::string outer = packedNote(env.sect, "outerPacked");
  EXPECT_NE(outer.find("abc"), std::string::npos) << outer;
  EXPECT_EQ(outer.find("inner"), std::string::npos) << outer;
  gtc_exit(obj);
  EXPECT_EQ(bas_hook(9), nullptr);
  EXPECT_EQ(runLines("1 gtc_op pack, packed\n"), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_NOTIMPL);
  EXPECT_EQ(packedNote(env.sect, "packed"), "(none)");
}

TEST_F(GtcOp, WithoutAControlTheStatementIsNotThere) {
  gtc_exit(obj);
  EXPECT_NE(runLines("1 gtc_op pack, packed\n"), BAS_ST_END);
}

}  // namespace
