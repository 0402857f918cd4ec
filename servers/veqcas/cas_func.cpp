// The functions of veqcas and its function table.
#include <cstdio>
#include <string>

#include "veq/cas.h"

namespace {

bool badMonth(USK_VALUE month) { return month < 1 || month > 12; }
int mon(USK_VALUE month) { return static_cast<int>(month); }

void packText(const std::string &name, const std::string &value) {
  veq_pack(1, UPS_T_TEXT, value.c_str(), name.c_str(), nullptr);
}

}  // namespace

extern "C" {

const USK_FUNC cas_ot[] = {
    {"dayname", "get index to day in week from date", "call ups(\"veqcas\",\"dayname\",year,month,day)", cas_dofw,
     USK_R_NUMBER, "", "dayname", 3, {USK_A_NUMBER, USK_A_NUMBER, USK_A_NUMBER}},
    {"week", "get week number from date", "call ups(\"veqcas\",\"week\",year,month,day)", cas_wofy, USK_R_NUMBER,
     "", "week", 3, {USK_A_NUMBER, USK_A_NUMBER, USK_A_NUMBER}},
    {"dayofyear", "get day of year from date", "call ups(\"veqcas\",\"dayofyear\",year,month,day)", cas_dofy,
     USK_R_NUMBER, "", "dayofyear", 3, {USK_A_NUMBER, USK_A_NUMBER, USK_A_NUMBER}},
    {"dayspermonth", "get number of days in a month", "call ups(\"veqcas\",\"dayspermonth\",year,month)",
     cas_dprm, USK_R_NUMBER, "", "dayspermonth", 2, {USK_A_NUMBER, USK_A_NUMBER, USK_A_NONE}},
    {"month", "get month table", "call ups(\"veqcas\",\"month\",year,month)", cas_mtab, USK_R_NONE, "", "", 2,
     {USK_A_NUMBER, USK_A_NUMBER, USK_A_NONE}},
    {"syntax", "get the syntax of an order", "call ups(\"veqcas\",\"syntax\",\"order\")", cas_synt, USK_R_TEXT,
     "", "text", 1, {USK_A_TEXT, USK_A_NONE, USK_A_NONE}},
    {"ident", "get product identity", "call ups(\"veqcas\",\"ident\")", cas_iden, USK_R_TEXT, "", "text", 0,
     {USK_A_NONE, USK_A_NONE, USK_A_NONE}},
};
const int cas_ot_size = sizeof cas_ot / sizeof cas_ot[0];

int cas_dofw(USK_VALUE *slot, const char *, USK_VALUE year, USK_VALUE month, USK_VALUE day) {
  *slot = 0;
  if (badMonth(month)) return 90;
  *slot = cas_weekday(year, mon(month), day);
  return 0;
}

int cas_wofy(USK_VALUE *slot, const char *, USK_VALUE year, USK_VALUE month, USK_VALUE day) {
  *slot = 0;
  if (badMonth(month)) return 90;
  *slot = cas_weekno(year, mon(month), day);
  return 0;
}

int cas_dofy(USK_VALUE *slot, const char *, USK_VALUE year, USK_VALUE month, USK_VALUE day) {
  *slot = 0;
  if (badMonth(month)) return 90;
  // A day far outside the month may pass 32 bits: the result wraps as the
  // 32-bit number it is packed as.
  *slot = static_cast<int32_t>(static_cast<uint32_t>(cas_yday(year, mon(month), day)));
  return 0;
}

int cas_dprm(USK_VALUE *slot, const char *, USK_VALUE year, USK_VALUE month, USK_VALUE) {
  *slot = 0;
  if (badMonth(month)) return 90;
  *slot = cas_mdays(year, mon(month));
  return 0;
}

// Items in the order the table is filled: the empty cells before day 1,
// "w1", the days; then each further row's "w" and its cells.
int cas_mtab(USK_VALUE *, const char *, USK_VALUE year, USK_VALUE month, USK_VALUE) {
  CAS_MONTH t;
  if (cas_table(year, mon(month), &t) != 0) return 90;
  auto cell = [&](int k, int j) {
    const int d = t.day[k][j];
    packText("d" + std::to_string(k + 1) + std::to_string(j + 1), d ? std::to_string(d) : "");
  };
  int j0 = 0;
  while (j0 < 7 && !t.day[0][j0]) cell(0, j0++);
  for (int k = 0; k < 6; ++k) {
    packText("w" + std::to_string(k + 1), t.week[k] ? "+" + std::to_string(t.week[k]) : "");
    for (int j = k == 0 ? j0 : 0; j < 7; ++j) cell(k, j);
  }
  return 0;
}

int cas_synt(USK_VALUE *slot, const char *, USK_VALUE name, USK_VALUE, USK_VALUE) {
  return usk_synt(cas_ot, cas_ot_size, reinterpret_cast<const char *>(name), slot);
}

int cas_iden(USK_VALUE *slot, const char *, USK_VALUE, USK_VALUE, USK_VALUE) { return prt_iden(slot); }

int16_t cas_func(int argc, char **argv, int, char **) { return usk_func(cas_ot, cas_ot_size, 3, argc, argv); }

}  // extern "C"
