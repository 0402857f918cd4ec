// Operations on the graph for the editor's commands: new lines, cut, copy
// and paste through one clipboard per chain kind, moving a symbol or a
// whole branch, giving a line its step type, numbering steps, and new,
// defined and dropped chains (veq/zev.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/awi.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu.h"
#include "veq/bind_tbid.h"
#include "veq/wcu_cust.h"
#include "veq/zev.h"

using namespace zev;

namespace zev {

// The level after 'L' in a field name, -1 for another field or a level
// outside 0 to 10.
int levelOfField(const char *field) {
  if (field == nullptr || field[0] != 'L' || field[1] < '0' || field[1] > '9') return -1;
  char *end = nullptr;
  const long v = std::strtol(field + 1, &end, 10);
  if (*end != '\0' || v < 0 || v > DMM_MAX_LEVEL) return -1;
  return int(v);
}

std::string cursorField() {
  char f[HOI_CF_ID_SIZE];
  koz_gets(zev_pb, HOI_CF_ID, HOI_CF_ID_SIZE, f);
  return f;
}

// The type index a letter gives in a chain of that kind, -1 for a letter
// not offered there.
int typeOfLetter(int letter, uint16_t kind) {
  static const unsigned char kDialogue[] = {'D', 'P', 'F', '}', '<', '?', '*', '(', '{',
                                            'T', 'I', 'E', 0xAB, 'H', 'L', 'G', 'B', 'C'};
  static const int kDialogueTypes[] = {7, 9, 18, 1, 6, 2, 3, 5, 0, 8, 17, 10, 19, 21, 22, 4, 24, 25};
  const unsigned char l = static_cast<unsigned char>(letter);
  switch (kind) {
    case DMM_DIALOGUE:
      for (size_t i = 0; i < sizeof kDialogue; ++i) {
        if (kDialogue[i] == l) return kDialogueTypes[i];
      }
      return -1;
    case DMM_LAYOUT: return l == 'P' ? 13 : l == 'F' ? 14 : l == '*' ? 16 : -1;
    case DMM_RULERS: return l == 'R' ? 11 : -1;
    default: return -1;
  }
}

void writeNameAndComment(DMM_STEP *s) {
  const bool hasC = tlv_sitem(s->attr, TLV_BYTES, "c") != nullptr;
  const std::string comment = text(s->attr, "c");
  AWI_ITEM items[] = {{"id", 1, s->name, 0},
                      {hasC ? "c" : nullptr, 1, const_cast<char *>(comment.c_str()), 0},
                      {nullptr, 0, nullptr, 0}};
  if (awi_putitems(&zev_pb, items) != 0) zev_02_close_down(1);
  call(5, 0x1000);
}

void protectL1() {
  const std::string l1 = std::string("L1") + '\0' + '\0';
  if (koz_sr(5, 2, &zev_pb, reinterpret_cast<intptr_t>(l1.data())) != 0) zev_03_koz_term(5, zev_pb);
  call(5, 0x1012, 12);
}

// After a line got its type or contents: connectors, current, protection
// of "L1" and the Basic indicators of a dialogue step.
void finishLine(DMM_STEP *s) {
  dmm_90_tidy_up_graph(s);
  dmm_92_attach(0x800, s);
  protectL1();
  if (zev_guidance != 0 && dmm_curr->kind == DMM_DIALOGUE && s->kind != DMM_COMMENT) dmm_2e_indicate_basic(1, s);
}

}  // namespace zev

