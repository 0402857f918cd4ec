// Text section editor: blocks, the clipboard and undelete. A block is
// marked from an anchor to the cursor in the block definition state (15);
// the operation that started the definition runs on it when the definition
// ends. Cut, copy and delete put the block on the clipboard in stored text
// form; paste and undelete read it back in.
#include <algorithm>
#include <string>

#include "veq/bh.h"
#include "veq/hoi_cust.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/tse.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace veq::tse {

namespace {

constexpr uint32_t kVarBits = 0x80000 | 0x100000;

void blkAlarm() { vth_bekb(0); }
int32_t cur_pos() { return tse_pos(E->cur_line, E->cur_col); }
int32_t last_offset(int16_t l) { return E->lines[l + 1].start - E->lines[l].start - 1; }

void guide(const char *key) { mlh_guid(key != nullptr ? hoi_custom(key) : nullptr); }

// The insert mode as the status line shows it.
void refresh_insert() {
  const int on = slh_switch(SLH_QUERY, 2);
  if (on >= 0 && D->insert != 0xFF) D->insert = static_cast<uint8_t>(on);
}

// Whether nothing may be put in at pos: it lies among a text variable's
// codes (its attribute run belongs to a variable and either the run in
// front of it does too or the run starts before pos).
bool inside_variable(int32_t pos) {
  const Element *a = get_element(E->att, pos);
  if (a == &E->att.sent || (a->att & kVarBits) == 0) return false;
  return a->start < pos || (a->prev != &E->att.sent && (a->prev->att & kVarBits) != 0);
}

bool drawn_line(int32_t pos) {
  int16_t l = 0, c = 0;
  ret_line(pos, &l, &c);
  return (tse_line_flags(l) & 0x80) != 0;
}

int32_t window_row(int16_t line) { return E->header_rows + E->lines[line].row - E->lines[E->top_line].row; }

// The last line shown in the window.
int16_t last_shown() {
  int16_t l = E->top_line;
  while (l + 1 < E->nlines - 1 && window_row(static_cast<int16_t>(l + 1)) < E->rows) ++l;
  return l;
}

int32_t anchor_pos() { return tse_pos(static_cast<int16_t>(D->blk1_line), D->blk1_pos); }
int32_t end_pos() { return tse_pos(static_cast<int16_t>(D->blk2_line), D->blk2_pos); }

// Removes the reverse display from the window's text rows.
void unreverse_all() {
  if (tse_screen == nullptr) return;
  for (int32_t r = E->header_rows; r < E->rows; ++r) tse_screen->reverse(2, r, 0, E->width > 0 ? E->width - 1 : 0);
}

// Leaves exactly the block's cells reversed.
void show_block() {
  unreverse_all();
  int32_t a = anchor_pos(), b = end_pos();
  if (a > b) std::swap(a, b);
  int16_t l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  ret_line(a, &l1, &c1);
  ret_line(b, &l2, &c2);
  do_reversed(1, l1, c1, l2, c2);
}

// The pending operation of the block definition: its guidance and the end
// routine and next state of state 15's first row.
void set_def(const char *guide_key, Tse_Handler end, int32_t next) {
  tse_stcmd(15)->guide_key = guide_key;
  State_Row *row = tse_stab(15);
  row[0].handler = end;
  row[0].next = next;
}

// After a paste or undelete at pos: the cursor there, the rewrap from the
// line before, the pasted range change-marked.
void after_paste(int32_t pos) {
  ret_pos(pos, &E->cur_line, &E->cur_col, &E->cur_scol);
  E->ww_request = 1;
  E->ww_line = E->cur_line > 0 ? static_cast<int16_t>(E->cur_line - 1) : 0;
  E->modified = 1;
  const int32_t end = E->offs[TSE_OFFS_END].pos[0];
  if ((E->type_att & 0x10000) != 0 && end > pos) chg_atts(1, pos, end - 1, 0x10000);
  E->offs[TSE_OFFS_END].pos[0] = -1;
}

// After a cut at first: the cursor on the end mark, the rewrap request,
// the change mark on the code that follows.
void after_cut(int32_t first) {
  const int32_t at = std::clamp(E->offs[TSE_OFFS_END].pos[0], 0, E->text_len - 2);
  ret_pos(at, &E->cur_line, &E->cur_col, &E->cur_scol);
  if (E->cur_line > 0) {
    E->ww_request = 8;
    E->ww_line = static_cast<int16_t>(E->cur_line - 1);
  } else {
    E->ww_request = 4;
    E->ww_line = 0;
  }
  E->modified = 1;
  if ((E->type_att & 0x10000) != 0 && first < E->text_len - 2) rplatt(first, 1, getatt(first) | 0x10000);
}

}  // namespace

