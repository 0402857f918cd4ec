// Reading tagged texts (veq/bas_data.h). The text comes from files and
// programs: every step stays inside its length.
#include <string_view>

#include "veq/bas_data.h"

namespace {

void dropLineEnd(std::string_view &v) {
  if (v.size() >= 2 && v.substr(v.size() - 2) == "\r\n")
    v.remove_suffix(2);
  else if (!v.empty() && v.back() == '\n')
    v.remove_suffix(1);
}

}  // namespace

void bas_walkTagged(const char *text, size_t length,
                    const std::function<void(const std::string &, const std::string &)> &entry) {
  const std::string_view t(text, length);
  size_t pos = 0;
  while (pos < t.size()) {
    const size_t lt = t.find('<', pos);
    if (lt == std::string_view::npos) return;
    const size_t gt = t.find('>', lt + 1);
    if (gt == std::string_view::npos) return;
    const std::string name(t.substr(lt + 1, gt - lt - 1));
    size_t p = gt + 1;
    std::string_view value;
    if (t.substr(p, 2) == "[{") {
      // Nested pairs are matched; without its closing pair the value runs
      // to the end of the text.
      size_t q = p + 2;
      int depth = 1;
      while (q < t.size()) {
        if (t.substr(q, 2) == "[{") {
          ++depth;
          q += 2;
        } else if (t.substr(q, 2) == "}]") {
          if (--depth == 0) break;
          q += 2;
        } else {
          ++q;
        }
      }
      const size_t stop = q < t.size() ? q : t.size();
      value = t.substr(p + 2, stop - (p + 2));
      pos = q < t.size() ? q + 2 : t.size();
    } else {
      const size_t next = t.find('<', p);
      const size_t stop = next == std::string_view::npos ? t.size() : next;
      value = t.substr(p, stop - p);
      pos = stop;
    }
    dropLineEnd(value);
    entry(name, std::string(value));
  }
}
