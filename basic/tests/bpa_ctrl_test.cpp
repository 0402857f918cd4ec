// Control flow statements: jumps and their targets, if, on, gosub, return,
// stop, exit, endstep, labels and rem.
#include "bpa_test_util.h"

namespace {

// The statements of a compiled line (header dropped).
Bytes body(const Bytes &l) { return Bytes(l.begin() + 4, l.end()); }

TEST(BpaCtrl, GotoTargets) {
  Compiler c;
  struct Case { const char *src; int rc; Bytes code; };
  const Case cases[] = {
      {"1 goto 0120", 0, stm(BPA_OP_GOTO, {{0, 120}})},
      {"1 goto 120 junk", 0, stm(BPA_OP_GOTO, {{0, 120}})},  // text behind the target is ignored
      {"1 go to 300", 0, stm(BPA_OP_GO_TO, {{1, 44}})},
      {"1 goto 65535", 0, stm(BPA_OP_GOTO, {{255, 255}})},
      {"1 goto 000", 5, {}},
      {"1 goto", 5, {}},
      {"1 goto 65536", 5, {}},           // refused, not cut to 16 bits
      {"1 goto 99999999999999999999", 5, {}},
      {"1 goto nowhere", 5, {}},         // a label no hook replaced
      {"1 go 10", 6, {}},
      {"1 goto 10 %", 15, {}},           // the symbol behind is still scanned
  };
  for (const Case &k : cases) {
    Bytes out;
    ASSERT_EQ(c.compile(k.src, &out), k.rc) << k.src;
    if (k.rc == 0) {
      EXPECT_EQ(body(out), k.code) << k.src;
    }
  }
  EXPECT_EQ(c.err("1 goto 000"), std::make_pair(5, 7));
  EXPECT_EQ(c.err("1 go too 10"), std::make_pair(6, 5));
  EXPECT_EQ(c.format, 1);
}

TEST(BpaCtrl, CallerLabelHookMayReplaceTarget) {
  static std::string seen;
  BPA_HOOKS hooks{};
  hooks.label = [](BPA_HOOKREC *r, BPA_CTX *) {
    seen.assign(r->text, r->end);
    if (std::strcmp(r->text, "start") == 0) std::strcpy(r->text, "700");
    return 0;
  };
  Compiler c(BPA_KIND_SUBR, nullptr, -1, &hooks);
  EXPECT_EQ(body(c.ok("1 goto start")), stm(BPA_OP_GOTO, {{2, 188}}));
  EXPECT_EQ(seen, "start");
  EXPECT_EQ(body(c.ok("1 goto 0042")), stm(BPA_OP_GOTO, {{0, 42}}));
  EXPECT_EQ(seen, "42");  // the hook sees the text behind the zeros
}

TEST(BpaCtrl, LabelModeTargets) {
  Compiler c;
  const char *text = "top:\ngoto done\nrem\ndone:\ngoto top";
  uint8_t out[1024];
  uint16_t size = sizeof out;
  ASSERT_EQ(bpa_routine(text, out, &size, c.ctx), 0);
  // Line index: top: 0, goto 1, rem 2, done: 3, goto 4.
  Bytes code(out, out + size);
  Bytes want = cat({{}});
  for (const Bytes &l : {line(0, 0, {stm(BPA_OP_LABEL, {"top"})}),
                         line(1, 0, {stm(BPA_OP_GOTO, {{0, 3}})}),
                         line(2, 0, {stm(BPA_OP_REM, {""})}),
                         line(3, 0, {stm(BPA_OP_LABEL, {"done"})}),
                         line(4, 0, {stm(BPA_OP_GOTO, {{0, 0}})})}) {
    want.insert(want.end(), l.begin(), l.end());
    if (l.size() & 1) want.push_back(0);
  }
  EXPECT_EQ(code, want);
  EXPECT_EQ(c.format, 7);

  // In label mode a number is no target, nor is an unknown label.
  Compiler d;
  size = sizeof out;
  EXPECT_EQ(bpa_routine("x:\ngoto 120", out, &size, d.ctx), 5);
  bpa_remove_label_list(d.ctx);  // a failed routine leaves its list to the caller
  size = sizeof out;
  EXPECT_EQ(bpa_routine("x:\ngoto y", out, &size, d.ctx), 5);
}

TEST(BpaCtrl, IfForms) {
  Compiler c;
  // Condition x > 1, numeric comparison.
  const B cond = cat({{38}, "x", {40}, "+1", {10}});
  EXPECT_EQ(body(c.ok("1 if x > 1 then 200")), stm(BPA_OP_IF_LINE, {cond, {0, 200}}));
  EXPECT_EQ(body(c.ok("1 if x > 1 then 0200")), stm(BPA_OP_IF_LINE, {cond, {0, 200}}));
  // A statement behind then follows as the next statement of the line.
  EXPECT_EQ(body(c.ok("1 if x > 1 then a = 1")),
            cat({B(stm(BPA_OP_IF_STM, {cond})),
                 B(stm(BPA_OP_ASSIGN_A, {{40}, "+1", {1}, {37}, "a"}))}));
  EXPECT_EQ(body(c.ok("1 if x > 1 then goto 5")),
            cat({B(stm(BPA_OP_IF_STM, {cond})), B(stm(BPA_OP_GOTO, {{0, 5}}))}));
  // "then" inside a string literal is no then.
  EXPECT_EQ(body(c.ok("1 if a = \"then\" then 7")),
            stm(BPA_OP_IF_LINE, {{37}, "a", {39}, "then", {2}, {0, 7}}));

  struct Case { const char *src; int rc; int col; };
  const Case errors[] = {
      {"1 if x > 1 then if y then 5", 6, 16},
      {"1 if x > 1", 7, 5},
      {"1 if x > 1 theN 5", 7, 5},
      {"1 if (x > 1 then 5)", 13, 5},
      {"1 if \"abc\" then 5", 14, 5},
      {"1 if x > 1 then 70000", 5, 16},
  };
  for (const Case &k : errors) EXPECT_EQ(c.err(k.src), std::make_pair(k.rc, k.col)) << k.src;
}

TEST(BpaCtrl, OnGoto) {
  Compiler c;
  EXPECT_EQ(body(c.ok("1 on x goto 10, 20,30")),
            stm(BPA_OP_ON_GOTO, {{38}, "x", {1}, {0, 10, 0, 20, 0, 30}}));
  EXPECT_EQ(body(c.ok("1 on x + 1 go to 0400")),
            stm(BPA_OP_ON_GO_TO, {{38}, "x", {40}, "+1", {19, 1}, {1, 144}}));
  struct Case { const char *src; int rc; int col; };
  const Case errors[] = {
      {"1 on x goto", 7, 7},
      {"1 on x", 7, 5},
      {"1 on x goto 10 20", 11, 15},
      {"1 on x go 10", 6, 10},
      {"1 on x goto 10,", 5, 15},
      {"1 on (x goto 10)", 13, 5},
  };
  for (const Case &k : errors) EXPECT_EQ(c.err(k.src), std::make_pair(k.rc, k.col)) << k.src;
}

TEST(BpaCtrl, GosubReturnExitEndstep) {
  static std::vector<std::string> objects;
  BPA_HOOKS hooks{};
  hooks.object = [](BPA_HOOKREC *r, BPA_CTX *) {
    objects.push_back(std::to_string(r->code) + ":" + std::string(r->text, r->end));
    return 0;
  };
  Compiler c(BPA_KIND_SUBR, nullptr, -1, &hooks);
  EXPECT_EQ(body(c.ok("1 gosub lib.report, ignored")), stm(BPA_OP_GOSUB, {{60}, "lib.report"}));
  EXPECT_FALSE(objects.empty());
  EXPECT_EQ(objects.back(), "4:lib.report");
  EXPECT_EQ(c.format, 4);
  EXPECT_EQ(c.err("1 gosub  ").first, 9);

  Compiler r;
  EXPECT_EQ(body(r.ok("1 return")), stm(BPA_OP_RETURN));
  EXPECT_EQ(r.format, 4);
  EXPECT_EQ(body(r.ok("1 return 5")), stm(BPA_OP_RETURN, {{40}, "+5"}));
  EXPECT_EQ(r.err("1 return buf_ref(b)").first, 14);

  Compiler e;
  EXPECT_EQ(body(e.ok("1 exit 3")), stm(BPA_OP_EXIT, {{40}, "+3"}));
  EXPECT_EQ(e.err("1 exit   "), std::make_pair(7, 6));
  EXPECT_EQ(e.format, 1);
  EXPECT_EQ(body(e.ok("1 endstep whatever")), stm(BPA_OP_ENDSTEP));
  EXPECT_EQ(e.format, 8);
  Compiler g(BPA_KIND_GUARD);
  EXPECT_EQ(g.err("1 exit 3"), std::make_pair(6, 2));
}

TEST(BpaCtrl, StopTargets) {
  const BPA_FIELD fields[] = {{"amount", 0}, {"name", 1}, {nullptr, 0}};
  Compiler step(BPA_KIND_STEP, fields);
  EXPECT_EQ(body(step.ok("1 stop amount")), stm(BPA_OP_STOP));
  EXPECT_EQ(body(step.ok("1 stop")), stm(BPA_OP_STOP));

  Compiler field(BPA_KIND_FIELD, fields, 1);
  EXPECT_EQ(body(field.ok("1 stop")), stm(BPA_OP_STOP));
  EXPECT_EQ(body(field.ok("1 stop amount")), stm(BPA_OP_STOP, {{37}, "amount"}));
  EXPECT_EQ(body(field.ok("1 stop %name")), stm(BPA_OP_STOP, {{37}, "%name"}));
  EXPECT_EQ(body(field.ok("1 stop !fid")), stm(BPA_OP_STOP, {{0, 1}}));
  EXPECT_EQ(body(field.ok("1 stop !inp")), stm(BPA_OP_STOP, {{0, 0}}));
  EXPECT_EQ(field.err("1 stop other"), std::make_pair(11, 7));  // plain names only in subroutines
  EXPECT_EQ(field.err("1 stop 5"), std::make_pair(11, 7));

  Compiler subr(BPA_KIND_SUBR, fields);
  EXPECT_EQ(body(subr.ok("1 stop other")), stm(BPA_OP_STOP, {{37}, "other"}));
}

TEST(BpaCtrl, Labels) {
  Compiler c;
  uint8_t out[512];
  uint16_t size = sizeof out;
  ASSERT_EQ(bpa_routine("a1:", out, &size, c.ctx), 0);
  EXPECT_EQ(Bytes(out, out + size), cat({B(line(0, 0, {stm(BPA_OP_LABEL, {"a1"})})), B({0})}));
  size = sizeof out;
  EXPECT_EQ(bpa_routine("1a:", out, &size, c.ctx), 9);
  // A label defined twice is refused at its first definition.
  Compiler d;
  size = sizeof out;
  EXPECT_EQ(bpa_routine("rem\nsame:\ngoto same\nsame:", out, &size, d.ctx), 15);
  EXPECT_STREQ(d.ctx->work, "same:");
  EXPECT_EQ(*d.ctx->cursor, d.ctx->work);
  EXPECT_EQ(d.ctx->lineIndex, 1);
}

TEST(BpaCtrl, Rem) {
  Compiler c;
  EXPECT_EQ(body(c.ok("1 rem  word  ")), stm(BPA_OP_REM, {" word"}));
  EXPECT_EQ(body(c.ok("1 rem")), stm(BPA_OP_REM, {""}));
  EXPECT_EQ(body(c.ok("1 rem\tx;rem y")), cat({B(stm(BPA_OP_REM, {"x"})), B(stm(BPA_OP_REM, {"y"}))}));
  bpa_remrem(1, c.ctx);
  EXPECT_EQ(c.ok("1 rem  word  ;goto 4"), line(1, 252, {stm(BPA_OP_GOTO, {{0, 4}})}));
  // Even a dropped comment must fit the line.
  EXPECT_EQ(c.compile("1 rem " + std::string(300, 'x')), 16);
}

}  // namespace
