// Sliders (kind 14), spin buttons (kind 13) and value sets (kind 15): their
// shown state is built from lists the application supplies through fields
// (scale texts and detents, a value list, the cells of a value set) and
// rebuilt when a field's text changed at a refresh. The lists stay with the
// control's entry in the box's control table until they are replaced.
//
// Two small parsers serve them: comma lists (every ',' ends an entry, empty
// entries included) and value-set lists, "<row,column,display>,value" per
// cell, in which every '<', '>' and ',' ends a text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbr_int.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/osd_win.h"

namespace {

const struct {
  const char *name;
  int32_t index;
} kColourIndexes[] = {{"default", -3}, {"white", -2}, {"black", -1},    {"blue", 1},      {"red", 2},
                      {"magenta", 3},  {"green", 4},  {"cyan", 5},      {"yellow", 6},    {"dgrey", 8},
                      {"dblue", 9},    {"dred", 10},  {"dmagenta", 11}, {"dgreen", 12},   {"dcyan", 13},
                      {"dbrown", 14},  {"lgrey", 15}};

PM_MP two_shorts(uint32_t lo, uint32_t hi) { return static_cast<PM_MP>((lo & 0xFFFF) | (hi & 0xFFFF) << 16); }

// A decimal number of a text, clamped to 32 bits.
int32_t number_of(const char *t) {
  long long v = std::strtoll(t ? t : "", nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The text of a list field: none for an empty answer.
std::string list_text(DbrBox *box, const char *ref, bool &has) {
  const char *t = dbr_callback_getIndirectData(box->clientKey, box, ref);
  has = t && *t;
  return has ? t : "";
}

// Whether a field's text differs from the kept list.
template <class L>
bool changed(const std::unique_ptr<L> &kept, bool has, const std::string &text) {
  if (!kept) return has;
  return !has || kept->original != text;
}

int32_t track_pixels(PM_HWND slider) {  // n: the track length less one, 16-bit
  PM_MR r = pm_sendMsg(slider, SLM_QUERYSLIDERINFO, two_shorts(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0);
  return static_cast<uint16_t>(static_cast<uint16_t>((r >> 16) & 0xFFFF) - 1);
}

dbr_ctldata *entry_of(DbrBox *box, dbr_item *item) { return item ? dbr_gcdata(box, item->id & 0xFF) : nullptr; }

int write_value(DbrBox *box, const char *name, const char *value) {
  return dbr_tlv_writeItem(box, box->data, TLV_TEXT, name, 0, value) ? DBR_OK : DBR_NOMEM;
}

}  // namespace

// ---- Parsers ----------------------------------------------------------------------

std::unique_ptr<dbr_txar> dbr_stcvInitTxar(PM_HWND, const char *text) {
  if (!text || !*text) return nullptr;
  auto l = std::make_unique<dbr_txar>();
  l->original = text;
  l->split = text;
  size_t start = 0;
  for (size_t i = 0; i <= l->split.size(); ++i)
    if (i == l->split.size() || l->split[i] == ',') {
      l->entries.push_back({start, 0});
      if (i < l->split.size()) l->split[i] = 0;
      start = i + 1;
    }
  return l;
}

std::unique_ptr<dbr_vsar> dbr_stcvInitVsar(PM_HWND, const char *text) {
  if (!text || !*text) return nullptr;
  std::string s = text;
  auto opens = std::count(s.begin(), s.end(), '<'), closes = std::count(s.begin(), s.end(), '>');
  if (opens != closes) return nullptr;
  auto l = std::make_unique<dbr_vsar>();
  l->original = text;
  l->split = s;
  for (char &c : l->split)
    if (c == '<' || c == '>' || c == ',') c = 0;
  // Fields from the second character on: row, column, [empty], display,
  // [not read], value; the next cell begins behind the value.
  const std::string &b = l->split;
  size_t at = 1;
  auto field = [&]() -> size_t {
    size_t f = at;
    if (at > b.size()) return b.size();
    at = b.find('\0', at);
    at = at == std::string::npos ? b.size() + 1 : at + 1;
    return std::min(f, b.size());
  };
  for (long i = 0; i < opens; ++i) {
    dbr_vsentry e;
    e.row = static_cast<uint16_t>(std::atoi(b.c_str() + field()));
    e.column = static_cast<uint16_t>(std::atoi(b.c_str() + field()));
    size_t d = field();
    if (b[d] == 0 && d < b.size()) d = field();  // one empty field is skipped
    e.display = d;
    field();  // not read
    e.value = field();
    l->entries.push_back(e);
  }
  return l;
}

const char *dbr_txar::text(size_t i) const { return split.c_str() + entries[i].offset; }
const char *dbr_vsar::text(size_t offset) const { return offset < split.size() ? split.c_str() + offset : ""; }

// ---- Slider -----------------------------------------------------------------------------

int dbr_slidInit(DbrBox *box, dbr_ctldata *e, PM_HWND w) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  pm_sendMsg(w, SLM_SETTICKSIZE, two_shorts(SMA_SETALLTICKS, static_cast<uint32_t>(in.tickSize)), 0);
  bool has = false;
  std::string t = list_text(box, in.tickRef, has);
  e->ticks = has ? dbr_stcvInitTxar(w, t.c_str()) : nullptr;
  if (e->ticks)
    for (size_t i = 0; i < e->ticks->entries.size() && i < in.increments; ++i)
      if (*e->ticks->text(i)) pm_sendMsg(w, SLM_SETSCALETEXT, static_cast<PM_MP>(i), reinterpret_cast<PM_MP>(e->ticks->text(i)));
  std::string d = list_text(box, in.detentRef, has);
  e->detents = has ? dbr_stcvInitTxar(w, d.c_str()) : nullptr;
  if (!e->detents) return DBR_OK;
  uint32_t n = static_cast<uint32_t>(track_pixels(w));
  uint32_t span = static_cast<uint16_t>(in.max - in.min);
  for (size_t i = 0; i < e->detents->entries.size(); ++i) {
    const char *txt = e->detents->text(i);
    if (!*txt) continue;
    auto v = static_cast<int32_t>(static_cast<uint16_t>(std::strtol(txt, nullptr, 10)));
    if (v < in.min || v > in.max) continue;
    uint32_t off = static_cast<uint32_t>(v - in.min);
    if (span) off = (off * n + span / 2) / span;
    e->detents->entries[i].detent = static_cast<int32_t>(pm_sendMsg(w, SLM_ADDDETENT, off, 0));
  }
  return DBR_OK;
}

int dbr_slidGet(DbrBox *box, dbr_ctldata *e, PM_HWND w) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  PM_MR r = pm_sendMsg(w, SLM_QUERYSLIDERINFO, two_shorts(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0);
  int64_t p = static_cast<uint16_t>(r & 0xFFFF);
  int64_t n = track_pixels(w);
  // A track of one pixel (n = 0) reads as the minimum.
  int64_t v = n == 0 ? in.min : in.min + ((static_cast<int64_t>(in.max) - in.min) * p + n / 2) / n;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  return write_value(box, in.name, buf);
}

int dbr_slidSet(DbrBox *box, dbr_ctldata *e, PM_HWND w, const char *value) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  std::string v;
  if (value) {
    v = value;
  } else {
    const char *b = dbr_buf_text(box->data, in.name);
    if (!b) return DBR_OK;
    v = b;
  }
  bool hasT = false, hasD = false;
  std::string t = list_text(box, in.tickRef, hasT), d = list_text(box, in.detentRef, hasD);
  bool ticksChanged = changed(e->ticks, hasT, t), detentsChanged = changed(e->detents, hasD, d);
  if (ticksChanged || detentsChanged) {
    if (e->ticks)
      for (size_t i = 0; i < e->ticks->entries.size(); ++i)
        if (*e->ticks->text(i)) pm_sendMsg(w, SLM_SETSCALETEXT, static_cast<PM_MP>(i), 0);
    if (e->detents)
      for (const dbr_txentry &x : e->detents->entries)
        if (x.detent) pm_sendMsg(w, SLM_REMOVEDETENT, static_cast<PM_MP>(x.detent), 0);
    e->ticks.reset();
    e->detents.reset();
    dbr_slidInit(box, e, w);
  }
  int64_t x = std::clamp<int64_t>(number_of(v.c_str()), in.min, std::max(in.min, in.max));
  int64_t s = static_cast<int64_t>(in.max) - in.min, n = track_pixels(w);
  int64_t pos = s ? ((x - in.min) * n + s / 2) / s : 0;
  pm_sendMsg(w, SLM_SETSLIDERINFO, two_shorts(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), static_cast<PM_MP>(pos));
  return DBR_OK;
}

// ---- Spin button --------------------------------------------------------------------------

int dbr_spinInit(DbrBox *box, dbr_ctldata *e, PM_HWND w) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  if (in.range) {
    if (in.max < in.min) return DBR_BADARG;
    pm_sendMsg(w, SPBM_SETLIMITS, static_cast<PM_MP>(in.max), static_cast<PM_MP>(in.min));
    return DBR_OK;
  }
  bool has = false;
  std::string t = list_text(box, in.listRef, has);
  e->values = has ? dbr_stcvInitTxar(w, t.c_str()) : nullptr;
  std::vector<const char *> texts;
  if (e->values)
    for (size_t i = 0; i < e->values->entries.size(); ++i) texts.push_back(e->values->text(i));
  static const char *const kBlank[] = {" "};
  if (texts.empty()) pm_sendMsg(w, SPBM_SETARRAY, reinterpret_cast<PM_MP>(kBlank), 1);
  else pm_sendMsg(w, SPBM_SETARRAY, reinterpret_cast<PM_MP>(texts.data()), texts.size());
  return DBR_OK;
}

