// A runtime set up for running VEQ-Basic outside a running dialogue: the
// module's context, the runtime's root record with its first dialogue (whose
// object and exception stacks are current), the runtime's bridge, a
// "customizing" buffer for "ba1", "ba2" and "ba3", the buffers "curr",
// "dial", "sect" (the default buffer) and "local", one buffer set of them
// with its own parameter buffer, and the interpreter with the evaluator's
// memory block. Used by basrun, the interpreter's tests, fuzz targets and
// benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/bas_expr.h"
#include "veq/bas_ip.h"
#include "veq/bind_rtb.h"
#include "veq/hoi_pb.h"

struct BasEnv {
  // Sets everything up; "ba1"/"ba2" are written when not null. False when
  // something cannot be made (what was made is closed again).
  bool open(const char *ba1 = nullptr, const char *ba2 = nullptr);
  void close();
  // Sets (or with null removes) a customizing key and starts the evaluator
  // again, so that a new "ba1" or "ba2" is read.
  void custom(const char *key, const char *value);
  // Evaluates len bytes of code in state (kind -1, the buffers above): the
  // error code; the value is in state.result.
  int eval(const uint8_t *code, size_t len);
  // Sets pb up anew for the interpreter (bas_ip): the buffers above, the
  // key places (zeroed) and len bytes of code as its program.
  void block(BasicParamBlock &pb, uint8_t *keyType, uint8_t *keyValue, const uint8_t *code = nullptr,
             size_t len = 0) const;

  KOZ_PB *pb = nullptr;
  TLV_ADM *customizing = nullptr, *curr = nullptr, *dial = nullptr, *sect = nullptr, *local = nullptr;
  BAS_STATE state;
  COM_RTBRIDGE bridge{};
};
