// Compiler interface: contexts, routines (label list, padding, output area),
// expressions through bpa_expr, the format number and the hooks.
#include "bpa_test_util.h"

namespace {

Bytes routine(Compiler &c, const char *text, uint16_t cap, int *rc) {
  std::vector<uint8_t> out(cap + 16, 0xEE);
  uint16_t size = cap;
  *rc = bpa_routine(text, out.data(), &size, c.ctx);
  // Nothing is ever written past the area.
  for (size_t i = cap; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
  if (*rc != 0) {
    EXPECT_EQ(size, cap);  // the size changes only on success
  }
  return Bytes(out.begin(), out.begin() + (*rc == 0 ? size : 0));
}

TEST(BpaIntf, EmptyAndBlankRoutines) {
  Compiler c;
  int rc;
  EXPECT_TRUE(routine(c, "", 600, &rc).empty());
  EXPECT_EQ(rc, 3);
  EXPECT_TRUE(routine(c, "  \n\t\n\n", 600, &rc).empty());
  EXPECT_EQ(rc, 0);
}

TEST(BpaIntf, RoutineLinesArePaddedToEvenOffsets) {
  Compiler c;
  int rc;
  // "rem ab" is 9 bytes (odd: a pad byte follows), "rem abc" 10 (even).
  Bytes code = routine(c, "rem ab\n\n  rem abc\nrem x", 600, &rc);
  ASSERT_EQ(rc, 0);
  Bytes want;
  for (const Bytes &l : {line(0, 0, {stm(BPA_OP_REM, {"ab"})}), line(1, 2, {stm(BPA_OP_REM, {"abc"})}),
                         line(2, 0, {stm(BPA_OP_REM, {"x"})})}) {
    want.insert(want.end(), l.begin(), l.end());
    if (l.size() & 1) want.push_back(0);
  }
  EXPECT_EQ(code, want);
  EXPECT_EQ(code[9], 0);
  EXPECT_EQ(code[10], 10);  // second line starts at offset 10
}

TEST(BpaIntf, SecondLineErrorKeepsFirstLine) {
  Compiler c;
  uint8_t out[600];
  uint16_t size = sizeof out;
  EXPECT_EQ(bpa_routine("rem one\ngoto 12", out, &size, c.ctx), 5);
  EXPECT_EQ(size, sizeof out);
  EXPECT_EQ(Bytes(out, out + 10), line(0, 0, {stm(BPA_OP_REM, {"one"})}));
  EXPECT_STREQ(c.ctx->work, "goto 12");
  EXPECT_EQ(*c.ctx->cursor - c.ctx->work, 5);
}

TEST(BpaIntf, LineLengthLimitOfRoutines) {
  Compiler c;
  int rc;
  // 255 characters compile, 256 do not.
  std::string l255 = "goto" + std::string(248, ' ') + "top";
  ASSERT_EQ(l255.size(), 255u);
  routine(c, ("top:\n" + l255).c_str(), 600, &rc);
  EXPECT_EQ(rc, 0);
  Compiler d;
  routine(d, ("top:\n" + l255 + " ").c_str(), 600, &rc);
  EXPECT_EQ(rc, 16);
  EXPECT_EQ(bpa_bld_label_list(("rem\n" + std::string(256, ' ')).c_str(), d.ctx), 16);
}

TEST(BpaIntf, TooSmallAreaThenRetry) {
  std::string text = "start:\nrem " + std::string(200, 'c') + "\nrem " + std::string(200, 'd') +
                     "\ngoto start";
  Compiler small;
  int rc;
  routine(small, text.c_str(), 300, &rc);
  EXPECT_EQ(rc, 92);
  // The caller frees the list left by the failed call and retries larger.
  bpa_remove_label_list(small.ctx);
  Bytes retry = routine(small, text.c_str(), 1000, &rc);
  EXPECT_EQ(rc, 0);
  Compiler fresh;
  Bytes once = routine(fresh, text.c_str(), 1000, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(retry, once);
  // Exactly enough room for 255 bytes before the last line still compiles
  // it when the line is short, but never writes past the area.
  Compiler edge;
  routine(edge, "rem\nrem", uint16_t(8 + 255), &rc);
  EXPECT_EQ(rc, 0);
}

TEST(BpaIntf, OddLineAtTheVeryEndOfTheArea) {
  // A 255-byte line needs its pad byte too: with exactly 255 bytes free it
  // does not fit and the call asks for a larger area.
  Compiler c;
  int rc;
  std::string text = "rem " + std::string(248, 'z');  // 4 + 2 + 248 + 1 = 255 bytes
  routine(c, text.c_str(), 255, &rc);
  EXPECT_EQ(rc, 92);
  Compiler d;
  Bytes code = routine(d, text.c_str(), 256, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(code.size(), 256u);
}

TEST(BpaIntf, LabelDefinedTwiceFailsAtFirst) {
  Compiler c;
  int rc;
  routine(c, "a:\nrem\nb:\na:", 600, &rc);
  EXPECT_EQ(rc, 15);
  EXPECT_STREQ(c.ctx->work, "a:");
  EXPECT_EQ(c.ctx->lineIndex, 0);
  // A label ring with both entries, in name order behind the head.
  EXPECT_EQ(bpa_label_count(c.ctx, "a"), 2);
  EXPECT_EQ(bpa_label_count(c.ctx, "b"), 1);
  bpa_remove_label_list(c.ctx);
  EXPECT_EQ(c.ctx->labels, nullptr);
}

TEST(BpaIntf, LabelListByHand) {
  // A caller that checks line by line builds the list first.
  Compiler c;
  ASSERT_EQ(bpa_bld_label_list("rem\nloop:\nrem\nend:", c.ctx), 0);
  EXPECT_EQ(c.ctx->labelMode, 1);
  EXPECT_EQ(c.ctx->labelDefHook, nullptr);  // the pass's own hook is gone again
  Bytes out = c.ok("goto end");
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), stm(BPA_OP_GOTO, {{0, 3}}));
  out = c.ok("goto loop");
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), stm(BPA_OP_GOTO, {{0, 1}}));
  bpa_remove_label_list(c.ctx);
}

