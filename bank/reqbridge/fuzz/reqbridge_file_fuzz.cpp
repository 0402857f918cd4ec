// The communication file's reading and splitting, and the command line, on
// any bytes: lines stay within 255 characters, values within 127.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rb_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  reqbridge::message m;
  if (reqbridge::split_message(reinterpret_cast<const char *>(data), size, m)) {
    if (m.name.size() > 255 || m.request.size() > 255 || m.data.size() > 255) __builtin_trap();
  }
  // The same bytes as a command line, split at NULs.
  std::vector<std::string> args{"REQBRIDGE"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  args.push_back(cur);
  std::vector<const char *> argv;
  for (const auto &a : args) argv.push_back(a.c_str());
  const reqbridge::options o = reqbridge::parse_options(static_cast<int>(argv.size()), argv.data());
  if (o.app.size() > 127 || o.file.size() > 127 || o.start.size() > 127 || o.period <= 0) __builtin_trap();
  if (o.wrong < 0 || o.wrong >= static_cast<int>(argv.size())) __builtin_trap();
  return 0;
}
