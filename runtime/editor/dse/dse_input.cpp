// Data section editor: display, receive and send, the input cycle, the
// field read, the end of field and the key actions (veq/dse.h).
//
// Pre-field, post-field and duplicate code run through dse_basic
// (dse_basic.cpp); their end state decides how the field goes on: err and
// warn show their message, a Basic error stops input (14 before the field,
// 98 after it, the error in ext_rc), exit sets the exit number, stop with
// data jumps to the field it names (empty: the current one), stop #n to
// field n, and a key set by the code ends the field with that key.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/mlh.h"
#include "veq/mlh_msg.h"
#include "veq/slh.h"
#include "veq/stk_veq.h"
#include "veq/tlv_levl.h"
#include "veq/vth.h"
#include "veq/vth_bcr.h"
#include "veq/vth_key.h"

namespace {

constexpr uint32_t kInputHead = 42, kInputEntry = 24;
constexpr uint16_t kHandOut = 0xD401, kInputNameList = 0xC402;
constexpr int kAuto = 0;  // status-line switch _auto
constexpr int kGuid = 1;  // status-line switch _guid

uint32_t inputRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

DSE_SR *inputRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }
uint32_t entryOf(int no) { return kInputHead + static_cast<uint32_t>(no - 1) * kInputEntry; }

// The input state of one receive (the parts of the editor state the cycle
// works on).
struct Cycle {
  int op = 0;
  int stop = 0;
  int leave = 0;
  int pass = 0;
  int msgKind = 0;  // 1 error, 2 warning
  std::string msgText;
  uint32_t msgAttr = 0;
  int exitKey = 0;
  int firstKey = 0;
  int target = 0;
  int targetSrc = 0;
  int keydir = 1;
  int canType = 0;
  int minus = 0;
  int forcePost = 0;
  int redraw = 0;
  int vertPending = 0;
  int mode = 0;     // receive mode
  int autoSaved = -1;
  uint8_t ktype = 8, kval = 3;
  uint32_t frecFlags = 0;  // flags of the last field read
  int rc = 0;
  uint32_t sub = 0;
  int autoDup = 0;   // the duplicate key was given to this field at once (_auto)
  int fieldKeys = 0; // the field's soft keys were installed for this read
  int armed = 0;     // the card reader was armed for this field
  int fillOpt = 0;   // VEQ_OPT holds '.': a fill run behind the value being read
  int fillLen = 0, fillCol = 0;
  int guidShown = 0; // a field's guidance text is on the message line
  int keysRead = 0;  // the current field's turn read a key
  std::vector<char> data;  // the edit buffer
};
Cycle g;

// ---- Parameter block, "curr" ---------------------------------------------------------

KOZ_PB *pb() { return dse_cur->pb; }
void putRc(int rc) {
  g.rc = rc;
  if (pb() != nullptr) hoi_pbput32(pb(), HOI_RC, static_cast<uint32_t>(rc));
}
void putKey(uint8_t type, uint8_t value) {
  if (pb() == nullptr) return;
  pb()->bytes[HOI_KEY_TYPE] = type;
  pb()->bytes[HOI_KEY_VAL] = value;
}
void inputCurrItem(uint16_t type, const char *name, const std::string &value) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  tlv_witem(root->curr, type, name, static_cast<int32_t>(value.size() + 1), value.c_str());
}
void setKeydir(int dir) {
  g.keydir = dir;
  inputCurrItem(TLV_NUMBER | 21, "!keydir", dir > 0 ? "+1" : dir < 0 ? "-1" : "+0");
}

// ---- The current field ----------------------------------------------------------------

SSM_SD *sect() { return dse_cur->sect; }
DSE_IX *ix() { return &dse_cur->index; }
DSE_IE *curEntry() {
  DSE_IE *e = nullptr;
  dse_xstat(ix(), ix()->cur, &e);
  return e;
}
int curField() {
  const DSE_IE *e = curEntry();
  return e != nullptr ? e->field : 0;
}
uint32_t curFd() { return entryOf(curField()); }
const uint8_t *obj() { return inputRecord(sect())->obj; }
const uint8_t *curFa() {
  uint8_t *tab = dse_refa();
  return tab != nullptr && curField() > 0 ? tab + 4 + (curField() - 1) * kInputEntry : nullptr;
}
const char *curName() { return reinterpret_cast<const char *>(obj() + inputRd16(obj(), curFd())); }
bool curNumeric() { return (obj()[curFd() + 8] & 3) == 0; }
uint16_t curType() { return curNumeric() ? TLV_NUMBER : TLV_TEXT; }
const TLV_ITEMREF *curValue() { return tlv_sitem(dse_cur->values, curType(), curName()); }
int entryKind() { return static_cast<int>(inputRd16(obj(), curFd() + 10) >> 4 & 3); }
int decimals() { return static_cast<int>(inputRd16(obj(), curFd() + 10) & 0x0F); }
int origin() {
  const uint8_t *fa = curFa();
  return fa != nullptr ? int{fa[DSE_FA_ORIGIN]} : int{DSE_O_NOKB};
}
bool takesInput(SSM_SD *sd) { return sd != nullptr && (sd->sd_flags2 & SSM_SDF2_NOINPUT) == 0; }
bool leaveAtEnd() { return (obj()[10] & 1) != 0 || (g.sub & 0x40000000u) != 0; }
bool leaveAtTop() { return (g.sub & 0x02000000u) != 0; }

// The separator typed into numeric fields.
char sepChar() {
  const bool dot = (inputRecord(sect())->flags & DSE_SRF_DOT) != 0;
  if (dse_cur->decsep_rule == 0) return fet_decsep() == ',' ? ',' : '.';
  return dot ? '.' : ',';
}

std::string inputValueText(const TLV_ITEMREF *r) {
  if (r == nullptr) return "";
  const uint32_t len = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
  const char *p = reinterpret_cast<const char *>(r->value);
  return std::string(p, strnlen(p, len));
}

// ---- Edit buffer ----------------------------------------------------------------------

std::string editText() { return std::string(g.data.data(), strnlen(g.data.data(), g.data.size())); }
// Writes text into the edit buffer, cut to the buffer ("ds3" bytes): a
// value longer than the buffer is read and shown cut, never written past it.
void setEdit(const std::string &text) {
  std::fill(g.data.begin(), g.data.end(), 0);
  const size_t n = std::min(text.size(), g.data.size() - 1);
  std::memcpy(g.data.data(), text.data(), n);
}

// Loads the edit buffer from the stored value: the text of a text field;
// a numeric value without its sign and with the typed separator (decimal
// entry "no": the digits alone). Answers whether the value is negative.
int rebuf() {
  const TLV_ITEMREF *r = curValue();
  std::string v = (r != nullptr && (r->item[1] & DSE_V_EMPTY) == 0) ? inputValueText(r) : "";
  if (!curNumeric()) {
    setEdit(v);
    return 0;
  }
  int minus = 0;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    minus = v[0] == '-';
    v.erase(0, 1);
  }
  if (entryKind() == 1) {
    std::string digits;
    for (char c : v)
      if (c >= '0' && c <= '9') digits.push_back(c);
    const size_t nz = digits.find_first_not_of('0');
    v = nz == std::string::npos ? "" : digits.substr(nz);
  } else {
    for (char &c : v)
      if (c == '.') c = sepChar();
  }
  setEdit(v);
  return minus;
}

// ---- Screen -----------------------------------------------------------------------------

VTH_LS *lwinOf(const SSM_SD *sd) {
  return sd != nullptr && sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->lwin : nullptr;
}

// The window line of a section row, -1 when it is out of view.
int lineOf(SSM_SD *sd, int row) {
  VTH_LS *ls = lwinOf(sd);
  if (ls == nullptr || row < 0 || row >= sd->rows) return -1;
  const int line = ssm_vtr(0, nullptr, nullptr, sd, row);
  return line < 0 ? -1 : line + (ls == vth_prls() ? vth_guir() : 0);
}

// The values of a section: the values buffer for the section in hand, else
// its stored copy opened for the call.
struct SectionValues {
  TLV_ADM *values = nullptr;
  const uint8_t *tab = nullptr;
  uint32_t tabLen = 0;
  TLV_ADM *opened = nullptr;
  explicit SectionValues(SSM_SD *sd) {
    DSE_SR *sr = inputRecord(sd);
    if (sr == nullptr) return;
    if (sd == dse_cur->sect && (sr->flags & DSE_SRF_INHAND) != 0) {
      values = dse_cur->values;
    } else if (sr->saved != nullptr && sr->saved_len > 0) {
      opened = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
      values = opened;
    }
    if (values == nullptr) return;
    if (const TLV_ITEMREF *r = tlv_sitem(values, DSE_FATYPE, DSE_FANAME); r != nullptr) {
      tab = r->value;
      tabLen = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
    }
  }
  ~SectionValues() {
    if (opened != nullptr) tlv_close(opened);
  }
  SectionValues(const SectionValues &) = delete;
  SectionValues &operator=(const SectionValues &) = delete;
};

// Writes field no of sd: its attribute, then its value formatted by its
// edit mask, as wide as the field (blanks behind attribute 1 when the
// object shows values blank).
void writeFieldOf(SSM_SD *sd, int no, const SectionValues &sv) {
  const DSE_SR *sr = inputRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || sv.tab == nullptr || no <= 0) return;
  if (4 + static_cast<uint32_t>(no) * kInputEntry > sv.tabLen) return;
  const uint32_t fd = entryOf(no);
  const uint8_t *fa = sv.tab + 4 + (no - 1) * kInputEntry;
  if ((fa[DSE_FA_FLAGS] & DSE_FAF_VISIBLE) == 0) return;
  const uint16_t width = static_cast<uint16_t>(inputRd16(sr->obj, fd + 14));
  if (width == 0) return;
  const uint32_t maskOff = inputRd16(fa, DSE_FA_MASK);
  if (maskOff != 0 && 4 + (no - 1) * kInputEntry + maskOff + width > sv.tabLen) return;  // a table from outside
  const char *name = reinterpret_cast<const char *>(sr->obj + inputRd16(sr->obj, fd));
  const TLV_ITEMREF *r = tlv_sitem(sv.values, (sr->obj[fd + 8] & 3) == 0 ? TLV_NUMBER : TLV_TEXT, name);
  std::vector<char> out(static_cast<size_t>(width) + 16, 0);
  const int len = r != nullptr ? dse_efld(out.data(), sd, fd, r->item, fa) : 0;
  std::string text(out.data(), strnlen(out.data(), out.size()));
  if (len <= 0) text.clear();
  text.resize(width, ' ');
  uint32_t attr = inputRd16(fa, DSE_FA_ATTR) | uint32_t(inputRd16(fa, DSE_FA_ATTR + 2)) << 16;
  if ((sr->obj[10] & 8) != 0) {  // values shown blank
    text.assign(width, ' ');
    attr = 1;
  }
  if ((attr & 0x1F) == 0) attr |= 1;
  if (VTH_LS *ls = lwinOf(sd)) vth_puat(ls, 0, attr);
  const int row = static_cast<int>(inputRd16(sr->obj, fd + 20)), col = static_cast<int>(inputRd16(sr->obj, fd + 22));
  ssm_geds(sd, row, col, text.c_str(), width);
  if (VTH_LS *ls = lwinOf(sd)) vth_puat(ls, 0, 1);
  // A list or menu field shows its frame with the drop-down button also
  // outside a read: right of the frame for a function field, two pixels
  // further for the others (as while it is read).
  if (sd->state != SSM_NOTSHOWN && dse_dflst(sd, fd) != 0) {
    const int line = lineOf(sd, row);
    if (VTH_LS *ls = lwinOf(sd); ls != nullptr && line >= 0) {
      vth_frame(ls, fa[DSE_FA_ORIGIN] == DSE_O_FUNC ? 0x11 : 0x21, line, col + sd->col, 1, width);
    }
  }
}

