// Data references: comgdata and comgfid over local, default, dialogue and
// parameter buffers, named buffers, "curr", the environment and hook 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/com_gdat.h"
#include "veq/tlv_bid.h"

namespace {

struct HookCall {
  int calls = 0;
  std::string ref, field;
  bool refNull = false;
};
HookCall g_hook;
char g_hookAnswer[] = "from-hook";

char *hook0(const char *ref, const char *field, uint16_t *type) {
  ++g_hook.calls;
  g_hook.refNull = ref == nullptr;
  g_hook.ref = ref ? ref : "";
  g_hook.field = field ? field : "";
  *type = TLV_BYTES;
  return g_hookAnswer;
}

class DataRef : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = comxOpenDll();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(comOpenAll(ctx), nullptr);
    env[0] = const_cast<char *>("VEQ_E5=env-value");
    comSetenviron(ctx, env);
    local = buffer(nullptr);
    deflt = buffer(nullptr);
    dial = buffer(nullptr);
    param = buffer(nullptr);
    curr = buffer("curr");
    named = buffer("buf");
    text(local, "#x", "L");
    text(deflt, "x", "D");
    text(deflt, "a", "%b");
    text(deflt, "b", "%buf.f");
    text(deflt, "c", "%c");
    text(deflt, "d", "%nothing");
    text(deflt, "e", "%$VEQ_E5");
    text(dial, "x", "G");
    text(dial, "y", "Gy");
    text(param, "x", "P");
    text(named, "f", "BF");
    ASSERT_NE(tlv_witem(curr, TLV_NUMBER, "!retc", 3, "+0"), nullptr);
    ASSERT_NE(tlv_witem(deflt, TLV_BYTES, "raw", 2, "%q"), nullptr);  // no NUL inside
  }
  void TearDown() override {
    comCloseAll(ctx);
    comxCloseDll(ctx);
  }
  TLV_ADM *buffer(const char *name) {
    TLV_ADM *h = tlvopen(ctx, nullptr, 0, 0, name, 0, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  static void text(TLV_ADM *h, const char *name, const char *v) {
    ASSERT_NE(tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(std::strlen(v) + 1), v), nullptr);
  }
  char *data(int mode, const char *ref, uint16_t *type) {
    return comgdata(ctx, mode, ref, local, deflt, dial, param, type);
  }
  COM_DLL *ctx = nullptr;
  char *env[2] = {};
  TLV_ADM *local, *deflt, *dial, *param, *curr, *named;
};

TEST_F(DataRef, DataByReferenceForm) {
  struct Case {
    int mode;
    const char *ref;
    const char *want;  // NULL: not found
    uint16_t type;
  } cases[] = {
      {0, "!retc", "+0", TLV_NUMBER},  // the item named "!retc" of "curr"
      {0, "##x", "P", TLV_TEXT},       // buffer 4 ...
      {0, "##y", "Gy", TLV_TEXT},      // ... then buffer 3
      {0, "#x", "L", TLV_TEXT},        // the name keeps its '#'
      {0, "#y", nullptr, TLV_TEXT},
      {0, "x", "D", TLV_TEXT},         // buffer 2 ...
      {0, "y", "Gy", TLV_TEXT},        // ... then buffer 3
      {0, "$VEQ_E5", "env-value", TLV_TEXT},
      {0, "$VEQ_E5_NONE", nullptr, TLV_TEXT},
      {1, "buf.f", "BF", TLV_TEXT},
      {1, "buf.y", nullptr, TLV_TEXT},  // a named buffer has no fallback
      {0, "buf.f", nullptr, TLV_TEXT},  // mode 0: the whole text is a field name
      {1, "%x", nullptr, TLV_TEXT},
      {1, "x", "D", TLV_TEXT},
      {0, "nothing", nullptr, TLV_TEXT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ref);
    uint16_t type = 1;
    char *got = data(c.mode, c.ref, &type);
    if (c.want) {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    } else {
      EXPECT_EQ(got, nullptr);
    }
    EXPECT_EQ(type, c.type);
  }
  EXPECT_EQ(data(0, nullptr, nullptr), nullptr);
}

TEST_F(DataRef, HookZeroAnswersUnknownBuffersAndFieldBuffers) {
  g_hook = {};
  uint16_t type = 0;
  EXPECT_EQ(data(1, "nobuf.x", &type), nullptr);  // no hook: nothing
  ASSERT_EQ(comproc(ctx, 0, reinterpret_cast<COM_HOOK>(hook0)), 0);
  EXPECT_EQ(data(1, "nobuf.x", &type), g_hookAnswer);
  EXPECT_EQ(g_hook.ref, "nobuf.x");
  EXPECT_EQ(g_hook.field, "x");
  EXPECT_EQ(type, TLV_BYTES);

  // A field buffer asks the hook first, with no reference.
  g_hook = {};
  EXPECT_STREQ(data(0, "x", &type), "D");
  EXPECT_EQ(g_hook.calls, 0);
  tlv_admSetBufType(deflt, 0x0008);
  EXPECT_EQ(data(0, "x", &type), g_hookAnswer);
  EXPECT_TRUE(g_hook.refNull);
  EXPECT_EQ(g_hook.field, "x");
}

TEST_F(DataRef, FollowsReferenceChains) {
  setenv("VEQ_E5_LIB", "lib-value", 1);
  struct Case {
    const char *ref;
    const char *want;  // NULL: the reference itself
  } cases[] = {
      {"plain", nullptr},
      {"%x", "D"},
      {"%y", "Gy"},          // buffer 2, then buffer 3
      {"%a", "BF"},          // %a -> %b -> %buf.f -> BF
      {"%##x", "P"},
      {"%#x", "L"},
      {"%!retc", "+0"},
      {"%buf.f", "BF"},
      {"%$VEQ_E5_LIB", "lib-value"},  // read from the library's own context
      {"%$VEQ_E5", nullptr},          // known to ctx only
      {"%c", nullptr},                // a cycle stops after 20 steps
      {"%d", nullptr},                // a step that fails
      {"%nobuf.f", nullptr},
      {"%raw", nullptr},              // a value without NUL is no text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ref);
    const char *got = comgfid(ctx, c.ref, local, deflt, dial, param);
    if (c.want) {
      EXPECT_STREQ(got, c.want);
    } else {
      EXPECT_EQ(got, c.ref);
    }
  }
  unsetenv("VEQ_E5_LIB");
}

}  // namespace
