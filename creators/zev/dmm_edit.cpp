// The model editor: the model screen, the receive loop on the current line
// of the graph, and the keys, menu entries and soft keys turned into
// commands. Commands it does not handle (the file menu) go back to the
// creator's main loop (veq/zev.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/awi.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu.h"
#include "veq/wcu_bed.h"
#include "veq/wcu_cust.h"
#include "veq/bind_tbid.h"
#include "veq/zev.h"

using namespace zev;

namespace zev {
int levelOfField(const char *field);
std::string cursorField();
void finishLine(DMM_STEP *s);
}  // namespace zev

namespace {

const char *const kFileNames[] = {"Open", "New", "Save", "Saveas", nullptr};
const char *const kFileTexts[] = {"~Open...", "~New", "~Save", "S~ave as...", nullptr};
const char *const kEditNames[] = {"edit1", "edit2",  "edit3",  "edit4",  "edit5",  "edit6",  "edit7",
                                  "edit8", "edit9", "edit10", "edit11", "edit12", "edit13", "edit14", nullptr};
const char *const kEditTexts[] = {"~Insert line\\tCtrl+I",
                                  "~Append line",
                                  "C~ut line\\tCtrl+D",
                                  "~Copy line",
                                  "~Paste line",
                                  "Insert ~model",
                                  "App~end model",
                                  "~Next model",
                                  "P~revious model",
                                  "Move s~ymbol right\\tCtrl+R",
                                  "Move symbol ~left\\tCtrl+L",
                                  "M~ove tree right",
                                  "Mo~ve tree left",
                                  "Check ~syntax",
                                  nullptr};
const char *const kKeyNames[] = {"insline", "delline", "putline", "getline", nullptr};

enum class Edit { Enabled, Disabled, NewLine, NewChain, Basic };
enum class Keys { Normal, Basic, NewLine, Defined };

int g_request = 0;
int g_entry = 0;  // line-entry flag

// The Basic editor on one item of a step's buffer.
int realBed(const char *title, int kind, int *formatNo, TLV_ADM *items, const char *itemName) {
  std::vector<uint8_t> code;
  uint16_t type = TLV_BYTES;
  if (TLV_ITEMREF *r = tlv_sitem(items, TLV_BYTES, itemName); r != nullptr) {
    type = tlv_typeGet(r->item);
    const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
    if (len > 0) code.assign(r->value, r->value + len);
  }
  const int rc = bed_exec(title, -1, "", kind, formatNo, code);
  if (rc != 0) return rc;
  if (code.empty()) {
    tlv_ditem(items, TLV_BYTES, itemName);
  } else if (tlv_witem(items, type, itemName, int32_t(code.size()), code.data()) == nullptr) {
    return 51;
  }
  return 0;
}
BED g_bed = realBed;

int keyType() { return zev_pb->bytes[HOI_KEY_TYPE]; }
int keyVal() { return zev_pb->bytes[HOI_KEY_VAL]; }
void setKey(int t, int v) {
  zev_pb->bytes[HOI_KEY_TYPE] = uint8_t(t);
  zev_pb->bytes[HOI_KEY_VAL] = uint8_t(v);
}

DMM_STEP *cur() { return dmm_curr->current; }
bool isUndefined(const DMM_STEP *s) { return s->kind == DMM_UNDEF; }
bool onHead() { return cur() == &dmm_curr->head; }

void upd(const char *const *values, const char *const *names, const char *buf) {
  if (int rc = wcu_upd_buf_field(values, names, buf, &zev_pb)) {
    if (rc == 51) zev_02_close_down(1);
    zev_03_koz_term(0x4805, zev_pb);
  }
}

void fileTable(bool enabled) {
  std::vector<std::string> t;
  std::vector<const char *> v;
  for (int i = 0; kFileTexts[i] != nullptr; ++i) t.push_back(std::string(enabled ? "" : "_") + kFileTexts[i]);
  for (const auto &s : t) v.push_back(s.c_str());
  v.push_back(nullptr);
  upd(v.data(), kFileNames, "skey");
}

void editTable(Edit which) {
  std::vector<std::string> t;
  for (int i = 0; kEditTexts[i] != nullptr; ++i) {
    const std::string name = kEditNames[i];
    bool on = false;
    switch (which) {
      case Edit::Enabled: on = true; break;
      case Edit::Disabled: on = false; break;
      case Edit::NewLine: on = name == "edit3" || name == "edit5"; break;
      case Edit::NewChain: on = name == "edit5"; break;
      case Edit::Basic: on = name == "edit1" || name == "edit3" || name == "edit4" || name == "edit5"; break;
    }
    t.push_back(std::string(on ? "" : "_") + kEditTexts[i]);
  }
  std::vector<const char *> v;
  for (const auto &s : t) v.push_back(s.c_str());
  v.push_back(nullptr);
  upd(v.data(), kEditNames, "skey");
}

void bindings(Keys which) {
  static const char *const kNormal[] = {"28/1", "28/2", "28/4", "28/5", nullptr};
  static const char *const kBasic[] = {"8/22", "8/21", "8/23", "8/24", nullptr};
  static const char *const kNew[] = {"", "8/5", "", "29/5", nullptr};
  static const char *const kDefined[] = {"", "28/2", "", "28/5", nullptr};
  const char *const *v = which == Keys::Normal ? kNormal : which == Keys::Basic ? kBasic : which == Keys::NewLine ? kNew : kDefined;
  upd(v, kKeyNames, "dial");
}

int newLineGroup() {
  switch (dmm_curr->kind) {
    case DMM_LAYOUT: return 9;
    case DMM_RULERS: return 10;
    default: return 4;
  }
}

void dropAllGroups() {
  for (int g = 1; g <= 10; ++g) dmm_drop_softkeys(g);
}

// The state of a new line whose type is not chosen yet.
void newLineState() {
  fileTable(false);
  editTable(Edit::NewLine);
  bindings(Keys::NewLine);
  dmm_show_softkeys(newLineGroup());
  g_request = 1;
}

// The state of a defined line after a new one.
void definedState() {
  fileTable(true);
  editTable(Edit::Enabled);
  bindings(Keys::Defined);
  dmm_show_softkeys(1);
}

int requestOfField(bool keepNew) {
  const std::string f = cursorField();
  int r = f == "id" ? 0x2000 : f == "c" ? 0x8000 : f == "p1" ? 0x1000 : 0x4000;
  if (keepNew) r |= g_request & 1;
  return r;
}

void makeCurrent() { dmm_92_attach(0x800, cur()); }

// An undefined line turned into a comment line.
void toComment(DMM_STEP *s) {
  s->kind = DMM_COMMENT;
  s->level = DMM_COMMENT_LEVEL;
  s->undef = 0;
  dmm_drop_softkeys(newLineGroup());
  definedState();
  dmm_90_tidy_up_graph(s);
  dmm_92_attach(0x800, s);
}

// Deletes the current undefined line; the line below (or above, at the end)
// becomes current.
void dropUndefined() {
  DMM_STEP *s = cur();
  DMM_STEP *next = s->next != &dmm_curr->head ? s->next : s->prev;
  dmm_97_del_line();
  dmm_curr->current = next;
}

// The model screen: the header's "vn" and the release on section "DMOD".
void prepareScreen() {
  if (tlv_sitem(dmm_hdr, TLV_BYTES, "vn") == nullptr) zev_02_close_down(1);
  if (text(zev_ttl, "MODTITLE").empty()) zev_02_close_down(1);
  char file[256] = {}, name[256] = {};
  AWI_ITEM rd[] = {{"koz_filename", 1, file, int(sizeof file)}, {"koz_dmname", 1, name, int(sizeof name)},
                   {nullptr, 0, nullptr, 0}};
  int res = 0;
  if (awi(&res, 8, rd) != 0) zev_03_koz_term(0x804, zev_pb);
  // Names that do not fit their areas are not taken: the old ones stay.
  if (std::strlen(file) < sizeof zev_file) std::snprintf(zev_file, sizeof zev_file, "%s", file);
  if (std::strlen(name) < sizeof zev_objname) std::snprintf(zev_objname, sizeof zev_objname, "%s", name);
  if (char *dot = std::strrchr(file, '.')) *dot = '\0';
  if (awi(&res, 3, modelSection().c_str(), 1, nullptr) != 0) zev_03_koz_term(0x4007, zev_pb);
  zev_pb = awi_pb();
  if (koz_func(5, 0x4004, &zev_pb) != 0 || koz_s16(zev_pb, HOI_RC) != 0) zev_02_close_down(koz_s16(zev_pb, HOI_RC));
  int vn = int(hdrNumber("vn"));
  AWI_ITEM wr[] = {{"vn", 2, &vn, 0}, {"koz_relid", 1, const_cast<char *>(zev_relid), 0}, {nullptr, 0, nullptr, 0}};
  if (awi(&res, 7, wr) != 0) zev_03_koz_term(5, zev_pb);
}

// Guard (28/25), pre- (26), step (27) and post-processing (28) code.
void basicCode(int kv) {
  if (dmm_curr->kind != DMM_DIALOGUE || cur()->kind == DMM_COMMENT || (isUndefined(cur()) && !onHead())) return;
  static const char *const kTitles[] = {"GUPTITLE", "PRPTITLE", "SCPTITLE", "POPTITLE"};
  static const char *const kItems[] = {"g", "p", "s", "q"};
  static const int kKinds[] = {6, 2, 3, 4};
  const int i = kv - 25;
  dmm_set_line_edit_menus(1);
  fileTable(false);
  if (int rc = wcu_p_db("MOD_TYPE", "m", &zev_pb)) zev_02_close_down(rc);
  const int type = typeOf(cur());
  if (i != 2 || type == 7 || type == 8 || type == 9 || type == 22) {
    const std::string t = text(zev_ttl, kTitles[i]);
    if (t.empty()) zev_02_close_down(1);
    const std::string title = t + cur()->name + " ";
    const long fr = hdrNumber("fr");
    int format = fr <= 1 ? 0 : int(fr - 1);
    const int rc = g_bed(title.c_str(), kKinds[i], &format, cur()->attr, kItems[i]);
    if (rc == 4) zev_02_close_down(7);
    if (rc > 4) zev_02_close_down(rc);
    if (rc < 3) {
      static const int kRelease[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 0};
      const int f = format >= 0 && format <= 9 ? format : 9;
      char buf[8];
      std::snprintf(buf, sizeof buf, "%hd", int16_t(kRelease[f]));
      if (tlv_witem(dmm_hdr, TLV_NUMBER, "fr", 0, buf) == nullptr) zev_02_close_down(1);
      markModified();
      if (zev_guidance != 0) {
        makeCurrent();
        dmm_2e_indicate_basic(1, cur());
      }
    }
  }
  dmm_set_line_edit_menus(0);
  fileTable(true);
  if (int rc = wcu_p_db("MOD_TYPE", "M", &zev_pb)) zev_02_close_down(rc);
}

// The attribute dialogue of the current step (28/12 mode 1, 28/13 mode 2).
void attributes(int kv, const char *path) {
  DMM_STEP *s = cur();
  const int type = typeOf(s);
  if (type < 0 || dmm_types[type].section == nullptr) {
    message("ERR29NATT");
    return;
  }
  char field[16];
  std::snprintf(field, sizeof field, "L%d", s->level < DMM_COLS ? s->level : DMM_MAX_LEVEL);
  const std::string list = std::string(field) + '\0' + '\0';
  dmm_9c_set_disp_attr(list.c_str(), 0x4000000u, &zev_pb);
  editTable(Edit::Disabled);
  fileTable(false);
  const DMA_RESULT r = dma_main(kv == 12 ? 1 : 2, path, s->attr, &s->undef);
  if (r.rc != 0) zev_02_close_down(r.rc);
  editTable(Edit::Enabled);
  fileTable(true);
  if (r.keyType == 8 && r.keyValue == 15) zev_02_close_down(0);
  makeCurrent();
  dmm_9c_set_disp_attr(list.c_str(), 0, &zev_pb);
}

void keyType8(int kv) {
  DMM_STEP *s = cur();
  switch (kv) {
    case 1:
    case 2:
    case 12:
    case 13: {
      const bool wasUndefined = isUndefined(s) && !onHead();
      g_request = requestOfField(true);
      dmm_move_cursor(kv, g_request);
      if (wasUndefined && !isUndefined(cur())) {
        dmm_drop_softkeys(newLineGroup());
        definedState();
      }
      break;
    }
    case 3:
    case 17: g_request = isUndefined(s) ? 0x4001 : 0x4000; break;
    case 4:
    case 11: g_request = isUndefined(s) ? 0x4011 : 0x4000; break;
    case 5:
      if (g_entry != 0 && !isUndefined(s)) {
        if (s->kind == DMM_COMMENT) dmm_90_tidy_up_graph(s);
        dmm_drop_softkeys(1);
        dmm_21_new_line(1);
        newLineState();
      } else if (g_entry != 0) {
        g_request = requestOfField(false);
        dropUndefined();
        makeCurrent();
        definedState();
        g_entry = 0;
      } else if (s->next == &dmm_curr->head) {
        dmm_drop_softkeys(1);
        dmm_21_new_line(1);
        newLineState();
        g_entry = 1;
        markModified();
      } else {
        dmm_curr->current = s->next;
        g_request = cur()->kind == DMM_COMMENT ? 0x8000 : 0x4000;
      }
      break;
    case 10: g_request = isUndefined(s) ? 0x8001 : 0x8000; break;
    default: break;
  }
  if ((kv == 1 || kv == 2 || kv == 12 || kv == 13) && !isUndefined(cur())) {
    g_request &= ~1;
    g_entry = 0;
  }
}

// Keys of type 28 handled here; false when the key goes to the caller.
bool keyType28(int kv) {
  DMM_STEP *s = cur();
  switch (kv) {
    case 1:
      if (onHead()) {
        g_request = 0x4000;
      } else {
        dmm_drop_softkeys(1);
        dmm_21_new_line(3);
        newLineState();
        g_entry = 1;
      }
      markModified();
      return true;
    case 2:
      g_request = requestOfField(false);
      dmm_22_delete_line();
      if (dmm_first->next == dmm_first && dmm_first->kind == DMM_NOKIND) {
        dmm_drop_softkeys(1);
        editTable(Edit::Disabled);
        g_request = 0x12;
      } else {
        g_request = cur()->kind == DMM_COMMENT ? 0x8000 : 0x4000;
      }
      g_entry = 0;
      return true;
    case 3:
      dmm_curr->current = dmm_curr->head.prev;
      dmm_drop_softkeys(1);
      dmm_21_new_line(1);
      newLineState();
      g_entry = 1;
      markModified();
      return true;
    case 4:
      if (!(onHead() && dmm_curr->kind != DMM_DIALOGUE)) dmm_24_put_line();
      return true;
    case 5: {
      const int slot = clipSlot(dmm_curr->kind);
      if (slot < 0 || dmm_clip[slot] == nullptr) {
        message("ERR13EBUF");
        return true;
      }
      if (!onHead()) {
        dmm_25_get_ins();
        g_request = cur()->kind == DMM_COMMENT ? 0x8000 : 0x2000;
        g_entry = 0;
      }
      markModified();
      return true;
    }
    case 6:
    case 7:
      if (s->kind == DMM_COMMENT) {
        g_request = 0x8000;
        return true;
      }
      if (!onHead() && !(kv == 6 && s->level >= DMM_MAX_LEVEL) && !(kv == 7 && s->level <= 1)) {
        dmm_26_mv_symbol(kv);
        markModified();
      }
      g_request = 0x4000;
      return true;
    case 8:
    case 9:
      if (s->kind == DMM_COMMENT) {
        g_request = 0x8000;
        return true;
      }
      if (!onHead()) {
        dmm_27_mv_tree(kv);
        markModified();
        g_entry = 0;
      }
      g_request = 0x4000;
      return true;
    case 10:
    case 11:
      g_request = requestOfField(false);
      if (kv == 10 && dmm_curr->next != dmm_first) dmm_curr = dmm_curr->next;
      if (kv == 11 && dmm_curr != dmm_first) dmm_curr = dmm_curr->prev;
      dmm_curr->current = &dmm_curr->head;
      g_entry = 0;
      return true;
    case 12:
    case 13:
    case 25:
    case 26:
    case 27:
    case 28:
      if (s->kind == DMM_COMMENT) return true;
      dmm_drop_softkeys(1);
      return false;
    case 14:
      if (zev_modified != 0 && message("WRN01QUIT") != 1) return true;
      dmm_drop_softkeys(1);
      dmm_29_drop_object();
      editTable(Edit::Disabled);
      g_request = 0x12;
      g_entry = 1;
      return true;
    case 15:
    case 19:
      editTable(Edit::NewChain);
      dmm_drop_softkeys(1);
      dmm_2a_new_graph(kv);
      g_request = 0x12;
      g_entry = 1;
      return true;
    case 16: {
      DMM_CHAIN *wasChain = dmm_curr;
      DMM_STEP *wasLine = s;
      int ok = 0;
      if (int rc = dmm_30_syntax(&ok)) zev_02_close_down(rc);
      if (ok != 0) {
        dmm_curr = wasChain;
        dmm_curr->current = wasLine;
        makeCurrent();
        message("INFO14ICOR");
      } else {
        g_entry = 0;
      }
      g_request = 0x4000;
      return true;
    }
    case 18: g_request = 0x8001; return true;
    case 31:
    case 32:
    case 33:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: {
      static const int kKinds[] = {0, 12, 15};
      const int kind = kKinds[kv <= 33 ? kv - 31 : kv <= 37 ? kv - 35 : kv - 38];
      if (kv <= 33) {
        if (!(onHead() && dmm_curr->kind == DMM_NOKIND)) {
          dmm_29_drop_object();
          editTable(Edit::Disabled);
          g_entry = 1;
          dmm_drop_softkeys(1);
        }
      } else {
        dmm_2a_new_graph(kv <= 37 ? 15 : 19);
      }
      dmm_9e_def_model(kind);
      fileTable(true);
      editTable(Edit::Enabled);
      dmm_show_softkeys(1);
      dmm_92_attach(0x800, &dmm_curr->head);
      dmm_91_display_line(&dmm_curr->head);
      if (kv <= 33) {
        zev_modified = 0;
        if (int rc = wcu_p_nb("veqabout", "object_modified", "no", 2, &zev_pb)) zev_02_close_down(rc);
      } else {
        markModified();
      }
      g_request = 0x2000;
      if (zev_guidance != 0 && kind == DMM_DIALOGUE) dmm_2e_indicate_basic(1, &dmm_curr->head);
      return true;
    }
    default: dropAllGroups(); return false;
  }
}

}  // namespace

