// Label texts converted to the PC code page (vth_pctx.h).
#include "vth_pctx.h"

#include "veq/osd.h"

std::string vth_pcText(const char *text) {
  std::string out = text != nullptr ? text : "";
  for (char &c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 128) continue;
    unsigned char pc = u, key = 255;
    int flag = 0;
    osd_char_vthAnsiToPc(&pc, &key, u, 1, &flag);
    c = static_cast<char>(pc);
  }
  return out;
}
