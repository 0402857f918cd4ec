// Resource files of the dialog editor (".res"): Import makes a new box from
// the dialog template of such a file and takes over the attributes of the
// shown box; Export writes the shown box's resource back.
//
// A resource file is a sequence of entries, each a 12-byte header and its
// data:
//   0     0xFF
//   1-2   type (16-bit, little-endian; 4 = dialog template)
//   3     0xFF
//   4-5   name (16-bit)
//   6-7   flags
//   8-11  size of the data (32-bit)
// The first dialog entry's data is the dialog template (layout in
// veq/pm_ctl.h). Every size, offset and text is checked against the file
// before it is used.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "dbe_int.h"
#include "veq/pm_ctl.h"

namespace {

constexpr size_t kMinFile = 20, kMaxFile = 65000, kMaxName = 120;

struct res_sdp_closer {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
using res_packet_ptr = std::unique_ptr<SDP_ADM, res_sdp_closer>;

// The machine path of NAME.res; empty when the name is refused.
std::string res_path(const char *name) {
  if (!name || std::strlen(name) > kMaxName) return {};
  std::string sys = std::string(name) + ".res";
  char out[1024];
  return osd_path_map(sys.c_str(), out, sizeof out) ? std::string(out) : std::string();
}

int read_file(const char *name, std::vector<uint8_t> &image) {
  std::string path = res_path(name);
  if (path.empty()) return DBE_FILE;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return DBE_FILE;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  int rc = DBE_OK;
  if (size < static_cast<long>(kMinFile) || size > static_cast<long>(kMaxFile)) {
    rc = DBE_BADOBJ;
  } else {
    try {
      image.resize(static_cast<size_t>(size));
      if (std::fread(image.data(), 1, image.size(), f) != image.size()) rc = DBE_FILE;
    } catch (const std::bad_alloc &) {
      rc = DBE_NOMEM;
    }
  }
  std::fclose(f);
  return rc;
}

// One template item of the import.
struct conv {
  uint32_t pos = 0;  // offset of its item in the template
  int wid = 0;       // its id in the file
  int kind = 0;
  int index = 0;     // its place in the template, then in the list
  int group = -1;   // radio buttons: the group box's index
  std::vector<int> members;  // group boxes: member indexes
  bool member = false;
};

// Classifies the item and changes it for the box; the kind, or 0 (27).
int classify(uint8_t *t, uint32_t tlen, uint8_t *item) {
  const uint32_t nameLen = dbe_le16(item + 4), cls = dbe_le16(item + 6);
  uint32_t style = dbe_le32(item + 12);
  const uint32_t textLen = dbe_le16(item + 8), textOff = dbe_le16(item + 10);
  if (textLen && (textOff >= tlen || textLen > tlen - textOff)) return 0;  // a text outside the template
  int kind = 0;
  if (nameLen) {
    if (cls >= tlen || nameLen > tlen - cls) return 0;
    std::string name(reinterpret_cast<const char *>(t + cls), strnlen(reinterpret_cast<const char *>(t + cls), nameLen));
    if (name == "VeqGraphControl") return DBE_GRAPH;
    if (name == "VeqIndexedTab") return DBE_TAB;
    return 0;
  }
  const uint32_t low = style & 0xF;
  switch (cls) {
    case WCN_BUTTON:
      if (low == BS_PUSHBUTTON || low == BS_USERBUTTON) {
        kind = DBE_PUSH;
        style &= 0xFFFF000Fu | BS_DEFAULT;
      } else if (low == BS_CHECKBOX || low == BS_AUTOCHECKBOX) {
        kind = DBE_CHECK;
        style = (style & ~0xFu) | BS_AUTOCHECKBOX;
      } else if (low == BS_RADIOBUTTON || low == BS_AUTORADIOBUTTON) {
        kind = DBE_RADIO;
        style = (style & ~0xFu) | BS_AUTORADIOBUTTON;
      }
      break;
    case WCN_STATIC:
      if (low == SS_TEXT || low == SS_FGNDRECT || low == SS_BKGNDRECT || low == SS_FGNDFRAME || low == SS_BKGNDFRAME) {
        kind = DBE_STATIC;
      } else if (low == SS_GROUPBOX) {
        kind = DBE_GROUP;
        style &= ~WS_CLIPSIBLINGS;
      } else if (low == SS_ICON) {
        kind = DBE_ICON;
        if (textLen >= 3) {  // resource 1, written where the text has room
          t[textOff] = 0xFF;
          t[textOff + 1] = 0x01;
          t[textOff + 2] = 0x00;
          dbe_put16(item + 8, 3);
        }
      }
      break;
    case WCN_ENTRYFIELD:
      kind = DBE_EDIT;
      style &= ~0x2000u;
      break;
    case WCN_LISTBOX: kind = DBE_LIST; break;
    case WCN_COMBOBOX: kind = DBE_COMBO; break;
    case WCN_MLE: kind = DBE_MLE; break;
    case WCN_SPINBUTTON: kind = DBE_SPIN; break;
    case WCN_SLIDER: kind = DBE_SLIDER; break;
    case WCN_VALUESET: kind = DBE_VALUESET; break;
    default: break;
  }
  dbe_put32(item + 12, style);
  return kind;
}

bool append_long(SDP_ADM *out, int nid, long v) {
  char t[24];
  std::snprintf(t, sizeof t, "%hd", static_cast<short>(v));
  return sdp_append(out, 1, 0, 2, 6, nid, static_cast<uint32_t>(std::strlen(t) + 1), t) != nullptr;
}

bool write_conv(const std::vector<conv> &list, size_t i, SDP_ADM *out) {
  const conv &c = list[i];
  const int node = c.kind == DBE_MLE ? DBE_EDIT : c.kind;
  bool ok = sdp_naplev(out, 1, 2, 4, node) && sdp_naplev(out, 0, 2, 4, 0) &&
            sdp_append(out, 1, 0, 2, 7, 107, 1, "") && append_long(out, 201, c.pos) &&
            append_long(out, 202, c.wid);
  if (ok && c.kind == DBE_RADIO) ok = append_long(out, 203, c.group);
  if (ok && c.kind == DBE_GROUP) {
    std::vector<uint8_t> m{static_cast<uint8_t>(c.members.size())};
    for (int x : c.members) m.push_back(static_cast<uint8_t>(x));
    ok = sdp_append(out, 1, 0, 2, 4, 204, static_cast<uint32_t>(m.size()), m.data()) != nullptr;
  }
  ok = ok && sdp_eaplev(out);
  for (int x : c.members) ok = ok && write_conv(list, static_cast<size_t>(x), out);
  return ok && sdp_eaplev(out);
}

}  // namespace

// Builds the packed object of the file image: the box header and one
// control node per item, without attributes. 0 or 27 / 51.
int dbe_res_convert(std::vector<uint8_t> &image, std::vector<uint8_t> &packed) {
  // The first dialog entry.
  size_t at = 0, tmplOff = 0, tmplSize = 0;
  while (at + 12 <= image.size() && image[at] == 0xFF && image[at + 3] == 0xFF) {
    const uint32_t size = dbe_le32(&image[at + 8]);
    if (size > image.size() - at - 12) return DBE_BADOBJ;  // an entry past the file
    if (dbe_le16(&image[at + 1]) == 4) {
      tmplOff = at + 12;
      tmplSize = size;
      break;
    }
    at += 12 + size;
  }
  if (!tmplOff) return DBE_BADOBJ;
  uint8_t *t = image.data() + tmplOff;
  if (tmplSize < DBE_THEAD + DBE_TITEM) return DBE_BADOBJ;
  const uint32_t tlen = dbe_le16(t), head = dbe_le16(t + 6);
  if (tlen < DBE_THEAD + DBE_TITEM || tlen > tmplSize || head < DBE_THEAD || head > tlen - DBE_TITEM) return DBE_BADOBJ;
  uint8_t *frame = t + head;
  const uint32_t count = dbe_le16(frame + 2);
  if (count > 255 || head + DBE_TITEM * (1u + count) > tlen) return DBE_BADOBJ;
  dbe_put32(frame + 12, dbe_le32(frame + 12) & 0x5FFFFFFFu);
  if (dbe_le16(frame) != 0 || dbe_le16(frame + 4) != 0) return DBE_BADOBJ;
  std::vector<conv> items;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t *item = frame + DBE_TITEM * (1 + i);
    int kind = classify(t, tlen, item);
    if (!kind) return DBE_BADOBJ;
    conv c;
    c.pos = static_cast<uint32_t>(item - t);
    c.wid = static_cast<int16_t>(dbe_le16(item + 24));
    c.kind = kind;
    c.index = static_cast<int>(i);
    items.push_back(std::move(c));
  }
  // Groups: the radio buttons inside a group box's rectangle, as far as
  // their indexes follow each other.
  auto pos = [&](const conv &c, int off) { return static_cast<int16_t>(dbe_le16(t + c.pos + off)); };
  for (conv &g : items) {
    if (g.kind != DBE_GROUP) continue;
    int expect = -1;
    for (conv &r : items) {
      if (r.kind != DBE_RADIO || r.member) continue;
      const int x = pos(r, 16), y = pos(r, 18);
      if (x < pos(g, 16) || x > pos(g, 16) + pos(g, 20) || y < pos(g, 18) || y > pos(g, 18) + pos(g, 22)) continue;
      if (expect >= 0 && r.index != expect) break;
      g.members.push_back(r.index);
      r.member = true;
      r.group = g.index;
      expect = r.index + 1;
    }
  }
  // The list order: each group box followed by its members; then every
  // index follows the new numbering.
  std::vector<int> order;
  for (const conv &c : items) {
    if (c.member) continue;
    order.push_back(c.index);
    for (int m : c.members) order.push_back(m);
  }
  std::vector<int> renum(items.size());
  for (size_t n = 0; n < order.size(); ++n) renum[static_cast<size_t>(order[n])] = static_cast<int>(n);
  std::vector<conv> list;
  for (int old : order) {
    conv c = items[static_cast<size_t>(old)];
    c.index = renum[static_cast<size_t>(old)];
    if (c.group >= 0) c.group = renum[static_cast<size_t>(c.group)];
    for (int &m : c.members) m = renum[static_cast<size_t>(m)];
    dbe_put16(t + c.pos + 24, static_cast<uint32_t>(c.kind << 8 | c.index));
    list.push_back(std::move(c));
  }
  res_packet_ptr out(sdp_open(nullptr, static_cast<uint32_t>(image.size() + 256 + 64 * list.size())));
  if (!out) return DBE_NOMEM;
  SDP_ADM *o = out.get();
  bool ok = sdp_naplev(o, 1, 1, 4, 1025) && sdp_naplev(o, 0, 2, 4, 0) &&
            sdp_append(o, 1, 0, 2, 4, 200, static_cast<uint32_t>(image.size()), image.data()) &&
            append_long(o, 201, static_cast<long>(tmplOff)) && append_long(o, 205, 1) && sdp_eaplev(o);
  for (size_t i = 0; ok && i < list.size(); ++i)
    if (!list[i].member) ok = write_conv(list, i, o);
  ok = ok && sdp_eaplev(o);
  if (!ok) return DBE_NOMEM;
  packed.assign(sdp_buffer(o), sdp_buffer(o) + sdp_bufused(o));
  return DBE_OK;
}

