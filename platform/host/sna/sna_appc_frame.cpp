// The APPC frames between the node stand-in and a partner (sna_appc.h).
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "veq/sna_appc.h"

namespace veq::sna {

namespace {

std::size_t get32(const uint8_t *p) {
  return (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
}

void put32(std::string &s, uint32_t v) {
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
}

void put_name(std::string &s, const std::string &v, std::size_t width) {
  std::string n = v.substr(0, width);
  n.resize(width, '\x40');
  s += n;
}

// Whether the fields after the kind byte have the kind's size: exact, or at
// least the fixed part for the kinds that carry bytes.
bool size_fits(appc_kind k, std::size_t fields) {
  switch (k) {
    case appc_kind::attach: return fields >= appc_attach_fixed;
    case appc_kind::answer: return fields == 6;
    case appc_kind::data: return fields >= 1;
    case appc_kind::turn: case appc_kind::confirm: case appc_kind::confirmed: case appc_kind::request_to_send:
      return fields == 0;
    case appc_kind::deallocate: case appc_kind::send_error: return fields == 1;
  }
  return false;
}

bool known(uint8_t k) { return k >= 1 && k <= 9; }

bool recv_all(int fd, uint8_t *p, std::size_t n) {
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

appc_parse parse_appc(const uint8_t *data, std::size_t size, appc_frame &out, std::size_t &used) {
  if (size < 4) return appc_parse::more;
  const std::size_t len = get32(data);
  if (len == 0 || len > appc_frame_max) return appc_parse::bad;
  if (size >= 5 && !known(data[4])) return appc_parse::bad;
  if (size < 4 + len) return appc_parse::more;
  const auto kind = static_cast<appc_kind>(data[4]);
  const uint8_t *f = data + 5;
  const std::size_t n = len - 1;
  if (!size_fits(kind, n)) return appc_parse::bad;
  out = appc_frame{};
  out.kind = kind;
  switch (kind) {
    case appc_kind::attach: {
      std::size_t at = 0;
      auto name = [&](std::string &dst, std::size_t w) {
        dst.assign(reinterpret_cast<const char *>(f + at), w);
        at += w;
      };
      name(out.tp_name, appc_tp_width);
      name(out.mode_name, appc_mode_width);
      out.sync_level = f[at++];
      out.conv_type = f[at++];
      out.security = f[at++];
      name(out.user_id, appc_user_width);
      name(out.password, appc_pw_width);
      name(out.lu_name, appc_lu_width);
      const std::size_t pip = (std::size_t{f[at]} << 8) | f[at + 1];
      at += 2;
      if (at + pip != n) return appc_parse::bad;
      out.pip.assign(reinterpret_cast<const char *>(f + at), pip);
      break;
    }
    case appc_kind::answer:
      out.primary = static_cast<uint16_t>((f[0] << 8) | f[1]);
      out.secondary = static_cast<uint32_t>(get32(f + 2));
      break;
    case appc_kind::data:
      if (f[0] > 1) return appc_parse::bad;
      out.flag = f[0];
      out.bytes.assign(reinterpret_cast<const char *>(f + 1), n - 1);
      break;
    case appc_kind::deallocate:
    case appc_kind::send_error:
      out.flag = f[0];
      break;
    default:
      break;
  }
  used = 4 + len;
  return appc_parse::ok;
}

std::string encode_appc(const appc_frame &f) {
  std::string b;
  b += static_cast<char>(f.kind);
  switch (f.kind) {
    case appc_kind::attach: {
      put_name(b, f.tp_name, appc_tp_width);
      put_name(b, f.mode_name, appc_mode_width);
      b += static_cast<char>(f.sync_level);
      b += static_cast<char>(f.conv_type);
      b += static_cast<char>(f.security);
      put_name(b, f.user_id, appc_user_width);
      put_name(b, f.password, appc_pw_width);
      put_name(b, f.lu_name, appc_lu_width);
      const std::size_t room = appc_frame_max - 1 - appc_attach_fixed;
      const std::string pip = f.pip.substr(0, room < 0xFFFF ? room : 0xFFFF);
      b += static_cast<char>(pip.size() >> 8);
      b += static_cast<char>(pip.size() & 0xFF);
      b += pip;
      break;
    }
    case appc_kind::answer:
      b += static_cast<char>(f.primary >> 8);
      b += static_cast<char>(f.primary & 0xFF);
      put32(b, f.secondary);
      break;
    case appc_kind::data:
      b += static_cast<char>(f.flag ? 1 : 0);
      b += f.bytes.substr(0, appc_frame_max - 2);
      break;
    case appc_kind::deallocate:
    case appc_kind::send_error:
      b += static_cast<char>(f.flag);
      break;
    default:
      break;
  }
  std::string out;
  put32(out, static_cast<uint32_t>(b.size()));
  return out + b;
}

bool read_appc(int fd, appc_frame &out) {
  uint8_t head[5];
  if (!recv_all(fd, head, 5)) return false;
  std::size_t used = 0;
  if (parse_appc(head, 5, out, used) == appc_parse::bad) return false;
  const std::size_t len = get32(head);
  std::vector<uint8_t> buf(4 + len);
  for (int i = 0; i < 5; ++i) buf[static_cast<std::size_t>(i)] = head[i];
  if (len > 1 && !recv_all(fd, buf.data() + 5, len - 1)) return false;
  return parse_appc(buf.data(), buf.size(), out, used) == appc_parse::ok;
}

bool write_appc(int fd, const appc_frame &f) {
  const std::string b = encode_appc(f);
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
