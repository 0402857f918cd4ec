// Trace dumps of segments at level 5: the time and a label, then 16 bytes
// a line in hexadecimal with their characters beside them.
#include <cstdio>

#include "ht_int.h"

namespace hts {

void dump_buf(const char *label, const std::string &data, bool ebcdic) {
  if (upf_trace_level < 5) return;
  std::string &area = st().dump;
  const std::size_t need = std::max<std::size_t>(1024, 240 + 80 * ((data.size() + 15) / 16));
  if (area.capacity() < need) {
    area.reserve(need);
    upf_log(5, "dumpbuf: %d bytes allocated\n", static_cast<int>(need));
  }
  area.clear();
  char tmp[16];
  for (std::size_t off = 0; off < data.size(); off += 16) {
    std::snprintf(tmp, sizeof tmp, " %4.4x   ", static_cast<unsigned>(off));
    std::string line = tmp;
    std::string chars;
    for (std::size_t k = 0; k < 16 && off + k < data.size(); ++k) {
      auto c = static_cast<unsigned char>(data[off + k]);
      std::snprintf(tmp, sizeof tmp, "%02x ", c);
      line += tmp;
      if (k % 4 == 3) line += ' ';
      if (ebcdic) c = kEbcToWs[c];
      chars += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    line.resize(std::max<std::size_t>(line.size(), 60), ' ');
    area += line + chars + "\r\n";
  }
  upf_log(5, "%s %s\n", upf_timestamp(), label);
  upf_log(5, "%s%s < dump_buf()\n", area.c_str(), upf_timestamp());
}

}  // namespace hts
