// The runtime attach-window interface (veq/awi.h): numbered operations on
// the runtime's dialogue through blocks of this layer, up to five nested
// levels, the section and soft-key tables of the outermost level.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/awi.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"

namespace {

struct Blocks {
  KOZ_PB *pb = nullptr, *rec = nullptr, *men = nullptr;
};
struct Level {
  AWI_EXIT *exits = nullptr;
  AWI_TERM term = nullptr;
  Blocks outer;  // the blocks of the level around this one
};
struct Entry {
  std::string name;
  uint16_t seq = 0;
};

int g_level = 0;
Level g_levels[AWI_LEVELS + 1];
Blocks g_b;
std::vector<Entry> g_sec, g_sk;
bool g_failing = false;  // the close of a failed operation fails quietly

enum Which { USE_PB, USE_REC, USE_MEN };

int rcOf(KOZ_PB *pb) { return koz_s16(pb, HOI_RC); }

// One call of the central dispatch; the block's return code.
int call(KOZ_PB **pb, uint16_t mainFun, uint32_t subFun) {
  const int r = koz_func(mainFun, subFun, pb);
  if (r == 90 || r == 99) return r;
  return rcOf(*pb);
}

int putItem(KOZ_PB **pb, const char *text, uint16_t type, int flags) {
  return koz_sr(3, flags, pb, reinterpret_cast<intptr_t>(text), type, 0);
}

// A null-ended list of names as NUL-separated names with one more NUL.
std::string fidList(const char *const *names) {
  std::string list;
  for (; names != nullptr && *names != nullptr; ++names) {
    list += *names;
    list += '\0';
  }
  list += '\0';
  return list;
}

Entry *find(std::vector<Entry> &table, const std::string &name) {
  for (Entry &e : table) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Reads each item of the list by service function 8 after the receive.
int readItems(KOZ_PB **pb, AWI_ITEM *items, int textRoom) {
  for (AWI_ITEM *it = items; it != nullptr && it->name != nullptr; ++it) {
    std::string one(it->name);
    one += '\0';
    one += '\0';
    if (it->type == 2) {
      int32_t v = 0;
      const int rc = koz_sr(8, 0, pb, reinterpret_cast<intptr_t>(one.data()), 0, reinterpret_cast<intptr_t>(&v), 1,
                            4, 0);
      if (rc == 11 || rc == 95) v = 0;  // a missing item reads as 0
      else if (rc != 0) return rc;
      std::memcpy(it->value, &v, 4);
    } else {
      const int room = it->room > 0 ? it->room : textRoom;
      std::vector<char> buf(size_t(textRoom) + 1, '\0');
      const int rc = koz_sr(8, 0, pb, reinterpret_cast<intptr_t>(one.data()), 0, reinterpret_cast<intptr_t>(buf.data()),
                            2, textRoom + 1, 0);
      // A missing item reads as an empty text; a longer one than the
      // runtime allows fails.
      if (rc == 11 || rc == 95) buf[0] = '\0';
      else if (rc != 0) return rc;
      char *dest = static_cast<char *>(it->value);
      std::snprintf(dest, size_t(room), "%s", buf.data());
    }
  }
  return 0;
}

}  // namespace

// The items of the list as one item 0xD401 of named texts and numbers, put
// into the block's data buffer.
int awi_putitems(KOZ_PB **pb, AWI_ITEM *items) {
  TLV_ADM *t = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (t == nullptr) return 51;
  int rc = 0;
  TLV_ADM *lv = tlv_loa(t, KOZ_IT_FIELDS, nullptr, nullptr);
  if (lv == nullptr) rc = 51;
  for (AWI_ITEM *it = items; rc == 0 && it != nullptr && it->name != nullptr; ++it) {
    TLV_ITEMREF *w = nullptr;
    if (it->type == 2) {
      int32_t v = 0;
      std::memcpy(&v, it->value, 4);
      char num[16];
      std::snprintf(num, sizeof num, "%ld", static_cast<long>(v));
      w = tlv_witem(lv, TLV_NUMBER, it->name, int32_t(std::strlen(num) + 1), num);
    } else {
      const char *text = it->value != nullptr ? static_cast<const char *>(it->value) : "";
      w = tlv_witem(lv, TLV_TEXT, it->name, int32_t(std::strlen(text) + 1), text);
    }
    if (w == nullptr) rc = 51;
  }
  if (lv != nullptr && tlv_lcl(lv) < 0 && rc == 0) rc = 51;
  if (rc == 0) {
    TLV_ITEMREF *ref = tlv_sitem(t, KOZ_IT_FIELDS, nullptr);
    rc = ref == nullptr ? 51 : koz_sr(3, 0x80 | 0x40, pb, reinterpret_cast<intptr_t>(ref->item), KOZ_IT_FIELDS, 0);
  }
  tlv_close(t);
  return rc;
}

int awi_getitems(KOZ_PB **pb, AWI_ITEM *items, int textRoom) { return readItems(pb, items, textRoom); }

namespace {

class Op {
 public:
  explicit Op(va_list &ap) : ap_(ap) {}
  Which used = USE_PB;

