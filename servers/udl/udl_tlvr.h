// A read-only view of the TLV items of an object, checked against the bytes
// that are there: every item's length is checked against the end of the
// item that holds it, names must end inside their item, and nesting is
// bounded. Objects come from files other programs wrote, so a walk never
// trusts a length it has not checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veq::udl {

struct TlvItem {
  uint16_t type = 0;           // type byte << 8 | number
  std::string name;            // empty for unnamed items
  const uint8_t *data = nullptr;  // the value
  uint32_t size = 0;              // bytes of the value
  const uint8_t *start = nullptr; // first header byte
  std::vector<TlvItem> kids;      // constructors: the items inside

  bool named() const { return type & 0x0800; }
  bool constructor() const { return type & 0x1000; }
  int dataType() const { return (type >> 8) & 7; }
  int nid() const { return type & 0xFF; }
  // Text value: the bytes up to the first NUL (or the whole value).
  std::string text() const;
  const TlvItem *child(std::string_view n) const;
  const TlvItem *childType(uint16_t t) const;
};

// Parses the items in [p, p + size) into out. Items that do not fit end the
// list (a false result tells so); nesting deeper than 32 levels is not
// entered.
bool udl_tlv_parse(const uint8_t *p, uint32_t size, std::vector<TlvItem> &out, int depth = 0);

// The items of an object as asc_rdobj gives it: when the first item is an
// unnamed constructor frame (0xB4..), its children, else the items
// themselves.
bool udl_tlv_object(const uint8_t *p, uint32_t size, std::vector<TlvItem> &out);

}  // namespace veq::udl