namespace {

// The nearest line above s that is not a comment line (the head at most).
DMM_STEP *reference(DMM_STEP *s) {
  DMM_STEP *q = s->prev;
  while (q != &dmm_curr->head && q->kind == DMM_COMMENT) q = q->prev;
  return q;
}

// Copies the record of one line into another: kind, level, name and flag,
// and the items into the target's own (emptied) buffer.
void copyRecord(const DMM_STEP *from, DMM_STEP *to) {
  to->kind = from->kind;
  to->level = from->level;
  std::memcpy(to->name, from->name, DMM_NAME);
  to->undef = from->undef;
  tlv_dall(to->attr);
  if (tlv_cprepl(from->attr, to->attr) != 0) zev_02_close_down(1);
}

void linkBefore(DMM_STEP *at, DMM_STEP *s) {
  s->next = at;
  s->prev = at->prev;
  at->prev->next = s;
  at->prev = s;
}

void linkBehind(DMM_STEP *at, DMM_STEP *s) {
  s->prev = at;
  s->next = at->next;
  at->next->prev = s;
  at->next = s;
}

void freeStep(DMM_STEP *s) {
  const int c = s->attr != nullptr ? tlv_close(s->attr) : 0;
  s->attr = nullptr;
  delete s;
  if (c != 0) zev_02_close_down(1);
}

// Moves the symbol of a line one column (6 right, 7 left).
void moveSymbol(DMM_STEP *s, int direction) {
  const int from = s->level - 1;
  const int to = direction == 6 ? s->level : s->level - 2;
  if (from < 0 || to < 0 || to >= DMM_COLS) return;
  s->sym[to] = s->sym[from];
  s->sym[from] = ' ';
  s->chg[from] = 1;
  s->chg[to] = 1;
  s->level = uint16_t(direction == 6 ? s->level + 1 : s->level - 1);
  s->chg[s->level] = 1;
  if (direction == 7 && s->level + 1 < DMM_COLS) s->chg[s->level + 1] = 1;
  s->lchg = 1;
}

// Shows a new empty chain's head (mode 1 at the end, else behind the line
// above).
void showHead(DMM_CHAIN *c) { dmm_92_attach(c->next == dmm_first ? 1 : 3, &c->head); }

}  // namespace

