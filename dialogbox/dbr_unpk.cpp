// Unpacking of a packed dialog-box object into the box's dialog template
// and its control table.
//
// The packed object is a structured data packet:
//   box node      Nid 1025, constructor: the header node of the box, then one
//                 control node per control
//   header node   Nid 0, constructor: the attribute items of the box or of
//                 one control
//   control node  Nid = the control kind (1 to 15, 18, 19), constructor: its
//                 header node; a group box's node (7) then holds the control
//                 nodes of its members
//   items         byte items (type 4), number items (type 6, decimal text
//                 and NUL) and text items (type 7, text and NUL), by Nid:
//     200 box      the resource image: a 12-byte resource header and the
//                  dialog template (or a Windows template, kind 2)
//     201 box      offset of the template in the image
//     201 control  offset of the control's template item in the template
//     205 box      template kind: 0 or 1 the window manager's, 2 Windows
//     204 group    a count byte n and n control-table indexes
//     100 to 159   the attributes (procedures, actions, names, texts)
// In the template (layout in veq/pm_ctl.h) the frame item's children are
// the controls; the low byte of a control's id is its index in the control
// table, the high byte its kind.
//
// The packet comes from a file: every item is checked before it is used.
// Texts must end with their NUL inside the item, template offsets must name
// items inside the template, and the low bytes of the control ids must be
// below the control count and distinct (27 otherwise).
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

constexpr int kBoxNode = 1025;
constexpr int kImage = 200, kOffset = 201, kMembers = 204, kKind = 205;

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
void put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// The attribute items each kind reads into its entry (procedures, actions
// and texts kept in place).
std::initializer_list<int> attributes_of(int kind) {
  static const std::initializer_list<int> none{};
  static const std::initializer_list<int> push{106, 104, 146, 147, 148, 149, 150, 110, 111, 121, 122, 123, 124};
  static const std::initializer_list<int> radio{102, 103, 146, 147, 148, 149, 150, 110};
  static const std::initializer_list<int> check{102, 103, 104, 146, 147, 148, 149, 150, 110};
  static const std::initializer_list<int> edit{102, 103, 146, 147, 148, 149, 150, 110, 114, 112, 113, 134, 137};
  static const std::initializer_list<int> list{102, 103, 105, 104, 110, 108, 146, 147, 148, 149, 150, 119, 120};
  static const std::initializer_list<int> combo{102, 103, 105, 104, 110, 108, 146, 147,
                                                148, 149, 150, 114, 113, 134, 137};
  static const std::initializer_list<int> icon{115};
  static const std::initializer_list<int> bitmap{115, 117};
  static const std::initializer_list<int> spin{102, 103, 110, 108, 146, 147, 148, 149, 150, 126, 127, 125};
  static const std::initializer_list<int> slider{102, 103, 104, 110, 128, 129, 146, 147,
                                                 148, 149, 150, 130, 131, 126, 127};
  static const std::initializer_list<int> valueset{102, 103, 104, 110, 108, 146, 147, 148, 149, 150, 132, 133};
  static const std::initializer_list<int> graph{102, 103, 104, 105, 151, 152, 153, 154, 149, 150, 110, 155, 156};
  static const std::initializer_list<int> tab{102, 103, 104, 157, 158, 159};
  switch (kind) {
    case DBR_PUSH: return push;
    case DBR_RADIO: return radio;
    case DBR_CHECK: return check;
    case DBR_EDIT:
    case DBR_MLE: return edit;
    case DBR_LISTBOX:
    case DBR_LBXLIB: return list;
    case DBR_COMBO: return combo;
    case DBR_ICON: return icon;
    case DBR_BITMAP: return bitmap;
    case DBR_SPIN: return spin;
    case DBR_SLIDER: return slider;
    case DBR_VALUESET: return valueset;
    case DBR_GRAPH: return graph;
    case DBR_TAB: return tab;
    default: return none;
  }
}

bool has_font(int kind) {
  return kind != DBR_ICON && kind != DBR_BITMAP && kind != DBR_GRAPH && kind != DBR_TAB;
}

struct unpacker {
  DbrBox *box;
  SDP_ADM *h;
  bool header = false;       // the box header was read
  unsigned converted_n = 0;  // control nodes read (converted templates)
  std::vector<bool> taken;   // table indexes given to a control

  const SDP_ITEM *find(int nid) { return sdp_search(h, SDP_ANY, nid); }

  // A number item as a 32-bit value; false when it is no number.
  static bool number(const SDP_ITEM *it, int32_t &v) {
    const char *t = dbr_item_text(it);
    if (!t) return false;
    char *end = nullptr;
    long n = std::strtol(t, &end, 10);
    if (end == t) return false;
    v = static_cast<int32_t>(n);
    return true;
  }

