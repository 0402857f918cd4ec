// Tagged list texts and TLV lists: com_plist writes the list text of a
// header/footer list and an item list into a buffer, com_ulist parses a list
// text into such lists. Entry types and the text form: veq/com_lstx.h.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "lstx_int.h"
#include "tlv_int.h"
#include "veq/com_lstx.h"
#include "veq/tlv_levl.h"

namespace {

constexpr const char *kField[3] = {"mn", "gu", "st"};
constexpr std::string_view kInput = "&INP;";

// One entry of a list: the value bytes of its constructor.
struct PlstEntry {
  uint16_t type;
  uint8_t *value;
  uint8_t *end;
};

// The text of the live item `name` (any type) among the entry's items, read
// inside that item; false when there is none.
bool entryField(const PlstEntry &e, const char *name, std::string *out) {
  const size_t n = std::strlen(name);
  for (uint8_t *p = e.value; p < e.end;) {
    const uint32_t len = tlv_okLen(p, e.end);
    if (!len) return false;  // corrupt contents: nothing more is read
    if (!tlv_isDeleted(p) && tlv_nameIs(p, len, name, n)) {
      uint8_t *v = tlv_valOf(p, len);
      if (!v) return false;
      out->assign(reinterpret_cast<const char *>(v), tlv_textLen(p, len, v));
      return true;
    }
    p += tlv_step(len);
  }
  return false;
}

// Appends the named fields of one entry, separator between those present.
void appendFields(const PlstEntry &e, const char *const *names, int n, std::string_view sep, std::string &s) {
  bool any = false;
  std::string f;
  for (int i = 0; i < n; ++i) {
    if (!entryField(e, names[i], &f)) continue;
    if (any) s += sep;
    s += f;
    any = true;
  }
}

// Calls fn for every constructor of list (NULL: none).
template <class Fn>
void eachEntry(TLV_ADM *list, Fn fn) {
  if (!list) return;
  for (TLV_ITEMREF *r = tlv_sstart(list); r; r = tlv_snext(list)) {
    if (!tlv_typeConstructor(r->item)) continue;
    fn(PlstEntry{tlv_typeGet(r->item), r->value, r->item + tlv_be16(r->item + 2)});
  }
}

// Appends the text of the items of list, only the selected ones when selOnly.
void itemText(TLV_ADM *items, std::string_view sep, bool selOnly, std::string &s) {
  eachEntry(items, [&](const PlstEntry &e) {
    if (selOnly && !(e.type & COM_LI_SEL)) return;
    s += "<li";
    if ((e.type & COM_LI_SEL) && (e.type & COM_LI_AC)) s += " sa";
    else if (e.type & COM_LI_SEL) s += " se";
    else if (e.type & COM_LI_AC) s += " ac";
    s += '>';
    appendFields(e, kField, 3, sep, s);
  });
}

// A field as stored: without a last control character.
std::string_view stored(std::string_view f) {
  if (!f.empty() && static_cast<unsigned char>(f.back()) < 32) f.remove_suffix(1);
  return f;
}

bool putText(TLV_ADM *level, const char *name, std::string_view v) {
  std::string s(v);
  return tlv_wapp(level, TLV_TEXT, name, static_cast<int32_t>(s.size() + 1), s.c_str()) != nullptr;
}

}  // namespace

extern "C" {

int com_plist(TLV_ADM *out, TLV_ADM *heads, TLV_ADM *items, const char *sep) {
  if (!out) return 90;
  std::string_view sv = sep && *sep ? sep : ",";
  std::string decl = sv == "," ? std::string() : lstx_decl(sv);
  std::string all = decl, sel = decl;
  eachEntry(heads, [&](const PlstEntry &e) {
    static constexpr const char *li[1] = {"li"};
    switch (e.type) {
      case COM_LI_HEAD: all += "<lh>"; appendFields(e, kField, 3, sv, all); break;
      case COM_LI_FOOT: all += "<lf>"; appendFields(e, kField, 3, sv, all); break;
      case COM_LI_HEADINP: all += "<lh>"; appendFields(e, li, 1, sv, all); break;
      case COM_LI_FOOTINP: all += "<lf>"; appendFields(e, li, 1, sv, all); break;
      default: break;  // other kinds are not written
    }
  });
  itemText(items, sv, false, all);
  itemText(items, sv, true, sel);
  if (!tlv_wapp(out, COM_LI_TEXT, nullptr, static_cast<int32_t>(all.size() + 1), all.c_str())) return 51;
  if (!tlv_wapp(out, COM_LI_SELTEXT, nullptr, static_cast<int32_t>(sel.size() + 1), sel.c_str())) return 51;
  return 0;
}

int com_ulist(void *, const char *text, TLV_ADM *heads, TLV_ADM *items, char *sepOut, int sepSize) {
  if (sepOut && sepSize > 0) *sepOut = 0;
  if (!text) return 90;
  LSTX_TEXT parsed;
  int rc = lstx_parse(text, &parsed);
  if (sepOut && sepSize > 0) {
    size_t n = std::min(parsed.sep.size(), static_cast<size_t>(sepSize - 1));
    std::memcpy(sepOut, parsed.sep.data(), n);
    sepOut[n] = 0;
  }
  if (rc) return rc;
  bool anyItem = false;
  for (const LSTX_ENTRY &e : parsed.entry) {
    TLV_ADM *target = e.kind == 'i' ? items : heads;
    if (!target) continue;
    uint16_t type = e.kind == 'i' ? COM_LI_ITEM : static_cast<uint16_t>(COM_LI_ITEM + static_cast<uint8_t>(e.kind));
    const bool input = e.body.find(kInput) != std::string_view::npos;
    if (input) type = e.kind == 'h' ? COM_LI_HEADINP : COM_LI_FOOTINP;
    if (e.attr) type = static_cast<uint16_t>(COM_LI_ITEM | e.attr);
    TLV_ADM *level = tlvloa(target->ctx, target, type, nullptr, nullptr);
    if (!level) return 51;
    bool ok = true;
    if (input) {
      ok = putText(level, "li", stored(e.body));
    } else {
      for (size_t i = 0; i < e.field.size() && ok; ++i) ok = putText(level, kField[i], stored(e.field[i]));
    }
    if (tlv_lcl(level) < 0 || !ok) return 51;
    if (e.kind == 'i') anyItem = true;
  }
  return anyItem ? 0 : 1;
}

}  // extern "C"
