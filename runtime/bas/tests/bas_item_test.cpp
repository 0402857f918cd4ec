// Item references of the evaluator: reading by every operand form, storing
// through the operators in store mode as the assignment statement does,
// the item-name constant and buffer reference, and the buffer services
// bs_cpbuf and bs_sobref.
#include <cstdlib>
#include <string>
#include <vector>

#include "bas_fixture.h"
#include "veq/bas_var.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/stk_veq.h"

namespace {

using bastest::append;
using bastest::bytes;
using Item = bastest::Bas;

TEST_F(Item, NamesAreReadFromTheirBuffersWithTheDialogueBufferBehind) {
  tlv_witem(env.dial, TLV_TEXT, "#x", 0, "from dial");
  tlv_witem(env.dial, TLV_TEXT, "d", 0, "dial only");
  tlv_witem(env.local, TLV_TEXT, "#y", 0, "local");
  tlv_witem(env.curr, TLV_TEXT, "!c", 0, "curr");
  tlv_witem(stk_veq_paramId(nullptr), TLV_TEXT, "p", 0, "param");
  set("plain", "default");
  set("ref", "buf.item");
  set("ref2", "%ref3");
  set("ref3", "#y");
  TLV_ADM *buf = tlv_openUsr("buf", 0, 512);
  tlv_witem(buf, TLV_TEXT, "item", 0, "named");
  tlv_witem(buf, TLV_NUMBER, "n", 0, "+42");
  com_penv("BASITEMTEST", "env");
  expectValues({
      {"#x", "from dial"},  // missing in the local buffer
      {"#y", "local"},
      {"d", "dial only"},
      {"!c", "curr"},
      {"##p", "param"},
      {"plain", "default"},
      {"buf.item", "named"},
      {"buf.n + 0", "+42"},
      {"$BASITEMTEST", "env"},
      {"%ref", "named"},  // an indirect reference may name a buffer
      {"%ref2", "local"},
      {"nosuch", ""},
      {"nosuch.x", ""},
      {"%nosuch", ""},
  });
  EXPECT_EQ(env.state.result->flags & BAS_VF_EMPTY, BAS_VF_EMPTY);
  // A value keeps the first byte of its item's type.
  const std::vector<uint8_t> n = code("buf.n");
  ASSERT_EQ(env.eval(n.data(), n.size()), 0);
  EXPECT_EQ(env.state.result->type, 0xCE);
  tlv_close(buf);
  com_denv("BASITEMTEST");
}

TEST_F(Item, IndexedNamesTakeTheIndexValueWithoutANumbersSign) {
  set("a[1]", "one");
  set("a[7]", "seven");
  set("a[k]", "kay");
  set("a[]", "none");
  tlv_witem(env.sect, TLV_NUMBER, "i", 0, "+7");
  expectValues({{"a[1]", "one"}, {"a[i]", "seven"}, {"a[3+4]", "seven"}, {"a[nothing]", "none"}});
  set("i", "k");
  EXPECT_EQ(value("a[i]"), "kay");
  // Indexes nest.
  set("j", "1");
  set("b[one]", "deep");
  EXPECT_EQ(value("b[a[j]]"), "deep");
}

TEST_F(Item, HashedOperandsNameTheirItemAndBuffer) {
  tlv_witem(env.curr, TLV_TEXT, "h", 0, "in curr");
  tlv_witem(env.dial, TLV_TEXT, "h", 0, "in dial");
  set("h", "in sect");
  TLV_ADM *buf = tlv_openUsr("hb", 0, 512);
  tlv_witem(buf, TLV_TEXT, "h", 0, "in hb");
  struct Hashed {
    std::vector<uint8_t> code;
    const char *value;
  };
  const Hashed cases[] = {
      {bytes({65, 8, 1, 2, 3, 4, 'h', 0}), "in sect"},
      {bytes({66, 8, 1, 2, 3, 4, 'h', 0}), "in sect"},
      {bytes({67, 16, 14, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'b', 0, 'h', 0}), "in hb"},
      {bytes({67, 16, 14, 0, 0, 0, 0, 0, 0, 0, 0, 'n', 'o', 0, 'h', 0}), ""},
      {bytes({68, 9, 1, 0, 0, 0, 0, 'h', 0}), "in dial"},
      {bytes({68, 9, 2, 0, 0, 0, 0, 'h', 0}), "in sect"},
      {bytes({68, 9, 3, 0, 0, 0, 0, 'h', 0}), "in curr"},
  };
  for (const Hashed &c : cases) {
    std::vector<uint8_t> code(c.code);
    code.push_back(40);  // something behind the operand: the length byte ends it
    append(code, "+1");
    code.push_back(76);
    ASSERT_EQ(env.eval(code.data(), code.size()), 0);
    EXPECT_EQ(env.state.cursor, code.data() + code.size() - 1);
    bs_pop(nullptr);  // the +1 is on top; the operand's value below it
  }
  for (const Hashed &c : cases) EXPECT_EQ(run(c.code), c.value);
  tlv_close(buf);
}

TEST_F(Item, StoresGoWhereTheReferenceSays) {
  TLV_ADM *buf = tlv_openUsr("buf", 0, 512);
  set("target", "#t");
  EXPECT_EQ(store("x", "\"text\""), 0);
  EXPECT_EQ(item(env.sect, "x"), "text");
  EXPECT_EQ(itemType(env.sect, "x"), 0xCF00);
  EXPECT_EQ(store("n", "2+3"), 0);
  EXPECT_EQ(item(env.sect, "n"), "+5");
  EXPECT_EQ(itemType(env.sect, "n"), 0xCE00);
  EXPECT_EQ(store("#y", "\"loc\""), 0);
  EXPECT_EQ(item(env.local, "#y"), "loc");
  EXPECT_EQ(store("!z", "\"cur\""), 0);
  EXPECT_EQ(item(env.curr, "!z"), "cur");
  EXPECT_EQ(store("buf.b", "\"named\""), 0);
  EXPECT_EQ(item(buf, "b"), "named");
  EXPECT_EQ(store("%target", "\"indirect\""), 0);
  EXPECT_EQ(item(env.local, "#t"), "indirect");
  EXPECT_EQ(store("e", "nothing"), 0);
  EXPECT_EQ(item(env.sect, "e"), "");
  // Into an indexed name: the value survives the index evaluation.
  tlv_witem(env.sect, TLV_NUMBER, "i", 0, "+3");
  EXPECT_EQ(store("a[i*2]", "\"six\""), 0);
  EXPECT_EQ(item(env.sect, "a[6]"), "six");
  const std::string longText(300, 'L');
  set("long", longText.c_str());
  EXPECT_EQ(store("a[i]", "long"), 0);
  EXPECT_EQ(item(env.sect, "a[3]"), longText);

  // $PATHX is the environment, written and read back.
  EXPECT_EQ(store("$PATHX", "\"/opt/x\""), 0);
  EXPECT_EQ(value("$PATHX"), "/opt/x");
  ASSERT_NE(com_genv("PATHX"), nullptr);
  EXPECT_STREQ(com_genv("PATHX"), "/opt/x");
  com_denv("PATHX");

  // A buffer that does not exist stores nothing, and that is no error.
  EXPECT_EQ(store("nosuchbuffer.x", "\"lost\""), 0);
  EXPECT_EQ(tlv_gbid("nosuchbuffer", 0, 0), nullptr);
  EXPECT_EQ(store("%unresolved", "\"lost\""), 0);
  tlv_close(buf);
}

TEST_F(Item, ParameterItemsGoToTheLocalBufferWhenThereIsNoParameterBuffer) {
  EXPECT_EQ(store("##p", "\"with\""), 0);
  EXPECT_EQ(item(stk_veq_paramId(nullptr), "p"), "with");
  ASSERT_EQ(stk_veq_pushBufferSetNoParam(nullptr, env.dial, env.sect, env.local, env.sect), 1);
  ASSERT_EQ(stk_veq_pushStepObj(nullptr, "s", 'B'), 1);  // named frames above do not matter
  EXPECT_EQ(store("##p", "\"without\""), 0);
  EXPECT_EQ(item(env.local, "p"), "without");
  EXPECT_EQ(value("##p"), "") << "reading looks in the parameter buffer only (and the dialogue buffer)";
  stk_veq_pop(nullptr);
  stk_veq_pop(nullptr);
}

std::vector<std::string> g_hookCalls;
int g_hookAnswer = 0;
int fieldHook(const char *index, TLV_ADM *buffer, const char *item, const char *value) {
  g_hookCalls.push_back(std::string(index ? index : "-") + "|" + (buffer ? "buf" : "-") + "|" + (item ? item : "-") +
                        "|" + (value ? value : "-"));
  return g_hookAnswer;
}
BAS_HOOK asHook(void *f) { return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(f)); }

