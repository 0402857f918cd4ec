// The viewer's options and window position in the user profile: section
// "prVW2" of a text profile, each key's bytes as hexadecimal text, the
// numbers little-endian at fixed offsets:
//   "COLORS"     9 bytes: blue, green, red of background, text, lines
//   "REFRESH"    8 bytes: u32 on/off, u32 interval in ms
//   "FONTINFO"  34 bytes: 32 bytes face name (NUL-padded), u16 point size in tenths
//   "CENTERING"  4 bytes: u32 switch
//   "WINDOWPOS" 44 bytes: u32 flags, i32 cy, cx, y, x, u32 insert-behind,
//                window, two reserved; i16 restore x, y, cx, cy
// A key of another length, or not hex, keeps its default.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "veq/osd.h"
#include "veq/prvw2.h"

namespace prvw2 {

namespace {

constexpr const char *kSection = "prVW2";

void put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
uint32_t get16(const std::vector<uint8_t> &b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t get32(const std::vector<uint8_t> &b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The profile writer needs an existing file.
int ensure_file(const std::string &file) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return 0;
  const auto dir = std::filesystem::path(file).parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  std::ofstream f(file, std::ios::app);
  return f ? 0 : 95;
}

int write_key(const std::string &file, const char *key, const std::vector<uint8_t> &bytes) {
  if (int rc = ensure_file(file)) return rc;
  return osd_WriteProfileString(file.c_str(), kSection, key, prv_encode_hex(bytes).c_str());
}

bool read_key(const std::string &file, const char *key, std::string &value) {
  char buf[256];
  if (osd_GetProfileString(file.c_str(), kSection, key, buf, sizeof buf) != 0) return false;
  value = buf;
  return true;
}

}  // namespace

std::string prv_encode_hex(const std::vector<uint8_t> &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

bool prv_decode_hex(std::string_view text, size_t size, std::vector<uint8_t> &out) {
  if (text.size() != size * 2) return false;
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    b[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  out = std::move(b);
  return true;
}

std::vector<uint8_t> prv_pack_winpos(const prv_winpos &p) {
  std::vector<uint8_t> b;
  for (uint32_t v : {p.fl, static_cast<uint32_t>(p.cy), static_cast<uint32_t>(p.cx), static_cast<uint32_t>(p.y),
                     static_cast<uint32_t>(p.x), p.behind, p.hwnd, p.reserved1, p.reserved2})
    put32(b, v);
  for (int16_t v : {p.restore_x, p.restore_y, p.restore_cx, p.restore_cy}) put16(b, static_cast<uint16_t>(v));
  return b;
}

prv_winpos prv_unpack_winpos(const std::vector<uint8_t> &b) {
  prv_winpos p;
  if (b.size() < prv_winpos_size) return p;
  p.fl = get32(b, 0);
  p.cy = static_cast<int32_t>(get32(b, 4));
  p.cx = static_cast<int32_t>(get32(b, 8));
  p.y = static_cast<int32_t>(get32(b, 12));
  p.x = static_cast<int32_t>(get32(b, 16));
  p.behind = get32(b, 20);
  p.hwnd = get32(b, 24);
  p.reserved1 = get32(b, 28);
  p.reserved2 = get32(b, 32);
  p.restore_x = static_cast<int16_t>(get16(b, 36));
  p.restore_y = static_cast<int16_t>(get16(b, 38));
  p.restore_cx = static_cast<int16_t>(get16(b, 40));
  p.restore_cy = static_cast<int16_t>(get16(b, 42));
  return p;
}

bool prv_apply_option(const std::string &key, std::string_view value, prv_options &o) {
  std::vector<uint8_t> b;
  if (key == "COLORS") {
    if (!prv_decode_hex(value, 9, b)) return false;
    std::memcpy(o.colours, b.data(), 9);
  } else if (key == "REFRESH") {
    if (!prv_decode_hex(value, 8, b)) return false;
    o.refresh_on = get32(b, 0);
    o.interval_ms = get32(b, 4);
  } else if (key == "FONTINFO") {
    if (!prv_decode_hex(value, 34, b)) return false;
    std::memcpy(o.face, b.data(), 32);
    o.face[31] = '\0';  // a name that fills the field is cut, never left open
    o.point_tenths = static_cast<uint16_t>(get16(b, 32));
  } else if (key == "CENTERING") {
    if (!prv_decode_hex(value, 4, b)) return false;
    o.centring = get32(b, 0);
  } else {
    return false;
  }
  return true;
}

std::string prv_profile_path() {
  if (const char *f = std::getenv("VEQ_USERINI"); f != nullptr && *f) return f;
  if (const char *x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && *x) return std::string(x) + "/veq/user.ini";
  const char *home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/veq/user.ini";
}

int prv_read_options(const std::string &file, prv_options &o) {
  int taken = 0;
  std::string v;
  for (const char *key : {"COLORS", "REFRESH", "FONTINFO", "CENTERING"})
    if (read_key(file, key, v) && prv_apply_option(key, v, o)) ++taken;
  return taken;
}

int prv_write_options(const std::string &file, const prv_options &o) {
  std::vector<uint8_t> centring, colours(o.colours, o.colours + 9), refresh, font;
  put32(centring, o.centring);
  put32(refresh, o.refresh_on);
  put32(refresh, o.interval_ms);
  font.assign(o.face, o.face + 32);
  put16(font, o.point_tenths);
  for (auto &[key, bytes] : {std::pair<const char *, std::vector<uint8_t> &>{"CENTERING", centring},
                             {"COLORS", colours}, {"FONTINFO", font}, {"REFRESH", refresh}})
    if (int rc = write_key(file, key, bytes)) return rc;
  return 0;
}

bool prv_read_winpos(const std::string &file, prv_winpos &p) {
  std::string v;
  std::vector<uint8_t> b;
  if (!read_key(file, "WINDOWPOS", v) || !prv_decode_hex(v, prv_winpos_size, b)) return false;
  p = prv_unpack_winpos(b);
  return true;
}

int prv_write_winpos(const std::string &file, const prv_winpos &p) {
  return write_key(file, "WINDOWPOS", prv_pack_winpos(p));
}

}  // namespace prvw2
