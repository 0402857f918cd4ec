// Expression compiler: postfix order, typing of operands and comparison
// segments, type errors, For Each heads, and malformed expressions.
#include <random>

#include "bpa_test_util.h"

namespace {

const BPA_FIELD kFields[] = {{"nf", 0}, {"af", 1}, {nullptr, 0}};

// Compiles an expression through the library's entry point.
struct Expr {
  Compiler c{BPA_KIND_SUBR, kFields, -1};
  Bytes code;
  int type = 0;
  int col = -1;
  int run(const std::string &src, int flags, int expected) {
    const char *cur = src.c_str();
    uint8_t out[BPA_CODE_MAX];
    uint16_t len = sizeof out;
    type = expected;
    int rc = bpa_expr(&cur, src.c_str() + src.size(), flags, &type, out, &len, c.ctx);
    col = int(cur - src.c_str());
    code.assign(out, out + (rc == 0 ? len : 0));
    return rc;
  }
};

constexpr int V = BPA_F_VALUE, C = BPA_F_COND;

struct Golden {
  const char *src;
  int flags, type;  // flags and expected type in
  Bytes code;
  int typeOut;
};

TEST(BpaExpr, PostfixOrderAndOperandCodes) {
  const Golden cases[] = {
      {"x + y * z", V, 0, cat({{38}, "x", {38}, "y", {38}, "z", {22, 19}}), 0},
      {"(x + y) * z", V, 0, cat({{38}, "x", {38}, "y", {19, 34, 38}, "z", {22}}), 0},
      {"x * y + z", V, 0, cat({{38}, "x", {38}, "y", {22, 38}, "z", {19}}), 0},
      {"a * b + c * d", V, 0,
       cat({{38}, "a", {38}, "b", {22, 38}, "c", {38}, "d", {22, 19}}), 0},
      {"a + b * c - d", V, 0,
       cat({{38}, "a", {38}, "b", {38}, "c", {22, 19, 38}, "d", {20}}), 0},
      {"x - y - z", V, 0, cat({{38}, "x", {38}, "y", {20, 38}, "z", {20}}), 0},
      {"x / y / z", V, 0, cat({{38}, "x", {38}, "y", {21, 38}, "z", {21}}), 0},
      {"-5", V, 0, cat({{40}, "+5", {18}}), 0},
      {"-x", V, 0, cat({{38}, "x", {18}}), 0},
      {"+x * 2", V, 0, cat({{38}, "x", {17, 40}, "+2", {22}}), 0},
      {"12.50", V, 0, cat({{40}, "+12.50"}), 0},
      {"x", V, -1, cat({{38}, "x"}), -1},        // a free name decides nothing
      {"x", V, 1, cat({{37}, "x"}), -1},
      {"\"a\"\"b\" & x", V, 1, cat({{39}, "a\"b", {37}, "x", {14}}), 1},
      {"nf + 1", V, 0, cat({{38}, "nf", {40}, "+1", {19}}), 0},
      {"af", V, 1, cat({{37}, "af"}), 1},
      {"nf", V, -1, cat({{38}, "nf"}), 0},       // a field where any type goes
      {"!emp", V, 1, B({0, 3}).b, -1},
      {"!retc + 1", V, 0, cat({{38}, "!retc", {40}, "+1", {19}}), 0},
      {"$s & \"x\"", V, 1, cat({{37}, "$s", {39}, "x", {14}}), 1},
      {"a.b", V, 1, cat({{51}, "a.b"}), -1},
      {"#h", V, 1, cat({{42}, "#h"}), -1},
      {"((x))", V, 0, cat({{38}, "x", {34, 34}}), -1},
      // Conditions: each comparison segment is typed by its own operands.
      {"x or y and z", C, -1, cat({{37}, "x", {37}, "y", {37}, "z", {45, 46}}), 0},
      {"a = \"s\" and b > 3", C, -1,
       cat({{37}, "a", {39}, "s", {2, 38}, "b", {40}, "+3", {10, 45}}), 0},
      {"a < b", C, -1, cat({{38}, "a", {38}, "b", {12}}), 0},
      {"a = b", C, -1, cat({{37}, "a", {37}, "b", {2}}), 0},
      {"a <> b", C, -1, cat({{37}, "a", {37}, "b", {7}}), 0},
      {"a >= 1", C, -1, cat({{38}, "a", {40}, "+1", {9}}), 0},
      {"a <= \"x\"", C, -1, cat({{37}, "a", {39}, "x", {5}}), 0},
      {"a & b = c", C, -1, cat({{37}, "a", {37}, "b", {14, 37}, "c", {2}}), 0},
      {"not a = b", C, -1, cat({{37}, "a", {44, 37}, "b", {2}}), 0},
      {"x = 1 xor y = 2", C, -1,
       cat({{38}, "x", {40}, "+1", {8, 38}, "y", {40}, "+2", {8, 47}}), 0},
      {"(a = 1 or b = 2) and c", C, -1,
       cat({{38}, "a", {40}, "+1", {8, 38}, "b", {40}, "+2", {8, 46, 34, 37}, "c", {45}}), 0},
  };
  for (const Golden &g : cases) {
    Expr e;
    ASSERT_EQ(e.run(g.src, g.flags, g.type), 0) << g.src << " at " << e.col;
    EXPECT_EQ(e.code, g.code) << g.src;
    EXPECT_EQ(e.type, g.typeOut) << g.src;
  }
}

TEST(BpaExpr, ErrorsWithTheirPosition) {
  struct Case {
    const char *src;
    int flags, type, rc, col;
  };
  const Case cases[] = {
      {"x & y", V, 0, 12, 2},         // & in a numeric expression
      {"1 + \"s\"", V, 0, 10, 4},     // an alpha operand where numeric is expected
      {"x +", V, 0, 9, 3},            // operand missing
      {"\"s\" + 1", V, 1, 12, 4},     // arithmetic on alpha
      {"-\"s\"", V, 1, 12, 0},        // a sign on alpha
      {"* x", V, 0, 11, 0},           // only + and - are signs
      {"5", V, 1, 10, 0},
      {"nf", V, 1, 10, 0},            // a numeric field where alpha is expected
      {"x = y", V, 0, 11, 2},         // comparison outside a condition
      {"x and y", V, 0, 11, 2},
      {"not x", V, 0, 12, 0},
      {"x y", V, 0, 11, 2},
      {"abs(x)", V, 1, 8, 0},         // numeric function in alpha
      {"str(x)", V, 0, 8, 0},
      {"x", V, 2, 10, 0},             // only buf_ref is a buffer reference
      {"x, y", V, 0, 11, 1},
      {"(x + y", V, 0, 9, 1},         // unclosed group
      {"x + y)", V, 0, 13, 5},        // ')' without its '('
      {"(x) + y) * (z", V, 0, 13, 7},
      {"()", V, 0, 9, 1},
      {"x ! y", V, 0, 15, 3},
      {"af = nf", C, -1, 10, 5},      // the segment is alpha: a numeric field is refused
      {"a = 1 and", C, -1, 9, 9},
      {"a = 1 b", C, -1, 11, 6},
      {"and a", C, -1, 11, 0},
  };
  for (const Case &k : cases) {
    Expr e;
    EXPECT_EQ(e.run(k.src, k.flags, k.type), k.rc) << k.src;
    EXPECT_EQ(e.col, k.col) << k.src;
  }
}

TEST(BpaExpr, BlankTextGivesNoCode) {
  Expr e;
  ASSERT_EQ(e.run("   ", V, 0), 0);
  EXPECT_TRUE(e.code.empty());
}

TEST(BpaExpr, ForEachHeads) {
  const Golden cases[] = {
      {"item inL list", 0, 0, cat({{79, 62}, "item", {1, 37}, "list", {1}}), 0},
      {"item inC coll", 0, 0, cat({{78, 62}, "item", {1, 37}, "coll", {1}}), 0},
      {"a.b inL x.y", 0, 0, cat({{79, 62}, "a.b", {1, 51}, "x.y", {1}}), 0},
      {"#i inL #all", 0, 0, cat({{79, 62}, "#i", {1, 42}, "#all", {1}}), 0},
      {"i inL l[2]", 0, 0, cat({{79, 62}, "i", {1, 48}, "l", {40}, "+2", {1, 1}}), 0},
      {"i inC f(1)", 0, 0, cat({{78, 62}, "i", {1, 69, 62}, "f", {1, 70, 40}, "+1", {1, 71, 1}}), 0},
      {"i inL a.b.c", 0, 0,
       cat({{79, 62}, "i", {1, 75, 62}, "a", {76, 62}, "b", {76, 62}, "c", {77, 1}}), 0},
  };
  for (const Golden &g : cases) {
    Expr e;
    ASSERT_EQ(e.run(g.src, V, -1), 0) << g.src << " at " << e.col;
    EXPECT_EQ(e.code, g.code) << g.src;
  }
  struct Case {
    const char *src;
    int rc, col;
  };
  const Case bad[] = {
      {"a.b inC x", 9, 0},     // a qualified loop variable only with inL
      {"5 inL x", 9, 0},
      {"i inX x inL", 11, 2},
      {"i inL 5", 9, 6},
      {"i inL x y", 9, 8},
  };
  for (const Case &k : bad) {
    Expr e;
    EXPECT_EQ(e.run(k.src, V, -1), k.rc) << k.src;
    EXPECT_EQ(e.col, k.col) << k.src;
  }
  // bpa_forEach takes every text as a head.
  Compiler c;
  const std::string src = "v inL lst";
  const char *cur = src.c_str();
  uint8_t out[64];
  uint16_t len = sizeof out;
  ASSERT_EQ(bpa_forEach(&cur, src.c_str() + src.size(), out, &len, c.ctx), 0);
  EXPECT_EQ(Bytes(out, out + len), cat({{79, 62}, "v", {1, 37}, "lst", {1}}));
}

TEST(BpaExpr, SegmentTypes) {
  Compiler c{BPA_KIND_SUBR, kFields, 0};
  struct Case {
    const char *src;
    int flags, type;
  };
  const Case cases[] = {
      {"a = b", C, 1},          // nothing decides: alpha
      {"a < b", C, 0},          // an ordering comparison falls back to numeric
      {"-a", C, 0},
      {"a & b", V, 1},
      {"a + b", V, 0},
      {"(a) + 1", V, 0},        // a group that decides nothing is looked through
      {"(a) = b", C, -1},       // a condition's group is typed when compiled
      {"!inp = x", C, 0},       // the current field's type
      {"af", V, 1},
      {"buf_ref(b)", V, 2},
      {"struct(v)", V, 5},
      {"a[1] + 2", V, 0},       // an index group is skipped
  };
  for (const Case &k : cases) {
    int type = -1;
    EXPECT_EQ(bpa_p81_find_expr_type(c.ctx, k.src, k.src + std::strlen(k.src), &type, k.flags), 0)
        << k.src;
    EXPECT_EQ(type, k.type) << k.src;
  }
  // Segment ends: at a top-level logical word, behind a group's ')'.
  const char *src = "(a or b) and c > abs(d and e)";
  const char *seg = nullptr;
  ASSERT_EQ(bpa_p88_find_eolb(c.ctx, src, src + std::strlen(src), &seg, 0), 0);
  EXPECT_EQ(seg - src, 9);
  ASSERT_EQ(bpa_p88_find_eolb(c.ctx, src + 12, src + std::strlen(src), &seg, 0), 0);
  EXPECT_EQ(seg - src, long(std::strlen(src)));
}

// Deep nesting, overlong names and unbalanced brackets end in an error
// with a position inside the text, never in a crash or a stack overflow.
TEST(BpaExpr, MalformedTextIsRefused) {
  struct Case {
    std::string src;
    int flags, type, rc, col;
  };
  const std::string deep(2000, '(');
  const std::string name31(31, 'n');
  std::string nestedFn;
  for (int i = 0; i < 300; ++i) nestedFn += "abs(";
  nestedFn += "1";
  nestedFn += std::string(300, ')');
  std::string longSum, longCond;
  while (longSum.size() < 10000) longSum += "a + ";
  longSum += "a";
  while (longCond.size() < 10000) longCond += "a = 1 and ";
  longCond += "b";
  const Case cases[] = {
      {deep + "x", V, 0, 16, BPA_DEPTH_MAX},
      {deep + "x", C, -1, 16, BPA_DEPTH_MAX},
      {"a = " + deep + "x", C, -1, 16, 4 + BPA_DEPTH_MAX},
      {nestedFn, V, 0, 16, 4 * BPA_DEPTH_MAX + 3},
      {name31, V, 0, 15, 0},
      {"x + " + name31, V, 0, 15, 4},
      {"abs(x", V, 0, 9, 4},
      {"abs x)", V, 0, 9, 4},
      {"\"unterminated", V, 1, 0, 13},  // a literal runs to the end of the text
      {longSum, V, 0, 16, 0},              // 10,000 characters: code too long
      {longCond, C, -1, 16, 0},
  };
  for (const Case &k : cases) {
    Expr e;
    EXPECT_EQ(e.run(k.src, k.flags, k.type), k.rc) << k.src.substr(0, 40);
    EXPECT_EQ(e.col, k.col) << k.src.substr(0, 40);
  }
  // A group nested just below the limit compiles.
  Expr e;
  std::string ok = std::string(BPA_DEPTH_MAX, '(') + "x" + std::string(BPA_DEPTH_MAX, ')');
  EXPECT_EQ(e.run(ok, V, 0), 0);
  EXPECT_EQ(e.code.size(), 3u + BPA_DEPTH_MAX);
}

// An operand whose code passes 255 bytes is refused.
TEST(BpaExpr, OperandCodeLimit) {
  Expr e;
  std::string src = "(";
  for (int i = 0; i < 40; ++i) src += "abcdefg + ";
  src += "x)";
  EXPECT_EQ(e.run(src, V, 0), 16);
  EXPECT_EQ(e.col, 0);
}

// Random texts from the characters that matter to the compiler: every
// result is a known code, and an error position lies inside the text.
TEST(BpaExpr, RandomTextNeverEscapesItsRange) {
  static const char kAlphabet[] = "ab1.(),:[]\"+-*/&<>= !#%$_";
  std::mt19937 rng(12345);
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::uniform_int_distribution<int> length(1, 40);
  Compiler c{BPA_KIND_SUBR, kFields, 1};
  for (int i = 0; i < 20000; ++i) {
    std::string src;
    for (int n = length(rng); n > 0; --n) src += kAlphabet[pick(rng)];
    // The text lies in its own allocation so that reading behind it shows.
    std::vector<char> buf(src.begin(), src.end());
    const char *cur = buf.data();
    const char *end = buf.data() + buf.size();
    uint8_t out[BPA_CODE_MAX];
    uint16_t len = sizeof out;
    int type = int(i % 3) - 1;
    int rc = bpa_expr(&cur, end, (i & 1) ? V : C, &type, out, &len, c.ctx);
    ASSERT_TRUE(rc == 0 || (rc >= 5 && rc <= 16)) << src << " -> " << rc;
    ASSERT_GE(cur, buf.data()) << src;
    ASSERT_LE(cur, end) << src;
    ASSERT_EQ(c.ctx->nest, 0) << src;
  }
}

}  // namespace
