// The calendar server through the ambassador: weekdays, ISO weeks, days of
// the year and of a month, month tables, and the month test.
#include "../../usk/tests/usk_client.h"

using namespace usktest;

namespace {

// The client's connections end with each test (ServerTest).
class Calendar : public ServerTest {};

TEST_F(Calendar, DatesAnswerTheirNumbers) {
  struct Case {
    const char *fn, *y, *m, *d, *result;
  } cases[] = {
      {"dayname", "2000", "1", "1", "+6"},     // a Saturday
      {"dayname", "2021", "1", "3", "+7"},     // a Sunday
      {"dayname", "1990", "1", "1", "+1"},
      {"dayname", "1583", "1", "1", "+6"},
      {"week", "2021", "1", "1", "+53"},       // the last week of 2020
      {"week", "2020", "12", "31", "+53"},
      {"week", "2018", "12", "31", "+1"},      // the first week of 2019
      {"week", "2016", "1", "3", "+53"},       // 2015 had 53 weeks
      {"week", "2017", "1", "1", "+52"},       // a Sunday after a short year
      {"dayofyear", "2024", "3", "1", "+61"},
      {"dayofyear", "2023", "12", "31", "+365"},
      {"dayofyear", "2021", "2", "40", "+71"},  // a day past the month counts on
      {"dayspermonth", "1900", "2", nullptr, "+28"},
      {"dayspermonth", "2000", "2", nullptr, "+29"},
      {"dayspermonth", "2021", "4", nullptr, "+30"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fn) + " " + c.y + "-" + c.m + "-" + (c.d ? c.d : ""));
    std::vector<Arg> args{c.fn, c.y, c.m};
    if (c.d) args.emplace_back(c.d);
    const Reply r = call("veqcas", args);
    EXPECT_EQ(r.sr, 0);
    EXPECT_EQ(r.retd(c.fn), c.result);
    EXPECT_EQ(r.items("retd").size(), 1u);
  }
}

TEST_F(Calendar, AMonthOutsideOneToTwelveAnswers90AndNoItem) {
  for (const char *m : {"13", "0", "-1"})
    for (const char *fn : {"dayname", "week", "dayofyear", "dayspermonth", "month"}) {
      SCOPED_TRACE(std::string(fn) + " month " + m);
      std::vector<Arg> args{fn, "2021", m};
      if (std::string(fn) != "dayspermonth" && std::string(fn) != "month") args.emplace_back("1");
      const Reply r = call("veqcas", args);
      EXPECT_EQ(r.sr, 90);
      EXPECT_TRUE(r.items("retd").empty());
    }
}

// The 48 items of a month table as a grid: "w" then the seven days of each
// row, "." for an empty text.
std::string grid(const Reply &r) {
  std::string out;
  for (int k = 1; k <= 6; ++k) {
    const std::string w = r.retd("w" + std::to_string(k));
    out += (w.empty() ? "." : w) + ":";
    for (int j = 1; j <= 7; ++j) {
      const std::string d = r.retd("d" + std::to_string(k) + std::to_string(j));
      out += " " + (d.empty() ? "." : d);
    }
    out += "\n";
  }
  return out;
}

TEST_F(Calendar, MonthTables) {
  struct Case {
    const char *y, *m, *grid;
  } cases[] = {
      {"2021", "2",  // 28 days from a Monday: rows 1 to 4 exactly
       "+5: 1 2 3 4 5 6 7\n+6: 8 9 10 11 12 13 14\n+7: 15 16 17 18 19 20 21\n+8: 22 23 24 25 26 27 28\n"
       ".: . . . . . . .\n.: . . . . . . .\n"},
      {"2021", "8",  // 31 days from a Sunday: day 1 in d17, day 31 in d62
       "+30: . . . . . . 1\n+31: 2 3 4 5 6 7 8\n+32: 9 10 11 12 13 14 15\n+33: 16 17 18 19 20 21 22\n"
       "+34: 23 24 25 26 27 28 29\n+35: 30 31 . . . . .\n"},
      {"2021", "1",  // the first row in the last week of 2020
       "+53: . . . . 1 2 3\n+1: 4 5 6 7 8 9 10\n+2: 11 12 13 14 15 16 17\n+3: 18 19 20 21 22 23 24\n"
       "+4: 25 26 27 28 29 30 31\n.: . . . . . . .\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.y) + "-" + c.m);
    const Reply r = call("veqcas", {"month", c.y, c.m});
    EXPECT_EQ(r.sr, 0);
    EXPECT_EQ(grid(r), c.grid);
    EXPECT_EQ(r.items("retd").size(), 48u);  // every item once
  }
  const Reply aug = call("veqcas", {"month", "2021", "8"});
  EXPECT_EQ(aug.retd("d17"), "1");
  EXPECT_EQ(aug.retd("d62"), "31");
}

}  // namespace