namespace zev {
void set_bed(BED bed) { g_bed = bed != nullptr ? bed : realBed; }
}  // namespace zev

extern "C" {

void dmm_set_line_edit_menus(int basic) {
  bindings(basic == 1 ? Keys::Basic : Keys::Normal);
  editTable(basic == 1 ? Edit::Basic : basic == 2 ? Edit::Disabled : Edit::Enabled);
}

void dmm_take_step_name(void) {
  char value[256] = {};
  const std::string fid = std::string("!FID") + '\0' + '\0';
  koz_sr(8, 0, &zev_pb, reinterpret_cast<intptr_t>(fid.data()), 0, reinterpret_cast<intptr_t>(value), 2,
         int(sizeof value), 0);
  value[DMM_NAME - 1] = '\0';
  DMM_STEP *s = cur();
  const int type = typeOf(s);
  if (value[0] != '\0' && type >= 0) {
    TLV_ITEMREF *d = tlv_sitem(s->attr, TLV_BYTES, "d");
    TLV_ADM *dl = tlv_low(s->attr, tlv_typeGet(d->item), "d", nullptr);
    if (dl == nullptr) zev_02_close_down(1);
    const unsigned char c0 = static_cast<unsigned char>(value[0]);
    const bool letter = (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || c0 >= 0xC0;
    // The attribute may follow the name while it is unset or still equal
    // to the old name.
    auto follows = [&](const char *item) {
      const std::string v = text(dl, item);
      return v.empty() || v == s->name;
    };
    bool ok = true;
    if ((type == 7 || type == 6 || type == 24 || type == 19) && (letter || c0 == '%') && follows("ob")) {
      const std::string v(value, strnlen(value, c0 == '%' ? 30 : 32));
      ok = tlv_witem(dl, TLV_TEXT, "ob", int32_t(v.size() + 1), v.c_str()) != nullptr;
      s->undef = 0;
    } else if (type == 17 && follows("dn1")) {
      const std::string v(value, strnlen(value, 12));
      ok = tlv_witem(dl, TLV_TEXT, "dn1", int32_t(v.size() + 1), v.c_str()) != nullptr;
      s->undef = 0;
    } else if (type == 10) {
      const std::string ex = text(dl, "ex");
      if ((tlv_sitem(dl, TLV_BYTES, "ex") == nullptr || ex == "ex") && follows("pn")) {
        ok = tlv_witem(dl, TLV_TEXT, "pn", 0, value) != nullptr;
      }
    }
    if (tlv_lcl(dl) < 0 || !ok) zev_02_close_down(1);
  }
  std::snprintf(s->name, sizeof s->name, "%s", value);
}

void dmm_take_comment(int kt, int kv) {
  char value[256] = {};
  const std::string fid = std::string("!FID") + '\0' + '\0';
  koz_sr(8, 0, &zev_pb, reinterpret_cast<intptr_t>(fid.data()), 0, reinterpret_cast<intptr_t>(value), 2,
         int(sizeof value), 0);
  DMM_STEP *s = cur();
  if (tlv_witem(s->attr, TLV_TEXT, "c", 0, value) == nullptr) zev_02_close_down(1);
  const bool kept = (kt == 8 && (kv == 4 || kv == 11 || kv == 3 || kv == 10 || kv == 17 || kv == 27)) ||
                    (kt == 28 && kv == 18);
  if (isUndefined(s) && !onHead() && value[0] != '\0' && !kept) toComment(s);
}

int dmm_receive_line(int request) {
  DMM_STEP *s = cur();
  char letter[16];
  std::snprintf(letter, sizeof letter, "L%d", s->level < DMM_COLS ? s->level : DMM_MAX_LEVEL);
  const char *start = letter;
  int preset = 2;
  if ((request & 0x2000) != 0) start = "id";
  else if ((request & 0x8000) != 0) start = "c";
  else if ((request & 0x1000) != 0) start = "p1";
  else if ((request & 0x0010) != 0) start = nullptr, preset = 0;
  else if ((request & 0x0100) != 0) start = nullptr, preset = 5;
  if (start != nullptr) koz_puts(zev_pb, HOI_CF_ID, HOI_CF_ID_SIZE, start);
  for (;;) {
    if (s->kind == DMM_COMMENT) {
      dmm_set_input_fields("c", nullptr);
    } else if ((request & 1) != 0) {
      dmm_set_input_fields("L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "c", nullptr);
    } else if ((request & 2) != 0) {
      dmm_set_input_fields(letter, nullptr);
    } else if (zev_guidance != 0 && dmm_curr->kind == DMM_DIALOGUE) {
      dmm_set_input_fields(letter, "p1", "p2", "p3", "p4", "id", "c", nullptr);
    } else {
      dmm_set_input_fields(letter, "id", "c", nullptr);
    }
    koz_put16(zev_pb, HOI_RC, preset);
    koz_func(4, 0x1000, &zev_pb);
    const int rc = koz_s16(zev_pb, HOI_RC);
    if (rc > 4) zev_03_koz_term(4, zev_pb);
    if (rc < 4) return rc;
    if (int32_t(koz_u32(zev_pb, HOI_EXT_RC)) == 5) zev_02_close_down(7);
    const int kt = keyType(), kv = keyVal();
    const int exitNo = koz_u16(zev_pb, HOI_EXIT_NO);
    if (exitNo == 1) dmm_take_step_name();
    else if (exitNo == 2) dmm_take_comment(kt, kv);
    else return 4;
    markModified();
    if (kt == 8 && kv == 29) return 0;
    preset = kt == 8 && kv == 27 ? 5 : 4;
    setKey(kt, kv);
    s = cur();
  }
}

void dmm_move_cursor(int kv, int request) {
  DMM_CHAIN *c = dmm_curr;
  DMM_STEP *s = cur();
  DMM_STEP *head = &c->head;
  const bool skip = (request & 0x8000) == 0;
  const bool undefinedHead = s == head && c->kind == DMM_NOKIND;
  const bool leftUndefined = isUndefined(s) && s != head;
  auto lastOf = [&](DMM_CHAIN *ch) {
    DMM_STEP *l = ch->head.prev;
    while (skip && l != &ch->head && l->kind == DMM_COMMENT) l = l->prev;
    return l;
  };
  DMM_CHAIN *toChain = c;
  DMM_STEP *to = s;
  switch (kv) {
    case 1:
      if (s == head) {
        if (c != dmm_first && !undefinedHead) toChain = c->prev, to = lastOf(c->prev);
      } else {
        to = s->prev;
        while (skip && to != head && to->kind == DMM_COMMENT) to = to->prev;
      }
      break;
    case 2:
      if (s == head->prev || (s == head && head->next == head)) {
        if (c->next != dmm_first && !undefinedHead) toChain = c->next, to = &c->next->head;
        else if (leftUndefined) to = s->prev;
      } else {
        to = s->next;
        while (skip && to != head && to->kind == DMM_COMMENT) to = to->next;
        if (to == head) {
          if (c->next != dmm_first) toChain = c->next, to = &c->next->head;
          else to = leftUndefined ? s->prev : s;
        }
      }
      break;
    case 12:
      if (s == head) {
        if (c != dmm_first && !undefinedHead) toChain = dmm_first, to = &dmm_first->head;
      } else {
        to = head;
      }
      break;
    case 13:
      if (s == lastOf(c) || s == head->prev) {
        if (c->next != dmm_first && !undefinedHead) toChain = dmm_first->prev, to = lastOf(dmm_first->prev);
      } else {
        to = lastOf(c);
        if (to == s) toChain = dmm_first->prev, to = lastOf(dmm_first->prev);
      }
      break;
    default: return;
  }
  if (to == s && toChain == c) return;
  if (leftUndefined) {
    c->current = s;
    dmm_97_del_line();
    c->current = to != s ? to : head;
  } else if (s->kind == DMM_COMMENT) {
    dmm_90_tidy_up_graph(s);
  }
  dmm_curr = toChain;
  dmm_curr->current = to;
}

void dmm_select_line(void) {
  const int16_t seq = koz_s16(zev_pb, HOI_SEC_SEQ_NO);
  DMM_CHAIN *c = dmm_first;
  do {
    DMM_STEP *l = &c->head;
    do {
      if (l->disp == seq) {
        DMM_STEP *s = cur();
        if (isUndefined(s) && s != &dmm_curr->head && s != l) dmm_97_del_line();
        dmm_curr = c;
        c->current = l;
        return;
      }
      l = l->next;
    } while (l != &c->head);
    c = c->next;
  } while (c != dmm_first);
}

void dmm_20_receive(void) {
  DMM_STEP *s = cur();
  if (isUndefined(s) && !onHead()) {
    newLineState();
  } else if (onHead() && dmm_curr->kind == DMM_NOKIND) {
    if (dmm_first->next == dmm_first) editTable(Edit::Disabled);
    g_request = 0x12;
  } else {
    fileTable(true);
    editTable(Edit::Enabled);
    dmm_show_softkeys(1);
    g_request = 0x4000;
  }
  for (;;) {
    const int rc = dmm_receive_line(g_request);
    s = cur();
    int kt = keyType(), kv = keyVal();
    if (rc == 4 && koz_u16(zev_pb, HOI_EXIT_NO) == 5) {
      dmm_2c_new_symbol();
      if (!isUndefined(cur())) {
        dmm_drop_softkeys(newLineGroup());
        fileTable(true);
        editTable(Edit::Enabled);
        bindings(Keys::Defined);
        dmm_show_softkeys(1);
        g_request = 0x2000;
      }
      continue;
    }
    if (isUndefined(s) && !onHead() && !text(s->attr, "c").empty() &&
        !((kt == 8 && (kv == 4 || kv == 11 || kv == 9)) || (kt == 29 && (kv == 5 || kv == 17)) ||
          (kt == 28 && kv == 18))) {
      toComment(s);
    }
    if (s->kind == DMM_COMMENT) g_request &= ~1;
    switch (kt) {
      case 8:
        if (g_request == 0x12 && kv != 9 && kv != 15 && kv != 29) continue;
        if (kv == 9 || kv == 15) {
          dropAllGroups();
          return;
        }
        if (kv == 29) {
          if (isUndefined(s)) continue;
          if (s->kind == DMM_COMMENT) {
            setKey(28, 29);
            return;
          }
          dmm_drop_softkeys(1);
          const std::string f = cursorField();
          if (f.size() == 2 && f[0] == 'p' && f[1] >= '1' && f[1] <= '4') setKey(28, 25 + (f[1] - '1'));
          else setKey(28, 13);
          return;
        }
        keyType8(kv);
        break;
      case 28:
        if (!keyType28(kv)) return;
        break;
      case 29:
        if (kv == 17) {
          dmm_drop_softkeys(newLineGroup());
          if (dmm_2b_step_menu() != 0 && !isUndefined(cur())) {
            definedState();
            g_request = 0x2000;
          } else {
            newLineState();
          }
        } else if (kv == 5) {
          const int slot = clipSlot(dmm_curr->kind);
          if (slot < 0 || dmm_clip[slot] == nullptr) {
            message("ERR13EBUF");
          } else {
            dmm_23_get_curr();
            definedState();
            dmm_drop_softkeys(newLineGroup());
            g_request = cur()->kind == DMM_COMMENT ? 0x8000 : 0x2000;
          }
        } else {
          dropAllGroups();
          return;
        }
        break;
      case 3:
        if (kv == 24) {
          if (!isUndefined(s) && !(onHead() && dmm_curr->kind == DMM_NOKIND)) break;
          if (onHead()) {
            if (dmm_first->next == dmm_first) break;
            g_request = requestOfField(false);
            DMM_CHAIN *c = dmm_curr;
            const bool wasFirst = c == dmm_first;
            DMM_CHAIN *other = wasFirst ? c->next : c->prev;
            dmm_95_del_graph();
            dmm_curr = other;
            other->current = &other->head;
          } else {
            g_request = requestOfField(false);
            dropUndefined();
            dmm_drop_softkeys(newLineGroup());
          }
          definedState();
          g_entry = 0;
        } else if (kv == 50) {
          if (g_request == 0x12) break;
          const bool wasUndefined = isUndefined(s) && !onHead();
          g_request = 0x0100;
          dmm_select_line();
          if (wasUndefined && !isUndefined(cur())) {
            dmm_drop_softkeys(newLineGroup());
            definedState();
          }
          if (!isUndefined(cur())) g_entry = 0;
        } else if (kv == 52) {
          // As 8/29, but ignored on a line without type as 8/29 is.
          if (g_request == 0x12 || s->kind == DMM_COMMENT || isUndefined(s)) break;
          dmm_drop_softkeys(1);
          const std::string f = cursorField();
          if (f.size() == 2 && f[0] == 'p' && f[1] >= '1' && f[1] <= '4') setKey(28, 25 + (f[1] - '1'));
          else setKey(28, 13);
          return;
        }
        break;
      default: dropAllGroups(); return;
    }
    makeCurrent();
  }
}

int dmm_00_main(const char *path) {
  if (zev_loaded != nullptr) {
    if (dmm_first != nullptr) dmm_98_del_object();
    dmm_50_unpack();
    prepareScreen();
    dmm_96_display_chain();
    zev_modified = 0;
  } else if (dmm_first != nullptr) {
    prepareScreen();
  } else {
    dmm_first = dmm_curr = dmm_99_init_model();
    zev_modified = 0;
    prepareScreen();
    dmm_92_attach(1, &dmm_curr->head);
  }
  dmm_set_line_edit_menus(0);
  fileTable(true);
  for (;;) {
    makeCurrent();
    dmm_20_receive();
    const int kt = keyType(), kv = keyVal();
    if (kt == 8) {
      if (kv == 15) zev_02_close_down(0);
      if (kv == 9) continue;
      return 0;
    }
    if (kt == 28 && (kv == 12 || kv == 13)) {
      attributes(kv, path);
      continue;
    }
    if (kt == 28 && kv >= 25 && kv <= 28) {
      basicCode(kv);
      continue;
    }
    return 0;
  }
}

}  // extern "C"
