// Names and the bitmap list: exact lookup, first of a name, reference
// texts, and the list deleting what it holds.
#include <gtest/gtest.h>

#include "veq/ged.h"

namespace {

TEST(GedName, EqualIsExactAndNoneEqualsNothing) {
  gedName a("Main");
  EXPECT_TRUE(a.Equal("Main"));
  EXPECT_FALSE(a.Equal("main"));
  EXPECT_FALSE(a.Equal("Main "));
  EXPECT_FALSE(a.Equal(nullptr));
  gedName none(nullptr);
  EXPECT_EQ(none.Name(), nullptr);
  EXPECT_FALSE(none.Equal(""));
}

TEST(GedBMList, FindsTheFirstBitmapOfAnExactName) {
  gedBMList list;
  EXPECT_EQ(list.Bitmap("plus"), nullptr);  // empty
  // Pictures of a module that has no resource file: the bitmaps exist
  // without pixels, named and with their reference texts.
  auto *plus = new gedBitmap("nomodule", "plus", "plus");
  auto *second = new gedBitmap("nomodule", "minus", "plus");
  auto *minus = new gedBitmap("nomodule.dll", "minus", "minus");
  ASSERT_EQ(list.Insert(plus), 0);
  ASSERT_EQ(list.Insert(second), 0);
  ASSERT_EQ(list.Insert(minus), 0);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.Bitmap("plus"), plus);
  EXPECT_EQ(list.Bitmap("minus"), minus);
  EXPECT_EQ(list.Bitmap("Plus"), nullptr);
  EXPECT_EQ(list.Bitmap(nullptr), nullptr);
  EXPECT_STREQ(plus->Reference(), "nomodule.plus");
  EXPECT_STREQ(minus->Reference(), "nomodule.dll.minus");
  EXPECT_EQ(plus->Handle(), 0u);
  oscDll module("nomodule");
  gedBitmap fromModule(&module, "cursor", "Cursor");
  EXPECT_STREQ(fromModule.Reference(), "nomodule.cursor");
  EXPECT_STREQ(fromModule.Name(), "Cursor");
}

}  // namespace
