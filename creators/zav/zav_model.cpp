// The subroutine set model, its stored object, the start and end of the
// modelling and the syntax check (veq/zav.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"
#include "veq/tlv_levl.h"
#include "veq/wcu_cust.h"
#include "veq/zav.h"

extern "C" {

const unsigned char zav_symbol[ZAV_CODES] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', 0xA7, ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'V'};
const uint16_t zav_category[ZAV_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};

ZAV_MODEL *zav_model = nullptr;
TLV_ADM *zav_odescr_bid = nullptr;
KOZ_PB *m_wpb = nullptr;
TLV_ADM *zav_ttl_bid = nullptr;
TLV_ADM *zav_msg_bid = nullptr;
ZAV_LINE *zav_buf_step = nullptr;
int zav_modified = 0;
int zav_sgraph = 1;

}  // extern "C"

namespace zav {

namespace {
int g_yy = -1, g_mm = 0, g_dd = 0;
uint16_t g_dial = 0;
constexpr uint16_t kSet = 0xB455, kDescr = 0xD4FF, kLine = 0xDC00;
constexpr int32_t kMaxCode = 65535;
}  // namespace

void set_date(int yy, int mm, int dd) {
  g_yy = yy;
  g_mm = mm;
  g_dd = dd;
}

uint16_t dial(void) { return g_dial; }

std::string text(TLV_ADM *items, const char *name) {
  if (items == nullptr) return {};
  TLV_ITEMREF *r = tlv_sitem(items, TLV_BYTES, name);
  if (r == nullptr) return {};
  const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
  if (len <= 0) return {};
  const char *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, size_t(len)));
}

int code(const ZAV_LINE *line) {
  if (line == nullptr || line->items == nullptr) return -1;
  TLV_ITEMREF *r = tlv_sitem(line->items, TLV_BYTES, "d");
  if (r == nullptr) return -1;
  const int c = int(tlv_typeGet(r->item)) - kLine;
  return c >= 0 && c < ZAV_CODES ? c : -1;
}

int call(KOZ_PB **pb, uint16_t mainFun, uint32_t subFun) {
  const int r = koz_func(mainFun, subFun, pb);
  if (r == 90 || r == 99) return r;
  return koz_s16(*pb, HOI_RC);
}

std::string names(const char *name) {
  std::string s = name;
  s += '\0';
  s += '\0';
  return s;
}

namespace {

// Writes a text item of 0xCE00 into a buffer; false on failure.
bool putNumber(TLV_ADM *h, const char *name, const std::string &value) {
  return tlv_witem(h, TLV_NUMBER, name, int32_t(value.size() + 1), value.c_str()) != nullptr;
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

void freeLine(ZAV_LINE *line) {
  if (line->items != nullptr) tlv_close(line->items);
  line->items = nullptr;
  delete line;
}

// Drops the whole model without touching the screen.
void dropModel() {
  if (zav_model == nullptr) return;
  ZAV_LINE *root = &zav_model->root;
  for (ZAV_LINE *l = root->next; l != root;) {
    ZAV_LINE *n = l->next;
    freeLine(l);
    l = n;
  }
  if (root->items != nullptr) tlv_close(root->items);
  delete zav_model;
  zav_model = nullptr;
}

// Links line behind after in the ring.
void linkBehind(ZAV_LINE *after, ZAV_LINE *line) {
  line->prev = after;
  line->next = after->next;
  after->next->prev = line;
  after->next = line;
}

// The "r" item of a line in the newer stored form of compiled code.
int wrapCode(ZAV_LINE *line) {
  TLV_ITEMREF *r = tlv_sitem(line->items, TLV_BYTES, "r");
  if (r == nullptr) return 0;
  const uint16_t type = tlv_typeGet(r->item);
  const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
  if (len <= 0) return 51;
  if (len >= 4 && sdp_gbasic(r->value) != 0) return 0;
  SDP_ADM *h = sdp_open(nullptr, 16384);
  if (h == nullptr) return 51;
  std::string copy(reinterpret_cast<const char *>(r->value), size_t(len));
  int rc = com_bconv(copy.data(), uint32_t(len), h);
  const uint32_t used = sdp_bufused(h);
  if (rc == 0 && (used == 0 || used > uint32_t(kMaxCode))) rc = 51;
  if (rc == 0 && tlv_witem(line->items, type, "r", int32_t(used), sdp_buffer(h)) == nullptr) rc = 51;
  sdp_close(h);
  return rc != 0 ? 51 : 0;
}

}  // namespace
}  // namespace zav