TEST_F(Item, FieldBuffersTakeStoresThroughTheFieldWriteHook) {
  TLV_ADM *fields = tlv_openUsr("fields", 0, 512);
  tlv_admSetBufType(fields, 0x0100 | 0x0010);
  // Without the hook nothing is stored.
  EXPECT_EQ(store("fields.f", "\"v\""), 0);
  EXPECT_EQ(item(fields, "f"), "(none)");
  env.state.hook[1] = asHook(reinterpret_cast<void *>(fieldHook));
  g_hookCalls.clear();
  g_hookAnswer = 0;
  EXPECT_EQ(store("fields.f", "\"v\""), 0);
  EXPECT_EQ(item(fields, "f"), "(none)") << "handled by the hook";
  g_hookAnswer = 3;
  EXPECT_EQ(store("fields.g", "\"w\""), 0);
  EXPECT_EQ(item(fields, "g"), "w") << "the hook asked for the item";
  EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"fields|-|f|v", "fields|-|g|w"}));

  // The default buffer as a field buffer: '#' names are written directly.
  tlv_admSetBufType(env.sect, 0x0100);
  g_hookCalls.clear();
  g_hookAnswer = 0;
  EXPECT_EQ(store("plain", "\"p\""), 0);
  EXPECT_EQ(store("#loc", "\"q\""), 0);
  EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"-|-|plain|p"}));
  EXPECT_EQ(item(env.sect, "plain"), "(none)");
  EXPECT_EQ(item(env.local, "#loc"), "q");
  env.state.hook[1] = nullptr;
  tlv_close(fields);
}

