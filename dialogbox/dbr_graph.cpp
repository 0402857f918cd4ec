// Graph controls (kind 18, class "VeqGraphControl" of the graph library
// "veqged$$"): a tree of lines made of items that the control draws and
// edits itself. The item object fills the control from the dialogue's
// data, turns its notifications into box messages, and carries out the
// graph operations and the graph attributes of the DBOX statement; every
// one of them is a sequence of window messages to the control.
//
// Each operation stops at the first message the control refuses and
// leaves the control as the messages before it set it (a line selected
// before a refused item stays selected). Sizes that the control answers
// are taken at full width, and the buffers made from them one byte larger,
// so the control never copies past a buffer.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/osd_win.h"

namespace {

// The control's messages and its data formats and user-data types.
enum : uint32_t {
  kSetContext = 0x1000, kCustomize = 0x1002, kQueryLine = 0x1005, kSetLine = 0x1006, kSetItem = 0x1008,
  kFocusLine = 0x1009, kFocusItem = 0x100A, kSetFormat = 0x100C, kSetScope = 0x100E, kLineCount = 0x1015,
  kSelLineCount = 0x1016, kSelLines = 0x1017, kQueryAll = 0x1018, kInsert = 0x1019, kDelete = 0x101A,
  kLineClass = 0x101D, kLineType = 0x101E, kSubLines = 0x101F, kExpanded = 0x1020, kLineLevel = 0x1023,
  kSelItemCount = 0x1024, kSelItems = 0x1025, kTextLength = 0x102A, kQueryText = 0x102B, kSetContents = 0x102C,
  kQueryData = 0x102D, kSetData = 0x102E, kSetDataType = 0x1030, kDataSize = 0x1031, kSetDataSize = 0x1032,
  kAllSize = 0x1033, kExpand = 0x1021, kCollapse = 0x1022, kSelectItem = 0x1028,
};

// The notifications the control sends its box with WM_COMMAND (code in the
// high word of the first parameter).
enum : int {
  kNSelect = 1, kNDblClk = 2, kNSetFocus = 4, kNKillFocus = 5, kNExpand = 11, kNCollapse = 13, kNDragStart = 15,
  kNDrop = 16,
};

// The record of kSetContents: line, item, format (a byte padded to 32
// bits), text; laid out as the control reads it.
struct contents_record {
  int32_t line;
  uint32_t item;
  uint8_t format;
  const char *text;
};

PM_MR send(PM_HWND w, uint32_t msg, PM_MP mp1 = 0, PM_MP mp2 = 0) { return pm_sendMsg(w, msg, mp1, mp2); }
PM_MP line_mp(int32_t line) { return static_cast<PM_MP>(static_cast<uint32_t>(line)); }
long as_signed(PM_MR r) { return static_cast<int32_t>(r); }
bool word_is(const char *word, const char *w) { return word && osd_str_stricmp(word, w) == 0; }

// "SDP" 0, "ASCII-SDP" 1, else -1.
int sdp_format(const char *word) { return word_is(word, "SDP") ? 0 : word_is(word, "ASCII-SDP") ? 1 : -1; }
// "alphanumeric" 7, "bitmap" 8, else -1.
int item_format(const char *word) { return word_is(word, "alphanumeric") ? 7 : word_is(word, "bitmap") ? 8 : -1; }

// Selects line and item; the out-code of the first refusal (6 or 9), 0.
int address(PM_HWND w, int32_t line, int32_t item) {
  if (!send(w, kSetLine, 0, line_mp(line))) return 6;
  if (!send(w, kSetItem, 0, static_cast<PM_MP>(static_cast<uint16_t>(item)))) return 9;
  return 0;
}

// The numbers of a selection (count message, array message) joined by ','.
std::string selection(PM_HWND w, uint32_t countMsg, uint32_t arrayMsg) {
  long count = as_signed(send(w, countMsg));
  if (count <= 0) return "";
  std::vector<int32_t> numbers(static_cast<size_t>(count), 0);
  send(w, arrayMsg, static_cast<PM_MP>(count), reinterpret_cast<PM_MP>(numbers.data()));
  std::string out;
  for (int32_t n : numbers) out += std::to_string(n) + ",";
  out.pop_back();
  return out;
}

}  // namespace