  bool enter() { return sdp_nrdlev(h) != nullptr; }
  bool leave() { return sdp_erdlev(h) != nullptr; }

  // Enters the header node (Nid 0) of the current constructor.
  bool enter_header() { return enter() && find(0) && sdp_constr(sdp_current(h)) && enter(); }

  // Font and colour of the box or of a control from the current header node.
  int font_and_color(std::unique_ptr<dbr_font> &font, std::unique_ptr<dbr_color> &color) {
    font.reset(dbr_font_new());
    color.reset(dbr_color_new());
    if (!font || !color) return DBR_NOMEM;
    if (const char *t = dbr_item_text(find(DBR_I_FONTNAME))) font->face = t;
    int32_t size = 0;
    if (number(find(DBR_I_FONTSIZE), size)) font->size = static_cast<uint16_t>(size);
    if (const char *t = dbr_item_text(find(DBR_I_FONTSTYLE))) font->style = t;
    if (const char *t = dbr_item_text(find(DBR_I_STRIKEOUT))) font->strikeout = *t == 'y';
    if (const char *t = dbr_item_text(find(DBR_I_UNDERLINE))) font->underline = *t == 'y';
    // The font itself stays inherited: the template's fonts show.
    uint32_t rgb = 0;
    if (const SDP_ITEM *fc = find(DBR_I_FONTCOLOR)) {
      if (!dbr_color_parse(dbr_item_text(fc), rgb)) return DBR_NOMEM;
      dbr_color_setRGB(font->color.get(), rgb, 0);
    }
    if (const SDP_ITEM *bc = find(DBR_I_BACKCOLOR)) {
      if (!dbr_color_parse(dbr_item_text(bc), rgb)) return DBR_NOMEM;
      dbr_color_setRGB(color.get(), rgb, 0);
    }
    return DBR_OK;
  }

  int box_header() {
    if (header || !enter_header()) return DBR_BADOBJ;
    header = true;
    const SDP_ITEM *img = find(kImage);
    int32_t offset = 0;
    if (!img || !number(find(kOffset), offset) || offset <= 0) return DBR_BADOBJ;
    const uint8_t *data = sdp_data(img);
    uint32_t len = sdp_dlength(img);
    int32_t kind = 2;
    if (const SDP_ITEM *k = find(kKind)) {
      if (!number(k, kind)) return DBR_BADOBJ;
    } else if (len >= 3 && le16(data + 1) == 4) {
      kind = 0;  // the image begins with the resource header of a dialog
    }
    uint32_t off = static_cast<uint32_t>(offset);
    if (kind == 2) {
      PM_RECT r{};
      pm_queryWindowRect(box->parent, &r);
      uint8_t *block = const_cast<uint8_t *>(data);  // read only by the conversion
      uint32_t size = len;
      if (dbw_win2pm(&block, &size, &off, osd_dbox_yAxisPixelToCDBU(r.yTop - r.yBottom)) != 0)
        return DBR_BADOBJ;
      box->converted = block;
      box->tmpl = block + off;
      len = size;
    } else if (kind == 0 || kind == 1) {
      try {
        box->image.assign(data, data + len);
      } catch (const std::bad_alloc &) {
        return DBR_NOMEM;
      }
      box->tmpl = box->image.data() + (off < len ? off : 0);
    } else {
      return DBR_BADOBJ;
    }
    box->tmplKind = kind;
    // The template must lie in the image, its frame item inside it and the
    // frame's children after it.
    if (off >= len || len - off < PM_DLGT_HEAD + PM_DLGT_ITEM) return DBR_BADOBJ;
    box->tmplLen = le16(box->tmpl);
    if (box->tmplLen < PM_DLGT_HEAD + PM_DLGT_ITEM || box->tmplLen > len - off) return DBR_BADOBJ;
    uint16_t head = le16(box->tmpl + 6);
    if (head < PM_DLGT_HEAD || head + PM_DLGT_ITEM > box->tmplLen) return DBR_BADOBJ;
    uint8_t *frame = box->tmpl + head;
    box->count = le16(frame + 2);
    if (head + PM_DLGT_ITEM * (1u + box->count) > box->tmplLen) return DBR_BADOBJ;
    // The frame by box type: a tab page has no frame controls and no style,
    // a box of VEQ-Basic no title bar, system menu or dialog border.
    uint16_t ctl = le16(frame + 28);
    bool ctl_ok = ctl != 0xFFFF && ctl + 4u <= box->tmplLen;
    if (box->type == DBR_TABPAGE) {
      if (ctl_ok) put32(box->tmpl + ctl, 0);
      put32(frame + 12, 0);
    } else if (box->type == DBR_EVENTBOX) {
      if (ctl_ok) put32(box->tmpl + ctl, le32(box->tmpl + ctl) & ~3u);
      put32(frame + 12, le32(frame + 12) & ~0x80u);
    }
    box->pre = find(DBR_I_PRE);
    box->post = find(DBR_I_POST);
    box->rcProc = find(DBR_I_RC);
    box->rcAction = find(DBR_I_RCACTION);
    box->help = dbr_item_text(find(DBR_I_HELP));
    if (int rc = font_and_color(box->font, box->background)) return rc;
    box->bgBrush = 0;
    box->winBrush = osd_brush_createSolid(osd_win_getSystemColor(0));
    box->brush3d = osd_brush_createSolid(0xC0C0C0);
    try {
      box->table.resize(static_cast<size_t>(box->count));
      taken.assign(static_cast<size_t>(box->count), false);
    } catch (const std::bad_alloc &) {
      return DBR_NOMEM;
    }
    return leave() && leave() ? DBR_OK : DBR_BADOBJ;
  }