TEST(BpaIntf, ExpressionsAndFormatNumber) {
  struct Case { const char *src; int format; };
  const Case cases[] = {
      {"a + 1", 1}, {"ustr(5)", 2}, {"veqdir(\"x\")", 6}, {"lib.calc(1, 2)", 8},
  };
  for (const Case &k : cases) {
    Compiler c;
    const char *cur = k.src;
    int type = -1;
    uint8_t out[256];
    uint16_t len = sizeof out;
    EXPECT_EQ(bpa_expr(&cur, k.src + std::strlen(k.src), 1, &type, out, &len, c.ctx), 0) << k.src;
    EXPECT_EQ(bpa_formatNo(c.ctx), k.format) << k.src;
  }
  Compiler c;
  const char *blank = "   ";
  const char *cur = blank;
  int type = -1;
  uint8_t out[16];
  uint16_t len = sizeof out;
  EXPECT_EQ(bpa_expr(&cur, blank + 3, 1, &type, out, &len, c.ctx), 0);
  EXPECT_EQ(len, 0);
  // The caller's area is respected.
  const char *big = "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"";
  cur = big;
  len = sizeof out;
  EXPECT_EQ(bpa_expr(&cur, big + std::strlen(big), 1, &type, out, &len, c.ctx), 92);
}

TEST(BpaIntf, NullArguments) {
  EXPECT_EQ(bpa_close(nullptr), 90);
  EXPECT_EQ(bpa_formatNo(nullptr), 0);
  EXPECT_EQ(bpa_remrem(1, nullptr), nullptr);
  const char *src = "rem";
  uint8_t l[256];
  EXPECT_EQ(bpa_line(&src, l, nullptr), 90);
  uint16_t size = 10;
  EXPECT_EQ(bpa_routine("rem", l, &size, nullptr), 90);
  EXPECT_EQ(bpa_gosub(&src, src + 3, nullptr), 90);
  EXPECT_EQ(bpa_call_hook(nullptr, 1, 0, nullptr, nullptr), 0);
  uint8_t *g = reinterpret_cast<uint8_t *>(1);
  uint32_t glen = 5;
  EXPECT_EQ(bpa_graph(nullptr, "x", &g, &glen, 0, 0), 90);
  EXPECT_EQ(g, nullptr);
}

TEST(BpaIntf, OpenSetsFormatAndTables) {
  uint16_t format = 9;
  BPA_CTX *ctx = bpa_open(nullptr, 6, &format, nullptr, -1);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(ctx->kwtab, bpa_guard);
  EXPECT_EQ(ctx->labelMode, 0);
  EXPECT_EQ(ctx->dropRem, 0);
  EXPECT_EQ(bpa_remrem(1, ctx), ctx);
  EXPECT_EQ(ctx->dropRem, 1);
  EXPECT_EQ(bpa_close(ctx), 0);
  // Without a format variable the context keeps its own.
  BPA_CTX *own = bpa_open(nullptr, 1, nullptr, nullptr, 0);
  EXPECT_EQ(own->kwtab, bpa_field);
  EXPECT_EQ(bpa_formatNo(own), 1);
  bpa_close(own);
}

TEST(BpaIntf, HooksByKind) {
  static std::vector<std::string> calls;
  BPA_HOOKS hooks{};
  hooks.label = [](BPA_HOOKREC *r, BPA_CTX *) { calls.push_back("label:" + std::string(r->text)); return 1; };
  hooks.server = [](BPA_HOOKREC *r, BPA_CTX *) { calls.push_back("server:" + std::string(r->text)); return 2; };
  hooks.textfile = [](BPA_HOOKREC *r, BPA_CTX *) { calls.push_back("file:" + std::string(r->text)); return 3; };
  hooks.object = [](BPA_HOOKREC *r, BPA_CTX *) { calls.push_back("object:" + std::string(r->text)); return 4; };
  hooks.variable = [](BPA_HOOKREC *r, BPA_CTX *) { calls.push_back("variable:" + std::string(r->text)); return 7; };
  hooks.program = [](BPA_HOOKREC *r, BPA_CTX *) { calls.push_back("program:" + std::string(r->text)); return 5; };
  Compiler c(BPA_KIND_SUBR, nullptr, -1, &hooks);
  char t[] = "x";
  EXPECT_EQ(bpa_call_hook(c.ctx, 1, 0, t, t + 1), 1);
  EXPECT_EQ(bpa_call_hook(c.ctx, 2, 0, t, t + 1), 2);
  EXPECT_EQ(bpa_call_hook(c.ctx, 3, 0, t, t + 1), 3);
  EXPECT_EQ(bpa_call_hook(c.ctx, 4, 0, t, t + 1), 4);
  EXPECT_EQ(bpa_call_hook(c.ctx, 5, 0, t, t + 1), 5);
  EXPECT_EQ(bpa_call_hook(c.ctx, 6, 0, t, t + 1), 0);  // no label-definition hook outside the label pass
  EXPECT_EQ(bpa_call_hook(c.ctx, 7, 0, t, t + 1), 7);
  EXPECT_EQ(bpa_call_hook(c.ctx, 8, 0, t, t + 1), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"label:x", "server:x", "file:x", "object:x", "program:x",
                                             "variable:x"}));
}

}  // namespace
