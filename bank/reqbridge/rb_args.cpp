// REQBRIDGE's command line.
#include <cstdlib>
#include <cstring>

#include "rb_int.h"

namespace reqbridge {

options parse_options(int argc, const char *const *argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (!a || a[0] != '-') break;
    const int at = i;
    const char letter = a[1];
    std::string value;
    bool has_value = false;
    if (letter != '\0' && a[2] != '\0') {
      value = a + 2;
      has_value = true;
    } else if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-') {
      value = argv[++i];
      has_value = true;
    }
    if (value.size() > rb_value_max) value.resize(rb_value_max);
    if (letter == 'g') {
      o.again = true;
      continue;
    }
    if (!has_value) {
      if (!o.wrong) o.wrong = at;
      continue;
    }
    switch (letter) {
      case 'a': o.app = value; o.has_app = true; break;
      case 'f': o.file = value; o.has_file = true; break;
      case 'p': o.start = value; o.has_start = true; break;
      case 't': o.period = std::strtol(value.c_str(), nullptr, 10); break;
      case 'v': o.level = std::atoi(value.c_str()); break;
      default:
        if (!o.wrong) o.wrong = at;
    }
  }
  if (o.period <= 0) o.period = 1000;
  return o;
}

}  // namespace reqbridge
