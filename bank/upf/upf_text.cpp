// Text functions of the bank services: splitting, trimming, padding and
// substrings of texts, in place on the caller's text.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "veq/upf.h"

int upf_split(const std::string &text, char separator, std::string &first, std::string &second) {
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) {
    first = text;
    second.clear();
    return 1;
  }
  const std::string copy = text;  // first or second may be text itself
  first = copy.substr(0, at);
  second = copy.substr(at + 1);
  return 0;
}

void upf_rtrim(std::string &text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

void upf_pad_right(std::string &text, int n) {
  if (n > 0 && text.size() < static_cast<std::size_t>(n)) text.append(static_cast<std::size_t>(n) - text.size(), ' ');
}

void upf_pad_zeros(std::string &text, int n) {
  if (n > 0 && text.size() < static_cast<std::size_t>(n)) text.insert(0, static_cast<std::size_t>(n) - text.size(), '0');
}

void upf_pad_decimals(std::string &text, int n) {
  if (n > 0 && text.size() < static_cast<std::size_t>(n)) text.append(static_cast<std::size_t>(n) - text.size(), '0');
}

void upf_strip_number(std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.' || (i == 0 && text[i] == '+')) continue;
    out += text[i];
  }
  text = out;
}

void upf_substr(std::string &out, const std::string &text, int first, int last) {
  const long n = static_cast<long>(text.size());
  const long a = std::max(0, first);
  const long b = std::min<long>(last, n - 1);
  const std::string copy = text;
  out = a <= b ? copy.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a + 1)) : std::string();
}

long upf_substr_num(const std::string &text, int first, int last) {
  std::string part;
  upf_substr(part, text, first, last);
  errno = 0;
  const long v = std::strtol(part.c_str(), nullptr, 10);
  return errno == ERANGE ? (v < 0 ? LONG_MIN : LONG_MAX) : v;
}
