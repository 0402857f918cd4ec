// Field input on the character grid: one field of a list window is edited
// in place (insert or overwrite, numeric fields within their digit counts)
// until a key ends the input. Interface: veq/vth_key.h.
//
// The field's text is a NUL-padded buffer of bufSize bytes: positions 0 to
// maxLength - 1 are input positions, a NUL position is empty. Up to 40
// positions behind the input positions (within the buffer) form the
// shifting area, so that text pushed out by insertions comes back on
// deletion. Position p of the text shows at cell (row, col + p).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "vth_keys.h"

namespace {

constexpr int32_t kShiftArea = 40;
constexpr int kIndInsert = 2;

bool numeric(const VTH_FIELD *f) { return (f->flags & VTH_FLD_NUMERIC) != 0; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool kaPrintable(int c) { return (c >= 32 && c <= 126) || (c >= 160 && c <= 254); }

char *first(VTH_READER *r) { return r->field->text; }

// One past the last non-NUL position of the shifting area.
char *textEnd(VTH_READER *r) {
  char *p = r->shiftEnd;
  while (p >= first(r) && *p == '\0') --p;
  return p + 1;
}

// End of the entered input positions (at most the last input position + 1).
char *inputEnd(VTH_READER *r) { return std::min(textEnd(r), r->lastPos + 1); }

void end(VTH_READER *r, int type, int value) {
  r->keyType = static_cast<uint8_t>(type);
  r->keyValue = static_cast<uint8_t>(value);
  r->ended = 1;
  r->state = VTH_ENDED;
}

void changed(VTH_READER *r) { r->field->flags |= VTH_FLD_CHANGED | VTH_FLD_SKTEXT; }

void placeCursor(VTH_READER *r) {
  if (r->ls == nullptr) return;
  vth_cufu(r->ls, 0, r->field->row, r->field->col + static_cast<int32_t>(r->cur - first(r)));
  vth_cursorPlace(r->ls);
}

// Shows the field from position from to its display end.
void display(VTH_READER *r, char *from) {
  VTH_FIELD *f = r->field;
  if (r->ls == nullptr || (f->flags & VTH_FLD_SUPPRESSED) != 0) return;
  const int32_t cells = std::max<int32_t>(f->displayWidth, f->maxLength);
  const int32_t start = static_cast<int32_t>(from - first(r));
  if (start >= cells) return;
  const char *te = inputEnd(r);
  std::string line;
  for (int32_t p = start; p < cells; ++p) {
    const char *at = first(r) + p;
    if (p >= f->maxLength) line += ' ';
    else if (at < te && *at != '\0') line += f->echo != 0 ? static_cast<char>(f->echo) : *at;
    else line += static_cast<char>(r->fillChar);
  }
  const uint32_t saved = vth_gtat(r->ls);
  if ((f->flags & VTH_FLD_KEEPATTR) == 0) vth_puat(r->ls, 0, f->attr);
  const int32_t row = r->ls->curRow, col = r->ls->curCol;
  vth_geds(r->ls, 1, f->row, f->col + start, line.data(), static_cast<int32_t>(line.size()));
  r->ls->curRow = row;
  r->ls->curCol = col;
  if ((f->flags & VTH_FLD_KEEPATTR) == 0) vth_puat(r->ls, 0, saved);
}

// Digits before and after the cursor (vth_kcount), up to the text's end.
void count(VTH_READER *r, int32_t *before, int32_t *after) {
  *before = *after = 0;
  for (char *p = first(r); p < inputEnd(r); ++p) {
    if (!isDigit(*p)) continue;
    if (p < r->cur) ++*before;
    else ++*after;
  }
}

// Shifts the text from the cursor one position right (insert a blank).
void shiftRight(VTH_READER *r) {
  char *stop = r->insToEnd != 0 ? r->lastPos : r->shiftEnd;
  if (r->cur > stop) return;
  const char lost = *stop;
  if (numeric(r->field) && isDigit(lost)) {
    // A digit pushed off the end of the shifting area.
    if (r->sepPtr != nullptr) --r->decDigits;
    else --r->intDigits;
  }
  std::memmove(r->cur + 1, r->cur, static_cast<size_t>(stop - r->cur));
  *r->cur = ' ';
  if (r->sepPtr != nullptr && r->sepPtr >= r->cur) r->sepPtr = r->sepPtr < stop ? r->sepPtr + 1 : nullptr;
  changed(r);
  display(r, r->cur);
}

// Shifts the text behind the cursor one position left (delete).
void shiftLeft(VTH_READER *r) {
  char *stop = r->insToEnd != 0 ? r->lastPos : r->shiftEnd;
  if (r->cur > stop) return;
  std::memmove(r->cur, r->cur + 1, static_cast<size_t>(stop - r->cur));
  *stop = static_cast<char>(r->field->pad);
  if (r->sepPtr != nullptr && r->sepPtr > r->cur) --r->sepPtr;
  changed(r);
  display(r, r->cur);
}

// Numeric insert (vth_knins): false when refused.
bool numericInsert(VTH_READER *r) {
  VTH_FIELD *f = r->field;
  if (inputEnd(r) - first(r) >= f->maxLength && *r->lastPos != '\0') return false;
  const bool decimals = r->sepPtr != nullptr && r->cur > r->sepPtr;
  if (decimals ? r->decDigits >= f->maxDec : r->intDigits >= f->maxInt) return false;
  shiftRight(r);
  return true;
}

// Numeric delete at the cursor (vth_kndel): false when refused.
bool numericDelete(VTH_READER *r) {
  const char c = *r->cur;
  if (c == r->sep && r->sep != 0 && r->cur == r->sepPtr) {
    if (r->intDigits + r->decDigits > r->field->maxInt) return false;
    r->intDigits += r->decDigits;
    r->decDigits = 0;
    r->sepPtr = nullptr;
  } else if (isDigit(c)) {
    if (r->sepPtr != nullptr && r->cur > r->sepPtr) --r->decDigits;
    else --r->intDigits;
  }
  shiftLeft(r);
  return true;
}

// Stores the typed character (vth_kputc) and moves on or ends (auto-skip).
void putChar(VTH_READER *r, char c) {
  *r->cur = c;
  changed(r);
  display(r, r->cur);
  if (r->cur >= r->lastPos) {
    if ((r->field->flags & VTH_FLD_NOSKIP) == 0) end(r, 3, 11);
    return;
  }
  ++r->cur;
}

// NUL positions before the cursor become blanks (vth_kdspb).
void blankGap(VTH_READER *r) {
  for (char *p = first(r); p < r->cur; ++p)
    if (*p == '\0') *p = ' ';
}

// The numeric rule (vth_knmode) for a digit or the separator.
void numericChar(VTH_READER *r, char c) {
  VTH_FIELD *f = r->field;
  if (c == r->sep) {
    if (*r->cur == r->sep) return putChar(r, c);
    if (r->sepPtr != nullptr) return (void)vth_bekb(1);
    int32_t before = 0, after = 0;
    count(r, &before, &after);
    if (before > f->maxInt || after > f->maxDec) return (void)vth_bekb(1);
    r->sepPtr = r->cur;
    r->intDigits = before;
    r->decDigits = after;
    return putChar(r, c);
  }
  if (r->sep != 0 && *r->cur == r->sep && r->cur == r->sepPtr) {
    if (r->intDigits + r->decDigits >= f->maxInt) return (void)vth_bekb(1);
    r->intDigits += r->decDigits + 1;
    r->decDigits = 0;
    r->sepPtr = nullptr;
    return putChar(r, c);
  }
  if (isDigit(*r->cur)) return putChar(r, c);
  if (r->sepPtr != nullptr && r->cur > r->sepPtr) {
    if (r->decDigits >= f->maxDec) return (void)vth_bekb(1);
    ++r->decDigits;
  } else {
    if (r->intDigits >= f->maxInt) return (void)vth_bekb(1);
    ++r->intDigits;
  }
  putChar(r, c);
}

void recount(VTH_READER *r) {
  VTH_FIELD *f = r->field;
  r->sepPtr = nullptr;
  r->intDigits = r->decDigits = 0;
  if (f->sepPos > 0 && f->sepPos <= f->maxLength && r->sep != 0 && first(r)[f->sepPos - 1] == r->sep)
    r->sepPtr = first(r) + f->sepPos - 1;
  for (char *p = first(r); p < inputEnd(r); ++p) {
    if (r->sepPtr == nullptr && r->sep != 0 && *p == r->sep) r->sepPtr = p;
    if (!isDigit(*p)) continue;
    if (r->sepPtr != nullptr && p > r->sepPtr) ++r->decDigits;
    else ++r->intDigits;
  }
}

// The field emptied (first key clears).
void clearField(VTH_READER *r) {
  std::memset(first(r), 0, static_cast<size_t>(r->shiftEnd - first(r) + 1));
  r->sepPtr = nullptr;
  r->intDigits = r->decDigits = 0;
  r->cur = first(r);
  display(r, first(r));
}

// First key after entry (vth_ktyp1) for a cursor or editing key.
void firstKey(VTH_READER *r) {
  VTH_FIELD *f = r->field;
  f->flags &= ~VTH_FLD_FIRSTCLEARS;
  if ((f->flags & VTH_FLD_SHOWEND) != 0) {
    if (f->echo != 0) f->flags |= VTH_FLD_SUPPRESSED;
    else display(r, first(r));
  }
  r->cur = first(r) + std::min<int32_t>(f->displayOffset, f->maxLength > 0 ? f->maxLength - 1 : 0);
}

void init(VTH_READER *r) {
  VTH_KEYS &k = vth_keys();
  VTH_FIELD *f = r->field;
  f->keyType = f->keyValue = 0;
  f->cursorOffset = 0;
  r->sep = (f->flags & VTH_FLD_NOSEP) != 0 ? 0 : (f->flags & VTH_FLD_COMMA) != 0 ? ',' : '.';
  r->fillChar = ' ';
  if (com_fwopt(".") != 0 && (f->flags & VTH_FLD_NOFILL) == 0) r->fillChar = f->fill != 0 ? f->fill : 183;
  if (k.editing == nullptr) k.editing = r;
  const int32_t bufSize = f->bufSize > 0 ? f->bufSize : 1;
  const int32_t maxLength = std::min<int32_t>(f->maxLength, bufSize);
  f->maxLength = static_cast<uint16_t>(maxLength);
  r->bufEnd = first(r) + bufSize - 1;
  r->lastPos = first(r) + (maxLength > 0 ? maxLength - 1 : 0);
  r->shiftEnd = std::min(r->lastPos + kShiftArea, r->bufEnd);
  if (maxLength == 0) r->shiftEnd = r->lastPos;
  // Nothing behind the input positions is the field's text.
  if (maxLength > 0 && r->lastPos < r->shiftEnd)
    std::memset(r->lastPos + 1, 0, static_cast<size_t>(r->shiftEnd - r->lastPos));
  recount(r);
  if (numeric(f) && f->displayOffset > 0 && (f->flags & (VTH_FLD_SHOWEND | VTH_FLD_SELECT)) != 0) {
    for (int i = 0; i < f->displayOffset; ++i) vth_keybuf(nullptr, 3, 1);
    f->flags |= VTH_FLD_FIRSTCLEARS;
    f->displayOffset = 0;
  }
  r->cur = first(r) + std::min<int32_t>(f->displayOffset, maxLength > 0 ? maxLength - 1 : 0);
  r->state = VTH_READING;
  if ((f->flags & VTH_FLD_SELECT) != 0 && !numeric(f)) {
    f->flags &= ~VTH_FLD_SELECT;
    f->flags |= VTH_FLD_SHOWEND | VTH_FLD_FIRSTCLEARS;
  }
  display(r, first(r));
  placeCursor(r);
  // The soft keys the section and the field installed for this read.
  skh_displ();
}

void finish(VTH_READER *r) {
  VTH_KEYS &k = vth_keys();
  VTH_GLOB *g = vth_glob();
  VTH_FIELD *f = r->field;
  const int32_t offset = static_cast<int32_t>(r->cur - first(r));
  f->cursorOffset = offset;
  f->displayOffset = static_cast<uint16_t>(offset);
  if (f->maxLength < f->bufSize) first(r)[f->maxLength] = '\0';
  if (numeric(f)) {
    std::string digits;
    for (int32_t i = 0; i < f->maxLength; ++i) {
      const char c = first(r)[i];
      if (c != ' ' && c != '\0') digits += c;
    }
    f->sepPos = 0;
    int32_t ints = 0, decs = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (digits[i] == r->sep && r->sep != 0 && f->sepPos == 0) f->sepPos = static_cast<uint16_t>(i + 1);
      else if (isDigit(digits[i])) (f->sepPos != 0 ? decs : ints)++;
    }
    f->decimals = static_cast<uint16_t>(decs);
    f->length = static_cast<uint16_t>(ints + decs + (f->sepPos != 0 ? 1 : 0));
    std::memset(first(r), 0, f->maxLength);
    if (!digits.empty()) std::memcpy(first(r), digits.data(), std::min<size_t>(digits.size(), f->maxLength));
    if (f->echo == 0 && (f->flags & VTH_FLD_CHANGED) != 0) display(r, first(r));
  } else {
    int32_t n = f->maxLength;
    const bool keepBlanks = g != nullptr && g->optT != 0;
    while (n > 0 && (first(r)[n - 1] == '\0' || (!keepBlanks && first(r)[n - 1] == ' '))) --n;
    std::memset(first(r) + n, 0, static_cast<size_t>(f->maxLength - n));
    f->length = static_cast<uint16_t>(n);
  }
  // The column becomes the cursor's only now: the compacted text above is
  // shown from the field's first cell.
  f->col += offset;
  if (r->ls != nullptr) vth_cufu(r->ls, 0, f->row, f->col);
  f->keyType = r->keyType;
  f->keyValue = r->keyValue;
  if (f->skip != 0 && g != nullptr && k.kbRead >= 0) {
    // Skip the type-ahead of the soft key up to its closing 3, 99.
    for (int32_t i = k.kbRead; i + 1 < k.kbFill; ++i) {
      if (g->keyBuf[i] == 3 && g->keyBuf[i + 1] == 99) {
        k.kbRead = i + 2;
        break;
      }
    }
    if (k.kbRead >= k.kbFill) k.kbRead = -1, k.kbFill = 0;
  }
  f->skip = 0;
  if (k.editing == r) k.editing = nullptr;
}

// A runtime key (type 3) on a field with input positions or a display
// width; keys that end the input put the reader into its ended state.
void editKey(VTH_READER *r, int value) {
  VTH_FIELD *f = r->field;
  const bool prot = (f->flags & VTH_FLD_PROTECTED) != 0;
  if (prot && value >= 4 && value <= 6) return (void)vth_bekb(1);
  switch (value) {
    case 1:
      if (r->cur >= r->lastPos) {
        if ((f->flags & VTH_FLD_NORIGHTEND) == 0) end(r, 3, 12);
      } else if (!numeric(f) || r->cur < inputEnd(r)) {
        ++r->cur;
      }
      break;
    case 8: {
      char *e = std::min(inputEnd(r), r->lastPos);
      r->cur = r->cur == e ? r->lastPos : e;
      break;
    }
    case 2:
      if (r->cur <= first(r)) {
        if ((f->flags & VTH_FLD_NOLEFTEND) == 0) end(r, 3, 13);
      } else {
        --r->cur;
      }
      break;
    case 9: {
      char *e = std::min(inputEnd(r), r->lastPos);
      r->cur = r->cur > e ? e : first(r);
      break;
    }
    case 3:
      if (prot) return (void)vth_bekb(1);
      if (numeric(f)) {
        if (!numericInsert(r)) vth_bekb(1);
      } else {
        shiftRight(r);
      }
      break;
    case 4:
      if (numeric(f)) {
        if (!numericDelete(r)) vth_bekb(1);
      } else {
        shiftLeft(r);
      }
      break;
    case 5:
      if (r->cur <= first(r)) {
        if ((f->flags & VTH_FLD_NOLEFTEND) == 0) end(r, 3, 13);
        break;
      }
      --r->cur;
      if (*r->cur == '\0') {
        display(r, r->cur);
        break;
      }
      if (numeric(f)) {
        if (!numericDelete(r)) {
          ++r->cur;
          vth_bekb(1);
        }
      } else {
        shiftLeft(r);
      }
      break;
    case 6:
      vth_kaEraseToEnd(r);
      end(r, 3, 6);
      break;
    case 50: {
      // A click outside the field leaves its position queued for the caller,
      // which finds what was clicked; one inside takes it.
      int32_t row = -1, col = -1;
      vth_fifo(3, &row);
      vth_fifo(4, &col);
      if (row != f->row || col < f->col || col >= f->col + std::max<int32_t>(f->displayWidth, f->maxLength)) {
        end(r, 3, 50);
        break;
      }
      vth_fifo(0, &row);
      vth_fifo(0, &col);
      char *target = std::min(first(r) + (col - f->col), std::min(inputEnd(r), r->lastPos));
      if (numeric(f)) {
        for (char *p = r->cur; p < target; ++p) vth_keybuf(nullptr, 3, 1);
        for (char *p = r->cur; p > target; --p) vth_keybuf(nullptr, 3, 2);
      } else {
        r->cur = target;
      }
      break;
    }
    case 7: break;  // Insert toggled by the reader
    default: end(r, 3, value); break;
  }
}

void typed(VTH_READER *r, int c) {
  VTH_FIELD *f = r->field;
  const bool prot = (f->flags & VTH_FLD_PROTECTED) != 0;
  if (!kaPrintable(c) || prot || f->maxLength == 0) return (void)vth_bekb(1);
  const bool insert = slh_switch(SLH_QUERY, kIndInsert) == 1;
  if (!numeric(f)) {
    blankGap(r);
    if (insert) shiftRight(r);
    return putChar(r, static_cast<char>(c));
  }
  if (!isDigit(c) && !(r->sep != 0 && c == r->sep)) return (void)vth_bekb(1);
  blankGap(r);
  if (insert) {
    if (c == r->sep && *r->cur == r->sep) return (void)vth_bekb(1);
    if (*r->cur != '\0' && !numericInsert(r)) return (void)vth_bekb(1);
  }
  numericChar(r, static_cast<char>(c));
}

}  // namespace