int dbr_spinGet(DbrBox *box, dbr_ctldata *e, PM_HWND w) {
  if (!box || !e || !w) return DBR_NOMEM;
  const dbr_ctlinfo &in = e->info;
  int32_t v = 0;
  bool ok = pm_sendMsg(w, SPBM_QUERYVALUE, reinterpret_cast<PM_MP>(&v), two_shorts(0, SPBQ_ALWAYSUPDATE)) ||
            pm_sendMsg(w, SPBM_QUERYVALUE, reinterpret_cast<PM_MP>(&v), two_shorts(0, SPBQ_ALWAYSUPDATE));
  if (!ok) return write_value(box, in.name, "");
  if (in.range) {
    if (v < in.min || v > in.max) return DBR_BADARG;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d", v);
    return write_value(box, in.name, buf);
  }
  bool inside = e->values && v >= 0 && static_cast<size_t>(v) < e->values->entries.size();
  return write_value(box, in.name, inside ? e->values->text(static_cast<size_t>(v)) : "");
}

int dbr_spinSet(DbrBox *box, dbr_ctldata *e, PM_HWND w, const char *value) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  const char *b = value ? value : dbr_buf_text(box->data, in.name);
  std::string v = b ? b : "";
  if (!in.range) {
    bool has = false;
    std::string t = list_text(box, in.listRef, has);
    if (changed(e->values, has, t)) {
      e->values.reset();
      dbr_spinInit(box, e, w);
    }
    if (!e->values) return DBR_NOBOXRC;
    for (size_t i = 0; i < e->values->entries.size(); ++i)
      if (v == e->values->text(i)) {
        pm_sendMsg(w, SPBM_SETCURRENTVALUE, static_cast<PM_MP>(i), 0);
        break;
      }
    return DBR_OK;
  }
  int32_t x = number_of(v.c_str());
  if (x >= in.min && x <= in.max) pm_sendMsg(w, SPBM_SETCURRENTVALUE, static_cast<PM_MP>(static_cast<uint32_t>(x)), 0);
  return DBR_OK;
}

