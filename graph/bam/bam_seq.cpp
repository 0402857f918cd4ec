// Animation sequences: one per parent window, made by a description text
// or by the first bitmap added to the window; their bitmaps placed in
// z-order, displayed one after the other by sequence number, stopped, and
// deleted with their parent window.
//
// Description text: tokens separated by white space. The sequence name,
// then per bitmap: its name; an optional token without '.' (read and
// ignored); the file name; "TOP", "BOTTOM", "UNDER" name or "ABOVE" name;
// the step length; the time between steps; the number of positions; and
// each position as x, y, width, height. A token longer than 512
// characters, or one that reaches past the 32,767th character, ends the
// parse with error 10; the bitmaps before it stay.
#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bam_int.h"
#include "veq/osd_win.h"
#include "veq/pm.h"

namespace {

constexpr size_t kMaxToken = 512, kMaxText = 32767;

bam_animRoot *root() { return bam_global().root.get(); }

bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

bool sameWord(const std::string &a, const char *b) { return osd_str_stricmp(a.c_str(), b) == 0; }

// Reads the tokens of a description, within its limits.
class tokens {
 public:
  explicit tokens(const char *text) : text_(text) {}
  // The next token; false at the end or past a limit (then bad()).
  bool next(std::string &out) {
    while (pos_ < kMaxText && text_[pos_] && isSpace(text_[pos_])) ++pos_;
    if (pos_ >= kMaxText || !text_[pos_]) {
      bad_ = pos_ >= kMaxText && text_[pos_];
      return false;
    }
    size_t start = pos_;
    while (text_[pos_] && !isSpace(text_[pos_])) ++pos_;
    if (pos_ - start > kMaxToken || pos_ > kMaxText) {
      bad_ = true;
      return false;
    }
    out.assign(text_ + start, pos_ - start);
    return true;
  }
  // A decimal number, optionally with a leading '-', within [lo, hi].
  bool number(long lo, long hi, long &v) {
    std::string t;
    if (!next(t)) return false;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size() || t.size() > 12) return false;
    for (size_t k = i; k < t.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    v = std::strtol(t.c_str(), nullptr, 10);
    return v >= lo && v <= hi;
  }
  bool atEnd() {
    while (pos_ < kMaxText && text_[pos_] && isSpace(text_[pos_])) ++pos_;
    bad_ = bad_ || (pos_ >= kMaxText && text_[pos_]);
    return !text_[pos_] || pos_ >= kMaxText;
  }
  bool bad() const { return bad_; }

 private:
  const char *text_;
  size_t pos_ = 0;
  bool bad_ = false;
};

// One bitmap record of a description.
struct record {
  std::string name, file, placement, reference;
  long steps = 0, time = 0;
  std::vector<bam_psi> positions;
};

// 0 with the record, 10 for a syntax error, 14 for no positions.
int16_t readRecord(tokens &t, record &r) {
  if (!t.next(r.name) || !t.next(r.file)) return 10;
  if (r.file.find('.') == std::string::npos && !t.next(r.file)) return 10;
  if (r.file.find('.') == std::string::npos) return 10;  // no suffix
  if (!t.next(r.placement)) return 10;
  if ((sameWord(r.placement, "UNDER") || sameWord(r.placement, "ABOVE")) && !t.next(r.reference)) return 10;
  long count = 0;
  if (!t.number(-32768, 32767, r.steps) || !t.number(0, 65535, r.time) || !t.number(0, 0x7FFFFFFF, count)) return 10;
  for (long i = 0; i < count; ++i) {
    long x, y, cx, cy;
    if (!t.number(-32768, 32767, x) || !t.number(-32768, 32767, y) || !t.number(0, 32767, cx) ||
        !t.number(0, 32767, cy))
      return 10;
    r.positions.push_back(bam_psi{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(cx),
                                  static_cast<int16_t>(cy)});
  }
  return r.positions.empty() ? 14 : 0;
}

PM_MR defaultProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return osd_win_defProc(hwnd, msg, mp1, mp2); }

