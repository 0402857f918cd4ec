// TLV buffer dump (tlv_fprint, tlv_bprint): the items of a buffer as
// readable lines.
//
// Every item gets a header line, its level in TABs and
//   0x<type>  0x<length>  NID:= <nid>[  FID:= <name>]
// (type and length as "0x%04x", the length from the item's header). One
// level deeper follow a constructor's items, or the data of any other item
// (behind its header and name, to its end), 16 bytes a line: the level's
// TABs, the bytes as two hex digits each, a blank behind every second one,
// missing positions as blanks, a TAB and the bytes as characters ('.' for
// bytes below 0x20 or above 0x7E). Lines have no length limit: deep nesting
// and long names are written in full. The walk keeps its own stack of
// levels, and a corrupt item ends its level's dump.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"

namespace {

void header(std::string &line, int level, const TLV_ITEM *item) {
  line.assign(size_t(level), '\t');
  char head[48];
  std::snprintf(head, sizeof head, "0x%04x  0x%04x  NID:= %d", unsigned(tlv_typeGet(item)),
                unsigned(tlv_length(item)), tlv_typeNid(item));
  line += head;
  if (tlv_typeFid(item)) {
    const size_t room = tlv_length(item) > 4 ? tlv_length(item) - 4 : 0;
    const char *name = reinterpret_cast<const char *>(item + 4);
    line += "  FID:= ";
    line.append(name, strnlen(name, room));
  }
  line += '\n';
}

// The data of a non-constructor item: behind its header and name.
void data(std::string &line, int level, const TLV_ITEM *item, FILE *out) {
  const size_t len = tlv_length(item);
  size_t off = 4;
  if (tlv_typeFid(item)) {
    const void *nul = len > 4 ? std::memchr(item + 4, 0, len - 4) : nullptr;
    off = nul ? size_t(static_cast<const uint8_t *>(nul) - item) + 1 : len;
  }
  static const char kHex[] = "0123456789abcdef";
  for (size_t at = off; at < len; at += 16) {
    line.assign(size_t(level), '\t');
    for (size_t i = 0; i < 16; ++i) {
      if (at + i < len) {
        line += kHex[item[at + i] >> 4];
        line += kHex[item[at + i] & 15];
      } else {
        line += "  ";
      }
      if (i & 1) line += ' ';
    }
    line += '\t';
    for (size_t i = 0; i < 16 && at + i < len; ++i) {
      const uint8_t c = item[at + i];
      line += c < 0x20 || c > 0x7E ? '.' : char(c);
    }
    line += '\n';
    std::fputs(line.c_str(), out);
  }
}

}  // namespace

extern "C" {

void tlv_fprint(FILE *stream, const void *area, int32_t length) {
  if (!stream || !area || length <= 4) return;
  try {
    // A copy of even size (the handle counts items in pairs of bytes).
    std::vector<uint8_t> copy(static_cast<const uint8_t *>(area), static_cast<const uint8_t *>(area) + length);
    if (copy.size() & 1) copy.push_back(0);
    TLV_ADM *root = tlv_open(copy.data(), int32_t(copy.size()), int32_t(copy.size()), nullptr, 0, nullptr);
    if (!root) return;
    std::string line;
    std::vector<TLV_ADM *> levels{root};
    std::vector<bool> started{false};
    while (!levels.empty()) {
      TLV_ADM *h = levels.back();
      TLV_ITEMREF *ref = started.back() ? tlv_snext(h) : tlv_sstart(h);
      started.back() = true;
      if (!ref) {
        tlv_close(h);
        levels.pop_back();
        started.pop_back();
        continue;
      }
      const int level = int(levels.size()) - 1;
      header(line, level, ref->item);
      std::fputs(line.c_str(), stream);
      if (tlv_typeConstructor(ref->item)) {
        if (TLV_ADM *inner = tlv_iopen(nullptr, ref->item, nullptr, 0, nullptr)) {
          levels.push_back(inner);
          started.push_back(false);
        }
      } else {
        data(line, level + 1, ref->item, stream);
      }
    }
  } catch (const std::bad_alloc &) {
  }
}

void tlv_bprint(FILE *stream, TLV_ADM *h) {
  if (!h || tlv_opt(h) < 0) return;
  tlv_fprint(stream, tlv_admBufStart(h), tlv_admEffSize(h));
}

}  // extern "C"