  // The template item of the control node being read.
  uint8_t *template_item(int32_t offset) {
    uint16_t head = le16(box->tmpl + 6);
    if (box->tmplKind == 2) {
      if (box->count == 0) return nullptr;
      unsigned n = converted_n++ % static_cast<unsigned>(box->count);
      return box->tmpl + head + PM_DLGT_ITEM * (1 + n);
    }
    // An item of the frame's children, never the frame or a text.
    uint32_t first = head + PM_DLGT_ITEM, end = head + PM_DLGT_ITEM * (1u + box->count);
    uint32_t off = static_cast<uint32_t>(offset);
    if (off < first || off + PM_DLGT_ITEM > end || (off - first) % PM_DLGT_ITEM) return nullptr;
    return box->tmpl + off;
  }

  int control(int node_kind) {
    if (!header || !enter_header()) return DBR_BADOBJ;
    int32_t offset = 0;
    if (!number(find(kOffset), offset) || offset <= 0) return DBR_BADOBJ;
    uint8_t *ti = template_item(offset);
    if (!ti) return DBR_BADOBJ;
    unsigned index = ti[24];
    if (index >= static_cast<unsigned>(box->count) || taken[index]) return DBR_BADOBJ;
    taken[index] = true;
    dbr_ctldata &e = box->table[index];
    dbr_ctlinfo &in = e.info;
    uint32_t style = le32(ti + 12);
    in.tmpl = ti;
    in.flags = ((style & WS_DISABLED) ? 1u : 0u) | ((style & WS_VISIBLE) ? 0u : 2u);
    if (const SDP_ITEM *name = find(DBR_I_NAME)) {
      in.named = true;
      const char *t = dbr_item_text(name);
      in.name = t ? t : "";
      in.pos = PM_POINT{static_cast<int16_t>(le16(ti + 16)), static_cast<int16_t>(le16(ti + 18))};
      in.cx = static_cast<int16_t>(le16(ti + 20));
      in.cy = static_cast<int16_t>(le16(ti + 22));
      if (int rc = control_fields(node_kind, e, ti, style)) return rc;
    }
    return leave() && leave() ? DBR_OK : DBR_BADOBJ;
  }