TEST_F(Item, ItemNameConstantsAndBufferReferencesPushNamesNotValues) {
  set("r", "abc");
  set("abc", "the value of abc");
  std::vector<uint8_t> c = {60};
  append(c, "%r");
  EXPECT_EQ(run(c), "abc");
  c = {60};
  append(c, "name");
  EXPECT_EQ(run(c), "name");
  EXPECT_EQ(run(bytes({60, 0})), "");
  // buf_ref: a buffer name, with '%' followed.
  const std::vector<uint8_t> ref = code("buf_ref(x)");
  ASSERT_EQ(env.eval(ref.data(), ref.size()), 0);
  EXPECT_STREQ(env.state.result->text, "x");
  EXPECT_EQ(env.state.result->type, BAS_VT_BUFREF);
  c = {62};
  append(c, "%r");
  c.push_back(58);
  ASSERT_EQ(env.eval(c.data(), c.size()), 0);
  EXPECT_STREQ(env.state.result->text, "abc");
  EXPECT_EQ(env.state.result->type, BAS_VT_BUFREF);
}

TEST_F(Item, ObjectReferencesSplitIntoDirectoryObjectAndSuffix) {
  env.state.progName = "prog.koz";
  struct Split {
    const char *ref;
    bool wantSuffix;
    const char *dir, *object, *suffix;
  };
  const Split cases[] = {
      {"APPL.OBJ1", true, "APPL", "OBJ1", ""},
      {"OBJ1.2", true, "prog", "OBJ1", "2"},
      {"OBJ1", true, "prog", "OBJ1", ""},
      {"appl.koz.OBJ", false, "appl", "koz", nullptr},
      {"D.O.S", true, "D", "O", "S"},
      {"D.O.S", false, "D", "O", nullptr},
      {"OBJ1.2", false, "OBJ1", "2", nullptr},
      {"SUB/DIR.KOZ.OBJ.1", true, "SUB\\DIR", "KOZ", "OBJ.1"},
  };
  for (const Split &c : cases) {
    char dir[100], object[100], suffix[100] = "unset";
    bs_sobref(&env.state, c.ref, dir, object, c.wantSuffix ? suffix : nullptr);
    EXPECT_STREQ(dir, c.dir) << c.ref;
    EXPECT_STREQ(object, c.object) << c.ref;
    if (c.wantSuffix) {
      EXPECT_STREQ(suffix, c.suffix) << c.ref;
    }
  }
  char dir[100], object[100];
  bs_sobref(&env.state, (std::string(150, 'd') + "." + std::string(150, 'o')).c_str(), dir, object, nullptr);
  EXPECT_EQ(std::string(dir), std::string(99, 'd'));
  EXPECT_EQ(std::string(object), std::string(99, 'o'));
}

