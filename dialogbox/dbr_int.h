// Inside of the dialog-box runtime: the box object, the per-client record
// with its message queue, the control table, the item objects of the
// controls, and the functions the modules call of each other.
//
// Everything here runs on the thread that owns the box windows; nothing is
// locked. The process-wide state (the list of boxes, the client records and
// the focus remembered when it left every box) is one record, dbr_proc().
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "veq/dbr.h"
#include "veq/dbw.h"
#include "veq/com_lstx.h"
#include "veq/fet.h"
#include "veq/osd.h"
#include "veq/pm_ctl.h"

// ---- Control kinds (high byte of a control id) ---------------------------------

inline constexpr int
  DBR_PUSH = 1, DBR_RADIO = 2, DBR_CHECK = 3, DBR_EDIT = 4, DBR_LISTBOX = 5, DBR_COMBO = 6,
  DBR_GROUP = 7, DBR_STATIC = 8, DBR_ICON = 9, DBR_BITMAP = 10, DBR_LBXLIB = 11, DBR_MLE = 12,
  DBR_SPIN = 13, DBR_SLIDER = 14, DBR_VALUESET = 15, DBR_RECT = 16, DBR_FRAME = 17, DBR_GRAPH = 18,
  DBR_TAB = 19;
inline int dbr_kind(int id) { return (id >> 8) & 0xFF; }

// ---- Message kinds of the box queue ---------------------------------------------

inline constexpr int
  DBR_M_SELECT = 2, DBR_M_GOTFOCUS = 3, DBR_M_LOSTFOCUS = 4, DBR_M_EVENT = 5, DBR_M_PRESS = 7,
  DBR_M_DBLCLK = 8, DBR_M_SETFOCUS = 9, DBR_M_ENTER = 12, DBR_M_CANCEL = 13, DBR_M_LOSTFOCUS2 = 14,
  DBR_M_RESET = 15, DBR_M_SELCHANGED = 17, DBR_M_CONTINUE = 18, DBR_M_HELP = 19, DBR_M_LFPROC = 20,
  DBR_M_NEXTDIAL = 21, DBR_M_PREVDIAL = 22, DBR_M_NEXTCTL = 23, DBR_M_PREVCTL = 24,
  DBR_M_GROUPUP = 25, DBR_M_GROUPDOWN = 26, DBR_M_GROUPLEFT = 27, DBR_M_GROUPRIGHT = 28,
  DBR_M_MNEMONIC = 29, DBR_M_CLICK = 30, DBR_M_MOUSEENTER = 31, DBR_M_MEACTION = 32,
  DBR_M_MOUSELEAVE = 33, DBR_M_RCPROC = 34, DBR_M_RCACTION = 35, DBR_M_EXPAND = 42,
  DBR_M_COLLAPSE = 43, DBR_M_DRAGSTART = 44, DBR_M_DRAGDROP = 45, DBR_M_ACTIVATION = 46,
  DBR_M_DEACTIVATION = 47, DBR_M_SWITCH = 48, DBR_M_GRAPHLINE = 51, DBR_M_GRAPHITEM = 52,
  DBR_M_GRAPHLEVEL = 53, DBR_M_GRAPHEXPAND = 54, DBR_M_GRAPHCOLLAPSE = 55, DBR_M_KEY = 56;

// Box states.
inline constexpr int32_t
  DBR_S_CREATED = 0, DBR_S_SHOW = 2, DBR_S_ACTION = 3, DBR_S_SELPROC = 4, DBR_S_WAIT = 5,
  DBR_S_LOSTFOCUS = 7, DBR_S_GOTFOCUS = 8, DBR_S_FOCUSMOVED = 9, DBR_S_PROGRAMMATIC = 10;

// Result codes.
inline constexpr int DBR_OK = 0, DBR_NOBOXRC = 3, DBR_BADOBJ = 27, DBR_NOMEM = 51, DBR_BADARG = 90,
                     DBR_NOTFOUND = 95;

// Private window messages of the box.
inline constexpr uint32_t DBR_WM_CLICKED = 0x1033;  // a radio or check box click, after its change

// Attribute items of the packed object (ids 100 to 159), kept in place.
inline constexpr int
  DBR_I_PRE = 100, DBR_I_POST = 101, DBR_I_GF = 102, DBR_I_LF = 103, DBR_I_SEL = 104,
  DBR_I_DBLCLK = 105, DBR_I_SELECT = 106, DBR_I_NAME = 107, DBR_I_LIST = 108, DBR_I_HELP = 110,
  DBR_I_PREACTION = 111, DBR_I_ORIGIN = 112, DBR_I_CHANGEPROT = 113, DBR_I_PICTURE = 114,
  DBR_I_REF = 115, DBR_I_STRETCH = 117, DBR_I_COLWIDTH = 119, DBR_I_TABSTOP = 120,
  DBR_I_ODNORMAL = 121, DBR_I_SPINSET = 125, DBR_I_MIN = 126, DBR_I_MAX = 127, DBR_I_TICK = 128,
  DBR_I_DETENT = 129, DBR_I_TICKSIZE = 130, DBR_I_INCREMENTS = 131, DBR_I_ROWS = 132,
  DBR_I_COLUMNS = 133, DBR_I_AUTOEOI = 134, DBR_I_DECENTER = 137, DBR_I_FONTNAME = 138,
  DBR_I_FONTSIZE = 139, DBR_I_FONTSTYLE = 140, DBR_I_STRIKEOUT = 141, DBR_I_UNDERLINE = 142,
  DBR_I_FONTCOLOR = 144, DBR_I_BACKCOLOR = 145, DBR_I_ME = 146, DBR_I_MEACTION = 147,
  DBR_I_ML = 148, DBR_I_RC = 149, DBR_I_RCACTION = 150, DBR_I_EXPAND = 151, DBR_I_COLLAPSE = 152,
  DBR_I_DRAGSTART = 153, DBR_I_DRAGDROP = 154, DBR_I_SELSCOPE = 155, DBR_I_GRAPHDESCR = 156,
  DBR_I_ACTIVATION = 157, DBR_I_DEACTIVATION = 158, DBR_I_BOXLIST = 159,
  DBR_I_FIRST = 100, DBR_I_COUNT = 60;