// ---- Value set ---------------------------------------------------------------------------

int dbr_valuInit(DbrBox *box, dbr_ctldata *e, PM_HWND w) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  int type = osd_ctrl_valueSetType(osd_win_getWindowStyle(w));
  bool has = false;
  std::string t = list_text(box, in.listRef, has);
  e->cells = has ? dbr_stcvInitVsar(w, t.c_str()) : nullptr;
  if (!e->cells) return DBR_OK;
  for (dbr_vsentry &c : e->cells->entries) {
    const char *d = e->cells->text(c.display);
    if (!*d || c.row > in.rows || c.column > in.columns) continue;
    PM_MP cell = two_shorts(c.row, c.column);
    switch (type) {
      case 1:  // icons
        c.icon = osd_icon_load(comGetDllHandle(), 0, d, 1);
        if (c.icon) pm_sendMsg(w, VM_SETITEM, cell, static_cast<PM_MP>(c.icon));
        break;
      case 2:
        pm_sendMsg(w, VM_SETITEM, cell, reinterpret_cast<PM_MP>(d));
        break;
      case 3: {
        int r = 0, g = 0, bl = 0;
        std::sscanf(d, "%d %d %d", &r, &g, &bl);
        pm_sendMsg(w, VM_SETITEM, cell, static_cast<PM_MP>(static_cast<uint32_t>(r * 65536 + g * 256 + bl)));
        break;
      }
      case 4:
        for (const auto &ci : kColourIndexes)
          if (std::strcmp(ci.name, d) == 0) {
            pm_sendMsg(w, VM_SETITEM, cell, static_cast<PM_MP>(static_cast<uint32_t>(ci.index)));
            break;
          }
        break;
      default:  // bitmaps from the bitmap pool, given back when the cells go
        c.bitmap = bam_getBitmapHandle(d, w, comGetDllHandle());
        if (c.bitmap) pm_sendMsg(w, VM_SETITEM, cell, static_cast<PM_MP>(c.bitmap));
        break;
    }
  }
  return DBR_OK;
}