// The window's sequence, made (and its window hooked) when it has none.
bam_seq *sequenceFor(PM_HWND parent, const std::string &name, int16_t &error) {
  if (bam_seq *s = anm_sequenceOf(parent)) return s;
  auto seq = std::unique_ptr<bam_seq>(new (std::nothrow) bam_seq);
  if (!seq) {
    error = 13;
    return nullptr;
  }
  seq->name = name;
  seq->parent = parent;
  if (parent != PM_HWND_DESKTOP) {
    seq->oldProc = osd_win_setSubClass(parent, seq_parentSubProc);
    if (!seq->oldProc) {
      error = 13;
      return nullptr;
    }
  }
  bam_animRoot *r = root();
  auto at = r->seqs.begin();
  for (; at != r->seqs.end(); ++at)
    if (at->get() == r->current) {
      ++at;
      break;
    }
  bam_seq *made = seq.get();
  r->seqs.insert(at, std::move(seq));
  r->current = made;
  return made;
}

bam_bmi *byName(bam_seq *seq, const std::string &name) {
  for (auto &b : seq->bitmaps)
    if (b->bitmapName == name) return b.get();
  return nullptr;
}

int16_t highest(const bam_seq *seq) {
  int16_t h = 0;
  for (auto &b : seq->bitmaps) h = std::max(h, b->sequenceNumber);
  return h;
}

// Puts a new bitmap into the sequence's z-order and list: 0 or 11.
int16_t place(bam_seq *seq, bam_bmiPtr bmi, const std::string &word, const std::string &reference) {
  auto &list = seq->bitmaps;
  PM_HWND w = bmi->hwndBitmap;
  auto behind = [&](PM_HWND other) { pm_setWindowPos(w, other, 0, 0, 0, 0, SWP_ZORDER); };
  bam_bmi *added = bmi.get();
  if (sameWord(word, "BOTTOM")) {
    behind(PM_HWND_BOTTOM);
    list.push_front(std::move(bmi));
  } else if (sameWord(word, "TOP")) {
    behind(PM_HWND_TOP);
    list.push_back(std::move(bmi));
  } else if (sameWord(word, "UNDER") || sameWord(word, "ABOVE")) {
    auto ref = list.begin();
    while (ref != list.end() && (*ref)->bitmapName != reference) ++ref;
    if (ref == list.end()) return 11;
    if (sameWord(word, "UNDER")) {
      behind((*ref)->hwndBitmap);
      list.insert(ref, std::move(bmi));
    } else {
      auto after = std::next(ref);
      behind(after == list.end() ? PM_HWND_TOP : (*after)->hwndBitmap);
      list.insert(after, std::move(bmi));
    }
  } else {
    return 11;
  }
  seq->current = added;
  return 0;
}

// A sequence left without bitmaps after a failed add goes.
void dropIfEmpty(bam_seq *seq) {
  if (seq && seq->bitmaps.empty()) {
    root()->current = seq;
    anm_removeAll(seq->parent);
  }
}

// Displays the lowest-numbered bitmap not yet displayed (and, chained,
// those above it).
void displayWaiting(bam_seq *seq) {
  bam_bmi *low = nullptr;
  for (auto &b : seq->bitmaps)
    if (!b->imDisp && (!low || b->sequenceNumber < low->sequenceNumber)) low = b.get();
  if (low) bmi_display(low);
}

// The sequence of a window for the operations on one: 2 when the window has
// none, 21 when there are none at all.
bam_seq *operand(PM_HWND parent, int16_t &error) {
  bam_animRoot *r = root();
  bam_seq *s = r ? anm_sequenceOf(parent) : nullptr;
  if (!s) error = !r || r->seqs.empty() ? 21 : 2;
  return s;
}

// The named bitmap of a window's sequence; null with the error (2, 21, or
// 1 for a name the sequence does not have).
bam_bmi *named(const char *name, PM_HWND parent, bam_seq *&seq, int16_t &error) {
  seq = operand(parent, error);
  bam_bmi *b = seq ? byName(seq, name) : nullptr;
  if (seq && !b) error = seq->error = 1;
  return b;
}

}  // namespace

int16_t bam_mapError(int16_t e) {
  switch (e) {
    case 14: return 15;
    case 15:
    case 16:
    case 17:
    case 18: return 40;
    case 19: return 14;
    case 20: return 1;
    case 21: return 3;
    default: return e;
  }
}

bam_seq *anm_sequenceOf(PM_HWND parent) {
  bam_animRoot *r = root();
  if (!r) return nullptr;
  for (auto &s : r->seqs)
    if (s->parent == parent) return s.get();
  return nullptr;
}

