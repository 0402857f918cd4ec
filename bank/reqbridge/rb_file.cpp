// The communication file's text: splitting what the application wrote and
// composing what the bridge writes.
#include <cstring>

#include "rb_int.h"

namespace reqbridge {

namespace {

// The line from `at` to the next line end (or the end), cut to 255
// characters and without a carriage return; `at` moves past the line end.
std::string take_line(const std::string &text, std::size_t &at) {
  if (at > text.size()) return {};
  std::size_t nl = text.find('\n', at);
  std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
  at = nl == std::string::npos ? text.size() + 1 : nl + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > rb_line_max) line.resize(rb_line_max);
  return line;
}

}  // namespace

bool split_message(const char *bytes, std::size_t size, message &out) {
  if (size > rb_read_max) size = rb_read_max;
  const std::string text(bytes, strnlen(bytes, size));
  if (text.find('\n') == std::string::npos) return false;
  std::size_t at = 0;
  out.name = take_line(text, at);
  out.request = take_line(text, at);
  out.data = take_line(text, at);
  return true;
}

std::string compose_message(const std::string &app, const std::string &name, const std::string &data) {
  return app.substr(0, rb_line_max) + "\n" + name.substr(0, rb_line_max) + "\n" + data.substr(0, rb_line_max);
}

bool waiting_for_app(const message &m, const std::string &app) {
  return m.name.compare(0, app.size(), app) == 0;
}

}  // namespace reqbridge
