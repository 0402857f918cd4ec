// List sections: the editor's own helpers (not exported).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/lme.h"

// An item as its bytes (header, name, value; no trailing pad).
using LmeItem = std::vector<uint8_t>;

struct LME_LIST {
  std::vector<LmeItem> ents;   // entries in list order
  std::vector<LmeItem> heads;  // heading, footing and input-line items
};

// True when the item is named and its name, ended within the item, is name.
bool lme_named(const LmeItem &it, const char *name);
// The 16-bit type of an item.
uint16_t lme_type(const LmeItem &it);
bool lme_isCons(const LmeItem &it);
// The text of the named text item of a constructor item; false when the
// item is no constructor or has no such text item.
bool lme_field(const LmeItem &it, const char *name, std::string *text);
std::string lme_fieldOr(const LmeItem &it, const char *name);
// The items inside a constructor item's value (bounded by its length).
std::vector<LmeItem> lme_inner(const uint8_t *item, size_t room);
// The items at the top of a block of bytes.
std::vector<LmeItem> lme_items(const uint8_t *block, size_t length);
// A named text item; an unnamed constructor of the given items.
LmeItem lme_mktext(const char *name, const std::string &text);
LmeItem lme_mkcons(uint16_t type, const std::vector<LmeItem> &items);
// Items one after the other, each padded to an even length.
std::vector<uint8_t> lme_block(const std::vector<LmeItem> &items);
// The items of a TLV buffer.
std::vector<LmeItem> lme_fromTlv(TLV_ADM *h);
// A buffer holding the items (null when it cannot be made). Close it.
TLV_ADM *lme_toTlv(const std::vector<LmeItem> &items);

LME_SR *lme_record(SSM_SD *sd);
// Level of an entry: "il" - 1, 0 without it or outside 1 to 4.
int lme_level(const LmeItem &it);
// Folds a byte for sorting and type-ahead: a-z and 224-255 lose bit 32.
inline unsigned lme_fold(unsigned char c) {
  return ((c >= 'a' && c <= 'z') || c >= 224) ? (c & ~0x20u) : c;
}
// The sort key of an entry for sub_fun.
std::string lme_sortKey(const LmeItem &it, uint32_t subFun);
// The Shell sort of the entries by key (folded, unsigned bytes).
void lme_shell(std::vector<LmeItem> &ents, uint32_t subFun);
// The typed text of lme_cur's section (empty without one).
std::string lme_typed();
// Draws the input field of lme_cur's section: fill characters with the
// typed text over their start.
void lme_drawInput(LME_SR *sr);
