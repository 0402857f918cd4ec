// Driver of the calendar's outside oracle (cas_oracle.py): answers the
// calendar functions of veqcas for the dates it is asked about, one line
// each, read from standard input:
//   range Y1 Y2     every date of the years Y1 to Y2:
//                   "y m d dayname week dayofyear dayspermonth"
//   date Y M D      the same line for one date
//   months Y1 Y2    the month table of every month of the years:
//                   "y m w1 ... w6 d11 ... d67" (0 for an empty item)
// The answers come from the server's handlers, as a request gets them.
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/cas.h"

namespace {

long call(int (*handler)(USK_VALUE *, const char *, USK_VALUE, USK_VALUE, USK_VALUE), long y, long m, long d) {
  USK_VALUE slot = 0;
  handler(&slot, "", y, m, d);
  return static_cast<long>(slot);
}

void date(long y, long m, long d) {
  std::printf("%ld %ld %ld %ld %ld %ld %ld\n", y, m, d, call(cas_dofw, y, m, d), call(cas_wofy, y, m, d),
              call(cas_dofy, y, m, d), call(cas_dprm, y, m, 0));
}

}  // namespace

int main() {
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    char what[16] = {};
    long a = 0, b = 0, c = 0;
    const int n = std::sscanf(line, "%15s %ld %ld %ld", what, &a, &b, &c);
    if (n >= 3 && std::strcmp(what, "range") == 0) {
      for (long y = a; y <= b; ++y)
        for (int m = 1; m <= 12; ++m)
          for (int d = 1; d <= cas_mdays(y, m); ++d) date(y, m, d);
    } else if (n == 4 && std::strcmp(what, "date") == 0) {
      date(a, b, c);
    } else if (n >= 3 && std::strcmp(what, "months") == 0) {
      for (long y = a; y <= b; ++y)
        for (int m = 1; m <= 12; ++m) {
          CAS_MONTH t;
          cas_table(y, m, &t);
          std::string out = std::to_string(y) + " " + std::to_string(m);
          for (int k = 0; k < 6; ++k) out += " " + std::to_string(t.week[k]);
          for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 7; ++j) out += " " + std::to_string(t.day[k][j]);
          std::puts(out.c_str());
        }
    } else {
      std::printf("? %s", line);
    }
  }
  return 0;
}