// A decimal number of a text as the control's 32-bit line or item number:
// leading blanks and a sign are allowed, digits beyond the range hold at
// its end, and a text without digits is 0.
int32_t dbr_graph_number(const char *text) {
  if (!text) return 0;
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int dbr_graph_unpack(dbr_ctlinfo &in, dbr_custom *libs) {
  if (const SDP_ITEM *s = in.at(DBR_I_SELSCOPE)) {
    const char *w = dbr_item_text(s);
    if (!w) return DBR_NOBOXRC;
    const char *const words[] = {"single_item", "multi_item", "single_linewise", "multi_linewise"};
    in.selScope = 4;
    for (uint8_t i = 0; i < 4; ++i)
      if (osd_str_stricmp(w, words[i]) == 0) in.selScope = i;
  }
  in.graphDescr = in.at(DBR_I_GRAPHDESCR) ? dbr_item_text(in.at(DBR_I_GRAPHDESCR)) : nullptr;
  return dbr_custom_loadDll(libs, 1) ? DBR_OK : DBR_NOMEM;
}

dbr_item *dbr_graph_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_graph_proc);
  DbrBox *box = dbr_ctrl_getDBoxData(hwnd);
  if (!item || !box) {
    dbr_graph_delete(item);
    return nullptr;
  }
  // The window has no property yet: the control's own procedure is called.
  auto call = [&](uint32_t msg, PM_MP mp1, PM_MP mp2) { osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2); };
  call(kSetScope, item->info.selScope, 0);
  call(kSetContext, 0, reinterpret_cast<PM_MP>(box->clientKey));
  const char *descr = dbr_callback_getData(box->clientKey, box, item->info.graphDescr);
  call(kCustomize, 0, reinterpret_cast<PM_MP>(descr));
  return item;
}

void dbr_graph_delete(dbr_item *item) { dbr_item_delete(item); }

int dbr_graph_refresh(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOBOXRC;
  const char *descr = dbr_callback_getData(box->clientKey, box, item->info.graphDescr);
  send(item->hwnd, kCustomize, 0, reinterpret_cast<PM_MP>(descr));
  return DBR_OK;
}

int dbr_graph_wMCommand(dbr_item *item, int code, PM_MP mp2) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return 0;
  auto id = static_cast<int16_t>(item->id);
  switch (code) {
    case kNSelect: dbr_mqpost(box, id, DBR_M_SELCHANGED, 0, 0); break;
    case kNDblClk: dbr_mqpost(box, id, DBR_M_DBLCLK, 0, 0); break;
    case kNSetFocus: dbr_ctrl_WMGotFocus(item->hwnd, static_cast<PM_HWND>(mp2)); break;
    case kNKillFocus: dbr_ctrl_WMLostFocus(item->hwnd, static_cast<PM_HWND>(mp2)); break;
    case kNExpand: dbr_mqpost(box, id, DBR_M_EXPAND, 0, 0); break;
    case kNCollapse: dbr_mqpost(box, id, DBR_M_COLLAPSE, 0, 0); break;
    case kNDragStart: dbr_mqpost(box, id, DBR_M_DRAGSTART, 0, 0); break;
    case kNDrop: dbr_mqpost(box, id, DBR_M_DRAGDROP, 0, 0); break;
    default: break;
  }
  return 1;
}