  int run(int op);

 private:
  template <typename T>
  T arg() {
    return va_arg(ap_, T);
  }

  int init();
  int open(int type, int rows, int cols, int row, int col, const char *text);
  int attach();
  int del();
  int receive();
  int readBuf(uint16_t recvMain, uint32_t recvSub, bool fieldList, int textRoom, AWI_ITEM *items);
  int writeBuf(uint16_t sendMain, uint32_t sendSub, AWI_ITEM *items);
  int message(int kind, const char *text);
  int close(int type, const char *name);
  int kill();
  int menu();
  int print();

  va_list &ap_;
};

int Op::run(int op) {
  if (op != 1 && op != 16 && g_level == 0) return 1;  // nothing open yet
  switch (op) {
    case 1: return init();
    case 2: {
      const int type = arg<int>(), rows = arg<int>(), cols = arg<int>(), row = arg<int>(), col = arg<int>();
      return open(type, rows, cols, row, col, arg<const char *>());
    }
    case 3: return attach();
    case 4: return del();
    case 5:
      used = USE_REC;
      return receive();
    case 6: return readBuf(4, 0x1001, true, 255, arg<AWI_ITEM *>());
    case 7: return writeBuf(5, 0x1000, arg<AWI_ITEM *>());
    case 8: return readBuf(0x804, 1, true, 255, arg<AWI_ITEM *>());
    case 9: return writeBuf(0x805, 1, arg<AWI_ITEM *>());
    case 10: {
      const int kind = arg<int>();
      return message(kind, arg<const char *>());
    }
    case 11: {
      const char *const *names = arg<const char *const *>();
      if (names != nullptr && *names != nullptr) {
        const std::string list = fidList(names);
        if (koz_sr(5, 0x80, &g_b.pb, reinterpret_cast<intptr_t>(list.data())) != 0) return 1;
        return call(&g_b.pb, 5, 0x1001) != 0;
      }
      return call(&g_b.pb, 5, 0x4001) != 0;
    }
    case 12: return call(&g_b.pb, 5, 0x4008) != 0;
    case 15: {
      const int type = arg<int>();
      return close(type, arg<const char *>());
    }
    case 16: return kill();
    case 17: return print();
    case 18:
      used = USE_MEN;
      return menu();
    case 19: return call(&g_b.pb, 5, arg<int>() == 1 ? 0x4003 : 0x4004) != 0;
    case 20: {
      const char *name = arg<const char *>();
      koz_puts(g_b.pb, HOI_SEC, HOI_SEC_SIZE, name != nullptr ? name : "");
      return call(&g_b.pb, 0x3005, 0x400) != 0;
    }
    case 21:
    case 22: {
      const char *buf = arg<const char *>();
      AWI_ITEM *items = arg<AWI_ITEM *>();
      if (buf == nullptr || std::strlen(buf) >= HOI_CF_ID_SIZE) return 1;
      koz_puts(g_b.pb, HOI_CF_ID, HOI_CF_ID_SIZE, buf);
      return op == 21 ? readBuf(0x4804, 1, true, 256, items) : writeBuf(0x4805, 1, items);
    }
    default: return 1;
  }
}

int Op::init() {
  AWI_EXIT *exits = arg<AWI_EXIT *>();
  AWI_TERM term = arg<AWI_TERM>();
  const int mode = arg<int>();
  if (g_level >= AWI_LEVELS) return 1;
  Level &next = g_levels[g_level + 1];
  next.exits = exits;
  next.term = term;
  next.outer = g_b;
  Blocks fresh;
  for (KOZ_PB **pb : {&fresh.pb, &fresh.rec, &fresh.men}) {
    if (koz_sr(1, 0, pb, 512) != 0 || *pb == nullptr) {
      for (KOZ_PB **q : {&fresh.pb, &fresh.rec, &fresh.men}) {
        if (*q != nullptr) koz_sr(2, 0, q);
      }
      return 1;
    }
  }
  if (g_level > 0) {
    koz_pbcopy(g_b.pb, fresh.pb);
    koz_pbcopy(g_b.rec, fresh.rec);
    koz_pbcopy(g_b.men, fresh.men);
  } else {
    const uint32_t sub = mode == 4 ? 4 : mode == 1 ? 1 : 0;
    if (call(&fresh.pb, 0x8000, sub) != 0) {
      for (KOZ_PB **q : {&fresh.pb, &fresh.rec, &fresh.men}) koz_sr(2, 0, q);
      return 1;
    }
    g_sec.clear();
    g_sk.clear();
  }
  g_b = fresh;
  ++g_level;
  return 0;
}

int Op::open(int type, int rows, int cols, int row, int col, const char *text) {
  KOZ_PB *pb = g_b.pb;
  koz_put16(pb, HOI_SEC_LEN, rows);
  koz_put16(pb, HOI_SEC_WIDTH, cols);
  koz_put16(pb, HOI_CUR_ROW, row);
  koz_put16(pb, HOI_CUR_COL, col);
  uint32_t sub = 0;
  switch (type) {
    case 1:
    case 4:
      if (text == nullptr || putItem(&g_b.pb, text, KOZ_IT_FILE, 0x80) != 0) return 1;
      sub = type == 1 ? (g_level == 1 ? 2 : 1) : (g_level == 1 ? 130 : 129);
      break;
    case 2:
      if (text != nullptr && putItem(&g_b.pb, text, KOZ_IT_TITLE, 0x80) != 0) return 1;
      sub = 0x2000;
      break;
    case 3: sub = 0x1000; break;
    default: return 1;
  }
  if (call(&g_b.pb, 0x8002, sub) != 0) return 1;
  if (type == 1 && g_level == 1) {
    g_sec.clear();
    g_sk.clear();
  }
  return 0;
}

int Op::attach() {
  const char *name = arg<const char *>();
  const int type = arg<int>();
  const char *title = arg<const char *>();
  if (name == nullptr) return 1;
  KOZ_PB *pb = g_b.pb;
  pb->bytes[HOI_SEC_PLACE] = 0;
  if (title != nullptr && putItem(&g_b.pb, title, KOZ_IT_TITLE, 0x80) != 0) return 1;
  if (Entry *e = find(g_sec, name)) {
    koz_put16(pb, HOI_SEC_SEQ_NO, e->seq);
    return call(&g_b.pb, 0x4007, 0x800) != 0;
  }
  std::string sec(name);
  sec = sec.substr(0, sec.find('.'));
  if (sec.size() >= HOI_SEC_SIZE) return 1;
  koz_puts(pb, HOI_SEC, HOI_SEC_SIZE, sec.c_str());
  uint32_t sub = type < 10 ? 1 : 3;
  if (type == 2) sub += 0x8000;
  const int16_t oldForm = koz_s16(pb, HOI_FORM_NO);
  if (type == 3) koz_put16(pb, HOI_FORM_NO, 0);
  if (g_sec.size() >= AWI_SECS) return 1;
  const int rc = call(&g_b.pb, 0x4007, sub);
  if (type == 3) koz_put16(g_b.pb, HOI_FORM_NO, oldForm);
  if (rc != 0) return 1;
  if (g_b.pb->bytes[HOI_SEC_PLACE] != 18) g_sec.push_back({std::string(name).substr(0, 35), koz_u16(g_b.pb, HOI_SEC_SEQ_NO)});
  return 0;
}

int Op::del() {
  const char *name = arg<const char *>();
  Entry *e = name != nullptr ? find(g_sec, name) : nullptr;
  if (e == nullptr) return 1;
  koz_put16(g_b.pb, HOI_SEC_SEQ_NO, e->seq);
  const int rc = call(&g_b.pb, 0x4008, 0x800);
  if (rc != 0 && rc != 22) return 1;
  g_sec.erase(g_sec.begin() + (e - g_sec.data()));
  return 0;
}

int Op::receive() {
  const int mode = arg<int>();
  const char *const *names = arg<const char *const *>();
  if (mode == 3) return call(&g_b.rec, 4, 0x4001) >= 20;
  if (message(4, nullptr) != 0) return 1;
  int prepared = 2;
  if (mode == 1) {
    koz_puts(g_b.pb, HOI_CF_ID, HOI_CF_ID_SIZE, "");
    koz_pbcopy(g_b.pb, g_b.rec);
    prepared = 0;
  }
  const bool withNames = names != nullptr && *names != nullptr;
  const std::string list = fidList(names);
  AWI_EXIT *exits = g_levels[g_level].exits;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    if (withNames && koz_sr(5, 0x80, &g_b.rec, reinterpret_cast<intptr_t>(list.data())) != 0) return 1;
    koz_put16(g_b.rec, HOI_RC, prepared);
    const int rc = call(&g_b.rec, 4, withNames ? 0x1000 : 0x4000);
    KOZ_PB *rec = g_b.rec;
    if (rc == 4) {
      if (koz_s16(rec, HOI_EXT_RC) == 5) return 1;
      char text[256] = {};
      std::string fid("!FID");
      fid += '\0';
      fid += '\0';
      koz_sr(8, 0, &g_b.rec, reinterpret_cast<intptr_t>(fid.data()), 0, reinterpret_cast<intptr_t>(text), 2,
             int(sizeof text), 0);
      const int32_t ext = static_cast<int32_t>(koz_u32(rec, HOI_EXT_RC));
      koz_put32(rec, HOI_EXT_RC, 0);
      const int exitNo = koz_u16(rec, HOI_EXIT_NO);
      const char *msg = nullptr;
      if (exits != nullptr && exitNo >= 1 && exitNo <= AWI_EXITS && exits[exitNo - 1] != nullptr) {
        msg = exits[exitNo - 1](text, rec, exits);
        rec = g_b.rec;  // an exit with a dialogue of its own may have moved the block
      }
      if (msg != nullptr) {
        if (message(3, msg) != 0) return 1;
        // A warning: the routine sets the severity word to 8.
        prepared = ext == 8 || koz_u32(rec, HOI_EXT_RC) == 8 ? 8 : 6;
      } else {
        prepared = 4;
      }
      continue;
    }
    if (rc == 0 || rc == 3 || rc == 12) {
      const int kt = rec->bytes[HOI_KEY_TYPE], kv = rec->bytes[HOI_KEY_VAL];
      if (kt == 8 && (kv == 4 || kv == 11 || kv == 1 || kv == 12 || kv == 14)) {
        prepared = 2;
        continue;
      }
      return 0;
    }
    return 1;
  }
  return 1;
}

int Op::readBuf(uint16_t recvMain, uint32_t recvSub, bool fieldList, int textRoom, AWI_ITEM *items) {
  // The runtime adds names to a name list the block still holds: a read
  // starts on an empty data area.
  koz_sr(9, 0x10, &g_b.pb);
  if (fieldList && awi_putnames(&g_b.pb, items) != 0) return 1;
  // 12: some of the listed names are not in the buffer; they read as
  // empty texts (or 0) as a missing item does.
  if (const int rc = call(&g_b.pb, recvMain, recvSub); rc != 0 && rc != 12) return 1;
  return readItems(&g_b.pb, items, textRoom) != 0;
}

int Op::writeBuf(uint16_t sendMain, uint32_t sendSub, AWI_ITEM *items) {
  if (items == nullptr || items->name == nullptr) {
    if (call(&g_b.pb, 4, 2) != 0) return 1;
    const int rc = call(&g_b.pb, 0x804, 1);
    if (rc == 11) return 0;
    return call(&g_b.pb, 5, 0x1000) != 0;
  }
  if (awi_putitems(&g_b.pb, items) != 0) return 1;
  return call(&g_b.pb, sendMain, sendSub) != 0;
}

int Op::message(int kind, const char *text) {
  if (kind == 4) return call(&g_b.pb, 0x1005, 1) != 0;
  if (kind < 1 || kind > 3) return 0;
  if (text == nullptr) return 1;
  if (putItem(&g_b.pb, text, KOZ_IT_MSG, 0x80) != 0) return 1;
  if (kind == 3) return call(&g_b.pb, 0x1005, 0) != 0;
  const bool question = kind == 1;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    if (putItem(&g_b.pb, text, KOZ_IT_MSG, 0x80) != 0) return 1;
    if (call(&g_b.pb, 0x1005, question ? 16 : 8) != 0) return 1;
    koz_put16(g_b.pb, HOI_CUR_ROW, question ? 3 : 1);
    if (call(&g_b.pb, 0x1004, 2) != 0) return 1;
    const int kt = g_b.pb->bytes[HOI_KEY_TYPE], kv = g_b.pb->bytes[HOI_KEY_VAL];
    if (kt == 8 && kv == 8) {
      koz_puts(g_b.pb, HOI_SEC, HOI_SEC_SIZE, "");
      if (call(&g_b.pb, 0x3005, 0x400) != 0) return 1;
      continue;
    }
    if (kt == 3 && kv == 24) return 0;
    if (kt == 8 && (kv == 7 || kv == 9)) return 0;
    if (question && kt == 8 && (kv == 18 || kv == 5)) return 0;
  }
  return 1;
}

