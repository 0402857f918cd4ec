// The unpackers of a read: a MICR code line into the cheque's fields, a
// bar code into "codigo". OCR lines are given to nobody.
#include <cstring>

#include "cq_int.h"

namespace cqs {

int micr_unpack(const char *data, std::size_t length) {
  if (length == 0 || !data) return 604;
  std::size_t i = 0;
  while (i < length && (data[i] < '0' || data[i] > '9')) ++i;
  const std::string line(data + i, std::min<std::size_t>(length - i, 127));
  std::string tal, ofi, bco, imp, digits;
  for (char c : line) {
    if (c >= '0' && c <= '9') {
      digits += c;
      continue;
    }
    const std::size_t n = digits.size();
    switch (c) {
      case '?':
      case '!':
        break;
      case '>':
        if (n == 7 && tal.empty()) tal = digits;
        else if (n == 4) ofi = digits;
        break;
      case '<':
        if (n == 4 && bco.empty()) bco = digits;
        else if (n == 11) imp = digits;
        break;
      case ';':
        if (n == 10) upf_pack_item(digits.c_str(), "cta");
        break;
      case ':':
        if (n == 4) upf_pack_item(digits.c_str(), "trn");
        break;
      default:
        upf_log(2, "%s: Unknown delimeter [%c]\n", "micr_unpack", c);
        break;
    }
    digits.clear();
  }
  if (!tal.empty()) upf_pack_item(tal.c_str(), "tal");
  if (!ofi.empty()) upf_pack_item(ofi.c_str(), "ofi");
  if (!bco.empty()) upf_pack_item(bco.c_str(), "bco");
  if (!imp.empty()) upf_pack_item(imp.c_str(), "imp");
  return 0;
}

int bcr_unpack(const char *data, std::size_t length) {
  if (length == 0 || !data) return 604;
  if (st().kind == 3) {
    std::string code(data, std::min<std::size_t>(length, 150));
    code = code.substr(0, code.find('\0'));
    upf_pack_item(code.c_str(), "codigo");
  }
  return 0;
}

}  // namespace cqs