// ---- Colours, fonts, library holder (dbr_cust) -----------------------------------

struct dbr_color {
  uint32_t rgb = 0;  // red bits 16-23, green 8-15, blue 0-7
  int32_t system = 1;
};

struct dbr_font {
  int32_t inherit = 1;
  std::string face, style;
  uint16_t size = 0;
  int32_t strikeout = 0, underline = 0;
  int32_t handle = 0;
  std::unique_ptr<dbr_color> color;
};

// Libraries a box loads for its controls, by type: 0 the list-box library
// "veqlbx$$", 1 the graph library "veqged$$", 2 the tab library "veqtbi$$".
struct dbr_custom {
  std::array<OSD_HMODULE, 3> lib{};
};

dbr_custom *dbr_custom_new();
int dbr_custom_loadDll(dbr_custom *holder, int type);
void dbr_custom_delete(dbr_custom *holder);

dbr_color *dbr_color_new();
void dbr_color_delete(dbr_color *c);
uint32_t dbr_color_getRGB(const dbr_color *c);
int32_t dbr_color_isSystemColor(const dbr_color *c);
int dbr_color_setRGB(dbr_color *c, uint32_t rgb, int32_t system);
// A colour text of the packed object: "RGB(r,g,b)" or a colour name; false
// for anything else.
bool dbr_color_parse(const char *text, uint32_t &rgb);

dbr_font *dbr_font_new();
void dbr_font_delete(dbr_font *f);
int32_t dbr_font_getInherit(const dbr_font *f);
int32_t dbr_font_getHandle(const dbr_font *f);
dbr_color *dbr_font_getColorId(const dbr_font *f);

// ---- The control table (dbr_unpk) ---------------------------------------------------

// What one control node of the packed object says, kept in the box's
// control table at the control's index. Texts and procedures point into the
// packed object, which lives as long as the box.
struct dbr_ctlinfo {
  bool named = false;          // the node has item 107: the fields below are filled
  const char *name = "";
  uint8_t *tmpl = nullptr;     // the control's item of the box's dialog template
  uint32_t flags = 0;          // bit 0 disabled, bit 1 hidden
  PM_POINT pos{};              // template x and y, dialog units
  int32_t cx = 0, cy = 0;
  std::array<const SDP_ITEM *, DBR_I_COUNT> item{};  // the attribute items the kind reads
  const char *help = nullptr;
  int32_t reject = 0;
  std::array<std::string, 4> od;  // push button: normal, focus, select, dimmed bitmaps
  const char *listRef = nullptr, *picture = nullptr, *tickRef = nullptr, *detentRef = nullptr;
  const char *iconName = nullptr, *graphDescr = nullptr, *boxList = nullptr;
  std::string bitmapName;
  int32_t origin = 1, changeProt = 0, autoEnd = 0, decimalEnter = 1, stretch = 0, range = 0;
  int32_t min = 0, max = 0, tickSize = 0;
  uint16_t increments = 0, rows = 0, columns = 0;
  uint8_t selScope = 0;
  const uint8_t *members = nullptr;  // group box: the radio buttons' table indexes
  int memberCount = 0;
  std::array<int32_t, 4> rect{};
  const SDP_ITEM *at(int id) const { return item[static_cast<size_t>(id - DBR_I_FIRST)]; }
};

// A comma list: the text cut at every ',' (entries are offsets into the
// split copy), the untouched copy to notice a changed field text.
struct dbr_txentry {
  size_t offset = 0;
  int32_t detent = 0;  // a slider's detent id
};
struct dbr_txar {
  std::string split, original;
  std::vector<dbr_txentry> entries;
  const char *text(size_t i) const;
};
// A value-set list: one cell per "<row,column,display>,value".
struct dbr_vsentry {
  uint16_t row = 0, column = 0;
  size_t display = 0, value = 0;  // offsets into the split copy
  PM_HBM bitmap = 0;
  PM_HPTR icon = 0;
};
struct dbr_vsar {
  std::string split, original;
  std::vector<dbr_vsentry> entries;
  const char *text(size_t offset) const;
};

struct dbr_ctldata {
  dbr_ctlinfo info;
  // The lists of sliders, spin buttons and value sets, kept until replaced.
  std::unique_ptr<dbr_txar> ticks, detents, values;
  std::unique_ptr<dbr_vsar> cells;
  std::unique_ptr<dbr_font> font;
  std::unique_ptr<dbr_color> color;
};

