// The model graph: chains of lines, the step types, the connector symbols
// and how each line is shown on its section instance (veq/zev.h).
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veq/awi.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"
#include "veq/zev.h"

extern "C" {

const DMM_TYPE dmm_types[DMM_TYPES] = {
    {'{', 2, 0, 1, "SDTITLE", "SDIATT", 0},     {'}', 1, 0, 1, "EDTITLE", "EDIATT", 0},
    {'?', 2, 0, 1, "SELTITLE", "SELATT", 0},    {'*', 2, 0, 1, "REPTITLE", "REPATT", 0},
    {'G', 1, 1, 7, "GRPTITLE", "GPHATT", 0},    {'(', 2, 0, 1, "SEQTITLE", "SEQATT", 0},
    {'<', 1, 1, 1, "CLTITLE", "CALATT", 0},     {'D', 1, 1, 1, "DSTITLE", "DATATT", 0},
    {'T', 1, 0, 2, "TSTITLE", "TXTATT", 0},     {'P', 1, 0, 1, "PSTITLE", "PRSATT", 0},
    {'E', 1, 1, 4, "EXETITLE", "EXEATT", 0},    {'R', 1, 0, 2, "RLNTITLE", "RULATT", 15},
    {0xB6, 2, 0, 2, "SLTITLE", "SLOATT", -1},   {'P', 2, 0, 2, "PAGTITLE", "PAGATT", 12},
    {'F', 1, 0, 2, "FRMTITLE", "FRMATT", 12},   {0xA7, 2, 0, 2, nullptr, nullptr, -1},
    {'*', 2, 0, 2, nullptr, nullptr, 12},       {'I', 1, 1, 3, "INTITLE", "INCATT", 0},
    {'F', 1, 1, 4, "FSTITLE", "FNKATT", 0},     {0xAB, 1, 1, 4, "SUSTITLE", "SUSATT", 0},
    {'X', 1, 0, 4, "BGRTITLE", "BGRATT", -1},   {'H', 1, 1, 4, "HOKTITLE", "HOKATT", 0},
    {'L', 1, 0, 4, "LSTTITLE", "LSTATT", 0},    {'Y', 1, 0, 4, nullptr, nullptr, -1},
    {'B', 1, 0, 8, "DBXTITLE", "DBXATT", 0},    {'C', 1, 0, 8, "CRETITLE", "CREATT", 0},
};

DMM_CHAIN *dmm_first = nullptr;
DMM_CHAIN *dmm_curr = nullptr;
TLV_ADM *dmm_hdr = nullptr;
int dmm_graphic = 1;
DMM_STEP *dmm_clip[3] = {nullptr, nullptr, nullptr};

}  // extern "C"

