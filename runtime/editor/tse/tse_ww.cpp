// Text section editor: word wrap. Each line is refilled up to the width of
// its ruler column: broken at the last space (made a soft line end), behind
// a hyphenation point, or inside a word longer than the line (by a soft
// line end of its own, attribute 0x40000); words of the following lines are
// pulled up when there is room; tabs, decimal tabs, indents and centred
// lines are laid out with fillers, and the line flags are set. Editing
// commands only leave a request (ww_request, ww_line); ww carries it out
// once after the command.
#include <algorithm>
#include <vector>

#include "veq/slh.h"
#include "veq/tse.h"
#include "veq/vth_key.h"

namespace veq::tse {

namespace {

constexpr uint32_t kWwEnd = 0x40000;  // a line end word wrap inserted
constexpr uint32_t kHyph = 0x20000;   // hyphenation point behind the code

// Results of one line's rewrap.
enum : int { kBroken = 0, kHard = 1, kPara = 2, kClose22 = 3, kTextEnd = 4 };

void ww_set_code(int32_t pos, uint8_t c) { E->buf[pos < E->gap_start ? pos : pos + E->gap_end - E->gap_start] = c; }

bool is_tab(uint8_t c) { return c == TSE_TAB || c == TSE_DECTAB || c == TSE_INDC; }

// New fillers in front of pos take the attribute of the code behind them
// masked with 0x80001, and-ed with that of the code in front when anything
// is left.
uint32_t new_filler_att(int32_t pos) {
  uint32_t a = getatt(pos) & 0x80001u;
  if (a != 0 && pos > 0) a &= getatt(pos - 1);
  return a;
}

// The indent level the lines of a run begin at: none when it leaves no
// room for text on a line of the width.
int32_t indent_level(const Element *ind, int32_t width) {
  const int32_t level = ind != &E->ind.sent ? ind->level : 0;
  return level > 0 && level < width ? level : 0;
}

// The rewrap of one line: its running values while its codes are scanned.
class Line_Wrap {
 public:
  explicit Line_Wrap(int16_t l) : L_(l) {}
  int run();

 private:
  // Positions move while codes are inserted and deleted in front of them.
  void inserted(int32_t pos, int32_t n) {
    for (int32_t *x : {&join_, &brk_, &lasttab_, &target_})
      if (*x >= pos) *x += n;
  }
  void removed(int32_t pos, int32_t n) {
    for (int32_t *x : {&join_, &brk_, &lasttab_, &target_})
      if (*x >= pos + n) *x -= n;
      else if (*x >= pos) *x = pos;
  }
  bool insert(int32_t pos, uint8_t code, int32_t n, uint32_t att);
  void remove(int32_t pos, int32_t n);
  void drop_pending(int32_t &p);
  void drop_held() {
    if (!held_) return;
    del_line(static_cast<int16_t>(L_ + 1), 1);
    held_ = false;
  }
  void pull_up(int32_t p);
  void indent_mark_invalid(int32_t p);
  int tab(int32_t &p, uint8_t c, int *done);
  int line_end(int32_t x, int result);
  int limit_reached();
  int break_behind(int32_t x, int result);
  int finish(int32_t x, int result, bool broken);

