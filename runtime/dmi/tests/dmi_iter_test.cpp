// The iteration step: passes counted down in its field, a field written
// from "nr", a negative count that only an end-of-step action ends, an
// iteration without children, nested iterations and the current
// iteration frame.
#include <cstdlib>

#include "dmi_fixture.h"

namespace {

using dmitest::Model;

class DmiIter : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
  // An iteration with the attributes given whose child appends the field
  // to "seen"; the step after it copies the field to "after".
  void iterModel(dmitest::Attrs attrs) {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"it", 1, 3, std::move(attrs)},
                         {"kid", 2, 13, {}, "", "", "dial.seen = dial.seen & \"/\" & dial.n"},
                         {"after", 1, 13, {}, "", "", "dial.after = dial.n"}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
};

TEST_F(DmiIter, PassesSeeTheCountDownAndTheFieldEndsBelowZero) {
  struct Case {
    const char *nr;     // null: no "nr"
    const char *field;  // the field before the step (null: none)
    const char *seen;   // the field as each pass saw it
    const char *after;  // the field afterwards ("(none)": no such field)
  };
  const Case cases[] = {
      {"3", nullptr, "/+2/+1/+0", "-1"},
      {"0", nullptr, "", "-1"},
      {"1", nullptr, "/+0", "-1"},
      {nullptr, "+2", "/+1/+0", "-1"},
      {"2", "+7", "/+1/+0", "-1"},  // "nr" wins over what the field held
      {"abc", nullptr, "", "-1"},   // not a number: read as 0
      {nullptr, nullptr, "", "(none)"},  // no field: no pass
  };
  for (const Case &c : cases) {
    tlv_dall(dial_);
    tlv_witem(dial_, TLV_TEXT, "seen", 0, "");
    if (c.field != nullptr) tlv_witem(dial_, TLV_TEXT, "n", 0, c.field);
    dmitest::Attrs a{{"ii", "dial.n"}};
    if (c.nr != nullptr) a.push_back({"nr", c.nr});
    iterModel(a);
    EXPECT_EQ(run(), 4) << (c.nr ? c.nr : "-");
    EXPECT_EQ(dialItem("seen"), c.seen) << (c.nr ? c.nr : "-");
    EXPECT_EQ(dialItem("n"), c.after) << (c.nr ? c.nr : "-");
    EXPECT_EQ(dialItem("after"), c.after == std::string("(none)") ? "" : c.after) << (c.nr ? c.nr : "-");
    EXPECT_EQ(state()->iter, nullptr);
  }
}

TEST_F(DmiIter, AFieldOfTheDefaultBufferAndAMissingField) {
  tlv_witem(dial_, TLV_TEXT, "seen", 0, "");
  iterModel({{"ii", "n"}, {"nr", "2"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("seen"), "/+1/+0") << "a field without buffer is the default buffer's";
  tlv_dall(dial_);
  tlv_witem(dial_, TLV_TEXT, "seen", 0, "");
  iterModel({{"ii", "nosuchbuffer.n"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("seen"), "") << "a field that does not exist: no pass";
}

TEST_F(DmiIter, ANegativeCountRunsUntilAnEndOfStepActionEndsTheIteration) {
  tlv_witem(dial_, TLV_TEXT, "n", 0, "-5");
  tlv_witem(dial_, TLV_TEXT, "k", 0, "+0");
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"it", 1, 3, {{"ii", "dial.n"}}},
                       {"kid", 2, 13, {{"eo", "%dial.stop"}}, "", "",
                        "dial.k = dial.k + 1\nif dial.k = 3 then dial.stop = \"e*\""},
                       {"after", 1, 13, {}, "", "", "dial.after = dial.k"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(std::atoi(dialItem("k").c_str()), 3);
  EXPECT_EQ(dialItem("n"), "-5") << "a negative count is left alone";
  EXPECT_EQ(std::atoi(dialItem("after").c_str()), 3);
}

// The iteration's own row with its execute and continue handlers counted.
int g_iterExec = 0, g_iterCont = 0, g_iterOwn = 0;
int countIterRow(HOI_DD *dd, DMI_FRAME *f) {
  const int phase = f->phase;
  const int r = dmi_e03_it(dd, f);
  if (phase == DMI_PH_EXEC) ++g_iterExec;
  else {
    ++g_iterCont;
    if (dmi::state(dd)->iter == f) ++g_iterOwn;
  }
  return r;
}

TEST_F(DmiIter, WithoutChildrenTheContinueHandlerRunsUntilTheCountIsSpent) {
  const DMI_HANDLER *own = dmi_stab(DMI_T_ITER)->row;
  const DMI_HANDLER row[5] = {own[0], own[1], countIterRow, countIterRow, own[4]};
  ASSERT_EQ(dmi_setstab(DMI_T_ITER, row), 0);
  g_iterExec = g_iterCont = g_iterOwn = 0;
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"it", 1, 3, {{"ii", "dial.n"}, {"nr", "2"}}},
                       {"after", 1, 13, {}, "", "", "dial.after = dial.n"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(g_iterExec, 1);
  EXPECT_EQ(g_iterCont, 2) << "twice back to continue, the end on the second of them";
  EXPECT_EQ(dialItem("after"), "-1");
  dmi_setstab(DMI_T_ITER, nullptr);
}

TEST_F(DmiIter, NestedIterationsAndTheCurrentIterationFrame) {
  const DMI_HANDLER *own = dmi_stab(DMI_T_ITER)->row;
  const DMI_HANDLER row[5] = {own[0], own[1], countIterRow, countIterRow, own[4]};
  ASSERT_EQ(dmi_setstab(DMI_T_ITER, row), 0);
  g_iterExec = g_iterCont = g_iterOwn = 0;
  tlv_witem(dial_, TLV_TEXT, "seen", 0, "");
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"outer", 1, 3, {{"ii", "dial.o"}, {"nr", "2"}}},
                       {"inner", 2, 3, {{"ii", "dial.i"}, {"nr", "2"}}},
                       {"kid", 3, 13, {}, "", "", "dial.seen = dial.seen & \"/\" & dial.o & dial.i"},
                       {"after", 1, 13, {}, "", "", "dial.after = dial.o"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("seen"), "/+1+1/+1+0/+0+1/+0+0");
  EXPECT_EQ(dialItem("after"), "-1");
  EXPECT_EQ(g_iterExec, 3) << "the outer once, the inner once per outer pass";
  EXPECT_EQ(g_iterOwn, g_iterCont) << "each continue finds its own frame current";
  EXPECT_EQ(state()->iter, nullptr);
  dmi_setstab(DMI_T_ITER, nullptr);
}

}  // namespace