int dbr_unpack(DbrBox *box, SDP_ADM *packed);
// The NUL-terminated text of a text or number item, null when it has none.
const char *dbr_item_text(const SDP_ITEM *item);

// ---- Pictures of entry fields and combination boxes (dbr_pict) --------------------

struct dbr_alphapict {
  int32_t length = 0;  // the number of X, or n of X(n)
};
struct dbr_numpict {
  int integers = 0, decimals = 0, points = 0;  // I, D, P
  char sign = ' ';                            // '+', '-' or blank
  int floating = 0, hasPoint = 0;             // F: a point at the end (before a sign)
};
// type 0 none, 1 alphanumeric, 2 numeric; code points into the packed box.
struct dbr_pict {
  int16_t type = 0;
  const char *code = nullptr;
  dbr_alphapict *alpha = nullptr;
  dbr_numpict *num = nullptr;
};

// A new[] copy of the text (none when out of memory); the free operations
// of the texts answered by the runtime delete[] it.
char *dbr_newText(const std::string &s);
// Keeps an item's modified and typed flags across a text the runtime shows
// itself (the platform reports every window text as a change).
struct dbr_keepFlags {
  int32_t &modified, &typed;
  int32_t m, t;
  dbr_keepFlags(int32_t &mod, int32_t &typ) : modified(mod), typed(typ), m(mod), t(typ) {}
  ~dbr_keepFlags() {
    modified = m;
    typed = t;
  }
};

dbr_pict *dbr_pictNew(const char *text);
int dbr_pictType(const dbr_pict *p);
const char *dbr_pictCode(const dbr_pict *p);
// Match codes: 0 acceptable, not complete; 4 complete; 2 too long; 3 one
// part too long, the other short; 5 a character the picture does not allow;
// 6 too many separators; 7 a sign where none is allowed; 1 no picture.
int dbr_pictMatch(const dbr_pict *p, const char *text, char sep, int decimalEntered);
void dbr_pictDelete(dbr_pict *p);
dbr_alphapict *dbr_alphaNumPictNew(const char *text);
int dbr_alphaNumPictMatch(const dbr_alphapict *a, const char *text);
void dbr_alphaNumPictDelete(dbr_alphapict *a);
dbr_numpict *dbr_numPictNew(const char *text);
int dbr_numPictIntegers(const dbr_numpict *n);
int dbr_numPictDecimals(const dbr_numpict *n);
int dbr_numPictDecimalSeparators(const dbr_numpict *n);
int dbr_numPictSignCharacter(const dbr_numpict *n);
int dbr_numPictFloatingPoint(const dbr_numpict *n);
int dbr_numPictMatch(const dbr_numpict *n, const char *text, char sep, int decimalEntered);
void dbr_numPictDelete(dbr_numpict *n);

// The display form of a value (out 0: a new text; 1: no numeric picture,
// the value itself; 2: no picture code; 4: no memory, none), the buffer form
// (the same, and 3 for an empty value, answered itself) and the unformatted
// form (*owned 1: a new text). Free with the matching free.
char *dbr_edit_getFormatedCtrlData(const char *value, const dbr_pict *p, int decimalEntered, int automatic,
                                   FET_TEMPLATE *t, int *out);
void dbr_edit_freeFormatedCtrlData(const char *value, char *data);
char *dbr_edit_getFormatedBufferData(const char *value, const dbr_pict *p, int decimalEntered, int automatic,
                                     FET_TEMPLATE *t, int *out);
void dbr_edit_freeFormatedBufferData(const char *value, char *data);
char *dbr_edit_getUnformatedCtrlData(const char *text, const dbr_pict *p, int *owned);
void dbr_edit_freeUnformatedCtrlData(char *data, int owned);
// The selection (s, e) in the shown formatted text f mapped onto the
// unformatted text u.
int updateSelPos(DbrBox *box, const char *f, const char *u, const dbr_pict *p, char sep, int32_t *s, int32_t *e);
int allValidCharsSelected(const char *k, const char *f, int32_t s, int32_t e, char sep);
int isSignFirstValidChar(const char *text, char sep);

std::unique_ptr<dbr_txar> dbr_stcvInitTxar(PM_HWND box, const char *text);
std::unique_ptr<dbr_vsar> dbr_stcvInitVsar(PM_HWND box, const char *text);

// ---- Item objects (dbr_item, dbr_push, dbr_stat, dbr_edit, dbr_check) ----------------

