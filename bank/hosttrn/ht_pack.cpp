// pack: a transaction segment of the workstation turned into the host's
// form: every byte through the workstation-to-EBCDIC table, '^' letting
// the next byte pass as it is, and the result's 0x00 and 0x1F bytes
// escaped as 1F FF and 1F 1F.
#include <cstdlib>

#include "ht_int.h"
#include "upf_int.h"

namespace hts {

std::string pack_bytes(const std::string &ws) {
  std::string out;
  out.reserve(ws.size() * 2);
  auto put = [&out](unsigned char c) {
    if (c == 0x00) {
      out += '\x1F';
      out += '\xFF';
    } else if (c == 0x1F) {
      out += '\x1F';
      out += '\x1F';
    } else {
      out += static_cast<char>(c);
    }
  };
  const std::size_t n = ws.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(ws[i]);
    if (c == 0x1F && i + 1 < n) {
      const auto d = static_cast<unsigned char>(ws[i + 1]);
      if (d == 0x1F || d == 0xFF) {
        put(kWsToEbc[d == 0x1F ? 0x1F : 0x00]);
        ++i;
        continue;
      }
    }
    if (c == '^' && i + 1 < n) {
      put(static_cast<unsigned char>(ws[++i]));
      continue;
    }
    put(kWsToEbc[c]);
  }
  return out;
}

namespace {

// A length item: its decimal number, 0 when it holds none or a negative one.
std::size_t length_of(const std::string &text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return v > 0 ? static_cast<std::size_t>(v) : 0;
}

}  // namespace

int16_t hosttrn_format(int argc, char **, int, char **) {
  upf_log(3, "%s > hosttrn_format\n", upf_timestamp());
  const char *buf = argc > 2 ? upf_get_buffer(2) : nullptr;
  std::string len_text, seg;
  if (!buf || upf_unpack_item(buf, "snd_segm_len", len_text) || upf_unpack_item(buf, "snd_segm", seg)) {
    upf_log(3, "%s < hosttrn_format(98)\n", upf_timestamp());
    return 98;
  }
  // The segment is the item's bytes: a length beyond them counts as the
  // item's own, a shorter one cuts it.
  const std::size_t len = length_of(len_text);
  if (len < seg.size()) seg.resize(len);
  dump_buf("hosttrn_write:", seg, false);
  const std::string out = pack_bytes(seg);
  dump_buf("hosttrn_format:", out, true);
  const std::string out_len = std::to_string(out.size());
  if (upf_pack_item(out.c_str(), "snd_segm") == 51 || upf_pack_item(out_len.c_str(), "snd_segm_len") == 51) {
    upf_log(1, "%s: OUT OF MEMORY\n", "hosttrn_format");
    return 200;
  }
  upf_log(3, "%s < hosttrn_format(0)\n", upf_timestamp());
  return 0;
}

}  // namespace hts