int Op::close(int type, const char *name) {
  uint32_t sub = type == 1 ? 0x4000 : type == 2 ? 0x2000 : 0x1000;
  if (type != 1 && type != 2 && name != nullptr) {
    Entry *e = find(g_sec, name);
    if (e == nullptr) return 1;
    g_sec.erase(g_sec.begin() + (e - g_sec.data()));
  }
  const int rc = call(&g_b.pb, 0x8003, sub);
  return rc != 0 && rc != 22;
}

int Op::kill() {
  if (g_level == 0) return 0;
  Level &lv = g_levels[g_level];
  if (g_level == 1) call(&g_b.pb, 0x8001, 0);
  for (KOZ_PB **q : {&g_b.pb, &g_b.rec, &g_b.men}) {
    if (*q != nullptr) koz_sr(2, 0, q);
  }
  g_b = lv.outer;
  lv = Level{};
  --g_level;
  if (g_level == 0) {
    g_sec.clear();
    g_sk.clear();
  }
  return 0;
}

int Op::menu() {
  const char *name = arg<const char *>();
  int *chosenRow = arg<int *>();
  char *chosenName = arg<char *>();
  const int row = arg<int>(), col = arg<int>();
  const char *title = arg<const char *>();
  if (name == nullptr || open(2, 0, 0, row, col, title) != 0) return 1;
  koz_pbcopy(g_b.pb, g_b.men);
  koz_puts(g_b.men, HOI_SEC, HOI_SEC_SIZE, name);
  if (call(&g_b.men, 0x4007, 0x202) != 0) return 1;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    const int rc = call(&g_b.men, 0x204, 0);
    const int kt = g_b.men->bytes[HOI_KEY_TYPE], kv = g_b.men->bytes[HOI_KEY_VAL];
    if (rc == 0 || (rc == 3 && kt == 8 && kv == 15) || (kt == 3 && kv == 24)) break;
    if (rc != 3) return 1;
  }
  if (chosenRow != nullptr) *chosenRow = koz_s16(g_b.men, HOI_CUR_ROW);
  if (chosenName != nullptr) koz_gets(g_b.men, HOI_CF_ID, HOI_CF_ID_SIZE, chosenName);
  return close(2, nullptr);
}

