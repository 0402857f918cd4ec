// Text section editor: small services (messages, status line indicators,
// typing toggles, display of control codes), the rest of the line-table
// primitives (screen columns, previous line end, closing lines) and the
// declarations of text variables.
#include <cctype>
#include <cstring>

#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hth.h"
#include "veq/mlh.h"
#include "veq/mlh_msg.h"
#include "veq/slh.h"
#include "veq/ssm_rec.h"
#include "veq/tse.h"

namespace veq::tse {

// ---- Small services -------------------------------------------------------

int d_err(const char *help, const char *key) {
  tse_messages.emplace_back(key);
  mlh_write(0, hoi_custom(key), 8);
  // The operator acknowledges the message with the transmit, exit, help or
  // a moving key, or cancels it; a section not shown answers at once as
  // after the transmit key.
  static const uint8_t kAck[] = {0xC4, 8, 0, 10, 5, 15, 7, 8, 9, 0, 0xC4, 3, 0, 6, 0, 24};
  SSM_SD *sd = D != nullptr ? D->section : nullptr;
  uint8_t type = 8, value = 5;
  if (sd != nullptr && sd->state != SSM_NOTSHOWN) mlh_ack(sizeof kAck, kAck, &type, &value, 0, nullptr, nullptr);
  if (type == 8 && value == 8) {
    // The help key: the help section of the dialogue's document.
    HOI_DD *dial = sd != nullptr && sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->dlg : nullptr;
    uint8_t ht = 0, hv = 0;
    hth_ddsec(dial, help, nullptr, &ht, &hv);
  } else {
    mlh_erase();
  }
  return value;
}

int d_err(const char *key) { return d_err("TSEH01", key); }

// Guidance keys of the operations that run and of the block definitions.
const char *tse_cm_copy() { return "ts301"; }
const char *tse_cm_move() { return "ts302"; }
const char *tse_cm_delete() { return "ts304"; }
const char *tse_cm_undelete() { return "ts305"; }
const char *tse_cm_hyph() { return "ts212"; }
const char *tse_hy_look() { return "ts306"; }
const char *tse_df_hyph() { return "ts202"; }
const char *tse_df_attr() { return "ts203"; }
const char *tse_df_copy() { return "ts204"; }
const char *tse_df_move() { return "ts205"; }
const char *tse_df_delete() { return "ts206"; }

// The soft keys of a command state come from the section's dialogue; the
// editor shows none of its own.
void dispsoft(int) {}

bool is_line_end(uint8_t c) {
  return c == TSE_SOFT_LE || c == TSE_HARD_LE || c == TSE_PARA_END || c == TSE_CLOSE ||
         c == TSE_CLOSE2;
}

bool is_white(uint8_t c) {
  return is_control(c) || c == TSE_SOFT_LE || c == TSE_REF_START || c == TSE_REF_END ||
         c == TSE_HBLANK || c == ' ';
}

void statline(int bits) {
  if (D == nullptr) return;
  // Indicators: 2 insert, 4 underline, 5 bold, 6 superscript, 7 subscript;
  // bits 1 bold, 2 superscript and subscript, 4 underline, 8 insert mode.
  auto set = [](int index, bool on) { slh_switch(on ? SLH_ON : SLH_OFF, index); };
  const uint32_t a = D->att_toggles;
  if ((bits & 2) != 0) {
    if ((a & 0x80) != 0) {
      set(6, false);
      set(7, true);
    } else {
      set(7, false);
      set(6, (a & 0x40) != 0);
    }
  }
  if ((bits & 1) != 0) set(5, (a & 0x04) != 0);
  if ((bits & 4) != 0) set(4, (a & 0x20) != 0);
  if ((bits & 8) != 0) set(2, D->insert == 1);
}

void upd_curatt() {
  if (E == nullptr) return;
  int32_t p = tse_pos(E->cur_line, E->cur_col);
  // The character before the cursor gives its attribute, at a line start
  // the one under the cursor; the typing toggles are added.
  if (E->cur_col > 0) --p;
  uint32_t a = p < E->text_len ? getatt(p) : 0;
  a &= 0x01 | 0x10000;
  if (D != nullptr) a |= D->att_toggles;
  E->type_att = a;
}

void tog_inp_mode(uint8_t how, uint8_t bits) {
  if (how == 1) E->inp_mode |= bits;
  else if (how == 0) E->inp_mode &= static_cast<uint8_t>(~bits);
  else E->inp_mode = bits;
}

void tog_insrpl() {
  D->insert = D->insert == 1 ? 0 : 1;
  statline(8);
  E->modified = 1;
}

void tog_reveal() {
  D->reveal = D->reveal == 0 ? 1 : 0;
  E->edit_line = -2;
}

int i_screen() {
  // The display starts with control codes shown; a new section hides them.
  D->reveal = 1;
  tog_reveal();
  return 0;
}

int i_toggles() {
  D->bold = slh_switch(SLH_QUERY, 5) == 1;
  D->subscr = slh_switch(SLH_QUERY, 7) == 1;
  D->superscr = slh_switch(SLH_QUERY, 6) == 1;
  D->underl = slh_switch(SLH_QUERY, 4) == 1;
  if (D->insert == 0xFF) {
    D->insert = 1;
    slh_switch(SLH_ON, 2);
  } else {
    D->insert = slh_switch(SLH_QUERY, 2) == 1;
  }
  D->att_toggles = (D->bold ? 0x04u : 0u) | (D->subscr ? 0x80u : 0u) |
                   (D->superscr ? 0x40u : 0u) | (D->underl ? 0x20u : 0u);
  return 0;
}

Doc_Descr *init_doc_descr() {
  D->bold = D->att_shown = 0;
  D->insert = 0xFF;
  D->subscr = D->superscr = D->underl = 0;
  D->heol_stored = 1;
  D->slash = '/';
  D->line_char = '0';
  D->hyph_min[0] = 2;
  D->hyph_min[1] = 3;
  D->hyph_min[2] = 2;
  D->hyph_min[3] = 6;
  return D;
}

int32_t get_nr(const char *text, int len) {
  int32_t v = 0;
  for (int i = 0; i < len && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = v * 10 + (text[i] - '0');
  return v;
}

void put_long(char *dest, int32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    dest[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

bool is_vowel(uint8_t c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// ---- Line table -----------------------------------------------------------

namespace {

const Column &line_column(int16_t line) {
  int32_t pos = E->lines[line].start;
  const Element *r = E->rl.sent.next != &E->rl.sent ? get_element(E->rl, pos) : nullptr;
  const int ruler = r != nullptr && r->ruler >= 0 && r->ruler < 2 ? r->ruler : 0;
  int col = E->lines[line].col;
  if (col < 0 || col > 9) col = 0;
  return D->rulers[ruler].columns[col];
}

}  // namespace

const Column &tse_column(int16_t line) { return line_column(line); }
int16_t tse_lmargin(int16_t line) { return D != nullptr ? line_column(line).left_col : 0; }
int16_t tse_colwidth(int16_t line) { return D != nullptr ? line_column(line).col_width : E->width; }

void ret_pos(int32_t pos, int16_t *line, int16_t *col, int16_t *scol) {
  ret_line(pos, line, col);
  *scol = static_cast<int16_t>(*col + tse_lmargin(*line));
}

Line_Entry *prev_LE(int16_t line, uint8_t code, uint8_t other) {
  if (line <= 0) return nullptr;
  int16_t l = static_cast<int16_t>(line - 1);
  int32_t p = E->lines[line].start - 1;
  while (l > 0 && (tse_code(p) == TSE_CLOSE || tse_code(p) == TSE_CLOSE2)) {
    p = E->lines[l].start - 1;
    --l;
  }
  const uint8_t c = tse_code(p);
  if (c != code && c != other) {
    if (c == TSE_SOFT_LE && (getatt(p) & 0x40000) != 0) rplatt(p, 1, getatt(p) & ~0x40000u);
    setgap_pos(p);
    E->buf[E->gap_end] = code;
    if (code == TSE_PARA_END) {
      Element *r = get_element(E->ind, p);
      if (r != &E->ind.sent) {
        if (r->end == p) {
          r->para_end = 1;
        } else if (Element *piece = el_malloc(FR_IND)) {
          *piece = *r;
          piece->prev = piece->next = nullptr;
          piece->start = p + 1;
          piece->para_end = r->para_end;
          if (r->ind_kind == 2 || r->ind_kind == 3) r->ind_kind = 0;
          // The indent of a mark ends with its paragraph: the new paragraph
          // behind is plain unless a mark begins it.
          if (piece->ind_kind == 1 && tse_code(p + 1) != TSE_INDC) {
            piece->ind_kind = 0;
            piece->level = 0;
          }
          el_link(r, piece, piece);
          r->end = p;
          r->para_end = 1;
        }
      }
    }
    E->modified = 1;
  }
  E->lines[l].flags &= ~0x0804;
  E->dirty_after = E->dirty_before = 1;
  return &E->lines[l];
}

int16_t skip_pb(int dir, int16_t line) {
  auto closing = [](int16_t l) { return (E->lines[l].flags & (0x100 | 0x400)) != 0; };
  int16_t l = line;
  if (dir == -1) {
    if (E->lines[l].row != 0) {
      do {
        --l;
      } while (l > 0 && closing(l) && E->lines[l].row != 0);
    }
  } else {
    if (E->lines[l].start < E->text_len - 1) {
      do {
        ++l;
      } while (l < E->nlines && closing(l) && E->lines[l].start < E->text_len - 1);
    }
  }
  if (l < 0 || l >= E->nlines || closing(l) || E->lines[l].start >= E->text_len - 1) return -1;
  return l;
}

// ---- Declarations of text variables ---------------------------------------

Element *find_dcl(const std::string &name) {
  for (Element *d = D->dcl.sent.next; d != &D->dcl.sent; d = d->next)
    if (d->name == name) return d;
  return nullptr;
}

Element *ins_dcl(const std::string &name) {
  Element *d = el_malloc(FR_DCL);
  if (d == nullptr) return nullptr;
  d->start = d->end = 0;
  d->name = name.substr(0, 33);
  d->refs = 0;
  el_link(&D->dcl.sent, d, d);  // newest first
  return d;
}

Element *ins_ref(Element *dcl, int32_t pos) {
  if (dcl == nullptr) return nullptr;
  // The reference's codes 11, the name and 12 are protected like every text
  // variable's; the reader makes them one run naming the declaration and
  // counts the use.
  const std::string stored = "\x1e" "7\x1f" "1" + dcl->name + "\x1f=\x1d" "7";
  if (pos < 0) pos = 0;
  if (pos > E->text_len - 1) pos = E->text_len - 1;
  if (tse_read_text(pos, stored) != 0) return nullptr;
  Element *r = get_element(E->ref, pos);
  return r != &E->ref.sent ? r : nullptr;
}

std::vector<std::string> tse_dcl_names() {
  std::vector<std::string> names;
  if (D == nullptr) return names;
  for (const Element *d = D->dcl.sent.next; d != &D->dcl.sent; d = d->next) names.push_back(d->name);
  return names;
}

bool join_tv_possible(const Element *r, uint32_t f, uint32_t g) {
  if (r == &E->ref.sent) return false;
  if (f == 0 && g == 0) return true;
  const bool same = ((f & 2) != 0 && (g & 2) != 0) || ((f & 1) != 0 && (g & 1) != 0);
  return same && (f & 0x40) == 0 && (g & 0x20) == 0;
}

bool tse_set_ref(int32_t pos, int32_t n, Element *dcl, uint32_t flags) {
  Run_List &list = E->ref;
  if (n <= 0) {
    // An empty closing piece closes the open run in front.
    if (pos > 0 && (flags & 0x40) != 0 && (flags & 0x20) == 0) {
      Element *p = get_element(list, pos - 1);
      if (p != &list.sent && (p->ref_flags & 4) != 0) p->ref_flags = (p->ref_flags | 0x40) & ~4u;
    }
    return true;
  }
  const int32_t last = pos + n - 1;
  Element *r = get_element(list, pos);
  if (r == &list.sent || r->end < last) return false;
  if (r->start < pos) {
    Element *front = el_malloc(FR_REF);
    if (front == nullptr) return false;
    *front = *r;
    front->prev = front->next = nullptr;
    front->end = pos - 1;
    front->ref_flags &= ~0x40u;
    el_link(r->prev, front, front);
    r->start = pos;
    r->ref_flags &= ~0x20u;
  }
  if (r->end > last) {
    Element *back = el_malloc(FR_REF);
    if (back == nullptr) return false;
    *back = *r;
    back->prev = back->next = nullptr;
    back->start = last + 1;
    back->ref_flags &= ~0x20u;
    el_link(r, back, back);
    r->end = last;
    r->ref_flags &= ~0x40u;
  }
  r->dcl = dcl;
  r->ref_flags = flags;
  // A continuation extends the open piece of the same variable in front.
  Element *p = r->prev;
  const bool cont = flags != 0 && (flags & 0x20) == 0 && p != &list.sent && (p->ref_flags & 4) != 0 &&
                    p->dcl == dcl && (p->ref_flags & 3) == (flags & 3);
  if (cont || (flags == 0 && p != &list.sent && p->ref_flags == 0)) {
    p->end = r->end;
    if (cont) p->ref_flags = (p->ref_flags & ~4u) | (flags & 0x44);
    if (list.cur == r) list.cur = p;
    el_free(FR_REF, r, r);
    r = p;
  }
  Element *nx = r->next;
  if (r->ref_flags == 0 && nx != &list.sent && nx->ref_flags == 0) {
    r->end = nx->end;
    if (list.cur == nx) list.cur = r;
    el_free(FR_REF, nx, nx);
  }
  return true;
}

}  // namespace veq::tse
