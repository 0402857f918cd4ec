// Form data of the dialog-box editor (veqdbfp2): made from the packed
// dialog-box object and the dialog template (frmUnpack), written back as a
// packed node (frmPack), copied, searched and read through the exchange
// requests of the control plug-in, and released (frmRemove).
//
// A control node of the packed object holds a header node 0 whose items
// are the control's attributes (numbers 100 to 159, and 202 the window id);
// the dialog's node 1025 holds the same for the dialog. The template items
// the derived attributes come from are 30 bytes (layout in veq/pm_ctl.h),
// read little-endian at explicit offsets and only inside the template.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dbf_int.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/osd.h"
#include "veq/osd_win.h"
#include "veq/pm_ctl.h"

namespace {

constexpr uint32_t kHead = 14, kItem = 30;

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

struct tlv_closer {
  void operator()(TLV_ADM *h) const { tlv_close(h); }
};
using buffer_ptr = std::unique_ptr<TLV_ADM, tlv_closer>;

// The text of a packet item: its data up to the NUL or its end.
std::string item_text(const SDP_ITEM *it) {
  const char *d = reinterpret_cast<const char *>(sdp_data(it));
  uint32_t n = sdp_dlength(it);
  if (!d) return {};
  return std::string(d, strnlen(d, n));
}

std::string number_text(int v) {
  char t[16];
  std::snprintf(t, sizeof t, v < 0 ? "%d" : "+%d", v);
  return t;
}

// A template item of the form's template, or null when it does not lie
// whole inside it.
struct tmpl_view {
  const uint8_t *t;
  uint32_t len;
  bool holds(const uint8_t *p, uint32_t n) const { return t && p >= t && p <= t + len && n <= t + len - p; }
  std::string text(const uint8_t *item) const {
    uint32_t n = le16(item + 8), off = le16(item + 10);
    if (n == 0 || off >= len || n > len - off) return {};
    const char *s = reinterpret_cast<const char *>(t + off);
    return std::string(s, strnlen(s, n));
  }
  // The 16-bit word at offset `at` of the item's control data; 0 without.
  unsigned ctl_word(const uint8_t *item, uint32_t at) const {
    uint32_t off = le16(item + 28);
    if (off == 0xFFFF || off >= len || at + 2 > len - off) return 0;
    return le16(t + off + at);
  }
};

std::string to_ansi(const std::string &pc) {
  std::string out(pc);
  for (char &c : out) c = static_cast<char>(osd_char_pcToAnsi(static_cast<unsigned char>(c)));
  return out;
}

// The attributes taken from the template item; they are not packed.
bool derive(DbfForm *f, const tmpl_view &v, const uint8_t *item) {
  TLV_ADM *h = f->attrs;
  bool ok = dbf_putText(h, "xpos", number_text(static_cast<int16_t>(le16(item + 16))), TLV_NUMBER) &&
            dbf_putText(h, "ypos", number_text(static_cast<int16_t>(le16(item + 18))), TLV_NUMBER) &&
            dbf_putText(h, "width", number_text(static_cast<int16_t>(le16(item + 20))), TLV_NUMBER) &&
            dbf_putText(h, "height", number_text(static_cast<int16_t>(le16(item + 22))), TLV_NUMBER);
  if (!ok) return false;
  if (f->kind == DBF_DIALOG) return dbf_putText(h, "title", to_ansi(v.text(item))) && dbf_putText(h, "type", "dbox");
  const uint32_t style = le32(item + 12);
  const int idKind = le16(item + 24) >> 8;
  ok = dbf_putText(h, "type", dbf_row(f->kind)->name) &&
       dbf_putText(h, "appearance", (style & WS_VISIBLE) ? "visible" : "invisible") &&
       dbf_putText(h, "dimmed", (style & WS_DISABLED) ? "yes" : "no") && dbf_putText(h, "text", to_ansi(v.text(item)));
  if (!ok) return false;
  const bool mle = idKind == 12 || (le16(item + 4) == 0 && le16(item + 6) == WCN_MLE);
  switch (f->kind) {
    case 4:
      return dbf_putText(h, "input_scope", mle ? "multi" : "single") &&
             dbf_putText(h, "word_wrap", mle && (style & MLS_WORDWRAP) ? "yes" : "no");
    case 5:
    case 11:
      return dbf_putText(h, "item_sort", "no") &&
             dbf_putText(h, "sel_scope", (style & LS_MULTIPLESEL)   ? "multi"
                                         : (style & LS_EXTENDEDSEL) ? "extended"
                                                                    : "single");
    case 6: {
      static const char *const types[] = {"simple", "drop-down", "drop-down-list", ""};
      return dbf_putText(h, "item_sort", "no") && dbf_putText(h, "cb_type", types[osd_ctrl_comboBoxType(style)]);
    }
    case 8: {
      unsigned s = style & 0xF;
      return dbf_putText(h, "cont_type", s == 1 ? "text" : s >= 5 && s <= 7 ? "rect" : s >= 8 && s <= 10 ? "frame" : "");
    }
    case 14: return dbf_putText(h, "increments", std::to_string(v.ctl_word(item, 4)), TLV_NUMBER);
    case 15: {
      static const char *const types[] = {"bitmap", "icon", "text", "rgb", "color", ""};
      return dbf_putText(h, "rows", std::to_string(v.ctl_word(item, 4)), TLV_NUMBER) &&
             dbf_putText(h, "columns", std::to_string(v.ctl_word(item, 6)), TLV_NUMBER) &&
             dbf_putText(h, "cont_type", types[osd_ctrl_valueSetType(style)]);
    }
    default: return true;
  }
}

// Reads the row's attributes from the header level the handle stands in.
bool read_attributes(DbfForm *f, SDP_ADM *h, const dbf_kindrow *row) {
  for (int i = 0; i < row->count; ++i) {
    const dbf_attr *a = dbf_attrByNumber(row->numbers[i]);
    if (!sdp_first(h)) return false;  // an empty header level
    const SDP_ITEM *it = sdp_search(h, SDP_ANY, a->number);
    bool ok;
    if (!it) {
      ok = a->type == 4 ? dbf_putBytes(f->attrs, a->name, nullptr, 0) : dbf_putText(f->attrs, a->name, "", dbf_tlvType(a->type));
    } else if (a->type != 4) {
      ok = dbf_putText(f->attrs, a->name, item_text(it), dbf_tlvType(a->type));
    } else if (dbf_isProcedure(a->number)) {
      // Kept whole: packing writes the item back as it came (a constructor
      // stays one); an item without data is an empty attribute.
      ok = sdp_dlength(it) == 0 ? dbf_putBytes(f->attrs, a->name, nullptr, 0)
                                : dbf_putBytes(f->attrs, a->name, it, sdp_length(it));
    } else {
      ok = dbf_putBytes(f->attrs, a->name, sdp_data(it), sdp_dlength(it));
    }
    if (!ok) return false;
  }
  return true;
}

void link_behind(DbfForm *root, DbfForm *f) {
  f->next = root->next;
  f->prev = root;
  root->next->prev = f;
  root->next = f;
}

// Writes one attribute as packet item or node; false when the write failed.
bool pack_attribute(SDP_ADM *out, const dbf_attr *a, const uint8_t *v, uint32_t n) {
  if (a->type == 4 && dbf_isProcedure(a->number)) {
    // A whole packet item as kept; it must hold itself exactly.
    SDP_ADM *r = sdp_oprdl(nullptr, v, n);
    const SDP_ITEM *it = r ? sdp_current(r) : nullptr;
    bool ok = false;
    if (it && sdp_length(it) == n) {
      uint32_t dl = sdp_dlength(it);
      ok = sdp_append(out, 1, sdp_constr(it), 2, sdp_constr(it) ? sdp_type(it) : a->type, a->number, dl, sdp_data(it)) !=
           nullptr;
    }
    if (r) sdp_close(r);
    return ok;
  }
  return sdp_append(out, 1, 0, 2, a->type, a->number, n, v) != nullptr;
}

}  // namespace

