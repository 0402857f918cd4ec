// Text section editor: the key parser. A key read from the window handler
// becomes a command (class and code) through the translation table of its
// key type, the table of the current command state names the handler and
// the state that follows, and the key loop runs until a key ends the input.
#include <cstring>
#include <string>

#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hth.h"
#include "veq/mlh.h"
#include "veq/ssm_rec.h"
#include "veq/tse.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace veq::tse {

namespace {

void doatt_key() { doatt(D->cmd_code); }

// ---- Translation tables ---------------------------------------------------

constexpr Key_Row kType3[27] = {
    {2000, 2000}, {2007, 267}, {2007, 262}, {2002, 32},  {257, 257},   {263, 263},   {2000, 2000},
    {261, 261},   {2007, 264}, {2007, 265}, {0, 0},      {2000, 2000}, {2000, 2000}, {2000, 2000},
    {2000, 2000}, {2000, 2000}, {2000, 2000}, {2000, 2000}, {2000, 2000}, {2000, 2000}, {0, 0},
    {0, 0},       {0, 0},      {0, 0},      {2010, 462}, {0, 0},       {0, 0}};

constexpr Key_Row kType8[30] = {
    {0, 0},      {2007, 268}, {2007, 258}, {2004, 16}, {2007, 256}, {2010, 462}, {0, 0},     {266, 266},
    {492, 492},  {2010, 462}, {0, 0},      {0, 0},     {2007, 271}, {2007, 272}, {0, 0},     {2010, 462},
    {0, 0},      {2004, 17},  {0, 0},      {0, 0},     {0, 0},      {0, 0},      {0, 0},     {0, 0},
    {0, 0},      {0, 0},      {2004, 17},  {2007, 273}, {0, 0},     {2007, 273}};

constexpr Key_Row kType9[22] = {
    {0, 0},      {2001, 497}, {2001, 325}, {2001, 477}, {2001, 476}, {0, 0},      {2010, 302}, {0, 0},
    {0, 0},      {0, 0},      {2010, 355}, {2010, 439}, {2010, 324}, {2010, 303}, {2010, 384}, {0, 0},
    {2010, 450}, {2010, 474}, {2010, 374}, {2010, 491}, {2010, 353}, {0, 0}};

constexpr Key_Row kType10[45] = {
    {0, 0},       {2004, 31},   {2004, 26},   {2004, 4},    {2004, 28},   {2004, 466},  {2002, 29},
    {2004, 3},    {0, 0},       {0, 0},       {0, 0},       {2008, 1000}, {2008, 1006}, {2008, 1001},
    {2008, 1007}, {2008, 1002}, {2008, 1008}, {2008, 1003}, {2008, 1009}, {0, 0},       {0, 0},
    {2010, 417},  {2010, 336},  {2010, 352},  {2010, 496},  {2010, 323},  {0, 0},       {2010, 435},
    {2010, 441},  {2010, 464},  {0, 0},       {2010, 398},  {2010, 399},  {2010, 400},  {2010, 401},
    {2010, 451},  {2010, 413},  {2010, 475},  {0, 0},       {0, 0},       {0, 0},       {0, 0},
    {2010, 414},  {2010, 412},  {0, 0}};

// ---- State tables -----------------------------------------------------------

State_Row g_state0[] = {
    {2002, data_char, 0, 5},  {263, bspace, 0, 7},       {2008, mov_object, 0, 15}, {336, def_copy, 15, 5},
    {352, def_delete, 15, 7}, {417, def_move, 15, 5},    {435, paste, 0, 5},        {2001, doatt_key, 0, 5},
    {302, def_attr, 15, 5},   {2004, frmt_key, 0, 7},    {398, init_hyph, 16, 5},   {451, tog_reveal, 0, 15},
    {496, undelete, 0, 5},    {464, nullptr, -9, 15},    {412, ldr_double, -9, 5},  {413, ldr_off, -9, 5},
    {414, ldr_single, -9, 5}, {0, nullptr, 0, 0}};

// The hyphenation mode.
State_Row g_state12[] = {
    {400, put_hyph, 12, 5},  {401, do_hyph, 12, 5},   {399, end_hyph, 0, 5}, {263, end_hyph, -1, 5},
    {262, move_hyph, 12, 5}, {267, move_hyph, 12, 5}, {266, end_hyph, 0, 5}, {462, end_hyph, 0, 15},
    {492, tse_hlp, -9, 15},  {0, nullptr, 0, 0}};

// The block definition; its first row is rewritten by each block operation.
State_Row g_state15[] = {
    {374, end_def_key, 0, 15},  {2008, blk_define, 15, 15}, {474, start_def, 15, 15},  {263, end_def_key, -1, 15},
    {2002, blk_define, 15, 15}, {2004, blk_define, 15, 15}, {2007, blk_define, 15, 15}, {266, end_def_key, 0, 15},
    {462, end_def_key, 0, 15},  {492, tse_hlp, -9, 15},     {0, nullptr, 0, 0}};

State_Row g_state16[] = {
    {450, nullptr, 15, 15}, {491, nullptr, 0, 15}, {353, nullptr, 0, 4}, {355, nullptr, 0, 15},
    {0, nullptr, 0, 0}};

St_Cmd g_cmd0 = {"", "TSEH01", 0, 3, 1, 1};
St_Cmd g_cmd12 = {"ts212", "TSEH01", 0, 3, 0, 0};
St_Cmd g_cmd15 = {"", "TSEH01", 0, 1, 0, 0};
St_Cmd g_cmd16 = {"ts201", "TSEH01", 0, 3, 1, 1};

constexpr int kStackSize = 16;

bool is_key(int type, int value) { return D->key_type == type && D->key_val == value; }

// The first row of a table whose key is the class, else the first whose key
// is the code.
const State_Row *find_row(const State_Row *t, int32_t cls, int32_t code) {
  if (t == nullptr) return nullptr;
  for (const State_Row *r = t; r->key != 0; ++r)
    if (r->key == cls) return r;
  for (const State_Row *r = t; r->key != 0; ++r)
    if (r->key == code) return r;
  return nullptr;
}

SSM_SD *section() { return D != nullptr ? D->section : nullptr; }

}  // namespace

