// dial_op, mode, gostep, gostate, sect, attr, color, field_op, screencopy
// and clip_op: byte code, format numbers, hook reports and errors.
#include "bpa_case_util.h"

namespace {

using R = std::vector<Report>;

TEST(BpaDial, AttrAndColor) {
  const StmCase cases[] = {
      // The short form: the attribute byte, no word.
      {"1 attr set, ul, bl, f", stm(16, {{1, 5, 37}, "f"}), 1},
      {"1 attr def, f", stm(16, {{4, 0, 37}, "f"}), 1},
      {"1 attr tog, ri, to, ri, !inp", stm(16, {{3, 10, 0, 0}}), 1},
      {"1 attr res, pr, nf", stm(16, {{2, 32, 37}, "nf"}), 1},
      // sp or sb: the byte and-ed with 0xF0 and the 32-bit word follow.
      {"1 attr set, sp, f", stm(16, {{1, 128, 0, 0, 0, 64, 37}, "f"}), 1},
      {"1 attr res, to, sb, pr, ul, f", stm(16, {{2, 160, 0, 0, 0, 0x84 | 0x20, 37}, "f"}), 1},
      // An option word that ends the statement names the field.
      {"1 attr set, ul", stm(16, {{1, 0, 37}, "ul"}), 1},
      {"1 attr set, bl, t[2]", stm(16, {{1, 1, 48}, "t", {40}, "+2", {1}}), 1},
      // color: the colour word in host byte order behind the flag 128.
      {"1 color fg, red, f", stm(32, {{5, 128, 0x00, 0x01, 0x01, 0x00, 37}, "f"}), 5},        // 65,792
      {"1 color bg, red, f", stm(32, {{6, 128, 0x00, 0x02, 0x30, 0x00, 37}, "f"}), 5},        // 3,146,240
      {"1 color fg, lgrey, f", stm(32, {{5, 128, 0x00, 0x05, 0x07, 0x00, 37}, "f"}), 5},      // 460,032
      {"1 color bg, white, f", stm(32, {{6, 128, 0x00, 0x02, 0x00, 0x00, 37}, "f"}), 5},      // 512
      {"1 color fg, default, f", stm(32, {{5, 128, 0, 0, 0, 0, 37}, "f"}), 5},
      {"1 color bg, black, !fid", stm(32, {{6, 128, 0x00, 0x02, 0x38, 0x00, 0, 1}}), 5},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 attr def, to, f", 11, 12},       // def wants the field
      {"1 attr set, f", 11, 12},           // set wants an attribute word
      {"1 attr set, gu, f", 11, 12},
      {"1 attr set ul, f", 11, 11},
      {"1 attr set, ul f", 11, 15},
      {"1 attr put, ul, f", 11, 7},
      {"1 attr set, ul, 5", 11, 16},
      {"1 color bg, lcyan, f", 11, 12},    // no light background
      {"1 color fg, pink, f", 11, 12},
      {"1 color hue, red, f", 11, 8},
      {"1 color fg, red f", 11, 16},
  };
  checkBad(bad, std::size(bad));
  // Step code and guards have no attr and color.
  const BadCase step[] = {{"1 attr set, ul, f", 6, 2}, {"1 color fg, red, f", 6, 2}};
  checkBad(step, std::size(step), BPA_KIND_STEP);
  // Field programs take only fields of their table as targets.
  const StmCase field[] = {{"1 attr set, bl, af", stm(16, {{1, 1, 37}, "af"}), 1}};
  checkStm(field, std::size(field), BPA_KIND_FIELD);
  const BadCase fieldBad[] = {{"1 attr set, bl, x", 11, 16}};
  checkBad(fieldBad, std::size(fieldBad), BPA_KIND_FIELD);
}

// attr and color are written only while the line keeps 8 bytes beyond the
// field target within 255 bytes.
TEST(BpaDial, AttrLengthCheck) {
  Compiler c;
  std::string fill;  // 20 statements of 9 bytes and 6 of 10: the line at 244
  for (int i = 0; i < 26; ++i) fill += i < 20 ? "a=b;" : "ab=b;";
  Bytes out;
  ASSERT_EQ(c.compile("1 " + fill + "attr set, ul, f", &out), 0);  // 244 + 3 + 8 = 255
  EXPECT_EQ(out.size(), 244u + 7);
  EXPECT_EQ(c.compile("1 " + fill + "attr set, ul, ff"), 16);     // 244 + 4 + 8
  EXPECT_EQ(c.compile("1 " + fill + "color fg, red, ff"), 16);
}

TEST(BpaDial, ModeStepsAndTexts) {
  const StmCase cases[] = {
      {"1 mode tog, dropdown", stm(17, {{3, 3}}), 1},
      {"1 mode set, au", stm(17, {{1, 1}}), 1},
      {"1 mode def, gu", stm(17, {{4, 2}}), 1},
      {"1 gostate execute", stm(27, {{5}}), 4},
      {"1 gostate view", stm(27, {{4}}), 4},
      {"1 gostep postproc", stm(25, {{2}}), 4},
      {"1 sect \"s\" & x", stm(14, {{39}, "s", {37}, "x", {14}}), 1},
      {"1 screencopy \"f.txt\"", stm(36, {{39}, "f.txt"}), 7},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 mode tog dropdown", 11, 11},
      {"1 mode tog, up", 11, 12},
      {"1 mode on, au", 11, 7},
      {"1 gostate run", 11, 10},
      {"1 gostep", 11, 8},
      {"1 sect 5", 10, 7},
  };
  checkBad(bad, std::size(bad));
  const int O = BPA_HOOK_OBJECT, T = BPA_HOOK_TEXTFILE;
  EXPECT_EQ(HookLog::of("1 sect  \"s\" & x "), (R{{O, 1, "\"s\" & x"}}));
  EXPECT_EQ(HookLog::of("1 screencopy f"), (R{{T, 1, "f"}}));
}

TEST(BpaDial, DialFieldAndClipOps) {
  const StmCase cases[] = {
      {"1 dial_op apply, model, , buf_ref(b)", stm(39, {{1, 62}, "model", {1, 1, 62}, "b", {58, 1}}), 7},
      {"1 dial_op applyEvent, lib.m, \"ev\"", stm(39, {{1, 60}, "lib.m", {1, 39}, "ev", {1}}), 7},
      {"1 dial_op applyParallel, m", stm(39, {{2, 62}, "m", {1}}), 7},
      {"1 dial_op applyNext", stm(39, {{4}}), 7},
      {"1 dial_op applyTerminate, \"t\"", stm(39, {{6, 39}, "t", {1}}), 7},
      {"1 field_op setattr, f, a, \"bl\" & x",
       stm(35, {{1, 62}, "f", {1, 62}, "a", {1, 39}, "bl", {37}, "x", {14, 1}}), 4},
      {"1 field_op getattr, f, a, v", stm(35, {{2, 62}, "f", {1, 62}, "a", {1, 62}, "v", {1}}), 4},
      {"1 field_op defattr, f, a", stm(35, {{3, 62}, "f", {1, 62}, "a", {1}}), 4},
      {"1 clip_op open", stm(43, {{0}}), 7},
      {"1 clip_op close", stm(43, {{2}}), 7},
      {"1 clip_op put, \"t\", \"data\", \"x\", \"y\"",
       stm(43, {{3, 39}, "t", {1, 39}, "data", {1, 39}, "x", {1, 39}, "y", {1}}), 7},
      {"1 clip_op get, \"t\", v, w, x", stm(43, {{4, 39}, "t", {1, 62}, "v", {1, 62}, "w", {1, 62}, "x", {1}}), 7},
      {"1 clip_op get", stm(43, {{4}}), 7},
      // A buffer as second operand: one more operand at most, an alpha one.
      {"1 clip_op get, \"t\", buf_ref(b), \"f\", ignored",
       stm(43, {{4, 39}, "t", {1, 62}, "b", {58, 1, 39}, "f", {1}}), 7},
  };
  checkStm(cases, std::size(cases));
  const BadCase bad[] = {
      {"1 dial_op apply, , \"e\"", 9, 17},
      {"1 dial_op apply, m, \"e\", \"x\"", 10, 25},
      {"1 dial_op applyActivation", 11, 25},
      {"1 dial_op run", 11, 10},
      {"1 field_op setattr, f, a", 11, 24},
      {"1 field_op getattr, f, a, ", 9, 25},
      {"1 clip_op put, \"t\", struct(s)", 14, 20},
      {"1 clip_op get, \"t\", v, \"x\"", 15, 23},
      {"1 clip_op cut", 11, 10},
  };
  checkBad(bad, std::size(bad));
  EXPECT_EQ(HookLog::of("1 dial_op apply, lib.m"), (R{{BPA_HOOK_OBJECT, 1, "lib.m"}}));
}

}  // namespace