void do_reversed(int mode, int16_t l1, int32_t o1, int16_t l2, int32_t o2) {
  if (tse_screen == nullptr || l2 < E->top_line) return;
  const int16_t shown = last_shown();
  if (l1 > shown) return;
  if (l1 < E->top_line) {
    l1 = E->top_line;
    o1 = 0;
  }
  if (l2 > shown) {
    l2 = shown;
    o2 = last_offset(l2);
  }
  for (int16_t l = l1; l <= l2; ++l) {
    if ((E->lines[l].flags & (0x100 | 0x400)) != 0) continue;
    const int32_t lm = tse_lmargin(l);
    const int32_t c0 = lm + (l == l1 ? o1 : 0), c1 = lm + (l == l2 ? o2 : last_offset(l));
    if (c1 >= c0) tse_screen->reverse(mode, window_row(l), c0, c1);
  }
}

void start_def() {
  if (E->block_shown == 0) E->block_shown = 1;
  int32_t p = cur_pos(), q = p;
  adj_txt_block(&p, &q, 4);
  if (p != cur_pos()) ret_pos(p, &E->cur_line, &E->cur_col, &E->cur_scol);
  D->blk_flag = 1;
  D->blk1_line = D->blk2_line = E->cur_line;
  D->blk1_pos = D->blk2_pos = E->cur_col;
  show_block();
}

void def_copy() {
  set_def(tse_df_copy(), etr_copy, -1);
  start_def();
}
void def_move() {
  set_def(tse_df_move(), etr_move, -1);
  start_def();
}
void def_delete() {
  set_def(tse_df_delete(), etr_delete, 0);
  start_def();
}
void def_attr() {
  set_def(tse_df_attr(), etr_attr, -1);
  start_def();
}
void def_hyph() {
  set_def(tse_df_hyph(), etr_hyph, 12);
  start_def();
}

void blk_define() {
  const int16_t top = E->top_line;
  const int32_t before = cur_pos();
  const int32_t code = D->cmd_code;
  switch (D->cmd_class) {
    case 2008: mov_object(); break;
    case 2007: movement(); break;
    case 2004:
    case 2002: {
      const bool searched = D->cmd_class == 2002 || code == 4 || code == 16 || code == 17 || code == 26 ||
                            code == 28 || code == 31;
      const int32_t from = D->blk_flag != 0 ? before + 1 : before - 1;
      const uint8_t one[2] = {static_cast<uint8_t>(code & 0xFF), 0};
      int32_t skipped = 0;
      const int32_t at = searched && one[0] != 0 ? srch_buf(from, D->blk_flag, 0, one, 1, &skipped) : -1;
      if (at < 0) blkAlarm();
      else ret_pos(at, &E->cur_line, &E->cur_col, &E->cur_scol);
      break;
    }
    default: blkAlarm(); break;
  }
  if (tse_screen != nullptr) disp_screen(32);
  const int32_t after = cur_pos();
  D->blk2_line = E->cur_line;
  D->blk2_pos = E->cur_col;
  if (E->top_line == top && after == before) return;
  if (after != before) D->blk_flag = after > before ? 1 : 0;
  show_block();
}

int end_def() {
  const int32_t code = D->cmd_code;
  if (code != 263 && code != 266) {
    int32_t a = anchor_pos(), b = end_pos();
    const int rc = a < b ? adj_txt_block(&a, &b, 5) : adj_txt_block(&b, &a, 6);
    if (rc == 2) {
      D->next_mode = D->cmd_mode;
      return 2;
    }
  }
  if (E->block_shown == 1) E->block_shown = 0;
  unreverse_all();
  return 0;
}

void end_def_key() { end_def(); }

namespace {

// Ends the definition and hands the ordered block to an operation.
void run_on_block(void (*op)(int32_t, int32_t)) {
  if (end_def() != 0) return;
  const int32_t a = anchor_pos(), b = end_pos();
  op(std::min(a, b), std::max(a, b));
}

}  // namespace

void etr_copy() { run_on_block(copy); }
void etr_move() { run_on_block(move); }
void etr_delete() { run_on_block(delete_block); }

int def_range(int32_t *first, int32_t *last) {
  const int rc = end_def();
  if (rc != 0) return rc;
  const int32_t a = anchor_pos(), b = end_pos();
  *first = std::min(a, b);
  *last = std::max(a, b);
  adj_txt_block(first, last, 7);
  return 0;
}

void etr_attr() {
  int32_t first = 0, last = 0;
  if (def_range(&first, &last) != 0) return;
  adj_attr(first, last);
}

int put_aside(int32_t first, int32_t last) {
  int16_t l = 0, col = 0;
  ret_line(first, &l, &col);
  std::string piece;
  for (int16_t i = l; i < E->nlines && E->lines[i].start <= last; ++i) {
    int flags = i == l ? 1 : 0;
    const int32_t s = i == l ? first : E->lines[i].start;
    int32_t e = E->lines[i + 1].start - 1;
    if (last <= e) {
      flags |= 2;
      e = last;
    }
    piece.clear();
    writ_line(flags, s, e, piece);
    // The collector takes at most 65535 bytes a call.
    for (size_t at = 0; at < piece.size(); at += 0xFFFF) {
      const auto n = static_cast<uint16_t>(std::min<size_t>(piece.size() - at, 0xFFFF));
      if (ubh_block(piece.data() + at, n) != 0) return 51;
    }
  }
  return ubh_flush(UBH_TSE);
}