int dbr_valuGet(DbrBox *box, dbr_ctldata *e, PM_HWND w) {
  if (!box || !e || !w) return DBR_BADARG;
  PM_MR r = pm_sendMsg(w, VM_QUERYSELECTEDITEM, 0, 0);
  auto row = static_cast<uint16_t>(r & 0xFFFF), col = static_cast<uint16_t>((r >> 16) & 0xFFFF);
  const char *value = "";
  if (e->cells && (row || col))
    for (const dbr_vsentry &c : e->cells->entries)
      if (c.row == row && c.column == col) {
        value = e->cells->text(c.value);
        break;
      }
  return write_value(box, e->info.name, value);
}

int dbr_valuSet(DbrBox *box, dbr_ctldata *e, PM_HWND w, const char *value) {
  if (!box || !e || !w) return DBR_BADARG;
  const dbr_ctlinfo &in = e->info;
  const char *b = value ? value : dbr_buf_text(box->data, in.name);
  if (!b) return DBR_OK;
  std::string v = b;
  bool has = false;
  std::string t = list_text(box, in.listRef, has);
  if (!e->cells) {
    dbr_valuInit(box, e, w);
  } else if (changed(e->cells, has, t)) {
    int type = osd_ctrl_valueSetType(osd_win_getWindowStyle(w));
    uint32_t empty = type == 3 ? 0xFFFFFFFFu : type == 4 ? static_cast<uint32_t>(-3) : 0;
    for (const dbr_vsentry &c : e->cells->entries)
      if (*e->cells->text(c.display) && c.row && c.column && c.row <= in.rows && c.column <= in.columns)
        pm_sendMsg(w, VM_SETITEM, two_shorts(c.row, c.column), static_cast<PM_MP>(empty));
    dbr_valuFree(w, e);
    dbr_valuInit(box, e, w);
  }
  if (!e->cells) return DBR_NOBOXRC;
  for (const dbr_vsentry &c : e->cells->entries)
    if (v == e->cells->text(c.value)) {
      pm_sendMsg(w, VM_SELECTITEM, two_shorts(c.row, c.column), 0);
      break;
    }
  return DBR_OK;
}

void dbr_valuFree(PM_HWND w, dbr_ctldata *e) {
  if (!e || !e->cells) return;
  for (const dbr_vsentry &c : e->cells->entries) {
    if (c.icon) osd_icon_free(c.icon);
    if (c.bitmap) bam_freeBitmapHandle(e->cells->text(c.display), c.bitmap, w, comGetDllHandle());
  }
  e->cells.reset();
}

// ---- Item operations -------------------------------------------------------------------------