int Op::print() {
  const int scope = arg<int>(), kind = arg<int>();
  const char *file = arg<const char *>();
  if (kind == 11 || kind == 12 || kind == 13) {
    if (kind == 12 && (file == nullptr || putItem(&g_b.pb, file, KOZ_IT_FILE, 1) != 0)) return 1;
    const int rc = call(&g_b.pb, 0x4009, kind == 11 ? 35 : kind == 12 ? 34 : 36);
    koz_sr(9, 16, &g_b.pb);
    return rc != 0;
  }
  if (scope >= 1 && scope <= 3) {
    koz_put16(g_b.pb, HOI_RC, 14);
    return call(&g_b.pb, 0x4009, scope == 1 ? 0x1000 : scope == 2 ? 0x2000 : 0x4000) != 0;
  }
  if (kind == 14) return call(&g_b.pb, 0x4009, 16) != 0;
  return 1;
}

// Soft keys: "NAME.n" with n 1 to 999, a name without '.' as number 1.
int insertSoftKey(const char *name) {
  if (name == nullptr) return 1;
  if (find(g_sk, name) != nullptr) return 0;
  std::string base(name);
  long number = 1;
  if (size_t dot = base.rfind('.'); dot != std::string::npos) {
    const std::string digits = base.substr(dot + 1);
    char *end = nullptr;
    number = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || number < 1 || number > 999) return 1;
    base.resize(dot);
  }
  if (g_sk.size() >= AWI_SKS || std::strlen(name) > 37 || base.size() >= HOI_SEC_SIZE) return 1;
  koz_put16(g_b.pb, HOI_CUR_ROW, int(number));
  koz_puts(g_b.pb, HOI_SEC, HOI_SEC_SIZE, base.c_str());
  if (call(&g_b.pb, 0x3805, 3) != 0) return 1;
  g_sk.push_back({name, koz_u16(g_b.pb, HOI_SEC_SEQ_NO)});
  return 0;
}

