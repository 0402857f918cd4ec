// The packed dialog-box object as the control plug-in reads and writes it:
//   node 1025 (constructor)      the box
//     node 0                     header: 200 the resource image (a 12-byte
//                                resource header and the dialog template),
//                                201 the template's offset in it, 205 the
//                                template kind, then the dialog's attributes
//     node <kind> (constructor)  one per control, in the box's order
//       node 0                   header: 201 the offset of its item in the
//                                template, 202 its window id, 203 a radio
//                                button's group, 204 a group box's member
//                                bytes, then the control's attributes
//       node <kind> ...          a group box's members
// The attributes are read and written by the form plug-in through the
// host's unpack and pack callbacks. The object comes from a file: every
// item is checked before it is used, template offsets must name items of
// the template, and no two controls may share a table slot.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbe_int.h"
#include "veq/osd_win.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

constexpr int kBoxNode = 1025;

struct sdp_closer {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
using packet_ptr = std::unique_ptr<SDP_ADM, sdp_closer>;

bool is_control(int nid) { return (nid >= 1 && nid <= 15) || nid == 18 || nid == 19; }

std::string text_of(const SDP_ITEM *it) {
  const char *d = reinterpret_cast<const char *>(sdp_data(it));
  return d ? std::string(d, strnlen(d, sdp_dlength(it))) : std::string();
}

bool number_of(const SDP_ITEM *it, long &v) {
  if (!it) return false;
  std::string t = text_of(it);
  char *end = nullptr;
  v = std::strtol(t.c_str(), &end, 10);
  return end != t.c_str();
}

void prepare_item(uint8_t *item) {
  uint32_t style = dbe_le32(item + 12);
  style = (style & ~(WS_DISABLED | WS_TABSTOP)) | WS_VISIBLE | WS_GROUP;
  const uint32_t low = style & 0xF;
  switch (dbe_le16(item + 24) >> 8) {
    case DBE_PUSH:
      if (low == BS_USERBUTTON) style &= ~0xFu;
      break;
    case DBE_RADIO: style = (style & ~0xFu) | BS_RADIOBUTTON; break;  // clicks do not change it
    case DBE_CHECK: style = (style & ~0xFu) | BS_CHECKBOX; break;
    case DBE_STATIC:
    case DBE_BITMAP:
      if (low == SS_HALFTONERECT || low == SS_BKGNDRECT) style = (style & ~0xFu) | SS_FGNDRECT;
      if (low == SS_HALFTONEFRAME || low == SS_BKGNDFRAME) style = (style & ~0xFu) | SS_FGNDFRAME;
      break;
    case DBE_ICON: style = (style & ~0xFu) | SS_FGNDFRAME; break;
    default: break;
  }
  dbe_put32(item + 12, style);
}

const char *library_of(int kind) {
  return kind == DBE_LBXLIB ? "veqlbx$$" : kind == DBE_GRAPH ? "veqged$$" : kind == DBE_TAB ? "veqtbi$$" : nullptr;
}

struct reader {
  DbeBox *box;
  SDP_ADM *h;
  bool header = false;
  unsigned convertedN = 0;

  const SDP_ITEM *find(int nid) { return sdp_search(h, SDP_ANY, nid); }
  bool enter_header() {
    if (!sdp_constr(sdp_current(h)) || !sdp_nrdlev(h)) return false;
    if (find(0) && sdp_constr(sdp_current(h)) && sdp_nrdlev(h)) return true;
    sdp_erdlev(h);
    return false;
  }
  bool leave_header() { return sdp_erdlev(h) && sdp_erdlev(h); }

  void *unpack_form(SDP_ITEM *node, const uint8_t *item) {
    if (!box->cb || !box->cb->unpack) return nullptr;
    DBF_UNPACKBLOCK block{box->form, item};
    return reinterpret_cast<void *>(box->cb->unpack(box->host, h, node, reinterpret_cast<intptr_t>(&block)));
  }

