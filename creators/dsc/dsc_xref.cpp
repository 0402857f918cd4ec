// Cross-reference names and the value programs of option items 3 and 6.
// A value program: 4-byte item header; line length byte (line start to
// end), one unused byte, word line number 10; statement: opcode 0, length
// (opcode to end), the operand token and its data, then 0x01, 0x00 and 0x00
// (item 3) or 0x01 (item 6).
#include <cstring>

#include "veq/dscobj.h"

namespace dsc {

bool dsc_read_value(const uint8_t *obj, uint32_t item, ValueProgram &vp) {
  uint32_t len = rd16(obj, item);
  if (len < 4 + 4 + 2 + 1 + 3) return false;
  const uint8_t *p = obj + item + 10;  // the operand token
  const uint8_t *end = obj + item + len - 3;
  vp = ValueProgram{};
  vp.token = p[0];
  switch (p[0]) {
    case T_PREV:
      return p + 2 <= end;
    case T_FIELD:
      if (p + 2 > end) return false;
      vp.field = p[1];
      return true;
    case T_NAME: case T_LITERAL: case T_BUFFER: {
      const void *nul = memchr(p + 1, 0, size_t(end - p - 1));
      if (!nul) return false;
      vp.text.assign(reinterpret_cast<const char *>(p + 1), static_cast<const uint8_t *>(nul) - p - 1);
      return true;
    }
    default:
      return false;
  }
}

std::vector<uint8_t> dsc_value_item(int n, const ValueProgram &vp) {
  std::vector<uint8_t> data;
  data.push_back(vp.token);
  if (vp.token == T_PREV) data.push_back(0x02);
  else if (vp.token == T_FIELD) data.push_back(vp.field);
  else data.insert(data.end(), vp.text.c_str(), vp.text.c_str() + vp.text.size() + 1);
  uint32_t stmt = 2 + uint32_t(data.size()) + 3, line = 4 + stmt;
  std::vector<uint8_t> item(4, 0);
  wr16(item.data(), 0, 4 + line);
  item[2] = uint8_t(n);
  item.insert(item.end(), {uint8_t(line), 0, 10, 0, 0, uint8_t(stmt)});
  item.insert(item.end(), data.begin(), data.end());
  item.insert(item.end(), {0x01, 0x00, uint8_t(n == 6 ? 1 : 0)});
  return item;
}

void dsc_xrf_from_object(const uint8_t *obj, Xrf &xrf) {
  uint32_t n = rd16(obj, H_FIELDS);
  xrf = Xrf{};
  xrf.firstName = n + 1;
  for (uint32_t k = 1; k <= n; ++k) {
    uint32_t e = kHeadLen + kEntryLen * (k - 1);
    XrfEntry x;
    x.name = reinterpret_cast<const char *>(obj) + rd16(obj, e + F_NAME);
    x.newNo = x.savedNo = uint8_t(k);
    x.kind = x.savedKind = uint8_t(rd32(obj, e + F_FLAGS) & 3);
    xrf.entries.push_back(std::move(x));
  }
  dsr_22_adjust_cross_ref(obj, xrf);
}

void dsr_22_adjust_cross_ref(const uint8_t *obj, Xrf &xrf) {
  xrf.entries.resize(xrf.firstName - 1);
  uint32_t n = rd16(obj, H_FIELDS);
  for (uint32_t k = 1; k <= n; ++k)
    for (int item : {3, 6}) {
      ValueProgram vp;
      uint32_t at = dsr_20_find_dd_opts(obj, int(k), item);
      if (!at || !dsc_read_value(obj, at, vp) || vp.token != T_NAME) continue;
      bool known = false;
      for (const XrfEntry &x : xrf.entries) known = known || x.name == vp.text;
      if (!known) {
        XrfEntry x;
        x.name = vp.text;
        xrf.entries.push_back(std::move(x));
      }
    }
}

int dsr_24_get_ref_type(const Xrf &, uint32_t) { return 0; }

}  // namespace dsc