namespace zev {

namespace {
int g_yy = -1, g_mm = 0, g_dd = 0;
int16_t g_slots[11] = {};
// Section names, chosen by the guidance flag.
std::string g_secModel = "DMOD", g_secHead = "SLINE", g_secD = "DLINE", g_secL = "LLINE", g_secR = "RLINE";
}  // namespace

void set_date(int yy, int mm, int dd) {
  g_yy = yy;
  g_mm = mm;
  g_dd = dd;
}

std::string today() {
  int yy = g_yy, mm = g_mm, dd = g_dd;
  if (yy < 0) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    yy = tm.tm_year % 100;
    mm = tm.tm_mon + 1;
    dd = tm.tm_mday;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", yy % 100, mm % 100, dd % 100);
  return buf;
}

const std::string &modelSection() { return g_secModel; }

std::string text(TLV_ADM *items, const char *name) { return wcu_cust_text(items, name); }

int typeOf(const DMM_STEP *step) {
  if (step == nullptr || step->attr == nullptr) return -1;
  TLV_ITEMREF *r = tlv_sitem(step->attr, TLV_BYTES, "d");
  if (r == nullptr || tlv_typeConstructor(r->item) == 0) return -1;
  const int t = int(tlv_typeGet(r->item)) - 0xDC00;
  return t >= 0 && t < DMM_TYPES ? t : -1;
}

int call(uint16_t mainFun, uint32_t subFun, int ok1, int ok2) {
  const int r = koz_func(mainFun, subFun, &zev_pb);
  const int rc = (r == 90 || r == 99) ? r : koz_s16(zev_pb, HOI_RC);
  if (rc != 0 && rc != ok1 && rc != ok2) zev_03_koz_term(mainFun, zev_pb);
  return rc;
}

DMM_CHAIN *chainOf(const DMM_STEP *step) {
  DMM_CHAIN *c = dmm_first;
  if (c == nullptr) return nullptr;
  do {
    const DMM_STEP *s = &c->head;
    do {
      if (s == step) return c;
      s = s->next;
    } while (s != &c->head);
    c = c->next;
  } while (c != dmm_first);
  return nullptr;
}

int clipSlot(uint16_t kind) {
  switch (kind) {
    case DMM_DIALOGUE: return 0;
    case DMM_LAYOUT: return 1;
    case DMM_RULERS: return 2;
    default: return -1;
  }
}

void markModified(void) {
  if (zev_modified == 0) {
    zev_modified = 1;
    if (wcu_p_nb("veqabout", "object_modified", "yes", 2, &zev_pb) != 0) zev_03_koz_term(0x4805, zev_pb);
  }
}

long hdrNumber(const char *name) {
  const std::string v = text(dmm_hdr, name);
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  return v.empty() || end == v.c_str() ? 0 : n;
}

void hdrPut(const char *name, long value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", value);
  if (dmm_hdr == nullptr || tlv_witem(dmm_hdr, TLV_NUMBER, name, 0, buf) == nullptr) zev_02_close_down(1);
}

uint16_t dial(void) { return zev_pb != nullptr ? koz_u16(zev_pb, HOI_DIAL_NO) : 0; }

int message(const char *key) {
  int answer = 0;
  if (int rc = wcu_message(zev_msg, key, &answer, dial())) zev_02_close_down(rc);
  return answer;
}

void resetGraph() {
  for (auto &s : g_slots) s = 0;
}

}  // namespace zev

using namespace zev;

namespace {

std::string fieldName(const char *prefix, int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%s%d", prefix, i);
  return buf;
}

char plainOf(char c) {
  switch (c) {
    case '@': return '+';
    case 'C': return '|';
    case '3': return '|';
    case 'D': return '-';
    default: return c;
  }
}

void freeStep(DMM_STEP *s) {
  if (s->attr != nullptr && tlv_close(s->attr) != 0) {
    s->attr = nullptr;
    delete s;
    zev_02_close_down(1);
  }
  s->attr = nullptr;
  delete s;
}

// One group of field values sent to the current instance (0x0005/0x1000),
// its fields first given their display attribute in graphic mode.
void sendGroup(const std::vector<std::pair<std::string, std::string>> &group, uint32_t attr) {
  if (group.empty()) return;
  if (dmm_graphic != 0) {
    std::string list;
    for (const auto &f : group) list += f.first + '\0';
    list += '\0';
    if (int rc = dmm_9c_set_disp_attr(list.c_str(), attr, &zev_pb)) {
      if (rc == 51) zev_02_close_down(1);
      zev_03_koz_term(5, zev_pb);
    }
  }
  std::vector<AWI_ITEM> items;
  for (const auto &f : group) items.push_back({f.first.c_str(), 1, const_cast<char *>(f.second.c_str()), 0});
  items.push_back({nullptr, 0, nullptr, 0});
  if (awi_putitems(&zev_pb, items.data()) != 0) zev_02_close_down(1);
  call(5, 0x1000);
}

const char *lineSection(uint16_t kind) {
  switch (kind) {
    case DMM_LAYOUT: return g_secL.c_str();
    case DMM_RULERS: return g_secR.c_str();
    default: return g_secD.c_str();
  }
}

}  // namespace

namespace zev {
const char *headSection() { return g_secHead.c_str(); }
}  // namespace zev

