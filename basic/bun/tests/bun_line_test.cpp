// Lines and routines: the layout of one line, labels for the jump targets
// of numbered routines, label names for the targets of label-form
// routines, the room of the caller's area, and the refusal of lines that do
// not fit their bounds or their code.
#include <cstring>
#include <string>
#include <vector>

#include "bun_test_util.h"

namespace {

// The numbered lines compiled one by one into a routine.
Bytes numbered(std::initializer_list<const char *> src) {
  Compiler c{BPA_KIND_SUBR, kBunFields, 1};
  Bytes code;
  for (const char *s : src) {
    Bytes l = c.ok(s);
    if (l.size() & 1) l.push_back(0);
    code.insert(code.end(), l.begin(), l.end());
  }
  return code;
}

// let a=1 (value first, then the target).
const Bytes kLetA1 = stm(1, {{40}, "+1", {1, 37}, "a"});

TEST(BunLine, NumberedRoutinesGetLabelsForTheirTargets) {
  struct Case {
    std::initializer_list<const char *> src;
    const char *text;
  };
  const Case cases[] = {
      // A jump to an existing line: its label line stands in front of it.
      {{"10 goto 100", "100 x = 1"}, "      goto L100\nL100:\n      x=1\n"},
      // A jump beyond the last line: the label and an empty line at the end.
      {{"10 goto 500", "20 x = 1"}, "      goto L500\n      x=1\nL500:\n\n"},
      // Two jumps to one line give one label line; a target between two
      // lines labels the next one.
      {{"10 if x = 1 then 30", "20 goto 30", "40 on x goto 15, 30, 40"},
       "      if x=1 then L30\nL15:\n      goto L30\nL30:\nL40:\n      on x goto L15,L30,L40\n"},
      // Targets are unsigned: every line number the compiler takes.
      {{"10 goto 65535", "40000 goto 32768"},
       "      goto L65535\nL32768:\n      goto L32768\nL65535:\n\n"},
  };
  for (const Case &c : cases) {
    Unparser u;
    int rc;
    EXPECT_EQ(u.routine(numbered(c.src), &rc), c.text);
    EXPECT_EQ(rc, 0);
    // The routine leaves its jump-target hook set: it prefixes "L".
    char target[301] = "100";
    bun_call_hook(u.ctx, BUN_HOOK_TARGET, 0, target);
    EXPECT_STREQ(target, "L100");
  }
}

TEST(BunLine, LabelFormTargetsAreLabelNames) {
  struct Case {
    const char *src;
    const char *text;
  };
  const Case cases[] = {
      {"start:\n  x = 1\n  if x > 0 then start\nend:\n  goto end\n",
       "start:\n  x=1\n  if x>0 then start\nend:\n  goto end\n"},
      // Two labels on one line: a jump to either names the first.
      {"one:;two:\ngoto two\n", "one:;two:\ngoto one\n"},
  };
  for (const Case &c : cases) {
    Bytes code;
    ASSERT_EQ(cc::routine(c.src, &code), 0) << c.src;
    Unparser u;
    int rc;
    EXPECT_EQ(u.routine(code, &rc), c.text);
    EXPECT_EQ(rc, 0);
    // The context prints a second routine as if it were fresh.
    EXPECT_EQ(u.routine(code, &rc), c.text);
  }
}

TEST(BunLine, LineLayout) {
  struct Case {
    Bytes line;
    const char *text;
  };
  const Case cases[] = {
      // Number in five columns, a blank, two blanks of indent, no separator.
      {line(10, 2, {kLetA1}), "   10   let a=1"},
      {line(65535, 0, {kLetA1, stm(28)}), "65535 let a=1;"},
      // A negative indent (a numbered line's column less six) gives none.
      {line(7, -3, {kLetA1}), "    7 let a=1"},
      // An if-block runs on behind its blank.
      {line(1, 0, {stm(8, {{38}, "a", {40}, "+1", {8}}), kLetA1}), "    1 if a=1 then let a=1"},
      // A line without statements loses its last character.
      {line(3, 0, {}), "    3"},
  };
  for (const Case &c : cases) {
    Unparser u;
    int rc;
    EXPECT_EQ(u.line(c.line, &rc), c.text);
    EXPECT_EQ(rc, 0);
  }
}

// bun_routine keeps 300 bytes free in front of every line; nothing is
// written beyond the area.
TEST(BunLine, RoutineRoom) {
  Bytes code;
  ASSERT_EQ(cc::routine("x = 1\ny = 2\nz = 3\n", &code), 0);
  struct Case {
    size_t size;
    int rc;
    const char *text;
  };
  const Case cases[] = {
      {0, 92, ""}, {1, 92, ""}, {299, 92, ""}, {300, 92, "x=1\n"}, {303, 92, "x=1\n"},
      {304, 92, "x=1\ny=2\n"}, {308, 0, "x=1\ny=2\nz=3\n"},
  };
  for (const Case &c : cases) {
    std::vector<char> area(c.size + 16, '#');
    Unparser u;
    const int rc = bun_routine(code.data(), code.data() + code.size(), area.data(), uint16_t(c.size), u.ctx);
    EXPECT_EQ(rc, c.rc) << c.size;
    if (c.size) {
      EXPECT_STREQ(area.data(), c.text) << c.size;
    }
    for (size_t i = c.size; i < area.size(); ++i) ASSERT_EQ(area[i], '#') << c.size << " at " << i;
  }
  // The other printers check the room of their area as well.
  const Bytes l = line(10, 2, {kLetA1});
  char out[16];
  Unparser u;
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(bun_line(l.data(), out, 15, u.ctx), 92);
  EXPECT_EQ(out[15], '#');
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(bun_stm(kLetA1.data(), out, 8, u.ctx), 92);
  EXPECT_EQ(bun_stm(kLetA1.data(), out, 9, u.ctx), 0);
  EXPECT_STREQ(out, "let a=1;");
}

TEST(BunLine, NoContext) {
  const Bytes l = line(10, 0, {kLetA1});
  const uint8_t *p = l.data();
  char out[64] = "";
  char *text = nullptr;
  Bytes graph = Packet().open(1024, 1).close().bytes();
  EXPECT_EQ(bun_stmtype(nullptr), 255);
  EXPECT_EQ(bun_close(nullptr), 90);
  EXPECT_EQ(bun_line(l.data(), out, sizeof out, nullptr), 90);
  EXPECT_EQ(bun_stm(l.data() + 4, out, sizeof out, nullptr), 90);
  EXPECT_EQ(bun_expr(&p, p + 4, out, sizeof out, nullptr), 90);
  EXPECT_EQ(bun_forEach(&p, p + 4, out, sizeof out, nullptr), 90);
  EXPECT_EQ(bun_routine(l.data(), l.data() + l.size(), out, sizeof out, nullptr), 90);
  EXPECT_EQ(bun_graph(nullptr, graph.data(), &text, 0), 90);
  EXPECT_EQ(text, nullptr);
  EXPECT_STREQ(out, "");
  Unparser u;
  EXPECT_EQ(bun_stmtype(u.ctx), 0);
  int rc;
  u.line(l, &rc);
  EXPECT_EQ(bun_stmtype(u.ctx), 1);
}

// Texts that would pass 300 characters are refused with 16, code that does
// not fit its bounds with 27; nothing is written beyond either.
TEST(BunLine, RefusedLines) {
  // Sixty jumps: 240 bytes of code, 660 characters of text.
  Bytes jumps = line(1, 0, {});
  for (int i = 0; i < 60; ++i) jumps = cat({jumps, stm(4, {{0xFF, 0xFF}})});
  jumps[0] = uint8_t(jumps.size());
  // Thirty times !controlID joined by '&': 89 bytes, 329 characters.
  Bytes joined = {0, 6};
  for (int i = 1; i < 30; ++i) joined = cat({joined, {0, 6, 14}});
  const Bytes longExpr = stm(0, {joined, {1, 37}, "a"});
  struct Case {
    Bytes code;
    bool routine;  // print as a routine (else as one line)
    int rc;
  };
  const Case cases[] = {
      // A line that passes 300 characters; a partial expression that does,
      // in a line and in the first pass of a routine.
      {jumps, false, 16},
      {line(1, 0, {longExpr}), false, 16},
      {line(0, 0, {longExpr}), true, 16},
      // A line length below its header, statements of length 0, 1 and past
      // the line.
      {Bytes{2, 0, 1, 0}, false, 27},
      {Bytes{6, 0, 1, 0, 28, 0}, false, 27},
      {Bytes{6, 0, 1, 0, 28, 1}, false, 27},
      {Bytes{6, 0, 1, 0, 28, 4}, false, 27},
      // A routine line that runs past the end of the code, one whose header
      // does not fit, and a line length of 0.
      {Bytes{8, 0, 0, 0, 28, 2}, true, 27},
      {cat({line(0, 0, {stm(28)}), {4, 0}}), true, 27},
      {cat({line(0, 0, {stm(28)}), {0, 0, 0, 0}}), true, 27},
  };
  for (const Case &c : cases) {
    Unparser u;
    int rc;
    if (c.routine) {
      u.routine(c.code, &rc, 1000);
    } else {
      char out[400];
      std::memset(out, '#', sizeof out);
      rc = bun_line(c.code.data(), out, 302, u.ctx);
      EXPECT_EQ(out[302], '#');
    }
    EXPECT_EQ(rc, c.rc);
  }
}

}  // namespace
