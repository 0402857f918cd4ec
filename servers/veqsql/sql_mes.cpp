// The message file of the SQL server: the texts of its server errors and of
// sqlcodes 100 and 284, read once at start.
//
// Format: one message per line, "number: text"; the number is made of all
// digits before the first ':' (other characters there are ignored), the
// text starts at the second character after the ':'. Lines that begin with
// '#', lack a ':' or have number 0 are passed over; trailing blanks and line
// ends go. Lines are read in pieces of at most 999 characters.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sql_int.h"

namespace veq::sql {

namespace {

std::vector<std::pair<int, std::string>> &table() {
  static std::vector<std::pair<int, std::string>> t;
  return t;
}

bool mes_compare(const std::pair<int, std::string> &a, const std::pair<int, std::string> &b) {
  return a.first < b.first;
}

}  // namespace

void mes_init(const std::string &path) {
  auto &t = table();
  t.clear();
  if (!osy_fopen(path)) return;
  std::string line;
  while (osy_fgets(line)) {
    if (!line.empty() && line[0] == '#') continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    long n = 0;
    for (std::size_t i = 0; i < colon; ++i)
      if (line[i] >= '0' && line[i] <= '9' && n < 100000000) n = n * 10 + (line[i] - '0');
    if (n == 0) continue;
    t.emplace_back(static_cast<int>(n), colon + 2 <= line.size() ? line.substr(colon + 2) : std::string());
  }
  osy_fclose();
  std::stable_sort(t.begin(), t.end(), mes_compare);
}

std::string mes_string(int code) {
  const auto &t = table();
  const int key = std::abs(code);
  std::size_t lo = 0, hi = t.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (t[mid].first < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo < t.size() && t[lo].first == key) return t[lo].second;
  char b[40];
  std::snprintf(b, sizeof b, "** %d **", code);
  return b;
}

}  // namespace veq::sql
