// The syntax check: each kind of error on the line it names, and the
// correct sets beside them.
#include "zev_fixture.h"

namespace zev_test {

class ZevSyntax : public ZevTest {
 protected:
  void SetUp() override {
    ZevTest::SetUp();
    start();
  }
  // Runs the check: the message key shown ("" when correct) and the
  // offending line's name.
  std::pair<std::string, std::string> check() {
    const size_t before = d_.of(0x1005).size();
    int ok = -1;
    EXPECT_EQ(dmm_30_syntax(&ok), 0);
    const auto msgs = d_.of(0x1005);
    std::string key;
    for (size_t i = before; i < msgs.size(); ++i) {
      if (!msgs[i].text.empty()) key = msgs[i].text.c_str();
    }
    EXPECT_EQ(ok, key.empty() ? 1 : 0) << key;
    return {key, dmm_curr->current->name};
  }
};

TEST_F(ZevSyntax, EachErrorIsShownOnItsLine) {
  struct Case {
    const char *what;
    std::function<void(ZevSyntax &)> build;
    std::string key, line;
  };
  const std::vector<Case> cases = {
      {"one unnamed dialogue", [](ZevSyntax &t) { t.step(t.chain(0), 7, 1, "a"); }, "", "a"},
      {"second unnamed dialogue",
       [](ZevSyntax &t) {
         t.step(t.chain(0), 7, 1, "a");
         t.step(t.chain(0), 7, 1, "b");
       },
       "ERR08SIMI", ""},
      {"two dialogues alike",
       [](ZevSyntax &t) {
         t.step(t.chain(0, "m"), 7, 1, "a");
         t.step(t.chain(0, "m"), 7, 1, "b");
       },
       "ERR09SIXD", "m"},
      {"dialogue and layout alike",
       [](ZevSyntax &t) {
         t.step(t.chain(0, "m"), 7, 1, "a");
         DMM_CHAIN *lay = t.chain(12, "m");
         t.step(lay, 13, 1, "p");
         t.step(lay, 14, 2, "f");
         t.step(t.chain(15, "r"), 11, 1, "r1");
       },
       "", "r1"},
      {"sequence without children", [](ZevSyntax &t) { t.step(t.chain(0, "m"), 5, 1, "seq"); }, "", "seq"},
      {"selection without cases", [](ZevSyntax &t) { t.step(t.chain(0, "m"), 2, 1, "sel"); }, "ERR05NSEL", "sel"},
      {"cases unnamed, A, B",
       [](ZevSyntax &t) {
         DMM_CHAIN *c = t.chain(0, "m");
         t.step(c, 2, 1, "sel");
         t.step(c, 7, 2, "");
         t.step(c, 7, 2, "A");
         t.step(c, 7, 2, "B");
       },
       "", "B"},
      {"case A twice",
       [](ZevSyntax &t) {
         DMM_CHAIN *c = t.chain(0, "m");
         t.step(c, 2, 1, "sel");
         t.step(c, 7, 2, "A");
         t.comment(c, "between");
         t.step(c, 7, 2, "A");
       },
       "ERR31SXS", "A"},
      {"two unnamed cases",
       [](ZevSyntax &t) {
         DMM_CHAIN *c = t.chain(0, "m");
         t.step(c, 2, 1, "sel");
         t.step(c, 7, 2, "");
         t.step(c, 7, 2, "");
       },
       "ERR08SIMI", ""},
      {"pages alike at two levels",
       [](ZevSyntax &t) {
         DMM_CHAIN *c = t.chain(12, "lay");
         t.step(c, 13, 1, "p1");
         t.step(c, 16, 2, "rep");
         t.step(c, 13, 3, "p1");
         t.step(c, 14, 4, "f");
         t.step(c, 14, 2, "f2");
       },
       "ERR30SXP", "p1"},
      {"two levels down",
       [](ZevSyntax &t) {
         DMM_CHAIN *c = t.chain(0, "m");
         t.step(c, 5, 1, "seq");
         t.step(c, 7, 2, "two");
         t.step(c, 7, 4, "four");
       },
       "ERR07UPOS", "four"},
      {"attributes never entered",
       [](ZevSyntax &t) { t.step(t.chain(0, "m"), 7, 1, "data")->undef = 1; }, "ERR12UATR", "data"},
      {"empty dialogue", [](ZevSyntax &t) { t.chain(0, "m"); }, "ERR01NDIA", "m"},
      {"ruler without name",
       [](ZevSyntax &t) {
         t.step(t.chain(0, "m"), 7, 1, "a");
         t.step(t.chain(15), 11, 1, "");
       },
       "ERR08SIMI", ""},
      {"rulers alike in two chains",
       [](ZevSyntax &t) {
         t.step(t.chain(0, "m"), 7, 1, "a");
         t.step(t.chain(15), 11, 1, "r");
         t.step(t.chain(15), 11, 1, "r");
       },
       "ERR11SIXR", "r"},
  };
  for (const Case &k : cases) {
    k.build(*this);
    dmm_curr = dmm_first->prev;
    dmm_curr->current = dmm_curr->head.prev;
    ASSERT_EQ(closeCode([] { dmm_96_display_chain(); }), -1) << k.what;
    const auto [key, line] = check();
    EXPECT_EQ(key, k.key) << k.what;
    EXPECT_EQ(line, k.line) << k.what;
    TearDown();
    SetUp();
  }
}

TEST_F(ZevSyntax, ANewLineWithoutTypeEndsTheCheckAtOnce) {
  DMM_CHAIN *c = chain(0, "m");
  step(c, 2, 1, "sel");  // an error the check would find
  DMM_STEP *fresh = dmm_9b_init_step();
  append(c, fresh);
  fresh->level = 2;
  c->current = fresh;
  int ok = -1;
  EXPECT_EQ(dmm_30_syntax(&ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(d_.count(0x1005), 0) << "nothing shown";
  EXPECT_EQ(c->current, fresh);
}

}  // namespace zev_test
