// call, ups_op, os_op, file_op, dde_op, event_op and tool_op: byte code,
// format numbers, hook reports and errors.
#include "bpa_case_util.h"

namespace {

using R = std::vector<Report>;

TEST(BpaXcal, Call) {
  const StmCase cases[] = {
      {"1 call f()", stm(12, {{3, 62}, "f", {1}}), 7},
      {"1 call f ( )", stm(12, {{3, 62}, "f", {1}}), 7},
      {"1 call %f()", stm(12, {{4, 62}, "%f", {1}}), 8},
      {"1 call lib.f(1)", stm(12, {{4, 62}, "lib.f", {1, 40}, "+1", {1}}), 8},
      {"1 call ups(\"srv\", a, 1)", stm(12, {{0, 39}, "srv", {1, 37}, "a", {1, 40}, "+1", {1}}), 3},
      {"1 call func(\"f\")", stm(12, {{1, 39}, "f", {1}}), 3},
      {"1 call tups(s, pos(a, \",\"))",
       stm(12, {{2, 37}, "s", {1, 37}, "a", {39}, ",", {33, 1}}), 5},
      {"1 call f(struct(s))", stm(12, {{3, 62}, "f", {1, 63, 70, 62}, "s", {1, 71, 1}}), 7},
      {"1 call f(buf_ref(b)) text behind", stm(12, {{3, 62}, "f", {1, 62}, "b", {58, 1}}), 7},
      {"1 call a.b.c(x)", stm(12, {{5, 75, 62}, "a", {76, 62}, "b", {76, 62}, "c", {1, 70, 37}, "x", {1, 71, 77}}), 8},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 call ups(1)", 10, 11},
      {"1 call func(buf_ref(b))", 10, 12},
      {"1 call func(\"s\", struct(s))", 14, 17},
      {"1 call %f(buf_ref(b))", 14, 10},
      {"1 call f", 9, 8},
      {"1 call f x", 9, 9},
      {"1 call f(1", 7, 2},  // the line's parentheses first,
      {"1 call f(1, )", 9, 12},
      {"1 call a.b.c", 9, 7},
      {"1 call \"f\"()", 9, 7},
  };
  checkBad(bad, std::size(bad));
  // The line compiler catches unbalanced parentheses first; the statement
  // compiler itself refuses arguments that reach its end with 9.
  {
    Compiler c;
    const char *src = "f(1, g(2)";
    const char *cur = src;
    c.ctx->cursor = &cur;
    uint8_t l[256];
    bpa_line_begin(l);
    EXPECT_EQ(bpa_p35_call_to_obj(c.ctx, "call", &cur, src + std::strlen(src), l), 9);
    EXPECT_EQ(cur - src, 2);
    EXPECT_EQ(l[0], 4);
  }
  const BadCase guard[] = {{"1 call f()", 6, 2}};
  checkBad(guard, std::size(guard), BPA_KIND_GUARD);
  // The server of ups, func and tups, also when it is the only argument.
  const int S = BPA_HOOK_SERVER;
  EXPECT_EQ(HookLog::of("1 call ups(\"srv\", a, 1)"), (R{{S, 1, "\"srv\""}}));
  EXPECT_EQ(HookLog::of("1 call func( name )"), (R{{S, 1, "name"}}));
  EXPECT_EQ(HookLog::of("1 call f(\"srv\")"), R{});
}

TEST(BpaXcal, UpsOsFileOps) {
  const StmCase cases[] = {
      {"1 ups_op preload, \"srv\"", stm(15, {{1, 39}, "srv", {1}}), 3},
      {"1 ups_op disconnect, s", stm(15, {{3, 37}, "s", {1}}), 4},
      {"1 ups_op listcap, \"c\", v", stm(15, {{5, 39}, "c", {1, 62}, "v", {1}}), 6},
      {"1 ups_op getcap, \"a\", \"b\", buf_ref(b)", stm(15, {{7, 39}, "a", {1, 39}, "b", {1, 62}, "b", {58, 1}}), 6},
      {"1 os_op hourglass", stm(31, {{9}}), 6},
      {"1 os_op system, \"ls\"", stm(31, {{3, 39}, "ls", {1}}), 4},
      {"1 os_op system, \"ls\", out", stm(31, {{3, 39}, "ls", {1, 62}, "out", {1}}), 4},
      {"1 os_op fontlist, v", stm(31, {{7, 62}, "v", {1}}), 1},
      {"1 os_op veqsignal, 1, 2", stm(31, {{11, 40}, "+1", {1, 40}, "+2", {1}}), 7},
      {"1 file_op copy, \"a\", \"b\"", stm(34, {{5, 39}, "a", {1, 39}, "b", {1}}), 7},
      {"1 file_op dir, \"p\", \"*\", v", stm(34, {{1, 39}, "p", {1, 39}, "*", {1, 62}, "v", {1}}), 7},
      {"1 file_op getdir, v", stm(34, {{8, 62}, "v", {1}}), 7},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 ups_op getcap, \"a\", \"b\"", 11, 25},
      {"1 ups_op preload \"srv\"", 11, 17},
      {"1 ups_op preload, 5", 10, 18},
      {"1 ups_op reload, \"s\"", 11, 9},
      {"1 os_op sleep, \"x\"", 10, 15},
      {"1 os_op signal, 1, (2", 7, 2},
      {"1 file_op read, \"f\", ", 9, 20},
  };
  checkBad(bad, std::size(bad));
  const BadCase guard[] = {{"1 ups_op preload, \"s\"", 6, 2}};
  checkBad(guard, std::size(guard), BPA_KIND_GUARD);
  const int S = BPA_HOOK_SERVER, P = BPA_HOOK_PROGRAM, T = BPA_HOOK_TEXTFILE, V = BPA_HOOK_VARIABLE;
  EXPECT_EQ(HookLog::of("1 ups_op close, \"srv\""), (R{{S, 1, "\"srv\""}}));
  EXPECT_EQ(HookLog::of("1 ups_op loadcap, \"c\""), R{});
  EXPECT_EQ(HookLog::of("1 os_op system, \"ls\", out"), (R{{P, 1, "\"ls\""}, {V, 4, "out"}}));
  EXPECT_EQ(HookLog::of("1 file_op copy, \"a\", b"), (R{{T, 1, "\"a\""}, {T, 1, "b"}}));
  EXPECT_EQ(HookLog::of("1 file_op write, x, \"f\""), (R{{T, 1, "\"f\""}}));
}