int (*tse_key_source)(uint8_t *type, uint8_t *value) = nullptr;

const Key_Table typetab[32] = {
    {}, {}, {}, {kType3, 27}, {}, {}, {}, {}, {kType8, 30}, {kType9, 22}, {kType10, 45}};

State_Row st_common[] = {
    {263, nullptr, -1, 15},   {2002, data_char, 0, 5}, {257, delchar, 0, 7},     {2003, drawline, -9, 5},
    {2004, frmt_key, 0, 5},   {261, tog_insrpl, -9, 5}, {2007, movement, -9, 15}, {2000, nullptr, -9, 15},
    {266, nullptr, 0, 15},    {462, nullptr, 0, 15},   {492, tse_hlp, -9, 15},   {0, nullptr, 0, 0}};

// Class 2002 for the printable characters, another class for the rest.
const Keytab_Row *tse_keytab() {
  static Keytab_Row tab[256];
  static bool made = false;
  if (!made) {
    for (int c = 0; c < 256; ++c) {
      tab[c][0] = c;
      tab[c][1] = c;
      const bool data = (c >= 32 && c <= 126) || (c >= 160 && c <= 168) || (c >= 170 && c <= 175) || c == 227;
      tab[c][2] = data ? 2002 : 2000;
    }
    made = true;
  }
  return tab;
}

State_Row *tse_stab(int32_t state) {
  switch (state) {
    case 0: return g_state0;
    case 12: return g_state12;
    case 15: return g_state15;
    case 16: return g_state16;
    default: return nullptr;
  }
}

St_Cmd *tse_stcmd(int32_t state) {
  switch (state) {
    case 0: return &g_cmd0;
    case 12: return &g_cmd12;
    case 15: return &g_cmd15;
    case 16: return &g_cmd16;
    default: return nullptr;
  }
}

void nullfunc() {}

void powerkey() {
  int32_t &code = D->cmd_code;
  if (code == 264) {
    D->rep_count2 = 0;
    ++D->rep_count1;
    if (D->rep_count1 == 1) code = 372;
    else if (D->rep_count1 == 2) code = 375;
    else {
      code = 371;
      D->rep_count1 = 0;
    }
  } else if (code == 265) {
    D->rep_count1 = 0;
    ++D->rep_count2;
    if (D->rep_count2 == 1) code = 322;
    else if (D->rep_count2 == 2) code = 326;
    else {
      code = 321;
      D->rep_count2 = 0;
    }
  } else {
    D->rep_count1 = D->rep_count2 = 0;
  }
}