bool dbf_putText(TLV_ADM *h, const char *name, const std::string &text, uint16_t type) {
  return tlv_witem(h, type, name, static_cast<int32_t>(text.size() + 1), text.c_str()) != nullptr;
}

bool dbf_putBytes(TLV_ADM *h, const char *name, const void *data, uint32_t length) {
  if (length > TLV_MAXBUF) return false;
  return tlv_witem(h, TLV_BYTES, name, static_cast<int32_t>(length), length ? data : nullptr) != nullptr;
}

const uint8_t *dbf_value(TLV_ADM *h, const char *name, uint32_t *length, uint16_t *type) {
  TLV_ITEMREF *r = h && name ? tlv_sitem(h, TLV_BYTES, name) : nullptr;
  if (!r) return nullptr;
  const int dt = tlv_typeData(r->item);
  uint32_t room = tlv_length(r->item) - static_cast<uint32_t>(r->value - r->item);
  if (type) *type = tlv_typeGet(r->item);
  // Texts may have spare room behind their NUL.
  *length = (dt == TLV_DT_TEXT || dt == TLV_DT_NUMTEXT)
                ? static_cast<uint32_t>(strnlen(reinterpret_cast<const char *>(r->value), room))
                : room;
  return r->value;
}

bool dbf_empty(TLV_ADM *h, const char *name) {
  uint32_t n = 0;
  return !dbf_value(h, name, &n) || n == 0;
}

void dbf_free(DbfForm *f) {
  f->prev->next = f->next;
  f->next->prev = f->prev;
  if (f->attrs) tlv_close(f->attrs);
  delete f;
}

