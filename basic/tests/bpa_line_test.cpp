// Line compiler: line header, indent, statement split, empty statements,
// parenthesis check, dispatch by first symbol, line numbers and the 255-byte
// line limit.
#include "bpa_test_util.h"

namespace {

Bytes assignA1() { return stm(BPA_OP_ASSIGN_A, {{40}, "+1", {1}, {37}, "a"}); }

TEST(BpaLine, BlankLineGivesThreeAndOnlyTheLengthByte) {
  Compiler c;
  for (const char *src : {"", "   ", " \t  \t", "42", "42   "}) {
    Bytes out;
    EXPECT_EQ(c.compile(src, &out), BPA_EMPTY) << '"' << src << '"';
    EXPECT_EQ(out.size(), 4u);
  }
}

TEST(BpaLine, HeaderNumberAndIndent) {
  Compiler c;
  struct Case { const char *src; int no; int indent; };
  const Case cases[] = {
      {"10 rem", 10, 253},            // statement at column 3: 3 - 6 in 8 bits
      {"10    rem", 10, 0},           // column 6
      {"00120 rem", 120, 0},          // leading zeros
      {"rem", 0, 250},                // no number: 0, column 0
      {"65535 rem", 65535, 0},
  };
  for (const Case &k : cases) {
    Bytes out = c.ok(k.src);
    EXPECT_EQ(out, line(k.no, k.indent, {stm(BPA_OP_REM, {""})})) << k.src;
  }
  // Columns beyond 133 give the indent 127.
  Bytes out = c.ok("1" + std::string(140, ' ') + "rem");
  EXPECT_EQ(out[1], 127);
}

TEST(BpaLine, AssignmentLineGolden) {
  Compiler c;
  EXPECT_EQ(c.ok("10 a = 1"), line(10, 253, {assignA1()}));
  EXPECT_EQ(c.ok("10    a = 1"), line(10, 0, {assignA1()}));
}

TEST(BpaLine, OverlongOrLargeLineNumberIsRefused) {
  Compiler c;
  EXPECT_EQ(c.err("123456 rem"), std::make_pair(9, 0));
  EXPECT_EQ(c.err("  65536 rem"), std::make_pair(9, 2));
  EXPECT_EQ(c.err(std::string(10000, '7') + " rem").first, 9);
}

TEST(BpaLine, StatementSplit) {
  Compiler c;
  // a = 1;;b = 2: three statements, the middle one empty.
  EXPECT_EQ(c.ok("1 a = 1;;b = 2"),
            line(1, 252, {assignA1(), stm(BPA_OP_EMPTY),
                          stm(BPA_OP_ASSIGN_A, {{40}, "+2", {1}, {37}, "b"})}));
  // A ';' inside a string literal stays in the statement.
  EXPECT_EQ(c.ok("1 a = \"x;y\""),
            line(1, 252, {stm(BPA_OP_ASSIGN_A, {{39}, "x;y", {1}, {37}, "a"})}));
  // Inside a comment it ends the comment, quotes or not.
  EXPECT_EQ(c.ok("1 rem say \"a;goto 20"),
            line(1, 252, {stm(BPA_OP_REM, {"say \"a"}), stm(BPA_OP_GOTO, {{0, 20}})}));
  // Blank statements between and behind ';'.
  EXPECT_EQ(c.ok("1 goto 5; ;"),
            line(1, 252, {stm(BPA_OP_GOTO, {{0, 5}}), stm(BPA_OP_EMPTY), stm(BPA_OP_EMPTY)}));
}

TEST(BpaLine, ParenthesisCheck) {
  Compiler c;
  EXPECT_EQ(c.err("1 a = (1"), std::make_pair(7, 2));
  EXPECT_EQ(c.err("1 goto 5; a = 1)"), std::make_pair(7, 10));
  EXPECT_EQ(c.err("1 a = \"(\" & (b"), std::make_pair(7, 2));
  // An unterminated literal never balances.
  EXPECT_EQ(c.err("1 a = \"abc").first, 7);
  // A comment is not checked.
  EXPECT_EQ(c.ok("1 rem ((("), line(1, 252, {stm(BPA_OP_REM, {"((("})}));
}

TEST(BpaLine, DispatchByFirstSymbol) {
  Compiler subr;
  Compiler step(BPA_KIND_STEP);
  EXPECT_EQ(step.err("1 attr x"), std::make_pair(6, 2));
  EXPECT_EQ(step.err("1 goto 5;color x"), std::make_pair(6, 9));
  EXPECT_EQ(subr.err("1 !retc = 1"), std::make_pair(9, 2));
  EXPECT_EQ(subr.err("1 !pre = \"a\""), std::make_pair(9, 2));
  EXPECT_EQ(subr.err("1 20"), std::make_pair(9, 2));
  EXPECT_EQ(subr.err("1 \"x\" = 1"), std::make_pair(9, 2));
  EXPECT_EQ(subr.err("1 then 5"), std::make_pair(9, 2));
  EXPECT_EQ(subr.err("1 goto 5;  + 1").first, 9);
  // !inp is a target in a subroutine (field type -1: never numeric).
  EXPECT_EQ(subr.ok("1 !inp = 1"), line(1, 252, {stm(BPA_OP_ASSIGN_A, {{40}, "+1", {1}, {0, 0}})}));
  // A later statement of the line is compiled by its own compiler: the
  // error lies behind the keyword of the second statement.
  EXPECT_EQ(subr.err("1 goto 5; buf_op clear"), std::make_pair(11, 22));
}

TEST(BpaLine, LineLimitOf255Bytes) {
  Compiler c;
  // Header 4 + rem statement 2 + 248 characters + NUL = 255.
  Bytes out = c.ok("1 rem " + std::string(248, 'x'));
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out[0], 255);
  Bytes failed;
  EXPECT_EQ(c.compile("1 rem " + std::string(249, 'x'), &failed), 16);
  EXPECT_EQ(failed[0], 4);  // nothing was written
  // A blank statement that would pass 255 bytes.
  std::string src = "1 rem " + std::string(246, 'x') + ";;";
  EXPECT_EQ(c.compile(src), 16);
  // Long lines fail cleanly, at any length.
  EXPECT_EQ(c.compile("1 goto 1" + std::string(20, ';') + std::string(10000, ';')), 16);
}

TEST(BpaLine, MalformedLinesFailWithPosition) {
  Compiler c;
  struct Case { std::string src; int rc; int col; };
  const Case cases[] = {
      {"1 a = \"abc", 7, 2},                          // unbalanced quote
      {"1 a = b(1", 7, 2},                             // unbalanced parenthesis
      {"1 a = b[1", 9, 8},                             // unmatched bracket
      {"1 " + std::string(40, 'x') + " = 1", 15, 2},  // overlong name
      {"1 a = \x01", 15, 6},                          // control character
      {"1 a = \x7f + 1", 15, 6},
      {"1 " + std::string(10000, 'x'), 16, 2},        // 10,000-character name
      {"1 a = \"" + std::string(10000, 'q') + "\"", 16, 6},
      {"1 a = " + std::string(5000, '(') + "1" + std::string(5000, ')'), 16, -1},
  };
  for (const Case &k : cases) {
    auto [rc, col] = c.err(k.src);
    EXPECT_EQ(rc, k.rc) << k.src.substr(0, 40);
    if (k.col >= 0) {
      EXPECT_EQ(col, k.col) << k.src.substr(0, 40);
    } else {
      EXPECT_GE(col, 0);
      EXPECT_LE(col, int(k.src.size()));
    }
  }
}

}  // namespace
