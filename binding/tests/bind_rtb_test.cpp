// The runtime's bridges: com_gsub and com_gosub drive the interpreter
// through the bridge record, the exception-stack pointer lives where the
// runtime keeps it, and without a runtime each function gives its stated
// result. The runtime and the interpreter are test doubles here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"

namespace {

// A recording double of the interpreter, the root record and the status line.
struct Fake {
  std::vector<std::string> calls;
  std::string subr, file;
  TLV_ADM *dial = nullptr, *sect = nullptr, *step = nullptr;
  int *keyType = nullptr, *keyValue = nullptr;
  int debug = -1;
  void *user = nullptr;
  int endState = 0;
  bool newFails = false;
  int debuggerOn = 0;
  int basicDebugSwitch = 0;
  void *exceptStack = nullptr;
};
Fake *g_fake = nullptr;
int g_pb;  // the double's parameter block

COM_RTBRIDGE fakeBridge() {
  COM_RTBRIDGE b{};
  b.rootProgramFile = [] { return "appl\\main.bas"; };
  b.exceptStackCell = [] { return &g_fake->exceptStack; };
  b.basNewSubr = [](const char *name) -> void * {
    g_fake->calls.push_back("new");
    g_fake->subr = name;
    return g_fake->newFails ? nullptr : &g_pb;
  };
  b.basFillPb = [](void *pb, const char *file, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, int *kt,
                   int *kv, int debug, void *user) {
    EXPECT_EQ(pb, &g_pb);
    g_fake->calls.push_back("fill");
    g_fake->file = file ? file : "";
    g_fake->dial = dial, g_fake->sect = sect, g_fake->step = step;
    g_fake->keyType = kt, g_fake->keyValue = kv;
    g_fake->debug = debug;
    g_fake->user = user;
  };
  b.basIp = [](void *) {
    g_fake->calls.push_back("ip" + std::to_string(g_fake->debuggerOn));
    return g_fake->endState;
  };
  b.basState = [](void *) { return g_fake->endState; };
  b.basDeleteSubr = [](void *pb) {
    EXPECT_EQ(pb, &g_pb);
    g_fake->calls.push_back("delete");
  };
  b.basDisableDebug = [] {
    const int was = g_fake->debuggerOn;
    g_fake->debuggerOn = 0;
    return was;
  };
  b.basEnableDebug = [] {
    const int was = g_fake->debuggerOn;
    g_fake->debuggerOn = 1;
    return was;
  };
  b.slhSwitch = [](int op, int ind) {
    EXPECT_EQ(op, 4);   // query
    EXPECT_EQ(ind, 8);  // Basic debugger
    return g_fake->basicDebugSwitch;
  };
  return b;
}

class BindRuntimeBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    g_fake = &fake;
    bridge = fakeBridge();
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
  }
  void TearDown() override {
    comSetRtBridge(nullptr);
    g_fake = nullptr;
    unsetenv("VEQ_OPT");
    comCloseDll();
  }
  Fake fake;
  COM_RTBRIDGE bridge{};
};

TEST_F(BindRuntimeBridge, WithoutInterpreterNoSubroutineRuns) {
  int kt = 0, kv = 0;
  EXPECT_EQ(com_gsub("f", "sub", nullptr, nullptr, nullptr, &kt, &kv, 0, nullptr), 51);
  EXPECT_EQ(com_gosub("sub", nullptr, nullptr, nullptr, nullptr), 51);
  EXPECT_EQ(com_getExceptStack(), nullptr);
  com_setExceptStack(&kt);  // nowhere to keep it: ignored
  EXPECT_EQ(com_getExceptStack(), nullptr);
  EXPECT_EQ(fih_receiv(&kt), 90);
  EXPECT_EQ(fih_send(&kt), 90);
}

TEST_F(BindRuntimeBridge, GsubFillsRunsAndDeletesTheCall) {
  comSetRtBridge(&bridge);
  TLV_ADM *d = reinterpret_cast<TLV_ADM *>(0x10), *s = reinterpret_cast<TLV_ADM *>(0x20),
          *t = reinterpret_cast<TLV_ADM *>(0x30);
  int kt = 0, kv = 0, user = 7;
  EXPECT_EQ(com_gsub("prog.bas", "VEQDOC.filing", d, s, t, &kt, &kv, 1, &user), 0);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"new", "fill", "ip0", "delete"}));
  EXPECT_EQ(fake.subr, "VEQDOC.filing");
  EXPECT_EQ(fake.file, "prog.bas");
  EXPECT_EQ(fake.dial, d);
  EXPECT_EQ(fake.sect, s);
  EXPECT_EQ(fake.step, t);
  EXPECT_EQ(fake.keyType, &kt);
  EXPECT_EQ(fake.keyValue, &kv);
  EXPECT_EQ(fake.debug, 1);
  EXPECT_EQ(fake.user, &user);

  for (int state : {1, 2, 5}) {
    fake.calls.clear();
    fake.endState = state;
    EXPECT_EQ(com_gsub("p", "s", nullptr, nullptr, nullptr, &kt, &kv, 0, nullptr), 98) << state;
    EXPECT_EQ(fake.calls.back(), "delete") << "the call is deleted after an error too";
  }
  fake.newFails = true;
  fake.calls.clear();
  EXPECT_EQ(com_gsub("p", "s", nullptr, nullptr, nullptr, &kt, &kv, 0, nullptr), 51);
  EXPECT_EQ(fake.calls, std::vector<std::string>{"new"});
}