void writeField(int no) {
  if (sect() == nullptr) return;
  const SectionValues sv(sect());
  writeFieldOf(sect(), no, sv);
}

// The keys of type 8 that end a field's read (a star, bit 7, on 9 and 15).
// The keys that end a field's read: the type-8 keys of a field's end, and
// every key of the command types 28 to 31 (the soft keys' and menus'
// commands, which the caller acts on).
const uint8_t kFkeys[] = {0xC4, 0x08, 0,  24, 1,  2,    3,    4, 5,    6,  7, 8,    0x89, 10, 11, 12,
                          13,   14,   0x8F, 17, 19, 20, 25, 26, 0xC4, 28, 0, 4, 0xC4, 29, 0, 4,
                          0xC4, 30,   0,  4,  0xC4, 31, 0,  4};
constexpr size_t kFkeys8 = 24;  // the bytes of the type-8 list

// True when a field's read takes the key: runtime keys (type 3) and the
// type-8 keys that end a field.
bool readTakes(uint8_t type, uint8_t value) {
  if (type == 3) return true;
  if (type != 8) return false;
  for (size_t i = 4; i < kFkeys8; ++i) {
    if ((kFkeys[i] & 0x7F) == (value & 0x7F)) return true;
  }
  return false;
}

// ---- Messages -------------------------------------------------------------------------

void message(int kind, const char *key) {
  g.msgKind = kind;
  g.msgText = hoi_custom(key);
  g.msgAttr = 0;
  g.op = 3;
}


// ---- Field code -----------------------------------------------------------------------------

// Runs the current field's pre-field (option 2) or post-field (option 1)
// code in an object-stack frame of its kind. False when the field has none.
// The key is marked (bit 7) before the run: a key the code sets arrives
// without the mark.
bool fieldCode(int option, BasicParamBlock &bp) {
  if (dse_dfo_g(sect(), curFd(), option) == nullptr) return false;
  DSE_SR *sr = inputRecord(sect());
  const std::string name = curName();
  const std::string trace = "(sec = " + std::string(sect()->name) + " " + std::to_string(sect()->seq_no) +
                            "  fid = " + name + "  type = " + (option == 2 ? "pre" : "post") + " )";
  const char *dir = sr->obj_file != nullptr && sr->obj_file[0] != 0 ? sr->obj_file : nullptr;
  const bool framed = (option == 2 ? stk_veq_pushDataSectPreField(nullptr, dir, sect()->name, name.c_str())
                                   : stk_veq_pushDataSectPostField(nullptr, dir, sect()->name, name.c_str())) == 1;
  dse_cur->cur_no = static_cast<uint16_t>(curField());
  g.ktype = static_cast<uint8_t>(g.ktype | 0x80);
  bp.keyType = &g.ktype;
  bp.keyValue = &g.kval;
  const bool ran = dse_basic(&bp, 2, option, trace.c_str()) != nullptr;
  if (framed) stk_veq_pop(nullptr);
  return ran;
}

// The field a jump of code names: stop with data names it (empty: the
// current field), stop #n gives its number. -1 when the result names none.
int jumpTarget(const BasicParamBlock &bp) {
  if (bp.state == BAS_ST_STOPDATA) {
    if (bp.stopData == nullptr || bp.stopData[0] == 0) return dse_cur->sect != nullptr ? curField() : -1;
    const int no = dse_dfi_g(sect(), bp.stopData);
    return no > 0 ? no : -1;
  }
  if (bp.state == BAS_ST_STOP && bp.stopCode != 0) return static_cast<int>(bp.stopCode);
  return -1;
}

// An err or warn of field code: its message with the attribute it gives.
void codeMessage(const BasicParamBlock &bp) {
  g.msgKind = bp.state;
  g.msgText = bp.msgText != nullptr ? bp.msgText : "";
  g.msgAttr = (bp.msgAttr & 0x80) != 0 ? bp.msgColor : vth_xtat(bp.msgAttr & 0x7F);
  g.op = (bp.msgAttr & 0x40) != 0 ? 3 : 8;
}
}  // namespace

extern "C" {

// ---- Display ------------------------------------------------------------------------------

// Paints rows first to first + count - 1: the screen image of the object
// (characters, repeated cells, blanks, each run with its attribute: a short
// code's or a long code's big-endian word) and the visible fields' values.
// Every write is bounded by the form's rows and columns.
int dse_displ(SSM_SD *sd, int first, int count) {
  const DSE_SR *sr = inputRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || dse_cur == nullptr) return 0;
  const uint8_t *o = sr->obj;
  const uint32_t len = sr->obj_len;
  const int rows = o[14], cols = o[15];
  if (count <= 0) count = rows;
  struct Cell {
    uint8_t ch = ' ';
    uint32_t attr = 1;
  };
  std::vector<std::vector<Cell>> lines(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(cols)));
  uint32_t p = inputRd16(o, 18);
  int row = 0, col = 0;
  uint32_t attr = 1;
  auto put = [&](uint8_t c) {
    if (row < rows && col < cols) lines[static_cast<size_t>(row)][static_cast<size_t>(col)] = Cell{c, attr};
    ++col;
  };
  const uint32_t nFields = inputRd16(o, 30);
  while (p != 0 && p < len && row < rows) {
    const uint8_t c = o[p++];
    if (c == 0x9F) break;
    if (c == 0x9E) {
      ++row;
      col = 0;
    } else if (c < 0x20) {
      // An attribute code; with bit 0x10 (code & 0x0F) - 1 bytes follow, the
      // first four the attribute word, most significant byte first.
      uint32_t a = vth_xtat(static_cast<uint8_t>(c & 0x0F));
      if ((c & 0x10) != 0) {
        const int n = (c & 0x0F) - 1;
        if (n > 0 && p + static_cast<uint32_t>(n) > len) break;
        if (n >= 4) a = uint32_t(o[p]) << 24 | uint32_t(o[p + 1]) << 16 | uint32_t(o[p + 2]) << 8 | o[p + 3];
        if (n > 0) p += static_cast<uint32_t>(n);
      }
      if ((a & 0x1F) == 0) a |= 1;
      attr = a;
    } else if (c == 0x80 || c == 0x9D) {
      // skipped
    } else if (c == 0x81) {
      if (p + 2 > len) break;
      const uint8_t n = o[p], ch = o[p + 1];
      p += 2;
      for (int i = 0; i < n; ++i) put(ch < 0x20 ? ' ' : ch);
    } else if (c >= 0x82 && c <= 0x9B) {
      for (int i = 0; i < c - 0x80; ++i) put(' ');
    } else if (c == 0x9C) {
      if (p + 1 > len) break;
      const uint32_t n = o[p++];  // the field's decoration code follows as a code of its own
      if (n >= 1 && n <= nFields) col += static_cast<int>(inputRd16(o, entryOf(static_cast<int>(n)) + 14));
    } else {
      put(c);
    }
  }
  // An image without its end code shows what it holds.
  VTH_LS *ls = lwinOf(sd);
  for (int r = std::max(first, 0); r < std::min(first + count, rows); ++r) {
    const std::vector<Cell> &line = lines[static_cast<size_t>(r)];
    for (int c = 0; c < cols;) {
      int e = c;
      std::string text;
      while (e < cols && line[static_cast<size_t>(e)].attr == line[static_cast<size_t>(c)].attr) {
        text.push_back(static_cast<char>(line[static_cast<size_t>(e)].ch));
        ++e;
      }
      if (ls != nullptr) vth_puat(ls, 0, line[static_cast<size_t>(c)].attr);
      ssm_geds(sd, r, c, text.c_str(), static_cast<uint16_t>(text.size()));
      c = e;
    }
  }
  if (ls != nullptr) vth_puat(ls, 0, 1);
  const SectionValues sv(sd);
  for (uint32_t i = 1; i <= nFields; ++i) {
    const int r = static_cast<int>(inputRd16(o, entryOf(static_cast<int>(i)) + 20));
    if (r >= first && r < first + count) writeFieldOf(sd, static_cast<int>(i), sv);
  }
  return 0;
}

// ---- Key actions -------------------------------------------------------------------------

void dse_r00com(void) {
  if (const DSE_IE *e = curEntry()) {
    dse_cur->ref_row = static_cast<int16_t>(e->row);
    dse_cur->ref_col = static_cast<int16_t>(e->col);
  }
  g.leave = 1;
}

void dse_r0nop(void) { g.pass = 0; }

void dse_r04tbd(void) {
  DSE_IE *e = nullptr;
  while (dse_xpix(DSE_XCUR, ix(), &e) != DSE_XS_NOBACK) {
    if ((e->flags & DSE_IEF_INPUT) != 0 && (e->flags & DSE_IEF_PASSED) == 0) {
      dse_cur->ref_row = static_cast<int16_t>(e->row);
      dse_cur->ref_col = static_cast<int16_t>(e->col);
      g.pass = 0;
      return;
    }
    e->flags &= static_cast<uint8_t>(~DSE_IEF_PASSED);
  }
  g.leave = 1;
}

void dse_r03tfd(void) {
  if (!g.pass && ix()->cur == ix()->last_in) {
    if (leaveAtEnd()) {
      g.pass = 1;
    } else {
      slh_switch(SLH_OFF, kAuto);
      return;
    }
  }
  DSE_IE *e = nullptr;
  if (dse_xnix(DSE_XCUR, ix(), &e) == DSE_XS_NOFWD) {
    if (leaveAtEnd() || !takesInput(sect())) {
      g.leave = 1;
    } else {
      dse_r04tbd();
    }
    if (g.leave) g.pass = 1;
    return;
  }
  if (!g.pass) {
    dse_cur->ref_row = static_cast<int16_t>(e->row);
    dse_cur->ref_col = static_cast<int16_t>(e->col);
  }
}

void dse_r05ent(void) {
  DSE_IE *e = nullptr;
  if (dse_xnix(DSE_XCUR, ix(), &e) == DSE_XS_NOFWD) {
    g.leave = 1;
  } else {
    ix()->walk = ix()->last;
  }
  g.pass = 1;
}

