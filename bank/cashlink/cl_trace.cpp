// The link trace CX80.TRC: one entry per unit sent or received, when the
// Trace setting is on. An entry is the time of day "hh:mm:ss", the title,
// then the unit up to its first zero byte: a unit of more than two bytes
// shows its first two and last two bytes as "(c XX)" items (the character
// and its hex value) and the bytes between raw, with a line end whenever a
// line of the unit (items included) reaches 70 characters; a shorter unit
// is shown as items only. The key code of commands O and I is shown as
// "********".
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cl_int.h"

namespace cashlink {

namespace {

constexpr std::size_t line_width = 70;

// The unit with the key code of a frame of command O (field 4) or I
// (field 5) replaced.
std::string masked(const char *data) {
  std::string u(data);
  if (u.size() < 4 || u[0] != STX || u[1] != '1' || u[3] != ',') return u;
  int field = u[2] == 'O' ? 3 : u[2] == 'I' ? 4 : -1;
  if (field < 0) return u;
  std::size_t at = 2;
  for (int f = 0; f < field; ++f) {
    at = u.find(',', at);
    if (at == std::string::npos) return u;
    ++at;
  }
  std::size_t end = u.find_first_of(",\x03", at);
  if (end == std::string::npos) end = u.size();
  u.replace(at, end - at, "********");
  return u;
}

}  // namespace

std::string cl_trace_text(const char *title, const char *data) {
  std::string out(title ? title : "");
  // Only the driver's own frames carry a key code.
  const bool sent = title && std::strncmp(title, "Send", 4) == 0;
  const std::string u = sent ? masked(data ? data : "") : std::string(data ? data : "");
  std::size_t col = 0;
  auto item = [&](unsigned char c) {
    char b[8];
    std::snprintf(b, sizeof b, "(%c %02X)", c, c);
    out += b;
    col += 6;
  };
  const std::size_t n = u.size();
  if (n > 2) {
    item(static_cast<unsigned char>(u[0]));
    item(static_cast<unsigned char>(u[1]));
    for (std::size_t i = 2; i < n - 2; ++i) {
      out += u[i];
      if (++col >= line_width) {
        out += '\n';
        col = 0;
      }
    }
    item(static_cast<unsigned char>(u[n - 2]));
    item(static_cast<unsigned char>(u[n - 1]));
  } else {
    for (char c : u) item(static_cast<unsigned char>(c));
  }
  out += '\n';
  return out;
}

}  // namespace cashlink

extern "C" void TraceHexa(const char *title, const char *data) {
  if (!cashlink::cl_link().trace) return;
  std::FILE *f = std::fopen("CX80.TRC", "a");
  if (!f) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::fprintf(f, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  const std::string text = cashlink::cl_trace_text(title, data);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}