TEST_F(Item, BufferCopiesFilterItemsAndLeaveProtectedTargetsAlone) {
  TLV_ADM *src = tlv_openUsr("src", 0, 512);
  TLV_ADM *dst = tlv_openUsr("dst", 0, 512);
  auto reset = [&] {
    tlv_dall(src);
    tlv_dall(dst);
    tlv_witem(src, TLV_TEXT, "a1", 0, "new a1");
    tlv_witem(src, TLV_NUMBER, "a2", 0, "+2");
    tlv_witem(src, TLV_TEXT, "b1", 0, "new b1");
    tlv_witem(dst, TLV_TEXT, "a1", 0, "old a1");
    tlv_witem(dst, TLV_TEXT, "c1", 0, "old c1");
  };
  reset();
  bs_cpbuf(&env.state, src, dst, nullptr, "a*");
  EXPECT_EQ(item(dst, "a1"), "new a1");
  EXPECT_EQ(item(dst, "a2"), "+2");
  EXPECT_EQ(itemType(dst, "a2"), 0xCE00);
  EXPECT_EQ(item(dst, "b1"), "(none)");
  EXPECT_EQ(item(dst, "c1"), "old c1");
  reset();
  bs_cpbuf(&env.state, src, dst, nullptr, nullptr);
  EXPECT_EQ(item(dst, "a1"), "new a1");
  EXPECT_EQ(item(dst, "b1"), "new b1");
  EXPECT_EQ(item(dst, "c1"), "old c1");
  reset();
  bs_cpbuf(&env.state, nullptr, dst, nullptr, "!a*");
  EXPECT_EQ(item(dst, "a1"), "old a1");
  EXPECT_EQ(item(dst, "c1"), "(none)");
  reset();
  bs_cpbuf(&env.state, nullptr, dst, nullptr, "");
  EXPECT_EQ(tlv_admEffSize(dst), 0);
  reset();
  tlv_admSetBufType(dst, 0x0200);
  bs_cpbuf(&env.state, src, dst, nullptr, nullptr);
  bs_cpbuf(&env.state, nullptr, dst, nullptr, nullptr);
  EXPECT_EQ(item(dst, "a1"), "old a1");
  EXPECT_EQ(item(dst, "b1"), "(none)");

  // A field buffer target gets the items through the hook.
  TLV_ADM *fields = tlv_openUsr("fieldbuf", 0, 512);
  tlv_admSetBufType(fields, 0x0100);
  env.state.hook[1] = asHook(reinterpret_cast<void *>(fieldHook));
  g_hookCalls.clear();
  bs_cpbuf(&env.state, src, fields, "ix", "b*");
  bs_cpbuf(&env.state, src, fields, "ix", nullptr);
  bs_cpbuf(&env.state, nullptr, fields, "ix", nullptr);
  EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"-|-|b1|new b1", "-|buf|-|copy", "-|buf|-|-"}))
      << "the index name only for a buffer whose name goes to the hook";
  env.state.hook[1] = nullptr;
  tlv_close(fields);
  tlv_close(src);
  tlv_close(dst);
}

