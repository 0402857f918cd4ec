// trndemo: the sample transaction of bank/hosttrn/sample packed through
// HOSTTRN's pack (its bytes printed in hex), then the sample answer's
// three segments unpacked one after the other and their items printed.
//   trndemo <sample folder>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ht_int.h"
#include "upf_image.h"
#include "veq/upf_local.h"
#include "veq/usage.h"

namespace {

std::string read_lines(const std::string &path, std::vector<std::string> &lines) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') lines.push_back(l);
  return {};
}

std::string unhex(const std::string &h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

void print_reply(const veq::upf::memory_reply &reply, const std::vector<std::string> &buffers) {
  for (const auto &b : buffers)
    for (const auto &l : reply.list(b)) {
      std::string shown;
      for (char c : l) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
      std::printf("  %s: %s\n", b.c_str(), shown.c_str());
    }
}

}  // namespace

const char *const kUsage[] = {
    "usage: trndemo <sample folder>",
    "  packs the folder's transaction (trn.txt) through HOSTTRN and unpacks its",
    "  answer (answer.hex, FILEST.TXT, FILMEN.TXT), printing the items",
    nullptr,
};

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "trndemo")) return 0;
  if (argc != 2) return veq_usageFail(kUsage, 2);
  const std::string dir = argv[1];
  std::vector<std::string> trn, answer;
  for (const auto &e : {read_lines(dir + "/trn.txt", trn), read_lines(dir + "/answer.hex", answer)})
    if (!e.empty()) {
      std::fprintf(stderr, "trndemo: %s\n", e.c_str());
      return 1;
    }
  if (trn.empty() || answer.size() != 3) {
    std::fprintf(stderr, "trndemo: the sample needs a transaction and three segments\n");
    return 1;
  }
  comOpenDll();
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  const std::string filest = dir + "/FILEST.TXT", filmen = dir + "/FILMEN.TXT";
  std::vector<char *> args{const_cast<char *>("HOSTTRN"), const_cast<char *>(filest.c_str()),
                           const_cast<char *>(filmen.c_str())};
  if (hts::hosttrn_init(3, args.data(), 0, nullptr) != 0) {
    std::fprintf(stderr, "trndemo: message files missing in %s\n", dir.c_str());
    return 1;
  }
  const std::string &snd = trn[0];
  int rc = upflocal::call({"pack", upflocal::image({{"snd_segm_len", std::to_string(snd.size())}, {"snd_segm", snd}})});
  const auto packed = reply.get("retd", "snd_segm");
  std::printf("pack %s: %d\n ", snd.c_str(), rc);
  for (unsigned char c : packed.value_or("")) std::printf(" %02X", c);
  std::printf("\n");
  const std::vector<std::string> buffers{"retd", "filpto00", "filpto01", "filpto02", "filpto01", "filfoi"};
  for (std::size_t i = 0; i < answer.size(); ++i) {
    reply.clear();
    const std::string seg = unhex(answer[i]);
    rc = upflocal::call({"unpack", upflocal::image({{"rcv_segm_no", std::to_string(i)},
                                                     {"rcv_segm_len", std::to_string(seg.size())},
                                                     {"contrl", "1"},
                                                     {"rcv_last_segm", i + 1 == answer.size() ? "1" : "0"},
                                                     {"snd_trn", snd},
                                                     {"rcv_segm", seg}})});
    std::printf("unpack segment %zu: %d\n", i, rc);
    print_reply(reply, {"retd", "filpto00", "filpto01", "filpto02", "filfoi"});
  }
  veq::upf::set_reply_sink(nullptr);
  return 0;
}
