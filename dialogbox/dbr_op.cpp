// The operations of the DBOX statement: a procedure of a running box reads
// and changes the box's controls, addressed by name. Each operation reports
// its outcome in an out-code (the statement's return code):
//   1 no box, 2 no control of that name (or no current control, or a failed
//   refresh), 3 the control is disabled or invisible, 4 an attribute or
//   value that does not apply, 5 to 9 from the graph operations (8 also for
//   a graph operation on a control that is no graph control).
// The int result is 0, or 51 when a result item cannot be written (the
// out-code then stays as it was), or the code of a reset or refresh.
//
// The graph operations and the graph attribute words send the graph
// control's messages; another kind of control is never sent them (its own
// messages of the same numbers mean something else): a graph operation
// answers 8 there, a graph attribute 4.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/osd_win.h"

namespace {

struct target {
  PM_HWND w = 0;
  int id = 0;
  dbr_item *item = nullptr;
  const dbr_ctlinfo *info = nullptr;  // the item's, or the control table's for a kind-11 control
};

// The common frame: out-code 1 without box, 2 without the named control
// (or, where the item is needed, without its item object). The attribute
// reads also take a control of the list-box library, which has no item
// object: they answer from its control table entry.
bool find(DbrBox *box, const char *name, int *out, target &t, bool needItem = true, bool tableInfo = false) {
  if (!box) {
    if (out) *out = 1;
    return false;
  }
  t.w = dbr_dbox_getCtrlFromName(box, name);
  t.id = t.w ? static_cast<int>(osd_dbox_getCtrlId(t.w)) : 0;
  t.item = t.w ? dbr_item_of(t.w) : nullptr;
  if (t.item) {
    t.info = &t.item->info;
  } else if (tableInfo && dbr_kind(t.id) == DBR_LBXLIB) {
    dbr_ctldata *d = dbr_gcdata(box, t.id & 0xFF);
    t.info = d ? &d->info : nullptr;
  }
  if (!t.w || !t.id || (needItem && !t.info)) {
    if (out) *out = 2;
    return false;
  }
  return true;
}

void set_out(int *out, int code) {
  if (out) *out = code;
}

std::string signed_text(long v) { return (v >= 0 ? "+" : "") + std::to_string(v); }
std::string handle_text(PM_HWND w) { return "+" + std::to_string(static_cast<unsigned long>(w)); }

const char *const kTypeWords[16] = {"",         "pushbutton", "radiobutton", "checkbox", "edit",   "listbox",
                                    "combobox", "groupbox",   "static",      "icon",     "bitmap", "veqlistbox",
                                    "edit",     "spinbutton", "slider",      "valueset"};
const char *const kContentWords[5] = {"bitmap", "icon", "text", "rgb", "color"};
const char *const kAllWords[] = {"name",       "type",  "xpos", "ypos", "width", "height",
                                 "appearance", "dimmed", "hwnd", "text", "selected"};

// One attribute as an item of the target buffer: 0, 4 (does not apply,
// nothing written) or 51 (the write failed).
int get_one(const target &t, const char *attr, TLV_ADM *buffer, const char *itemName) {
  const dbr_ctlinfo &in = *t.info;
  int kind = dbr_kind(t.id);
  std::string value;
  uint16_t type = TLV_TEXT;
  uint32_t style = pm_queryWindowStyle(t.w);
  auto is = [&](const char *w) { return std::strcmp(attr, w) == 0; };
  if (is("name")) {
    value = in.name ? in.name : "";
  } else if (is("type")) {
    if (kind < 1 || kind > 15) return 4;
    value = kTypeWords[kind];
  } else if (is("xpos") || is("ypos") || is("width") || is("height")) {
    long v = is("xpos") ? in.pos.x : is("ypos") ? in.pos.y : is("width") ? in.cx : in.cy;
    value = signed_text(v);
    type = TLV_NUMBER;
  } else if (is("appearance")) {
    value = (style & WS_VISIBLE) ? "visible" : "invisible";
  } else if (is("dimmed")) {
    value = (style & WS_DISABLED) ? "yes" : "no";
  } else if (is("hwnd")) {
    value = handle_text(t.w);
  } else if (is("text")) {
    if (kind != DBR_PUSH && kind != DBR_RADIO && kind != DBR_CHECK && kind != DBR_GROUP && kind != DBR_STATIC)
      return 4;
    value = dbr_win_getText(t.w);
  } else if (is("selected")) {
    if (kind != DBR_TAB) return 4;
    char *s = dbr_tab_getSelected(t.item);
    value = s ? s : "";
    delete[] s;
  } else if (dbr_graph_isWord(attr)) {
    if (kind != DBR_GRAPH) return 4;
    dbr_graph_getAttr(t.w, attr, value, type);
    return tlv_witem(buffer, type, itemName, 0, value.c_str()) ? 0 : DBR_NOMEM;
  } else if ((is("min_value") || is("max_value")) && (kind == DBR_SPIN || kind == DBR_SLIDER)) {
    value = std::to_string(is("min_value") ? in.min : in.max);
    type = TLV_NUMBER;
  } else if (is("spin_set") && kind == DBR_SPIN) {
    value = in.range ? "range" : "list";
  } else if (is("list_fid") && kind == DBR_SPIN) {
    value = in.listRef ? in.listRef : "";
  } else if (is("increments") && kind == DBR_SLIDER) {
    value = std::to_string(in.increments);
    type = TLV_NUMBER;
  } else if ((is("rows") || is("columns")) && kind == DBR_VALUESET) {
    value = std::to_string(is("rows") ? in.rows : in.columns);
    type = TLV_NUMBER;
  } else if (is("cont_type") && kind == DBR_VALUESET) {
    int code = osd_ctrl_valueSetType(style);
    value = code >= 0 && code <= 4 ? kContentWords[code] : "";
  } else {
    return 4;
  }
  return tlv_witem(buffer, type, itemName, 0, value.c_str()) ? 0 : DBR_NOMEM;
}

// A box that is running a lost-focus procedure drops what it had queued for
// its other controls and goes to state 9, so that its next run skips stale
// focus messages.
void leave_lost_focus(DbrBox *box, int id) {
  if (box->prevState != DBR_S_LOSTFOCUS || box->state != DBR_S_WAIT) return;
  dbr_mqSkipMessages(box, static_cast<int16_t>(id));
  box->prevState = DBR_S_WAIT;
  box->state = DBR_S_FOCUSMOVED;
}

// Hiding or disabling the control that holds the focus while its got-focus
// handling is pending moves the box on to state 9 first.
void before_hide(DbrBox *box, PM_HWND w) {
  if (pm_queryFocus() == w && box->prevState == DBR_S_LOSTFOCUS && box->state == DBR_S_GOTFOCUS) {
    box->prevState = DBR_S_GOTFOCUS;
    box->state = DBR_S_FOCUSMOVED;
  }
}

// One attribute set: 0 or 4.
int set_one(DbrBox *box, const target &t, const char *attr, const char *value) {
  int kind = dbr_kind(t.id);
  auto is = [&](const char *w) { return std::strcmp(attr, w) == 0; };
  auto val = [&](const char *w) { return value && std::strcmp(value, w) == 0; };
  uint32_t *flags = t.item ? &t.item->info.flags : nullptr;
  if (is("text")) {
    if (kind == DBR_PUSH || kind == DBR_RADIO || kind == DBR_CHECK || kind == DBR_GROUP || kind == DBR_STATIC)
      osd_ctrl_setText(t.w, value ? value : "");
    if (kind == DBR_STATIC && t.item) dbr_stat_updateBuffer(t.item);
    return 0;
  }
  if (is("appearance")) {
    if (val("visible")) {
      if (pm_queryWindowStyle(t.w) & WS_VISIBLE) {
        pm_invalidateRect(t.w, nullptr, 1);
      } else {
        if (flags) *flags &= ~2u;
        osd_win_show(t.w);
      }
      return 0;
    }
    if (val("invisible")) {
      before_hide(box, t.w);
      if (flags) *flags |= 2u;
      osd_win_hide(t.w);
      return 0;
    }
    return 4;
  }
  if (is("dimmed")) {
    if (val("yes")) {
      if (kind == DBR_ICON || kind == DBR_BITMAP) return 0;
      before_hide(box, t.w);
      if (flags) *flags |= 1u;
      osd_win_disable(t.w);
      return 0;
    }
    if (val("no")) {
      if (flags) *flags &= ~1u;
      osd_win_enable(t.w);
      return 0;
    }
    return 4;
  }
  if (is("tabstop")) return 0;  // list boxes take no tab stops
  if (kind == DBR_GRAPH && dbr_graph_isWord(attr)) return dbr_graph_setAttr(box, t.w, t.id, attr, value);
  return 4;
}

// Queues a continue at the control: the box waits there for input again.
void queue_continue(DbrBox *box, int id) {
  dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_CONTINUE, 0, 0);
  if (dbr_queue *q = dbr_glst_getMessageQueue(box->clientKey)) {
    q->continueId = static_cast<int16_t>(id);
    q->continueBox = box;
  }
  box->continueFlag = 1;
  leave_lost_focus(box, id);
}

