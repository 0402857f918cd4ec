// Symbol scanner: operators, literals, the forms of names, limits, option
// words, system names per program kind, and the format numbers it raises.
#include "bpa_test_util.h"

namespace bpa_scan_test {

struct Sym {
  int rc;
  int type;
  std::string text;
  int start;  // column of the symbol (or of the error)
  int next;   // column behind it
};

Sym scan(Compiler &c, const std::string &src, int from = 0, int options = 0) {
  const char *cur = src.c_str() + from;
  c.ctx->cursor = &cur;
  BPA_SYM s;
  int rc = bpa_scan(c.ctx, cur, src.c_str() + src.size(), s, options);
  const char *at = rc ? cur : s.start;
  return {rc, s.type, s.text, int(at - src.c_str()), int(s.next - src.c_str())};
}

const BPA_FIELD kFields[] = {{"amount", 0}, {"name", 1}, {"tab", 1}, {nullptr, 0}};

TEST(BpaScan, OperatorsAndLiterals) {
  Compiler c;
  struct Case { const char *src; int type; const char *text; int next; };
  const Case cases[] = {
      {"<>x", BPA_S_COMPARE, "<>", 2},
      {"<=x", BPA_S_COMPARE, "<=", 2},
      {"=<", BPA_S_COMPARE, "=", 1},
      {" >= 1", BPA_S_COMPARE, ">=", 3},
      {"& b", BPA_S_CONCAT, "&", 1},
      {"-1", BPA_S_ARITH, "-", 1},
      {",", BPA_S_PUNCT, ",", 1},
      {"]", BPA_S_PUNCT, "]", 1},
      {"\"a\"\"b\" x", BPA_S_STRING, "a\"b", 6},
      {"\"open", BPA_S_STRING, "open", 5},
      {"12.50+", BPA_S_NUMBER, "12.50", 5},
      {"12abc", BPA_S_NUMBER, "12", 2},
      {"12.x", BPA_S_NUMBER, "12", 2},
      {"   ", BPA_S_NONE, "", 3},
      {"", BPA_S_NONE, "", 0},
  };
  for (const Case &k : cases) {
    Sym s = scan(c, k.src);
    EXPECT_EQ(s.rc, 0) << k.src;
    EXPECT_EQ(s.type, k.type) << k.src;
    EXPECT_EQ(s.text, k.text) << k.src;
    EXPECT_EQ(s.next, k.next) << k.src;
  }
  Sym second = scan(c, "12abc", 2);
  EXPECT_EQ(second.type, BPA_S_NAME);
  EXPECT_EQ(second.text, "abc");
}

TEST(BpaScan, NamesAndForms) {
  Compiler c(BPA_KIND_SUBR, kFields, 1);
  struct Case { const char *src; int type; const char *text; int next; };
  const Case cases[] = {
      {"count = 1", BPA_S_NAME, "count", 5},
      {"amount", BPA_S_FIELD, "amount", 6},
      {"%name", BPA_S_NAME, "%name", 5},
      {"#tot", BPA_S_HASH, "#tot", 4},
      {"##tot", BPA_S_HASH, "##tot", 5},
      {"_x", BPA_S_NAME, "_x", 2},
      {"!inp", BPA_S_CURFLD, "!inp", 4},
      {"!inp(1:3)", BPA_S_AFUNC, "!inp", 4},
      {"!retc", BPA_S_NSYS, "!retc", 5},
      {"!controlID", BPA_S_ASYS, "!controlID", 10},
      {"$sys", BPA_S_ASYS, "$sys", 4},
      {"!emp", BPA_S_EMP, "!emp", 4},
      {"a.b", BPA_S_QUAL, "a.b", 3},
      {"a.b.c = 1", BPA_S_MULDOT, "a.b.c", 5},
      {"a.b(x).c[i] x", BPA_S_MULDOT, "a.b(x).c[i]", 11},
      {"lib.calc(1, 2)", BPA_S_AFUNC, "lib.calc", 8},
      {"a.b[2]", BPA_S_IXFLD, "a.b", 3},
      {"name[i]", BPA_S_IXFLD, "name", 4},
      {"name[i](1:2)", BPA_S_AFUNC, "name[i]", 7},
      {"f(1)", BPA_S_AFUNC, "f", 1},
      {"tab(1:2)", BPA_S_AFUNC, "tab", 3},
      {"abs(x)", BPA_S_NFUNC, "abs", 3},
      {"hex(4F)", BPA_S_STRING, "hex", 3},
      {"struct(a)", BPA_S_STRUCT, "struct", 6},
      {"then", BPA_S_THEN, "then", 4},
      {"goto", BPA_S_KEYWORD, "goto", 4},
      {"start:", BPA_S_LABEL, "start", 6},
      {"start: x", BPA_S_NAME, "start", 5},
      {"\xC4rger", BPA_S_NAME, "\xC4rger", 5},
  };
  for (const Case &k : cases) {
    Sym s = scan(c, k.src);
    EXPECT_EQ(s.rc, 0) << k.src;
    EXPECT_EQ(s.type, k.type) << k.src;
    EXPECT_EQ(s.text, k.text) << k.src;
    EXPECT_EQ(s.next, k.next) << k.src;
  }
}

TEST(BpaScan, OptionWordsOnlyWhenAsked) {
  Compiler c;
  EXPECT_EQ(scan(c, "red", 0, 0).type, BPA_S_NAME);
  EXPECT_EQ(scan(c, "red", 0, 1).type, BPA_S_OPTION);
  EXPECT_EQ(scan(c, "to", 0, 0).type, BPA_S_NAME);
  EXPECT_EQ(scan(c, "clear", 0, 1).type, BPA_S_OPTION);
}

TEST(BpaScan, ErrorsWithPosition) {
  Compiler subr(BPA_KIND_SUBR, kFields, 1);
  struct Case { const char *src; int rc; int col; };
  const Case cases[] = {
      {"abcdefghijabcdefghijabcdefghija", 15, 0},   // 31 characters
      {"abcdefghijabcdefghijabcdefghija.b", 15, 0},  // qualifier too long
      {"a.abcdefghijabcdefghijabcdefghija", 15, 1},
      {"%", 15, 1},
      {"%1", 15, 1},
      {"!", 15, 1},
      {"##", 15, 2},
      {"a.1", 15, 2},
      {"@x", 15, 0},
      {"?x", 15, 0},
      {".", 15, 0},
      {"\x01", 15, 0},
      {"\x9f", 15, 0},
      {"%amount", 12, 0},          // '%' on a numeric field
      {"%name[1]", 15, 5},         // a '%'-name is not indexed
      {"%name(1:2)", 15, 5},
      {"a.b(1", 9, 4},             // unmatched bracket
      {"name[1", 9, 5},
      {"a.b.c(\"x)\"", 9, 6},
  };
  for (const Case &k : cases) {
    Sym s = scan(subr, k.src);
    EXPECT_EQ(s.rc, k.rc) << k.src;
    EXPECT_EQ(s.start, k.col) << k.src;
  }
  // '%'-names may be one character longer: the '%' is not counted.
  Sym pct = scan(subr, "%abcdefghijabcdefghijabcdefghija");
  EXPECT_EQ(pct.rc, 0);
  EXPECT_EQ(pct.type, BPA_S_NAME);
  // A symbol never outgrows its buffer.
  EXPECT_EQ(scan(subr, "\"" + std::string(400, 'x') + "\"").rc, 16);
  EXPECT_EQ(scan(subr, std::string(400, '7')).rc, 16);
  EXPECT_EQ(scan(subr, "a.b" + std::string(400, '.')).rc, 16);
}

TEST(BpaScan, SystemNamesPerProgramKind) {
  struct Case { int kind; const char *src; int rc; int type; };
  const Case cases[] = {
      {BPA_KIND_STEP, "!inp", 9, 0},
      {BPA_KIND_STEP, "!guard", 9, 0},
      {BPA_KIND_STEP, "!controlID", 9, 0},
      {BPA_KIND_SUBR, "!guard", 0, BPA_S_NSYS},
      {BPA_KIND_FIELD, "!guard", 9, 0},
      {BPA_KIND_FIELD, "!fid", 0, BPA_S_CURFLD},
      {BPA_KIND_GUARD, "!pre", 9, 0},
      {BPA_KIND_GUARD, "!guard", 0, BPA_S_NSYS},
      {BPA_KIND_GUARD, "gostep", 0, BPA_S_NAME},
      {BPA_KIND_STEP, "gostep", 0, BPA_S_KEYWORD},
      {3, "!inp", 9, 0},
      {99, "!controlID", 0, BPA_S_ASYS},
  };
  for (const Case &k : cases) {
    Compiler c(k.kind);
    Sym s = scan(c, k.src);
    EXPECT_EQ(s.rc, k.rc) << k.kind << " " << k.src;
    if (k.rc == 0) {
      EXPECT_EQ(s.type, k.type) << k.kind << " " << k.src;
    }
  }
}

TEST(BpaScan, FormatNumbers) {
  struct Case { const char *src; int format; };
  const Case cases[] = {
      {"x", 1}, {"%x", 2}, {"step.x", 2}, {"dial.x", 2}, {"sect.x", 2}, {"a.x", 3},
      {"!retc", 3}, {"!guard", 3}, {"!own", 3}, {"$s", 3}, {"!controlID", 7},
  };
  for (const Case &k : cases) {
    Compiler c;
    EXPECT_EQ(scan(c, k.src).rc, 0);
    EXPECT_EQ(c.format, k.format) << k.src;
  }
}

TEST(BpaScan, KeywordTablesHoldTheirEntries) {
  auto count = [](const BPA_KW *t) { int n = 0; while (t[n].name[0]) ++n; return n; };
  EXPECT_EQ(count(bpa_step), 137);
  EXPECT_EQ(count(bpa_subr), 137);
  EXPECT_EQ(count(bpa_field), 137);
  EXPECT_EQ(count(bpa_guard), 135);
  // Refused statements go to the compiler of statements not allowed.
  Compiler g(BPA_KIND_GUARD), f(BPA_KIND_FIELD);
  for (const char *kw : {"attr", "color", "exit", "err", "warn", "call", "key_op", "ups_op"})
    EXPECT_EQ(bpa_p84_get_symbol_helper(g.ctx, kw)->stm, &bpa_p3j_illegal_stm) << kw;
  EXPECT_NE(bpa_p84_get_symbol_helper(f.ctx, "exit")->stm, &bpa_p3j_illegal_stm);
  EXPECT_EQ(bpa_p84_get_symbol_helper(f.ctx, "screencopyx"), nullptr);
}

TEST(BpaScan, SymbolEntryPoint) {
  Compiler c;
  int type = -7;
  EXPECT_EQ(bpa_symbol("  red", &type, c.ctx), 0);
  EXPECT_EQ(type, BPA_S_OPTION);
  EXPECT_EQ(bpa_symbol("", &type, c.ctx), 0);
  EXPECT_EQ(type, BPA_S_NONE);
  EXPECT_EQ(bpa_symbol("x", &type, nullptr), 90);
  EXPECT_EQ(bpa_symbol(nullptr, &type, c.ctx), 90);
}

}  // namespace bpa_scan_test
