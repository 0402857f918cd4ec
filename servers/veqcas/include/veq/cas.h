// Calendar server veqcas: the Gregorian calendar with ISO 8601 weeks and
// weekdays, for years of any sign (proleptic: the leap rule of every year
// is divisible by 4 and not by 100, or by 400).
//
// Weekday numbers: cas_wday1 counts Sunday 0 to Saturday 6; cas_weekday
// answers 1 Monday to 7 Sunday. A day is never compared with its month's
// length: a day outside the month counts on from the month's start.
#pragma once

#include <cstdint>

#include "veq/usk.h"

extern "C" {

// 1 for a leap year.
int cas_leap(int64_t year);
// Days of month 1 to 12; 0 for another month.
int cas_mdays(int64_t year, int month);
// Day of the year (1 January is 1) of a month 1 to 12.
int64_t cas_yday(int64_t year, int month, int64_t day);
// Weekday of 1 January, Sunday 0 to Saturday 6.
int cas_wday1(int64_t year);
// Weekday of the date, 1 Monday to 7 Sunday.
int cas_weekday(int64_t year, int month, int64_t day);
// ISO week number of the date.
int cas_weekno(int64_t year, int month, int64_t day);

// A month table of six rows: week[k] the week number of row k (0 for rows
// after the last day), day[k][j] the day in row k, column j (Monday first;
// 0 for an empty cell).
struct CAS_MONTH {
  int week[6];
  int day[6][7];
};
// Fills the table of month 1 to 12: 0, or 90 for another month.
int cas_table(int64_t year, int month, CAS_MONTH *out);

// The function table and its handlers (a result kind "number" each, but
// "month", which packs items of its own, "syntax" and "ident").
extern const USK_FUNC cas_ot[];
extern const int cas_ot_size;
int cas_dofw(USK_VALUE *slot, const char *fn, USK_VALUE year, USK_VALUE month, USK_VALUE day);
int cas_wofy(USK_VALUE *slot, const char *fn, USK_VALUE year, USK_VALUE month, USK_VALUE day);
int cas_dofy(USK_VALUE *slot, const char *fn, USK_VALUE year, USK_VALUE month, USK_VALUE day);
int cas_dprm(USK_VALUE *slot, const char *fn, USK_VALUE year, USK_VALUE month, USK_VALUE);
int cas_mtab(USK_VALUE *slot, const char *fn, USK_VALUE year, USK_VALUE month, USK_VALUE);
int cas_synt(USK_VALUE *slot, const char *fn, USK_VALUE name, USK_VALUE, USK_VALUE);
int cas_iden(USK_VALUE *slot, const char *fn, USK_VALUE, USK_VALUE, USK_VALUE);
// The server's request callback.
int16_t cas_func(int argc, char **argv, int pargc, char **pargv);

}  // extern "C"