extern "C" {

void dmm_21_new_line(int where) {
  DMM_STEP *cur = dmm_curr->current;
  DMM_STEP *s = dmm_9b_init_step();
  if (where == 3) linkBefore(cur, s);
  else linkBehind(cur, s);
  dmm_curr->current = s;
  DMM_STEP *q = reference(s);
  std::memcpy(s->sym, q->sym, DMM_COLS);
  if (q->kind == DMM_SUBLEV || q == &dmm_curr->head) {
    int level = q->level + 1;
    if (level >= DMM_COMMENT_LEVEL) {
      level = DMM_MAX_LEVEL;
      s->sym[9] = ' ';
    } else if (level > 1) {
      char &own = s->sym[level - 2];
      if (own == '@') own = ' ';
      else if (own == 'C') own = '3';
    }
    s->level = uint16_t(level);
  } else {
    int level = q->level;
    if (level >= 1 && level <= DMM_COLS) s->sym[level - 1] = ' ';
    if (typeOf(q) == 1 && level > 1) --level;
    s->level = uint16_t(level);
  }
  for (int i = 0; i < DMM_COLS; ++i) s->chg[i] = s->sym[i] != ' ' ? 1 : 0;
  s->lchg = 1;
  dmm_92_attach(3, s);
  dmm_91_display_line(s);
}

void dmm_22_delete_line(void) {
  DMM_CHAIN *c = dmm_curr;
  DMM_STEP *cur = c->current;
  if (cur == &c->head) {
    if (message("WRN03DELG") == 0) return;
    DMM_CHAIN *next = c->next == c ? nullptr : (c->next == dmm_first ? c->prev : c->next);
    dmm_95_del_graph();
    if (next != nullptr) {
      dmm_curr = next;
      markModified();
      next->current = &next->head;
      dmm_92_attach(0x800, &next->head);
      return;
    }
    zev_modified = 0;
    if (wcu_p_nb("veqabout", "object_modified", "no", 2, &zev_pb) != 0) zev_03_koz_term(0x4805, zev_pb);
    hdrPut("u", 0);
    hdrPut("fr", 1);
    dmm_first = dmm_curr = dmm_99_init_model();
    dmm_92_attach(1, &dmm_curr->head);
    return;
  }
  DMM_STEP *next = cur->next != &c->head ? cur->next : cur->prev;
  if (cur->kind == DMM_UNDEF) {
    dmm_97_del_line();
  } else {
    koz_put16(zev_pb, HOI_SEC_SEQ_NO, cur->disp);
    call(0x4008, 0x4000);
    cur->prev->next = cur->next;
    cur->next->prev = cur->prev;
    cur->next = cur->prev = cur;
    const int slot = clipSlot(c->kind);
    if (slot < 0) {
      freeStep(cur);
    } else {
      if (dmm_clip[slot] != nullptr) freeStep(dmm_clip[slot]);
      dmm_clip[slot] = cur;
    }
  }
  c->current = next;
  markModified();
  dmm_90_tidy_up_graph(next);
  dmm_92_attach(0x800, next);
}

void dmm_24_put_line(void) {
  const int slot = clipSlot(dmm_curr->kind);
  if (slot < 0) return;
  if (dmm_clip[slot] == nullptr) dmm_clip[slot] = dmm_9b_init_step();
  DMM_STEP *clip = dmm_clip[slot];
  DMM_STEP *cur = dmm_curr->current;
  TLV_ADM *own = clip->attr;
  DMM_STEP *n = clip->next, *p = clip->prev;
  *clip = *cur;
  clip->attr = own;
  clip->next = n;
  clip->prev = p;
  tlv_dall(clip->attr);
  if (tlv_cprepl(cur->attr, clip->attr) != 0) zev_02_close_down(1);
}

void dmm_25_get_ins(void) {
  const int slot = clipSlot(dmm_curr->kind);
  if (slot < 0 || dmm_clip[slot] == nullptr) return;
  DMM_STEP *clip = dmm_clip[slot];
  DMM_STEP *s = dmm_9b_init_step();
  copyRecord(clip, s);
  linkBefore(dmm_curr->current, s);
  dmm_curr->current = s;
  std::memset(s->sym, ' ', DMM_COLS);
  std::memset(s->chg, 0, DMM_COLS);
  if (s->kind != DMM_COMMENT) {
    DMM_STEP *q = reference(s);
    int level = q->level;
    if (q->kind == DMM_SUBLEV || q == &dmm_curr->head) level = q->level + 1 > DMM_MAX_LEVEL ? DMM_MAX_LEVEL : q->level + 1;
    else if (typeOf(q) == 1 && level > 1) --level;
    s->level = uint16_t(level);
    s->chg[level] = 1;
    if (dmm_curr->kind == DMM_DIALOGUE) dmm_9d_set_uniq_no(s);
  }
  dmm_92_attach(3, s);
  writeNameAndComment(s);
  s->lchg = 1;
  finishLine(s);
}

void dmm_23_get_curr(void) {
  const int slot = clipSlot(dmm_curr->kind);
  if (slot < 0 || dmm_clip[slot] == nullptr) return;
  DMM_STEP *clip = dmm_clip[slot];
  DMM_STEP *s = dmm_curr->current;
  const int oldLevel = s->level;
  copyRecord(clip, s);
  if (s->kind == DMM_COMMENT) {
    s->level = DMM_COMMENT_LEVEL;
  } else {
    const int n = levelOfField(cursorField().c_str());
    if (n >= 1) {
      s->level = uint16_t(n);
      s->sym[n - 1] = '@';
      s->chg[n - 1] = 1;
      for (int i = n; i < oldLevel && i < DMM_COLS; ++i) {
        s->sym[i] = ' ';
        s->chg[i] = 1;
      }
    } else {
      DMM_STEP *q = reference(s);
      int level = q->level;
      if ((q->kind == DMM_SUBLEV || q == &dmm_curr->head) && q->level < DMM_MAX_LEVEL) level = q->level + 1;
      if (level < 1) level = 1;
      s->level = uint16_t(level);
      s->sym[level - 1] = '@';
      s->chg[level - 1] = 1;
      if (level < DMM_COLS) s->chg[level] = 1;
    }
    if (dmm_curr->kind == DMM_DIALOGUE) dmm_9d_set_uniq_no(s);
  }
  writeNameAndComment(s);
  s->lchg = 1;
  finishLine(s);
}

void dmm_26_mv_symbol(int direction) {
  DMM_STEP *s = dmm_curr->current;
  if ((direction == 6 && s->level >= DMM_MAX_LEVEL) || (direction == 7 && s->level <= 1)) return;
  moveSymbol(s, direction);
  dmm_90_tidy_up_graph(s);
  dmm_92_attach(0x800, s);
}

void dmm_27_mv_tree(int direction) {
  DMM_STEP *start = dmm_curr->current;
  DMM_STEP *head = &dmm_curr->head;
  const int limit = direction == 8 ? DMM_MAX_LEVEL : 1;
  const int base = start->level;
  DMM_STEP *end = start;  // the line after the range
  bool edge = false;
  for (DMM_STEP *l = start; l != head && (l == start || l->kind == DMM_COMMENT || l->level >= base); l = l->next) {
    if (l->kind != DMM_COMMENT && l->level == limit) edge = true;
    end = l->next;
  }
  if (edge && message("WRN04DELS") != 1) return;
  DMM_STEP *keep = start;
  for (DMM_STEP *l = start; l != end;) {
    DMM_STEP *n = l->next;
    if (l->kind != DMM_COMMENT && l->level == limit) {
      if (l == keep) keep = n != head ? n : l->prev;
      koz_put16(zev_pb, HOI_SEC_SEQ_NO, l->disp);
      call(0x4008, 0x800);
      l->prev->next = l->next;
      l->next->prev = l->prev;
      freeStep(l);
    } else if (l->kind != DMM_COMMENT) {
      moveSymbol(l, direction == 8 ? 6 : 7);
    }
    l = n;
  }
  dmm_curr->current = keep;
  dmm_90_tidy_up_graph(end->prev);
  dmm_92_attach(0x800, keep);
}

void dmm_9d_set_uniq_no(DMM_STEP *step) {
  if (tlv_sitem(dmm_hdr, TLV_BYTES, "u") == nullptr) zev_02_close_down(1);
  const long n = hdrNumber("u") + 1;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", n);
  if (tlv_witem(step->attr, TLV_NUMBER, "u", 0, buf) == nullptr) zev_02_close_down(1);
  hdrPut("u", n);
}

DMM_STEP *dmm_9a_def_step(int letter, int level) {
  DMM_STEP *s = dmm_curr->current;
  const int type = typeOfLetter(letter, dmm_curr->kind);
  if (type < 0 || level < 1 || level > DMM_MAX_LEVEL) return nullptr;
  s->kind = dmm_types[type].kind;
  if (dmm_curr->kind == DMM_DIALOGUE) dmm_9d_set_uniq_no(s);
  if (dma_default(type) == nullptr) {
    if (dma_getde(type, &zev_pb) != 0) zev_02_close_down(1);
    dmm_92_attach(0x800, s);
  }
  if (tlv_cpbidb(dma_default(type), uint16_t(0xDC00 + type), "d", s->attr) == nullptr) zev_02_close_down(1);
  s->undef = dmm_types[type].req;
  if (tlv_sitem(dmm_hdr, TLV_BYTES, "fr") == nullptr) zev_02_close_down(1);
  if (hdrNumber("fr") < dmm_types[type].fr) hdrPut("fr", dmm_types[type].fr);
  s->sym[level - 1] = '@';
  s->chg[level - 1] = 1;
  for (int i = level; i < s->level && i < DMM_COLS; ++i) {
    if (s->sym[i] != ' ') {
      s->sym[i] = ' ';
      s->chg[i] = 1;
    }
  }
  s->level = uint16_t(level);
  s->chg[level] = 1;
  s->lchg = 1;
  return s;
}

void dmm_2c_new_symbol(void) {
  char value[256] = {};
  const std::string fid = std::string("!FID") + '\0' + '\0';
  koz_sr(8, 0, &zev_pb, reinterpret_cast<intptr_t>(fid.data()), 0, reinterpret_cast<intptr_t>(value), 2,
         int(sizeof value), 0);
  const int level = levelOfField(cursorField().c_str());
  if (value[0] == '\0' || level < 1) return;
  if (dmm_9a_def_step(static_cast<unsigned char>(value[0]), level) == nullptr) return;
  finishLine(dmm_curr->current);
}

int dmm_2b_step_menu(void) {
  DMM_STEP *s = dmm_curr->current;
  const std::string cf = cursorField();
  const int level = (cf == "id" || cf == "c") ? s->level : levelOfField(cf.c_str());
  if (level < 1 || level > DMM_MAX_LEVEL) return 0;
  char field[16];
  std::snprintf(field, sizeof field, "L%d", level);
  const std::string list = std::string(field) + '\0' + '\0';
  if (dmm_9c_set_disp_attr(list.c_str(), 0x4000000u, &zev_pb) != 0) zev_03_koz_term(5, zev_pb);
  const std::string title = text(zev_ttl, "STMTITLE");
  if (title.empty()) zev_02_close_down(1);
  const char *menu = dmm_curr->kind == DMM_LAYOUT ? "LTMENU" : dmm_curr->kind == DMM_RULERS ? "RTMENU" : "DTMENU";
  for (;;) {
    int res = 0, row = 0;
    char chosen[HOI_CF_ID_SIZE] = {};
    if (awi(&res, 18, menu, &row, chosen, 1, 40, title.c_str()) != 0) zev_03_koz_term(0x4007, zev_pb);
    zev_pb = awi_pb();
    const int kt = res & 0xFFFF, kv = res >> 16;
    if (kt == 8 && kv == 15) {
      if (message("WRN01QUIT") == 1) zev_02_close_down(0);
      continue;
    }
    dmm_9c_set_disp_attr(list.c_str(), 0, &zev_pb);
    if ((kt == 3 && kv == 24) || chosen[0] == '\0') {
      dmm_92_attach(0x800, s);
      return 0;
    }
    if (dmm_9a_def_step(static_cast<unsigned char>(chosen[0]), level) == nullptr) {
      dmm_92_attach(0x800, s);
      return 0;
    }
    finishLine(s);
    return 1;
  }
}

void dmm_9e_def_model(int kind) {
  DMM_CHAIN *c = dmm_curr;
  DMM_STEP *h = &c->head;
  c->kind = uint16_t(kind);
  if (kind == DMM_DIALOGUE) dmm_9d_set_uniq_no(h);
  h->kind = dmm_types[kind].kind;
  if (dma_default(kind) == nullptr) {
    if (dma_getde(kind, &zev_pb) != 0) zev_02_close_down(1);
    dmm_92_attach(0x800, h);
  }
  if (tlv_cpbidb(dma_default(kind), uint16_t(0xDC00 + kind), "d", h->attr) == nullptr) zev_02_close_down(1);
  h->undef = dmm_types[kind].req;
  h->chg[0] = 1;
  h->lchg = 1;
}

void dmm_2a_new_graph(int where) {
  DMM_CHAIN *c = dmm_99_init_model();
  if (dmm_first == nullptr || dmm_curr == nullptr) {
    dmm_first = c;
  } else if (where == 15) {
    DMM_CHAIN *at = dmm_curr;
    c->next = at;
    c->prev = at->prev;
    at->prev->next = c;
    at->prev = c;
    if (at == dmm_first) dmm_first = c;
  } else {
    DMM_CHAIN *last = dmm_first->prev;
    c->prev = last;
    c->next = dmm_first;
    last->next = c;
    dmm_first->prev = c;
  }
  dmm_curr = c;
  showHead(c);
}

void dmm_29_drop_object(void) {
  dmm_98_del_object();
  zev_modified = 0;
  hdrPut("vn", 1);
  hdrPut("u", 0);
  hdrPut("fr", 1);
  if (text(zev_ttl, "MODTITLE").empty()) zev_02_close_down(1);
  char file[256] = {};
  AWI_ITEM rd[] = {{"koz_filename", 1, file, int(sizeof file)}, {nullptr, 0, nullptr, 0}};
  int res = 0;
  if (awi(&res, 8, rd) != 0) zev_03_koz_term(0x804, zev_pb);
  if (char *dot = std::strrchr(file, '.')) *dot = '\0';
  if (awi(&res, 3, modelSection().c_str(), 1, nullptr) != 0) zev_03_koz_term(0x4007, zev_pb);
  zev_pb = awi_pb();
  zev_objname[0] = '\0';
  int one = 1;
  AWI_ITEM wr[] = {{"koz_dmname", 1, const_cast<char *>(""), 0}, {"vn", 2, &one, 0}, {nullptr, 0, nullptr, 0}};
  if (awi(&res, 7, wr) != 0) zev_03_koz_term(5, zev_pb);
  dmm_first = dmm_curr = dmm_99_init_model();
  dmm_92_attach(1, &dmm_curr->head);
}

}  // extern "C"