void seq_delete(bam_seq *seq, bam_bmi *bmi) {
  auto &list = seq->bitmaps;
  auto it = list.begin();
  while (it != list.end() && it->get() != bmi) ++it;
  if (it == list.end()) return;
  for (auto &b : list)
    if (b->sequenceNumber > bmi->sequenceNumber) --b->sequenceNumber;
  auto next = list.erase(it);
  seq->current = next != list.end() ? next->get() : list.empty() ? nullptr : list.back().get();
}

int16_t anm_parse(const char *text, PM_HWND parent, COM_DLL *ctx) {
  if (!text || !*text) return root()->error = 10;
  tokens t(text);
  std::string name;
  if (!t.next(name)) return root()->error = 10;
  int16_t error = 0;
  bam_seq *seq = sequenceFor(parent, name, error);
  if (!seq) return root()->error = error;
  seq->name = name;
  while (!t.atEnd()) {
    record r;
    error = readRecord(t, r);
    if (error) break;
    if (bam_bmi *old = byName(seq, r.name)) seq_delete(seq, old);
    bam_bmiPtr bmi = bmi_new(seq, r.name.c_str(), r.file.c_str(), std::move(r.positions),
                             static_cast<int16_t>(r.steps), static_cast<uint16_t>(r.time), 1, ctx, error);
    if (!bmi) break;
    bmi->sequenceNumber = static_cast<int16_t>(highest(seq) + 1);
    if ((error = place(seq, std::move(bmi), r.placement, r.reference)) != 0) break;
  }
  if (!error && t.bad()) error = 10;
  seq->error = error;
  return root()->error = error;
}

int16_t anm_addBitmap(const char *name, const char *file, PM_HWND parent, bam_psi psi, const char *placement,
                      const char *reference, int16_t displayNow, COM_DLL *ctx) {
  int16_t error = 0;
  bam_seq *seq = sequenceFor(parent, name, error);
  if (!seq) return root()->error = error;
  if (bam_bmi *old = byName(seq, name)) seq_delete(seq, old);
  bam_bmiPtr bmi = bmi_new(seq, name, file, {psi}, 0, 0, displayNow ? 1 : 0, ctx, error);
  if (bmi) {
    bmi->sequenceNumber = static_cast<int16_t>(highest(seq) + 1);
    error = place(seq, std::move(bmi), placement && *placement ? placement : "TOP", reference ? reference : "");
  }
  if (error) {
    seq->error = error;
    dropIfEmpty(seq);
    return root()->error = error;
  }
  if (displayNow) {
    displayWaiting(seq);
    if (bam_bmi *b = byName(seq, name)) error = bmi_display(b);
  }
  return error;
}

int16_t anm_replaceBitmap(const char *name, const char *file, PM_HWND parent, bam_psi psi, int16_t displayNow,
                          COM_DLL *ctx) {
  int16_t error = 0;
  bam_seq *seq = operand(parent, error);
  if (!seq) return error;
  bam_bmi *old = byName(seq, name);
  if (!old) return seq->error = 12;
  bam_bmiPtr bmi = bmi_new(seq, name, file, {psi}, 0, 0, displayNow ? 1 : 0, ctx, error);
  if (!bmi) return seq->error = error;
  bmi->sequenceNumber = static_cast<int16_t>(highest(seq) + 1);  // lowered by the deletion below
  pm_setWindowPos(bmi->hwndBitmap, old->hwndBitmap, 0, 0, 0, 0, SWP_ZORDER);
  // The replacement takes the old bitmap's place in the list (its window is
  // right behind the old one's) and the last place in the display order.
  auto &list = seq->bitmaps;
  auto at = list.begin();
  while (at->get() != old) ++at;
  bam_bmi *made = bmi.get();
  list.insert(at, std::move(bmi));
  seq_delete(seq, old);
  seq->current = made;
  if (displayNow) {
    displayWaiting(seq);
    error = bmi_display(made);
  }
  return error;
}

int16_t anm_displayBitmap(const char *name, PM_HWND parent) {
  int16_t error = 0;
  bam_seq *seq = nullptr;
  bam_bmi *b = named(name, parent, seq, error);
  if (!b) return error;
  seq->current = b;
  seq->error = 0;
  int16_t rc = bmi_display(b);
  return seq->error == 50 ? 50 : rc;
}