  int16_t L_;
  int32_t S_ = 0, limit_ = 0, width_ = 0;
  const Column *col_ = nullptr;
  int32_t pend_ = 0, brk_ = 0, lasttab_ = 0, target_ = -1, centfill_ = 0;
  int32_t join_ = -1;
  int32_t flags_ = 0;
  bool held_ = false;  // the entry behind L is that of a pulled-up line
  bool no_room_ = false;
};

bool Line_Wrap::insert(int32_t pos, uint8_t code, int32_t n, uint32_t att) {
  if (n <= 0) return true;
  // A line end goes in as a blank first: the line entries are word wrap's.
  const uint8_t put = is_line_end(code) ? ' ' : code;
  std::vector<uint8_t> codes(static_cast<size_t>(n), put);
  std::vector<uint32_t> atts(static_cast<size_t>(n), att);
  const int32_t done = tse_insert(pos, codes.data(), atts.data(), n);
  if (done > 0) inserted(pos, done);
  if (done != n) {
    if (done > 0) remove(pos, done);
    no_room_ = true;
    return false;
  }
  if (put != code)
    for (int32_t k = 0; k < n; ++k) ww_set_code(pos + k, code);
  E->lines[L_].flags &= ~0x0804;
  return true;
}

void Line_Wrap::remove(int32_t pos, int32_t n) {
  if (n <= 0) return;
  _delchar(n, L_, pos - E->lines[L_].start);
  removed(pos, n);
  E->lines[L_].flags &= ~0x0804;
}


void Line_Wrap::drop_pending(int32_t &p) {
  if (pend_ == 0) return;
  p -= pend_;
  remove(p, pend_);
  pend_ = 0;
  E->ww_state = 1;
}

// The line behind the soft line end at p continues this one: its entry is
// held for a break further on.
void Line_Wrap::pull_up(int32_t p) {
  drop_held();
  held_ = L_ + 1 < E->nlines - 1 && E->lines[L_ + 1].start == p + 1;
  join_ = p;
}

// An indent mark that does not begin its indent run is taken out.
void Line_Wrap::indent_mark_invalid(int32_t p) {
  d_err("TSEH01", "ts102");
  Element *r = get_element(E->ind, p);
  if (r != &E->ind.sent) {
    r->level = 0;
    r->ind_kind = 0;
  }
  remove(p, 1);
  Element *q = get_element(E->ind, p > 0 ? p - 1 : 0);
  if (q != &E->ind.sent) join_indents(E->ind, q->prev != &E->ind.sent ? q->prev : q, 2);
  E->ww_request = 3;
}

// A tab, decimal tab or indent mark at p. Answers -1 when the scan goes on
// at p, else a result (done set).
int Line_Wrap::tab(int32_t &p, uint8_t c, int *done) {
  *done = 0;
  if ((flags_ & 0x0001) != 0) {
    // A centred line ends in front of it.
    drop_pending(p);
    *done = 1;
    if (p > S_ && tse_code(p - 1) == ' ') {
      ww_set_code(p - 1, TSE_HARD_LE);
      return line_end(p - 1, kHard);
    }
    uint32_t att = 0;
    if (p > 0 && (getatt(p) & 0x180000u) != 0) att = getatt(p - 1) & 0x180000u;
    if (!insert(p, TSE_HARD_LE, 1, att)) return kTextEnd;
    return line_end(p, kHard);
  }
  const Element *ind = get_element(E->ind, p);
  const int32_t level = ind != &E->ind.sent ? ind->level : 0;
  // The column the tab needs.
  int32_t stop = p + 1;
  if (c == TSE_DECTAB) {
    // The look-ahead reaches the line's last column as it stands without
    // the fillers in front of the tab, which are laid out anew.
    int32_t q = p + 1;
    while (q < limit_ + pend_ && q < E->text_len - 2) {
      const uint8_t d = tse_code(q);
      if (d == D->dec_sep) {
        ww_set_code(q, TSE_DECPT);
        break;
      }
      if (d == TSE_FILL) {
        int32_t r = q;
        while (tse_code(r) == TSE_FILL) ++r;
        if (is_tab(tse_code(r))) break;
        remove(q, r - q);
        continue;
      }
      if (d == TSE_SOFT_LE) {
        if (tse_code(q + 1) == TSE_CLOSE) break;
        pull_up(q);
        if ((getatt(q) & kWwEnd) != 0) {
          remove(q, 1);
        } else {
          ww_set_code(q, ' ');
          ++q;
        }
        continue;
      }
      if (d == TSE_CENTRE || d == TSE_DECPT || d == TSE_HARD_LE || d == TSE_PARA_END || is_tab(d)) break;
      ++q;
    }
    stop = q;
  }
  const int32_t O = stop - S_ - pend_;
  int32_t P = -1;
  // Only a column inside the line is a target.
  if (c == TSE_INDC && level >= O && level < width_) {
    P = level;
  } else {
    const int n = std::clamp<int32_t>(col_->ntabs, 0, 30);
    for (int k = 0; k < n; ++k)
      if (col_->tabs[k] >= O) {
        if (col_->tabs[k] < width_) P = col_->tabs[k];
        break;
      }
  }
  if (P < 0) {
    if (c == TSE_INDC) {
      indent_mark_invalid(p);
      return -1;
    }
    const int n = std::clamp<int32_t>(col_->ntabs, 0, 30);
    const int32_t need = c == TSE_DECTAB ? stop - p - 1 : 0;
    const int32_t front = p - pend_;
    if (n > 0 && level + need < col_->tabs[n - 1] && front > S_) {
      // The tab starts the next line.
      *done = 1;
      if (tse_code(front - 1) == ' ') {
        ww_set_code(front - 1, TSE_SOFT_LE);
        return break_behind(front - 1, kBroken);
      }
      if (!insert(front, TSE_SOFT_LE, 1, (getatt(front) & 0x1800F5u & ~0x180000u) | kWwEnd)) return kTextEnd;
      return break_behind(front, kBroken);
    }
    d_err("TSEH01", "ts118");
    remove(p, 1);
    return -1;
  }
  if (c == TSE_DECTAB) flags_ |= 0x0002;
  else if (c == TSE_TAB) flags_ |= 0x1000;
  else flags_ |= 0x0020;
  if (c == TSE_INDC) {
    Element *r = get_element(E->ind, p);
    if (r != &E->ind.sent) r->level = static_cast<int16_t>(P);
  }
  // Fillers in front of the code: the text behind it starts at column P
  // (for a decimal tab: its separator stands there).
  const int32_t want = P - O;
  if (want > pend_) {
    if (!insert(p - pend_, TSE_FILL, want - pend_, new_filler_att(p - pend_))) {
      *done = 1;
      return kTextEnd;
    }
  } else if (want < pend_) {
    remove(p - pend_, pend_ - want);
    E->ww_state = 1;
  }
  p = p - pend_ + want;
  pend_ = 0;
  lasttab_ = p;
  if (c == TSE_DECTAB) target_ = S_ + P;
  p = c == TSE_DECTAB ? S_ + P : p + 1;
  return -1;
}

// A hard line end or paragraph end at x within the width.
int Line_Wrap::line_end(int32_t x, int result) {
  drop_held();
  const bool broken = !(L_ + 1 <= E->nlines && E->lines[L_ + 1].start == x + 1);
  return finish(x, result, broken);
}

// The line is broken behind the soft line end at x.
int Line_Wrap::break_behind(int32_t x, int result) { return finish(x, result, true); }

// Every way out but the closing lines: centring, the entry of the next
// line, and the paragraph end behind a line-drawing line.
int Line_Wrap::finish(int32_t x, int result, bool broken) {
  if ((flags_ & 0x0001) != 0) {
    const int32_t want = std::max<int32_t>(0, (limit_ - x) / 2);
    if (want > centfill_) {
      const int32_t at = S_;
      int32_t c = S_;
      while (tse_code(c) == TSE_FILL) ++c;
      if (insert(at, TSE_FILL, want - centfill_, new_filler_att(c))) x += want - centfill_;
    } else if (want < centfill_) {
      remove(S_, centfill_ - want);
      E->ww_state = 1;
      x -= centfill_ - want;
    }
  }
  if (broken && x + 1 < E->text_len) {
    const Line_Entry &l = E->lines[L_];
    const Element *rr = E->rl.sent.next != &E->rl.sent ? get_element(E->rl, x + 1) : nullptr;
    const int ruler = rr != nullptr && rr->ruler >= 0 && rr->ruler < 2 ? rr->ruler : 0;
    const char sp = D->rulers[ruler].spacing;
    Line_Entry next;
    next.start = x + 1;
    next.col = l.col;
    next.row = l.row + 1;
    next.kind = static_cast<int16_t>(l.kind + (sp >= '0' && sp <= '9' ? sp - '0' : 0));
    if (held_) {
      E->lines[L_ + 1] = next;
      held_ = false;
    } else {
      ins_line(static_cast<int16_t>(L_ + 1), x + 1, -2);
      E->lines[L_ + 1] = next;
      E->lines[L_ + 1].row = E->lines[L_].row + 1;
    }
    E->dirty_after = E->dirty_before = 1;
    if (result != kHard && result != kPara) result = kBroken;
  }
  if ((flags_ & 0x0080) != 0 && L_ + 1 < E->nlines) prev_LE(static_cast<int16_t>(L_ + 1), TSE_PARA_END, TSE_PARA_END);
  Line_Entry &le = E->lines[L_];
  // Changed properties draw the line again.
  le.flags = ((le.flags & ~0x0804) == flags_ ? le.flags & 0x0804 : 0) | flags_;
  return result;
}

// The scan reached the limit.
int Line_Wrap::limit_reached() {
  if (limit_ >= E->text_len - 2) {
    drop_held();
    int32_t x = limit_;
    while (x < E->text_len - 2 && !is_line_end(tse_code(x))) ++x;
    return finish(x, kTextEnd, false);
  }
  // Line ends word wrap inserted at the limit go: their lines join this one.
  int32_t r = limit_;
  while (r < E->text_len - 2 && tse_code(r) == TSE_SOFT_LE && (getatt(r) & kWwEnd) != 0) ++r;
  if (r > limit_) {
    for (int32_t q = limit_; q < r; ++q) pull_up(q);
    remove(limit_, r - limit_);
    join_ = limit_;
    if (limit_ >= E->text_len - 2) return limit_reached();
  }
  const uint8_t c = tse_code(limit_);
  if (c == TSE_HARD_LE) return line_end(limit_, kHard);
  if (c == TSE_PARA_END) return line_end(limit_, kPara);
  if (c == TSE_SOFT_LE) {
    drop_held();
    return finish(limit_, limit_ >= E->text_len - 2 ? kTextEnd : kHard, false);
  }
  if (c == ' ') {
    ww_set_code(limit_, TSE_SOFT_LE);
    const bool same = held_ && join_ == limit_;
    const int res = break_behind(limit_, kBroken);
    return same ? kHard : res;
  }
  // The break: behind the last hyphenation point of the last word, else
  // at the last space, else the word is cut at the limit.
  int32_t b = -1;
  const int32_t from = std::max(brk_, lasttab_);
  for (const Element *a = get_element(E->att, limit_ - 1); a != &E->att.sent && a->end >= from + 1 && a->start > from;
       a = a->prev) {
    if ((a->att & kHyph) != 0) {
      b = std::min(a->end + 1, limit_);
      flags_ |= 0x0010;
      break;
    }
  }
  if (b < 0) b = brk_ > lasttab_ ? brk_ : limit_;
  if (tse_code(b) == ' ') {
    ww_set_code(b, TSE_SOFT_LE);
    const bool same = held_ && join_ == b;
    const int res = break_behind(b, kBroken);
    return same ? kHard : res;
  }
  if (!insert(b, TSE_SOFT_LE, 1, (getatt(b) & 0x1800F5u & ~0x180000u) | kWwEnd)) {
    drop_held();
    return finish(b, kTextEnd, false);
  }
  return break_behind(b, kBroken);
}

int Line_Wrap::run() {
  Line_Entry &le = E->lines[L_];
  if ((le.flags & 0x0400) != 0 || tse_code(le.start) == TSE_CLOSE2) {
    le.flags = (le.flags & 0x0804) | 0x0400;
    return kClose22;
  }
  if ((le.flags & 0x0100) != 0 || tse_code(le.start) == TSE_CLOSE) {
    le.flags = (le.flags & 0x0804) | 0x0100;
    return kHard;
  }
  S_ = std::min(le.start, E->text_len - 2);
  col_ = &tse_column(L_);
  width_ = std::max<int32_t>(col_->col_width, 1);
  le.shift = 0;
  E->ww_state = 0;
  limit_ = S_ + width_;
  brk_ = lasttab_ = S_;
  int32_t p = S_;
  // Indent filling.
  // (An indent as wide as the line would leave no room for text: the
  // following lines then begin at the margin.)
  const Element *ind = get_element(E->ind, S_);
  const int32_t level = indent_level(ind, width_);
  if (tse_code(S_) != TSE_CLOSE && level != 0) {
    int32_t q = S_;
    while (tse_code(q) == TSE_FILL) ++q;
    if (tse_code(q) != TSE_INDC && !is_line_end(tse_code(q))) {
      flags_ |= 0x0040;
      const int32_t have = q - S_;
      if (have < level) {
        if (!insert(S_, TSE_FILL, level - have, new_filler_att(q))) return finish(q, kTextEnd, false);
      } else if (have > level) {
        remove(S_ + level, have - level);
      }
      p = S_ + level;
    }
  }
  while (p < limit_) {
    if (no_room_) {
      drop_held();
      return finish(p, kTextEnd, false);
    }
    const uint8_t c = tse_code(p);
    if (c >= 128 && c <= 159) flags_ |= 0x0080;
    switch (c) {
      case TSE_FILL: {
        ++pend_;
        if (p == limit_ - 1) {
          int32_t e = p + 1;
          while (tse_code(e) == TSE_FILL) ++e;
          const int32_t first = p - pend_ + 1;
          remove(first, e - first);
          p = first;
          pend_ = 0;
          E->ww_state = 1;
          continue;
        }
        ++p;
        continue;
      }
      case TSE_CENTRE:
        if (L_ > 0) prev_LE(L_, TSE_PARA_END, TSE_PARA_END);
        flags_ |= 0x0001;
        E->ww_state = 0;
        limit_ += pend_;
        centfill_ = pend_;
        pend_ = 0;
        brk_ = p + 1;
        ++p;
        continue;
      case TSE_DECPT:
        if (target_ < 0) ww_set_code(p, D->dec_sep);
        else if (p != target_) ww_set_code(p, D->dec_sep0);
        target_ = -1;
        drop_pending(p);
        ++p;
        continue;
      case TSE_SOFT_LE:
        if (p >= E->text_len - 2) {
          drop_pending(p);
          drop_held();
          return finish(p, kTextEnd, false);
        }
        pull_up(p);
        drop_pending(p);
        if ((getatt(p) & kWwEnd) != 0) {
          remove(p, 1);
          continue;
        }
        ww_set_code(p, ' ');
        E->ww_state = 0;
        brk_ = p;
        ++p;
        continue;
      case ' ':
        drop_pending(p);
        E->ww_state = 0;
        brk_ = p;
        ++p;
        continue;
      case TSE_HARD_LE:
      case TSE_PARA_END:
        drop_pending(p);
        return line_end(p, c == TSE_HARD_LE ? kHard : kPara);
      case TSE_CLOSE:
      case TSE_CLOSE2:
        drop_held();
        E->lines[L_].flags = (E->lines[L_].flags & 0x0804) | flags_ | (c == TSE_CLOSE ? 0x0100 : 0x0400);
        return c == TSE_CLOSE ? kHard : kClose22;
      case TSE_INDC:
        // A mark begins its indent run; one inside a run is taken out.
        if (get_element(E->ind, p)->start != p) {
          indent_mark_invalid(p);
          continue;
        }
        [[fallthrough]];
      case TSE_TAB:
      case TSE_DECTAB: {
        int done = 0;
        const int r = tab(p, c, &done);
        if (done != 0) return r;
        continue;
      }
      default:
        drop_pending(p);
        ++p;
        continue;
    }
  }
  return limit_reached();
}

bool deleting() {
  return D != nullptr && (D->cmd_code == 257 || D->cmd_code == 263 || (D->cmd_class == 2004 && D->cmd_code == 3));
}

bool closing(int16_t l) {
  return (E->lines[l].flags & 0x0500) != 0 || tse_code(E->lines[l].start) == TSE_CLOSE ||
         tse_code(E->lines[l].start) == TSE_CLOSE2;
}

}  // namespace

int ww_1line(int16_t line) {
  if (line < 0 || line >= E->nlines) return kTextEnd;
  return Line_Wrap(line).run();
}

void ww() {
  if (E == nullptr || D == nullptr) return;
  const int32_t modified = E->modified;  // a new layout is no change of the text
  if (E->cur_line > E->nlines - 2) E->cur_line = static_cast<int16_t>(std::max(0, E->nlines - 2));
  if (E->cur_line < 0) E->cur_line = 0;
  E->cur_col = static_cast<int16_t>(std::clamp<int32_t>(
      E->cur_col, 0, std::max(0, E->lines[E->cur_line + 1].start - E->lines[E->cur_line].start - 1)));
  int16_t l = std::clamp<int16_t>(E->ww_line, 0, static_cast<int16_t>(E->nlines - 1));
  if (l < E->clean_first) E->dirty_before = 1;
  const bool room0 = enough_space() != 0;
  if (E->edit_line >= 0) E->edit_line = -1;
  E->lines_changed = 0;
  E->offs[0].pos[0] = tse_pos(E->cur_line, E->cur_col);
  int res = kHard;
  bool stop = false;
  if (E->ww_request == 7 || E->ww_request == 8) {
    res = ww_1line(l);
    ++l;
    if (res == kTextEnd) stop = true;
    E->ww_request -= 4;
  }
  if (E->ww_request == 0) stop = true;
  while (!stop && l < E->nlines) {
    if ((!room0 || enough_space() == 0) && !deleting()) {
      res = kTextEnd;
      break;
    }
    res = ww_1line(l);
    ++l;
    if (res + E->ww_request > 5) break;
  }
  // Fillers taken out behind the last space: the next line's indent again.
  if (E->ww_state == 1 && res != kPara && res != kTextEnd && l < E->nlines - 1 && !closing(l)) {
    const int32_t s = E->lines[l].start;
    const Element *ind = get_element(E->ind, s);
    const int32_t level = indent_level(ind, tse_column(l).col_width);
    int32_t q = s;
    while (tse_code(q) == TSE_FILL) ++q;
    if (level > q - s && !is_line_end(tse_code(q))) {
      const std::vector<uint8_t> codes(static_cast<size_t>(level - (q - s)), TSE_FILL);
      const std::vector<uint32_t> atts(codes.size(), new_filler_att(q));
      tse_insert(q, codes.data(), atts.data(), static_cast<int32_t>(codes.size()));
    }
  }
  if (l > E->clean_last) E->dirty_after = 1;
  // The overflow indicator follows the lines word wrap made or removed.
  if (E->lines_changed != 0 && E->section_full != 0 && E->ww_mark == 0) {
    vth_bekb(0);
    slh_switch(SLH_ON, 3);
  } else if (E->lines_changed != 0 && E->section_full == 0 && E->ww_mark != 0) {
    slh_switch(SLH_OFF, 3);
  }
  E->ww_mark = E->section_full;
  E->ww_request = 0;
  if (E->offs[0].pos[0] >= 0) {
    ret_pos(std::min(E->offs[0].pos[0], E->text_len - 2), &E->cur_line, &E->cur_col, &E->cur_scol);
    E->offs[0].pos[0] = -1;
  }
  E->modified = modified;
}

}  // namespace veq::tse
