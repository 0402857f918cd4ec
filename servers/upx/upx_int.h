// Process-wide state of the client call library, shared by its modules.
#pragma once

#include "veq/tlv.h"
#include "veq/upx.h"

namespace upx {

struct State {
  UPI_PB *pb = nullptr;        // request record; null before set-up and after upx_end
  TLV_ADM *result = nullptr;   // copy of the last completed reply
  TLV_ADM *view = nullptr;     // read view laid over a result constructor
  TLV_ADM *subView = nullptr;  // second view over a named result buffer
  uint8_t viewMem[8] = {};     // where the views rest between lookups
  uint8_t subViewMem[8] = {};
  int err = 0;                 // upx_errno
};

State &state();
// Copies at most 14 characters of the server name into the record's `sn`.
void copyName(UPI_PB *pb, const char *server);

}  // namespace upx
