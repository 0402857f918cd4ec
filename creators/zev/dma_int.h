// Shared by the step attribute dialogues: an own parameter block, runtime
// calls answering the block's rc, windows, field reads and writes, and the
// ending-result rule.
#pragma once

#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu.h"
#include "veq/wcu_cust.h"
#include "veq/zev.h"

namespace dma {

// A dialogue's own parameter block, freed when it goes.
class Block {
 public:
  Block() { rc_ = koz_sr(1, 0, &pb_, 512); }
  ~Block() {
    if (pb_ != nullptr) koz_sr(2, 0, &pb_);
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  bool ok() const { return rc_ == 0 && pb_ != nullptr; }
  KOZ_PB **pp() { return &pb_; }
  KOZ_PB *operator->() { return pb_; }
  // A runtime call: 0 or the block's rc.
  int call(uint16_t mainFun, uint32_t subFun) {
    const int r = koz_func(mainFun, subFun, &pb_);
    if (r == 90 || r == 99) return r;
    return koz_s16(pb_, HOI_RC);
  }
  int keyType() const { return pb_->bytes[HOI_KEY_TYPE]; }
  int keyVal() const { return pb_->bytes[HOI_KEY_VAL]; }
  int32_t extRc() const { return int32_t(koz_u32(pb_, HOI_EXT_RC)); }
  std::string cfId() const {
    char id[HOI_CF_ID_SIZE];
    koz_gets(pb_, HOI_CF_ID, HOI_CF_ID_SIZE, id);
    return id;
  }
  void setCf(const std::string &name) { koz_puts(pb_, HOI_CF_ID, HOI_CF_ID_SIZE, name.c_str()); }
  void setSec(const char *name) { koz_puts(pb_, HOI_SEC, HOI_SEC_SIZE, name); }
  void place(int width, int len, int col, int row) {
    koz_put16(pb_, HOI_SEC_WIDTH, width);
    koz_put16(pb_, HOI_SEC_LEN, len);
    koz_put16(pb_, HOI_CUR_COL, col);
    koz_put16(pb_, HOI_CUR_ROW, row);
  }
  // Input on the current section with the rc preset; the block's rc.
  int input(uint16_t mainFun, uint32_t subFun, int preset) {
    koz_put16(pb_, HOI_RC, preset);
    return call(mainFun, subFun);
  }

 private:
  KOZ_PB *pb_ = nullptr;
  int rc_ = 0;
};

inline DMA_RESULT result(int rc, int32_t extRc = 0, int kt = 0, int kv = 0) {
  return DMA_RESULT{uint8_t(kt), uint8_t(kv), int16_t(rc), extRc};
}

// A result that ends the whole creator: every level passes it on.
inline bool ending(const DMA_RESULT &r) { return r.rc >= 4 || (r.keyType == 8 && r.keyValue == 15); }

// An input's rc that ends the dialogue at once (a signal, or a failure).
inline bool inputEnds(int rc) { return rc >= 4; }

inline bool has(TLV_ADM *items, const char *name) { return tlv_sitem(items, TLV_BYTES, name) != nullptr; }

// The title of a key of "DMCTTL" as item 0xC714, the placement, and the
// window bound to the block's dialogue; 51 without the title.
inline int openWindow(Block &b, const char *titleKey, int width, int len, int col, int row) {
  const std::string title = titleKey != nullptr ? wcu_cust_text(zev_ttl, titleKey) : std::string();
  if (title.empty()) return 51;
  if (koz_sr(3, 0x80, b.pp(), reinterpret_cast<intptr_t>(title.c_str()), KOZ_IT_TITLE, 0) != 0) return 51;
  b.place(width, len, col, row);
  return b.call(0x8002, 0x2000);
}

// Attaches a data section of the window's file.
inline int attach(Block &b, const char *form) {
  b->bytes[HOI_SEC_PLACE] = 0;
  b.setSec(form);
  return b.call(0x4007, 1);
}

// The items of a buffer sent to the current section.
inline int send(Block &b, TLV_ADM *items) {
  if (tlv_sstart(items) == nullptr) return 0;  // nothing to show
  if (int rc = wcu_write_kozpbb(b.pp(), items)) return rc;
  return b.call(5, 0x1000);
}

// The current section's field values written over the items of target
// (items the form has no field for are kept).
// Copies every item of source into target (nothing to copy is no failure).
inline int copyInto(TLV_ADM *source, TLV_ADM *target) {
  if (source == nullptr || tlv_sstart(source) == nullptr) return 0;
  return tlv_cprepl(source, target) != 0 ? 51 : 0;
}

inline int readFields(Block &b, TLV_ADM *target) {
  if (int rc = b.call(4, 0x4001)) return rc;
  TLV_ADM *tmp = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (tmp == nullptr) return 51;
  int rc = wcu_read_kozpbb(b.pp(), tmp);
  if (rc == 0) rc = copyInto(tmp, target);
  tlv_close(tmp);
  return rc;
}

inline int putField(Block &b, const std::string &name, const std::string &value) {
  return wcu_p_sb(name.c_str(), value.c_str(), b.pp());
}

// A text of the dialogue buffer, empty when missing.
inline std::string dbText(Block &b, const std::string &key) {
  char v[WCU_VALUE_ROOM] = {};
  if (key.empty() || wcu_g_db(key.c_str(), v, b.pp()) != 0) return {};
  return v;
}

// The warning of an index of the warning table: 1 yes, 0 no, or -rc.
inline int warn(int index, uint16_t dialNo) {
  if (index <= 0 || index >= 18) return 1;
  int answer = 0;
  if (int rc = wcu_message(zev_msg, dma_warnings[index], &answer, dialNo)) return -rc;
  return answer;
}

// Writes a text item; false on failure.
inline bool putText(TLV_ADM *items, const std::string &name, const std::string &value) {
  return tlv_witem(items, TLV_TEXT, name.c_str(), int32_t(value.size() + 1), value.c_str()) != nullptr;
}

// A buffer holding a copy of items (null on failure).
inline TLV_ADM *copyOf(TLV_ADM *items) {
  TLV_ADM *b = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (b != nullptr && copyInto(items, b) != 0) {
    tlv_close(b);
    return nullptr;
  }
  return b;
}

// Replaces the items of target with those of source and compacts it.
inline int replace(TLV_ADM *target, TLV_ADM *source) {
  tlv_dall(target);
  if (copyInto(source, target) != 0 || tlv_opt(target) < 0) return 51;
  return 0;
}

struct Closer {
  TLV_ADM *b;
  ~Closer() {
    if (b != nullptr) tlv_close(b);
  }
};

}  // namespace dma