TEST_F(Item, WithoutMemoryForTheValueAnIndexedStoreEndsWithError4) {
  tlv_witem(env.sect, TLV_NUMBER, "i", 0, "+1");
  const std::string longText(100, 'v');
  set("long", longText.c_str());
  const std::vector<uint8_t> v = code("long"), t = code("a[i]");
  ASSERT_EQ(env.eval(v.data(), v.size()), 0);
  COM_DLL *own = comGetDllHandle();
  COM_DLL *bare = comxOpenDll();  // refuses every allocation
  ASSERT_NE(bare, nullptr);
  BAS_STATE *prev = bas_xpbSetErr(&env.state);
  env.state.kind = 0;
  env.state.end = t.data() + t.size();
  const uint8_t *p = t.data();
  comSetDllHandle(bare);
  EXPECT_NE(bas_bo_tab[p[0]](&p, env.state.result, 0, 0, nullptr), 0);
  comSetDllHandle(own);
  comxCloseDll(bare);
  EXPECT_EQ(env.state.error, BAS_XE_STORE);
  env.state.kind = BAS_KIND_EVAL;
  bas_xpbSetPB(prev);
  EXPECT_EQ(item(env.sect, "a[1]"), "(none)");
}

// The data-field operator as attr and color reach it.
std::vector<std::string> g_fieldOps;
int fieldOperator(const uint8_t **cursor, BAS_VALUE *, int kind, int flags, const uint8_t *bytes) {
  g_fieldOps.push_back(std::string(reinterpret_cast<const char *>(*cursor + 2)) + "|" + std::to_string(kind) + "|" +
                       std::to_string(flags) + "|" + (bytes != nullptr ? "bytes" : "-"));
  *cursor += 2;
  return 0;
}

TEST_F(Item, AttrAndColorHandTheFieldToTheDataFieldOperator) {
  TLV_ADM *fields = tlv_openUsr("fields", 0, 512);
  tlv_admSetBufType(fields, 0x0100);
  set("toField", "fields.amount");
  set("toLocal", "#x");
  set("toPlain", "plain.x");
  set("toLong", "fields.a_very_long_field_name_of_forty_characters");
  BAS_OPER saved = bas_bo_tab[35];
  bas_bo_tab[35] = fieldOperator;
  g_fieldOps.clear();
  const uint8_t value[4] = {1, 2, 3, 4};
  for (const char *target : {"name", "%toField", "%toLocal", "%toPlain", "%toLong"}) {
    const std::vector<uint8_t> t = code(target);
    BAS_STATE *prev = bas_xpbSetErr(&env.state);
    env.state.kind = BAS_KIND_ATTR;
    env.state.end = t.data() + t.size();
    const uint8_t *p = t.data();
    EXPECT_EQ(bas_bo_tab[p[0]](&p, nullptr, 5, 0x80, value), 0) << target;
    EXPECT_EQ(p, t.data() + t.size()) << target << ": the cursor behind the operand";
    env.state.kind = BAS_KIND_EVAL;
    bas_xpbSetPB(prev);
  }
  bas_bo_tab[35] = saved;
  EXPECT_EQ(g_fieldOps, (std::vector<std::string>{"name|5|128|bytes", "amount|5|128|bytes",
                                                  "a_very_long_field_name_of_forty|5|128|bytes"}))
      << "a reference to another buffer or prefix is no field";
  tlv_close(fields);
}

}  // namespace