namespace {

std::string attribute(DbeBox *box, DbfForm *form, const char *name) {
  DBF_EXCHANGE r{DBF_X_GET, name, form, nullptr, 0, 0, nullptr, nullptr};
  const char *v = reinterpret_cast<const char *>(dbe_exchange(box, r));
  return v ? v : "";
}

// Takes over the attributes of the shown box (old) into the new one.
void merge(DbeBox *old, DbeBox *box) {
  if (old->form) {
    DBF_EXCHANGE r{DBF_X_COPY, nullptr, nullptr, nullptr, 0, 0, old->form, box->form};
    dbe_exchange(box, r);
  }
  for (size_t s = 0; s < box->table.size(); ++s) {
    dbe_ctl &c = box->table[s];
    if (!c.used || !old->form) continue;
    uint8_t *item = box->item(static_cast<int>(s));
    const int kind = dbe_le16(item + 24) >> 8;
    const uint32_t low = dbe_le32(box->image2.data() + box->tmplOff + c.offset + 12) & 0xF;
    DbfForm *from = nullptr;
    if (kind == DBE_STATIC && (low == SS_FGNDFRAME || low == SS_BKGNDFRAME)) {
      DBF_EXCHANGE r{DBF_X_FIND, nullptr, old->form, nullptr, DBE_BITMAP, c.wid, nullptr, nullptr};
      from = reinterpret_cast<DbfForm *>(dbe_exchange(box, r));
      if (from) {  // the bitmap it was
        dbe_put16(item + 24, static_cast<uint32_t>(DBE_BITMAP << 8 | (s & 0xFF)));
        dbe_put16(box->image2.data() + box->tmplOff + c.offset + 24, static_cast<uint32_t>(DBE_BITMAP << 8 | (s & 0xFF)));
      }
    }
    if (!from) {
      DBF_EXCHANGE r{DBF_X_FIND, nullptr, old->form, nullptr, kind, c.wid, nullptr, nullptr};
      from = reinterpret_cast<DbfForm *>(dbe_exchange(box, r));
    }
    if (from) {
      DBF_EXCHANGE r{DBF_X_COPY, nullptr, nullptr, nullptr, 0, 0, from, c.form};
      dbe_exchange(box, r);
    }
  }
}

// Names "c%03hd" for the controls without one, above the highest such name.
void default_names(DbeBox *box) {
  int high = -1;
  for (const dbe_ctl &c : box->table) {
    if (!c.used) continue;
    std::string n = attribute(box, c.form, "name");
    if (n.size() == 4 && n[0] == 'c' && std::isdigit(static_cast<unsigned char>(n[1])) &&
        std::isdigit(static_cast<unsigned char>(n[2])) && std::isdigit(static_cast<unsigned char>(n[3])))
      high = std::max(high, std::atoi(n.c_str() + 1));
  }
  for (dbe_ctl &c : box->table) {
    if (!c.used || !attribute(box, c.form, "name").empty()) continue;
    char name[16];
    std::snprintf(name, sizeof name, "%s%03hd", "c", static_cast<short>(++high));
    DBF_EXCHANGE r{DBF_X_SET, "name", c.form, name, 0, 0, nullptr, nullptr};
    dbe_exchange(box, r);
    c.name = name;
  }
}

}  // namespace

