// dbox_op and gtc_op: byte code, format numbers and errors.
#include "bpa_case_util.h"

namespace {

TEST(BpaDbox, DboxOp) {
  const StmCase cases[] = {
      // !controlID as the first operand is the literal name.
      {"1 dbox_op setfocus, !controlID", stm(37, {{0, 62}, "!controlID", {1}}), 7},
      {"1 dbox_op setfocus,!controlID ", stm(37, {{0, 62}, "!controlID", {1}}), 7},
      // Anything more is an expression.
      {"1 dbox_op setfocus, !controlID & \"x\"", stm(37, {{0, 37}, "!controlID", {39}, "x", {14, 1}}), 7},
      {"1 dbox_op reset, \"c\"", stm(37, {{1, 39}, "c", {1}}), 7},
      {"1 dbox_op getattr, !controlID, \"a\", v", stm(37, {{3, 62}, "!controlID", {1, 39}, "a", {1, 62}, "v", {1}}), 7},
      {"1 dbox_op refreshBox", stm(37, {{9}}), 1},
      {"1 dbox_op refreshBox, buf_ref(b)", stm(37, {{9, 62}, "b", {58, 1}}), 3},
      {"1 dbox_op getboxattr, buf_ref(b)", stm(37, {{7, 62}, "b", {58, 1}}), 7},
      {"1 dbox_op getboxattr, \"c\", buf_ref(b)", stm(37, {{7, 39}, "c", {1, 62}, "b", {58, 1}}), 7},
      {"1 dbox_op DeleteLine, \"c\", 3", stm(37, {{11, 39}, "c", {1, 40}, "+3", {1}}), 1},
      {"1 dbox_op InsertLines, \"c\", 1, 2, \"a\", \"b\"",
       stm(37, {{10, 39}, "c", {1, 40}, "+1", {1, 40}, "+2", {1, 39}, "a", {1, 39}, "b", {1}}), 1},
      {"1 dbox_op GetItemContents, \"c\", 1, 2, \"a\", v",
       stm(37, {{14, 39}, "c", {1, 40}, "+1", {1, 40}, "+2", {1, 39}, "a", {1, 62}, "v", {1}}), 1},
      {"1 dbox_op GetGraphContents, \"c\", \"g\", v", stm(37, {{17, 39}, "c", {1, 39}, "g", {1, 62}, "v", {1}}), 1},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 dbox_op setfocus, ", 9, 19},
      {"1 dbox_op setfocus", 11, 18},
      {"1 dbox_op getboxattr, \"c\"", 11, 25},
      {"1 dbox_op InsertLines, \"c\", 1, 2, \"a\"", 11, 37},
      {"1 dbox_op DeleteLine, \"c\", \"x\"", 10, 27},
      {"1 dbox_op focus, \"c\"", 11, 10},
  };
  checkBad(bad, std::size(bad));
}

TEST(BpaDbox, GtcOp) {
  const StmCase cases[] = {
      {"1 gtc_op pack", stm(41, {{4}}), 7},
      {"1 gtc_op control, g", stm(41, {{0, 60}, "g", {1}}), 7},
      {"1 gtc_op save, lib.g.2, 1, \"a\", nf + 1",
       stm(41, {{3, 60}, "lib.g.2", {1, 40}, "+1", {1, 39}, "a", {1, 38}, "nf", {40}, "+1", {19, 1}}), 7},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 gtc_op save, g, 1, struct(s)", 14, 21},
      {"1 gtc_op burn, g", 11, 9},
      {"1 gtc_op save g", 11, 14},
      {"1 gtc_op save, , 1", 9, 15},
  };
  checkBad(bad, std::size(bad));
}

}  // namespace
