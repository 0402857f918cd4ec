// Calendar arithmetic of veqcas. 1 January 1990 was a Monday; every year
// moves the weekday of 1 January on by one, and by two after a leap year.
// Counting the leap years with floor divisions does that stepping at once,
// for years before and after 1990 alike.
#include "veq/cas.h"

namespace {

const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t mod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }
// Leap years from year 1 up to y (negative counts for y below 0).
int64_t leapsUpTo(int64_t y) { return floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400); }

}  // namespace

extern "C" {

int cas_leap(int64_t year) { return (mod(year, 4) == 0 && mod(year, 100) != 0) || mod(year, 400) == 0; }

int cas_mdays(int64_t year, int month) {
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && cas_leap(year));
}

int64_t cas_yday(int64_t year, int month, int64_t day) {
  int64_t n = day;
  for (int m = 1; m < month && m <= 12; ++m) n += cas_mdays(year, m);
  return n;
}

int cas_wday1(int64_t year) {
  const int64_t steps = (year - 1990) + leapsUpTo(year - 1) - leapsUpTo(1989);
  return static_cast<int>(mod(1 + steps, 7));
}

int cas_weekday(int64_t year, int month, int64_t day) {
  const int w = static_cast<int>(mod(cas_wday1(year) + cas_yday(year, month, day) - 1, 7));
  return w == 0 ? 7 : w;
}

int cas_weekno(int64_t year, int month, int64_t day) {
  const int w = cas_wday1(year);
  int b;  // week of the days before the first Monday
  if (w >= 1 && w <= 4) b = 1;
  else if (w == 5 || (w == 6 && year > 0 && cas_leap(year - 1))) b = 53;
  else b = 52;
  const int64_t f = w == 0 ? 1 : 8 - w;  // days up to the first Sunday
  const int64_t d = cas_yday(year, month, day);
  if (d <= f) return b;
  int64_t week = (d - f - 1) / 7 + 1 + (b == 1);
  const bool long_year = w == 4 || (w == 3 && cas_leap(year));
  if (!long_year && week > 52) week = 1;
  return static_cast<int>(week);
}

int cas_table(int64_t year, int month, CAS_MONTH *out) {
  if (month < 1 || month > 12) return 90;
  *out = CAS_MONTH{};
  const int days = cas_mdays(year, month);
  int k = 0, j = cas_weekday(year, month, 1) - 1;
  out->week[0] = cas_weekno(year, month, 1);
  for (int i = 1; i <= days; ++i) {
    out->day[k][j] = i;
    if (++j == 7 && i < days) {
      j = 0;
      out->week[++k] = cas_weekno(year, month, i + 1);
    }
  }
  return 0;
}

}  // extern "C"