extern "C" {

void dmm_94_clear_step(DMM_STEP *step) {
  if (step == nullptr) return;
  step->kind = DMM_UNDEF;
  step->level = 0;
  step->attr = nullptr;
  std::memset(step->name, 0, sizeof step->name);
  step->disp = 0;
  std::memset(step->sym, ' ', sizeof step->sym);
  std::memset(step->chg, 0, sizeof step->chg);
  step->lchg = 0;
  step->undef = 1;
}

DMM_STEP *dmm_9b_init_step(void) {
  DMM_STEP *s = new (std::nothrow) DMM_STEP{};
  if (s == nullptr) zev_02_close_down(1);
  dmm_94_clear_step(s);
  s->next = s->prev = s;
  s->attr = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  if (s->attr == nullptr) {
    delete s;
    zev_02_close_down(1);
  }
  return s;
}

DMM_CHAIN *dmm_99_init_model(void) {
  DMM_CHAIN *c = new (std::nothrow) DMM_CHAIN{};
  if (c == nullptr) zev_02_close_down(1);
  c->next = c->prev = c;
  c->kind = DMM_NOKIND;
  dmm_94_clear_step(&c->head);
  c->head.next = c->head.prev = &c->head;
  c->head.chg[0] = 1;
  c->head.lchg = 1;
  c->head.attr = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  if (c->head.attr == nullptr) {
    delete c;
    zev_02_close_down(1);
  }
  c->current = &c->head;
  return c;
}

void dmm_05_init(const char *path) {
  com_fwopt(nullptr);
  dmm_graphic = com_fwopt("G") != 0 ? 0 : 1;
  if (dmm_hdr == nullptr) {
    dmm_hdr = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    if (dmm_hdr == nullptr) zev_02_close_down(1);
  }
  hdrPut("vn", 1);
  hdrPut("fr", 1);
  hdrPut("u", 0);
  hdrPut("tc", 1);
  int res = 0;
  if (awi(&res, 2, 1, 0, 0, 0, 0, path) != 0) zev_03_koz_term(0x8002, zev_pb);
  if (awi(&res, 2, 2, -2, 0, 0, 0, "") != 0) zev_03_koz_term(0x8002, zev_pb);
  zev_pb = awi_pb();
  // The window's placement values are not the sections' sizes.
  koz_put16(zev_pb, HOI_SEC_LEN, 0);
  koz_put16(zev_pb, HOI_SEC_WIDTH, 0);
  const char *g = zev_guidance != 0 ? "2" : "";
  g_secModel = std::string("DMOD") + g;
  g_secHead = std::string("SLINE") + g;
  g_secD = std::string("DLINE") + g;
  g_secL = std::string("LLINE") + g;
  g_secR = std::string("RLINE") + g;
}

int dmm_9c_set_disp_attr(const char *fields, uint32_t attr, KOZ_PB **pb) {
  if (fields == nullptr || pb == nullptr || *pb == nullptr) return 90;
  if (int rc = koz_sr(5, 0x80, pb, reinterpret_cast<intptr_t>(fields))) return rc;
  if (int rc = koz_sr(3, 1, pb, reinterpret_cast<intptr_t>(&attr), KOZ_IT_STREAM, 4)) return rc;
  const int r = koz_func(5, 0x1002, pb);
  const int rc = (r == 90 || r == 99) ? r : koz_s16(*pb, HOI_RC);
  koz_sr(9, 0x10, pb);
  return rc;
}

void dmm_92_attach(uint32_t mode, DMM_STEP *step) {
  if (step == nullptr) zev_02_close_down(1);
  if ((mode & 0x800) != 0) {
    koz_put16(zev_pb, HOI_SEC_SEQ_NO, step->disp);
    call(0x4007, mode);
    return;
  }
  DMM_CHAIN *c = chainOf(step);
  if (c == nullptr) zev_02_close_down(1);
  const bool head = step == &c->head;
  if (mode == 3) {
    if (head) {
      if (c == dmm_first) {
        int res = 0;
        if (awi(&res, 3, g_secModel.c_str(), 1, nullptr) != 0) zev_03_koz_term(0x4007, zev_pb);
        zev_pb = awi_pb();
      } else {
        koz_put16(zev_pb, HOI_SEC_SEQ_NO, c->prev->head.prev->disp);
        call(0x4007, 0x800);
      }
    } else {
      koz_put16(zev_pb, HOI_SEC_SEQ_NO, step->prev->disp);
      call(0x4007, 0x800);
    }
  }
  zev_pb->bytes[HOI_SEC_PLACE] = 0;
  koz_puts(zev_pb, HOI_SEC, HOI_SEC_SIZE, head ? g_secHead.c_str() : lineSection(c->kind));
  call(0x4007, mode);
  step->disp = koz_s16(zev_pb, HOI_SEC_SEQ_NO);
}

void dmm_91_display_line(DMM_STEP *step) {
  DMM_CHAIN *c = chainOf(step);
  if (c == nullptr) zev_02_close_down(1);
  char sym[DMM_COLS];
  std::memcpy(sym, step->sym, DMM_COLS);
  if (dmm_graphic == 0) {
    for (char &s : sym) s = plainOf(s);
  }
  std::vector<std::pair<std::string, std::string>> before, after;
  const int level = step->level;
  if (step == &c->head) {
    if (step->chg[0] != 0) {
      std::string letter(1, sym[0]);
      if (c->kind != DMM_NOKIND && c->kind < DMM_TYPES) {
        letter = std::string(1, char(dmm_types[c->kind].letter));
        if (dmm_graphic == 0 && c->kind == DMM_LAYOUT) letter = "L";
        if (dmm_graphic == 0 && c->kind == DMM_RULERS) letter = "#";
      }
      after.push_back({"L0", letter});
    }
  } else {
    const int own = level < DMM_COLS ? level : DMM_COLS;
    for (int i = 0; i < own; ++i) {
      if (step->chg[i] == 0) continue;
      if (i > 0) before.push_back({fieldName("s", i), " "});
      before.push_back({fieldName("L", i), std::string(1, sym[i])});
    }
    const int t = typeOf(step);
    if (level <= DMM_MAX_LEVEL && step->chg[level] != 0) {
      if (step->kind != DMM_COMMENT && step->kind != DMM_UNDEF && t >= 0) {
        before.push_back({fieldName("s", level), dmm_graphic != 0 ? "D" : "-"});
        after.push_back({fieldName("L", level), std::string(1, char(dmm_types[t].letter))});
      } else {
        before.push_back({fieldName("s", level), " "});
        before.push_back({fieldName("L", level), std::string(1, sym[level])});
      }
    }
    for (int i = level + 1; i < DMM_COLS; ++i) {
      if (step->chg[i] == 0) continue;
      after.push_back({fieldName("s", i), " "});
      after.push_back({fieldName("L", i), " "});
    }
  }
  sendGroup(before, 19);
  sendGroup(after, 1);
  std::memset(step->chg, 0, DMM_COLS);
  step->lchg = 0;
}

void dmm_90_tidy_up_graph(DMM_STEP *step) {
  DMM_CHAIN *c = chainOf(step);
  if (c == nullptr) zev_02_close_down(1);
  DMM_STEP *head = &c->head;
  for (DMM_STEP *p = step;; p = p->prev) {
    if (p != head) {
      DMM_STEP *below = p->next;
      const bool blankBelow = below == head;
      const int own = p->level - 1;
      for (int i = 0; i < own && i < DMM_COLS; ++i) {
        const bool set = !blankBelow && below->sym[i] != ' ';
        if (set && p->sym[i] == ' ') {
          p->sym[i] = '3';
          p->chg[i] = 1;
          p->lchg = 1;
        } else if (!set && p->sym[i] != ' ') {
          p->sym[i] = ' ';
          p->chg[i] = 1;
          p->lchg = 1;
        }
      }
      if (p->kind != DMM_COMMENT && own >= 0 && own < DMM_COLS) {
        const bool set = !blankBelow && below->sym[own] != ' ';
        const char want = set ? 'C' : '@';
        if (p->sym[own] != want) {
          p->sym[own] = want;
          p->chg[own] = 1;
          p->lchg = 1;
        }
      }
    }
    if (p->lchg != 0 && zev_pb != nullptr) {
      dmm_92_attach(0x800, p);
      dmm_91_display_line(p);
    }
    if (p == head) break;
  }
}

void dmm_2e_indicate_basic(int mode, DMM_STEP *step) {
  if (mode != 1 || step == nullptr || zev_guidance == 0) return;
  static const char *const kItems[] = {"g", "p", "s", "q"};
  static const char *const kFields[] = {"p1", "p2", "p3", "p4"};
  static const char *const kOn[] = {"1", "2", "3", "4"};
  AWI_ITEM items[5];
  for (int i = 0; i < 4; ++i) {
    const bool has = step->attr != nullptr && tlv_sitem(step->attr, TLV_BYTES, kItems[i]) != nullptr;
    items[i] = {kFields[i], 1, const_cast<char *>(has ? kOn[i] : "-"), 0};
  }
  items[4] = {nullptr, 0, nullptr, 0};
  if (awi_putitems(&zev_pb, items) != 0) zev_02_close_down(1);
  call(5, 0x1000);
}

void dmm_show_softkeys(int group) {
  if (group < 1 || group > 10 || g_slots[group] != 0) return;
  koz_put16(zev_pb, HOI_CUR_ROW, group);
  koz_puts(zev_pb, HOI_SEC, HOI_SEC_SIZE, "SKGMOD");
  call(0x3805, 3);
  g_slots[group] = koz_s16(zev_pb, HOI_SEC_SEQ_NO);
}

void dmm_drop_softkeys(int group) {
  if (group < 1 || group > 10 || g_slots[group] == 0) return;
  koz_put16(zev_pb, HOI_SEC_SEQ_NO, g_slots[group]);
  g_slots[group] = 0;
  call(0x3805, 0x100);
}

void dmm_set_input_fields(const char *first, ...) {
  std::string list;
  va_list ap;
  va_start(ap, first);
  for (const char *f = first; f != nullptr; f = va_arg(ap, const char *)) {
    list += f;
    list += '\0';
  }
  va_end(ap);
  list += '\0';
  if (koz_sr(5, 0x80, &zev_pb, reinterpret_cast<intptr_t>(list.data())) != 0) zev_03_koz_term(5, zev_pb);
}

void dmm_97_del_line(void) {
  if (dmm_curr == nullptr) zev_02_close_down(1);
  DMM_STEP *s = dmm_curr->current;
  if (s == nullptr || s == &dmm_curr->head) zev_02_close_down(1);
  if (zev_pb != nullptr) {
    koz_put16(zev_pb, HOI_SEC_SEQ_NO, s->disp);
    call(0x4008, 0x800);
  }
  s->prev->next = s->next;
  s->next->prev = s->prev;
  dmm_curr->current = nullptr;
  freeStep(s);
}

void dmm_95_del_graph(void) {
  DMM_CHAIN *c = dmm_curr;
  if (c == nullptr) zev_02_close_down(1);
  while (c->head.next != &c->head) {
    c->current = c->head.next;
    dmm_97_del_line();
  }
  if (zev_pb != nullptr) {
    koz_put16(zev_pb, HOI_SEC_SEQ_NO, c->head.disp);
    call(0x4008, 0x800);
  }
  const int closed = c->head.attr != nullptr ? tlv_close(c->head.attr) : 0;
  c->head.attr = nullptr;
  if (c->next == c) {
    dmm_first = nullptr;
  } else {
    c->prev->next = c->next;
    c->next->prev = c->prev;
    if (dmm_first == c) dmm_first = c->next;
  }
  dmm_curr = nullptr;
  delete c;
  if (closed != 0) zev_02_close_down(1);
}

void dmm_98_del_object(void) {
  while (dmm_first != nullptr) {
    dmm_curr = dmm_first;
    dmm_95_del_graph();
  }
  dmm_curr = nullptr;
}

void dmm_96_display_chain(void) {
  if (dmm_first == nullptr) return;
  DMM_CHAIN *c = dmm_first;
  do {
    DMM_STEP *s = &c->head;
    do {
      dmm_92_attach(1, s);
      std::memset(s->sym, ' ', DMM_COLS);
      std::memset(s->chg, 0, DMM_COLS);
      if (s->level < DMM_COLS) s->chg[s->level] = 1;
      s->lchg = 1;
      if (zev_guidance != 0 && c->kind == DMM_DIALOGUE && s->kind != DMM_COMMENT) dmm_2e_indicate_basic(1, s);
      writeNameAndComment(s);
      protectL1();
      s = s->next;
    } while (s != &c->head);
    dmm_90_tidy_up_graph(c->head.prev);
    c = c->next;
  } while (c != dmm_first);
}

}  // extern "C"
