// The outline display: graph columns, names and comments of the rows.
#include "zav_fixture.h"

#include "veq/bind.h"

namespace zav_test {

TEST_F(ZavTest, OneSubroutineShowsItsGraphInBothModes) {
  struct Case {
    const char *opt;
    std::string rootSymbol, conn, sep;
    bool attributes;
  } cases[] = {
      {nullptr, "\xA7", "@", "D", true},
      {"G", "#", "+", "-", false},
  };
  for (const Case &c : cases) {
    zav_s02_end_modelling();
    if (c.opt != nullptr) setenv("VEQ_OPT", c.opt, 1);
    else unsetenv("VEQ_OPT");
    com_fwopt(nullptr);  // the option letters are read again
    ASSERT_EQ(zav_s01_init_modelling(1), 0);
    d_.requests.clear();
    makeSet({"fee"});
    tlv_witem(lines()[1]->items, TLV_TEXT, "c", 0, "Fee of a transfer");
    ASSERT_EQ(zav_s09_display(), 0);
    auto r = rows();
    const int root = lines()[0]->row, sub = lines()[1]->row;
    EXPECT_EQ(r[root]["L0"], c.rootSymbol);
    EXPECT_EQ(r[sub]["L0"], c.conn);
    EXPECT_EQ(r[sub]["s1"], c.sep);
    EXPECT_EQ(r[sub]["L1"], "V");
    EXPECT_EQ(r[sub]["id"], "fee");
    EXPECT_EQ(r[sub]["c"], "Fee of a transfer");
    EXPECT_EQ(d_.count(5, 0x1002) > 0, c.attributes) << (c.opt ? c.opt : "graphic");
    EXPECT_EQ(zav_model->current, lines()[0]);
    const auto attaches = d_.of(0x4007, 1);
    ASSERT_EQ(attaches.size(), 2u);
    EXPECT_EQ(attaches[0].sec, "SLINE");
    EXPECT_EQ(attaches[1].sec, "RLINE");
  }
}

TEST_F(ZavTest, ASecondSubroutineTurnsTheConnectorAndDeletingTurnsItBack) {
  makeSet({"a"});
  ASSERT_EQ(zav_s09_display(), 0);
  zav_model->current = lines()[1];
  // A new line after the first, defined as a subroutine.
  ASSERT_EQ(zav_m21_new_line(1), 0);
  ASSERT_EQ(zav_m2a_enter_symbol(), 0);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[1]->graph[0], 'C');
  EXPECT_EQ(lines()[2]->graph[0], '@');
  auto r = rows();
  EXPECT_EQ(r[lines()[1]->row]["L0"], "C");
  EXPECT_EQ(r[lines()[2]->row]["L0"], "@");
  EXPECT_EQ(r[lines()[2]->row]["L1"], "V");
  // Deleting the last one.
  zav_model->current = lines()[2];
  ASSERT_EQ(zav_m96_del_line(), 0);
  zav_model->current = lines()[1];
  ASSERT_EQ(zav_m90_tidy_up_graph(lines()[1]), 0);
  EXPECT_EQ(lines()[1]->graph[0], '@');
  EXPECT_EQ(rows()[lines()[1]->row]["L0"], "@");
  EXPECT_EQ(d_.count(0x4008, 0x800), 1);
}

TEST_F(ZavTest, DeletingTheModelRemovesEveryRow) {
  makeSet({"a", "b", "c"});
  ASSERT_EQ(zav_s09_display(), 0);
  ASSERT_EQ(zav_s08_delete(), 0);
  EXPECT_EQ(zav_model, nullptr);
  EXPECT_EQ(d_.count(0x4008, 0x800), 4);
  EXPECT_EQ(zav_s08_delete(), 0) << "nothing without a model";
}

}  // namespace zav_test