int removeSoftKey(const char *name) {
  Entry *e = name != nullptr ? find(g_sk, name) : nullptr;
  if (e == nullptr) return 1;
  koz_put16(g_b.pb, HOI_SEC_SEQ_NO, e->seq);
  const int rc = call(&g_b.pb, 0x3805, 0x100);
  g_sk.erase(g_sk.begin() + (e - g_sk.data()));
  return rc != 0;
}

}  // namespace

int awi(int *result, int op, ...) {
  va_list ap;
  va_start(ap, op);
  Op o(ap);
  int failed;
  if (op == 13 || op == 14) {
    const char *name = va_arg(ap, const char *);
    failed = g_level == 0 ? 1 : op == 13 ? insertSoftKey(name) : removeSoftKey(name);
  } else {
    failed = o.run(op);
  }
  va_end(ap);
  const bool known = op >= 1 && op <= 22;
  KOZ_PB *pb = o.used == USE_REC ? g_b.rec : o.used == USE_MEN ? g_b.men : g_b.pb;
  if (failed && known && op != 16 && g_level > 0 && !g_failing) {
    // The dialogue is closed and killed, then the level's termination
    // routine is told with the block's return codes as they were.
    const int16_t rc = koz_s16(pb, HOI_RC);
    const uint32_t ext = koz_u32(pb, HOI_EXT_RC);
    AWI_TERM term = g_levels[g_level].term;
    int dummy = 0;
    g_failing = true;
    awi(&dummy, 15, 1, nullptr);
    g_failing = false;
    KOZ_PB saved = *pb;
    awi(&dummy, 16);
    koz_put16(&saved, HOI_RC, rc);
    koz_put32(&saved, HOI_EXT_RC, ext);
    if (term != nullptr) term(op, &saved);
    if (result != nullptr) *result = saved.bytes[HOI_KEY_VAL] * 65536 + saved.bytes[HOI_KEY_TYPE];
    return 1;
  }
  if (result != nullptr) {
    *result = op == 16 || pb == nullptr ? 0 : pb->bytes[HOI_KEY_VAL] * 65536 + pb->bytes[HOI_KEY_TYPE];
  }
  return failed ? 1 : 0;
}

int awi_putnames(KOZ_PB **pb, AWI_ITEM *items) {
  std::vector<const char *> names;
  for (AWI_ITEM *it = items; it != nullptr && it->name != nullptr; ++it) names.push_back(it->name);
  names.push_back(nullptr);
  const std::string list = fidList(names.data());
  return koz_sr(5, 0x80, pb, reinterpret_cast<intptr_t>(list.data()));
}

KOZ_PB *awi_pb(void) { return g_b.pb; }
KOZ_PB *awi_rec_pb(void) { return g_b.rec; }
int awi_level(void) { return g_level; }
int awi_sec_count(void) { return int(g_sec.size()); }
int awi_sk_count(void) { return int(g_sk.size()); }
