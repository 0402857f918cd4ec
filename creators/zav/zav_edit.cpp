// The line editor of the Basic Subroutine Creator: moves, new, cut, copy
// and paste of lines, names and comments typed into their fields, the step
// menu, the Basic editor on a subroutine's code, the syntax check and a new
// set (veq/zav.h). Keys it does not handle go back to the application loop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/awi.h"
#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu.h"
#include "veq/wcu_bed.h"
#include "veq/wcu_cust.h"
#include "veq/zav.h"
#include "veq/zav_bed.h"

using namespace zav;

namespace {

// The menu texts: a leading '_' marks an item not available, '~' the
// mnemonic letter, and the two characters backslash and 't' (not a tab)
// stand before the accelerator text, as the runtime's menus read them.
const char *const kEditItems[] = {"edit1", "edit2", "edit3", "edit4", "edit5", "edit6", nullptr};
const char *const kEdit2[] = {"~Insert line\\tCtrl+I", "~Append line", "C~ut line\\tCtrl+D",
                              "~Copy line",          "~Paste line",  "Check ~syntax",     nullptr};
const char *const kEdit1[] = {"_~Insert line\\tCtrl+I", "_~Append line", "_C~ut line\\tCtrl+D",
                              "_~Copy line",          "_~Paste line",  "_Check ~syntax",     nullptr};
const char *const kEdit3[] = {"_~Insert line\\tCtrl+I", "_~Append line", "_C~ut line\\tCtrl+D",
                              "_~Copy line",          "~Paste line",   "_Check ~syntax",     nullptr};
const char *const kEdit5[] = {"~Insert line\\tCtrl+I", "_~Append line", "C~ut line\\tCtrl+D",
                              "~Copy line",          "~Paste line",   "_Check ~syntax",    nullptr};
const char *const kFileItems[] = {"Open", "New", "Save", "Saveas", "Delete", nullptr};
const char *const kFile1[] = {"~Open...", "~New", "~Save", "S~ave as...", "~Delete...", nullptr};
const char *const kFile2[] = {"_~Open...", "_~New", "_~Save", "_S~ave as...", "_~Delete...", nullptr};
const char *const kValItems[] = {"insline", "delline", "putline", "getline", nullptr};
const char *const kVal1[] = {"28/1", "28/2", "28/4", "28/5", nullptr};
const char *const kVal2[] = {"8/22", "8/21", "8/23", "8/24", nullptr};

// The Basic editor of the creators on a line's code: the line's item (its
// compiled code, a graph program) goes to the editor and the editor's code
// comes back into it; code under 9 bytes from the editor removes the item.
// The editor left by its exit counts as cancelled: nothing is taken.
int bedRun(const char *title, int fieldType, void *, int syntax, int16_t *format, void *, TLV_ADM *items,
           const char *itemName) {
  if (items == nullptr || itemName == nullptr || *itemName == '\0' || format == nullptr) return 90;
  std::vector<uint8_t> code;
  uint16_t type = TLV_BYTES;
  if (TLV_ITEMREF *r = tlv_sitem(items, TLV_BYTES, itemName); r != nullptr) {
    type = tlv_typeGet(r->item);
    const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
    if (len > 0) code.assign(r->value, r->value + len);
  }
  int formatNo = *format;
  const int rc = bed_exec(title, syntax, "", fieldType, &formatNo, code);
  if (rc == 3 || rc == 4) return 3;
  if (rc != 0) return rc > 3 ? rc : 51;
  if (code.empty()) {
    tlv_ditem(items, TLV_BYTES, itemName);
  } else if (tlv_witem(items, type, itemName, int32_t(code.size()), code.data()) == nullptr) {
    return 51;
  }
  *format = int16_t(formatNo);
  return 0;
}
ZAV_BED g_bed = bedRun;

int g_skSeq = -1;          // the soft keys' instance, -1 when not shown
int *g_modified = nullptr;  // the loop's modified flag while the editor runs
int g_prevType = 0, g_prevVal = 0;

int keyType() { return m_wpb->bytes[HOI_KEY_TYPE]; }
int keyVal() { return m_wpb->bytes[HOI_KEY_VAL]; }
void setKey(int t, int v) {
  m_wpb->bytes[HOI_KEY_TYPE] = uint8_t(t);
  m_wpb->bytes[HOI_KEY_VAL] = uint8_t(v);
}

int skey(const char *const *values) { return wcu_upd_buf_field(values, kEditItems, "skey", &m_wpb); }
int skeyFile(const char *const *values) { return wcu_upd_buf_field(values, kFileItems, "skey", &m_wpb); }
int dialVals(const char *const *values) {
  for (int i = 0; kValItems[i] != nullptr; ++i) {
    if (int rc = wcu_p_db(kValItems[i], values[i], &m_wpb)) return rc;
  }
  return 0;
}

int showSoftKeys() {
  if (g_skSeq >= 0) return 0;
  koz_put16(m_wpb, HOI_CUR_ROW, 1);
  koz_puts(m_wpb, HOI_SEC, HOI_SEC_SIZE, "SKGMOD");
  if (int rc = call(&m_wpb, 0x3805, 3)) return rc;
  g_skSeq = koz_u16(m_wpb, HOI_SEC_SEQ_NO);
  return 0;
}

int removeSoftKeys() {
  if (g_skSeq < 0) return 0;
  koz_put16(m_wpb, HOI_SEC_SEQ_NO, g_skSeq);
  g_skSeq = -1;
  return call(&m_wpb, 0x3805, 0x100);
}

bool defined(const ZAV_LINE *l) { return code(l) >= 0; }
bool isRoot(const ZAV_LINE *l) { return l == &zav_model->root; }
bool empty() { return zav_model == nullptr || !defined(&zav_model->root); }

int markModified() {
  if (g_modified != nullptr && *g_modified == 0) {
    *g_modified = 1;
    return wcu_p_nb("veqabout", "object_modified", "yes", 2, &m_wpb);
  }
  if (g_modified != nullptr) *g_modified = 1;
  return 0;
}

// Protects field "L1" of the current row (the root's row has none).
int protectL1() {
  const std::string list = names("L1");
  if (int rc = koz_sr(5, 2, &m_wpb, reinterpret_cast<intptr_t>(list.c_str()))) return rc;
  const int rc = call(&m_wpb, 0x0005, 0x1012);
  return rc == 12 ? 0 : rc;
}

int selectCurrent() { return zav_m92_attach(0x800, zav_model->current); }

// Writes "id" and "c" of a line into its row.
int writeNameAndComment(ZAV_LINE *l) {
  const std::string comment = text(l->items, "c");
  AWI_ITEM items[] = {{"id", 1, l->name, 0}, {"c", 1, const_cast<char *>(comment.c_str()), 0}, {nullptr, 0, nullptr, 0}};
  if (awi_putitems(&m_wpb, items) != 0) return 51;
  return call(&m_wpb, 0x0005, 0x1000);
}

// The column after the 'L' of a field name, -1 for another field.
int columnOf(const char *field) {
  if (field == nullptr || field[0] != 'L' || field[1] < '0' || field[1] > '9') return -1;
  const int v = std::atoi(field + 1);
  return v >= 0 && v < ZAV_COLS ? v : -1;
}

std::string cursorField() {
  char f[HOI_CF_ID_SIZE];
  koz_gets(m_wpb, HOI_CF_ID, HOI_CF_ID_SIZE, f);
  return f;
}

int modeOfField(const std::string &f) {
  if (f == "id") return 0x2000;
  if (f == "c") return 0x8000;
  return 0x4000;
}

// Copies the record and the items of one line into another line's own
// buffer; links, row and graph of the target stay.
bool copyRecord(const ZAV_LINE *from, ZAV_LINE *to) {
  to->category = from->category;
  to->level = from->level;
  std::memcpy(to->name, from->name, ZAV_NAME);
  tlv_dall(to->items);
  return tlv_cprepl(from->items, to->items) == 0;
}

// Deletes the current line (not defined) with its row: the next line
// becomes current, the previous one when it was the last.
int dropUndefinedCurrent() {
  ZAV_LINE *l = zav_model->current;
  ZAV_LINE *next = l->next != &zav_model->root ? l->next : l->prev;
  if (int rc = zav_m96_del_line()) return rc;
  zav_model->current = next;
  return 0;
}

// One receive of the line editor.
int inputStep(int mode, int startOverride) {
  ZAV_LINE *cur = zav_model->current;
  std::string cf;
  int start = 0;
  if ((mode & 0x2000) != 0) cf = "id";
  else if ((mode & 0x8000) != 0) cf = "c";
  else if ((mode & 0x0010) != 0) start = 0;
  else if ((mode & 0x0100) != 0) start = 5;
  else {
    char f[16];
    std::snprintf(f, sizeof f, "L%d", cur->level);
    cf = f;
  }
  if (!cf.empty()) {
    koz_puts(m_wpb, HOI_CF_ID, HOI_CF_ID_SIZE, cf.c_str());
    start = 2;
  }
  if (startOverride >= 0) start = startOverride;
  std::string open;
  char lf[16];
  std::snprintf(lf, sizeof lf, "L%d", cur->level);
  if (mode == 0x12) {
  } else if ((mode & 1) != 0) {
    open = std::string("L0") + '\0' + "L1" + '\0' + "c" + '\0';
  } else if ((mode & 2) != 0) {
    open = std::string(lf) + '\0';
  } else {
    open = std::string(lf) + '\0' + "id" + '\0' + "c" + '\0';
  }
  open += '\0';
  if (int rc = koz_sr(5, 2, &m_wpb, reinterpret_cast<intptr_t>(open.data()))) return rc;
  for (;;) {
    koz_put16(m_wpb, HOI_RC, start);
    if (start == 4) setKey(g_prevType, g_prevVal);
    const int rc = call(&m_wpb, 0x0004, 0x1000);
    if (rc > 4) return rc;
    if (rc == 4 && koz_u32(m_wpb, HOI_EXT_RC) == 5) return 4;
    if (rc < 4) {
      g_prevType = keyType();
      g_prevVal = keyVal();
      return 0;
    }
    const int exitNo = koz_s16(m_wpb, HOI_EXIT_NO);
    if (exitNo != 1 && exitNo != 2) return 4;
    char value[WCU_VALUE_ROOM] = "";
    AWI_ITEM items[] = {{"!FID", 1, value, WCU_VALUE_ROOM}, {nullptr, 0, nullptr, 0}};
    awi_getitems(&m_wpb, items, WCU_VALUE_ROOM);
    if (exitNo == 1) {
      std::memset(cur->name, 0, ZAV_NAME);
      std::memcpy(cur->name, value, strnlen(value, 30));
    } else if (tlv_witem(cur->items, TLV_TEXT, "c", int32_t(std::strlen(value) + 1), value) == nullptr) {
      return 51;
    }
    if (int r = markModified()) return r;
    g_prevType = keyType();
    g_prevVal = keyVal();
    if (g_prevType == 8 && g_prevVal == 29) return 0;
    start = g_prevType == 8 && g_prevVal == 27 ? 5 : 4;
  }
}

// A move of the current line: the old one dropped when not defined.
int moveTo(ZAV_LINE *target, int *mode) {
  ZAV_LINE *old = zav_model->current;
  const bool oldDefined = defined(old);
  const std::string f = cursorField();
  if (!oldDefined && !isRoot(old)) {
    if (target == old) target = old->next != &zav_model->root ? old->next : old->prev;
    zav_model->current = old;
    if (int rc = dropUndefinedCurrent()) return rc;
    if (int rc = zav_m90_tidy_up_graph(target)) return rc;
  }
  zav_model->current = target;
  if (int rc = selectCurrent()) return rc;
  int m = modeOfField(f) | (*mode & 1);
  if (defined(target)) {
    m &= ~1;
    if (!oldDefined) {
      if (int rc = skey(kEdit2)) return rc;
      if (int rc = showSoftKeys()) return rc;
    }
  }
  *mode = m;
  return 0;
}

int newSubroutineLine(int where) {
  if (int rc = zav_m21_new_line(where)) return rc;
  if (int rc = markModified()) return rc;
  return zav_m2a_enter_symbol();
}

int headerRefresh(bool start) {
  if (int rc = call(&m_wpb, 0x4007, 0x2803)) return rc;
  if (int rc = call(&m_wpb, 0x0005, 0x4004)) return rc;
  const int rc = call(&m_wpb, 0x0004, 0x4800);
  if (rc == 4 && koz_u32(m_wpb, HOI_EXT_RC) == 5) return 4;
  if (rc > 0) return rc;
  const std::string vn = text(zav_odescr_bid, "vn");
  if (int r = wcu_p_db("vn", vn.c_str(), &m_wpb)) return r;
  if (start) {
    const char *rel = veq_ident(4);
    AWI_ITEM items[] = {{"koz_relid", 1, const_cast<char *>(rel != nullptr ? rel : ""), 0}, {nullptr, 0, nullptr, 0}};
    if (awi_putitems(&m_wpb, items) != 0) return 51;
    if (int r = call(&m_wpb, 0x0005, 0x1000)) return r;
  }
  return 0;
}

int newModelWithRoot() {
  zav_model = zav_m98_init_model();
  if (zav_model == nullptr) return 51;
  return zav_m92_attach(1, &zav_model->root);
}

int editCode() {
  ZAV_LINE *l = zav_model->current;
  if (isRoot(l)) return 0;
  if (int rc = dialVals(kVal2)) return rc;
  if (int rc = skey(kEdit5)) return rc;
  if (int rc = skeyFile(kFile2)) return rc;
  if (int rc = wcu_p_db("MOD_TYPE", "m", &m_wpb)) return rc;
  const std::string prp = text(zav_ttl_bid, "PRPTITLE");
  if (prp.empty()) return 51;
  const std::string title = prp + " " + l->name;
  int16_t format = int16_t(std::atoi(text(zav_odescr_bid, "fr").c_str()));
  const int rc = g_bed(title.c_str(), 5, nullptr, -1, &format, nullptr, l->items, "r");
  if (rc > 3) return rc;
  if (rc < 3) {
    char fr[16];
    std::snprintf(fr, sizeof fr, "%hd", format);
    if (tlv_witem(zav_odescr_bid, TLV_NUMBER, "fr", int32_t(std::strlen(fr) + 1), fr) == nullptr) return 51;
    if (int r = markModified()) return r;
  }
  if (int r = dialVals(kVal1)) return r;
  if (int r = skey(kEdit2)) return r;
  if (int r = skeyFile(kFile1)) return r;
  return wcu_p_db("MOD_TYPE", "M", &m_wpb);
}

}  // namespace

