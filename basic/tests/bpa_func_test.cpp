// Built-in function compilers and the forms of names: argument lists and
// operator codes, the format number each function needs, argument count
// and type errors, buf_ref, hex, struct, substring and call forms, indexed
// fields and multi-dot references.
#include "bpa_test_util.h"

namespace bpa_func_test {

const BPA_FIELD kFields[] = {{"nf", 0}, {"af", 1}, {nullptr, 0}};

struct Result {
  int rc;
  Bytes code;
  int col;
  int format;
};

// Compiles src as a value expression of the expected type in a fresh context.
Result compile(const std::string &src, int type, int kind = BPA_KIND_SUBR) {
  Compiler c{kind, kFields, 1};
  const char *cur = src.c_str();
  uint8_t out[BPA_CODE_MAX];
  uint16_t len = sizeof out;
  int rc = bpa_expr(&cur, src.c_str() + src.size(), BPA_F_VALUE, &type, out, &len, c.ctx);
  return {rc, rc == 0 ? Bytes(out, out + len) : Bytes{}, int(cur - src.c_str()), c.format};
}

struct Golden {
  const char *src;
  int type;  // expected type
  Bytes code;
  int format;
};

void check(const Golden *cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Golden &g = cases[i];
    Result r = compile(g.src, g.type);
    ASSERT_EQ(r.rc, 0) << g.src << " at " << r.col;
    EXPECT_EQ(r.code, g.code) << g.src;
    EXPECT_EQ(r.format, g.format) << g.src;
  }
}

TEST(BpaFunc, ArgumentListFunctions) {
  const Golden cases[] = {
      {"abs(x)", 0, cat({{38}, "x", {23}}), 1},
      {"int(x / 2)", 0, cat({{38}, "x", {40}, "+2", {21, 24}}), 1},
      {"sgn(-x)", 0, cat({{38}, "x", {18, 25}}), 1},
      {"tim(1)", 0, cat({{40}, "+1", {26}}), 1},
      {"day(1)", 0, cat({{40}, "+1", {27}}), 1},
      {"sys(1)", 0, cat({{40}, "+1", {28}}), 1},
      {"len(a & \"b\")", 0, cat({{37}, "a", {39}, "b", {14, 29}}), 1},
      {"num(a)", 0, cat({{37}, "a", {30}}), 1},
      {"str(5)", 1, cat({{40}, "+5", {16}}), 1},
      {"ustr(5)", 1, cat({{40}, "+5", {57}}), 2},
      {"expand(a)", 1, cat({{37}, "a", {59}}), 3},
      {"veqdir(\"d\")", 0, cat({{39}, "d", {53}}), 6},
      {"veqfile(a, b, c)", 0, cat({{37}, "a", {37}, "b", {37}, "c", {54}}), 6},
      {"isalpha(a)", 0, cat({{37}, "a", {55, 0}}), 2},
      {"isupper(a)", 0, cat({{37}, "a", {55, 1}}), 2},
      {"islower(a)", 0, cat({{37}, "a", {55, 2}}), 2},
      {"isnum(a)", 0, cat({{37}, "a", {55, 3}}), 2},
      {"isalnum(a)", 0, cat({{37}, "a", {55, 4}}), 2},
      {"toupper(a)", 1, cat({{37}, "a", {56, 0}}), 2},
      {"tolower(a)", 1, cat({{37}, "a", {56, 1}}), 2},
      {"toname(a)", 1, cat({{37}, "a", {56, 2}}), 2},
      {"dat(1, 2)", 0, cat({{40}, "+1", {40}, "+2", {31}}), 1},
      {"cdv(x, y)", 0, cat({{38}, "x", {38}, "y", {32}}), 1},
      {"cdc(x, y)", 0, cat({{38}, "x", {38}, "y", {43}}), 1},
      // Every argument is compiled for its own type, also behind a plain name.
      {"pos(a, b)", 0, cat({{37}, "a", {37}, "b", {33}}), 1},
      {"pos(a, b, 3)", 0, cat({{37}, "a", {37}, "b", {40}, "+3", {80}}), 1},
      {"rpos(a, \"x,y\", n)", 0, cat({{37}, "a", {39}, "x,y", {38}, "n", {81}}), 1},
      {"pos(toupper(a), \"(\")", 0, cat({{37}, "a", {56, 0, 39}, "(", {33}}), 2},
      {"abs(abs(x)) + 1", 0, cat({{38}, "x", {23, 23, 40}, "+1", {19}}), 1},
  };
  check(cases, std::size(cases));
}