  int control_fields(int node_kind, dbr_ctldata &e, uint8_t *ti, uint32_t style) {
    dbr_ctlinfo &in = e.info;
    // The kind in the template's id decides for multi-line entry fields.
    int kind = node_kind == DBR_EDIT || node_kind == DBR_MLE ? DBR_EDIT : node_kind;
    for (int id : attributes_of(kind)) in.item[static_cast<size_t>(id - DBR_I_FIRST)] = find(id);
    auto text = [&](int id) { return dbr_item_text(in.at(id)); };
    auto starts = [&](int id, char c) {
      const char *t = text(id);
      return t && *t == c;
    };
    auto num = [&](int id, int32_t dflt) {
      int32_t v = dflt;
      if (in.at(id) && !number(in.at(id), v)) v = dflt;
      return v;
    };
    in.help = text(DBR_I_HELP);
    const char *list = text(DBR_I_LIST);
    switch (kind) {
      case DBR_PUSH: {
        const char *pa = text(DBR_I_PREACTION);
        in.reject = pa && std::strcmp(pa, "reject") == 0;
        for (int i = 0; i < 4; ++i)
          if (const char *t = text(DBR_I_ODNORMAL + i); t && *t) in.od[static_cast<size_t>(i)] = t;
        break;
      }
      case DBR_EDIT:
      case DBR_COMBO:
        if (kind == DBR_EDIT || osd_ctrl_comboBoxType(style) != 2) in.picture = text(DBR_I_PICTURE);
        in.origin = !starts(DBR_I_ORIGIN, 'n');
        in.changeProt = starts(DBR_I_CHANGEPROT, 'y');
        in.autoEnd = starts(DBR_I_AUTOEOI, 'y');
        in.decimalEnter = !starts(DBR_I_DECENTER, 'n');
        if (kind == DBR_COMBO) in.listRef = list ? list : "LIST";
        break;
      case DBR_LISTBOX:
      case DBR_VALUESET:
        in.listRef = list ? list : "LIST";
        in.rows = static_cast<uint16_t>(num(DBR_I_ROWS, 0));
        in.columns = static_cast<uint16_t>(num(DBR_I_COLUMNS, 0));
        break;
      case DBR_LBXLIB:
        in.listRef = list ? list : "LIST";
        if (!dbr_custom_loadDll(box->libs.get(), 0)) return DBR_NOMEM;
        break;
      case DBR_GROUP: {
        const SDP_ITEM *m = find(kMembers);
        if (m) {
          const uint8_t *d = sdp_data(m);
          uint32_t n = sdp_dlength(m);
          if (n < 1 || d[0] > n - 1) return DBR_BADOBJ;  // the count runs past its data
          in.memberCount = d[0];
          in.members = d + 1;
        }
        break;
      }
      case DBR_STATIC:
        switch (osd_ctrl_staticTypeFromStyle(style)) {
          case 0: break;
          case 1: ti[25] = DBR_RECT; return DBR_OK == colour_only(e) ? DBR_OK : DBR_NOMEM;
          case 2: ti[25] = DBR_FRAME; return DBR_OK == colour_only(e) ? DBR_OK : DBR_NOMEM;
          default: return DBR_BADOBJ;
        }
        break;
      case DBR_ICON:
        in.iconName = text(DBR_I_REF) ? text(DBR_I_REF) : "";
        break;
      case DBR_BITMAP: {
        const char *t = text(DBR_I_REF);
        if (t && *t) in.bitmapName = t;
        const char *s = text(DBR_I_STRETCH);
        in.stretch = s && std::strcmp(s, "yes") == 0;
        break;
      }
      case DBR_SPIN: {
        in.listRef = list ? list : "LIST";
        in.min = num(DBR_I_MIN, 0);
        in.max = num(DBR_I_MAX, 0);
        const char *r = text(DBR_I_SPINSET);
        in.range = r && std::strcmp(r, "range") == 0;
        break;
      }
      case DBR_SLIDER: {
        const char *t = text(DBR_I_TICK), *d = text(DBR_I_DETENT);
        in.tickRef = t ? t : "TICK";
        in.detentRef = d ? d : "DETENT";
        in.tickSize = num(DBR_I_TICKSIZE, 0);
        in.increments = static_cast<uint16_t>(num(DBR_I_INCREMENTS, 0));
        in.min = num(DBR_I_MIN, 0);
        in.max = num(DBR_I_MAX, 100);
        break;
      }
      case DBR_GRAPH: return dbr_graph_unpack(in, box->libs.get());
      case DBR_TAB:
        in.boxList = text(DBR_I_BOXLIST);
        if (!dbr_custom_loadDll(box->libs.get(), 2)) return DBR_NOMEM;
        return DBR_OK;
      default:
        break;
    }
    if (!has_font(kind)) return DBR_OK;
    return font_and_color(e.font, e.color);
  }

  // Rectangles and frames: a colour and a rectangle record, no font.
  int colour_only(dbr_ctldata &e) {
    std::unique_ptr<dbr_font> font;
    return font_and_color(font, e.color);
  }

  int walk() {
    for (const SDP_ITEM *n = sdp_first(h); n; n = sdp_next(h, SDP_ANY)) {
      int id = sdp_nid(n);
      int rc = DBR_OK;
      if (id == 0) continue;
      if (id == kBoxNode) {
        rc = box_header();
        if (!rc) rc = enter() ? walk() : DBR_BADOBJ;
        if (!rc && !leave()) rc = DBR_BADOBJ;
      } else if ((id >= 1 && id <= 15) || id == DBR_GRAPH || id == DBR_TAB) {
        rc = control(id);
        if (!rc && id == DBR_GROUP) {
          rc = enter() ? walk() : DBR_BADOBJ;
          if (!rc && !leave()) rc = DBR_BADOBJ;
        }
      } else {
        rc = DBR_BADOBJ;
      }
      if (rc) return rc;
    }
    return DBR_OK;
  }
};

}  // namespace

const char *dbr_item_text(const SDP_ITEM *item) {
  if (!item || sdp_constr(item)) return nullptr;
  uint32_t n = sdp_dlength(item);
  const uint8_t *d = sdp_data(item);
  if (!n || !d || !std::memchr(d, 0, n)) return nullptr;
  return reinterpret_cast<const char *>(d);
}

int dbr_unpack(DbrBox *box, SDP_ADM *packed) {
  if (!box || !packed) return DBR_BADOBJ;
  unpacker u{box, packed, false, 0, {}};
  int rc = u.walk();
  if (!rc && !u.header) rc = DBR_BADOBJ;  // no box node at all
  return rc;
}