using namespace zav;

extern "C" {

ZAV_LINE *zav_m9a_init_step(void) {
  ZAV_LINE *line = new (std::nothrow) ZAV_LINE{};
  if (line == nullptr) return nullptr;
  zav_m93_clear_step(line);
  line->next = line->prev = line;
  line->items = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  if (line->items == nullptr) {
    delete line;
    return nullptr;
  }
  return line;
}

void zav_m93_clear_step(ZAV_LINE *line) {
  if (line == nullptr) return;
  line->level = 0;
  line->category = 0;
  line->items = nullptr;
  std::memset(line->name, 0, sizeof line->name);
  line->row = 0;
  std::memset(line->graph, ' ', sizeof line->graph);
  std::memset(line->changed, 0, sizeof line->changed);
  line->redisplay = 0;
}

ZAV_MODEL *zav_m98_init_model(void) {
  ZAV_MODEL *m = new (std::nothrow) ZAV_MODEL{};
  if (m == nullptr) return nullptr;
  m->kind = 0xFFFF;
  m->current = &m->root;
  zav_m93_clear_step(&m->root);
  m->root.next = m->root.prev = &m->root;
  m->root.changed[0] = 1;
  m->root.redisplay = 1;
  m->root.items = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  if (m->root.items == nullptr) {
    delete m;
    return nullptr;
  }
  return m;
}

void zav_m9c_def_model(int c) {
  if (zav_model == nullptr || c < 0 || c >= ZAV_CODES) return;
  zav_model->kind = uint16_t(c);
  zav_model->root.category = zav_category[c];
  tlv_witem(zav_model->root.items, uint16_t(0xDC00 + c), "d", 0, nullptr);
}

int zav_m99_def_step(int symbol, int level) {
  if (zav_model == nullptr || zav_model->current == nullptr) return 51;
  if (symbol != 'V' || level < 1 || level > ZAV_MAX_LEVEL) return 51;
  ZAV_LINE *line = zav_model->current;
  const int c = ZAV_CODE_SUB;
  line->category = zav_category[c];
  if (tlv_witem(line->items, uint16_t(0xDC00 + c), "d", 0, nullptr) == nullptr) return 51;
  line->graph[level - 1] = '@';
  line->changed[level - 1] = 1;
  for (int i = level; i < line->level && i < ZAV_COLS; ++i) {
    if (line->graph[i] != ' ') {
      line->graph[i] = ' ';
      line->changed[i] = 1;
    }
  }
  line->level = uint16_t(level);
  line->redisplay = 1;
  line->changed[level] = 1;
  return 0;
}

TLV_ADM *zav_s04_gen_obj(const char *version) {
  if (zav_model == nullptr || zav_odescr_bid == nullptr) return nullptr;
  TLV_ADM *obj = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  if (obj == nullptr) return nullptr;
  TLV_ADM *set = tlv_loa(obj, kSet, nullptr, nullptr);
  bool ok = set != nullptr;
  if (ok) {
    TLV_ADM *d = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    ok = d != nullptr && tlv_cprepl(zav_odescr_bid, d) == 0 && putNumber(d, "da", today()) &&
         (version == nullptr || putNumber(d, "vn", version)) && tlv_opt(d) > 0 &&
         tlv_cpbidb(d, kDescr, nullptr, set) != nullptr;
    if (d != nullptr) tlv_close(d);
  }
  ZAV_LINE *root = &zav_model->root;
  ZAV_LINE *line = root;
  do {
    if (!ok) break;
    TLV_ITEMREF *dref = tlv_sitem(line->items, TLV_BYTES, "d");
    if (dref == nullptr) {
      ok = false;
      break;
    }
    TLV_ADM *dl = tlv_lor(line->items, tlv_typeGet(dref->item), "d", nullptr);
    if (dl != nullptr) {
      tlv_dempty(dl);
      tlv_lcl(dl);
    }
    // The line's items are gathered in a buffer of their own and appended
    // as one constructor: closing a level per line would compact the whole
    // object each time.
    TLV_ADM *lv = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    ok = lv != nullptr && tlv_cprepl(line->items, lv) == 0;
    if (ok && line != root) {
      TLV_ITEMREF *r = tlv_sitem(lv, TLV_BYTES, "r");
      if (r != nullptr) {
        const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
        if (len > 0) com_pcbas(r->value, uint32_t(len));
      }
    }
    const int32_t used = ok ? tlv_opt(lv) : -1;
    if (used < 0 || tlv_wapp(set, uint16_t(kLine + line->level), line->name, used,
                             used > 0 ? tlv_admBufStart(lv) : nullptr) == nullptr) {
      ok = false;
    }
    if (lv != nullptr) tlv_close(lv);
    line = line->next;
  } while (line != root);
  if (set != nullptr && tlv_lcl(set) < 0) ok = false;
  if (!ok) {
    tlv_close(obj);
    return nullptr;
  }
  return obj;
}

int zav_s05_unpack(TLV_ADM *object) {
  if (object == nullptr || zav_odescr_bid == nullptr) return 51;
  TLV_ADM *set = tlv_lor(object, kSet, nullptr, nullptr);
  if (set == nullptr) return 51;
  int rc = 0;
  TLV_ITEMREF *first = tlv_sstart(set);
  if (first == nullptr || tlv_typeGet(first->item) != kDescr) rc = 51;
  if (rc == 0) {
    TLV_ADM *d = tlv_iopen(nullptr, first->item, nullptr, 0, nullptr);
    if (d == nullptr) {
      rc = 51;
    } else {
      const std::string fr = text(d, "fr");
      const std::string vn = text(d, "vn");
      char *end = nullptr;
      const long n = std::strtol(vn.c_str(), &end, 10);
      if (vn.empty() || end == vn.c_str() || n < 0 || n >= 999999999L) {
        rc = 51;
      } else if ((!fr.empty() && !putNumber(zav_odescr_bid, "fr", fr)) ||
                 !putNumber(zav_odescr_bid, "vn", std::to_string(n + 1))) {
        rc = 51;
      }
      tlv_close(d);
    }
  }
  int lines = 0;
  ZAV_LINE *last = nullptr;
  // The walk goes on from the description (the search position of set).
  tlv_sstart(set);
  for (TLV_ITEMREF *it = rc == 0 ? tlv_snext(set) : nullptr; rc == 0 && it != nullptr; it = tlv_snext(set)) {
    const int level = int(tlv_typeGet(it->item)) - kLine;
    const char *name = tlv_typeFid(it->item) != 0 ? tlv_dataFid(it->item) : nullptr;
    const size_t nameLen = name != nullptr ? strnlen(name, ZAV_NAME) : 0;
    if (level < 0 || level > ZAV_MAX_LEVEL || nameLen >= ZAV_NAME || tlv_typeConstructor(it->item) == 0) {
      rc = 51;
      break;
    }
    TLV_ADM *sub = tlv_iopen(nullptr, it->item, nullptr, 0, nullptr);
    if (sub == nullptr) {
      rc = 51;
      break;
    }
    TLV_ITEMREF *dref = tlv_sitem(sub, TLV_BYTES, "d");
    const int c = dref != nullptr ? int(tlv_typeGet(dref->item)) - kLine : -1;
    if (c < 0 || c >= ZAV_CODES) {
      tlv_close(sub);
      rc = 51;
      break;
    }
    ZAV_LINE *line = nullptr;
    if (level == 0) {
      if (zav_model != nullptr) {
        tlv_close(sub);
        rc = 51;  // a second root
        break;
      }
      zav_model = zav_m98_init_model();
      if (zav_model == nullptr) {
        tlv_close(sub);
        rc = 51;
        break;
      }
      line = &zav_model->root;
      tlv_close(line->items);
      zav_model->kind = uint16_t(c);
    } else {
      if (zav_model == nullptr) {
        tlv_close(sub);
        rc = 51;  // a line before the root
        break;
      }
      line = new (std::nothrow) ZAV_LINE{};
      if (line == nullptr) {
        tlv_close(sub);
        rc = 51;
        break;
      }
      linkBehind(last != nullptr ? last : &zav_model->root, line);
    }
    zav_m93_clear_step(line);
    line->level = uint16_t(level);
    if (nameLen > 0) std::memcpy(line->name, name, nameLen);
    line->category = zav_category[c];
    line->items = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    if (line->items == nullptr || tlv_cprepl(sub, line->items) != 0) rc = 51;
    tlv_close(sub);
    if (rc == 0) rc = wrapCode(line);
    last = line;
    ++lines;
  }
  if (rc == 0 && lines == 0) rc = 51;
  if (tlv_lcl(set) < 0 && rc == 0) rc = 51;
  return rc;
}

int zav_s06_valid_obj_format(const uint8_t *top, int *valid) {
  if (valid == nullptr) return 51;
  *valid = 0;
  if (top == nullptr) return 0;
  const uint16_t len = uint16_t(top[2] << 8 | top[3]);
  if (len < 8 || tlv_typeConstructor(reinterpret_cast<const TLV_ITEM *>(top)) == 0) return 0;
  // A private copy: the handle may rearrange what it opens.
  std::string copy(reinterpret_cast<const char *>(top), len);
  TLV_ADM *h = tlv_iopen(nullptr, reinterpret_cast<TLV_ITEM *>(copy.data()), nullptr, 0, nullptr);
  if (h == nullptr) return 0;
  TLV_ITEMREF *first = tlv_sstart(h);
  if (first != nullptr && tlv_typeGet(first->item) == kDescr && tlv_typeConstructor(first->item) != 0) {
    TLV_ADM *d = tlv_iopen(nullptr, first->item, nullptr, 0, nullptr);
    if (d != nullptr) {
      TLV_ITEMREF *fr = tlv_sitem(d, TLV_BYTES, "fr");
      if (fr != nullptr) {
        const std::string v = text(d, "fr");
        char *end = nullptr;
        const unsigned long n = std::strtoul(v.c_str(), &end, 16);
        if (!v.empty() && end != v.c_str() && n <= 8) *valid = 1;
      }
      tlv_close(d);
    }
  }
  tlv_close(h);
  return 0;
}

int zav_s03_sublev_syntax(ZAV_LINE **current, const char **key) {
  if (current == nullptr || *current == nullptr || key == nullptr || zav_model == nullptr) return 51;
  ZAV_LINE *p = *current;
  const int t = code(p);
  if (t < 0) return 0;
  const int expected = p->level + 1;
  ZAV_LINE *root = &zav_model->root;
  int counted = 0;
  for (ZAV_LINE *l = p->next; l != root;) {
    if (l->level > expected) {
      *current = l;
      *key = "ERR07UPOS";
      return 0;
    }
    if (l->level < expected) {
      if (counted == 0) *key = "ERR03NDEF";
      return 0;
    }
    *current = l;
    const int c = code(l);
    if (c < 0) return 0;
    ++counted;
    if (c == ZAV_CODE_SUB) {
      if (l->name[0] == '\0') {
        *key = "ERR08SIMI";
        return 0;
      }
      for (ZAV_LINE *b = l->prev; b != root; b = b->prev) {
        if (std::strncmp(b->name, l->name, ZAV_NAME) == 0) {
          *key = "ERR11SIXR";
          return 0;
        }
      }
    }
    if (zav_category[c] == 2) {
      ZAV_LINE *sub = l;
      if (int rc = zav_s03_sublev_syntax(&sub, key)) return rc;
      if (*key != nullptr) {
        *current = sub;
        return 0;
      }
      // Past the sub-level's lines.
      l = sub->next;
      while (l != root && l->level > expected) l = l->next;
      continue;
    }
    l = l->next;
  }
  if (counted == 0 && t == ZAV_CODE_BLOCK) {
    *current = p;
    *key = "ERR03NDEF";
  }
  return 0;
}

int zav_s07_syntax(int *correct) {
  if (correct == nullptr) return 51;
  *correct = 0;
  if (zav_model == nullptr) return 0;
  ZAV_LINE *was = zav_model->current;
  ZAV_LINE *cur = &zav_model->root;
  const char *key = nullptr;
  if (int rc = zav_s03_sublev_syntax(&cur, &key)) return rc;
  if (key == nullptr) {
    zav_model->current = was;
    *correct = 1;
    return 0;
  }
  zav_model->current = cur;
  if (m_wpb != nullptr) {
    if (int rc = zav_m92_attach(0x8800, cur)) return rc;
    char field[16];
    std::snprintf(field, sizeof field, "L%d", cur->level);
    const std::string list = names(field);
    if (int rc = zav_m9b_set_disp_attr(list.c_str(), 0x10000000u, &m_wpb)) return rc;
    int answer = 0;
    if (int rc = wcu_message(zav_msg_bid, key, &answer, dial())) return rc;
    if (int rc = zav_m9b_set_disp_attr(list.c_str(), 0, &m_wpb)) return rc;
  }
  return 0;
}

int zav_s01_init_modelling(uint16_t dialNo) {
  g_dial = dialNo;
  if (m_wpb == nullptr) {
    if (int rc = koz_sr(1, 0, &m_wpb, 512)) return rc;
    if (m_wpb == nullptr) return 51;
  }
  koz_put16(m_wpb, HOI_DIAL_NO, dialNo);
  if (zav_ttl_bid == nullptr) {
    if (int rc = wcu_get_cust("BSCTTL", &zav_ttl_bid, &m_wpb)) return rc;
  }
  if (zav_msg_bid == nullptr) {
    if (int rc = wcu_get_cust("BSCMSG", &zav_msg_bid, &m_wpb)) return rc;
  }
  zav_sgraph = com_fwopt("G") != 0 ? 0 : 1;
  if (text(zav_ttl_bid, "MODTITLE").empty()) return 51;
  koz_put16(m_wpb, HOI_SEC_WIDTH, 0);
  koz_put16(m_wpb, HOI_SEC_LEN, 254);
  koz_put16(m_wpb, HOI_CUR_ROW, 1);
  koz_put16(m_wpb, HOI_CUR_COL, 1);
  std::string title = text(zav_ttl_bid, "MODTITLE");
  koz_sr(3, 0x80, &m_wpb, reinterpret_cast<intptr_t>(title.c_str()), KOZ_IT_TITLE, 0);
  if (int rc = call(&m_wpb, 0x8002, 0x2000)) return rc;
  koz_puts(m_wpb, HOI_SEC, HOI_SEC_SIZE, "DMOD");
  if (int rc = call(&m_wpb, 0x4007, 1)) return rc;
  if (zav_odescr_bid == nullptr) {
    zav_odescr_bid = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    if (zav_odescr_bid == nullptr || !putNumber(zav_odescr_bid, "fr", "1") || !putNumber(zav_odescr_bid, "vn", "1") ||
        !putNumber(zav_odescr_bid, "tc", "1")) {
      return 51;
    }
  }
  return 0;
}

int zav_s02_end_modelling(void) {
  if (m_wpb != nullptr) {
    if (int rc = call(&m_wpb, 0x8003, 0x2000)) return rc;
    if (int rc = koz_sr(2, 0, &m_wpb)) return rc;
    m_wpb = nullptr;
  }
  if (zav_buf_step != nullptr) {
    ZAV_LINE *b = zav_buf_step;
    zav_buf_step = nullptr;
    const int c = b->items != nullptr ? tlv_close(b->items) : 0;
    b->items = nullptr;
    delete b;
    if (c != 0) return 51;
  }
  dropModel();
  if (zav_odescr_bid != nullptr) {
    const int c = tlv_close(zav_odescr_bid);
    zav_odescr_bid = nullptr;
    if (c != 0) return 51;
  }
  return 0;
}

int zav_s08_delete(void) { return zav_m94_delete(); }
int zav_s09_display(void) { return zav_m95_display(); }

}  // extern "C"