  int box_header(SDP_ITEM *node) {
    if (header || !enter_header()) return DBE_BADOBJ;
    header = true;
    const SDP_ITEM *img = find(200);
    long offset = 0, kind = 2;
    bool ok = img && number_of(find(201), offset) && offset > 0;
    const uint8_t *data = img ? sdp_data(img) : nullptr;
    uint32_t len = img ? sdp_dlength(img) : 0;
    if (ok) {
      if (const SDP_ITEM *k = find(205)) ok = number_of(k, kind);
      else if (len >= 3 && dbe_le16(data + 1) == 4) kind = 0;  // the platform's dialog resource entry
    }
    if (!leave_header() || !ok) return DBE_BADOBJ;
    uint32_t off = static_cast<uint32_t>(offset);
    try {
      if (kind == 2) {
        PM_RECT r{};
        pm_queryWindowRect(box->parent, &r);
        uint8_t *block = const_cast<uint8_t *>(data);  // read only by the conversion
        uint32_t size = len;
        if (dbw_win2pm(&block, &size, &off, osd_dbox_yAxisPixelToCDBU(r.yTop - r.yBottom)) != 0) return DBE_BADOBJ;
        box->image.assign(block, block + size);
        dbw_win2pm_free(&block);
        box->converted = true;
        len = size;
      } else if (kind == 0 || kind == 1) {
        box->image.assign(data, data + len);
      } else {
        return DBE_BADOBJ;
      }
    } catch (const std::bad_alloc &) {
      return DBE_NOMEM;
    }
    // The template lies in the image, its frame item in it, its children behind.
    if (off >= len || len - off < DBE_THEAD + DBE_TITEM) return DBE_BADOBJ;
    box->tmplOff = off;
    const uint8_t *t = box->tmpl();
    const uint32_t tlen = dbe_le16(t), head = dbe_le16(t + 6);
    if (tlen < DBE_THEAD + DBE_TITEM || tlen > len - off) return DBE_BADOBJ;
    if (head < DBE_THEAD || head > tlen - DBE_TITEM) return DBE_BADOBJ;
    box->count = dbe_le16(t + head + 2);
    if (head + DBE_TITEM * (1u + box->count) > tlen) return DBE_BADOBJ;
    try {
      box->image2 = box->image;
      if (box->count) box->table.assign(256, dbe_ctl{});
    } catch (const std::bad_alloc &) {
      return DBE_NOMEM;
    }
    box->form = static_cast<DbfForm *>(unpack_form(node, box->tmpl()));
    if (!box->form) return DBE_BADOBJ;
    uint8_t *frame = box->frame();
    dbe_put32(frame + 12, (dbe_le32(frame + 12) & ~(WS_DISABLED | 0x40u)) | WS_VISIBLE);
    return DBE_OK;
  }

  // The template item of the control being read; null when the offset
  // names no item among the frame's children.
  uint8_t *template_item(long offset, bool given) {
    uint8_t *t = box->tmpl();
    const uint32_t head = dbe_le16(t + 6);
    if (box->converted) {
      if (box->count == 0) return nullptr;
      unsigned n = convertedN++ % static_cast<unsigned>(box->count);
      return t + head + DBE_TITEM * (1 + n);
    }
    if (!given) return nullptr;
    const uint32_t first = head + DBE_TITEM, end = head + DBE_TITEM * (1u + box->count);
    if (offset < static_cast<long>(first) || offset + DBE_TITEM > end || (offset - first) % DBE_TITEM) return nullptr;
    return t + offset;
  }

  int control(SDP_ITEM *node, std::vector<int> &into) {
    if (!header || box->table.empty() || !enter_header()) return DBE_BADOBJ;
    long offset = 0, wid = 0, group = -1;
    const bool given = number_of(find(201), offset) && offset > 0;
    uint8_t *item = template_item(offset, given);
    const SDP_ITEM *name = find(107);
    const bool hasWid = number_of(find(202), wid);
    std::vector<uint8_t> members;
    const int kind = item ? dbe_le16(item + 24) >> 8 : 0;
    if (kind == DBE_RADIO && find(203)) number_of(find(203), group);
    // A box written by other tools may lack the window id: the item's own
    // id stands in for it.
    if (item && !hasWid) wid = static_cast<int16_t>(dbe_le16(item + 24));
    bool ok = item && name;
    if (ok && sdp_nid(node) == DBE_GROUP) {
      if (const SDP_ITEM *m = find(204)) {
        const uint8_t *d = sdp_data(m);
        const uint32_t n = sdp_dlength(m);
        ok = n >= 1 && 1u + d[0] <= n;  // the count must not pass the item
        if (ok) members.assign(d, d + 1 + d[0]);
      }
    }
    if (!leave_header() || !ok) return DBE_BADOBJ;
    const size_t slot = item[24];
    dbe_ctl &c = box->table[slot];
    if (c.used) return DBE_BADOBJ;  // two controls in one slot
    c.used = true;
    c.offset = static_cast<uint32_t>(item - box->tmpl());
    c.wid = static_cast<int>(wid);
    c.value = static_cast<int32_t>(group);
    c.members = std::move(members);
    c.name = text_of(name).substr(0, 30);
    if (const char *lib = library_of(kind)) {
      c.lib = osd_lib_load(lib);
      if (!c.lib) return DBE_BADOBJ;
    }
    c.form = static_cast<DbfForm *>(unpack_form(node, item));
    if (!c.form) return DBE_BADOBJ;
    prepare_item(item);
    into.push_back(static_cast<int>(slot));
    if (sdp_nid(node) == DBE_GROUP) {
      if (!sdp_nrdlev(h)) return DBE_BADOBJ;
      int rc = level(c.list);
      if (!sdp_erdlev(h)) return DBE_BADOBJ;
      return rc;
    }
    return DBE_OK;
  }

