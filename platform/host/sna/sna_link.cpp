// The link protocol's frames (sna_link.h).
#include "veq/sna_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace veq::sna {

parse_result parse_frame(const uint8_t *data, std::size_t size, frame &out, std::size_t &used) {
  if (size < 4) return parse_result::more;
  const std::size_t len = (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) | (std::size_t{data[2]} << 8) | data[3];
  if (len < frame_head || len > frame_max) return parse_result::bad;
  if (size >= 5) {
    const uint8_t flow = data[4];
    if (flow != 0 && flow != 1 && flow != 2 && flow != 4 && flow != 8) return parse_result::bad;
  }
  if (size < 4 + len) return parse_result::more;
  out.flow = data[4];
  for (int i = 0; i < 6; ++i) out.th[i] = data[5 + i];
  for (int i = 0; i < 3; ++i) out.rh[i] = data[11 + i];
  out.ru.assign(reinterpret_cast<const char *>(data + 4 + frame_head), len - frame_head);
  used = 4 + len;
  return parse_result::ok;
}

std::string encode_frame(const frame &f) {
  const std::size_t len = frame_head + f.ru.size();
  std::string out;
  out += static_cast<char>((len >> 24) & 0xFF);
  out += static_cast<char>((len >> 16) & 0xFF);
  out += static_cast<char>((len >> 8) & 0xFF);
  out += static_cast<char>(len & 0xFF);
  out += static_cast<char>(f.flow);
  out.append(reinterpret_cast<const char *>(f.th), 6);
  out.append(reinterpret_cast<const char *>(f.rh), 3);
  out += f.ru;
  return out;
}

uint8_t message_type(const frame &f) {
  if (f.rh[0] & 0x80) return 0x02;
  const bool fi = (f.rh[0] & 0x08) != 0;
  if (!fi) return (f.flow & 0x0C) ? 0x11 : 0x01;
  if (f.ru.empty()) return 0;
  const uint8_t code = static_cast<uint8_t>(f.ru[0]);
  // LUSTAT on the SSCP flow has its own type.
  if (code == 0x04 && (f.flow & 0x0C)) return 0x14;
  return code;
}

namespace {
bool read_all(int fd, uint8_t *p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}
}  // namespace

bool read_frame(int fd, frame &out) {
  uint8_t head[4 + frame_head];
  if (!read_all(fd, head, 5)) return false;
  std::size_t used = 0;
  if (parse_frame(head, 5, out, used) == parse_result::bad) return false;
  const std::size_t len = (std::size_t{head[0]} << 24) | (std::size_t{head[1]} << 16) | (std::size_t{head[2]} << 8) | head[3];
  std::vector<uint8_t> buf(4 + len);
  for (int i = 0; i < 5; ++i) buf[static_cast<std::size_t>(i)] = head[i];
  if (!read_all(fd, buf.data() + 5, len - 1)) return false;
  return parse_frame(buf.data(), buf.size(), out, used) == parse_result::ok;
}

bool write_frame(int fd, const frame &f) {
  const std::string b = encode_frame(f);
  std::size_t off = 0;
  while (off < b.size()) {
    const ssize_t w = ::send(fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    off += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace veq::sna
