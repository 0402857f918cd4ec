// Action lists made into bars: one bar per good element, sub-bars behind
// the first, reloading in place and deleting what is no longer named.
#include <gtest/gtest.h>

#include "veq/skh.h"
#include "veq/skh_alist.h"

namespace {

TEST(SkhGact, ElementsBecomeTheFirstBarAndItsSubBars) {
  const int before = skh_qcount();
  SKH_BAR *bar = nullptr;
  ASSERT_EQ(skh_gact(nullptr, 7, 1, 0, "DEF", "HTH_SK>pb,D.N.2>dl,,bad.x.y,N.3", &bar), 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(skh_qcount(), before + 3);
  EXPECT_STREQ(skh_qsetn(bar), "HTH_SK");
  EXPECT_STREQ(skh_qdir(bar), "DEF");
  EXPECT_EQ(skh_qkind(bar), SKH_KIND_BUTTONS);
  EXPECT_EQ(skh_qlevel(bar), 1);
  SKH_BAR *sub0 = skh_qsub(bar, 0), *sub1 = skh_qsub(bar, 1);
  ASSERT_NE(sub0, nullptr);
  ASSERT_NE(sub1, nullptr);
  EXPECT_EQ(skh_qsub(bar, 2), nullptr);
  EXPECT_STREQ(skh_qdir(sub0), "D");
  EXPECT_EQ(skh_qkind(sub0), SKH_KIND_DDLIST);
  EXPECT_EQ(skh_qlevel(sub0), 2);
  EXPECT_EQ(skh_qlevel(sub1), 3);

  // Applied again with fewer elements: the first bar is reloaded in place,
  // the bars no element uses are deleted.
  SKH_BAR *const first = bar;
  ASSERT_EQ(skh_gact(nullptr, 7, 0, 0, "DEF", "OTHER.4", &bar), 0);
  EXPECT_EQ(bar, first);
  EXPECT_STREQ(skh_qsetn(bar), "OTHER");
  EXPECT_EQ(skh_qlevel(bar), 4);
  EXPECT_EQ(skh_qsub(bar, 0), nullptr);
  EXPECT_EQ(skh_qcount(), before + 1);
  EXPECT_EQ(skh_qsetn(sub0), nullptr);

  // Growing again, then deleting the first takes the sub-bars along.
  ASSERT_EQ(skh_gact(nullptr, 7, 0, 0, "DEF", "A,B,C", &bar), 0);
  EXPECT_EQ(skh_qcount(), before + 3);
  EXPECT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(skh_qcount(), before);
}

TEST(SkhGact, NothingGoodGivesNoBarAndTheFormsBarsGoTogether) {
  const int before = skh_qcount();
  SKH_BAR *bar = nullptr;
  ASSERT_EQ(skh_gact(nullptr, 8, 0, 0, "DEF", ",,>pb,x.y.z", &bar), 0);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(skh_qcount(), before);
  ASSERT_EQ(skh_gact(nullptr, 8, 0, 0, "DEF", "A,B", &bar), 0);
  SKH_BAR *other = nullptr;
  ASSERT_EQ(skh_gact(nullptr, 9, 0, 0, "DEF", "C,D", &other), 0);
  EXPECT_EQ(skh_qfno(8), 0);
  EXPECT_EQ(skh_qsetn(bar), nullptr);
  EXPECT_STREQ(skh_qsetn(other), "C");
  EXPECT_EQ(skh_qdel(other), 0);
  EXPECT_EQ(skh_qcount(), before);
}

}  // namespace