bool usable(PM_HWND w) {
  uint32_t st = pm_queryWindowStyle(w);
  return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

// The graph operations' frame: the out-codes 1 and 2, and 8 for a control
// that is no graph control; the window of a graph control, else 0.
PM_HWND graph_of(DbrBox *box, const char *name, int *out) {
  target t;
  if (!find(box, name, out, t)) return 0;
  if (dbr_kind(t.id) == DBR_GRAPH) return t.w;
  set_out(out, 8);
  return 0;
}

// Reports the graph operation's out-code (0 is left to the caller).
int graph_done(int *out, int code) {
  if (code) set_out(out, code);
  return 0;
}

}  // namespace

extern "C" {

int dbr_op_setFocus(DbrBox *box, const char *name, int *out) {
  target t;
  if (!find(box, name, out, t)) return 0;
  int kind = dbr_kind(t.id);
  bool field = (kind == DBR_EDIT || kind == DBR_MLE) && t.item->info.flags == 0;
  if ((pm_queryWindowStyle(t.w) & WS_DISABLED) && !field) {
    set_out(out, 3);
    return 0;
  }
  if (box->prevState == DBR_S_CREATED && box->state == DBR_S_SHOW) {
    box->firstFocus = t.w;  // the box is not shown yet: its first focus
    return 0;
  }
  dbr_mqpost(box, static_cast<int16_t>(t.id), DBR_M_SETFOCUS, 0, 0);
  leave_lost_focus(box, t.id);
  return 0;
}

int dbr_op_reset(DbrBox *box, int *out) {
  if (!box) {
    set_out(out, 1);
    return 0;
  }
  dbr_item *item = dbr_item_of(box->current);
  if (!box->current || !item || !item->id) {
    set_out(out, 2);
    return 0;
  }
  if (!usable(box->current)) {
    set_out(out, 3);
    return 0;
  }
  queue_continue(box, item->id);
  return dbr_ctrl_reset(box, item, item->id);
}

int dbr_op_continue(DbrBox *box, const char *name, int *out) {
  target t;
  if (!find(box, name, out, t)) return 0;
  if (!usable(t.w)) {
    set_out(out, 3);
    return 0;
  }
  queue_continue(box, t.id);
  return 0;
}

int dbr_op_refresh(DbrBox *box, const char *name, int *out) {
  target t;
  if (!find(box, name, out, t)) return 0;
  if (dbr_ctrl_refresh(box, t.item, t.id)) set_out(out, 2);
  return 0;
}

int dbr_op_refreshBox(DbrBox *box, int *out) {
  if (!box) {
    set_out(out, 1);
    return 0;
  }
  int first = 0;
  for (PM_HWND w = pm_queryWindow(box->hwnd, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT)) {
    dbr_item *it = dbr_item_of(w);
    if (!it || !it->id) continue;
    int rc = dbr_ctrl_refresh(box, it, it->id);
    if (rc && !first) first = rc;
  }
  return first;
}

int dbr_op_getAttr(DbrBox *box, const char *name, const char *attr, TLV_ADM *buffer, const char *itemName,
                   int *out) {
  target t;
  if (!find(box, name, out, t, true, true)) return 0;
  // The graph words of a graph control answer out-code 0 whatever follows.
  if (dbr_kind(t.id) == DBR_GRAPH && dbr_graph_isWord(attr)) set_out(out, 0);
  int rc = get_one(t, attr ? attr : "", buffer, itemName ? itemName : "");
  if (rc == 4) set_out(out, 4);
  return rc == DBR_NOMEM ? DBR_NOMEM : 0;
}

int dbr_op_getAllAttr(DbrBox *box, const char *name, TLV_ADM *buffer, int *out) {
  target t;
  if (!find(box, name, out, t, true, true)) return 0;
  auto one = [&](const char *a) { return get_one(t, a, buffer, a) == DBR_NOMEM; };
  for (const char *a : kAllWords)
    if (one(a)) return DBR_NOMEM;
  static const char *const spin[] = {"min_value", "max_value", "list_fid", "spin_set", nullptr};
  static const char *const slider[] = {"min_value", "max_value", "increments", nullptr};
  static const char *const valueset[] = {"rows", "columns", "cont_type", nullptr};
  int kind = dbr_kind(t.id);
  const char *const *more = kind == DBR_SPIN ? spin : kind == DBR_SLIDER ? slider : kind == DBR_VALUESET ? valueset : nullptr;
  for (; more && *more; ++more)
    if (one(*more)) return DBR_NOMEM;
  set_out(out, 0);
  return 0;
}

int dbr_op_setAttr(DbrBox *box, const char *name, const char *attr, const char *value, int *out) {
  target t;
  if (!find(box, name, out, t, false)) return 0;
  if (set_one(box, t, attr ? attr : "", value) == 4) set_out(out, 4);
  return 0;
}

int dbr_op_setAllAttr(DbrBox *box, const char *name, TLV_ADM *buffer, int *out) {
  target t;
  if (!find(box, name, out, t, false)) return 0;
  for (TLV_ITEMREF *r = buffer ? tlv_sstart(buffer) : nullptr; r; r = tlv_snext(buffer)) {
    if (!tlv_typeFid(r->item)) continue;
    std::string attr = tlv_dataFid(r->item);
    const char *value = dbr_buf_text(buffer, attr.c_str());
    if (set_one(box, t, attr.c_str(), value) == 4) set_out(out, 4);
  }
  return 0;
}

int dbr_op_getBoxAttr(DbrBox *box, TLV_ADM *buffer, int *out) {
  if (!box || !box->hwnd) {
    set_out(out, 1);
    return 0;
  }
  const uint8_t *frame = box->tmpl ? box->tmpl + PM_DLGT_HEAD : nullptr;
  auto le16 = [&](int off) { return frame ? static_cast<int16_t>(frame[off] | frame[off + 1] << 8) : 0; };
  const struct {
    const char *name;
    int off;
  } sizes[] = {{"xpos", 16}, {"ypos", 18}, {"width", 20}, {"height", 22}};
  for (const auto &s : sizes)
    if (!tlv_witem(buffer, TLV_NUMBER, s.name, 0, signed_text(le16(s.off)).c_str())) return DBR_NOMEM;
  if (!tlv_witem(buffer, TLV_TEXT, "title", 0, dbr_win_getText(box->hwnd).c_str())) return DBR_NOMEM;
  if (!tlv_witem(buffer, TLV_NUMBER, "hdlg", 0, handle_text(box->hwnd).c_str())) return DBR_NOMEM;
  return 0;
}

int dbr_op_InsertLines(DbrBox *box, const char *name, int32_t line, int16_t level, const char *format,
                       const void *data, int *out) {
  PM_HWND w = graph_of(box, name, out);
  return w ? graph_done(out, dbr_graph_insertLines(w, line, level, format, data)) : 0;
}
int dbr_op_DeleteLine(DbrBox *box, const char *name, int32_t line, int *out) {
  PM_HWND w = graph_of(box, name, out);
  return w ? graph_done(out, dbr_graph_deleteLines(w, line, 0)) : 0;
}
int dbr_op_DeleteSubLine(DbrBox *box, const char *name, int32_t line, int *out) {
  PM_HWND w = graph_of(box, name, out);
  return w ? graph_done(out, dbr_graph_deleteLines(w, line, 1)) : 0;
}
int dbr_op_SetItemContents(DbrBox *box, const char *name, int32_t line, int32_t item, const char *kind,
                           const char *contents, int *out) {
  PM_HWND w = graph_of(box, name, out);
  return w ? graph_done(out, dbr_graph_setItemContents(w, line, item, kind, contents)) : 0;
}
int dbr_op_GetItemContents(DbrBox *box, const char *name, int32_t line, int32_t item, const char *kind, char **text,
                           int *out) {
  if (text) *text = nullptr;
  PM_HWND w = graph_of(box, name, out);
  char *got = nullptr;
  if (!w) return 0;
  graph_done(out, dbr_graph_getItemContents(w, line, item, kind, &got));
  if (text)
    *text = got;
  else
    std::free(got);
  return 0;
}
int dbr_op_SetProperty(DbrBox *box, const char *name, int32_t line, int32_t item, const char *type, const void *data,
                       int32_t size, int *out) {
  PM_HWND w = graph_of(box, name, out);
  return w ? graph_done(out, dbr_graph_setProperty(w, line, item, type, data, size)) : 0;
}
int dbr_op_GetProperty(DbrBox *box, const char *name, int32_t line, int32_t item, const char *type, void **data,
                       int32_t *size, int *out) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  PM_HWND w = graph_of(box, name, out);
  void *got = nullptr;
  int32_t n = 0;
  if (!w) return 0;
  graph_done(out, dbr_graph_getProperty(w, line, item, type, &got, &n));
  if (data) {
    *data = got;
    if (size) *size = n;
  } else {
    std::free(got);
  }
  return 0;
}
int dbr_op_GetGraphContents(DbrBox *box, const char *name, const char *format, void **buffer, int32_t *size,
                            int *out) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  PM_HWND w = graph_of(box, name, out);
  void *got = nullptr;
  int32_t n = 0;
  if (!w) return 0;
  graph_done(out, dbr_graph_getContents(w, format, &got, &n));
  if (buffer) {
    *buffer = got;
    if (size) *size = n;
  } else {
    std::free(got);
  }
  return 0;
}

}  // extern "C"
