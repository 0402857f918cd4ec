// The option list and the answer file of a key press: the lines that hold
// the title, and the application name that follows the first '*'.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "veq/taskreg.h"

namespace {

bool holds(const std::string &line, const std::string &title) {
  if (title.empty()) return true;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(line.begin(), line.end(), title.begin(), title.end(), same) != line.end();
}

}  // namespace

std::string tr_matching_lines(const std::string &list, const std::string &title) {
  std::string out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t nl = list.find('\n', start);
    const std::size_t end = nl == std::string::npos ? list.size() : nl + 1;
    std::string line = list.substr(start, end - start);
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (holds(bare, title)) {
      out += line;
      if (out.back() != '\n') out += '\n';
    }
    start = end;
  }
  return out;
}

bool tr_answer_name(const char *data, std::size_t size, char name[5]) {
  const char *star = static_cast<const char *>(std::memchr(data, '*', size));
  if (!star) return false;
  std::size_t at = static_cast<std::size_t>(star - data) + 1;
  char got[5] = {};
  std::size_t n = 0;
  while (n < 4 && at < size && data[at] != '\n' && data[at] != '\r' && data[at] != '\0') got[n++] = data[at++];
  if (n == 0) return false;
  std::memcpy(name, got, sizeof got);
  return true;
}
