// The rectangle and the text string of the basic classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veq/bcl.h"

namespace {

TEST(BclRect, NormalisedAndTested) {
  bclRect r(10, 20, 5, 2);
  EXPECT_EQ(r.x1(), 5);
  EXPECT_EQ(r.y1(), 2);
  EXPECT_EQ(r.x2(), 10);
  EXPECT_EQ(r.y2(), 20);
  const struct {
    long x, y;
    BCLBOOL within;
  } points[] = {{5, 20, 1}, {10, 2, 1}, {7, 10, 1}, {4, 10, 0}, {11, 10, 0}, {7, 1, 0}, {7, 21, 0}};
  for (const auto &p : points) EXPECT_EQ(r.Within(p.x, p.y), p.within) << p.x << "," << p.y;
  const struct {
    long from, extent;
    BCLBOOL x, y;
  } intervals[] = {
      {0, 5, 1, 1},     // touches 5 (x); reaches into 2..20 (y)
      {0, 4, 0, 1},     // ends at 4 (x)
      {10, 3, 1, 1},    // starts on the edge
      {11, 3, 0, 1},    // after the x range
      {3, 20, 1, 1},    // encloses the x range
      {-5, 30, 1, 1},   // encloses both
      {21, 1, 0, 0},
  };
  for (const auto &i : intervals) {
    EXPECT_EQ(r.WithinXInterval(i.from, i.extent), i.x) << i.from << "+" << i.extent;
    EXPECT_EQ(r.WithinYInterval(i.from, i.extent), i.y) << i.from << "+" << i.extent;
  }
  r.Rect(1, 1, 0, 0);
  EXPECT_EQ(r.x1(), 0);
  EXPECT_EQ(r.y2(), 1);
}

TEST(BclStr, CopiesAndBuffers) {
  bclstr none, null(nullptr);
  EXPECT_EQ(none.text(), nullptr);
  EXPECT_EQ(null.length(), 0);
  bclstr s("abc");
  EXPECT_EQ(s.length(), 3);
  const char *buffer = s.text();
  // A shorter text keeps the buffer.
  s = "x";
  EXPECT_EQ(s.text(), buffer);
  EXPECT_STREQ(s.text(), "x");
  EXPECT_EQ(s.length(), 1);
  // A text longer than the current length takes a new buffer.
  s = "wxyz";
  EXPECT_STREQ(s.text(), "wxyz");
  EXPECT_EQ(s.length(), 4);
  s = static_cast<const char *>(nullptr);
  EXPECT_EQ(s.text(), nullptr);
  EXPECT_EQ(s.length(), 0);

  bclstr t("abc");
  // Outside the text: the one spare character shared by all strings.
  char &spare = t[3];
  EXPECT_EQ(&spare, &bclstr("q")[-1]);
  EXPECT_NE(&spare, &t[2]);
  t[0] = 'A';
  EXPECT_STREQ(t.text(), "Abc");

  bclstr copy(t), empty;
  EXPECT_STREQ(copy.text(), "Abc");
  EXPECT_NE(copy.text(), t.text());
  copy = empty;
  EXPECT_EQ(copy.text(), nullptr);
  copy = t;
  EXPECT_STREQ(copy.text(), "Abc");
  const bclstr &self = copy;  // assignment to itself, through a reference
  copy = self;
  EXPECT_STREQ(copy.text(), "Abc");
}

TEST(BclStr, Joining) {
  bclstr a("ab"), b("cd"), none;
  const struct {
    const char *what;
    bclstr got;
    const char *want;
  } cases[] = {
      {"both", a + b, "abcd"},
      {"text and string", "x" + b, "xcd"},
      {"string and text", a + "y", "aby"},
      {"no text on the left", none + b, "cd"},
      {"no text on the right", a + none, "ab"},
      {"plain text and no text", "z" + none, "z"},
      {"neither", none + none, nullptr},
  };
  for (const auto &c : cases) {
    if (!c.want) {
      EXPECT_EQ(c.got.text(), nullptr) << c.what;
      continue;
    }
    EXPECT_STREQ(c.got.text(), c.want) << c.what;
    EXPECT_EQ(c.got.length(), static_cast<long>(std::strlen(c.want))) << c.what;
  }
}

}  // namespace
