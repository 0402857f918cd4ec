// buf_op, key_op and obj_op: byte code per sub-operation, the format number
// each needs, the names reported to the object hook, and errors with their
// column.
#include "bpa_case_util.h"

namespace {

using R = std::vector<Report>;

TEST(BpaBufs, BufOp) {
  const StmCase cases[] = {
      {"1 buf_op resetDefault", stm(13, {{24}}), 1},
      {"1 buf_op resetLocal", stm(13, {{26}}), 8},
      {"1 buf_op test, buf_ref(b)", stm(13, {{0, 62}, "b", {58, 1}}), 3},
      {"1 buf_op clear, buf_ref(b)", stm(13, {{2, 62}, "b", {58, 1}}), 3},
      {"1 buf_op clear, buf_ref(b), \"k\"", stm(13, {{2, 62}, "b", {58, 1, 39}, "k", {1}}), 3},
      // The scope word in front of the buffer of create.
      {"1 buf_op create, instance, buf_ref(b), 5", stm(13, {{18, 62}, "b", {58, 1, 40}, "+5", {1}}), 7},
      {"1 buf_op create, local, buf_ref(b)", stm(13, {{20, 62}, "b", {58, 1}}), 7},
      {"1 buf_op create, common, buf_ref(b)", stm(13, {{3, 62}, "b", {58, 1}}), 3},
      {"1 buf_op create, buf_ref(b), n", stm(13, {{3, 62}, "b", {58, 1, 38}, "n", {1}}), 3},
      {"1 buf_op update, buf_ref(a), buf_ref(b)", stm(13, {{1, 62}, "a", {58, 1, 62}, "b", {58, 1}}), 3},
      {"1 buf_op fread, \"f.buf\", buf_ref(b), \"g.buf\"",
       stm(13, {{5, 39}, "f.buf", {1, 62}, "b", {58, 1, 39}, "g.buf", {1}}), 4},
      {"1 buf_op ftest, af", stm(13, {{8, 37}, "af", {1}}), 4},
      {"1 buf_op wread, lib.obj, buf_ref(b)", stm(13, {{10, 60}, "lib.obj", {1, 62}, "b", {58, 1}}), 4},
      {"1 buf_op wwrite_noopt, obj, buf_ref(b)", stm(13, {{19, 62}, "obj", {1, 62}, "b", {58, 1}}), 7},
      {"1 buf_op fidlist, buf_ref(b), \"a\", v", stm(13, {{15, 62}, "b", {58, 1, 39}, "a", {1, 62}, "v", {1}}), 5},
      // index: a numeric or an alpha key, the fourth operand optional.
      {"1 buf_op index, buf_ref(a), buf_ref(b), 3",
       stm(13, {{16, 62}, "a", {58, 1, 62}, "b", {58, 1, 40}, "+3", {1}}), 7},
      {"1 buf_op unindex, buf_ref(a), buf_ref(b), af, \"x\"",
       stm(13, {{17, 62}, "a", {58, 1, 62}, "b", {58, 1, 37}, "af", {1, 39}, "x", {1}}), 7},
      {"1 buf_op copy, buf_ref(a), buf_ref(b)", stm(13, {{21, 62}, "a", {58, 1, 62}, "b", {58, 1}}), 6},
      {"1 buf_op buf2ascii, buf_ref(a), v", stm(13, {{29, 62}, "a", {58, 1, 62}, "v", {1}}), 8},
  };
  checkStm(cases, std::size(cases));
}

TEST(BpaBufs, KeyOpAndObjOp) {
  const StmCase cases[] = {
      {"1 key_op set, 8, 5", stm(19, {{1, 40}, "+8", {1, 40}, "+5", {1}}), 3},
      {"1 key_op clearbuf", stm(19, {{7}}), 4},
      {"1 key_op setprot, prot", stm(19, {{5, 62}, "prot", {1}}), 4},
      {"1 key_op setconv, c1, lib.c2", stm(19, {{3, 62}, "c1", {1, 60}, "lib.c2", {1}}), 4},
      {"1 key_op get_sk, v", stm(19, {{8, 62}, "v", {1}}), 1},
      {"1 key_op refresh_menu, m1", stm(19, {{10, 60}, "m1", {1}}), 1},
      {"1 key_op refresh_menu, m1, d.m2, v", stm(19, {{10, 60}, "m1", {1, 60}, "d.m2", {1, 62}, "v", {1}}), 1},
      {"1 key_op screencopy, \"p\"", stm(19, {{11, 39}, "p", {1}}), 4},
      {"1 obj_op clearpool", stm(33, {{11}}), 6},
      {"1 obj_op list, \"d\", \"o\", v", stm(33, {{1, 39}, "d", {1, 39}, "o", {1, 62}, "v", {1}}), 6},
      {"1 obj_op CreateObject, OLEA, \"Excel.Application\", xl",
       stm(33, {{13, 62}, "OLEA", {1, 39}, "Excel.Application", {1, 62}, "xl", {1}}), 8},
      {"1 obj_op GetObject, OLEAutomation, \"w\", xl, common",
       stm(33, {{14, 62}, "OLEAutomation", {1, 39}, "w", {1, 62}, "xl", {1, 62}, "common", {1}}), 8},
      {"1 obj_op GetObjectType, o, t, n", stm(33, {{20, 62}, "o", {1, 62}, "t", {1, 62}, "n", {1}}), 8},
      // 18 and 19 are the codes the interpreter runs as method and property lists.
      {"1 obj_op ListMethods, o, v", stm(33, {{18, 62}, "o", {1, 62}, "v", {1}}), 8},
      {"1 obj_op ListProperties, o, v", stm(33, {{19, 62}, "o", {1, 62}, "v", {1}}), 8},
  };
  checkStm(cases, std::size(cases));
}

TEST(BpaBufs, Errors) {
  const BadCase cases[] = {
      {"1 buf_op fetch, buf_ref(b)", 11, 9},
      {"1 buf_op clear", 11, 14},                   // the buffer is not optional
      {"1 buf_op clear buf_ref(b)", 11, 15},        // no ',' in front of the operand
      {"1 buf_op create instance, buf_ref(b)", 11, 16},
      {"1 buf_op test, b", 10, 15},                 // no buf_ref
      {"1 buf_op wtest, ", 9, 15},
      {"1 buf_op wtest, a.b.c", 15, 16},
      {"1 buf_op fidlist, buf_ref(b), (\"a\", v", 7, 2},
      {"1 key_op get_sk", 11, 15},
      {"1 key_op press, 1", 11, 9},
      {"1 obj_op CreateObject, Word, \"w\", o", 15, 23},
      {"1 obj_op LinkObject, OLEA, \"w\", o, global", 15, 35},
      {"1 obj_op CreateObject, OLEA, \"w\"", 11, 32},
  };
  checkBad(cases, std::size(cases));
  // Guards have no key_op.
  const BadCase guard[] = {{"1 key_op clearbuf", 6, 2}};
  checkBad(guard, std::size(guard), BPA_KIND_GUARD);
}

TEST(BpaBufs, HookReports) {
  const int O = BPA_HOOK_OBJECT, V = BPA_HOOK_VARIABLE;
  // Buffer files and buffer objects go to the object hook with code 8.
  EXPECT_EQ(HookLog::of("1 buf_op fread, \"f.buf\" , buf_ref(b), \"g\" & x"),
            (R{{O, 8, "\"f.buf\""}, {O, 8, "\"g\" & x"}}));
  EXPECT_EQ(HookLog::of("1 buf_op wread, lib.obj, buf_ref(b), \"k\""), (R{{O, 8, "lib.obj"}}));
  EXPECT_EQ(HookLog::of("1 buf_op clear, buf_ref(b), \"k\""), R{});
  // key_op: 6 conversion tables, 7 protection, 5 menus and soft keys.
  EXPECT_EQ(HookLog::of("1 key_op setconv, c1, c2"), (R{{O, 6, "c1"}, {O, 6, "c2"}}));
  EXPECT_EQ(HookLog::of("1 key_op setprot, p"), (R{{O, 7, "p"}}));
  EXPECT_EQ(HookLog::of("1 key_op refresh_menu, m1, m2, v"),
            (R{{O, 5, "m1"}, {O, 5, "m2"}, {V, 4, "v"}, {O, 5, "v"}}));
}

}  // namespace
