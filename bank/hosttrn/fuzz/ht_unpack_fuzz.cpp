// Fuzz target: one received segment of any bytes unpacked in a transaction
// state taken from the input's first three bytes (segment number, last,
// TRADUCIR, first chain, tar_off, transaction code), with message files
// whose texts the answer may ask for.
#include "ht_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  upffuzz::start();
  static const std::string filest = upffuzz::file(0, "%%FILEST\nMESSAGE_005 = CINCO\nMESSAGE_123 = " + std::string(60, 'T') + "\n\n");
  static const std::string filmen = upffuzz::file(1, "%%FILMEN\nMESSAGE_022 = X\nMESSAGE_074 = Y\n\n");
  hts::state &s = hts::st();
  s = hts::state{};
  s.filest = filest;
  s.filmen = filmen;
  const uint8_t flags = data[0];
  static const char *codes[] = {"1000", "1001", "1690", "2000"};
  const std::string snd = flags & 0x80 ? "" : std::string("TRN") + codes[data[1] & 3] + "0042" "0" "TOFI0001";
  const int segno = flags & 1 ? data[1] >> 2 : 0;
  // A state left by earlier segments: unpack of segment 0 resets it.
  s.cod_trn = std::atoi(codes[data[1] & 3]);
  s.ntr_trn = 42;
  s.traducir = flags & 2;
  s.first_chain = flags & 4;
  s.last_dest = data[2] % 20;
  s.header = std::string(reinterpret_cast<const char *>(data) + 3, std::min<size_t>(size - 3, flags & 0x40 ? 13 : 5));
  const std::string seg(reinterpret_cast<const char *>(data) + 3, size - 3);
  const std::string cut = seg.substr(0, seg.find('\0'));  // a text item ends at NUL
  upflocal::Items it{{"rcv_segm_no", std::to_string(segno)}, {"rcv_segm_len", std::to_string(data[2] * 8)},
                     {"contrl", std::to_string(data[2] % 7)}, {"rcv_last_segm", flags & 8 ? "1" : "0"},
                     {"snd_trn", snd}, {"rcv_segm", cut}};
  if (flags & 0x10) it.push_back({"rcv_tar_off", "1"});
  upffuzz::call({"unpack", upflocal::image(it)});
  // The pieces straight, on the bytes with NULs.
  s.traducir = flags & 0x20;
  hts::rec_hand(hts::decode(seg), snd);
  return 0;
}