TEST_F(BindRuntimeBridge, GosubSwitchesTheDebuggerOffForTheCall) {
  comSetRtBridge(&bridge);
  fake.debuggerOn = 1;
  EXPECT_EQ(com_gosub("EXITSUB", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake.file, "appl\\main.bas") << "the root record's program file";
  EXPECT_EQ(fake.debug, 0);
  EXPECT_EQ(fake.calls[2], "ip0") << "debugger off while the subroutine runs";
  EXPECT_EQ(fake.debuggerOn, 1) << "and on again afterwards";

  fake.debuggerOn = 0;
  EXPECT_EQ(com_gosub("EXITSUB", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake.debuggerOn, 0) << "not switched on when it was off";
}

TEST_F(BindRuntimeBridge, GosubWithOptionBTakesTheStatusLineSwitch) {
  comSetRtBridge(&bridge);
  setenv("VEQ_OPT", "sB", 1);
  com_fwopt(nullptr);
  fake.debuggerOn = 1;
  fake.basicDebugSwitch = 1;
  EXPECT_EQ(com_gosub("HELPSUB", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake.debug, 1);
  EXPECT_EQ(fake.calls[2], "ip1") << "the debugger is left as it is";
  fake.basicDebugSwitch = 0;
  EXPECT_EQ(com_gosub("HELPSUB", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fake.debug, 0);
}

TEST_F(BindRuntimeBridge, ExceptionStackLivesInTheRuntimesRecord) {
  comSetRtBridge(&bridge);
  int stack = 0;
  com_setExceptStack(&stack);
  EXPECT_EQ(fake.exceptStack, &stack);
  EXPECT_EQ(com_getExceptStack(), &stack);
  com_setExceptStack(nullptr);
  EXPECT_EQ(com_getExceptStack(), nullptr);
}

}  // namespace

namespace {

TEST_F(BindRuntimeBridge, DataReferencesReachTheParameterBufferOfTheStackRecord) {
  auto open = [] { return tlvopen(comGetDllHandle(), nullptr, 0, 0, nullptr, 0, nullptr); };
  TLV_ADM *dial = open();
  static TLV_ADM *param = nullptr;
  param = open();
  ASSERT_NE(tlv_witem(param, TLV_TEXT, "amount", 4, "100"), nullptr);
  ASSERT_NE(tlv_witem(dial, TLV_TEXT, "amount", 2, "9"), nullptr);
  uint16_t type = 0;
  int record = 0;
  bridge.stkParamId = [](void *rec) -> TLV_ADM * { return rec ? param : nullptr; };
  comSetRtBridge(&bridge);
  comSetVeqStack(&record);
  EXPECT_STREQ(com_gdata(0, "##amount", nullptr, nullptr, dial, &type), "100");
  comSetVeqStack(nullptr);
  EXPECT_STREQ(com_gdata(0, "##amount", nullptr, nullptr, dial, &type), "9") << "no record: the dialogue buffer";
  tlv_close(param);
  tlv_close(dial);
}

}  // namespace

namespace {

COM_SECATTR g_sec;

TEST_F(BindRuntimeBridge, PresentationAttributesOfASection) {
  auto open = [] { return tlvopen(comGetDllHandle(), nullptr, 0, 0, nullptr, 0, nullptr); };
  TLV_ADM *info = open(), *out = open();
  ASSERT_NE(tlv_witem(info, TLV_TEXT, "ti", 6, "Title"), nullptr);
  int section = 0;
  EXPECT_EQ(com_psattr(&section, out), 90) << "no section manager";
  bridge.secAttrs = [](void *, COM_SECATTR *a) {
    *a = g_sec;
    return 0;
  };
  comSetRtBridge(&bridge);
  auto text = [&](const char *name) {
    const uint8_t *v = tlv_sfval(out, name);
    return std::string(v ? reinterpret_cast<const char *>(v) : "<none>");
  };

  g_sec = COM_SECATTR{info, 12, 80, 3, 5, 0x21, 2, 0, 1, 1, 40};
  ASSERT_EQ(com_psattr(&section, out), 0);
  EXPECT_EQ(text("ti"), "Title") << "information buffer copied first";
  EXPECT_EQ(text("he"), "+12");
  EXPECT_EQ(text("wi"), "+80");
  EXPECT_EQ(text("mh"), "+3");
  EXPECT_EQ(text("mw"), "+80");
  EXPECT_EQ(text("rx"), "+5");
  EXPECT_EQ(text("op"), "+33");
  EXPECT_EQ(text("va"), "fx");
  EXPECT_EQ(text("ap"), "in");
  EXPECT_EQ(text("pt"), "pr");
  EXPECT_EQ(text("di"), "di");
  EXPECT_EQ(text("pl"), "fb");

  // The other branches of each name; the option flag 8 makes it visible.
  g_sec = COM_SECATTR{nullptr, 1, 2, 0, 0, 0x08, 0, 0, 2, 0, 1};
  ASSERT_EQ(com_psattr(&section, out), 0);
  EXPECT_EQ(text("va"), "va");
  EXPECT_EQ(text("ap"), "vs");
  EXPECT_EQ(text("pt"), "al");
  EXPECT_EQ(text("di"), "id");
  EXPECT_EQ(text("pl"), "fx");
  g_sec = COM_SECATTR{nullptr, 1, 2, 0, 0, 0, 0, 1, 0, 0, 7};
  ASSERT_EQ(com_psattr(&section, out), 0);
  EXPECT_EQ(text("ap"), "vs");
  EXPECT_EQ(text("pt"), "ch");
  EXPECT_EQ(text("pl"), "re");
  tlv_close(info);
  tlv_close(out);
}

}  // namespace