namespace {

// The input entry without the passed mark on the nearest row above (dir -1)
// or below (dir 1) the current entry within the row limit, nearest to
// ref_col: its position, -1 none.
int vertical(int dir, int limit) {
  const DSE_IE *c = curEntry();
  if (c == nullptr) return -1;
  int best = -1, bestRow = 0, bestM = 0;
  for (int i = 0; i <= ix()->last; ++i) {
    const DSE_IE &e = ix()->e[i];
    if ((e.flags & DSE_IEF_INPUT) == 0 || (e.flags & DSE_IEF_PASSED) != 0) continue;
    const int r = e.row;
    if (dir < 0 ? (r >= c->row || r > limit) : (r <= c->row || r < limit)) continue;
    const int m = std::abs(static_cast<int>(e.col) - dse_cur->ref_col);
    const int dr = std::abs(r - static_cast<int>(c->row));
    if (best < 0 || dr < bestRow || (dr == bestRow && m < bestM)) {
      best = i;
      bestRow = dr;
      bestM = m;
    }
  }
  return best;
}

// Steps back to position to, clearing the passed marks on the way.
void backTo(int to) {
  while (ix()->cur > to) {
    --ix()->cur;
    ix()->e[ix()->cur].flags &= static_cast<uint8_t>(~DSE_IEF_PASSED);
  }
}

// One forward step in pass mode towards walk.
void passStep(bool endPassWithoutLeave) {
  g.pass = 1;
  DSE_IE *e = nullptr;
  if (dse_xnix(DSE_XCUR, ix(), &e) == DSE_XS_NOFWD) {
    g.leave = 1;
    if (endPassWithoutLeave && !leaveAtEnd()) g.pass = 0;
    return;
  }
  if (ix()->cur >= ix()->walk) {
    g.pass = 0;
    g.vertPending = 1;
  }
}

}  // namespace

void dse_r01cup(void) {
  if (g.vertPending) {
    g.pass = 0;
    g.vertPending = 0;
    dse_r04tbd();
    return;
  }
  if (!g.pass) {
    if (dse_xcurr(DSE_XCUR, ix(), nullptr) & DSE_XS_MINROW) {
      g.leave = 1;
      return;
    }
    const int t = vertical(-1, 0xFFFF);
    if (t < 0) {
      g.leave = 1;
      return;
    }
    if (t < ix()->cur) {
      backTo(t);
      return;
    }
    ix()->walk = static_cast<int16_t>(t);
  }
  passStep(false);
}

void dse_r02cdw(void) {
  if (g.vertPending) {
    g.pass = 0;
    g.vertPending = 0;
    dse_r03tfd();
    return;
  }
  if (!g.pass) {
    if (dse_xcurr(DSE_XCUR, ix(), nullptr) & DSE_XS_MAXROW) {
      if (!leaveAtEnd()) return;
      dse_xaix(DSE_XWALK, ix());
    } else {
      const int t = vertical(1, 0);
      if (t < 0) return;
      if (t < ix()->cur) {
        backTo(t);
        return;
      }
      ix()->walk = static_cast<int16_t>(t);
    }
  }
  passStep(true);
}

void dse_r10atf(void) {
  if (ix()->cur == ix()->last_in) {
    if (leaveAtEnd()) {
      g.pass = 1;
      g.leave = 1;
    } else {
      g.pass = 0;
    }
    return;
  }
  g.pass = 1;
  ix()->walk = ix()->last;
  DSE_IE *e = nullptr;
  if (dse_xnix(DSE_XCUR, ix(), &e) == DSE_XS_NOFWD) {
    if ((g.sub & 0x40000000u) != 0) {
      g.leave = 1;
    } else if ((e->flags & DSE_IEF_INPUT) == 0) {
      dse_r04tbd();
      g.ktype = 8;
      g.kval = 3;
    }
    return;
  }
  if (ix()->cur == ix()->last_in && (g.sub & 0x40000000u) == 0) {
    dse_cur->ref_row = static_cast<int16_t>(e->row);
    dse_cur->ref_col = static_cast<int16_t>(e->col);
    g.pass = 0;
  }
}

void dse_r11atb(void) {
  if (ix()->first_in < 0 || ix()->cur == ix()->first_in || leaveAtTop()) {
    g.leave = 1;
    return;
  }
  ix()->cur = ix()->first_in;
  const DSE_IE *e = curEntry();
  dse_cur->ref_row = static_cast<int16_t>(e->row);
  dse_cur->ref_col = static_cast<int16_t>(e->col);
}

void dse_r12acu(void) {
  if (!g.pass) {
    if ((dse_xcurr(DSE_XCUR, ix(), nullptr) & DSE_XS_MINROW) || leaveAtTop()) {
      g.leave = 1;
      return;
    }
    const int t = vertical(-1, ix()->min_row);
    if (t < 0) {
      g.leave = 1;
      return;
    }
    if (t < ix()->cur) {
      ix()->cur = static_cast<int16_t>(t);
      for (int i = t; i <= ix()->last; ++i) ix()->e[i].flags &= static_cast<uint8_t>(~DSE_IEF_PASSED);
      return;
    }
    ix()->walk = static_cast<int16_t>(t);
  }
  passStep(true);
  g.vertPending = 0;
}

void dse_r13acd(void) {
  if (!g.pass) {
    if ((dse_xcurr(DSE_XCUR, ix(), nullptr) & DSE_XS_MAXROW) || (g.sub & 0x40000000u) != 0) {
      if (leaveAtEnd()) {
        dse_xaix(DSE_XWALK, ix());
      } else {
        const DSE_IE *e = curEntry();
        if (e != nullptr && (e->flags & DSE_IEF_INPUT) != 0) return;
        if (dse_xnix(DSE_XCUR, ix(), nullptr) == DSE_XS_NOFWD) g.leave = 1;
        return;
      }
    } else {
      const int t = vertical(1, ix()->max_row);
      if (t < 0) return;
      if (t < ix()->cur) {
        ix()->cur = static_cast<int16_t>(t);
        return;
      }
      ix()->walk = static_cast<int16_t>(t);
    }
  }
  passStep(true);
  g.vertPending = 0;
}

void dse_r27abs(void) {
  if (!g.pass) {
    ix()->cur = ix()->walk;
  } else {
    passStep(true);
    g.vertPending = 0;
  }
  if (!g.pass) {
    if (const DSE_IE *e = curEntry()) {
      dse_cur->ref_row = static_cast<int16_t>(e->row);
      dse_cur->ref_col = static_cast<int16_t>(e->col);
    }
  }
}

typedef void (*DSE_RKACT)(void);
const DSE_RKACT dse_rktab[dse_rktsize] = {
    dse_r0nop,  dse_r01cup, dse_r02cdw, dse_r03tfd, dse_r04tbd, dse_r05ent, dse_r03tfd,
    dse_r00com, dse_r00com, dse_r00com, dse_r10atf, dse_r11atb, dse_r12acu, dse_r13acd,
    dse_r00com, dse_r00com, dse_r00com, dse_r03tfd, dse_r03tfd, dse_r03tfd, dse_r11atb,
    dse_r00com, dse_r00com, dse_r00com, dse_r00com, dse_r03tfd, dse_r05ent, dse_r27abs,
};

int dse_rkstop(void) {
  if (g.target > 0) {
    dse_xsave(DSE_XWALK, ix());
    if (dse_xsrch(DSE_XWALK, ix(), g.target, nullptr) == DSE_XS_NONE) {
      g.target = 0;
      return 1;
    }
    if (ix()->cur < ix()->walk) {
      g.target = -1;
      setKeydir(1);
    } else if (ix()->cur == ix()->walk) {
      g.pass = 0;
      setKeydir(0);
      g.target = 0;
      dse_xrst(DSE_XWALK, ix());
      return 0;
    } else {
      ix()->cur = ix()->walk;
      g.pass = 0;
      setKeydir(-1);
      g.target = 0;
      dse_xrst(DSE_XWALK, ix());
      return 0;
    }
  }
  if (g.target >= 0) {
    g.target = 0;
    return 1;
  }
  // Passing towards a target ahead: the fields between run no code.
  g.pass = 1;
  dse_xnix(DSE_XCUR, ix(), nullptr);
  if (ix()->cur < ix()->walk) {
    ix()->e[ix()->cur].flags |= DSE_IEF_PASSED;
    return 0;
  }
  g.pass = 0;
  g.target = 0;
  dse_xrst(DSE_XWALK, ix());
  return 0;
}

void dse_renext(void) {
  if (g.stop != 0) return;
  if (g.target != 0 && dse_rkstop() == 0) {
    g.firstKey = 0;
    return;
  }
  const uint8_t t = g.ktype, v = g.kval;
  if (t == 8) {
    dse_rktab[v < dse_rktsize ? v : 3]();
  } else if (t == 25 || t == 26 || t == 30) {
    dse_r05ent();
  } else if (t == 3 && (v == 14 || v == 25)) {
    dse_r03tfd();
  } else {
    dse_r00com();
  }
  g.firstKey = 0;
}

// ---- Publishing and ending --------------------------------------------------------------

// Hands the current field's value out as "!FID" when an exit number ends
// input, so that the caller's exit handler reads what was entered.
static void handFid() {
  if (dse_cur == nullptr || dse_cur->pb_buf == nullptr || curField() <= 0) return;
  for (int i = 0; i < 8 && tlv_ditem(dse_cur->pb_buf, kHandOut, nullptr) == 0; ++i) {
  }
  TLV_ADM *list = tlv_loa(dse_cur->pb_buf, kHandOut, nullptr, nullptr);
  if (list == nullptr) return;
  const TLV_ITEMREF *r = curValue();
  const std::string text = inputValueText(r);
  tlv_witem(list, TLV_TEXT, "!FID", static_cast<int32_t>(text.size() + 1), text.c_str());
  tlv_lcl(list);
}

void dse_repb(void) {
  if (pb() == nullptr || curField() <= 0) return;
  std::memset(pb()->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(pb()->bytes + HOI_CF_ID, curName(), std::min<size_t>(std::strlen(curName()), HOI_CF_ID_SIZE - 1));
  const uint8_t *fa = curFa();
  hoi_pbput16(pb(), HOI_CUR_ROW, static_cast<uint16_t>(inputRd16(fa, DSE_FA_ROW) + 1));
  hoi_pbput16(pb(), HOI_CUR_COL, static_cast<uint16_t>(inputRd16(fa, DSE_FA_COL) + 1));
  inputRecord(sect())->cur_field = static_cast<uint16_t>(curField());
}

int dse_rstp(void) {
  if (!takesInput(sect())) {
    g.pass = 1;
    return 0;
  }
  if (g.mode == 7) return g.msgKind != 0 ? 1 : 0;
  const DSE_IE *e = curEntry();
  if (e == nullptr) return 0;
  if (slh_switch(SLH_QUERY, kAuto) == 1) {
    const uint8_t kind = obj()[curFd() + 8], input = obj()[curFd() + 9];
    const TLV_ITEMREF *r = curValue();
    const bool hasValue = r != nullptr && (r->item[1] & DSE_V_EMPTY) == 0;
    if ((kind & 0x40) != 0 || ((input & 0x20) != 0 && hasValue)) return 0;
  }
  return (e->flags & DSE_IEF_INPUT) != 0 ? 1 : 0;
}

void dse_reterm(void) {
  std::string buf;
  if ((g.frecFlags & VTH_FLD_CHANGED) != 0) {
    buf = editText();
    if (buf.empty()) buf = std::string("\3\6", 2);
  }
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) {
    tlv_witem(root->curr, TLV_TEXT, "!keybuf", static_cast<int32_t>(buf.size() + 1), buf.c_str());
  }
  writeField(curField());
  setEdit("");
  inputRecord(sect())->flags |= DSE_SRF_ENDKEY;
  g.op = 5;
}