int gettkey() {
  VTH_LS *ls = vth_culs();
  if (ls == nullptr) ls = vth_prls();
  SSM_SD *sd = section();
  for (;;) {
    const St_Cmd *st = tse_stcmd(D->cmd_mode);
    uint8_t type = 0, value = 0;
    int ch = 0;
    if (tse_key_source != nullptr) {
      ch = tse_key_source(&type, &value);
    } else if (st != nullptr && st->read_mode == 1 && ls != nullptr && sd != nullptr) {
      ssm_viwi(sd, E->cur_line + E->header_rows - E->top_line, E->cur_scol, E->cur_scol);
      vth_curs(ls, 0);
      ch = vth_kgchar(ls, -1, 0, nullptr, D->recv_arg, &type, &value);
      vth_curs(ls, 1);
    } else {
      ch = ssm_kgchar(sd, -1, 0, nullptr, D->recv_arg, &type, &value);
    }
    D->cmd_code = ch & 0xFF;
    D->key_type = D->key_val = 1;
    int t = type, v = value & 0x7F;
    if (t == 8 && v == 26) v = 17;
    if (D->cmd_code == 0 && t == 3) {
      if (v == 0) {
        D->key_type = 3;
        D->key_val = 0;
        D->cmd_class = D->cmd_code = 2000;
        return 1;
      }
      static const int kStrokes[12] = {84, 83, 81, 82, 88, 87, 85, 86, 92, 91, 89, 90};
      if (v >= 72 && v <= 83) {
        t = 10;
        v = kStrokes[v - 72];
      } else if (v == 50) {
        t = 8;
        v = 27;
      } else if (v == 52) {
        t = 8;
        v = 29;
      }
      if ((E->inp_mode & 8) != 0 &&
          (v > 16 || v == 3 || v == 4 || v == 5 || v == 6 || v == 7 || v == 11 || v == 12 || v == 13)) {
        D->cmd_class = D->cmd_code = 2000;
        return 0;
      }
    }
    if (D->cmd_code == 0 && t == 10 && v >= 81 && v <= 88) {
      // A stroke: line drawing on, one step, line drawing off. The three
      // keys go into the key buffer together or not at all: line drawing
      // left on would draw with every later arrow key.
      std::string keys;
      keys += static_cast<char>(10);
      keys += static_cast<char>(v <= 84 ? 42 : 43);
      const int s = (v - 81) % 4;
      if (s == 0 && E->cur_line > 0) keys += "\x08\x01";
      else if (s == 1) keys += "\x08\x02";
      else if (s == 2) keys += "\x03\x02";
      else if (s == 3) keys += "\x03\x01";
      if (vth_keybuf(keys.c_str(), 10, 36) == 0) vth_bekb(0);
      v = 29;
    } else if (D->cmd_code == 0 && t == 10 && v >= 89 && v <= 92) {
      // An erase stroke: the move is queued; on a line-drawing cell the
      // key deletes it first.
      const int s = v - 89;
      if (s == 0 && E->cur_line > 0) vth_keybuf(nullptr, 8, 1);
      else if (s == 1) vth_keybuf(nullptr, 8, 2);
      else if (s == 2) vth_keybuf(nullptr, 3, 2);
      else if (s == 3) vth_keybuf(nullptr, 3, 1);
      const int32_t p = tse_pos(E->cur_line, E->cur_col);
      const uint8_t c = p < E->text_len ? tse_code(p) : 0;
      if ((tse_line_flags(E->cur_line) & 0x80) != 0 && c >= 128 && c <= 159) {
        t = 3;
        v = 4;
      } else {
        continue;
      }
    }
    D->key_type = t;
    D->key_val = v;
    int result = 0;
    if (D->cmd_code == 0 && t > 11) {
      D->cmd_class = 2010;
      D->cmd_code = 462;
      return 1;
    }
    if (D->cmd_code != 0) {
      if ((E->inp_mode & 8) != 0) {
        vth_bekb(0);
        continue;
      }
      D->cmd_class = 2002;
    } else {
      const Key_Table &tab = t >= 0 && t < 32 ? typetab[t] : typetab[0];
      if (tab.rows == nullptr) {
        D->cmd_class = D->cmd_code = 0;
        return -1;
      }
      // A value beyond the table's rows is refused like a row (0, 0).
      const Key_Row row = v < tab.count ? tab.rows[v] : Key_Row{0, 0};
      D->cmd_class = row.cls;
      D->cmd_code = row.code;
    }
    if (D->cmd_code == 462) result = is_key(3, 24) && E->modified == 0 ? 1 : 0;
    if (D->cmd_class == 2007) {
      if (D->cmd_code == 264 || D->cmd_code == 265) {
        powerkey();
        return 0;
      }
      if ((D->cmd_code == 268 || D->cmd_code == 271) && E->cur_line == 0) result = 1;
    }
    if (D->line_mode != 0 && D->cmd_class == 2007 &&
        (D->cmd_code == 268 || D->cmd_code == 258 || D->cmd_code == 267 || D->cmd_code == 262))
      D->cmd_class = 2003;
    D->rep_count1 = D->rep_count2 = 0;
    return result;
  }
}

