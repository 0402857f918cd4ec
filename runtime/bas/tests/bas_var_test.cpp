// Return codes in "curr" and the variable access of statements: reading and
// writing by reference, the environment, the parameter buffer of the object
// stack (also through the binding's references and the runtime bridge), and
// var_op test.
#include <cstdlib>
#include <string>

#include "bas_fixture.h"
#include "veq/bas_var.h"
#include "veq/bind_env.h"
#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"
#include "veq/stk_veq.h"

namespace {

using Var = bastest::Bas;

TEST_F(Var, ReturnCodesAreSignedNumbersInCurr) {
  struct Code {
    int32_t code;
    const char *text;
  };
  for (const Code &c : {Code{0, "+0"}, Code{-5, "-5"}, Code{5, "+5"}, Code{-2147483647 - 1, "-2147483648"}}) {
    bas_sbasrc(c.code);
    EXPECT_EQ(item(env.curr, "!basrc"), c.text);
    EXPECT_EQ(itemType(env.curr, "!basrc"), 0xCE00);
  }
  bas_sretc(12, 3, 0);
  EXPECT_EQ(item(env.curr, "!retc"), "+12");
  EXPECT_EQ(item(env.curr, "!extretc"), "+3");
  bas_sretc(-1, 9, 1);
  EXPECT_EQ(item(env.curr, "!tretc"), "-1");
  EXPECT_EQ(item(env.curr, "!retc"), "+12") << "test mode leaves the others";
  EXPECT_EQ(item(env.curr, "!extretc"), "+3");
  // Without "curr" nothing is written, and nothing fails.
  tlv_close(env.curr);
  env.curr = nullptr;
  bas_sbasrc(1);
  bas_sretc(1, 1, 0);
}

TEST_F(Var, ReferencesReadAndWriteTheirItems) {
  TLV_ADM *buf = tlv_openUsr("buf", 0, 512);
  EXPECT_EQ(bassputText("t", env.local, env.sect, env.dial, "text"), 1);
  EXPECT_EQ(item(env.sect, "t"), "text");
  EXPECT_EQ(itemType(env.sect, "t"), 0xCF00);
  EXPECT_EQ(bassputNumeric("#n", env.local, env.sect, env.dial, "+7"), 1);
  EXPECT_EQ(itemType(env.local, "#n"), 0xCE00);
  EXPECT_EQ(bassputOctet("buf.o", env.local, env.sect, env.dial, 3, "a\0b"), 1);
  TLV_ITEMREF *o = tlv_hsitem(buf, TLV_BYTES, "o", 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(tlv_typeGet(o->item), 0xDC00);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(o->value), 3), std::string("a\0b", 3));
  EXPECT_EQ(bassputTOctet("!x", env.local, env.sect, env.dial, 2, "xy"), 1);
  EXPECT_EQ(itemType(env.curr, "!x"), 0xCC00);
  tlv_witem(env.sect, TLV_TEXT, "ref", 0, "buf.o");
  EXPECT_EQ(bassgetData("%ref", env.local, env.sect, env.dial), reinterpret_cast<char *>(o->value));
  EXPECT_STREQ(bassgetData("#n", env.local, env.sect, env.dial), "+7");
  EXPECT_EQ(bassgetData("%nothere", env.local, env.sect, env.dial), nullptr);
  EXPECT_EQ(bassputText("%nothere", env.local, env.sect, env.dial, "v"), 0);
  EXPECT_EQ(bassputText("nobuffer.x", env.local, env.sect, env.dial, "v"), 0);

  EXPECT_EQ(bassclearField("t", env.local, env.sect, env.dial), 1);
  EXPECT_EQ(item(env.sect, "t"), "");
  EXPECT_EQ(bassremoveField("t", env.local, env.sect, env.dial), 1);
  EXPECT_EQ(item(env.sect, "t"), "(none)");
  EXPECT_EQ(bassremoveField("buf.o", env.local, env.sect, env.dial), 1);
  EXPECT_EQ(tlv_hsitem(buf, TLV_BYTES, "o", 0), nullptr);
  tlv_close(buf);
}

TEST_F(Var, DollarReferencesSetAndRemoveEnvironmentVariables) {
  EXPECT_EQ(bassputText("$BASVARX", env.local, env.sect, env.dial, "on"), 1);
  ASSERT_NE(com_genv("BASVARX"), nullptr);
  EXPECT_STREQ(com_genv("BASVARX"), "on");
  EXPECT_STREQ(bassgetData("$BASVARX", env.local, env.sect, env.dial), "on");
  EXPECT_EQ(bassremoveField("$BASVARX", env.local, env.sect, env.dial), 1);
  EXPECT_EQ(com_genv("BASVARX"), nullptr);
}