PM_MR dbr_graph_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (msg == WM_DESTROY) return dbr_item_destroyed(item, hwnd, mp1, mp2);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  DbrBox *box = dbr_ctrl_getDBoxData(hwnd);
  switch (msg) {
    case WM_SYSCOMMAND:
      if (dbr_winWmSysCommand(box, mp1)) return 0;
      break;
    case WM_HELP:
      send(hwnd, WM_CHAR, KC_VIRTUALKEY, 0x200020);  // F1 to the control itself
      return 0;
    case WM_MOUSEMOVE:
      if ((mp2 >> 16) & 0xFFFF) break;
      if (!box) return 0;
      dbr_ctrl_wMMouseMove(hwnd);
      break;
    case WM_BUTTON1DOWN:
    case WM_BUTTON3DOWN:
      if (!box) return 0;
      dbr_ctrl_userInput(hwnd);
      break;
    case WM_BUTTON2DOWN:
      if (!box || !dbr_ctrl_wMRightButtonDownR(hwnd)) return 0;
      break;
    case WM_CHAR:
      if (mp1 & KC_KEYUP) break;
      dbr_ctrl_userInput(hwnd);
      if (dbr_win_wMKeyDown(hwnd, &mp1, &mp2) == 0) return 0;
      break;
    default: break;
  }
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}

// ---- Getters of the item's fields --------------------------------------------------

const char *dbr_graph_getName(dbr_item *g) { return g ? g->info.name : nullptr; }
PM_HWND dbr_graph_getHandle(dbr_item *g) { return g ? g->hwnd : 0; }
PM_HWND dbr_graph_getParentHandle(dbr_item *g) { return g ? g->parent : 0; }
const PM_POINT *dbr_graph_getPosition(dbr_item *g) { return g ? &g->info.pos : nullptr; }
int32_t dbr_graph_getWidth(dbr_item *g) { return g ? g->info.cx : 0; }
int32_t dbr_graph_getHeight(dbr_item *g) { return g ? g->info.cy : 0; }
const char *dbr_graph_getHelpInfo(dbr_item *g) { return g ? g->info.help : nullptr; }
namespace {
const SDP_ITEM *proc_of(dbr_item *g, int attribute) { return g ? g->info.at(attribute) : nullptr; }
}  // namespace
const SDP_ITEM *dbr_graph_getProcGotFocus(dbr_item *g) { return proc_of(g, DBR_I_GF); }
const SDP_ITEM *dbr_graph_getProcLostFocus(dbr_item *g) { return proc_of(g, DBR_I_LF); }
const SDP_ITEM *dbr_graph_getProcSelection(dbr_item *g) { return proc_of(g, DBR_I_SEL); }
const SDP_ITEM *dbr_graph_getProcDoubleClick(dbr_item *g) { return proc_of(g, DBR_I_DBLCLK); }
const SDP_ITEM *dbr_graph_getProcExpand(dbr_item *g) { return proc_of(g, DBR_I_EXPAND); }
const SDP_ITEM *dbr_graph_getProcCollapse(dbr_item *g) { return proc_of(g, DBR_I_COLLAPSE); }
const SDP_ITEM *dbr_graph_getProcDragStart(dbr_item *g) { return proc_of(g, DBR_I_DRAGSTART); }
const SDP_ITEM *dbr_graph_getProcDragDrop(dbr_item *g) { return proc_of(g, DBR_I_DRAGDROP); }
const SDP_ITEM *dbr_graph_getProcMouseRightClick(dbr_item *g) { return proc_of(g, DBR_I_RC); }
const SDP_ITEM *dbr_graph_getActionMouseRightClick(dbr_item *g) { return proc_of(g, DBR_I_RCACTION); }

// ---- Graph attributes -----------------------------------------------------------------

bool dbr_graph_isWord(const char *a) {
  static const char *const words[] = {"LineClass",     "LineType",      "SubLines",    "LineExpand", "LineLevel",
                                      "LineCount",     "SelectedItems", "SelectedLines", "CurrentLine", "CurrentItem"};
  for (const char *w : words)
    if (a && std::strcmp(a, w) == 0) return true;
  return false;
}