// The run-time object of one control window, hung on the window as its
// property; made when the box window is created, deleted with the window.
struct dbr_item {
  dbr_ctlinfo info;
  std::unique_ptr<dbr_font> font;
  std::unique_ptr<dbr_color> color;
  uint16_t id = 0;
  PM_HWND hwnd = 0, parent = 0;
  int32_t brush = 0;
  PM_WNDPROC proc = nullptr, oldProc = nullptr;
  int pushType = 0;            // push button: 0 push, 1 default, 2 user button, 3 other
  std::array<PM_HBM, 4> bitmaps{};
  // Entry fields (kinds 4 and 12).
  std::unique_ptr<std::string> saved;  // the value at got focus
  dbr_pict *pict = nullptr;            // owned
  int32_t enabled = 1, changeProt = 0, modified = 0, typed = 0, autoEnd = 0, formatted = 0, decimalEnter = 1;
  std::string unformatted;             // the plain text shown while the user edits
  // List boxes: the list array of the last refresh (owned, freed with comfree).
  COM_LIST *list = nullptr;
  // Combination boxes: the entry-field child, its replaced procedure, the type.
  PM_HWND edit = 0;
  PM_WNDPROC editOldProc = nullptr;
  int comboType = 3;
  // Bitmaps and icons: the picture shown and the name it was had by.
  PM_HBM picture = 0;
  PM_HPTR icon = 0;
  std::string loadedName;
  // Radio buttons: their group box; group boxes: their radio buttons.
  dbr_item *group = nullptr;
  std::vector<dbr_item *> radios;
  // Tab controls: the pages (the control keeps each one's address as its
  // tab's user pointer) and whether the list is the built-in default.
  std::list<std::unique_ptr<struct dbr_page>> pages;
  int32_t defaultList = 0;
};

// One page of a tab control: its box, made when it is first activated, and
// its data buffer.
struct dbr_page {
  std::string object;          // the page's dialog-box object
  DbrBox *box = nullptr;
  std::string bufName;
  TLV_ADM *buffer = nullptr;
  int32_t bufCreated = 0, boxCreated = 0, active = 0;
};

dbr_item *dbr_item_of(PM_HWND hwnd);  // the window's property
// Makes the item object of a control window of the box by its class and
// kind; null (and the box stops making items) for anything else.
dbr_item *dbr_item_new(DbrBox *box, PM_HWND hwnd);
// The steps every kind's creation shares: the item with the control's
// unpacked data, its id, windows and colour, subclassed with proc; null
// without box, table entry or id.
dbr_item *dbr_item_make(PM_HWND hwnd, PM_WNDPROC proc);
void dbr_item_delete(dbr_item *item);

dbr_item *dbr_push_new(PM_HWND hwnd);
void dbr_push_delete(dbr_item *item);
int dbr_push_setFocus(DbrBox *box, dbr_item *item, dbr_item *current, dbr_item *first);
int dbr_push_setDefault(dbr_item *item);
int dbr_push_removeDefault(DbrBox *box, dbr_item *except);
int dbr_push_refresh(dbr_item *item);
// User buttons: the bitmap of "library.bitmap" from the library's resource
// file (read as data, kept open in *res while the same library is named);
// 0 for an empty text, one without '.', over 254 characters or not found.
PM_HBM dbr_odpush_load(COM_DLL *ctx, std::string &libName, OSD_RESFILE **res, const char *text);
// The bitmap id of a name: the library's id table (raw data 1), else the
// decimal number the name begins with, modulo 65536.
uint16_t dbr_odpush_bitmapId(const OSD_RESFILE *res, const char *name);
int dbr_odpush_drawItem(void *, const PM_USERBUTTON *ub);
int dbr_odpush_draw(PM_HWND hwnd, PM_HPS ps, PM_HBM bitmap);
inline constexpr uint32_t DBR_WM_DRAWUSER = 0x1034;  // a user button's bitmap, drawn after the platform's paint
int dbr_pushButtonType(DbrBox *box, int id);
PM_MR dbr_push_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

dbr_item *dbr_stat_new(PM_HWND hwnd);
void dbr_stat_delete(dbr_item *item);
int dbr_stat_updateBuffer(dbr_item *item);
int dbr_stat_refresh(dbr_item *item);
int dbr_stat_autoRefresh(dbr_item *item, const char *text);
PM_MR dbr_stat_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

dbr_item *dbr_edit_new(PM_HWND hwnd);
void dbr_edit_delete(dbr_item *item);
char *dbr_edit_getText(dbr_item *item);
void dbr_edit_freeText(char *text);
int dbr_edit_setText(dbr_item *item, const char *text);
int dbr_edit_updateCtrl(dbr_item *item, const char *value, int automatic);
int dbr_edit_updateBuffer(dbr_item *item, const char *text, int automatic);
int dbr_edit_update(dbr_item *item, const char *text, int automatic);
int dbr_edit_initBuffer(dbr_item *item);
int dbr_edit_gotFocus(dbr_item *item);
int dbr_edit_lostFocus(dbr_item *item);
int dbr_edit_autoRefresh(dbr_item *item, const char *text);
int dbr_edit_reset(dbr_item *item);
int dbr_edit_pictMatch(DbrBox *box, PM_HWND control, PM_HWND field, int ch, const dbr_pict *p, char sep,
                       int32_t autoEnd, int32_t decimalEntered);
int dbr_edit_doKeyDownUnformatting(PM_HWND control, PM_HWND field, PM_MP mp1, PM_MP mp2);
int dbr_edit_doCharUnformatting(PM_HWND control, PM_HWND field, PM_MP mp1, PM_MP mp2);
// The WM_CHAR sequence of an entry field (or the entry part of a
// combination box): the item's window is the control, field the window
// whose text and selection are read; true swallows the key.
bool dbr_edit_charSequence(dbr_item *item, PM_HWND field, PM_MP *mp1, PM_MP *mp2);
PM_MR dbr_edit_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