TEST_F(Var, ParameterReferencesReachTheTopmostBufferSetAlsoThroughTheBridge) {
  TLV_ADM *param = stk_veq_paramId(nullptr);
  ASSERT_NE(param, nullptr);
  ASSERT_EQ(stk_veq_pushStepGuard(nullptr, "s"), 1);  // a named frame above the buffer set
  EXPECT_EQ(bassputText("##P", env.local, env.sect, env.dial, "param value"), 1);
  EXPECT_EQ(item(param, "P"), "param value");
  EXPECT_STREQ(bassgetData("##P", env.local, env.sect, env.dial), "param value");

  // The binding's references ask the runtime bridge for the buffer.
  comSetRtBridge(nullptr);
  EXPECT_STREQ(com_gfid("%##P", env.local, env.sect, env.dial), "%##P") << "no bridge yet";
  COM_RTBRIDGE bridge{};
  stk_veq_bridge(&bridge);
  comSetRtBridge(&bridge);
  EXPECT_STREQ(com_gfid("%##P", env.local, env.sect, env.dial), "param value");
  uint16_t type = 0;
  EXPECT_STREQ(com_gdata(0, "##P", env.local, env.sect, env.dial, &type), "param value");
  EXPECT_EQ(type, 0xCF00);
  comSetRtBridge(&env.bridge);

  // A buffer set without parameter buffer on top: "##" has nowhere to go.
  ASSERT_EQ(stk_veq_pushBufferSetNoParam(nullptr, env.dial, env.sect, env.local, env.sect), 1);
  EXPECT_EQ(bassputText("##Q", env.local, env.sect, env.dial, "v"), 0);
  EXPECT_EQ(bassgetData("##P", env.local, env.sect, env.dial), nullptr);
  stk_veq_pop(nullptr);
  stk_veq_pop(nullptr);
}

TEST_F(Var, VarOpTestTellsMissingBufferMissingItemAndEmptyItem) {
  TLV_ADM *buf = tlv_openUsr("buf", 0, 512);
  tlv_witem(env.sect, TLV_TEXT, "empty", 0, "");
  tlv_witem(env.sect, TLV_TEXT, "full", 0, "x");
  tlv_witem(buf, TLV_TEXT, "e", 0, "");
  struct Test {
    const char *ref;
    int rc;
  };
  for (const Test &t : {Test{"empty", 7}, Test{"full", 0}, Test{"missing", 1}, Test{"buf.e", 7},
                        Test{"buf.missing", 1}, Test{"nobuf.x", 3}}) {
    EXPECT_EQ(bas_v00_votest(&env.state, t.ref), t.rc) << t.ref;
    EXPECT_EQ(item(env.curr, "!basrc"), "+" + std::to_string(t.rc)) << t.ref;
  }
  tlv_close(buf);
}

int g_declines = 0;
int declineHook(const char *, TLV_ADM *, const char *, const char *) {
  ++g_declines;
  return 3;
}
int takeHook(const char *, TLV_ADM *, const char *, const char *) { return 0; }

TEST_F(Var, FieldBuffersAskTheFieldWriteHookFirst) {
  TLV_ADM *fields = tlv_openUsr("fields", 0, 512);
  tlv_admSetBufType(fields, 0x0100);
  auto hook = [](int (*f)(const char *, TLV_ADM *, const char *, const char *)) {
    return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(f));
  };
  EXPECT_EQ(bassputData("fields.a", env.local, env.sect, env.dial, 0, "v", 0xCF00, hook(takeHook)), 1);
  EXPECT_EQ(item(fields, "a"), "(none)");
  EXPECT_EQ(bassputData("fields.a", env.local, env.sect, env.dial, 0, nullptr, 0xCF00, hook(takeHook)), 0)
      << "a delete the hook took";
  g_declines = 0;
  EXPECT_EQ(bassputData("fields.a", env.local, env.sect, env.dial, 0, "w", 0xCF00, hook(declineHook)), 1);
  EXPECT_EQ(item(fields, "a"), "w");
  EXPECT_EQ(g_declines, 1);
  tlv_close(fields);
}

}  // namespace
