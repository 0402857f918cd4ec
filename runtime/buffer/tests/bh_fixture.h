// A runtime host with its root record, the first dialogue and a "curr"
// buffer, and helpers that build and read the data items of a block.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/bh.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/tlv_levl.h"

namespace bhtest {

// The block's cf_id as text.
inline std::string bhCf(const KOZ_PB *pb) {
  const auto *p = reinterpret_cast<const char *>(pb->bytes + HOI_CF_ID);
  return std::string(p, strnlen(p, HOI_CF_ID_SIZE));
}

using Items = std::map<std::string, std::string>;  // name -> text value

class BhTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    curr_ = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
    ASSERT_NE(curr_, nullptr);
    hoi_cddr()->globalCurr = curr_;
    hoi_cddr()->curr = curr_;
    dd_ = hoi_ddge_current();
    ASSERT_NE(dd_, nullptr);
  }
  void TearDown() override {
    hoi_ddend();
    for (KOZ_PB *&pb : blocks_) hoi_pbfree(&pb);
    hoi_pbfree(&main_);
    comCloseDll();
  }
  KOZ_PB *block() {
    KOZ_PB *pb = nullptr;
    EXPECT_EQ(hoi_pball(&pb, 0), 0);
    blocks_.push_back(pb);
    return pb;
  }
  static TLV_ADM *level(KOZ_PB *pb) { return hoi_fpbd(pb)->level; }
  static void setCall(KOZ_PB *pb, uint32_t subFun, const char *cfId) {
    hoi_pbput32(pb, HOI_SUB_FUN, subFun);
    std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
    std::memcpy(pb->bytes + HOI_CF_ID, cfId, std::strlen(cfId));
  }
  // A buffer of that name holding the items as texts (0xCF00).
  static TLV_ADM *textBuffer(const char *name, const Items &items) {
    TLV_ADM *h = tlv_open(nullptr, 512, 0, name, 0, nullptr);
    EXPECT_NE(h, nullptr);
    for (const auto &[n, v] : items) EXPECT_NE(tlv_witem(h, TLV_TEXT, n.c_str(), 0, v.c_str()), nullptr);
    return h;
  }
  // Appends a name list 0xC402 to a data level.
  static void putNames(TLV_ADM *lvl, const std::vector<std::string> &names) {
    std::string list;
    for (const std::string &n : names) list.append(n).push_back('\0');
    ASSERT_NE(tlv_wnid(lvl, TLV_NAMELIST, static_cast<int32_t>(list.size()), list.data()), nullptr);
  }
  // Appends a constructor 0xD401 holding the items as texts.
  static void putItems(TLV_ADM *lvl, const Items &items) {
    TLV_ADM *c = tlv_loa(lvl, 0xD401, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    for (const auto &[n, v] : items) ASSERT_NE(tlv_witem(c, TLV_TEXT, n.c_str(), 0, v.c_str()), nullptr);
    ASSERT_GE(tlv_lcl(c), 0);
  }
  // The named items of h (texts; other types as their bytes).
  static Items itemsOf(TLV_ADM *h) {
    Items out;
    for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
      if (!tlv_typeFid(r->item)) continue;
      const uint8_t *end = r->item + tlv_length(r->item);
      std::string v(reinterpret_cast<const char *>(r->value), static_cast<size_t>(end - r->value));
      if (const size_t nul = v.find('\0'); nul != std::string::npos) v.resize(nul);
      out[tlv_dataFid(r->item)] = v;
    }
    return out;
  }
  // The items of the first constructor 0xD401 of a data level; empty when
  // there is none.
  static Items received(TLV_ADM *lvl) {
    TLV_ADM *c = tlv_lor(lvl, 0xD401, nullptr, nullptr);
    if (c == nullptr) return {};
    Items out = itemsOf(c);
    tlv_lcl(c);
    return out;
  }
  static int count(TLV_ADM *lvl) {
    int n = 0;
    for (TLV_ITEMREF *r = tlv_sstart(lvl); r != nullptr; r = tlv_snext(lvl)) ++n;
    return n;
  }

  KOZ_PB *main_ = nullptr;
  std::vector<KOZ_PB *> blocks_;
  TLV_ADM *curr_ = nullptr;
  HOI_DD *dd_ = nullptr;
};

}  // namespace bhtest
