// Assignment, var_op, raise, resume, err, warn, msg_op and sts_op
// statements: their byte code, the format number they need, and their
// errors with position.
#include "bpa_test_util.h"

namespace bpa_stmt_test {

const BPA_FIELD kFields[] = {{"nf", 0}, {"af", 1}, {nullptr, 0}};

// The statements of a compiled line (header dropped).
Bytes body(const Bytes &l) { return Bytes(l.begin() + 4, l.end()); }

struct Golden {
  const char *src;  // one numbered source line
  Bytes code;       // its statements
  int format;
};

void check(const Golden *cases, size_t n, int fieldType = 0) {
  for (size_t i = 0; i < n; ++i) {
    const Golden &g = cases[i];
    Compiler c{BPA_KIND_SUBR, kFields, fieldType};
    Bytes out;
    int col = -1;
    ASSERT_EQ(c.compile(g.src, &out, &col), 0) << g.src << " at " << col;
    EXPECT_EQ(body(out), g.code) << g.src;
    EXPECT_EQ(c.format, g.format) << g.src;
  }
}

struct Bad {
  const char *src;
  int rc, col;
};

void checkErrors(const Bad *cases, size_t n, int kind = BPA_KIND_SUBR) {
  for (size_t i = 0; i < n; ++i) {
    Compiler c{kind, kFields, 0};
    EXPECT_EQ(c.err(cases[i].src), std::make_pair(cases[i].rc, cases[i].col)) << cases[i].src;
  }
}

TEST(BpaStmt, AssignmentsByTargetKind) {
  const Golden cases[] = {
      // A numeric field: opcodes 2 and 3 and the target '&'.
      {"1 nf = 5", stm(2, {{40}, "+5", {1, 38}, "nf"}), 1},
      {"1 let nf = 5", stm(3, {{40}, "+5", {1, 38}, "nf"}), 1},
      {"1 nf = a + 1", stm(2, {{38}, "a", {40}, "+1", {19, 1, 38}, "nf"}), 1},
      // An alpha field: opcodes 0 and 1 and the target '%'.
      {"1 af = \"x\"", stm(0, {{39}, "x", {1, 37}, "af"}), 1},
      {"1 let af = \"x\"", stm(1, {{39}, "x", {1, 37}, "af"}), 1},
      // A variable is never numeric.
      {"1 v = 5", stm(0, {{40}, "+5", {1, 37}, "v"}), 1},
      {"1 let v = a * 2", stm(1, {{38}, "a", {40}, "+2", {22, 1, 37}, "v"}), 1},
      {"1 v = a < 2", stm(0, {{38}, "a", {40}, "+2", {12, 1, 37}, "v"}), 1},
      {"1 #h = 1", stm(0, {{40}, "+1", {1, 42}, "#h"}), 1},
      {"1 %#h = \"a\"", stm(0, {{39}, "a", {1, 42}, "%#h"}), 2},
      {"1 a.b = 1", stm(0, {{40}, "+1", {1, 51}, "a.b"}), 3},
      {"1 $s = \"a\"", stm(0, {{39}, "a", {1, 37}, "$s"}), 3},
      {"1 !guard = 1", stm(2, {{40}, "+1", {1, 38}, "!guard"}), 3},
      {"1 !inp = 5", stm(2, {{40}, "+5", {1, 0, 0}}), 1},
      {"1 !fid = 5", stm(2, {{40}, "+5", {1, 0, 1}}), 1},
      {"1 t[i] = 2", stm(0, {{40}, "+2", {1, 48}, "t", {38}, "i", {1}}), 1},
      {"1 a.b.c = 1", stm(0, {{40}, "+1", {1, 75, 62}, "a", {76, 62}, "b", {76, 62}, "c", {77}}), 1},
      {"1 a.b(x).c[2] = 1",
       stm(0, {{40}, "+1", {1, 75, 62}, "a", {76, 62}, "b", {1, 70, 37}, "x",
               {1, 71, 76, 48}, "c", {40}, "+2", {1, 77}}),
       8},
      {"1 v = struct(s)", stm(0, {{63, 70, 62}, "s", {1, 71, 1, 37}, "v"}), 7},
      {"1 a = 1; b = 2", cat({stm(0, {{40}, "+1", {1, 37}, "a"}), stm(0, {{40}, "+2", {1, 37}, "b"})}), 1},
  };
  check(cases, std::size(cases));
  // !inp takes the field type given to bpa_open.
  const Golden alpha[] = {{"1 !inp = \"x\"", stm(0, {{39}, "x", {1, 0, 0}}), 1}};
  check(alpha, std::size(alpha), 1);
}

TEST(BpaStmt, AssignmentErrors) {
  const Bad cases[] = {
      {"1 let !retc = 1", 9, 6},       // not assignable
      {"1 let !pre = 1", 9, 6},
      {"1 let 5 = 1", 9, 6},
      {"1 !retc = 1", 9, 2},
      {"1 v 5", 11, 4},                // "=" missing
      {"1 v == 5", 9, 5},
      {"1 v =", 9, 5},
      {"1 v = buf_ref(b)", 14, 5},     // a buffer reference is no value
      {"1 a.b.c(1) = 2", 9, 2},        // a call is no target
      {"1 v = 1 +", 9, 9},
      {"1 nf = 1 &", 9, 10},
      {"1 nf = \"a\" - 1", 12, 11},     // the value is alpha
  };
  checkErrors(cases, std::size(cases));
}

TEST(BpaStmt, VarOp) {
  const Golden cases[] = {
      {"1 var_op test, a", stm(44, {{0, 62}, "a", {1}}), 7},
      {"1 var_op remove, #a", stm(44, {{1, 62}, "#a", {1}}), 7},
      {"1 var_op copy, a, q.b", stm(44, {{2, 62}, "a", {1, 60}, "q.b", {1}}), 8},
      {"1 var_op move, a, b", stm(44, {{3, 62}, "a", {1, 62}, "b", {1}}), 8},
      {"1 var_op clear, !inp", stm(44, {{4, 0, 0, 1}}), 8},
  };
  check(cases, std::size(cases));
  const Bad bad[] = {
      {"1 var_op copy, a", 11, 16},    // the second variable is not optional
      {"1 var_op copy a, b", 11, 14},
      {"1 var_op kill, a", 11, 9},
      {"1 var_op test, ", 9, 14},
      {"1 var_op test,  , b", 9, 16},
  };
  checkErrors(bad, std::size(bad));
}

TEST(BpaStmt, RaiseAndResume) {
  const Golden cases[] = {
      {"1 raise \"e\", warning, 1, \"t\"",
       stm(45, {{39}, "e", {1, 2, 40}, "+1", {1, 39}, "t", {1}}), 8},
      {"1 raise e, fatal, n, t & \"x\"",
       stm(45, {{37}, "e", {1, 0, 38}, "n", {1, 37}, "t", {39}, "x", {14, 1}}), 8},
      {"1 raise e , info, 1, \"t\", buf_ref(b)",
       stm(45, {{37}, "e", {1, 3, 40}, "+1", {1, 39}, "t", {1, 62}, "b", {58, 1}}), 8},
      {"1 resume next", stm(46, {{0}}), 8},
      {"1 resume retry", stm(46, {{1}}), 8},
      {"1 resume stop", stm(46, {{2}}), 8},
      {"1 resume return", stm(46, {{3}}), 8},
      {"1 resume return, x + 1", stm(46, {{3, 38}, "x", {40}, "+1", {19, 1}}), 8},
      {"1 resume return, x", stm(46, {{3, 37}, "x", {1}}), 8},
  };
  check(cases, std::size(cases));
  const Bad bad[] = {
      {"1 raise \"e\", warning, 1", 11, 23},   // the text is missing
      {"1 raise \"e\" warning, 1, \"t\"", 11, 12},
      {"1 raise \"e\", severe, 1, \"t\"", 11, 13},
      {"1 raise \"e\", error, \"1\", \"t\"", 10, 20},
      {"1 resume return, struct(s)", 14, 17},
      {"1 resume return, buf_ref(b)", 14, 17},
      {"1 resume return x", 11, 16},
      {"1 resume later", 11, 9},
  };
  checkErrors(bad, std::size(bad));
}

TEST(BpaStmt, Messages) {
  const Golden cases[] = {
      {"1 err \"bad\"", stm(22, {{0, 39}, "bad"}), 1},
      {"1 err bz, ul, \"bad\" & x", stm(22, {{68, 39}, "bad", {37}, "x", {14}}), 1},
      {"1 warn bl, ri, to, bl, \"w\"", stm(24, {{11, 39}, "w"}), 1},
      {"1 msg_op clear", stm(29, {{1, 0}}), 4},
      {"1 msg_op write, ul, \"m\"", stm(29, {{2, 4, 39}, "m"}), 4},
      {"1 msg_op info, \"i\"", stm(29, {{4, 0, 39}, "i"}), 5},
      {"1 msg_op error, \"e\"", stm(29, {{5, 0, 39}, "e"}), 5},
      {"1 msg_op warning, \"w\"", stm(29, {{6, 0, 39}, "w"}), 5},
      {"1 msg_op question, \"q\"", stm(29, {{7, 0, 39}, "q"}), 5},
      {"1 msg_op ack", stm(29, {{3, 0}}), 4},
      {"1 msg_op ack, dir.msg", stm(29, {{3, 0, 60}, "dir.msg", {1}}), 4},
      {"1 msg_op newbox", stm(29, {{8, 0}}), 7},
      {"1 msg_op newbox, \"t\"", stm(29, {{8, 0, 39}, "t", {1}}), 7},
      {"1 msg_op newbox, \"t\", 1, 2, w, h",
       stm(29, {{8, 0, 39}, "t", {1, 40}, "+1", {1, 40}, "+2", {1, 38}, "w", {1, 38}, "h", {1}}), 7},
      {"1 sts_op clear", stm(30, {{1, 0}}), 4},
      {"1 sts_op write, \"s\"", stm(30, {{2, 0, 39}, "s"}), 4},
      {"1 sts_op write, ri, s", stm(30, {{2, 2, 37}, "s"}), 4},
  };
  check(cases, std::size(cases));
  const Bad bad[] = {
      {"1 err red, \"x\"", 11, 6},            // no display attribute
      {"1 err bz \"x\"", 11, 9},
      {"1 err", 9, 5},
      {"1 err 5", 10, 6},
      {"1 msg_op newbox, \"t\", 1, 2", 7, 26},
      {"1 msg_op newbox, \"t\", 1", 7, 23},
      {"1 msg_op write \"m\"", 11, 15},
      {"1 msg_op show", 11, 9},
      {"1 msg_op ack obj", 11, 13},
      {"1 msg_op ack,", 9, 13},
      {"1 msg_op ack, a.b.c.d", 15, 19},
      {"1 msg_op newbox, (\"t\", 1", 7, 2},     // the line's parentheses
      {"1 sts_op write", 11, 14},
      {"1 sts_op write, ul \"s\"", 11, 19},
  };
  checkErrors(bad, std::size(bad));
  // Guards have no err and warn.
  const Bad guard[] = {{"1 err \"x\"", 6, 2}, {"1 warn \"x\"", 6, 2}};
  checkErrors(guard, std::size(guard), BPA_KIND_GUARD);
}

std::vector<std::pair<int, std::string>> reports;
int objectHook(BPA_HOOKREC *rec, BPA_CTX *) {
  reports.emplace_back(rec->code, std::string(rec->text, rec->end));
  return 0;
}

TEST(BpaStmt, AckReportsItsObject) {
  BPA_HOOKS hooks{};
  hooks.object = objectHook;
  Compiler c{BPA_KIND_SUBR, nullptr, -1, &hooks};
  reports.clear();
  c.ok("1 msg_op ack,  dir.msg ");
  EXPECT_EQ(reports, (std::vector<std::pair<int, std::string>>{{5, "dir.msg"}}));
}

// A statement that would pass 255 bytes is refused and leaves the line as
// it was.
TEST(BpaStmt, LineLimit) {
  Compiler c;
  std::string src = "1 a = \"" + std::string(240, 'x') + "\"";
  Bytes out;
  ASSERT_EQ(c.compile(src, &out), 0);
  EXPECT_EQ(out.size(), 4u + 2 + 1 + 241 + 1 + 3);
  EXPECT_EQ(c.compile(src + ";b=1", &out), 16);
  EXPECT_EQ(c.err("1 err \"" + std::string(250, 'x') + "\"").first, 16);
}

}  // namespace bpa_stmt_test