void dbr_graph_getAttr(PM_HWND w, const char *attr, std::string &value, uint16_t &type) {
  auto is = [&](const char *s) { return std::strcmp(attr, s) == 0; };
  auto signed_text = [](long v) { return (v >= 0 ? "+" : "") + std::to_string(v); };
  type = TLV_NUMBER;
  if (is("LineExpand")) {
    value = send(w, kExpanded) ? "yes" : "no";
    type = TLV_TEXT;
  } else if (is("SelectedItems") || is("SelectedLines")) {
    value = is("SelectedItems") ? selection(w, kSelItemCount, kSelItems) : selection(w, kSelLineCount, kSelLines);
    type = TLV_TEXT;
  } else if (is("CurrentItem")) {
    value = std::to_string(as_signed(send(w, kFocusLine))) + "," + std::to_string(as_signed(send(w, kFocusItem)));
  } else {
    uint32_t msg = is("LineClass") ? kLineClass : is("LineType") ? kLineType : is("SubLines") ? kSubLines
                 : is("LineLevel") ? kLineLevel : is("LineCount") ? kLineCount : kQueryLine;
    value = signed_text(as_signed(send(w, msg)));
  }
}

int dbr_graph_setAttr(DbrBox *box, PM_HWND w, int id, const char *attr, const char *value) {
  auto is = [&](const char *s) { return std::strcmp(attr, s) == 0; };
  auto ctl = static_cast<int16_t>(id);
  if (is("CurrentLine")) {
    send(w, kSetLine, 0, line_mp(dbr_graph_number(value)));
  } else if (is("CurrentItem")) {
    dbr_mqpostText(box, ctl, DBR_M_GRAPHITEM, value ? value : "");
  } else if (is("LineLevel")) {
    dbr_mqpostText(box, ctl, DBR_M_GRAPHLEVEL, value ? value : "");
  } else if (is("LineExpand")) {
    if (value && std::strcmp(value, "yes") == 0)
      dbr_mqpost(box, ctl, DBR_M_GRAPHEXPAND, 0, 0);
    else if (value && std::strcmp(value, "no") == 0)
      dbr_mqpost(box, ctl, DBR_M_GRAPHCOLLAPSE, 0, 0);
    else
      return 4;
  } else {
    return 4;  // the other graph words are read only
  }
  return 0;
}

void dbr_graph_request(PM_HWND g, int kind, const std::string &text) {
  switch (kind) {
    case DBR_M_GRAPHLINE:
    case DBR_M_GRAPHLEVEL: send(g, kSetLine, 0, line_mp(dbr_graph_number(text.c_str()))); break;
    case DBR_M_GRAPHITEM: {
      size_t comma = text.find(',');
      if (comma == std::string::npos) break;
      send(g, kSetLine, 0, line_mp(dbr_graph_number(text.c_str())));
      send(g, kSetItem, 0, static_cast<PM_MP>(static_cast<uint16_t>(dbr_graph_number(text.c_str() + comma + 1))));
      send(g, kSelectItem);
      break;
    }
    case DBR_M_GRAPHEXPAND: send(g, kExpand); break;
    case DBR_M_GRAPHCOLLAPSE: send(g, kCollapse); break;
    default: break;
  }
}

// ---- Graph operations (each answers the out-code) ------------------------------------

int dbr_graph_insertLines(PM_HWND w, int32_t line, int16_t level, const char *format, const void *data) {
  if (!send(w, kSetLine, 0, line_mp(line))) return 6;
  int f = sdp_format(format);
  if (f < 0 || !send(w, kSetFormat, static_cast<PM_MP>(f))) return 7;
  if (!send(w, kInsert, static_cast<PM_MP>(static_cast<uint16_t>(level)), reinterpret_cast<PM_MP>(data))) return 8;
  return 0;
}