int16_t anm_displayAll(PM_HWND parent, int32_t *stopValue) {
  int16_t error = 0;
  bam_seq *seq = operand(parent, error);
  if (!seq) return error;
  if (seq->bitmaps.empty()) return seq->error = 20;
  bam_bmi *first = nullptr;
  for (auto &b : seq->bitmaps)
    if (b->sequenceNumber == 1) first = b.get();
  if (!first) return seq->error = 1;
  seq->error = 0;
  seq->current = first;
  int16_t rc = bmi_display(first);
  if (seq->error == 50) {
    *stopValue = seq->stopValue;
    seq->stopValue = 0;
    return 50;
  }
  return seq->error = rc;
}

void anm_paint(PM_HWND parent) {
  bam_seq *seq = anm_sequenceOf(parent);
  if (!seq) return;
  std::vector<bam_bmi *> order;
  for (auto &b : seq->bitmaps)
    if (b->imDisp) order.push_back(b.get());
  std::sort(order.begin(), order.end(),
            [](const bam_bmi *a, const bam_bmi *b) { return a->sequenceNumber < b->sequenceNumber; });
  for (bam_bmi *b : order) {
    bmi_visibleRegion(b);
    pm_showWindow(b->hwndBitmap, 1);
    pm_updateWindow(b->hwndBitmap);
  }
}

int16_t anm_removeBitmap(const char *name, PM_HWND parent) {
  int16_t error = 0;
  bam_seq *seq = nullptr;
  bam_bmi *b = named(name, parent, seq, error);
  if (!b) return error;
  seq_delete(seq, b);
  return 0;
}

int16_t anm_removeAll(PM_HWND parent) {
  int16_t error = 0;
  bam_seq *seq = operand(parent, error);
  if (!seq) return error;
  bam_animRoot *r = root();
  // The window gets back the procedure it had before the library's.
  if (parent != PM_HWND_DESKTOP) {
    bmi_forgetParent(parent);
    if (seq->oldProc) osd_win_removeSubClass(parent, seq->oldProc);
  }
  while (!seq->bitmaps.empty()) seq_delete(seq, seq->bitmaps.back().get());
  for (auto it = r->seqs.begin(); it != r->seqs.end(); ++it)
    if (it->get() == seq) {
      auto next = r->seqs.erase(it);
      r->current = next != r->seqs.end() ? next->get() : r->seqs.empty() ? nullptr : r->seqs.back().get();
      break;
    }
  return 0;
}

int16_t anm_info(const char *name, PM_HWND parent, BAM_INFO *info) {
  int16_t error = 0;
  bam_seq *seq = nullptr;
  bam_bmi *b = named(name, parent, seq, error);
  if (!b) return error;
  info->fileName = b->bitmapFileName.c_str();
  info->x = b->displayPsi.sx;
  info->y = b->displayPsi.sy;
  info->cx = b->displayPsi.sCx;
  info->cy = b->displayPsi.sCy;
  info->sequenceNumber = b->sequenceNumber;
  return 0;
}

int16_t anm_stopAnimation(PM_HWND parent, int32_t stopValue) {
  bam_animRoot *r = root();
  if (!r) return 0;
  bam_seq *seq = parent ? anm_sequenceOf(parent) : nullptr;
  if (!seq) seq = r->current;
  if (!seq || !seq->current || !seq->current->displaying) return 0;
  pm_sendMsg(seq->current->hwndBitmap, 0x1003, 0, 0);
  seq->stopValue = stopValue;
  return 1;
}

int16_t anm_deleteAll() {
  bam_animRoot *r = root();
  if (!r || r->seqs.empty()) return 21;
  while (!r->seqs.empty()) anm_removeAll(r->seqs.front()->parent);
  return 0;
}

extern "C" {

PM_MR seq_parentSubProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  bam_seq *seq = anm_sequenceOf(hwnd);
  PM_WNDPROC next = seq && seq->oldProc ? seq->oldProc : nullptr;
  if (msg == WM_DESTROY && seq) {
    anm_removeAll(hwnd);
    return next ? next(hwnd, msg, mp1, mp2) : defaultProc(hwnd, msg, mp1, mp2);
  }
  return next ? next(hwnd, msg, mp1, mp2) : 0;
}

}  // extern "C"
