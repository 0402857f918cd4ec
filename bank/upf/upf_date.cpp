// Date functions of the bank services. Flag 0 is the Gregorian calendar,
// flag 1 the commercial one: twelve months of 31 days, 372 days a year, no
// leap years.
#include <climits>

#include "veq/upf.h"

namespace {

constexpr int kCommon[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kLeap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr int kCommercial[13] = {0, 31, 62, 93, 124, 155, 186, 217, 248, 279, 310, 341, 372};

const int *monthTable(int y, int flag) {
  if (flag == 1) return kCommercial;
  return upf_leap_year(y) ? kLeap : kCommon;
}

int yearLength(int y, int flag) { return monthTable(y, flag)[12]; }

// Leap years among 1..y (for y >= 0).
long leapsUpTo(long y) { return y <= 0 ? 0 : y / 4 - y / 100 + y / 400; }

}  // namespace

int upf_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int upf_day_of_year(int d, int m, int y, int flag) {
  if (m < 1 || m > 12) return 0;
  return d + monthTable(y, flag)[m - 1];
}

int upf_valid_date(int d, int m, int y, int flag) {
  if (m < 1 || m > 12 || y <= 0 || d < 1) return 0;
  const int *t = monthTable(y, flag);
  return d <= t[m] - t[m - 1] ? 1 : 0;
}

void upf_date_from_yday(int y, int yday, int *d, int *m, int *yo, int flag) {
  const int *t = monthTable(y, flag);
  if (yo) *yo = y;
  if (yday < 1 || yday > t[12]) {  // outside the year
    if (d) *d = 0;
    if (m) *m = 0;
    return;
  }
  int month = 1;
  while (month < 12 && yday > t[month]) ++month;
  if (d) *d = yday - t[month - 1];
  if (m) *m = month;
}

long upf_days_between(int d1, int m1, int y1, int d2, int m2, int y2, int flag) {
  const long a = upf_day_of_year(d1, m1, y1, flag);
  const long b = upf_day_of_year(d2, m2, y2, flag);
  if (flag == 1) return b + 372L * y2 - a - 372L * y1;
  long days = b + 365L * y2 - a - 365L * y1;
  if (y1 < y2) days += leapsUpTo(y2 - 1L) - leapsUpTo(y1 - 1L);
  if (y1 > y2) days -= leapsUpTo(y1 - 1L) - leapsUpTo(y2 - 1L);
  return days;
}

void upf_add_days(int d, int m, int y, int *od, int *om, int *oy, long n, int flag) {
  long long k = static_cast<long long>(n) + upf_day_of_year(d, m, y, flag);
  long long yy = y;
  // Whole cycles first (372 days a commercial year; 146,097 days every 400
  // Gregorian years, wherever they start), then year by year until the day
  // fits into its year.
  const long long cycle = flag == 1 ? 372 : 146097;
  const long long years = flag == 1 ? 1 : 400;
  if (k > cycle) {
    const long long q = (k - 1) / cycle;
    k -= q * cycle;
    yy += q * years;
  } else if (k < 1) {
    const long long q = -k / cycle + 1;
    k += q * cycle;
    yy -= q * years;
  }
  auto length = [flag](long long year) { return yearLength(static_cast<int>(year % 400), flag); };
  while (k > length(yy)) {
    k -= length(yy);
    ++yy;
  }
  const int year = yy > INT_MAX ? INT_MAX : yy < INT_MIN ? INT_MIN : static_cast<int>(yy);
  upf_date_from_yday(year, static_cast<int>(k), od, om, oy, flag);
}