int dbr_ssel(COM_LIST *list, const char *saved);
dbr_item *dbr_list_new(PM_HWND hwnd);
void dbr_list_delete(dbr_item *item);
int dbr_list_setTabStops(dbr_item *item, const char *text);
int dbr_list_refresh(dbr_item *item);
int dbr_list_updateBuffer(dbr_item *item);
PM_MR dbr_list_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

dbr_item *dbr_combo_new(PM_HWND hwnd);
int dbr_combo_getType(const dbr_item *item);
char *dbr_combo_getText(dbr_item *item, int selection);
void dbr_combo_freeText(char *text);
int dbr_combo_show(dbr_item *item, const char *text);
int dbr_combo_updateEdit(dbr_item *item, const char *value, int automatic);
int dbr_combo_updateBuffer(dbr_item *item, const char *text, int automatic);
int dbr_combo_update(dbr_item *item, const char *text, int automatic);
int dbr_combo_updateList(dbr_item *item);
int dbr_combo_initBuffer(dbr_item *item);
int dbr_combo_refresh(dbr_item *item);
int dbr_combo_autoRefresh(dbr_item *item, const char *text);
int dbr_combo_gotFocus(dbr_item *item);
int dbr_combo_lostFocus(dbr_item *item);
int dbr_combo_selectionChanged(dbr_item *item);
int dbr_combo_setFocus(PM_HWND boxWindow, PM_HWND combo);
PM_MR dbr_combo_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR dbr_combo_editProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

// Sliders, spin buttons and value sets (dbr_stcv): the kinds' build, get
// and set on the control-table entry, and the item operations over them.
int dbr_slidInit(DbrBox *box, dbr_ctldata *e, PM_HWND w);
int dbr_slidGet(DbrBox *box, dbr_ctldata *e, PM_HWND w);
int dbr_slidSet(DbrBox *box, dbr_ctldata *e, PM_HWND w, const char *value);
int dbr_spinInit(DbrBox *box, dbr_ctldata *e, PM_HWND w);
int dbr_spinGet(DbrBox *box, dbr_ctldata *e, PM_HWND w);
int dbr_spinSet(DbrBox *box, dbr_ctldata *e, PM_HWND w, const char *value);
int dbr_valuInit(DbrBox *box, dbr_ctldata *e, PM_HWND w);
int dbr_valuGet(DbrBox *box, dbr_ctldata *e, PM_HWND w);
int dbr_valuSet(DbrBox *box, dbr_ctldata *e, PM_HWND w, const char *value);
void dbr_valuFree(PM_HWND w, dbr_ctldata *e);
dbr_item *dbr_stcv_new(PM_HWND hwnd);
int dbr_stcv_initBuffer(dbr_item *item);
int dbr_stcv_updateBuffer(dbr_item *item);
int dbr_stcv_refresh(dbr_item *item);
int dbr_stcv_autoRefresh(dbr_item *item, const char *text);
int dbr_stcv_reset(dbr_item *item);
int dbr_spin_setFocus(PM_HWND boxWindow, PM_HWND spin);
PM_MR dbr_stcv_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR dbr_spin_editProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

// Bitmaps, icons, rectangles and frames (dbr_pic).
dbr_item *dbr_pic_new(PM_HWND hwnd);
void dbr_pic_release(dbr_item *item);
int dbr_pic_updateBuffer(dbr_item *item);
int dbr_pic_refresh(dbr_item *item);
PM_MR dbr_pic_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

dbr_item *dbr_check_new(PM_HWND hwnd);
int dbr_check_initBuffer(dbr_item *item);
int dbr_check_updateBuffer(dbr_item *item);
int dbr_check_refresh(dbr_item *item);
int dbr_check_autoRefresh(dbr_item *item, const char *text);
dbr_item *dbr_radio_new(PM_HWND hwnd);
int dbr_radio_setGroup(dbr_item *radio, dbr_item *group);
int dbr_radio_updateBuffer(dbr_item *item);
int dbr_radio_refresh(dbr_item *item);
dbr_item *dbr_group_new(PM_HWND hwnd);
int dbr_group_initRadioButtons(dbr_item *item);
int dbr_group_initBuffer(dbr_item *item);
int dbr_group_refresh(dbr_item *item);
int dbr_group_autoRefresh(dbr_item *item, const char *text);
// Tab controls (dbr_tab). A page list "<set,tab>label,object,buffer..."
// cut into its entries: 0, or 1 to 4 for the first bad entry (set, tab,
// label, object), the entries before it kept.
struct dbr_tabentry {
  int set = 0, tab = 0;
  std::string label, object, buffer;
};
int dbr_tabParseList(const char *list, std::vector<dbr_tabentry> &out);
dbr_item *dbr_tab_new(PM_HWND hwnd);
void dbr_tab_delete(dbr_item *item);
dbr_page *dbr_tab_activePage(dbr_item *item);
TLV_ADM *dbr_tab_getPropBufferId(dbr_item *item);
const char *dbr_tab_getPropDxObjName(dbr_item *item);
void dbr_tab_setPropDBox(dbr_item *item, DbrBox *box);
// A page box that ends on its own leaves its page.
void dbr_tab_forgetBox(dbr_item *item, DbrBox *box);
char *dbr_tab_getSelected(dbr_item *item);
int dbr_tab_updateBuffer(dbr_item *item);
int dbr_tab_refresh(dbr_item *item);
int dbr_tab_setFocus(dbr_item *item);
void dbr_tab_saveCurrentFocus(DbrBox *box);
void tabSwitchDBox(DbrBox *box, dbr_page *page);
int dbr_tab_wMCommand(dbr_item *item, int code, PM_MP mp2);
PM_MR dbr_tab_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