// ---- Field read --------------------------------------------------------------------------

int dse_rekey(int) {
  const uint8_t t = g.ktype, v = g.kval;
  // Key direction.
  int dir = 1;
  if (t == 8 && v == 7) dir = 0;
  if (t == 8 && (v == 1 || v == 4 || v == 11 || v == 12)) dir = -1;
  if (t == 3 && (v == 0 || v == 6 || v == 7 || v == 16 || v == 24)) dir = 0;
  if (t > 8 && g.exitKey) dir = 0;
  setKeydir(dir);
  if (t == 8) {
    switch (v) {
      case 6:
        // The duplicate code of the field; without it the field is written
        // again.
        dse_cur->cur_no = static_cast<uint16_t>(curField());
        g.op = dse_redupl() == 0 ? 2 : 1;
        break;
      case 7: g.op = 1; g.firstKey = 1; break;
      case 8: {
        uint8_t ht = 0, hv = 0;
        dse_cur->cur_no = static_cast<uint16_t>(curField());
        const int helped = dse_rehelp(0, &ht, &hv);
        g.fieldKeys = 0;  // a help section took the soft keys along
        if (helped != 0) {
          // Help ended with a key: input ends with it.
          g.ktype = ht;
          g.kval = hv;
          dse_reterm();
        } else {
          g.frecFlags |= 0x80000;
        }
        break;
      }
      case 19: {
        const TLV_ITEMREF *r = dse_cur->dial_buf != nullptr ? tlv_sitem(dse_cur->dial_buf, TLV_BYTES, curName()) : nullptr;
        if (r != nullptr) {
          const std::string text = inputValueText(r);
          dse_icopy(sect(), curFd(), nullptr, dse_cur->values, 0, static_cast<int>(text.size()), text.c_str(), curName());
          g.op = 2;
          g.minus = rebuf();
        } else {
          g.op = 1;
        }
        g.ktype = 8;
        g.kval = 3;
        break;
      }
      case 20:
        // Every value again from the dialogue buffer; on the first input
        // field it is read again, otherwise the cursor goes there.
        if (dse_cur->dial_buf != nullptr) dse_dbuf(sect(), dse_cur->dial_buf);
        if (sect()->state != SSM_NOTSHOWN) dse_displ(sect(), 0, sect()->rows);
        if (ix()->cur == ix()->first_in) {
          g.op = 1;
          g.kval = 3;
        } else {
          g.op = 7;
          g.kval = 11;
        }
        break;
      case 25:  // read a card
        if (origin() == DSE_O_BCR2 || origin() == DSE_O_BCR2KB) g.op = 10;
        if (origin() == DSE_O_BCR3 || origin() == DSE_O_BCR3KB) g.op = 11;
        break;
      default:
        if (g.exitKey) {
          dse_reterm();
          tlv_dall(dse_cur->pb_buf);
        } else {
          g.op = 2;
        }
    }
    return 0;
  }
  if (t == 3) {
    switch (v) {
      case 0: dse_reterm(); break;
      case 6: g.ktype = 8; g.kval = 3; g.op = 2; break;
      case 7: break;
      case 14: case 18: case 19: g.op = 2; break;
      case 15: g.autoSaved = -1; break;
      case 16: dse_msg(sect(), curFd(), 4); break;
      case 24: dse_reterm(); tlv_dall(dse_cur->pb_buf); break;
      case 50: case 52: {
        SSM_SD *in = nullptr;
        int row = 0, col = 0;
        if (ssm_gpos(sect(), &in, &row, &col) != 0 || in != sect()) break;
        DSE_IE *e = nullptr;
        dse_xrc(DSE_XWALK, ix(), row, col, &e);
        if (e == nullptr || e->row != row || col < e->col || col >= e->col + e->width) break;
        const uint8_t key = v == 50 ? 27 : 29;
        if (ix()->cur > ix()->walk) {
          for (int i = ix()->walk; i <= ix()->last; ++i) ix()->e[i].flags &= static_cast<uint8_t>(~DSE_IEF_PASSED);
          g.op = 2;
          g.ktype = 8;
          g.kval = key;
          setKeydir(-1);
          g.exitKey = 0;
        } else if (ix()->cur < ix()->walk) {
          g.ktype = 8;
          g.kval = key;
          g.op = 2;
          g.pass = 1;
        } else if (v == 52) {
          g.ktype = 8;
          g.kval = 29;
          g.op = 2;
        }
        break;
      }
      default:
        if (g.exitKey) {
          dse_reterm();
          tlv_dall(dse_cur->pb_buf);
        } else {
          g.op = 2;
        }
    }
    return 0;
  }
  if (t > 8) {
    if (g.exitKey) {
      dse_reterm();
      if (t < 23 || (v >= 1 && v <= 119)) tlv_dall(dse_cur->pb_buf);
    } else {
      g.op = 2;
    }
  }
  return 0;
}

int dse_refld(int continuation) {
  if (g.firstKey) setKeydir(0);
  const bool inputProt = pb() != nullptr && pb()->bytes[HOI_INPUT_PROT] != 0;
  if (!continuation && !g.firstKey && g.target >= 0 && !inputProt) {
    BasicParamBlock bp{};
    const bool ran = fieldCode(2, bp);
    if (dse_cur->sect == nullptr) return 22;  // the code deleted the section
    const bool keySet = (g.ktype & 0x80) == 0;
    g.ktype = static_cast<uint8_t>(g.ktype & 0x7F);
    if (ran) {
      switch (bp.state) {
        case BAS_ST_ERR: case BAS_ST_WARN:
          codeMessage(bp);
          g.minus = rebuf();
          return 0;
        case BAS_ST_ERROR:
          if (pb() != nullptr) hoi_pbput32(pb(), HOI_EXT_RC, static_cast<uint32_t>(bp.basicErr));
          dse_repb();
          vth_bekb(0);
          mlh_write(vth_xtat(bp.msgAttr & 0x7F), bp.msgText != nullptr ? bp.msgText : "", 8);
          g.op = 5;
          return 14;
        case BAS_ST_EXIT:
          if (bp.exitCode != 0) {
            if (pb() != nullptr) hoi_pbput16(pb(), HOI_EXIT_NO, static_cast<uint16_t>(bp.exitCode));
            dse_resdat();
            if (pb() != nullptr) hoi_pbput32(pb(), HOI_EXT_RC, 6);
            dse_repb();
            handFid();
            putRc(4);
            g.stop = 5;
            g.op = 7;
            return 4;
          }
          break;
        case BAS_ST_STOPDATA: case BAS_ST_STOP:
          if (const int t = jumpTarget(bp); t >= 0) {
            g.target = t;
            if (t > 0) g.targetSrc = 2;
            g.op = 7;
            putRc(0);
            return 0;
          }
          break;
        default:
          break;
      }
      const int org = origin();
      if (keySet && !(g.ktype == 8 && g.kval == 0) && !g.pass && org != DSE_O_NOKB && org != DSE_O_EVENT &&
          readTakes(g.ktype, g.kval) && dse_rstp() == 1) {
        // A key set by the code for a field the cursor stops at goes into the
        // key buffer: the field's read receives it behind what was typed
        // ahead. A field the cursor passes would leave it for another field,
        // and a key the read does not take (a dialogue step, type 12) would
        // be lost with an alarm: those end the field at once.
        vth_keybuf(nullptr, g.ktype, g.kval);
      } else if (keySet && !(g.ktype == 8 && g.kval == 0)) {
        // Otherwise the key ends the field as if it had been typed.
        g.pass = 0;
        g.op = g.ktype == 12 ? 5 : 2;
        g.minus = rebuf();
        return 0;
      }
    }
  }
  const int org = origin();
  if (org == DSE_O_EVENT) {
    // An event field hands control back with the origin's text.
    g.stop = 6;
    g.op = 7;
    dse_repb();
    tlv_dall(dse_cur->pb_buf);
    const char *text = nullptr;
    dse_dfm_g(sect(), curFd(), &text);
    const std::string orm = text != nullptr ? text : "";
    TLV_ADM *list = tlv_loa(dse_cur->pb_buf, kHandOut, nullptr, nullptr);
    bool ok = list != nullptr && tlv_witem(list, TLV_TEXT, "!ORM", static_cast<int32_t>(orm.size() + 1), orm.c_str()) != nullptr;
    if (list != nullptr && tlv_lcl(list) < 0) ok = false;
    dse_cur->cur_no = static_cast<uint16_t>(curField());
    dse_resdat();
    putRc(ok ? 7 : 51);
    if (pb() != nullptr) hoi_pbput16(pb(), HOI_EXIT_NO, 3);
    return ok ? 7 : 51;
  }
  const uint8_t *fa = curFa();
  const uint8_t kind = obj()[curFd() + 8], input = obj()[curFd() + 9];
  VTH_FIELD f{};
  f.text = g.data.data();
  f.bufSize = static_cast<uint16_t>(g.data.size());
  f.echo = (kind & 0x20) == 0 ? ' ' : (kind & 0x10) != 0 ? dse_cur->fill_char : 0;
  uint32_t flags = 0x40186;
  if (continuation || (!curNumeric() && (input & 1) != 0)) flags |= 0x20;
  if ((fa[DSE_FA_FLAGS] & DSE_FAF_AUTOEOI) == 0) flags |= 0x8;
  if (org == DSE_O_FUNC) flags |= 0x4000;
  if (dse_cur->sign_keys) flags |= 0x20000;
  int vlen = static_cast<int>(inputRd16(fa, DSE_FA_VLEN));
  f.displayWidth = static_cast<uint16_t>(inputRd16(fa, DSE_FA_WIDTH));
  f.row = static_cast<int32_t>(inputRd16(fa, DSE_FA_ROW));
  f.col = static_cast<int32_t>(inputRd16(fa, DSE_FA_COL));
  if (curNumeric()) {
    flags |= 0x60;
    if ((input & 0x08) != 0) flags |= 0x10;
    vlen -= 1;
    const int ek = entryKind(), d = decimals();
    if (ek != 0 && sepChar() == ',') flags |= 0x400;
    if (ek == 0) {
      flags |= 0x1;
      f.maxInt = static_cast<uint16_t>(std::max(vlen, 0));
      f.decimals = 0;
    } else if (ek == 1) {
      flags |= 0x1;
      vlen -= 1;
      f.maxInt = static_cast<uint16_t>(std::max(vlen, 0));
      f.decimals = static_cast<uint16_t>(d);
    } else {
      f.decimals = static_cast<uint16_t>(d);
      f.maxInt = static_cast<uint16_t>(std::max(d > 0 ? vlen - d - 1 : vlen, 0));
      f.maxDec = static_cast<uint16_t>(d > 0 ? d : std::max(vlen - 1, 0));
    }
  }
  vlen = std::max(vlen, 1);
  f.maxLength = static_cast<uint16_t>(std::min<int>(vlen, static_cast<int>(g.data.size()) - 1));
  f.pad = 0;
  f.fill = dse_cur->dot_char;
  const TLV_ITEMREF *r = curValue();
  g.canType = !(pb() != nullptr && pb()->bytes[HOI_INPUT_PROT] != 0) && !(r != nullptr && (r->item[1] & DSE_V_PROT) != 0);
  if (!continuation) g.minus = rebuf();
  f.length = static_cast<uint16_t>(std::strlen(g.data.data()));
  if (continuation) {
    // Read again after an error: the typed text stays and the cursor goes
    // behind it.
    flags &= ~static_cast<uint32_t>(VTH_FLD_FIRSTCLEARS);
    f.displayOffset = static_cast<uint16_t>(std::min<int>(f.length, f.maxLength > 0 ? f.maxLength - 1 : 0));
  }
  const bool stops = !g.pass && dse_rstp() == 1;
  if (!stops) {
    // Passed: the key of the parameter block ends the field.
    uint8_t t = pb() != nullptr ? pb()->bytes[HOI_KEY_TYPE] : 8;
    uint8_t v = pb() != nullptr ? pb()->bytes[HOI_KEY_VAL] : 3;
    if (t == 0) t = 8;
    if (t == 8 && v == 0) v = 3;
    g.exitKey = (v & 0x80) != 0;
    g.ktype = g.ktype != 0 ? g.ktype : t;
    g.op = 2;
    g.frecFlags = flags;
    return 0;
  }
  dse_repb();
  if (sect()->state == SSM_NOTSHOWN) {
    if (const int rc = ssm_edispl(sect()); rc != 0) return rc;
  }
  ssm_viwi(sect(), f.row, f.col, f.col + f.displayWidth - 1);
  if (dse_cur->hilite != 0 && (kind & 0x20) != 0) {
    ssm_blat(sect(), 3, f.row, f.col, f.row, f.col + f.displayWidth - 1, dse_cur->hilite);
  }
  g.frecFlags = flags;
  // The fill run: dot characters behind the value, inside the field.
  g.fillLen = 0;
  if (g.fillOpt && g.canType && org != DSE_O_FUNC && !(!curNumeric() && (input & 1) != 0 && f.length > 0)) {
    const int l = static_cast<int>(f.length);
    const int room = std::min<int>(vlen, f.displayWidth) - l;
    if (room > 0 && ((f.echo == 0) || l == 0)) {
      g.fillLen = room;
      g.fillCol = f.col + l;
      const std::string dots(static_cast<size_t>(room), static_cast<char>(dse_cur->dot_char));
      ssm_geds(sect(), f.row, g.fillCol, dots.c_str(), static_cast<uint16_t>(room));
    }
  }
  // The frame around a visible input field (none with option 16, or with
  // option 21 and an empty value).
  const TLV_ITEMREF *rv = curValue();
  const bool emptyValue = rv == nullptr || (rv->item[1] & DSE_V_EMPTY) != 0;
  if (org != DSE_O_NOKB && (kind & 0x20) != 0 && dse_dfo_g(sect(), curFd(), 0x80 | 16) == nullptr &&
      !(dse_dfo_g(sect(), curFd(), 0x80 | 21) != nullptr && emptyValue)) {
    const DSE_IE *e = curEntry();
    uint32_t style = 0x101;
    if (e != nullptr && (e->flags & DSE_IEF_DL) != 0) style = 0x121;
    else if (e != nullptr && (e->flags & DSE_IEF_DLFUNC) != 0) style = 0x111;
    if (const int line = lineOf(sect(), f.row); line >= 0 && lwinOf(sect()) != nullptr) {
      vth_frame(lwinOf(sect()), style, line, f.col + sect()->col, 1, f.displayWidth);
    }
  }
  // The field's guidance text at its first read (not when _auto gives it
  // the duplicate key at once).
  if (!continuation && !(g.canType && (kind & 0x80) != 0 && !g.autoDup && slh_switch(SLH_QUERY, kAuto) == 1)) {
    dse_msg(sect(), curFd(), 4);
  }
  if (dse_cur->sect_keys == nullptr) dse_skh(1);
  g.fieldKeys = 0;
  while (g.op == 0) {
    g.keysRead = 1;
    if (!g.fieldKeys) {
      dse_cur->cur_no = static_cast<uint16_t>(curField());
      dse_skh(2);
      g.fieldKeys = 1;
    }
    if (g.canType && (kind & 0x80) != 0 && !g.autoDup && slh_switch(SLH_QUERY, kAuto) == 1) {
      // Once per field: without duplicate code the key writes the field
      // again, and a second duplicate key would never let it be read.
      g.autoDup = 1;
      f.keyType = 8;
      f.keyValue = 6;
    } else if (g.canType) {
      f.flags = flags;
      ssm_kadr(sect(), &f, -225, sizeof kFkeys, kFkeys);
      g.frecFlags = f.flags;
    } else {
      f.keyType = 0;
      ssm_kack(sect(), f.row, f.col, -225, sizeof kFkeys, kFkeys, &f.keyType, &f.keyValue);
    }
    uint8_t t = f.keyType, v = f.keyValue;
    if (t == 8 && v == 26) v = 5;
    if (t == 24 || t == 29 || t == 31) v |= 0x80;
    g.exitKey = (v & 0x80) != 0;
    v &= 0x7F;
    if (t == 3 && v == 11) {
      t = 8;
      v = 3;
      g.exitKey = 0;
    }
    g.ktype = t;
    g.kval = v;
    if (t <= 7 && t != 3) continue;  // keys that do not end a field
    dse_rekey(1);
    if (t == 3 && (v == 7 || v == 15 || v == 16) && g.op == 0) continue;
    // Help that handed no key back leaves the field being read.
    if (t == 8 && v == 8 && g.op == 0) continue;
    break;
  }
  if (g.ktype == 3 && g.kval == 0) {
    g.ktype = 8;
    g.kval = 27;
    putKey(8, 27);
    return 41;
  }
  return 0;
}