extern "C" {

DbfForm *frmUnpack(void *, SDP_ADM *h, SDP_ITEM *node, DBF_UNPACKBLOCK *block) {
  if (!h || !node || !block || sdp_current(h) != node || !comOpenDll()) return nullptr;
  // A multi-line entry field keeps the form data of an entry field (the
  // editor packs it as 4); other writers may give it its own node id 12.
  const int kind = sdp_nid(node) == 12 ? 4 : sdp_nid(node);
  const dbf_kindrow *row = dbf_row(kind);
  if (!row || row->count == 0) return nullptr;
  if (kind != DBF_DIALOG && !block->root) return nullptr;  // a control before its dialog
  // The template item the derived attributes come from.
  tmpl_view v{nullptr, 0};
  const uint8_t *item = nullptr;
  if (kind == DBF_DIALOG) {
    const uint8_t *t = block->item;
    if (!t) return nullptr;
    uint32_t len = le16(t), head = le16(t + 6);
    if (len < kHead + kItem || head < kHead || head > len - kItem) return nullptr;
    v = {t, len};
    item = t + head;
  } else {
    v = {block->root->tmpl, block->root->tmplLen};
    item = block->item;
    if (!v.holds(item, kItem) || item < v.t + kHead) return nullptr;
  }
  std::unique_ptr<DbfForm> f(new (std::nothrow) DbfForm);
  if (!f) return nullptr;
  f->kind = kind;
  if (!sdp_nrdlev(h)) return nullptr;
  bool ok = false;
  if (sdp_search(h, SDP_ANY, 0) && sdp_constr(sdp_current(h)) && sdp_nrdlev(h)) {
    bool hasWid = false;
    if (kind != DBF_DIALOG)
      if (const SDP_ITEM *w = sdp_search(h, SDP_ANY, 202)) {
        f->wid = std::atoi(item_text(w).c_str());
        hasWid = true;
      }
    f->attrs = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    ok = f->attrs && read_attributes(f.get(), h, row);
    // Without its window id (a box of another writer) a control keeps the
    // id of its template item, as the control plug-in does.
    if (ok && kind != DBF_DIALOG && !hasWid) {
      f->wid = static_cast<int16_t>(le16(item + 24));
      ok = dbf_putText(f->attrs, "wid", std::to_string(f->wid), TLV_NUMBER);
    }
    sdp_erdlev(h);
  }
  sdp_erdlev(h);
  if (ok) {
    if (kind == DBF_DIALOG) {
      f->tmpl = v.t;
      f->tmplLen = v.len;
    }
    ok = derive(f.get(), v, item);
  }
  if (!ok) {
    if (f->attrs) tlv_close(f->attrs);
    return nullptr;
  }
  DbfForm *made = f.release();
  if (kind == DBF_DIALOG) {
    if (!block->root) block->root = made;
  } else {
    link_behind(block->root, made);
  }
  return made;
}

intptr_t frmPack(DbfForm *f, void *, SDP_ADM *out) {
  if (!f || !out) return DBE_MISSING;
  int kind = f->kind;
  if (kind != DBF_DIALOG) {
    uint32_t n = 0;
    const uint8_t *t = dbf_value(f->attrs, "type", &n);
    if (!t) return DBE_WRITE;
    std::string type(reinterpret_cast<const char *>(t), n);
    if (type != dbf_row(kind)->name) {
      if (type == "bitmap") kind = 10;
      else if (type == "static") kind = 8;
      else return DBE_WRITE;
    }
  }
  const dbf_kindrow *row = dbf_row(kind);
  if (!row || row->count == 0) return DBE_MISSING;
  if (!sdp_naplev(out, 1, 2, 4, kind) || !sdp_naplev(out, 0, 2, 4, 0)) return DBE_WRITE;
  intptr_t rc = DBE_OK;
  bool fontName = false;
  for (int i = 0; i < row->count; ++i) {
    const dbf_attr *a = dbf_attrByNumber(row->numbers[i]);
    uint32_t n = 0;
    const uint8_t *v = dbf_value(f->attrs, a->name, &n);
    if (!v && a->number == 107) return DBE_WRITE;  // every control has a name
    if (!v || n == 0) continue;
    if (a->number == 143 && !fontName) continue;  // a logical font belongs to a font name
    std::string text;
    if (a->type != 4) {  // texts and numbers with their NUL
      text.assign(reinterpret_cast<const char *>(v), n);
      v = reinterpret_cast<const uint8_t *>(text.c_str());
      n += 1;
    }
    if (!pack_attribute(out, a, v, n)) {
      rc = DBE_WRITE;
      continue;
    }
    if (a->number == 138) fontName = true;
  }
  if (!sdp_eaplev(out) || !sdp_eaplev(out)) return DBE_WRITE;
  return rc;
}

intptr_t frmRemove(DbfForm *f) {
  if (!f) return DBE_MISSING;
  if (f->kind == DBF_DIALOG)
    while (f->next != f) dbf_free(f->next);
  dbf_free(f);
  return DBE_OK;
}

intptr_t frmConsist(intptr_t value) { return value ? DBE_OK : DBE_MISSING; }
intptr_t frmCopy(void) { return DBE_OK; }
intptr_t frmCreate(void) { return DBE_OK; }
intptr_t dbf_kind(DbfForm *f) { return f ? f->kind : -1; }

}  // extern "C"
