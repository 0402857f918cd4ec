// Clock and date operators of the evaluator: tim (26) and day (27) give the
// local time and date of the system clock as numbers in the layout their
// code selects; dat (31) checks a date written in one of those layouts.
//
//   code  tim        day                 dat reads
//   1     +HHMMSS    +YYMMDD             six digits, YYMMDD
//   2     +HHMM      +DDMMYY             six digits, DDMMYY
//   3                +MMDDYY             six digits, MMDDYY
//   11               +YYYYMMDD           eight digits, YYYYMMDD
//   12               +DDMMYYYY           eight digits, DDMMYYYY
//   13               +MMDDYYYY           eight digits, MMDDYYYY
//
// A code without a layout gives an empty text. Two-digit years are checked
// as they are written (00 to 99), so 00 is a leap year.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bas_int.h"
#include "bas_oper.h"

namespace {

// The code operand: the whole number it converts to, -1 for a negative or
// overlong one. False with the error code set.
bool code(int64_t *k) {
  basx::Whole w;
  if (!basx::popWhole(basx::xc().left, &w)) return false;
  *k = w.negative || w.magnitude > 99 ? -1 : static_cast<int64_t>(w.magnitude);
  return true;
}

std::tm localNow() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

int pushNumber(const char *text, int len) {
  if (len <= 0) return basx::pushEmpty();
  return basx::pushCopy(BAS_VT_NUMBER, text, static_cast<size_t>(len));
}

// The fields of a date layout in the order they are written.
enum Field { kYear, kMonth, kDay };
struct Layout {
  int code;
  bool fullYear;
  Field order[3];
};
constexpr Layout kLayouts[] = {
    {1, false, {kYear, kMonth, kDay}},  {2, false, {kDay, kMonth, kYear}},  {3, false, {kMonth, kDay, kYear}},
    {11, true, {kYear, kMonth, kDay}},  {12, true, {kDay, kMonth, kYear}},  {13, true, {kMonth, kDay, kYear}},
};

const Layout *layoutOf(int64_t k) {
  for (const Layout &l : kLayouts)
    if (l.code == k) return &l;
  return nullptr;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthLength(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Whether date (a number text) is a valid date in the layout: a '+', then
// exactly the layout's digits and nothing else.
bool validDate(const Layout &l, const char *date, size_t len) {
  const size_t digits = l.fullYear ? 8 : 6;
  if (len != digits + 1 || date[0] != '+') return false;
  int value[3] = {};
  const char *p = date + 1;
  for (int f = 0; f < 3; ++f) {
    const int width = l.order[f] == kYear && l.fullYear ? 4 : 2;
    for (int i = 0; i < width; ++i, ++p) {
      if (!basx::isDigit(*p)) return false;
      value[l.order[f]] = value[l.order[f]] * 10 + (*p - '0');
    }
  }
  const int y = value[kYear], m = value[kMonth], d = value[kDay];
  return m >= 1 && m <= 12 && d >= 1 && d <= monthLength(y, m);
}

}  // namespace

int bo_tim(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  int64_t k = 0;
  if (!code(&k)) return -1;
  const std::tm t = localNow();
  char text[32];
  int len = 0;
  if (k == 1)
    len = std::snprintf(text, sizeof text, "+%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
  else if (k == 2)
    len = std::snprintf(text, sizeof text, "+%02d%02d", t.tm_hour, t.tm_min);
  return pushNumber(text, len);
}

int bo_day(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  int64_t k = 0;
  if (!code(&k)) return -1;
  const std::tm t = localNow();
  const int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday;
  const Layout *l = layoutOf(k);
  char text[48];
  int len = 0;
  if (l != nullptr) {
    int value[3] = {};
    value[kYear] = l->fullYear ? year : year % 100;
    value[kMonth] = month;
    value[kDay] = day;
    len = std::snprintf(text, sizeof text, l->fullYear && l->order[0] == kYear ? "+%04d%02d%02d"
                                           : l->fullYear                     ? "+%02d%02d%04d"
                                                                             : "+%02d%02d%02d",
                        value[l->order[0]], value[l->order[1]], value[l->order[2]]);
  }
  return pushNumber(text, len);
}

int bo_dat(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (bs_dnpop() != 0) return -1;
  BAS_XCTX &x = basx::xc();
  // The format must be exactly one of the texts +1 ... +13.
  const char *f = x.left->text;
  int64_t k = -1;
  if (x.left->length == 2 && f[0] == '+' && basx::isDigit(f[1]))
    k = f[1] - '0';
  else if (x.left->length == 3 && f[0] == '+' && f[1] == '1' && basx::isDigit(f[2]))
    k = 10 + (f[2] - '0');
  const Layout *l = layoutOf(k);
  return basx::pushTruth(l != nullptr && validDate(*l, x.right->text, x.right->length));
}