// Graph controls (dbr_graph): the item, its operations and attributes. The
// operations answer the DBOX out-code (0, 5 to 9); texts and buffers they
// hand out come from malloc and are the caller's to free.
int32_t dbr_graph_number(const char *text);
int dbr_graph_unpack(dbr_ctlinfo &in, dbr_custom *libs);
dbr_item *dbr_graph_new(PM_HWND hwnd);
// Frees the item and gives the control its own procedure back.
void dbr_graph_delete(dbr_item *item);
int dbr_graph_refresh(dbr_item *item);
int dbr_graph_wMCommand(dbr_item *item, int code, PM_MP mp2);
PM_MR dbr_graph_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
const char *dbr_graph_getName(dbr_item *g);
PM_HWND dbr_graph_getHandle(dbr_item *g);
PM_HWND dbr_graph_getParentHandle(dbr_item *g);
const PM_POINT *dbr_graph_getPosition(dbr_item *g);
int32_t dbr_graph_getWidth(dbr_item *g);
int32_t dbr_graph_getHeight(dbr_item *g);
const char *dbr_graph_getHelpInfo(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcGotFocus(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcLostFocus(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcSelection(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcDoubleClick(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcExpand(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcCollapse(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcDragStart(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcDragDrop(dbr_item *g);
const SDP_ITEM *dbr_graph_getProcMouseRightClick(dbr_item *g);
const SDP_ITEM *dbr_graph_getActionMouseRightClick(dbr_item *g);
bool dbr_graph_isWord(const char *attr);
// The value of a graph attribute word and the item type it is written as.
void dbr_graph_getAttr(PM_HWND w, const char *attr, std::string &value, uint16_t &type);
// Sets a graph attribute word (at once or queued): 0, or 4 for a word or
// value that cannot be set.
int dbr_graph_setAttr(DbrBox *box, PM_HWND w, int id, const char *attr, const char *value);
// Carries out a queued graph request (51 to 55) on the control.
void dbr_graph_request(PM_HWND g, int kind, const std::string &text);
int dbr_graph_insertLines(PM_HWND w, int32_t line, int16_t level, const char *format, const void *data);
int dbr_graph_deleteLines(PM_HWND w, int32_t line, int subLinesOnly);
int dbr_graph_setItemContents(PM_HWND w, int32_t line, int32_t item, const char *kind, const char *text);
int dbr_graph_getItemContents(PM_HWND w, int32_t line, int32_t item, const char *kind, char **text);
int dbr_graph_setProperty(PM_HWND w, int32_t line, int32_t item, const char *type, const void *data, int32_t size);
int dbr_graph_getProperty(PM_HWND w, int32_t line, int32_t item, const char *type, void **data, int32_t *size);
int dbr_graph_getContents(PM_HWND w, const char *format, void **buffer, int32_t *size);

// The full window procedure shared by push buttons, check boxes and radio
// buttons; the reduced one of group boxes.
PM_MR dbr_button_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR dbr_group_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

// The full window procedure's handling of one message for the item's
// window (focus, help, mnemonics, mouse, keys); true when it answered, with
// the answer in *result. Messages it leaves (a key possibly converted in
// *mp1, *mp2) go on to the replaced procedure.
bool dbr_item_common(dbr_item *item, uint32_t msg, PM_MP *mp1, PM_MP *mp2, PM_MR *result);
// WM_DESTROY of an item's window: the item goes, the window's own
// procedure gets the message.
PM_MR dbr_item_destroyed(dbr_item *item, PM_HWND hwnd, PM_MP mp1, PM_MP mp2);

// ---- Queue, client records, callbacks (dbr_mq, dbr_glob) ------------------------

struct dbr_message {
  int32_t mainActive = 0;  // the message box's main box was active at posting
  DbrBox *box = nullptr;
  int kind = 0;
  int16_t ctlId = 0;       // -1: the box itself
  intptr_t v1 = 0, v2 = 0;
  std::string text;        // the line and item texts of the graph requests 51 to 53
};

struct dbr_queue {
  std::list<dbr_message> msgs;
  int16_t continueId = 0;  // pending continue (DBOX reset and continue)
  DbrBox *continueBox = nullptr;
  int16_t lostId = 0;      // the pending lost-focus control and its box
  DbrBox *lostBox = nullptr;
  int16_t inactiveLostId = 0;  // focus lost while the main box was inactive
};

struct DbrGlob {
  void *clientKey = nullptr;
  int boxes = 1;
  DBR_GETCURRENTDBRID getCurrentDbrId = nullptr;
  DBR_TOOLTIPREMOVE toolTipRemove = nullptr;
  DBR_DLGMESSAGE dlgMessage = nullptr;
  DBR_KEYCONVERT keyConvert = nullptr;
  DBR_SHORTCUT shortcut = nullptr;
  DBR_GETDATA getData = nullptr;
  DBR_GETINDDATA getIndirectData = nullptr;
  DBR_TABEXIT tabExit = nullptr;
  DBR_TABCREATEBOX tabCreateBox = nullptr;
  DBR_ISSOFTKEY isSoftkey = nullptr;
  DBR_ISPROTKEY isProtkey = nullptr;
  DBR_ISTOPLEVELEVENTDB isToplevelEventDB = nullptr;
  dbr_queue queue;
};

DbrGlob *dbr_glst_exist(void *clientKey);
int dbr_glst_nGlobElems();
DbrGlob *dbr_glst_insertGlob(const DbrInitBlock &b);
int dbr_glst_removeGlob(void *clientKey);
dbr_queue *dbr_glst_getMessageQueue(void *clientKey);

DbrBox *dbr_callback_getCurrentDbrId(void *key);
void dbr_callback_toolTipRemove(void *key);
void dbr_callback_dlgMessage(void *key, int flag);
int dbr_callback_shortcut(void *key, int shift, int ctrl, int alt, int code);
const char *dbr_callback_getData(void *key, DbrBox *box, const char *ref);
const char *dbr_callback_getIndirectData(void *key, DbrBox *box, const char *ref);
void dbr_callback_tabExit(void *key, void *dmi);
int dbr_callback_tabCreateBox(void *key, void *dmi, PM_HWND tab, TLV_ADM *data, const char *name);
int dbr_callback_isSoftkey(void *key);

void dbr_mqpost(DbrBox *box, int16_t ctlId, int kind, intptr_t v1, intptr_t v2);
// A graph request (51 to 55) for a graph control, with its text.
void dbr_mqpostText(DbrBox *box, int16_t ctlId, int kind, const std::string &text);
void dbr_mqdel(dbr_queue *q, std::list<dbr_message>::iterator m);
void dbr_mqrm(dbr_queue *q);
void dbr_mqSkipMessages(DbrBox *box, int16_t ctlId);
void dbr_mq_removeMouseMessages(dbr_queue *q, int16_t ctlId);
void dbr_mq_removeDbMessages(dbr_queue *q, DbrBox *box);

// ---- The box (dbr_dbox) ----------------------------------------------------------

// What the message loop hands to dbr_execute.
struct dbr_curmsg {
  DbrBox *box = nullptr;
  DbrBox *other = nullptr;  // the box of a pending lost-focus control
  int kind = 0;
  int16_t ctlId = 0, ctlId2 = 0;
  intptr_t v1 = 0, v2 = 0;
};

struct dbr_mouseenter {
  PM_HWND hwnd = 0;
  int32_t processed = 0, userInput = 0, delay = 1000;
};

struct DbrBox {
  int32_t state = DBR_S_CREATED, prevState = DBR_S_CREATED;
  int32_t continueFlag = 0;
  PM_HWND hwnd = 0, owner = 0, parent = 0;
  uint8_t type = DBR_STEPBOX;
  PM_HWND current = 0;
  TLV_ADM *data = nullptr, *curr = nullptr;
  int count = 0;
  std::vector<dbr_ctldata> table;
  PM_HWND firstFocus = 0;
  uint8_t *converted = nullptr;  // dbw_win2pm's block (template kind 2)
  std::vector<uint8_t> image;    // the copied resource image (kinds 0 and 1)
  uint8_t *tmpl = nullptr;       // the dialog template inside one of them
  uint32_t tmplLen = 0;
  int tmplKind = 0;
  const SDP_ITEM *pre = nullptr, *post = nullptr, *rcProc = nullptr, *rcAction = nullptr;
  const char *help = nullptr;
  dbr_curmsg cur;
  std::unique_ptr<dbr_font> font;
  std::unique_ptr<dbr_color> background;
  int32_t bgBrush = 0, winBrush = 0, brush3d = 0;
  std::unique_ptr<dbr_mouseenter> tracker;
  FET_TEMPLATE edit{};
  void *clientKey = nullptr;
  OSD_RESFILE *resFile = nullptr;  // the user buttons' resource library, read as data
  std::string resName;
  TLV_ACCE *access = nullptr;
  int32_t ctl3d = 0;
  uint16_t dialNo = 0, mainDialNo = 0;
  void *dmi = nullptr;
  int32_t reject = 0;
  PM_HWND focusAfter = 0;
  int32_t enabled = 0;
  DbwKey *key = nullptr;
  std::unique_ptr<dbr_custom> libs;
  int32_t error = 0;
  PM_HACCEL accel = 0;
  dbr_item *savedDefault = nullptr;
  PM_WNDPROC proc = nullptr;
  bool glob = false;  // counted in its client's record
  bool linked = false;
};

// Process-wide state.
struct dbr_process {
  std::list<DbrBox *> boxes;
  std::list<std::unique_ptr<DbrGlob>> globs;
  bool globList = false;  // the list of client records exists
  // The focus that left every box: its box and window.
  DbrBox *lostBox = nullptr;
  PM_HWND lostWindow = 0;
};
dbr_process &dbr_proc();

DbrBox *dbr_db_getDBox(PM_HWND hwnd);
int dbr_db_nDBoxes(PM_HWND parent);
DbrBox *dbr_db_setDBoxHandle(PM_HWND hwnd);
void dbr_db_link(DbrBox *box);
void dbr_db_unlink(DbrBox *box);

int dbr_dbox_create(DbrBox *box, const char *title);
PM_MR dbr_dbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
DbrBox *dbr_dbox_getCurrentDBox(DbrBox *box);
DbrBox *dbr_dbox_getMainDBox(DbrBox *box);
bool dbr_dbox_isActive(DbrBox *box);
dbr_item *dbr_dbox_getDefaultPush(DbrBox *box);
void dbr_dbox_setOrgDefaultPush(DbrBox *box, dbr_item *item);
int dbr_dbox_changeDefaultPush(DbrBox *box, dbr_item *item, int id);
PM_HWND dbr_dbox_getMnemonicCtrl(PM_HWND boxWindow, int ch);
PM_HWND dbr_dbox_getFirstFocusCtrl(DbrBox *box);
PM_HWND dbr_dbox_getFirstFocusNoTabCtrl(DbrBox *box);
PM_HWND dbr_dbox_getCtrlFromName(DbrBox *box, const char *name);
const char *dbr_dbox_ctrlName(DbrBox *box, PM_HWND control);
void dbr_dbox_initRadioButtonGroups(DbrBox *box);
int dbr_dbox_refresh(DbrBox *box);
int dbr_dbox_initBuffer(DbrBox *box);
// User input (keys, buttons) hides the tool tip and is noted by the
// mouse-enter tracker with the delay 1000; 0 without a box.
int dbr_box_userInput(DbrBox *box);
int dbr_dbox_userInput(PM_HWND boxWindow);
int dbr_dboxProcessVEQKey(DbrBox *box, int keyType, int keyValue);
int dbr_dbox_updateCurrBuf(DbrBox *box, int keyType, int keyValue);
int dbr_dbox_setCurrentCtrlHWnd(DbrBox *box, PM_HWND hwnd);
void dbr_dbox_destroy(DbrBox *box);

// ---- Common control operations (dbr_ctrl) ------------------------------------------

const char *dbr_ctrl_getName(dbr_item *item, int id);
const char *dbr_ctrl_getHelpInfo(dbr_item *item, int id);
int dbr_ctrl_refresh(DbrBox *box, dbr_item *item, int id);
int dbr_ctrl_autoRefresh(dbr_item *item, int id, const char *text);
int dbr_ctrl_reset(DbrBox *box, dbr_item *item, int id);
const SDP_ITEM *dbr_ctrl_procGotfocus(DbrBox *box, dbr_item *item, int id, int *out);
const SDP_ITEM *dbr_ctrl_procLostFocus(DbrBox *box, dbr_item *item, int id, int *out);
const SDP_ITEM *dbr_ctrl_procSelection(dbr_item *item, int id, int *out);
const SDP_ITEM *dbr_ctrl_procSelectionChanged(DbrBox *box, dbr_item *item, int id, int *out);
const SDP_ITEM *dbr_ctrl_procDoubleClick(dbr_item *item, int id, int *out);
// The procedure of a slot that needs no step before it (mouse enter and
// leave, right click, graph and tab events), by its attribute item id.
const SDP_ITEM *dbr_ctrl_procSlot(dbr_item *item, int id, int attribute);
const SDP_ITEM *dbr_ctrl_actionSelect(DbrBox *box, dbr_item *item, int id, int *out);
int dbr_ctrlSetFocus(DbrBox *box, int id);
DbrBox *dbr_ctrl_getDBoxData(PM_HWND control);
dbr_ctldata *dbr_gcdata(DbrBox *box, int index);
int dbr_ctrlGetFocus(PM_HWND boxWindow);
int dbr_ctrl_WMGotFocus(PM_HWND a, PM_HWND b);
int dbr_ctrl_WMLostFocus(PM_HWND a, PM_HWND b);
int dbr_ctrl_wMMouseMove(PM_HWND control);
int dbr_ctrl_wMLeftButtonDownR(PM_HWND control);
int dbr_ctrl_wMMiddleButtonDownR(PM_HWND control);
int dbr_ctrl_wMRightButtonDownR(PM_HWND control);
int dbr_ctrl_userInput(PM_HWND control);
// The text of the buffer's item of that name (any type), null when it is
// missing or holds no text.
const char *dbr_buf_text(TLV_ADM *buffer, const char *name);
// The box's write of a value item: its access procedure is off meanwhile.
TLV_ITEMREF *dbr_tlv_writeItem(DbrBox *box, TLV_ADM *buffer, uint16_t type, const char *name,
                               int32_t length, const void *data);

// ---- Message loop and keys (dbr_loop, dbr_keyh) ------------------------------------

int dbr_message_loop(PM_HWND boxWindow, dbr_curmsg *cur, const int *programmatic);
dbr_mouseenter *dbr_mouseEnter_new();
void dbr_mouseEnter_delete(dbr_mouseenter *m);
int dbr_idbbuf(DbrBox *box);
int dbr_win_wMKeyDown(PM_HWND hwnd, PM_MP *mp1, PM_MP *mp2);
int dbr_win_wMKeyDownConvert(DbrBox *box, PM_MP *mp1, PM_MP *mp2);
int dbr_win_wMKeyDownProcess(DbrBox *box, PM_HWND hwnd);
int dbr_win_wMSysChar(PM_HWND hwnd, PM_MP mp1, PM_MP mp2);
int dbr_winWmSysCommand(DbrBox *box, PM_MP mp1);  // 1 when the box took the command
// The window text in the ANSI code page; "" for an empty or unknown window.
std::string dbr_win_getText(PM_HWND hwnd);
