// List of the parameter blocks of parallel dialogues.
#include <gtest/gtest.h>

#include <vector>

#include "veq/hoi_para.h"

namespace {

class HoiPara : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hoi_paraNew(), 0); }
  void TearDown() override { hoi_paraDelete(); }
  // The blocks from the first on, walked through hoi_paraFirst and removal.
  std::vector<KOZ_PB *> order() {
    std::vector<KOZ_PB *> out;
    while (KOZ_PB *pb = hoi_paraFirst()) out.push_back(hoi_paraRemove(pb));
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
      hoi_paraFind(hoi_paraFirst());
      hoi_paraInsert(*it);
    }
    return out;
  }
  KOZ_PB a{}, b{}, c{}, d{};
};

TEST_F(HoiPara, InsertGoesInFrontOfTheCurrentElement) {
  EXPECT_EQ(hoi_paraInsert(&a), 1);
  EXPECT_EQ(hoi_paraInsert(&b), 2);  // before a, and current
  EXPECT_EQ(hoi_paraFirst(), &b);
  EXPECT_EQ(hoi_paraFind(&a), &a);
  EXPECT_EQ(hoi_paraInsert(&c), 3);  // before a
  EXPECT_EQ(order(), (std::vector<KOZ_PB *>{&b, &c, &a}));
  EXPECT_EQ(hoi_paraNew(), 0);  // created once: the list stays
  EXPECT_EQ(hoi_paraSize(), 3);
}

TEST_F(HoiPara, TopAndRemove) {
  hoi_paraInsert(&a);
  hoi_paraInsert(&b);
  hoi_paraInsert(&c);  // c b a
  EXPECT_EQ(hoi_paraTop(&a), 3);
  EXPECT_EQ(order(), (std::vector<KOZ_PB *>{&a, &c, &b}));
  EXPECT_EQ(hoi_paraTop(&d), 0);  // not listed: nothing moves
  EXPECT_EQ(order(), (std::vector<KOZ_PB *>{&a, &c, &b}));
  EXPECT_EQ(hoi_paraFind(&d), nullptr);
  EXPECT_EQ(hoi_paraRemove(&d), nullptr);
  EXPECT_EQ(hoi_paraRemove(&c), &c);
  EXPECT_EQ(hoi_paraSize(), 2);
  EXPECT_EQ(hoi_paraRemove(&c), nullptr);
  EXPECT_EQ(hoi_paraRemove(&b), &b);
  EXPECT_EQ(hoi_paraRemove(&a), &a);
  EXPECT_EQ(hoi_paraSize(), 0);
  EXPECT_EQ(hoi_paraFirst(), nullptr);
}

TEST_F(HoiPara, WithoutTheListNothingHappens) {
  hoi_paraDelete();
  EXPECT_EQ(hoi_paraInsert(&a), 0);
  EXPECT_EQ(hoi_paraSize(), 0);
  EXPECT_EQ(hoi_paraFirst(), nullptr);
  EXPECT_EQ(hoi_paraFind(&a), nullptr);
  EXPECT_EQ(hoi_paraTop(&a), 0);
  EXPECT_EQ(hoi_paraRemove(&a), nullptr);
}

}  // namespace
