// Statement-compiler helpers: the operand scan, operands of operand lists,
// sub-operation words, display-attribute words and field targets.
#include "bpa_test_util.h"

namespace {

struct Src {
  std::string text;
  const char *p;
  const char *end;
  explicit Src(std::string t) : text(std::move(t)), p(text.c_str()), end(text.c_str() + text.size()) {}
  int col(const char *at) const { return int(at - text.c_str()); }
};

TEST(BpaStmc, OperandScan) {
  Compiler c;
  struct Case { const char *src; int rc; int stop; };
  const Case cases[] = {
      {"a, b", 0, 1},
      {"pos(a, b), c", 0, 9},        // a comma inside parentheses stays in the operand
      {"\"x,y\" & a, b", 0, 9},      // so does one inside a literal
      {"\"x\"\"\", y", 0, 5},
      {"f(g(1, 2), 3)", 0, 13},
      {"a), b", 13, 1},              // ')' without '('
      {"(a, b", 13, 0},              // end inside parentheses
  };
  for (const Case &k : cases) {
    Src s(k.src);
    c.ctx->cursor = &s.p;
    const char *stop = nullptr;
    int rc = bpa_opnd_scan(c.ctx, s.p, s.end, &stop);
    EXPECT_EQ(rc, k.rc) << k.src;
    EXPECT_EQ(rc ? s.col(*c.ctx->cursor) : s.col(stop), k.stop) << k.src;
  }
}

TEST(BpaStmc, OperandList) {
  Compiler c;
  Src s(" 1 + x, \"a\" & b , lib.obj.12");
  c.ctx->cursor = &s.p;
  BpaCode work;
  const char *p = s.p;
  ASSERT_EQ(bpa_opnd(c.ctx, &p, s.end, BPA_K_NUM, work), 0);
  bool present = false;
  ASSERT_EQ(bpa_opnd_comma(c.ctx, &p, s.end, false, &present), 0);
  EXPECT_TRUE(present);
  ASSERT_EQ(bpa_opnd(c.ctx, &p, s.end, BPA_K_ALPHA, work), 0);
  ASSERT_EQ(bpa_opnd_comma(c.ctx, &p, s.end, false, &present), 0);
  ASSERT_EQ(bpa_opnd(c.ctx, &p, s.end, BPA_K_REF + 4, work), 0);
  ASSERT_EQ(bpa_opnd_comma(c.ctx, &p, s.end, true, &present), 0);
  EXPECT_FALSE(present);
  EXPECT_EQ(Bytes(work.b, work.b + work.n),
            cat({{40}, "+1", {38}, "x", {19, 1}, {39}, "a", {37}, "b", {14, 1}, {60}, "lib.obj.12", {1}}));

  // A missing comma, a refused type, a missing operand.
  Src t("a b");
  c.ctx->cursor = &t.p;
  p = t.p + 1;
  EXPECT_EQ(bpa_opnd_comma(c.ctx, &p, t.end, true, &present), 11);
  EXPECT_EQ(t.col(*c.ctx->cursor), 2);
  Src u(" buf_ref(x)");
  c.ctx->cursor = &u.p;
  p = u.p;
  BpaCode w2;
  EXPECT_EQ(bpa_opnd(c.ctx, &p, u.end, BPA_K_TYPED, w2, 1u << BPA_T_BUF), 14);
  EXPECT_EQ(u.col(*c.ctx->cursor), 1);
  Src v("  ");
  c.ctx->cursor = &v.p;
  p = v.p;
  EXPECT_EQ(bpa_opnd(c.ctx, &p, v.end, BPA_K_REF + 3, w2), 9);
}

TEST(BpaStmc, SubOperationAndDisplayWords) {
  Compiler c;
  static const BPA_WORD words[] = {{"clear", 1}, {"write", 2}, {nullptr, 0}};
  Src s(" write, x");
  c.ctx->cursor = &s.p;
  const char *p = s.p;
  uint8_t code = 0;
  ASSERT_EQ(bpa_subop(c.ctx, &p, s.end, words, &code), 0);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(s.col(p), 6);
  Src bad(" Write");
  c.ctx->cursor = &bad.p;
  p = bad.p;
  EXPECT_EQ(bpa_subop(c.ctx, &p, bad.end, words, &code), 11);  // exact comparison
  EXPECT_EQ(bad.col(*c.ctx->cursor), 1);

  struct Case { const char *src; int rc; int flags; int col; };
  const Case cases[] = {
      {"bz, ul, \"text\"", 0, 68, 8},
      {"bz, bz, bl, ri, to, x", 0, 64 | 1 | 2 | 8, 20},
      {"\"text\"", 0, 0, 0},
      {"red, x", 11, 0, 0},       // an option word that is no display word
      {"ul x", 11, 4, 3},         // a display word without its comma
  };
  for (const Case &k : cases) {
    Src d(k.src);
    c.ctx->cursor = &d.p;
    p = d.p;
    uint8_t flags = 0;
    int rc = bpa_dispattr(c.ctx, &p, d.end, &flags);
    EXPECT_EQ(rc, k.rc) << k.src;
    EXPECT_EQ(flags, k.flags) << k.src;
    EXPECT_EQ(rc ? d.col(*c.ctx->cursor) : d.col(bpa_skip_white(p, d.end)), k.col) << k.src;
  }
}

TEST(BpaStmc, FieldTargets) {
  const BPA_FIELD fields[] = {{"amount", 0}, {"red", 1}, {"tab", 1}, {nullptr, 0}};
  Compiler c(BPA_KIND_FIELD, fields, 1);
  struct Case { const char *src; int stmt; int options; int rc; Bytes code; };
  const Case cases[] = {
      {"amount", BPA_FT_STOP, 0, 0, cat({{37}, "amount"})},
      {"red", BPA_FT_ATTR, 1, 0, cat({{37}, "red"})},     // an option word naming a field
      {"red", BPA_FT_STOP, 1, 11, {}},
      {"%tab", BPA_FT_COLOR, 0, 0, cat({{37}, "%tab"})},
      {"%tab", BPA_FT_ATTR, 0, 11, {}},
      {"!fid", BPA_FT_ATTR, 0, 0, {0, 1}},
      {"!inp", BPA_FT_COLOR, 0, 0, {0, 0}},
      {"!pre", BPA_FT_STOP, 0, 11, {}},
      {"tab[2]", BPA_FT_STOP, 0, 0, cat({{48}, "tab", {40}, "+2", {1}})},
      {"\"x\"", BPA_FT_STOP, 0, 11, {}},
  };
  for (const Case &k : cases) {
    Src s(k.src);
    c.ctx->cursor = &s.p;
    BPA_SYM sym;
    ASSERT_EQ(bpa_scan(c.ctx, s.p, s.end, sym, k.options), 0) << k.src;
    BpaCode work;
    EXPECT_EQ(bpa_field_target(c.ctx, sym, k.stmt, s.end, work), k.rc) << k.src;
    if (k.rc == 0) {
      EXPECT_EQ(Bytes(work.b, work.b + work.n), k.code) << k.src;
    }
  }
}

}  // namespace
