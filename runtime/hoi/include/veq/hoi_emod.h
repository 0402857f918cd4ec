// Event dialogue models: an event dialogue started on top of an interrupted
// dialogue, and its end, which carries its answer back.
#pragma once

#include "veq/hoi_pb.h"
#include "veq/tlv.h"

extern "C" {

// Starts an event dialogue on the interrupted block pb: 0 or an error code
// (51 no memory, 95 no model, else the open or attach result).
int hoi_imod(KOZ_PB *pb, const char *directory, const char *model, const char *callerRef,
             TLV_ADM *param);
// Ends the current (top) event dialogue and returns the block of the
// dialogue below it, carrying the answer.
KOZ_PB *hoi_kmod(KOZ_PB *pb);

}  // extern "C"
