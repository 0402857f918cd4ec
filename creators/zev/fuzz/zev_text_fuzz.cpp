// Random sources folded into editor lines and read back, and random
// environment lists split into form fields and joined: every element and
// item comes back whole, the join holds exactly the elements with a name
// and '=', and nothing overruns whatever the lengths, backslashes and '='.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "veq/zev.h"

namespace {

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t end; (end = text.find(sep, at)) != std::string::npos; at = end + 1) out.push_back(text.substr(at, end - at));
  out.push_back(text.substr(at));
  return out;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string in(reinterpret_cast<const char *>(data), size);
  // Environment lists: the fields' join is the list of the first 100
  // elements that have a name before their last '='.
  {
    std::map<std::string, std::string> m;
    for (const auto &[name, value] : dma::envFields(in)) m[name] = value;
    std::string want;
    const std::vector<std::string> elems = split(in, ',');
    for (size_t i = 0; i < elems.size() && i < 100; ++i) {
      const size_t eq = elems[i].rfind('=');
      if (eq == std::string::npos || eq == 0) continue;
      want += (want.empty() ? "" : ",") + elems[i];
    }
    check(dma::envJoin(m) == want);
  }
  // Sources: the input's lines (line ends and blanks are the editor's
  // separators) as numbered items and as a list come back whole.
  std::vector<std::string> items;
  for (const std::string &l : split(in, '\n')) {
    if (!l.empty()) items.push_back(l);
  }
  check(dma::textLines(dma::linesText(items)) == items);
  std::string list, want;
  bool first = true;
  for (const std::string &e : split(in, ',')) {
    std::string elem;
    for (char c : e) {
      if (c != '\n' && c != ' ') elem += c;
    }
    list += (first ? "" : ",") + elem;
    first = false;
    if (!elem.empty()) want += (want.empty() ? "" : ",") + elem;
  }
  check(dma::textList(dma::listText(list)) == want);
  return 0;
}