int dbr_graph_deleteLines(PM_HWND w, int32_t line, int subLinesOnly) {
  if (!send(w, kSetLine, 0, line_mp(line))) return 6;
  return send(w, kDelete, static_cast<PM_MP>(subLinesOnly)) ? 0 : 6;
}

int dbr_graph_setItemContents(PM_HWND w, int32_t line, int32_t item, const char *kind, const char *text) {
  int f = item_format(kind);
  if (f < 0) return 7;
  contents_record rec{line, static_cast<uint16_t>(item), static_cast<uint8_t>(f), text ? text : ""};
  switch (send(w, kSetContents, 0, reinterpret_cast<PM_MP>(&rec))) {
    case 0: return 0;
    case 1: return 6;
    case 2: return 9;
    case 3: return 7;
    default: return 8;
  }
}

int dbr_graph_getItemContents(PM_HWND w, int32_t line, int32_t item, const char *kind, char **text) {
  if (int rc = address(w, line, item)) return rc;
  int f = item_format(kind);
  if (f < 0 || !send(w, kSetFormat, static_cast<PM_MP>(f))) return 7;
  long length = as_signed(send(w, kTextLength));
  auto *buf = static_cast<char *>(std::calloc(static_cast<size_t>(length > 0 ? length : 0) + 1, 1));
  if (!buf) return 5;
  if (!send(w, kQueryText, 0, reinterpret_cast<PM_MP>(buf))) {
    std::free(buf);
    return 8;
  }
  *text = buf;
  return 0;
}

int dbr_graph_setProperty(PM_HWND w, int32_t line, int32_t item, const char *type, const void *data, int32_t size) {
  if (int rc = address(w, line, item)) return rc;
  int code = word_is(type, "SDP") ? 0 : word_is(type, "ASCII-SDP") ? 1 : word_is(type, "alphanumeric") ? 7
           : word_is(type, "VEQ-buffer") ? 5 : -1;
  if (code < 0 || !send(w, kSetDataType, 0, static_cast<PM_MP>(code))) return 7;
  if (!send(w, kSetDataSize, 0, static_cast<PM_MP>(static_cast<uint32_t>(size)))) return 5;
  if (!send(w, kSetData, 0, reinterpret_cast<PM_MP>(data))) return 8;
  return 0;
}

int dbr_graph_getProperty(PM_HWND w, int32_t line, int32_t item, const char *type, void **data, int32_t *size) {
  if (int rc = address(w, line, item)) return rc;
  int code = word_is(type, "SDP") ? 0 : word_is(type, "ASCII-SDP") ? 1 : word_is(type, "alphanumeric") ? 7
           : word_is(type, "VEQ-buffer") ? 5 : -1;
  if (code < 0 || !send(w, kSetDataType, 0, static_cast<PM_MP>(code))) return 7;
  long n = as_signed(send(w, kDataSize));
  const void *owned = reinterpret_cast<const void *>(send(w, kQueryData));
  // The control keeps its data: the caller gets a copy of its own, which
  // it frees.
  size_t len = owned && n > 0 ? static_cast<size_t>(n) : 0;
  void *copy = std::calloc(len + 1, 1);
  if (!copy) return 5;
  if (len) std::memcpy(copy, owned, len);
  *data = copy;
  *size = static_cast<int32_t>(len);
  return 0;
}

int dbr_graph_getContents(PM_HWND w, const char *format, void **buffer, int32_t *size) {
  int f = sdp_format(format);
  if (f < 0 || !send(w, kSetFormat, static_cast<PM_MP>(f))) return 7;
  long n = as_signed(send(w, kAllSize));
  if (n <= 0) return 0;
  void *buf = std::calloc(static_cast<size_t>(n) + 1, 1);
  if (!buf) return 5;
  if (!send(w, kQueryAll, 0, reinterpret_cast<PM_MP>(buf))) {
    std::free(buf);
    return 8;
  }
  *buffer = buf;
  *size = static_cast<int32_t>(n);
  return 0;
}