extern "C" {

// An acknowledging key at a cell: field input on a field without input
// positions, repeated while it ends with 3, 11 to 13.
static int acknowledge(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength,
                       const uint8_t *table, uint8_t *type, uint8_t *value, TLV_ADM *object, uint32_t extra) {
  char text[2] = {};
  VTH_FIELD f{};
  do {
    f = VTH_FIELD{};
    f.text = text;
    f.bufSize = sizeof text;
    f.row = row;
    f.col = col;
    f.flags = VTH_FLD_NOSKIP | VTH_FLD_KEEPATTR | VTH_FLD_SKUNCHECKED | extra;
    if (vth_kadr(ls, &f, mask, tableLength, table, object) == 0) {
      f.keyType = 3;
      f.keyValue = 0;
      break;
    }
  } while (f.keyType == 3 && (f.keyValue == 11 || f.keyValue == 12 || f.keyValue == 13));
  if (type != nullptr) *type = f.keyType;
  if (value != nullptr) *value = f.keyValue;
  return 1;
}

void vth_kaEraseToEnd(VTH_READER *r) {
  if (r == nullptr || r->field == nullptr || r->cur == nullptr) return;
  if (numeric(r->field)) {
    for (char *p = r->cur; p <= r->shiftEnd; ++p) {
      if (p == r->sepPtr) r->sepPtr = nullptr;
      else if (isDigit(*p)) (r->sepPtr != nullptr && p > r->sepPtr ? r->decDigits : r->intDigits)--;
    }
  }
  std::memset(r->cur, 0, static_cast<size_t>(r->shiftEnd - r->cur + 1));
  changed(r);
  display(r, r->cur);
}

void vth_kaShowFromStart(VTH_READER *r) {
  if (r == nullptr || r->field == nullptr) return;
  r->cur = first(r);
  display(r, first(r));
  placeCursor(r);
}

int vth_kadr(VTH_LS *ls, VTH_FIELD *f, int32_t mask, int32_t tableLength, const uint8_t *table,
             TLV_ADM *object) {
  if (f == nullptr || f->text == nullptr) return 0;
  VTH_KEYS &k = vth_keys();
  VTH_READER *r = vth_krBegin(ls, f, mask, object);
  if (r == nullptr) return 0;
  const int mark = vth_field(ls, 1);
  VTH_LS *outer = k.reading;
  k.reading = ls;
  init(r);
  while (r->state == VTH_READING && r->ended == 0) {
    const int b = vth_kfkr(f, object, mask, tableLength, table, 0);
    if (b != 0) {
      if ((f->flags & VTH_FLD_FIRSTCLEARS) != 0 && (f->flags & VTH_FLD_PROTECTED) == 0 &&
          (!numeric(f) || isDigit(b) || (r->sep != 0 && b == r->sep))) {
        f->flags &= ~VTH_FLD_FIRSTCLEARS;
        if (f->displayOffset == 0) clearField(r);
      }
      typed(r, b);
      placeCursor(r);
      continue;
    }
    const int type = r->keyType, value = r->keyValue;
    if (type == 3 && value == 14 && numeric(f) && (f->flags & VTH_FLD_MINUSEND) != 0) break;
    if (type == 3 && (f->maxLength > 0 || f->displayWidth > 0)) {
      if ((f->flags & VTH_FLD_FIRSTCLEARS) != 0 && (f->flags & VTH_FLD_PROTECTED) == 0 &&
          ((value >= 1 && value <= 5) || (value >= 7 && value <= 9)))
        firstKey(r);
      r->state = VTH_READING;
      r->ended = 0;
      editKey(r, value);
      placeCursor(r);
      continue;
    }
    if (type == 8 && vth_buinhGet() == 0 && (value == 15 || value == 8)) vth_krRunKeySub(r);
    break;
  }
  finish(r);
  k.reading = outer;
  vth_field(ls, mark);
  vth_krEnd(r);
  return 1;
}

int vth_kack(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength, const uint8_t *table,
             uint8_t *type, uint8_t *value, TLV_ADM *object) {
  return acknowledge(ls, row, col, mask, tableLength, table, type, value, object, 0);
}

int vth_kack_noCancel(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength,
                      const uint8_t *table, uint8_t *type, uint8_t *value, TLV_ADM *object) {
  return acknowledge(ls, row, col, mask, tableLength, table, type, value, object, VTH_FLD_NOCANCEL);
}

int vth_field(VTH_LS *ls, int value) {
  VTH_KEYS &k = vth_keys();
  const int old = k.fieldWin == ls && ls != nullptr ? 1 : 0;
  if (value != 0) k.fieldWin = ls;
  else if (k.fieldWin == ls) k.fieldWin = nullptr;
  return old;
}

int vth_curs(VTH_LS *ls, int on) {
  if (ls == nullptr) return 0;
  const int old = ls->cursorOn;
  ls->cursorOn = on != 0 ? 1 : 0;
  if (on != 0) vth_focus();
  else if (ls->client != 0) pm_showCursor(ls->client, 0);
  return old;
}

int vth_focus(void) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return 0;
  VTH_LS *ls = vth_keys().reading != nullptr ? vth_keys().reading : g->primary;
  if (ls == nullptr || ls->client == 0) return 0;
  if (ls->frame != 0) vth_acwi(ls->frame);
  pm_setFocus(ls->client);
  vth_tpls(ls);
  return 1;
}

void vth_kredispl(VTH_LS *ls) {
  VTH_READER *r = vth_keys().editing;
  if (r != nullptr && r->ls == ls && r->field != nullptr) display(r, first(r));
}

}  // extern "C"
