// Statements and expressions: the texts of operands, operators, targets,
// qualifiers, decorations and colours, the thinning of blanks, the hook
// reports, and the refusal of malformed byte code with 27.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bun_test_util.h"

namespace {

// 32-bit value in machine byte order, as color stores it.
B word(uint32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return B(b);
}

struct StmText {
  Bytes code;
  const char *text;
};

void checkStatements(const StmText *cases, size_t n, BUN_FIELDNAME names = nullptr) {
  for (size_t i = 0; i < n; ++i) {
    Unparser u(nullptr, names);
    int rc;
    EXPECT_EQ(u.statement(cases[i].code, &rc), cases[i].text);
    EXPECT_EQ(rc, 0) << cases[i].text;
  }
}

TEST(BunStm, StatementTexts) {
  const StmText cases[] = {
      // let with an indexed target prints the index.
      {stm(1, {{40}, "+1", {1, 48}, "t", {38}, "i", {1}}), "let t[i]=1;"},
      {stm(3, {{38}, "b", {1, 52}, "q.t", {40}, "+2", {1}}), "let q.t[2]=b;"},
      {stm(0, {{39}, "a\"b", {1, 37}, "s"}), "s=\"a\"\"b\";"},  // quotes doubled
      {stm(2, {{40}, "+5", {1, 38}, "n"}), "n=5;"},               // no plus
      {stm(0, {{39}, "x", {1, 0, 1}}), "!fid=\"x\";"},
      {stm(0, {{39}, "x", {1, 75, 62}, "a", {76, 62}, "b", {77}}), "a.b=\"x\";"},
      // Blanks: the pair after "if" thins to one; three become two outside
      // quotes; quoted runs and comments keep theirs.
      {stm(8, {{38}, "a", {44}}), "if not a then "},
      {stm(22, {{0, 37}, "  a"}), "err  a;"},
      {stm(22, {{0, 39}, "a   b"}), "err \"a   b\";"},
      {stm(22, {{0, 39}, "a\"\"  b"}), "err \"a\"\"\"\"  b\";"},
      {stm(26, {"  x  "}), "rem   x  ;"},
      // Calls: no arguments give empty parentheses.
      {stm(12, {{0}}), "call ups();"},
      {stm(12, {{1, 39}, "f", {1, 38}, "n", {1}}), "call func(\"f\",n);"},
      {stm(12, {{3, 62}, "dll", {1, 40}, "+1", {1}}), "call dll(1);"},
      {stm(12, {{5, 75, 62}, "a", {76, 62}, "f", {1, 70, 71, 77}}), "call a.f();"},
      // Decorations: with 0x80 the fourth of four more bytes decides.
      {stm(29, {{2, 0x80, 0, 0, 0, 0x24, 39}, "m"}), "msg_op write,to,ul,\"m\";"},
      {stm(16, {{1, 0xA0, 0, 0, 0, 0xC2, 37}, "af"}), "attr set,pr,bl,sb,sp,af;"},
      {stm(24, {{0x4F, 39}, "w"}), "warn bz,to,ul,bl,ri,\"w\";"},
      {stm(16, {{4, 0, 37}, "af"}), "attr def,af;"},
      {stm(29, {{1, 0}}), "msg_op clear;"},
      {stm(29, {{3, 0, 62}, "o", {1}}), "msg_op ack,o;"},
      {stm(30, {{2, 1, 39}, "s"}), "sts_op write,bl,\"s\";"},
      // Qualifiers and colours.
      {stm(17, {{4, 2}}), "mode def,gu;"},
      {stm(17, {{3, 9}}), "mode tog,dropdown;"},
      {stm(32, {{5, 128}, word(0x70100), {37}, "af"}), "color fg,white,af;"},
      {stm(32, {{6, 128}, word(0x380200), {37}, "af"}), "color bg,black,af;"},
      {stm(32, {{5, 128}, word(0x12345), {0, 0}}), "color fg,default,!inp;"},
      {stm(32, {{4, 0, 37}, "af"}), "color def,af;"},
      // Sub-commands and their scopes.
      {stm(13, {{20, 62}, "b", {58, 1}}), "buf_op create,local,buf_ref(b);"},
      {stm(33, {{21}}), "obj_op ???;"},
      {stm(33, {{18, 62}, "o", {1}}), "obj_op ListMethods,o;"},
      {stm(45, {{39}, "e", {1, 2, 40}, "+1", {1, 39}, "t", {1}}), "raise \"e\",warning,1,\"t\";"},
      {stm(10, {{38}, "n", {1, 0, 10, 0xFF, 0xFF}}), "on n goto 10,65535;"},
      // Statements without a text.
      {stm(7), "Undefined statement;"},
      {stm(9, {{1, 2, 3}}), "Undefined statement;"},
      {stm(49), "Undefined statement;"},
      {stm(28), ";"},
      {stm(47), "endstep;"},
  };
  checkStatements(cases, std::size(cases));
}

TEST(BunStm, FieldNames) {
  const StmText named[] = {
      {stm(0, {{39}, "x", {1, 35, 2}}), "af=\"x\";"},
      {stm(2, {{35, 1, 64, 0, 0, 0, 0, 1, 19, 1, 35, 1}}), "nf=nf+nf;"},
      {stm(0, {{39}, "x", {1, 35, 9}}), "ERROR=\"x\";"},  // a number without a field
  };
  checkStatements(named, std::size(named), bunFieldName);
  const StmText unnamed[] = {
      {stm(0, {{39}, "x", {1, 35, 2}}), "ERROR=\"x\";"},
      {stm(2, {{35, 1, 1, 35, 1}}), "ERROR=UNDEFINED_1;"},
  };
  checkStatements(unnamed, std::size(unnamed));
}

TEST(BunStm, ExpressionTexts) {
  struct Case {
    Bytes code;
    const char *text;
    size_t used;  // bytes consumed
  };
  const Case cases[] = {
      {{38, 'a', 0, 44}, " not a", 4},  // a lone negation starts with a blank
      {{38, 'x', 0, 38, 'y', 0, 38, 'z', 0, 22, 19, 1, 99}, "x+y*z", 12},
      {{38, 'x', 0, 38, 'y', 0, 19, 34, 38, 'z', 0, 22}, "(x+y)*z", 12},
      {{37, 's', 0, 38, 'n', 0, 55, 3, 40, '+', '1', 0, 15}, "s(isnum(n):1)", 13},
      {{64, 0, 0, 0, 0, 2}, "UNDEFINED_2", 6},
      {{65, 9, 0, 0, 0, 0, 'a', 'b', 0}, "ab", 9},
      {{67, 14, 12, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 'y', 0}, "x.y", 14},
      {{68, 9, 3, 0, 0, 0, 0, 'f', 0}, "curr.f", 9},
      {{68, 9, 7, 0, 0, 0, 0, 'f', 0}, "BUF.f", 9},
      {{63, 70, 62, 'v', 0, 1, 62, 'b', 0, 58, 1, 71}, "struct(v,buf_ref(b))", 12},
      {{69, 62, 'f', 0, 1, 70, 38, 'a', 0, 1, 40, '+', '2', 0, 1, 71}, "f(a,2)", 16},
      {{1, 38, 'a', 0}, "", 1},  // an empty expression
  };
  for (const Case &c : cases) {
    Unparser u;
    int rc;
    size_t used;
    EXPECT_EQ(u.expression(c.code, &rc, &used), c.text);
    EXPECT_EQ(rc, c.text[0] ? 0 : 3) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

TEST(BunStm, ForEachHeads) {
  const Bytes head = {79, 62, 'x', 0, 1, 51, 'q', '.', 'l', 0, 1};
  Unparser u;
  char out[64] = "For Each ";
  const uint8_t *p = head.data();
  EXPECT_EQ(bun_forEach(&p, head.data() + head.size(), out, sizeof out, u.ctx), 0);
  EXPECT_STREQ(out, "For Each x inL q.l");
  EXPECT_EQ(p, head.data() + head.size());
  // bun_expr takes a head by its first byte.
  int rc;
  EXPECT_EQ(u.expression({78, 62, 'x', 0, 1, 37, 'l', 0, 1}, &rc), "x inC l");
  EXPECT_EQ(rc, 0);
  // bun_forEach refuses what is no head; nothing at the end is 3.
  p = head.data() + 1;
  EXPECT_EQ(bun_forEach(&p, head.data() + head.size(), out, sizeof out, u.ctx), 27);
  p = head.data() + head.size();
  EXPECT_EQ(bun_forEach(&p, p, out, sizeof out, u.ctx), 3);
}

// Every hook kind is told with its code and text; a hook may rewrite it.
TEST(BunStm, HookReports) {
  struct Case {
    Bytes code;
    std::vector<BunReport> reports;
  };
  const Case cases[] = {
      {stm(0, {{37}, "a", {56, 0, 39}, "c", {14, 1, 37}, "x"}),
       {{3, 37, "a"}, {4, 0, "toupper(a)"}, {3, 39, "\"c\""}, {4, 14, "toupper(a)&\"c\""},
        {4, 1, "toupper(a)&\"c\""}, {3, 37, "x"}, {2, 0, "x=toupper(a)&\"c\";"}}},
      {stm(13, {{0, 62}, "b", {58, 1}}),
       {{3, 62, "b"}, {6, 0, "b"}, {4, 58, "buf_ref(b)"}, {4, 1, "buf_ref(b)"},
        {2, 13, "buf_op test,buf_ref(b);"}}},
      {stm(12, {{3, 62}, "dll", {1, 40}, "+1", {1}}),
       {{3, 62, "dll"}, {4, 1, "dll"}, {3, 3, "dll"}, {3, 40, "1"}, {4, 1, "1"},
        {2, 12, "call dll(1);"}}},
      {stm(23, {{69, 62}, "f", {1, 70, 63, 70, 62}, "v", {1, 71, 1, 71}}),
       {{3, 62, "f"}, {4, 1, "f"}, {3, 69, "f"}, {3, 62, "v"}, {4, 1, "v"}, {3, 63, "v"},
        {4, 1, "struct(v)"}, {4, 1, "f(struct(v))"}, {2, 23, "return f(struct(v));"}}},
      {stm(2, {{0, 0, 1, 0, 0}}), {{3, 0, "!inp"}, {4, 1, "!inp"}, {3, 0, "!inp"}, {2, 2, "!inp=!inp;"}}},
  };
  const BUN_HOOKS hooks = BunHookLog::hooks();
  for (const Case &c : cases) {
    Unparser u(&hooks);
    BunHookLog::log().clear();
    int rc;
    u.statement(c.code, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(BunHookLog::log(), c.reports);
  }
  // bun_call_hook calls the hook of a kind; an empty one or another kind
  // does nothing.
  Unparser u(&hooks);
  BunHookLog::log().clear();
  char text[] = "calc";
  bun_call_hook(u.ctx, BUN_HOOK_OPERAND, 'H', text);
  bun_call_hook(u.ctx, BUN_HOOK_TARGET, 0, text);
  bun_call_hook(u.ctx, 7, 0, text);
  EXPECT_EQ(BunHookLog::log(), (std::vector<BunReport>{{3, 'H', "calc"}}));
}

int upper(BUN_HOOKMSG *msg, BUN_CTX *) {
  for (char *c = msg->text; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  return 0;
}
int rewrite(BUN_HOOKMSG *msg, BUN_CTX *) {
  std::strcpy(msg->text, "rem replaced;");
  return 0;
}

TEST(BunStm, HooksRewriteTexts) {
  BUN_HOOKS h{};
  h.operand = upper;
  Unparser u(&h);
  int rc;
  EXPECT_EQ(u.statement(stm(0, {{37}, "a", {38}, "b", {14, 1, 37}, "x"}), &rc), "X=A&B;");
  BUN_HOOKS s{};
  s.statement = rewrite;
  Unparser v(&s);
  EXPECT_EQ(v.line(line(0, 0, {stm(47), stm(47)}), &rc), "    0 rem replaced;rem replaced");
}

TEST(BunStm, MalformedCodeIsRefused) {
  const Bytes deep = [] {
    Bytes b;
    for (int i = 0; i < 5000; ++i) b = cat({b, {48, 't', 0}});
    b = cat({b, {38, 'i', 0}});
    for (int i = 0; i < 5000; ++i) b.push_back(1);
    return b;
  }();
  const Bytes exprs[] = {
      {36},                            // an operator no row handles
      {38, 'a', 0, 19},                // an operand missing
      {38, 'a', 0, 38, 'b', 0},        // operands no operator takes
      {75, 62, 'a', 0, 71},            // a chain element that is neither 'L' nor 'M'
      {75, 62, 'a', 0, 76},            // a chain without its end
      {76},                            // a chain separator where an operand belongs
      {37, 'a', 'b'},                  // a name without its NUL
      {38, 'a', 0, 55, 5},             // a choice byte outside its table
      {38, 'a', 0, 56},                // a choice byte missing
      {0, 7},                          // a system variable outside the table
      {69, 62, 'f', 0, 1, 70, 38, 'a', 0},  // arguments without their 'G'
      {63, 70, 62, 'v', 0, 1},          // a structure without its 'G'
      {65, 20, 0, 0, 0, 0, 'a', 0},    // a length beyond the code
      {67, 14, 30, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 'y', 0},  // an offset beyond it
      deep,                            // nesting beyond what the compiler writes
  };
  for (const Bytes &e : exprs) {
    Unparser u;
    int rc;
    u.expression(e, &rc);
    EXPECT_EQ(rc, 27) << int(e[0]) << " " << e.size();
  }
  const Bytes stms[] = {
      stm(13, {{30}}), stm(29, {{9, 0}}), stm(25, {{6}}), stm(33, {{27}}), stm(12, {{6}}),
      stm(45, {{39}, "e", {1, 4}}), stm(46, {{4}}), stm(19, {{12}}), stm(4, {{1}}),
      stm(6, {{1}}), stm(16, {{1, 0x80, 0, 0}}), stm(32, {{5, 128, 0, 0}}), stm(40, {{'a', 'b'}}),
      stm(26, {{'a'}}), stm(29, {{1}}),
  };
  for (const Bytes &s : stms) {
    Unparser u;
    int rc;
    u.statement(s, &rc);
    EXPECT_EQ(rc, 27) << int(s[0]);
  }
}

}  // namespace