  int level(std::vector<int> &into) {
    for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY)) {
      const int nid = sdp_nid(it);
      int rc = DBE_OK;
      if (nid == 0) continue;
      if (nid == kBoxNode) {
        rc = box_header(it);
        if (!rc && !sdp_nrdlev(h)) rc = DBE_BADOBJ;
        if (!rc) {
          rc = level(box->controls);
          if (!sdp_erdlev(h)) rc = DBE_BADOBJ;
        }
      } else if (is_control(nid) && sdp_constr(it)) {
        rc = control(it, into);
      } else {
        rc = DBE_BADOBJ;
      }
      if (rc) return rc;
    }
    return DBE_OK;
  }
};

// The attribute level of a packed form: node <kind> / node 0 / items.
// Appends copies of its items to out; false when a write failed.
bool copy_attributes(const std::vector<uint8_t> &packed, SDP_ADM *out) {
  packet_ptr r(sdp_oprdl(nullptr, packed.data(), static_cast<uint32_t>(packed.size())));
  if (!r || !sdp_nrdlev(r.get())) return false;
  const SDP_ITEM *header = sdp_search(r.get(), SDP_ANY, 0);
  if (!header) return false;
  if (sdp_dlength(header) == 0) return true;  // no attribute written
  if (!sdp_nrdlev(r.get())) return false;
  for (SDP_ITEM *it = sdp_first(r.get()); it; it = sdp_next(r.get(), SDP_ANY))
    if (!sdp_apitem(it, out)) return false;
  return true;
}

// Packs form data through the host into bytes; 0 or the form plug-in's error.
int pack_form(DbeBox *box, DbfForm *form, std::vector<uint8_t> &bytes) {
  if (!box->cb || !box->cb->pack) return DBE_MISSING;
  packet_ptr scratch(sdp_open(nullptr, 512));
  if (!scratch) return DBE_NOMEM;
  if (intptr_t rc = box->cb->pack(box->host, reinterpret_cast<GTC_DATA>(form), scratch.get())) return static_cast<int>(rc);
  if (sdp_bufused(scratch.get()) < 4) return DBE_WRITE;
  bytes.assign(sdp_buffer(scratch.get()), sdp_buffer(scratch.get()) + sdp_bufused(scratch.get()));
  return DBE_OK;
}

bool append_number(SDP_ADM *out, int nid, const char *fmt, long v) {
  char t[24];
  std::snprintf(t, sizeof t, fmt, v);
  return sdp_append(out, 1, 0, 2, 6, nid, static_cast<uint32_t>(std::strlen(t) + 1), t) != nullptr;
}

bool write_control(DbeBox *box, int slot, SDP_ADM *out, const std::vector<std::vector<uint8_t>> &forms) {
  const dbe_ctl &c = box->table[static_cast<size_t>(slot)];
  const std::vector<uint8_t> &f = forms[static_cast<size_t>(slot)];
  const int kind = dbe_le16(box->item(slot) + 24) >> 8;
  bool ok = sdp_naplev(out, 1, 2, 4, sdp_nid(f.data())) && sdp_naplev(out, 0, 2, 4, 0) &&
            append_number(out, 201, "%hd", static_cast<int16_t>(c.offset));
  if (ok && kind == DBE_RADIO) ok = append_number(out, 203, "%hd", static_cast<int16_t>(c.value));
  if (ok && kind == DBE_GROUP) {
    std::vector<uint8_t> m = c.members.empty() ? std::vector<uint8_t>{0} : c.members;
    ok = sdp_append(out, 1, 0, 2, 4, 204, static_cast<uint32_t>(m.size()), m.data()) != nullptr;
  }
  ok = ok && copy_attributes(f, out) && sdp_eaplev(out);
  for (int m : c.list) ok = ok && write_control(box, m, out, forms);
  return ok && sdp_eaplev(out);
}

}  // namespace

int dbe_unpack(DbeBox *box, SDP_ADM *packed) {
  if (!packed || !sdp_current(packed)) return DBE_BADOBJ;
  reader r{box, packed};
  // The top level, from its first node.
  std::vector<int> top;
  int rc = r.level(top);
  if (!rc && !r.header) rc = DBE_BADOBJ;
  box->controls.insert(box->controls.end(), top.begin(), top.end());
  return rc;
}