void copy(int32_t first, int32_t last) {
  refresh_insert();
  if (adj_txt_block(&first, &last, 1) == 1) return;
  guide(tse_cm_copy());
  put_aside(first, last);
  E->modified = 1;
}

void delete_block(int32_t first, int32_t last) {
  if (adj_txt_block(&first, &last, 2) == 1) return;
  guide(tse_cm_delete());
  E->offs[TSE_OFFS_UNDEL].pos[0] = first;
  E->offs[TSE_OFFS_END].pos[0] = last + 1;
  put_aside(first, last);
  E->offs[TSE_OFFS_END].pos[0] = last + 1;
  del_text(first, last);
  after_cut(first);
}

void move(int32_t first, int32_t last) {
  refresh_insert();
  if (adj_txt_block(&first, &last, 3) == 1) return;
  guide(tse_cm_move());
  E->offs[TSE_OFFS_END].pos[0] = last + 1;
  put_aside(first, last);
  E->offs[TSE_OFFS_END].pos[0] = last + 1;
  del_text(first, last);
  after_cut(first);
  E->offs[TSE_OFFS_END].pos[0] = -1;
}

int paste_text(int32_t pos) {
  int format = UBH_TSE;
  int32_t length = 0;
  const uint8_t *data = ubh_read(&length, &format);
  if (data == nullptr || length <= 0) return 1;
  // A copy of its own: the reader stops at the first zero, and the data
  // never has to be written into the handler's buffer.
  const std::string stored(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
  tse_read_text(pos, stored);
  if (E->section_full != 0) {
    d_err("TSEH01", "ts104");
    slh_switch(SLH_ON, 3);
  } else if (E->overflow != 0) {
    slh_switch(SLH_ON, 3);
  }
  return 0;
}

void paste() {
  E->pasted = 1;
  vth_wait(1);
  int32_t p = cur_pos();
  if ((tse_line_flags(E->cur_line) & 0x80) != 0) {
    d_err("TSEH01", "ts109");
    return;
  }
  if (inside_variable(p)) {
    d_err("TSEH01", "ts111");
    return;
  }
  const Element *ref = get_element(E->ref, p);
  if (ref != &E->ref.sent && ref->dcl != nullptr && ref->start < p) {
    p = ref->start;
  } else {
    const int32_t gap = E->cur_scol - tse_lmargin(E->cur_line) - E->cur_col;
    if (gap > 0) {
      if (!_inschar(' ', gap, E->cur_line, E->cur_col, E->type_att)) return;
      p += gap;
    }
  }
  E->offs[TSE_OFFS_END].pos[0] = p;
  refresh_insert();
  if (paste_text(p) == 1) {
    E->offs[TSE_OFFS_END].pos[0] = -1;
    d_err("TSEH01", "ts105");
    return;
  }
  after_paste(p);
}

void undelete() {
  const int32_t p = E->offs[TSE_OFFS_UNDEL].pos[0];
  E->offs[TSE_OFFS_END].pos[0] = p;
  if (p < 0) {
    d_err("TSEH01", "ts106");
  } else if (drawn_line(p)) {
    d_err("TSEH01", "ts110");
  } else if (inside_variable(p)) {
    d_err("TSEH01", "ts112");
  } else {
    guide(tse_cm_undelete());
    if (paste_text(p) == 1) {
      guide(nullptr);
      d_err("TSEH01", "ts107");
    } else {
      after_paste(p);
      guide(nullptr);
    }
  }
  E->offs[TSE_OFFS_UNDEL].pos[0] = -1;
  E->offs[TSE_OFFS_END].pos[0] = -1;
}

// ---- The hyphenation range --------------------------------------------------

void init_hyph() {
  State_Row *row = tse_stab(16);
  row[0].handler = def_hyph;
  row[1].handler = etr_hyph;
  row[1].next = 12;
  row[2].handler = etr_hyph;
  row[2].next = 12;
}

void etr_hyph() {
  E->hyph_range[2] = -1;
  Offs &range = E->offs[TSE_OFFS_HYPH];
  if (D->cmd_code == 353) {
    E->hyph_line = 0;
    range.pos[0] = 0;
    range.pos[1] = E->text_len - 2;
  } else if (D->cmd_code == 491) {
    E->hyph_line = E->cur_line;
    range.pos[0] = cur_pos();
    range.pos[1] = E->text_len - 2;
  } else {
    int32_t first = 0, last = 0;
    if (def_range(&first, &last) != 0) {
      D->next_mode = 0;
      return;
    }
    int16_t l = 0, c = 0;
    ret_line(first, &l, &c);
    E->hyph_line = l;
    range.pos[0] = first;
    range.pos[1] = last;
  }
  do_hyph();
}

}  // namespace veq::tse