void zav_set_bed(ZAV_BED bed) { g_bed = bed != nullptr ? bed : bedRun; }

extern "C" {

int zav_m21_new_line(int where) {
  if (zav_model == nullptr) return 51;
  ZAV_LINE *cur = zav_model->current;
  ZAV_LINE *l = zav_m9a_init_step();
  if (l == nullptr) return 51;
  ZAV_LINE *after = where == 3 ? cur->prev : cur;
  l->prev = after;
  l->next = after->next;
  after->next->prev = l;
  after->next = l;
  zav_model->current = l;
  ZAV_LINE *above = l->prev;
  std::memcpy(l->graph, above->graph, ZAV_COLS);
  if (above->category == 2) {
    if (above->level >= ZAV_MAX_LEVEL) {
      l->level = above->level;
      if (l->level >= 1) l->graph[l->level - 1] = ' ';
    } else {
      l->level = uint16_t(above->level + 1);
      const int k = above->level - 1;
      if (k >= 0) l->graph[k] = l->graph[k] == 'C' ? '3' : ' ';
    }
  } else {
    l->level = above->level;
    if (l->level >= 1) l->graph[l->level - 1] = ' ';
  }
  for (int i = 0; i < ZAV_COLS; ++i) l->changed[i] = l->graph[i] != ' ';
  l->redisplay = 1;
  if (m_wpb == nullptr) return 0;
  if (int rc = zav_m92_attach(3, l)) return rc;
  return zav_m91_display_line(l);
}

int zav_m28_new_zav_symbol(void) {
  char value[WCU_VALUE_ROOM] = "";
  AWI_ITEM items[] = {{"!FID", 1, value, WCU_VALUE_ROOM}, {nullptr, 0, nullptr, 0}};
  if (awi_getitems(&m_wpb, items, WCU_VALUE_ROOM) != 0) return 51;
  const int col = columnOf(cursorField().c_str());
  if (value[0] == '\0' || col < 0) return 51;
  // Only 'V' defines a line; any other character leaves it without type.
  if (value[0] != 'V') return 0;
  if (int rc = zav_m99_def_step(value[0], col)) return rc;
  if (int rc = zav_m90_tidy_up_graph(zav_model->current)) return rc;
  if (int rc = selectCurrent()) return rc;
  return protectL1();
}

int zav_m2a_enter_symbol(void) {
  AWI_ITEM items[] = {{"!FID", 1, const_cast<char *>("V"), 0}, {nullptr, 0, nullptr, 0}};
  if (awi_putitems(&m_wpb, items) != 0) return 51;
  koz_puts(m_wpb, HOI_CF_ID, HOI_CF_ID_SIZE, "L1");
  return zav_m28_new_zav_symbol();
}

int zav_m24_put_line(void) {
  if (zav_model == nullptr) return 51;
  if (zav_buf_step == nullptr) {
    zav_buf_step = zav_m9a_init_step();
    if (zav_buf_step == nullptr) return 51;
  }
  return copyRecord(zav_model->current, zav_buf_step) ? 0 : 51;
}

int zav_m25_get_ins(void) {
  if (zav_model == nullptr || zav_buf_step == nullptr) return 51;
  ZAV_LINE *cur = zav_model->current;
  ZAV_LINE *l = zav_m9a_init_step();
  if (l == nullptr) return 51;
  if (!copyRecord(zav_buf_step, l)) {
    tlv_close(l->items);
    delete l;
    return 51;
  }
  ZAV_LINE *after = cur->prev;
  l->prev = after;
  l->next = after->next;
  after->next->prev = l;
  after->next = l;
  zav_model->current = l;
  std::memset(l->graph, ' ', ZAV_COLS);
  std::memset(l->changed, 0, ZAV_COLS);
  l->level = after->category == 2 ? uint16_t(std::min(after->level + 1, int(ZAV_MAX_LEVEL))) : after->level;
  l->changed[l->level] = 1;
  l->redisplay = 1;
  if (int rc = zav_m92_attach(3, l)) return rc;
  if (int rc = writeNameAndComment(l)) return rc;
  if (int rc = zav_m90_tidy_up_graph(l)) return rc;
  if (int rc = markModified()) return rc;
  if (int rc = selectCurrent()) return rc;
  return protectL1();
}

int zav_m23_get_curr(void) {
  if (zav_model == nullptr || zav_buf_step == nullptr) return 51;
  ZAV_LINE *cur = zav_model->current;
  const int oldLevel = cur->level;
  if (!copyRecord(zav_buf_step, cur)) return 51;
  const int col = columnOf(cursorField().c_str());
  if (col > 0) {
    cur->level = uint16_t(col);
    cur->graph[col - 1] = '@';
    cur->changed[col - 1] = 1;
    for (int i = col; i < oldLevel && i < ZAV_COLS; ++i) {
      cur->graph[i] = ' ';
      cur->changed[i] = 1;
    }
  } else {
    ZAV_LINE *above = cur->prev;
    cur->level = above->category == 2 ? uint16_t(std::min(above->level + 1, int(ZAV_MAX_LEVEL))) : above->level;
    if (cur->level >= 1) {
      cur->graph[cur->level - 1] = '@';
      cur->changed[cur->level - 1] = 1;
    }
  }
  cur->changed[cur->level] = 1;
  cur->redisplay = 1;
  if (int rc = writeNameAndComment(cur)) return rc;
  if (int rc = zav_m90_tidy_up_graph(cur)) return rc;
  if (int rc = selectCurrent()) return rc;
  return protectL1();
}

int zav_m26_drop_zav_object(void) {
  if (int rc = zav_m94_delete()) return rc;
  if (tlv_witem(zav_odescr_bid, TLV_NUMBER, "vn", 2, "1") == nullptr) return 51;
  if (text(zav_ttl_bid, "MODTITLE").empty()) return 51;
  if (int rc = headerRefresh(false)) return rc;
  return newModelWithRoot();
}

int zav_m22_delete_line(void) {
  if (zav_model == nullptr) return 51;
  ZAV_LINE *cur = zav_model->current;
  if (isRoot(cur)) {
    int answer = 0;
    if (int rc = wcu_message(zav_msg_bid, "WRN03DELG", &answer, dial())) return rc;
    if (answer == 0) return 0;
    if (int rc = zav_m94_delete()) return rc;
    if (g_modified != nullptr) *g_modified = 0;
    if (int rc = wcu_p_nb("veqabout", "object_modified", "no", 2, &m_wpb)) return rc;
    return newModelWithRoot();
  }
  ZAV_LINE *next = cur->next != &zav_model->root ? cur->next : cur->prev;
  if (defined(cur)) {
    if (zav_buf_step != nullptr) {
      tlv_close(zav_buf_step->items);
      delete zav_buf_step;
      zav_buf_step = nullptr;
    }
    if (int rc = selectCurrent()) return rc;
    if (int rc = call(&m_wpb, 0x4008, 0x4000)) return rc;
    cur->prev->next = cur->next;
    cur->next->prev = cur->prev;
    cur->next = cur->prev = cur;
    zav_buf_step = cur;
  } else if (int rc = zav_m96_del_line()) {
    return rc;
  }
  if (int rc = markModified()) return rc;
  zav_model->current = next;
  if (int rc = zav_m90_tidy_up_graph(next)) return rc;
  return selectCurrent();
}

int zav_m29_step_menu(const char *cursorFieldName, uint16_t dialNo, int *) {
  ZAV_LINE *cur = zav_model->current;
  const std::string cf = cursorFieldName != nullptr ? cursorFieldName : "";
  int col = (cf == "id" || cf == "c") ? cur->level : columnOf(cf.c_str());
  if (col < 0) col = cur->level;
  char field[16];
  std::snprintf(field, sizeof field, "L%d", col);
  const std::string mark = names(field);
  if (int rc = zav_m9b_set_disp_attr(mark.c_str(), 0x04000000u, &m_wpb)) return rc;
  KOZ_PB *pb = nullptr;
  if (int rc = koz_sr(1, 0, &pb, 512)) return rc;
  koz_put16(pb, HOI_DIAL_NO, dialNo);
  const std::string title = text(zav_ttl_bid, "STMTITLE");
  if (title.empty()) {
    koz_sr(2, 0, &pb);
    return 51;
  }
  koz_sr(3, 0x80, &pb, reinterpret_cast<intptr_t>(title.c_str()), KOZ_IT_TITLE, 0);
  koz_put16(pb, HOI_SEC_WIDTH, 0);
  koz_put16(pb, HOI_SEC_LEN, 0);
  koz_put16(pb, HOI_CUR_ROW, 1);
  koz_put16(pb, HOI_CUR_COL, 40);
  int rc = call(&pb, 0x8002, 0x2000);
  std::string chosen;
  bool cancelled = false;
  if (rc == 0) {
    koz_puts(pb, HOI_SEC, HOI_SEC_SIZE, "STMENU");
    rc = call(&pb, 0x4007, 0x202);
  }
  while (rc == 0) {
    const int r = call(&pb, 0x0204, 0);
    if (r == 0) {
      char name[HOI_CF_ID_SIZE];
      koz_gets(pb, HOI_CF_ID, HOI_CF_ID_SIZE, name);
      chosen = name;
      while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
      break;
    }
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    if (r == 3 && ((kt == 8 && kv == 15) || (kt == 3 && kv == 24))) {
      cancelled = true;
      break;
    }
    if ((r == 4 && koz_u32(pb, HOI_EXT_RC) == 5) || r > 3) {
      rc = r;
      break;
    }
  }
  const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
  call(&pb, 0x8003, 0x2000);
  if (koz_sr(2, 0, &pb) != 0 && rc == 0) rc = 51;
  if (rc != 0) return rc;
  if (int r = zav_m9b_set_disp_attr(mark.c_str(), 0, &m_wpb)) return r;
  if (!cancelled && !chosen.empty() && chosen[0] == 'V' && col >= 1) {
    if (int r = zav_m99_def_step('V', col)) return r;
    if (int r = markModified()) return r;
    if (int r = zav_m90_tidy_up_graph(cur)) return r;
  }
  if (int r = selectCurrent()) return r;
  if (int r = protectL1()) return r;
  setKey(kt, kv);
  return cancelled ? 3 : 0;
}

int zav_m20_receive(void) {
  int mode = 0;
  ZAV_LINE *cur = zav_model->current;
  if (!defined(cur) && !isRoot(cur)) {
    if (int rc = skey(kEdit3)) return rc;
    mode = 1;
  } else if (empty()) {
    if (int rc = skey(kEdit1)) return rc;
    mode = 0x12;
  } else {
    if (int rc = skey(kEdit2)) return rc;
    if (int rc = showSoftKeys()) return rc;
    mode = 0x4000;
  }
  for (;;) {
    const int rc = inputStep(mode, -1);
    if (rc == 4 && koz_u32(m_wpb, HOI_EXT_RC) == 5) return 4;
    if (rc == 4) {
      if (koz_s16(m_wpb, HOI_EXIT_NO) == 5) {
        if (int r = zav_m28_new_zav_symbol()) return r;
        if (int r = skey(kEdit2)) return r;
        if (int r = showSoftKeys()) return r;
        mode = 0x2000;
      }
      continue;
    }
    if (rc > 4) return rc;
    cur = zav_model->current;
    const int kt = keyType(), kv = keyVal();
    const bool none = empty();
    ZAV_LINE *root = &zav_model->root;
    if (kt == 8 && (kv == 15 || kv == 9)) return removeSoftKeys();
    if (kt == 8 || (kt == 3 && kv != 24 && kv != 50 && kv != 52)) {
      if (none) continue;
      int r = 0;
      switch (kt == 8 ? kv : -1) {
        case 1: r = isRoot(cur) ? 0 : moveTo(cur->prev, &mode); break;
        case 2: r = moveTo(cur->next, &mode); break;
        case 12: r = moveTo(root, &mode); break;
        case 13: r = moveTo(root->prev, &mode); break;
        case 5:
          if (cur->next == root) {
            r = newSubroutineLine(1);
            mode = 0x2000;
          } else {
            r = moveTo(cur->next, &mode);
            mode = 0x4000;
          }
          break;
        case 3:
        case 17: mode = defined(cur) ? 0x4000 : 0x4001; break;
        case 4:
        case 11: mode = defined(cur) ? 0x4000 : 0x4011; break;
        case 10: mode = defined(cur) ? 0x8000 : 0x8001; break;
        case 29:
          if (int x = removeSoftKeys()) return x;
          setKey(28, 26);
          return 0;
        default: break;
      }
      if (r != 0) return r;
      continue;
    }
    if (kt == 3 && kv == 24) {
      if (!defined(cur) && !isRoot(cur)) {
        const std::string f = cursorField();
        if (int r = dropUndefinedCurrent()) return r;
        if (int r = zav_m90_tidy_up_graph(zav_model->current)) return r;
        if (int r = skey(kEdit2)) return r;
        if (int r = showSoftKeys()) return r;
        if (int r = selectCurrent()) return r;
        mode = modeOfField(f);
      }
      continue;
    }
    if (kt == 3 && kv == 50) {
      if (none) continue;
      if (!defined(cur) && !isRoot(cur)) {
        if (int r = zav_m22_delete_line()) return r;
      }
      const uint16_t clicked = koz_u16(m_wpb, HOI_SEC_SEQ_NO);
      const uint16_t row = koz_u16(m_wpb, HOI_CUR_ROW), col = koz_u16(m_wpb, HOI_CUR_COL);
      ZAV_LINE *start = zav_model->current, *l = start;
      do {
        if (l->row == clicked) break;
        l = l->next;
      } while (l != start);
      zav_model->current = l;
      if (int r = selectCurrent()) return r;
      koz_put16(m_wpb, HOI_CUR_ROW, row);
      koz_put16(m_wpb, HOI_CUR_COL, col);
      if (defined(l)) {
        if (int r = skey(kEdit2)) return r;
        if (int r = showSoftKeys()) return r;
      }
      mode = 0x0100;
      continue;
    }
    if (kt == 3 && kv == 52) {
      if (none) continue;
      if (int x = removeSoftKeys()) return x;
      setKey(28, 26);
      return 0;
    }
    if (kt == 28) {
      int r = 0;
      switch (kv) {
        case 1:
          if (isRoot(cur)) {
            mode = 0x4000;
          } else {
            r = newSubroutineLine(3);
            mode = 0x2000;
          }
          break;
        case 2:
          r = zav_m22_delete_line();
          if (r == 0 && empty()) {
            r = removeSoftKeys();
            if (r == 0) r = skey(kEdit1);
            mode = 0x12;
          } else {
            mode = 0x4000;
          }
          break;
        case 3:
          zav_model->current = root->prev;
          r = newSubroutineLine(1);
          mode = 0x2000;
          break;
        case 4:
          if (!isRoot(cur)) r = zav_m24_put_line();
          break;
        case 5:
          if (zav_buf_step == nullptr) {
            int answer = 0;
            r = wcu_message(zav_msg_bid, "ERR13EBUF", &answer, dial());
          } else if (!isRoot(cur)) {
            r = zav_m25_get_ins();
            mode = 0x2000;
          }
          break;
        case 18: mode = 0x8001; break;
        case 33:
          if (defined(cur)) r = removeSoftKeys();
          if (r == 0) r = zav_m26_drop_zav_object();
          if (g_modified != nullptr) *g_modified = 0;
          if (r == 0) {
            zav_m9c_def_model(ZAV_CODE_BLOCK);
            zav_model->root.changed[0] = 1;
            r = skey(kEdit2);
          }
          if (r == 0) r = showSoftKeys();
          if (r == 0) r = zav_m92_attach(0x800, &zav_model->root);
          if (r == 0) r = zav_m91_display_line(&zav_model->root);
          mode = 0x2000;
          break;
        default:
          if (int x = removeSoftKeys()) return x;
          return 0;
      }
      if (r != 0) return r;
      continue;
    }
    if (kt == 29 && kv == 5) {
      if (zav_buf_step == nullptr) {
        int answer = 0;
        if (int r = wcu_message(zav_msg_bid, "ERR13EBUF", &answer, dial())) return r;
      } else {
        if (int r = zav_m23_get_curr()) return r;
        if (int r = skey(kEdit2)) return r;
        if (int r = showSoftKeys()) return r;
        mode = 0x2000;
      }
      continue;
    }
    if (int x = removeSoftKeys()) return x;
    return 0;
  }
}

int zav_s00_main(const char *, int *keyTypeOut, int *keyValueOut, int *modified) {
  if (keyTypeOut == nullptr || keyValueOut == nullptr || modified == nullptr || m_wpb == nullptr) return 90;
  g_modified = modified;
  if (text(zav_ttl_bid, "MODTITLE").empty()) return 51;
  if (int rc = headerRefresh(true)) return rc;
  if (zav_model == nullptr) {
    if (int rc = newModelWithRoot()) return rc;
  }
  if (int rc = dialVals(kVal1)) return rc;
  if (int rc = skey(kEdit2)) return rc;
  if (int rc = skeyFile(kFile1)) return rc;
  for (;;) {
    if (int rc = selectCurrent()) return rc;
    if (int rc = zav_m20_receive()) return rc;
    const int kt = keyType(), kv = keyVal();
    if (kt == 8 && kv == 15) {
      *keyTypeOut = 8;
      *keyValueOut = 15;
      return 0;
    }
    if (kt == 8 && kv == 9) continue;
    if (kt == 28 && kv == 14) {
      int answer = 1;
      if (*modified != 0) {
        if (int rc = wcu_message(zav_msg_bid, "WRN01QUIT", &answer, dial())) return rc;
      }
      if (answer != 0) {
        if (int rc = zav_m26_drop_zav_object()) return rc;
        *modified = 0;
      }
      continue;
    }
    if (kt == 28 && kv == 16) {
      ZAV_LINE *was = zav_model->current;
      int ok = 0;
      if (int rc = zav_s07_syntax(&ok)) return rc;
      if (ok != 0) {
        zav_model->current = was;
        if (int rc = selectCurrent()) return rc;
        int answer = 0;
        if (int rc = wcu_message(zav_msg_bid, "INFO14ICOR", &answer, dial())) return rc;
      }
      continue;
    }
    if (kt == 28 && kv == 26) {
      if (int rc = editCode()) return rc;
      continue;
    }
    if (kt == 28) {
      ZAV_LINE *cur = zav_model->current;
      if (!defined(cur)) {
        if (isRoot(cur)) {
          if (int rc = zav_m94_delete()) return rc;
        } else if (int rc = dropUndefinedCurrent()) {
          return rc;
        }
      }
      *keyTypeOut = kt;
      *keyValueOut = kv;
      return 0;
    }
    if (kt == 29 && kv == 17) {
      const std::string cf = cursorField();
      const int rc = zav_m29_step_menu(cf.c_str(), dial(), modified);
      if (rc == 3 && keyType() == 8 && keyVal() == 15) {
        *keyTypeOut = 8;
        *keyValueOut = 15;
        return 0;
      }
      if (rc > 3) return rc;
      continue;
    }
    *keyTypeOut = kt;
    *keyValueOut = kv;
    return 0;
  }
}

}  // extern "C"