int dbe_align(DbeBox *box, std::vector<std::vector<uint8_t>> *forms) {
  for (size_t s = 0; s < box->table.size(); ++s) {
    dbe_ctl &c = box->table[s];
    if (!c.used) continue;
    uint8_t *t2 = box->image2.data() + box->tmplOff;
    uint8_t *item = t2 + c.offset;
    const uint32_t tlen = dbe_le16(t2);
    const int kind = dbe_le16(box->item(static_cast<int>(s)) + 24) >> 8;
    DBF_EXCHANGE buf{DBF_X_BUFFER, nullptr, c.form, nullptr, 0, 0, nullptr, nullptr};
    if (dbe_exchange(box, buf)) {
      auto text = [&](const char *name) {
        DBF_EXCHANGE r{DBF_X_GET, name, c.form, nullptr, 0, 0, nullptr, nullptr};
        const char *v = reinterpret_cast<const char *>(dbe_exchange(box, r));
        return std::string(v ? v : "");
      };
      uint32_t style = dbe_le32(item + 12);
      const std::string appearance = text("appearance"), dimmed = text("dimmed");
      if (appearance == "visible") style |= WS_VISIBLE;
      if (appearance == "invisible") style &= ~WS_VISIBLE;
      if (dimmed == "yes") style |= WS_DISABLED;
      if (dimmed == "no") style &= ~WS_DISABLED;
      if (kind == DBE_PUSH) {
        const bool drawn = !text("od_normal").empty() || !text("od_select").empty() || !text("od_focus").empty() ||
                           !text("od_dimmed").empty();
        style = (style & ~0xFu) | (drawn ? BS_USERBUTTON : BS_PUSHBUTTON);
      }
      dbe_put32(item + 12, style);
      const uint32_t ctl = dbe_le16(item + 28);
      auto put_word = [&](uint32_t at, const std::string &v) {
        if (ctl != 0xFFFF && ctl < tlen && at + 2 <= tlen - ctl && !v.empty())
          dbe_put16(t2 + ctl + at, static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10)));
      };
      if (kind == DBE_SLIDER) put_word(4, text("increments"));
      if (kind == DBE_VALUESET) {
        put_word(4, text("rows"));
        put_word(6, text("columns"));
      }
    }
    std::vector<uint8_t> bytes;
    if (int rc = pack_form(box, c.form, bytes)) return rc;
    // The kind the form plug-in decided (a static may have become a
    // bitmap); a multi-line entry field keeps its own kind, which the
    // packed node (4) does not carry.
    int node = sdp_nid(bytes.data());
    if (!(node == DBE_EDIT && kind == DBE_MLE))
      dbe_put16(item + 24, static_cast<uint32_t>(node << 8 | (dbe_le16(item + 24) & 0xFF)));
    if (forms) (*forms)[s] = std::move(bytes);
  }
  if (box->count == 0 && !box->image2.empty()) {
    PM_HPS ps = pm_getPS(box->parent);
    int32_t cp = ps ? pm_gpiQueryCodePage(ps) : 0;
    if (ps) pm_releasePS(box->parent, ps);
    if (cp > 0) dbe_put16(box->image2.data() + box->tmplOff + 4, static_cast<uint32_t>(cp));
  }
  return DBE_OK;
}

int dbe_pack(DbeBox *box, SDP_ADM *out) {
  if (box->image2.empty() || !box->form) return DBE_NOTHING;
  std::vector<std::vector<uint8_t>> forms;
  try {
    forms.resize(box->table.size());
  } catch (const std::bad_alloc &) {
    return DBE_NOMEM;
  }
  if (int rc = dbe_align(box, &forms)) return rc;
  std::vector<uint8_t> dialog;
  if (int rc = pack_form(box, box->form, dialog)) return rc;
  bool ok = sdp_naplev(out, 1, 1, 4, kBoxNode) && sdp_naplev(out, 0, 2, 4, 0) &&
            sdp_append(out, 1, 0, 2, 4, 200, static_cast<uint32_t>(box->image2.size()), box->image2.data()) &&
            append_number(out, 201, "%hd", static_cast<int16_t>(box->tmplOff)) &&
            append_number(out, 205, "%ld", 1) && copy_attributes(dialog, out) && sdp_eaplev(out);
  for (int s : box->controls) ok = ok && write_control(box, s, out, forms);
  ok = ok && sdp_eaplev(out);
  return ok ? DBE_OK : DBE_NOMEM;
}

extern "C" intptr_t ctlPack(DbeBox *box, SDP_ADM *packed) {
  if (!box || !packed) return DBE_NOTHING;
  return dbe_pack(box, packed);
}