TEST(BpaFunc, FormsOfNames) {
  const Golden cases[] = {
      // Substring: base, start, length, 15.
      {"af(1:3)", 1, cat({{37}, "af", {40}, "+1", {40}, "+3", {15}}), 1},
      {"x(i + 1:2)", 1, cat({{37}, "x", {38}, "i", {40}, "+1", {19, 40}, "+2", {15}}), 1},
      {"!inp(1:2)", 1, cat({{0, 0, 40}, "+1", {40}, "+2", {15}}), 1},
      {"!pre(1:2)", 1, cat({{0, 2, 40}, "+1", {40}, "+2", {15}}), 1},
      {"a.b(1:2)", 1, cat({{51}, "a.b", {40}, "+1", {40}, "+2", {15}}), 3},
      {"#h(1:2)", 1, cat({{42}, "#h", {40}, "+1", {40}, "+2", {15}}), 1},
      {"t[2](1:2)", 1, cat({{48}, "t", {40}, "+2", {1, 40}, "+1", {40}, "+2", {15}}), 1},
      // Calls: user functions and method calls.
      {"f()", 1, cat({{69, 62}, "f", {1, 70, 71}}), 1},
      {"f(a, 2)", 1, cat({{69, 62}, "f", {1, 70, 37}, "a", {1, 40}, "+2", {1, 71}}), 1},
      {"lib.calc(1, 2)", 1, cat({{74, 62}, "lib.calc", {1, 70, 40}, "+1", {1, 40}, "+2", {1, 71}}), 8},
      {"%obj(x & y)", 1, cat({{74, 62}, "%obj", {1, 70, 37}, "x", {37}, "y", {14, 1, 71}}), 8},
      // Indexed fields: [48] name, [52] for a qualified name; index, 1.
      {"t[i]", -1, cat({{48}, "t", {38}, "i", {1}}), 1},
      {"a.t[i + 1]", -1, cat({{52}, "a.t", {38}, "i", {40}, "+1", {19, 1}}), 3},
      // Multi-dot references.
      {"a.b(1).d", -1,
       cat({{75, 62}, "a", {76, 62}, "b", {1, 70, 40}, "+1", {1, 71, 76, 62}, "d", {77}}), 8},
      {"a.b.c[2]", -1, cat({{75, 62}, "a", {76, 62}, "b", {76, 48}, "c", {40}, "+2", {1, 77}}), 1},
      // Functions with references and constants.
      {"buf_ref(mybuf)", 2, cat({{62}, "mybuf", {58}}), 3},
      {"buf_ref(%b.c)", 2, cat({{62}, "%b.c", {58}}), 3},
      {"hex(4F)", 1, cat({{62}, "4F", {61}}), 3},
      {"hex( a0 )", 1, cat({{62}, "a0", {61}}), 3},
      {"struct(v)", 5, cat({{63, 70, 62}, "v", {1, 71}}), 7},
      {"struct(q.v, buf_ref(b))", 5, cat({{63, 70, 60}, "q.v", {1, 62}, "b", {58, 1, 71}}), 7},
  };
  check(cases, std::size(cases));
}

TEST(BpaFunc, Errors) {
  struct Case {
    const char *src;
    int type, rc, col;
  };
  const Case cases[] = {
      {"abs(\"a\")", 0, 10, 4},       // the argument's type
      {"abs(x, y)", 0, 11, 5},        // one argument: the comma is the expression's error
      {"abs()", 0, 14, 4},            // argument missing
      {"abs x", 0, 9, 4},             // "(" missing
      {"abs(x", 0, 9, 4},             // ")" missing
      {"pos(a)", 0, 14, 5},
      {"pos(a, )", 0, 14, 6},
      {"pos(a, b, 3, 4)", 0, 11, 11},  // commas beyond the counted ones
      {"rpos(a, b)", 0, 14, 9},
      {"dat(1)", 0, 14, 5},
      {"veqfile(a, b)", 0, 14, 12},
      {"toupper(a)", 0, 8, 0},        // alpha function where numeric is expected
      {"len(a)", 1, 8, 0},
      {"buf_ref(b)", 1, 10, 0},
      {"buf_ref(1b)", 2, 15, 8},
      {"buf_ref(b", 2, 9, 8},
      {"hex(4G)", 1, 15, 4},
      {"hex( )", 1, 9, 5},
      {"hex(4F0)", 1, 15, 6},
      {"hex(4)", 1, 15, 4},
      {"struct(v)", 1, 10, 0},
      {"struct()", 5, 9, 7},
      {"struct(v, x(b))", 5, 10, 10},
      {"struct(v, buf_ref(b) x)", 5, 11, 21},
      {"nf(1:2)", 1, 10, 0},          // substring of a numeric field
      {"af(1:)", 1, 14, 5},
      {"t[1](2)", 1, 10, 0},          // a call of an indexed name
      {"lib.m(buf_ref(b))", 1, 14, 6},  // no buffer reference for a method
      {"a.b(1,).c", -1, 14, 6},
      {"a.b[1]x.c", -1, 11, 6},
  };
  for (const Case &k : cases) {
    Result r = compile(k.src, k.type);
    EXPECT_EQ(r.rc, k.rc) << k.src;
    EXPECT_EQ(r.col, k.col) << k.src;
  }
}

}  // namespace bpa_func_test
