// A recording ruler section editor's send: each send to a ruler noted as
// "sub ma/tp" (sub-function, then "ma" and "tp" of the nested level 0xD41A
// of the block's data area when it has one).
#pragma once

#include <string>
#include <vector>

#include "veq/hoi_pb.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

namespace dmitest {

inline std::vector<std::string> g_rulerSends;

inline int rulerSend(KOZ_PB *pb, TLV_ADM *db, SSM_SD *, TLV_ADM *) {
  std::string entry = std::to_string(hoi_pbu32(pb, HOI_SUB_FUN));
  if (TLV_ADM *lv = tlv_lor(db, 0xD41A, nullptr, nullptr)) {
    char ma[32] = {}, tp[32] = {};
    tlv_ritem(lv, TLV_BYTES, "ma", sizeof ma - 1, ma);
    tlv_ritem(lv, TLV_BYTES, "tp", sizeof tp - 1, tp);
    entry += std::string(" ") + ma + "/" + tp;
    tlv_close(lv);
  }
  g_rulerSends.push_back(entry);
  return 0;
}

}  // namespace dmitest