namespace {

using init_fn = int (*)(DbrBox *, dbr_ctldata *, PM_HWND);
using get_fn = int (*)(DbrBox *, dbr_ctldata *, PM_HWND);
using set_fn = int (*)(DbrBox *, dbr_ctldata *, PM_HWND, const char *);

struct kind_ops {
  init_fn init;
  get_fn get;
  set_fn set;
};
kind_ops ops_of(int kind) {
  switch (kind) {
    case DBR_SLIDER: return {dbr_slidInit, dbr_slidGet, dbr_slidSet};
    case DBR_SPIN: return {dbr_spinInit, dbr_spinGet, dbr_spinSet};
    default: return {dbr_valuInit, dbr_valuGet, dbr_valuSet};
  }
}

}  // namespace

dbr_item *dbr_stcv_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_stcv_proc);
  if (!item) return nullptr;
  if (dbr_kind(item->id) == DBR_SPIN) {
    for (PM_HWND w = pm_queryWindow(hwnd, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT)) {
      char cls[33] = {};
      osd_win_getClassName(w, cls, sizeof cls);
      if (std::strcmp(cls, WC_ENTRYFIELD) == 0) {
        item->edit = w;
        break;
      }
    }
    if (item->edit) item->editOldProc = osd_win_setSubClass(item->edit, dbr_spin_editProc);
  }
  return item;
}

int dbr_stcv_initBuffer(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  dbr_ctldata *e = entry_of(box, item);
  if (!box || !e) return DBR_NOBOXRC;
  kind_ops o = ops_of(dbr_kind(item->id));
  int rc = o.init(box, e, item->hwnd);
  if (rc > 3) return rc;
  const char *v = dbr_buf_text(box->data, item->info.name);
  if (!v) return o.get(box, e, item->hwnd);
  std::string copy = v;
  return o.set(box, e, item->hwnd, copy.c_str());
}

int dbr_stcv_updateBuffer(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  return ops_of(dbr_kind(item ? item->id : 0)).get(box, entry_of(box, item), item ? item->hwnd : 0);
}

int dbr_stcv_refresh(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  return ops_of(dbr_kind(item ? item->id : 0)).set(box, entry_of(box, item), item ? item->hwnd : 0, nullptr);
}

int dbr_stcv_autoRefresh(dbr_item *item, const char *text) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  std::string copy = text ? text : "";
  return ops_of(dbr_kind(item ? item->id : 0)).set(box, entry_of(box, item), item ? item->hwnd : 0,
                                                   text ? copy.c_str() : nullptr);
}

int dbr_stcv_reset(dbr_item *item) {
  if (!item) return DBR_NOMEM;
  if (!item->saved) return dbr_stcv_refresh(item);
  std::string copy = *item->saved;
  return dbr_stcv_autoRefresh(item, copy.c_str());
}

int dbr_spin_setFocus(PM_HWND, PM_HWND spin) {
  dbr_item *item = dbr_item_of(spin);
  if (!item || !item->edit) return 0;
  osd_win_setFocus(item->edit);
  return 1;
}

PM_MR dbr_stcv_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_DESTROY) return dbr_item_destroyed(item, hwnd, mp1, mp2);
  if (dbr_kind(item->id) == DBR_SPIN) {  // the spin window itself: help only
    if (msg == WM_HELP) {
      pm_sendMsg(hwnd, WM_CHAR, KC_VIRTUALKEY, 0x200020);
      return 0;
    }
    return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
  }
  PM_MR r = 0;
  if (msg == WM_BUTTON1DBLCLK) return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
  if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}

// The spin button's entry field: the full procedure for the spin button,
// without the button-press message.
PM_MR dbr_spin_editProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(pm_queryWindow(hwnd, QW_PARENT));
  if (!item || item->edit != hwnd) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  PM_WNDPROC old = item->editOldProc;
  PM_MR r = 0;
  switch (msg) {
    case WM_DESTROY:
      break;
    case WM_BUTTON1DOWN:
      if (!dbr_ctrl_wMLeftButtonDownR(item->hwnd)) return 0;
      break;
    case WM_TRANSLATEACCEL:
      break;
    default:
      if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
      break;
  }
  return osd_win_callWindowProc(old, hwnd, msg, mp1, mp2);
}
