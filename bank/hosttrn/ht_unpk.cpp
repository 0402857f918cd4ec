// unpack: a received segment decoded (escapes undone, translated from
// EBCDIC unless the transaction sends it raw), its header compared with
// the sent transaction and the segment handed to the reply interpretation.
#include <cstdlib>
#include <cstring>

#include "ht_int.h"
#include "upf_int.h"

namespace hts {
namespace {

// The number of up to `n` digits at pos (0 when none); -1 when the text
// ends before pos + n.
long number_at(const std::string &s, std::size_t pos, std::size_t n) {
  if (pos > s.size() || s.size() - pos < n) return -1;
  long v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string send_header(const std::string &snd_trn) {
  if (snd_trn.empty()) return {};
  std::string t = snd_trn;
  if (t.size() < 20) t.resize(20, ' ');
  return t.substr(12, 8) + t.substr(7, 5);
}

}  // namespace

std::string unescape(const std::string &wire) {
  std::string out;
  out.reserve(wire.size());
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] == '\x1F' && i + 1 < wire.size()) {
      if (wire[i + 1] == '\x1F') {
        out += '\x1F';
        ++i;
        continue;
      }
      if (wire[i + 1] == '\xFF') {
        out += '\0';
        ++i;
        continue;
      }
    }
    out += wire[i];
  }
  return out;
}

std::string decode(const std::string &wire) {
  state &s = st();
  std::string seg = unescape(wire);
  auto translate = [&seg] {
    for (char &c : seg) c = static_cast<char>(kEbcToWs[static_cast<unsigned char>(c)]);
  };
  if (s.traducir) {
    upf_log(4, "%s: 1-Conversion to EBCDIC\n", "hosttrn_unformat");
    translate();
    if (!s.last && !seg.empty()) {
      const std::size_t n = static_cast<unsigned char>(seg[0]);
      if (n < seg.size() && seg[n] == 'T' && number_at(seg, n + 8, 4) == s.ntr_trn) {
        if (s.cod_trn == 1000 || s.cod_trn == 1001) {
          if (seg.find('\x0F') < seg.size() - 1) s.traducir = false;
        } else if (s.cod_trn == 1690) {
          s.traducir = false;
        }
      }
    }
  } else if (s.last) {
    upf_log(4, "%s: 2-Conversion to EBCDIC\n", "hosttrn_unformat");
    translate();
    s.traducir = true;
  } else {
    upf_log(4, "%s: NO-CONVERSION!\n", "hosttrn_unformat");
  }
  return seg;
}

void rec_hand(const std::string &seg, const std::string &snd_trn) {
  state &s = st();
  std::string msg_type;
  std::size_t skip = 0;
  bool other_ctp = false;
  if (s.first_chain) {
    // The prefix and the header must lie inside the segment; else there is
    // nothing to walk.
    const std::size_t n = seg.empty() ? 0 : static_cast<unsigned char>(seg[0]);
    if (seg.empty() || seg.size() < n + 13) {
      upf_log(1, "%s: Segment too short for its header (%zu bytes)\n", "rec_hand", seg.size());
      return;
    }
    s.header = seg.substr(n, 13);
    if (s.header != send_header(snd_trn)) {
      upf_log(2, "%s: Unsollicited message\n", "rec_hand");
      s.first_chain = false;
      long dfs = 0;
      for (std::size_t p = n; p < n + 10 && p + 3 <= seg.size(); ++p) {
        if (seg.compare(p, 3, "DFS") == 0) {
          for (std::size_t k = p + 3; k < p + 7 && k < seg.size() && seg[k] >= '0' && seg[k] <= '9'; ++k)
            dfs = dfs * 10 + (seg[k] - '0');
          break;
        }
      }
      if (dfs != 0) {
        upf_pack_item(std::to_string(dfs).c_str(), "no_of_dfs");
        msg_type = "DFS";
      } else {
        msg_type = "MNS";
        upf_pack_item(s.header.c_str(), "IMS_header");
      }
      skip = n;
    } else {
      msg_type = "RSP";
      skip = n + 13;
    }
    if (s.tar_off && msg_type != "DFS") upf_pack_item(s.header.substr(6, 2).c_str(), "workstation");
    other_ctp = s.tar_off && s.header[12] == '1' && s.header.compare(8, 4, "0000") != 0;
  }
  const std::string data = seg.substr(skip);
  if (msg_type == "DFS") {
    upf_pack_item(msg_type.c_str(), "msg_type");
    upf_pack_item(data.c_str(), veq::upf::format("buffer_mns%d", s.segno).c_str());
    return;
  }
  if (other_ctp) {
    upf_log(2, "%s: RSP from other CTP!\n", "rec_hand");
    rpta000(data, msg_type);
    upf_pack_item("OTHER_CTP", "msg_type");
    return;
  }
  if (!msg_type.empty()) upf_pack_item(msg_type.c_str(), "msg_type");
  rpta000(data, msg_type);
  if (s.last) {
    if (seg.find('\r') != std::string::npos) return;
    upf_log(2, "%s: No EOT, CONTINUE RECEIVE!\n", "rec_hand");
    upf_pack_item("+0", "rcv_last_segm");
    s.first_chain = true;
  } else {
    s.first_chain = false;
  }
}

int16_t hosttrn_unformat(int argc, char **, int, char **) {
  upf_log(3, "%s > hosttrn_unformat\n", upf_timestamp());
  state &s = st();
  const char *buf = argc > 2 ? upf_get_buffer(2) : nullptr;
  std::string segno, len_text, contrl, last, snd_trn, seg, tar;
  if (!buf || upf_unpack_item(buf, "rcv_segm_no", segno) || upf_unpack_item(buf, "rcv_segm_len", len_text) ||
      upf_unpack_item(buf, "contrl", contrl) || upf_unpack_item(buf, "rcv_last_segm", last) ||
      upf_unpack_item(buf, "snd_trn", snd_trn) || upf_unpack_item(buf, "rcv_segm", seg)) {
    upf_log(3, "%s < hosttrn_unformat(98)\n", upf_timestamp());
    return 98;
  }
  std::string dummy;
  const int saved = upf_messages;
  upf_messages = 0;  // the optional item is no failure
  s.tar_off = upf_unpack_item(buf, "rcv_tar_off", tar) == 0 && std::atoi(tar.c_str()) == 1;
  upf_messages = saved;
  const long len = std::strtol(len_text.c_str(), nullptr, 10);
  if (len >= 0 && static_cast<std::size_t>(len) < seg.size()) seg.resize(static_cast<std::size_t>(len));
  s.segno = std::atoi(segno.c_str());
  s.contrl = std::atoi(contrl.c_str());
  if (s.segno == 0) {
    s.cod_trn = snd_trn.empty() ? 0 : static_cast<int>(std::atol(snd_trn.substr(std::min<std::size_t>(3, snd_trn.size()), 4).c_str()));
    s.ntr_trn = snd_trn.empty() ? 0 : static_cast<int>(std::atol(snd_trn.substr(std::min<std::size_t>(7, snd_trn.size()), 4).c_str()));
    s.traducir = true;
    s.first_chain = true;
    s.last_dest = -1;
  }
  s.last = std::atoi(last.c_str()) == 1;
  dump_buf("hosttrn_read:", seg, true);
  const std::string decoded = decode(seg);
  dump_buf("unpack:", decoded, false);
  rec_hand(decoded, snd_trn);
  upf_log(3, "%s < hosttrn_unformat(0)\n", upf_timestamp());
  return 0;
}

}  // namespace hts