// ---- End of field -----------------------------------------------------------------------

int dse_reend(void) {
  if (g.mode == 7) {
    g.minus = rebuf();
    dse_rerdat(4);
  }
  std::string text = editText();
  const bool stops = takesInput(sect()) && dse_rstp() == 1;
  if (stops && g.ktype == 3 && (g.kval == 14 || g.kval == 25)) {
    if (g.target < 0) {
      g.ktype = 8;
      g.kval = 3;
    } else {
      g.minus = (g.frecFlags & 0x2000) != 0 ? 1 : !g.minus;
      g.frecFlags |= 0x2800;
    }
  }
  int n = 0;
  for (char c : text)
    if (c != ' ') ++n;
  if (curNumeric() && n > 0) {
    const char sep = sepChar();
    const size_t at = text.find(sep);
    const bool hasDecs = at != std::string::npos && at + 1 < text.size();
    if (hasDecs) {
      text[at] = '.';
    } else if (at != std::string::npos) {
      text.erase(at, 1);
    }
    if (text.empty() || (text[0] != '-' && text[0] != '+')) text.insert(text.begin(), g.minus ? '-' : '+');
    const int d = decimals();
    if (entryKind() == 1 && d > 0 && text.find('.') == std::string::npos) {
      std::string digits = text.substr(1);
      if (static_cast<int>(digits.size()) < d) digits.insert(0, static_cast<size_t>(d) - digits.size(), '0');
      digits.insert(digits.size() - static_cast<size_t>(d), ".");
      if (digits[0] == '.') digits.insert(0, "0");
      text = text.substr(0, 1) + digits;
    }
  }
  const bool typed = g.canType && (g.frecFlags & VTH_FLD_CHANGED) != 0;
  const bool checks = g.canType && !g.exitKey && !(!typed && g.keydir == -1);
  const uint8_t *fa = curFa();
  const int vlen = static_cast<int>(inputRd16(fa, DSE_FA_VLEN));
  if (g.target >= 0 && checks && !(curNumeric() && vlen == 1)) {
    const int minLen = static_cast<int>(inputRd16(fa, DSE_FA_MINLEN)) - (curNumeric() ? 1 : 0);
    const int count = static_cast<int>(editText().size());
    if (count == 0 && (fa[DSE_FA_FLAGS] & DSE_FAF_MAND) != 0) {
      message(1, "ds1");
      return 0;
    }
    if (count > 0 && count < minLen) {
      message(1, "ds2");
      return 0;
    }
  }
  const bool post = checks && ((fa[DSE_FA_FLAGS] & DSE_FAF_POSTALWAYS) != 0 || typed || g.forcePost);
  g.forcePost = 0;
  int exitNo = 0;
  if (post && g.target >= 0) {
    BasicParamBlock bp{};
    const bool ran = fieldCode(1, bp);
    if (dse_cur->sect == nullptr) {  // the code deleted the section
      putRc(22);
      g.stop = 5;
      g.op = 7;
      return 0;
    }
    const bool keySet = (g.ktype & 0x80) == 0;
    g.ktype = static_cast<uint8_t>(g.ktype & 0x7F);
    if (ran) {
      if (keySet) {
        g.pass = 0;
        const uint8_t t = g.ktype, v = g.kval;
        setKeydir(t == 8 && v == 7 ? 0 : t == 8 && (v == 1 || v == 4 || v == 11 || v == 12) ? -1 : 1);
      }
      if (bp.state == BAS_ST_ERR || bp.state == BAS_ST_WARN) {
        codeMessage(bp);
        return 0;
      }
      if (bp.state == BAS_ST_ERROR) {
        if (pb() != nullptr) hoi_pbput32(pb(), HOI_EXT_RC, static_cast<uint32_t>(bp.basicErr));
        dse_repb();
        putRc(98);
        g.stop = 5;
        g.op = 7;
        return 98;
      }
      if (const int t = jumpTarget(bp); t >= 0) {
        g.target = t;
        if (t > 0) g.targetSrc = 1;
      }
      if (bp.state == BAS_ST_EXIT && bp.exitCode != 0) {
        exitNo = static_cast<int>(bp.exitCode);
        dse_resdat();
      }
      if (g.ktype == 3 && g.kval == 0) g.kval |= 0x80;
    }
  }
  bool typedNow = typed;
  putKey(g.ktype, g.kval);
  bool toCaller = false;
  if ((g.kval & 0x80) != 0) {
    g.kval &= 0x7F;
    g.exitKey = 0;
    typedNow = true;
    g.op = 5;
    toCaller = true;
  }
  if (typedNow && origin() != DSE_O_BCR2 && origin() != DSE_O_BCR3) {
    const uint8_t nbyte = fa[DSE_FA_PROT] & 1 ? DSE_V_PROT : 0;
    dse_icopy(sect(), curFd(), nullptr, dse_cur->values, nbyte, static_cast<int>(text.size()), text.c_str(), curName());
    inputCurrItem(TLV_NUMBER | 16, "!modified", "+1");
  }
  if (sect()->state != SSM_NOTSHOWN) writeField(curField());
  if (g.guidShown) {
    mlh_guid(nullptr);
    g.guidShown = 0;
  }
  if (exitNo != 0) {
    // An exit number ends input towards the caller with 4.
    if (pb() != nullptr) hoi_pbput16(pb(), HOI_EXIT_NO, static_cast<uint16_t>(exitNo));
    dse_repb();
    handFid();
    putRc(4);
    g.stop = 5;
    g.op = 7;
  } else if (!toCaller) {
    if (g.ktype == 8 && g.kval == 29) {
      g.op = 5;
    } else {
      g.op = 7;
      putRc(0);
    }
  }
  return 0;
}

