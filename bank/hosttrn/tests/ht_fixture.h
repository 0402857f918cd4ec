// In-process tests of HOSTTRN: its service table reached through the
// framework's dispatcher, the reply kept in memory, the two message files
// in a directory of the test, and segments made in the host's form (the
// inverse of the EBCDIC table, escaped) from workstation text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ht_int.h"
#include "upf_server_fixture.h"

namespace httest {

using upflocal::image;
using Items = upflocal::Items;

// The sent transaction: code 1000, number 0042, workstation "01".
inline const std::string kSnd = "TRN10000042" "0" "TOFI0001";
inline std::string sndWith(const std::string &code) { return "TRN" + code + kSnd.substr(7); }
// Its header as the host echoes it.
inline std::string headerOf(const std::string &snd) { return snd.substr(12, 8) + snd.substr(7, 5); }

// Workstation text in the host's form: EBCDIC by the inverse of the
// receiving table (the first EBCDIC byte of each character), escaped.
inline std::string ebc(const std::string &ws) {
  std::string out;
  for (unsigned char c : ws) {
    int e = 0x40;
    if (c != 0x20)
      for (int i = 0; i < 256; ++i)
        if (hts::kEbcToWs[i] == c) {
          e = i;
          break;
        }
    out += static_cast<char>(e);
  }
  return out;
}
inline std::string esc(const std::string &raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\0') out += "\x1F\xFF";
    else if (c == '\x1F') out += "\x1F\x1F";
    else out += c;
  }
  return out;
}
inline std::string wire(const std::string &ws) { return esc(ebc(ws)); }
// A first segment: the prefix of n bytes (its first byte n), the header,
// then the data.
inline std::string first(const std::string &header, const std::string &data, int n = 3) {
  std::string p(static_cast<std::size_t>(n), 'P');
  p[0] = static_cast<char>(n);
  return p + header + data;
}

class Hosttrn : public upflocal::Server {
 protected:
  void SetUp() override {
    openFramework();
    hts::reset();
    makeDir("ht");
    file("FILEST.TXT", "%%FILEST\nMESSAGE_005 = CARGO EN CUENTA\nMESSAGE_010 = TEXTO DIEZ\n"
                       "MESSAGE_050 = " + std::string(50, 'X') + "\nMESSAGE_123 = CIENTO VEINTITRES\n\n");
    file("FILMEN.TXT", "%%FILMEN\nMESSAGE_022 = CONTRASIENTO\nMESSAGE_048 = SECUENCIA\nMESSAGE_074 = APERTURA\n\n");
    ASSERT_EQ(init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT"), 0);
  }
  void TearDown() override {
    hts::reset();
    closeFramework();
    upf_messages = 1;
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  int init(const std::string &a, const std::string &b) {
    std::vector<char *> argv{const_cast<char *>("HOSTTRN"), const_cast<char *>("-x"), const_cast<char *>(a.c_str()),
                             const_cast<char *>(b.c_str())};
    return hts::hosttrn_init(4, argv.data(), 0, nullptr);
  }
  int pack(const std::string &seg, const std::string &len = "") {
    return call({"pack", image({{"snd_segm_len", len.empty() ? std::to_string(seg.size()) : len}, {"snd_segm", seg}})});
  }
  // One segment of an answer, in the host's form.
  int unpack(int segno, const std::string &seg, bool last, const std::string &snd = kSnd, Items more = {}) {
    Items it{{"rcv_segm_no", std::to_string(segno)}, {"rcv_segm_len", std::to_string(seg.size())},
             {"contrl", "1"}, {"rcv_last_segm", last ? "1" : "0"}, {"snd_trn", snd}, {"rcv_segm", seg}};
    it.insert(it.end(), more.begin(), more.end());
    return call({"unpack", image(it)});
  }
  // A one-segment answer to kSnd with the data in workstation text.
  int answer(const std::string &data, const std::string &snd = kSnd) {
    return unpack(0, wire(first(headerOf(snd), data)), true, snd);
  }
  // An item of a result buffer, "retd" unless named.
  std::string get(const std::string &item, const std::string &buffer = "retd") const {
    return upflocal::Server::get(buffer, item);
  }
  std::vector<std::string> list(const std::string &buffer = "retd") const { return upflocal::Server::list(buffer); }
};

}  // namespace httest