extern "C" {

intptr_t Import(DbeBox *box, const char *file) {
  if (!box) return DBE_NOTHING;
  std::vector<uint8_t> image, packed;
  if (int rc = read_file(file, image)) return rc;
  if (int rc = dbe_res_convert(image, packed)) return rc;
  res_packet_ptr h(sdp_oprdl(nullptr, packed.data(), static_cast<uint32_t>(packed.size())));
  if (!h) return DBE_NOMEM;
  DbeBox fresh;
  fresh.parent = box->parent;
  fresh.host = box->host;
  fresh.cb = box->cb;
  int rc = dbe_unpack(&fresh, h.get());
  if (rc) {
    dbe_freeContent(&fresh);
    return rc;
  }
  merge(box, &fresh);
  default_names(&fresh);
  if ((rc = dbe_open(&fresh, nullptr)) != 0) {
    dbe_freeContent(&fresh);
    box->error = rc;
    return -1;
  }
  dbe_takeOver(box, &fresh);
  dbe_select(box, DBE_DIALOG);
  return DBE_OK;
}

intptr_t Export(DbeBox *box, const char *file) {
  if (!box || box->image2.empty()) return DBE_NOTHING;
  std::string path = res_path(file);
  if (path.empty()) return DBE_FILE;
  if (int rc = dbe_align(box, nullptr)) return rc;
  std::vector<uint8_t> copy;
  try {
    copy = box->image2;
  } catch (const std::bad_alloc &) {
    return DBE_NOMEM;
  }
  for (const dbe_ctl &c : box->table)
    if (c.used) dbe_put16(copy.data() + box->tmplOff + c.offset + 24, static_cast<uint32_t>(c.wid));
  // Written beside the file and renamed over it: a failed write leaves
  // the old file whole.
  std::string temp = path + ".tmp" + std::to_string(getpid());
  std::FILE *f = std::fopen(temp.c_str(), "wb");
  if (!f) return DBE_FILE;
  bool ok = std::fwrite(copy.data(), 1, copy.size(), f) == copy.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return DBE_FILE;
  }
  return DBE_OK;
}

}  // extern "C"