// ---- Messages ------------------------------------------------------------------------------

int dse_msg(SSM_SD *sd, uint32_t fd, int option) {
  if (slh_switch(SLH_QUERY, kGuid) != 1) {
    if (g.guidShown) mlh_guid(nullptr);
    g.guidShown = 0;
    return 0;
  }
  const uint8_t *opt = sd != nullptr ? dse_dfo_g(sd, fd, option) : nullptr;
  if (opt == nullptr) return 0;
  const uint32_t len = inputRd16(opt, 0);
  if (len < 4) return 0;
  if (opt[3] == '1') return 5;  // a message reference: shown with the message file of the message line
  const std::string text(reinterpret_cast<const char *>(opt + 4),
                         strnlen(reinterpret_cast<const char *>(opt + 4), len - 4));
  if (text.empty()) return 0;
  mlh_guid(text.c_str());
  g.guidShown = 1;
  return 0;
}

int dse_kack(int kind, SSM_SD *sd, uint32_t, const uint8_t *fa, VTH_FIELD *, uint8_t *type, uint8_t *value) {
  if (kind != 0 && kind != 1) return 90;
  g.keysRead = 1;
  if (sd != nullptr && sd->state == SSM_NOTSHOWN) {
    if (const int rc = ssm_edispl(sd); rc != 0) return rc;
  }
  const int row = fa != nullptr ? static_cast<int>(inputRd16(fa, DSE_FA_ROW)) : 0;
  const int col = fa != nullptr ? static_cast<int>(inputRd16(fa, DSE_FA_COL)) : 0;
  static const uint8_t kAck[] = {0xC4, 0x08, 0, 10, 5, 7, 8, 0x89, 0x8F, 18};
  static const uint8_t kWait[] = {0xC4, 0x08, 0, 19, 1, 2, 3, 4, 5, 8, 0x89, 10, 11, 12, 13, 14, 0x8F, 17, 26};
  for (;;) {
    if (kind == 0) {
      // With no message left to answer the key is read in the section, so
      // that a wait always takes a key (and ends with 3/0 when they end).
      if (mlh_ack(sizeof kAck, kAck, type, value, 0, nullptr, nullptr) == 28 && *type == 1 && *value == 1)
        ssm_kack(sd, row, col, -225, sizeof kAck, kAck, type, value);
    } else {
      ssm_kack(sd, row, col, -225, sizeof kWait, kWait, type, value);
    }
    if (*type != 3) break;
    const int v = *value & 0x7F;
    if (v == 0) break;  // 3/0 ends every wait (an ended terminal answers it)
    if (kind == 0 && v != 15 && v != 16) continue;
    if (kind == 1 && ((v >= 1 && v <= 5) || v == 8 || v == 9)) continue;
    break;
  }
  int dir = 1;
  if (*type == 8 && (*value == 1 || *value == 4 || *value == 11 || *value == 12)) dir = -1;
  if ((*type == 8 && *value == 7) || *type == 3 || *type == 24 || *type == 29 || *type == 31 ||
      (*type != 8 && (*value & 0x80) != 0)) {
    dir = 0;
  }
  setKeydir(dir);
  return 0;
}

int dse_reack(int op) {
  if (op == 3) vth_bekb(0);
  if (op == 3 || op == 8) mlh_write(g.msgAttr, g.msgText.c_str(), g.msgKind == 2 ? 16 : 8);
  dse_repb();
  inputCurrItem(TLV_TEXT | 14, "!field", curName());
  const int savedPass = g.pass;
  const uint8_t savedT = g.ktype, savedV = g.kval;
  const int savedDir = g.keydir;
  g.pass = 0;
  if (takesInput(sect()) && slh_switch(SLH_OFF, kAuto) == 1) g.autoSaved = 1;
  g.firstKey = 1;
  setKeydir(0);
  uint8_t t = 8, v = 5;
  if (takesInput(sect())) {
    for (;;) {
      if (const int rc = dse_kack(0, sect(), curFd(), curFa(), nullptr, &t, &v); rc != 0) return rc;
      if (t == 8 && (v & 0x7F) != 5 && (v & 0x7F) != 18) break;
      if (t != 8) break;
      if (g.msgKind == 2) {
        g.pass = savedPass;
        g.ktype = savedT;
        g.kval = savedV;
        setKeydir(savedDir);
        g.firstKey = 0;
        break;
      }
      vth_bekb(0);  // an error is not accepted by the keys that accept a warning
    }
  } else {
    // A section without input shows the message for ten seconds.
    dse_sleep(10000);
    g.pass = 1;
    g.ktype = 8;
    g.kval = 5;
    g.op = 5;
    mlh_erase();
    return 0;
  }
  if (op == 4) {
    mlh_umera();
  } else {
    mlh_erase();
  }
  v &= 0x7F;
  if (t == 8 && (v == 5 || v == 18)) {
    g.exitKey = 1;
    g.redraw = 1;
    g.op = 2;
  } else if (t == 8 && v == 7) {
    if (op == 4) dse_rerdat(4);
    g.op = 1;
  } else if (t == 8 && v == 8) {
    // Help on the field with the key before the message; a key from help
    // ends input with it, else the message stays to be acknowledged.
    g.ktype = savedT;
    g.kval = savedV;
    uint8_t ht = 0, hv = 0;
    dse_cur->cur_no = static_cast<uint16_t>(curField());
    if (dse_rehelp(0, &ht, &hv) != 0) {
      if (op == 4) dse_rerdat(4);
      g.ktype = ht;
      g.kval = hv;
      dse_reterm();
      tlv_dall(dse_cur->pb_buf);
    }
  } else if (t == 8 && (v == 9 || v == 15)) {
    if (op == 4) dse_rerdat(4);
    g.ktype = t;
    g.kval = v;
    dse_reterm();
    tlv_dall(dse_cur->pb_buf);
  } else if (t == 8) {
    g.ktype = t;
    g.kval = v;
    g.op = 5;
  } else if (t == 3 && v == 0) {
    g.ktype = t;
    g.kval = v;
    dse_reterm();
    return 41;
  } else if (t == 3) {
    g.op = 9;
  } else if (t == 24 || t == 29 || t == 31) {
    if (op == 4) dse_rerdat(4);
    g.ktype = t;
    g.kval = v;
    dse_reterm();
  } else if (t >= 23) {
    g.exitKey = 1;
    g.redraw = 1;
    g.ktype = t;
    g.kval = v;
    g.op = 2;
  }
  g.msgKind = g.op == 9 ? g.msgKind : 0;
  return 0;
}

// ---- The cycle ------------------------------------------------------------------------------

namespace {

// Arms the card reader for a card origin (4, 5 track 2; 6, 7 track 3; the
// keyboard allowed for 5 and 7): 0 or the reader's error.
int arm(int org) {
  if (org < DSE_O_BCR2 || org > DSE_O_BCR3KB) return 0;
  const int rc = vth_bcenable(org < DSE_O_BCR3 ? 2 : 3, (org & 1) != 0 ? 1 : 0);
  if (rc == 0) g.armed = 1;
  return rc;
}
void disarm() {
  if (g.armed) vth_bcdisable();
  g.armed = 0;
}
void stopWith(int rc) {
  putRc(rc);
  g.stop = 5;
  g.op = 7;
}
// A card-only field ("bcr2", "bcr3") is no input entry once handled.
void dropCardOnly() {
  if (origin() == DSE_O_BCR2 || origin() == DSE_O_BCR3) {
    if (DSE_IE *e = curEntry()) e->flags = 0;
  }
}

}  // namespace

int dse_reoper(void) {
  g.minus = 0;
  g.forcePost = 0;
  g.autoDup = 0;
  if (pb() != nullptr) hoi_pbput32(pb(), HOI_EXT_RC, 0);
  switch (g.rc) {
    case 3: case 4: g.op = 7; g.rc = 0; break;
    case 6: case 8: g.op = 4; g.msgKind = g.rc == 6 ? 1 : 2; break;
    case 7: g.op = 2; break;
    default: g.op = 0;
  }
  if (g.op == 0) {
    if (const int rc = arm(origin()); rc != 0) stopWith(rc);
  }
  while (g.op != 7) {
    switch (g.op) {
      case 0: {
        const int rc = dse_refld(0);
        if (g.op == 0) g.op = 2;
        if (rc != 0 && rc != 4) stopWith(rc);
        break;
      }
      case 1:
        g.minus = 0;
        writeField(curField());
        g.op = origin() == DSE_O_BCR2 ? 10 : origin() == DSE_O_BCR3 ? 11 : 0;
        break;
      case 2:
        dse_reend();
        break;
      case 3: case 4: case 8: {
        const int rc = dse_reack(g.op);
        if (rc != 0) stopWith(rc);
        break;
      }
      case 5: {
        putRc(g.ktype == 3 && g.kval == 0 ? 41 : 3);
        putKey(g.ktype, g.kval);
        g.stop = 5;
        g.op = 7;
        dropCardOnly();
        break;
      }
      case 9: {
        g.op = 0;
        g.msgKind = 0;
        g.forcePost = 1;
        dse_msg(sect(), curFd(), 4);
        const int rc = dse_refld(1);
        if (g.op == 0) g.op = 2;
        if (rc != 0 && rc != 4) stopWith(rc);
        break;
      }
      case 10: case 11: {
        // A card is read into the field.
        const char *text = nullptr;
        const int org = dse_dfm_g(sect(), curFd(), &text);
        const int pair = org & ~1;
        if (!g.pass && dse_rstp() == 1 && (pair == DSE_O_BCR2 || pair == DSE_O_BCR3)) {
          g.msgKind = 0;
          dse_repb();
          mlh_erase();
          if (sect()->state == SSM_NOTSHOWN) {
            if (const int rc = ssm_edispl(sect()); rc != 0) {
              stopWith(rc);
              dropCardOnly();
              break;
            }
          }
          dse_cur->cur_no = static_cast<uint16_t>(curField());
          if (const int rc = dse_reBCR(org / 2, text); rc != 0) {
            stopWith(rc);
            dropCardOnly();
            break;
          }
        }
        g.op = 2;
        g.minus = rebuf();
        g.frecFlags |= 0x2000;
        dropCardOnly();
        break;
      }
      case 12:
        // The field's origin was changed by its code: the reader follows.
        g.op = 0;
        disarm();
        if (const int rc = arm(origin()); rc != 0) stopWith(rc);
        break;
      default:
        g.op = 7;
    }
  }
  disarm();
  if (g.autoSaved == 1) {
    slh_switch(SLH_ON, kAuto);
    g.autoSaved = -1;
  }
  if (g.ktype == 8 && g.kval == 25) g.kval = 3;
  return 0;
}

