// Small services the box and its controls share: the library holder that
// loads the control libraries a box needs, colour and font objects and the
// colour texts of the packed object, and the two links between a box and
// its data buffer (the access procedure that brings the application's
// writes to the controls, and the controls' own writes that do not come
// back to them).
#include <cstring>
#include <new>

#include "dbr_int.h"

namespace {

const char *const kLibraries[3] = {"veqlbx$$", "veqged$$", "veqtbi$$"};

struct named_color {
  const char *name;
  uint32_t rgb;
};
const named_color kColors[] = {
    {"White", 0xFFFFFF},      {"Cyan", 0x008080},       {"Magenta", 0x800080},
    {"Blue", 0x000080},       {"Yellow", 0xFFFF00},     {"Green", 0x008000},
    {"Red", 0x800000},        {"Black", 0x000000},      {"Light Gray", 0xC0C0C0},
    {"Light Cyan", 0x00FFFF}, {"Light Magenta", 0xFF00FF}, {"Light Blue", 0x0000FF},
    {"Brown", 0x646400},      {"Light Green", 0x00FF00}, {"Light Red", 0xFF0000},
    {"Dark Gray", 0x808080},
};

// One to three decimal digits at *p, taken modulo 256.
bool number(const char *&p, uint32_t &v) {
  int n = 0;
  v = 0;
  while (n < 3 && *p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<uint32_t>(*p++ - '0');
    ++n;
  }
  v &= 0xFF;
  return n > 0;
}

}  // namespace

dbr_custom *dbr_custom_new() { return new (std::nothrow) dbr_custom; }

int dbr_custom_loadDll(dbr_custom *holder, int type) {
  if (!holder) return 0;
  if (type < 0 || type > 2) return 1;
  OSD_HMODULE &h = holder->lib[static_cast<size_t>(type)];
  if (!h) h = osd_lib_load(kLibraries[type]);
  return h ? 1 : 0;
}

void dbr_custom_delete(dbr_custom *holder) {
  if (!holder) return;
  for (OSD_HMODULE h : holder->lib)
    if (h) osd_lib_free(h);
  delete holder;
}

dbr_color *dbr_color_new() { return new (std::nothrow) dbr_color; }
void dbr_color_delete(dbr_color *c) { delete c; }
uint32_t dbr_color_getRGB(const dbr_color *c) { return c ? c->rgb : 0; }
int32_t dbr_color_isSystemColor(const dbr_color *c) { return c ? c->system : 0; }

int dbr_color_setRGB(dbr_color *c, uint32_t rgb, int32_t system) {
  if (!c) return 1;
  c->rgb = rgb;
  c->system = system;
  return 0;
}

bool dbr_color_parse(const char *text, uint32_t &rgb) {
  if (!text) return false;
  if (std::strlen(text) >= 10 && std::strncmp(text, "RGB", 3) == 0) {
    const char *p = text + 3;
    uint32_t r, g, b;
    if (*p++ != '(' || !number(p, r) || *p++ != ',' || !number(p, g) || *p++ != ',' || !number(p, b) ||
        *p++ != ')' || *p)
      return false;
    rgb = r << 16 | g << 8 | b;
    return true;
  }
  for (const named_color &c : kColors)
    if (std::strcmp(text, c.name) == 0) {
      rgb = c.rgb;
      return true;
    }
  return false;
}

dbr_font *dbr_font_new() {
  auto *f = new (std::nothrow) dbr_font;
  if (!f) return nullptr;
  f->color.reset(dbr_color_new());
  if (!f->color) {
    delete f;
    return nullptr;
  }
  return f;
}

void dbr_font_delete(dbr_font *f) { delete f; }
int32_t dbr_font_getInherit(const dbr_font *f) { return f ? f->inherit : 1; }
int32_t dbr_font_getHandle(const dbr_font *f) { return f ? f->handle : 0; }
dbr_color *dbr_font_getColorId(const dbr_font *f) { return f ? f->color.get() : nullptr; }

namespace {
// The value of an item as a text: a text item whose NUL lies inside it.
const char *value_text(const TLV_ITEM *item, const uint8_t *value) {
  int dt = tlv_typeData(item);
  if (dt != TLV_DT_TEXT && dt != TLV_DT_NUMTEXT) return nullptr;
  const uint8_t *end = item + tlv_length(item);
  if (value >= end || !std::memchr(value, 0, static_cast<size_t>(end - value))) return nullptr;
  return reinterpret_cast<const char *>(value);
}
}  // namespace

const char *dbr_buf_text(TLV_ADM *buffer, const char *name) {
  if (!buffer || !name) return nullptr;
  TLV_ITEMREF *ref = tlv_sitem(buffer, TLV_BYTES, name);
  return ref ? value_text(ref->item, ref->value) : nullptr;
}

TLV_ITEMREF *dbr_tlv_writeItem(DbrBox *box, TLV_ADM *buffer, uint16_t type, const char *name,
                               int32_t length, const void *data) {
  TLV_ACCE *acc = box ? box->access : nullptr;
  if (acc) tlv_acce_accessOff(acc);
  TLV_ITEMREF *ref = tlv_witem(buffer, type, name, length, data);
  if (acc) tlv_acce_accessOn(acc);
  return ref;
}

extern "C" {

void dbr_tlv_update(int, TLV_ADM *, TLV_ITEM *item, uint8_t *value, intptr_t user) {
  auto *box = reinterpret_cast<DbrBox *>(user);
  if (!box || !item || !value || !tlv_typeFid(item)) return;
  PM_HWND w = dbr_dbox_getCtrlFromName(box, tlv_dataFid(item));
  if (!w) return;
  dbr_item *it = dbr_item_of(w);
  if (!it || !it->id) return;
  // Text items end with their NUL; other data is not a value to show.
  if (const char *text = value_text(item, value)) dbr_ctrl_autoRefresh(it, it->id, text);
}

}  // extern "C"