int doclrcmd(int32_t state) {
  const St_Cmd *st = tse_stcmd(state);
  if (st == nullptr || st->guide_key == nullptr || st->guide_key[0] == '\0') return mlh_guid(nullptr);
  return mlh_guid(hoi_custom(st->guide_key));
}

void go_state(int32_t s) {
  if (s == -9) return;
  const int32_t before = D->cmd_mode;
  if (s == -1) {
    if (D->cmd_mode == 0) return;
    for (int once = 0; once < 2; ++once) {
      if (D->mode_depth > 0) --D->mode_depth;
      D->cmd_mode = D->mode_stack[D->mode_depth];
      if (D->cmd_mode != 15) break;
    }
  } else if (s == 0) {
    D->mode_depth = 0;
    D->cmd_mode = D->mode_stack[0];
  } else {
    // A push onto a full stack is refused.
    if (D->mode_depth >= kStackSize) {
      vth_bekb(0);
      return;
    }
    D->mode_stack[D->mode_depth] = D->cmd_mode;
    ++D->mode_depth;
    D->cmd_mode = s;
  }
  if (D->cmd_mode != before) {
    if (D->cmd_mode == 15) tse_menu(1);
    else if (before == 15) tse_menu(2);
  }
  dispsoft(D->cmd_mode);
  doclrcmd(D->cmd_mode);
}

void tse_hlp() {
  const St_Cmd *st = tse_stcmd(D->cmd_mode);
  SSM_SD *sd = section();
  HOI_DD *dial = sd != nullptr && sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->dlg : nullptr;
  uint8_t ht = 0, hv = 0;
  hth_ddsec(dial, st != nullptr ? st->help_key : "TSEH01", nullptr, &ht, &hv);
  dispsoft(D->cmd_mode);
}

int edit() {
  if (E->ww_request != 0) ww();
  statline(47);
  if (tse_screen != nullptr) disp_screen(250);
  int result = 0;
  while (result == 0) {
    tse_menu(3);
    result = gettkey();
    if (result == 1 && is_key(3, 0)) return 41;
    if (result != -1) {
      const State_Row *row = find_row(tse_stab(D->cmd_mode), D->cmd_class, D->cmd_code);
      const St_Cmd *st = tse_stcmd(D->cmd_mode);
      if (row == nullptr && st != nullptr && st->use_common != 0) row = find_row(st_common, D->cmd_class, D->cmd_code);
      if (row != nullptr && (row->modes & E->inp_mode) == E->inp_mode) {
        D->next_mode = row->next;
        if (row->handler != nullptr) row->handler();
        if (D->next_mode != D->cmd_mode) go_state(D->next_mode);
      } else {
        vth_bekb(0);
      }
    }
    if (D->cmd_code == 462 && !is_key(3, 24)) result = 1;
    if (E->ww_request != 0) ww();
    if (tse_screen != nullptr) disp_screen(250);
    statline(32);
    if (E->pasted == 1) {
      vth_wait(0);
      E->pasted = 0;
    }
  }
  return 0;
}

}  // namespace veq::tse