void dse_reloop(void) {
  if (g.mode == 5 && pb() != nullptr) {
    dse_xrc(DSE_XCUR, ix(), hoi_pbu16(pb(), HOI_CUR_ROW) - 1, hoi_pbu16(pb(), HOI_CUR_COL) - 1, nullptr);
    if (g.ktype < 8) {
      g.ktype = 8;
      g.kval = 3;
      putKey(8, 3);
    }
  } else if (g.mode != 0 && pb() != nullptr) {
    char name[HOI_CF_ID_SIZE + 1] = {};
    std::memcpy(name, pb()->bytes + HOI_CF_ID, HOI_CF_ID_SIZE);
    for (int i = HOI_CF_ID_SIZE - 1; i >= 0 && (name[i] == ' ' || name[i] == 0); --i) name[i] = 0;
    const int no = dse_dfi_g(sect(), name);
    if (dse_xsrch(DSE_XCUR, ix(), no > 0 ? no : 1, nullptr) == DSE_XS_NONE) ix()->cur = 0;
  }
  ix()->walk = ix()->cur;
  if (dse_cur->ref_row < 0) {
    if (const DSE_IE *e = curEntry()) {
      dse_cur->ref_row = static_cast<int16_t>(e->row);
      dse_cur->ref_col = static_cast<int16_t>(e->col);
    }
  }
  g.leave = g.stop = g.target = 0;
  while (!g.leave && !g.stop) {
    if (curField() <= 0) {
      g.leave = 1;
      break;
    }
    if (!g.pass) inputCurrItem(TLV_TEXT | 14, "!field", curName());
    const int16_t before = ix()->cur;
    g.keysRead = 0;
    dse_reoper();
    // Mode 7 ends the field it starts at; the fields after it are read.
    if (g.mode == 7) g.mode = 2;
    if (dse_cur->sect == nullptr) {
      putRc(22);
      g.stop = 5;
      break;
    }
    dse_renext();
    if (!g.keysRead && !g.leave && !g.stop && !g.pass && ix()->cur == before) {
      // A field passed without a key read whose key left the cursor on it
      // (down on the bottom row, a click on it) would be passed again with
      // the same key for ever: the next turn passes it forward.
      g.ktype = 8;
      g.kval = 3;
    }
  }
}

void dse_rekeys(uint8_t **ktype, uint8_t **kval) {
  if (ktype != nullptr) *ktype = &g.ktype;
  if (kval != nullptr) *kval = &g.kval;
}