TEST(BpaXcal, DdeEventToolOps) {
  const StmCase cases[] = {
      {"1 dde_op initiate, conv, \"app\", \"topic\"", stm(38, {{0, 62}, "conv", {1, 39}, "app", {1, 39}, "topic", {1}}), 7},
      {"1 dde_op poke, \"c\", \"i\", struct(d)", stm(38, {{4, 39}, "c", {1, 39}, "i", {1, 63, 70, 62}, "d", {1, 71, 1}}), 7},
      {"1 dde_op poke, \"c\", \"i\", \"v\"", stm(38, {{4, 39}, "c", {1, 39}, "i", {1, 39}, "v", {1}}), 7},
      {"1 dde_op request, \"c\", \"i\", v", stm(38, {{3, 39}, "c", {1, 39}, "i", {1, 62}, "v", {1}}), 7},
      {"1 dde_op request, \"c\", \"i\", struct(d, buf_ref(b))",
       stm(38, {{3, 39}, "c", {1, 39}, "i", {1, 63, 70, 62}, "d", {1, 62}, "b", {58, 1, 71, 1}}), 7},
      {"1 dde_op advise, \"c\", \"i\", v, lib.sub",
       stm(38, {{1, 39}, "c", {1, 39}, "i", {1, 62}, "v", {1, 60}, "lib.sub", {1}}), 7},
      {"1 event_op disable", stm(42, {{1}}), 7},
      {"1 event_op enable", stm(42, {{0}}), 7},
      {"1 tool_op AttachFirst, \"bar\", tb, Left",
       stm(48, {{0, 39}, "bar", {1, 62}, "tb", {1, 62}, "Left", {1}}), 8},
      {"1 tool_op Replace, \"bar\", lib.tb, \"x\"", stm(48, {{4, 39}, "bar", {1, 60}, "lib.tb", {1, 39}, "x", {1}}), 8},
      {"1 tool_op Hide, \"bar\"", stm(48, {{6, 39}, "bar", {1}}), 8},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 tool_op AttachFirst, \"bar\", tb, Middle", 15, 34},
      {"1 tool_op Attach, \"bar\"", 11, 10},
      {"1 event_op pause", 11, 11},
      {"1 dde_op request, \"c\", \"i\"", 11, 26},
      {"1 dde_op initiate, , \"a\", \"t\"", 9, 19},
  };
  checkBad(bad, std::size(bad));
}

}  // namespace