void dse_reinp(void) {
  SSM_SD *sd = sect();
  DSE_SR *sr = inputRecord(sd);
  HOI_ROOT *root = hoi_cddr();
  if ((sr->flags & DSE_SRF_INTR) != 0 && root != nullptr) root->typeAhead = sr->resume_word;
  sr->flags &= static_cast<uint8_t>(~(DSE_SRF_INTR | DSE_SRF_PREVKEPT));
  sr->resume_word = 0;
  g.firstKey = 0;
  g.mode = pb() != nullptr ? static_cast<int>(hoi_pbu32(pb(), HOI_RC) & 0xFFFF) : 0;
  if (g.mode == 0) {
    setKeydir(1);
    for (const TLV_ITEMREF *r = tlv_sstart(dse_cur->values); r != nullptr; r = tlv_snext(dse_cur->values)) {
      if ((r->item[0] & 0x08) != 0 && reinterpret_cast<const char *>(r->item + 4)[0] != '#') {
        r->item[1] = static_cast<uint8_t>(r->item[1] & ~DSE_V_CHANGED);
      }
    }
  } else if (g.mode == 1) {
    if (sr->cur_field != 0 && pb() != nullptr) {
      const char *name = reinterpret_cast<const char *>(sr->obj + inputRd16(sr->obj, entryOf(sr->cur_field)));
      std::memset(pb()->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
      std::memcpy(pb()->bytes + HOI_CF_ID, name, std::min<size_t>(std::strlen(name), HOI_CF_ID_SIZE - 1));
    }
    g.mode = 2;
  }
  if (pb() != nullptr) hoi_pbput16(pb(), HOI_EXIT_NO, 0);
  g.pass = g.mode == 10 ? 1 : 0;
  if (g.mode == 10) g.mode = 2;
  if (g.mode != 4 && g.mode != 5 && g.mode != 7 && g.mode != 8 && g.mode != 9) putKey(8, 3);
  g.ktype = pb() != nullptr ? pb()->bytes[HOI_KEY_TYPE] : 8;
  g.kval = pb() != nullptr ? static_cast<uint8_t>(pb()->bytes[HOI_KEY_VAL] & 0x7F) : 3;
  g.exitKey = 0;
  g.vertPending = 0;
  g.rc = g.mode;
  g.msgKind = 0;
  dse_reloop();
  if (dse_cur->sect == nullptr) return;  // deleted by field code: 22, its record is gone
  if (g.stop != 0) {
    sr->flags |= DSE_SRF_INTR;
    sr->resume_word = root != nullptr ? root->typeAhead : 0;
    return;
  }
  int rc = 0;
  if (pb() != nullptr && pb()->bytes[HOI_INPUT_PROT] != 0) rc = 10;
  if (!g.pass) {
    rc = 3;
    uint8_t t = g.ktype, v = g.kval;
    if (t == 8 && v == 27) { t = 3; v = 50; }
    if (t == 8 && v == 29) { t = 3; v = 52; }
    putKey(t, v);
    putRc(3);
    TLV_ADM *list = tlv_loa(dse_cur->pb_buf, kHandOut, nullptr, nullptr);
    bool ok = list != nullptr;
    if (ok) {
      const TLV_ITEMREF *r = curValue();
      const std::string text = inputValueText(r);
      const uint16_t type = r != nullptr ? static_cast<uint16_t>(r->item[0] << 8 | r->item[1]) : curType();
      ok = tlv_witem(list, type, "!FID", static_cast<int32_t>(text.size() + 1), text.c_str()) != nullptr;
      if (tlv_lcl(list) < 0) ok = false;
    }
    dse_repb();
    if (!ok) {
      putRc(51);
      return;
    }
  }
  putRc(rc);
  if (rc == 0 || rc == 12) {
    sr->flags &= static_cast<uint8_t>(~DSE_SRF_INTR);
    dse_todb(sd, dse_cur->dial_buf);
    putRc(dse_tosb(sd));
    dse_cur->index_kind = 0;
  } else if (rc == 3 || rc == 4) {
    sr->flags |= DSE_SRF_INTR;
    sr->resume_word = root != nullptr ? root->typeAhead : 0;
  }
}

// ---- Receive and send ---------------------------------------------------------------------

void dse_rpost(KOZ_PB *p, TLV_ADM *db, int rc, uint32_t sub) {
  if (p == nullptr || db == nullptr) return;
  if ((sub & 0x01) != 0 || (rc == 0 && (sub & 0x0800) == 0)) {
    dse_rminp();
  } else if (rc == 3) {
    const uint8_t t = p->bytes[HOI_KEY_TYPE], v = p->bytes[HOI_KEY_VAL];
    if (t < 23 || (v >= 1 && v <= 119)) tlv_ditem(db, kHandOut, nullptr);
  } else if (rc != 4 && rc != 7 && rc != 41 && rc != 42) {
    tlv_dall(db);
  }
}

int dse_receiv(KOZ_PB *p, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial) {
  if (p == nullptr) return 0;  // the ruler's offset question: none
  if (dse_cur == nullptr || sd == nullptr || inputRecord(sd) == nullptr) return 22;
  if (sd != dse_cur->sect) return 22;
  dse_cur->pb = p;
  dse_cur->pb_buf = db;
  dse_cur->dial_buf = dial;
  HOI_ROOT *root = hoi_cddr();
  SSM_FD *fd = sd->pd != nullptr ? sd->pd->fd : nullptr;
  dse_cur->form_no = fd != nullptr ? static_cast<uint16_t>(fd->form_no) : 1;
  (void)root;
  g.sub = hoi_pbu32(p, HOI_SUB_FUN);
  g.fillOpt = com_fwopt(".");
  try {
    // The edit buffer lasts from one receive to the next: after a message
    // (modes 6 and 8) the field goes on with the text it was left with.
    const size_t size = dse_cur->edit_size != 0 ? dse_cur->edit_size : static_cast<size_t>(dse_cur->ds3) + 1;
    if (g.data.size() != size) g.data.assign(size, 0);
  } catch (...) {
    putRc(51);
    return 51;
  }
  if ((g.sub & 0xFF) == 2) {
    const int rc = dse_rfid(db, sd);
    putRc(rc);
    return rc;
  }
  if ((g.sub & 0x01) == 0 && (sd->sd_flags2 & SSM_SDF2_NOINPUT) != 0) {
    // The dialogue gave the section no input: refused, nothing handed
    // back. Bit 0x01 (hand back only) takes no input and is not refused.
    putRc(11);
    return 11;
  }
  if ((g.sub & 0x01) != 0 && (sd->sd_flags2 & SSM_SDF2_NOINPUT) == 0) {
    // Hand out only: the values as they stand, all of them (0x4000) or
    // those of the name list, without an input cycle and so without
    // taking a key of the operator's type-ahead. (A section without input
    // runs its cycle, which never waits for a key.)
    dse_rpost(p, db, 0, g.sub);
    g.rc = static_cast<int>(hoi_pbu32(p, HOI_RC) & 0xFFFF);
    return g.rc;
  }
  // The index: browse (0x4000) opens it from all fields unless it is open
  // so already; update opens it from the request's name list, or from all
  // fields, unless input resumes (mode 3 or 4) on an index opened so.
  const int mode = static_cast<int>(hoi_pbu32(p, HOI_RC) & 0xFFFF);
  if (mode == 0 || dse_cur->index_kind == 0 || dse_cur->index.e == nullptr) dse_cur->open_mode = 0;
  int rc = 0;
  if ((g.sub & 0x4000) != 0) {
    if (dse_cur->open_mode != 1) rc = dse_xopen(nullptr, sd);
    dse_cur->open_mode = 1;
  } else if (dse_cur->open_mode != 2 || (mode != 3 && mode != 4)) {
    const bool named = db != nullptr && tlv_sitem(db, kInputNameList, nullptr) != nullptr;
    rc = dse_xopen(named ? db : nullptr, sd);
    dse_cur->open_mode = 2;
  }
  if (rc == 51) {
    dse_cur->open_mode = 0;
    putRc(51);
    return 51;
  }
  // Input by columns, else by rows, when the receive or an earlier one
  // asked for it: the section keeps the order for the receives after.
  if ((g.sub & 0x20000000u) != 0 || (sd->sd_flags2 & SSM_SDF2_BYCOLS) != 0) {
    dse_xsort(1, ix());
    sd->sd_flags2 |= SSM_SDF2_BYCOLS;
  } else if ((g.sub & 0x10000000u) != 0 || (sd->sd_flags2 & SSM_SDF2_BYROWS) != 0) {
    dse_xsort(4, ix());
    sd->sd_flags2 |= SSM_SDF2_BYROWS;
  }
  if (rc == 11) {
    dse_cur->open_mode = 0;
    putRc(11);
    return 11;
  }
  dse_reinp();
  dse_rpost(p, db, static_cast<int>(hoi_pbu32(p, HOI_RC) & 0xFFFF), g.sub);
  dse_skh(12);
  g.rc = static_cast<int>(hoi_pbu32(p, HOI_RC) & 0xFFFF);
  return g.rc;
}

namespace {

// Stores a value into a field of the section in hand (none: empties it),
// refreshing the edit buffer of the current field; a shown section
// repaints the field.
int scopy(SSM_SD *sd, int no, const char *text, int len) {
  const DSE_SR *sr = inputRecord(sd);
  uint32_t fd = 0;
  if (sr == nullptr || dse_dfp_g(sd, no, &fd, nullptr, nullptr) != 0) return 12;
  const char *name = reinterpret_cast<const char *>(sr->obj + inputRd16(sr->obj, fd));
  const uint16_t type = (sr->obj[fd + 8] & 3) == 0 ? TLV_NUMBER : TLV_TEXT;
  const TLV_ITEMREF *old = tlv_sitem(dse_cur->values, type, name);
  if (text == nullptr && old != nullptr && (old->item[1] & DSE_V_EMPTY) != 0) return 0;  // empty already
  const uint8_t keep = old != nullptr ? static_cast<uint8_t>(old->item[1] & 0x4F) : 0;
  if (dse_icopy(sd, fd, nullptr, dse_cur->values, keep, text != nullptr ? len : 0, text != nullptr ? text : "", name) ==
      nullptr) {
    return 51;
  }
  if (sd == sect() && !g.data.empty() && curField() == no) {
    // The field input stopped at: its edit buffer takes the new value, as
    // if typed, so that the input going on keeps it.
    g.minus = rebuf();
    g.frecFlags |= 0x2000 | VTH_FLD_CHANGED;
  }
  if (sd->state != SSM_NOTSHOWN) {
    const SectionValues sv(sd);
    writeFieldOf(sd, no, sv);
  }
  return 0;
}

// The field named in a send: "!FID" is the current field.
int sendField(SSM_SD *sd, const char *name) {
  if (std::strcmp(name, "!FID") == 0) {
    const DSE_SR *sr = inputRecord(sd);
    return sr != nullptr && sr->cur_field != 0 ? sr->cur_field : -1;
  }
  return dse_dfi_g(sd, name);
}

// The names of the name list 0xC402 (each ended by a zero byte).
bool nameList(TLV_ADM *db, std::vector<std::string> *out) {
  const TLV_ITEMREF *r = db != nullptr ? tlv_sitem(db, kInputNameList, nullptr) : nullptr;
  if (r == nullptr) return false;
  const int32_t len = static_cast<int32_t>((uint32_t(r->item[2]) << 8 | r->item[3]) - (r->value - r->item));
  const char *p = reinterpret_cast<const char *>(r->value);
  for (int32_t i = 0; i < len;) {
    const size_t n = strnlen(p + i, static_cast<size_t>(len - i));
    if (n > 0) out->emplace_back(p + i, n);
    i += static_cast<int32_t>(n) + 1;
  }
  return true;
}

}  // namespace

int dse_send(KOZ_PB *p, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial) {
  if (p == nullptr || sd == nullptr || inputRecord(sd) == nullptr || dse_cur == nullptr) return 22;
  dse_cur->pb = p;
  dse_cur->pb_buf = db;
  dse_cur->dial_buf = dial;
  uint32_t sub = hoi_pbu32(p, HOI_SUB_FUN);
  if ((sub & 0x02000000u) != 0) {
    inputCurrItem(TLV_NUMBER | 16, "!modified", "+0");
    sub &= ~0x02000000u;
    hoi_pbput32(p, HOI_SUB_FUN, sub);
  }
  int rc = 0;
  bool rewrite = false;
  try {
    if (sub == 0x1000) {
      // Every list 0xD401 of the request buffer: its values go into the
      // fields named; other names are kept as they are (internal ones are
      // passed over).
      TLV_ADM *list = db != nullptr && tlv_sitem(db, kHandOut, nullptr) != nullptr ? tlv_lor(db, kHandOut, nullptr, nullptr)
                                                                                     : nullptr;
      if (list == nullptr) {
        rc = 95;
      } else {
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<uint16_t> types;
        for (const TLV_ITEMREF *r = tlv_sstart(list); r != nullptr; r = tlv_snext(list)) {
          if ((r->item[0] & 0x08) == 0) continue;
          items.emplace_back(reinterpret_cast<const char *>(r->item + 4), inputValueText(r));
          types.push_back(static_cast<uint16_t>(r->item[0] << 8 | r->item[1]));
        }
        tlv_close(list);
        for (size_t i = 0; i < items.size() && rc == 0; ++i) {
          const std::string &name = items[i].first, &text = items[i].second;
          const int no = sendField(sd, name.c_str());
          if (no > 0) {
            rc = scopy(sd, no, text.c_str(), static_cast<int>(text.size()));
          } else if (!dse_internal(name.c_str())) {
            if (tlv_witem(dse_cur->values, types[i], name.c_str(), static_cast<int32_t>(text.size() + 1), text.c_str()) ==
                nullptr) {
              rc = 51;
            }
          }
        }
      }
    } else if ((sub & 0x4000) != 0) {
      switch (sub & 0xFF) {
        case 4: rc = dse_dbuf(sd, dial); break;
        case 3:
          rc = dse_dbuf(sd, nullptr);
          inputCurrItem(TLV_NUMBER | 16, "!modified", "+0");
          break;
        case 8: rc = dse_defval(sd); break;
        case 1: rc = dse_erase(sd); break;
        default: rc = 90;
      }
      rewrite = rc == 0;
    } else if ((sub & 0x1000) != 0 && (sub & 0x01) != 0) {
      // The fields named are emptied; other names lose their items.
      std::vector<std::string> names;
      if (!nameList(db, &names)) {
        rc = 95;
      } else {
        for (const std::string &name : names) {
          const int no = dse_dfi_g(sd, name.c_str());
          if (no > 0) {
            if (const int r = scopy(sd, no, nullptr, 0); r != 0) rc = r;
          } else if (!dse_internal(name.c_str())) {
            if (tlv_sitem(dse_cur->values, TLV_BYTES, name.c_str()) == nullptr) {
              rc = 12;
            } else {
              tlv_ditem(dse_cur->values, TLV_BYTES, name.c_str());
            }
          }
        }
      }
    } else if ((sub & 0x1000) != 0 && (sub & 0x02) != 0) {
      // Attributes of the fields named: protection, and the display
      // attribute given in 0xC407 (four bytes, most significant first).
      std::vector<std::string> names;
      const TLV_ITEMREF *a = db != nullptr ? tlv_sitem(db, 0xC407, nullptr) : nullptr;
      uint32_t attr = 0;
      const bool hasAttr = a != nullptr && (uint32_t(a->item[2]) << 8 | a->item[3]) - (a->value - a->item) >= 4;
      if (hasAttr) attr = uint32_t(a->value[0]) << 24 | uint32_t(a->value[1]) << 16 | uint32_t(a->value[2]) << 8 | a->value[3];
      if (!nameList(db, &names) || (!hasAttr && (sub & 0x30) == 0)) {
        rc = 95;
      } else {
        for (const std::string &name : names) {
          const int no = dse_dfi_g(sd, name.c_str());
          uint32_t fd = 0;
          TLV_ITEM *value = nullptr;
          uint8_t *fa = nullptr;
          if (no <= 0 || dse_dfp_g(sd, no, &fd, &value, &fa) != 0 || value == nullptr || fa == nullptr) {
            rc = 12;
            continue;
          }
          // The value's number byte keeps its state bits 0x70 and takes
          // the attribute's short form (low nibble, bit 7 for an extended
          // attribute); without an attribute only the protection changes.
          uint8_t nb = value[1];
          const uint32_t shortForm = hasAttr ? vth_shat(attr) : 0;
          if (hasAttr) nb = static_cast<uint8_t>((nb & 0x70) | (shortForm & 0x8F));
          if ((sub & 0x10) != 0) nb |= DSE_V_PROT;
          if ((sub & 0x20) != 0) nb &= static_cast<uint8_t>(~DSE_V_PROT);
          value[1] = nb;
          if (hasAttr) {
            // Set from the short form (the value itself when it is an
            // extended one); then the foreground (0x070500) and background
            // (0x380200) colour bits of the value replace the field's own.
            uint32_t a = (shortForm & 0x80) != 0 ? attr : vth_xtat(static_cast<uint8_t>(shortForm & 0x0F));
            for (const uint32_t colour : {0x070500u, 0x380200u}) {
              if ((attr & colour) != 0) a = (a & ~colour) | (attr & colour);
            }
            fa[DSE_FA_ATTR] = uint8_t(a);
            fa[DSE_FA_ATTR + 1] = uint8_t(a >> 8);
            fa[DSE_FA_ATTR + 2] = uint8_t(a >> 16);
            fa[DSE_FA_ATTR + 3] = uint8_t(a >> 24);
            if (sd->state != SSM_NOTSHOWN) {
              const SectionValues sv(sd);
              writeFieldOf(sd, no, sv);
            }
          }
        }
      }
    }
  } catch (...) {
    rc = 51;
  }
  if (rewrite && sd->state != SSM_NOTSHOWN) dse_displ(sd, 0, sd->rows);
  hoi_pbput32(p, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

}  // extern "C"

extern "C" int dse_scopy(SSM_SD *sd, int no, const char *text, int len) { return scopy(sd, no, text, len); }

// The field read in progress, for readers from code: the edit buffer of field
// no of sd while it is the current field of a receive of the section in
// hand. A numeric field's text comes with its sign and '.' as separator.
extern "C" int dse_editval(SSM_SD *sd, int no, std::string *text, int *numeric) {
  if (sd == nullptr || sd != sect() || g.data.empty() || dse_cur->cur_no == 0 || curField() != no) return 0;
  const DSE_SR *sr = inputRecord(sd);
  if (sr == nullptr || (sr->flags & DSE_SRF_INHAND) == 0) return 0;
  std::string t = editText();
  *numeric = curNumeric() ? 1 : 0;
  if (*numeric != 0 && !t.empty()) {
    // As the field's end will store it: the typed separator as '.', the
    // sign in front, and digits typed without a separator (decimal entry
    // "no") with the field's decimals.
    const size_t at = t.find(sepChar());
    if (at != std::string::npos && at + 1 < t.size()) t[at] = '.';
    else if (at != std::string::npos) t.erase(at, 1);
    if (t.empty() || (t[0] != '-' && t[0] != '+')) t.insert(t.begin(), g.minus != 0 ? '-' : '+');
    const int d = decimals();
    if (entryKind() == 1 && d > 0 && t.find('.') == std::string::npos) {
      std::string digits = t.substr(1);
      if (static_cast<int>(digits.size()) < d) digits.insert(0, static_cast<size_t>(d) - digits.size(), '0');
      digits.insert(digits.size() - static_cast<size_t>(d), ".");
      if (digits[0] == '.') digits.insert(0, "0");
      t = t.substr(0, 1) + digits;
    }
  }
  *text = t;
  return 1;
}

// Paints field no of sd with its value and attribute (a displayed section).
extern "C" void dse_wfld(SSM_SD *sd, int no) {
  if (sd == nullptr || sd->state == SSM_NOTSHOWN) return;
  const SectionValues sv(sd);
  writeFieldOf(sd, no, sv);
}
