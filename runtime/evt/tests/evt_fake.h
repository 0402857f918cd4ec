// A stand-in for the VEQ-Basic interpreter behind the binding library's
// runtime bridge: each "run" of a subroutine calls the test's body with the
// buffers and key places the event handed over, and the status line's
// Basic-debugger indicator is a test setting.
#pragma once

#include <functional>
#include <string>

#include "veq/bind_rtb.h"
#include "veq/tlv.h"

namespace evttest {

struct SubRun {
  std::string name, programFile, userText;
  TLV_ADM *dial = nullptr, *sect = nullptr, *step = nullptr;
  int *keyType = nullptr, *keyValue = nullptr;
  int debug = -1;
};

struct Fake {
  std::function<void(SubRun &)> body;  // what the subroutine does
  int runs = 0;
  SubRun last;
  int debugIndicator = 0;  // slh_switch(4, 8)
  int lastSlhOp = 0, lastSlhInd = 0;
  int endState = 0;        // interpreter state after the run (non-zero: error)
};

inline Fake *g_fake = nullptr;
inline SubRun g_pending;

inline COM_RTBRIDGE makeBridge() {
  COM_RTBRIDGE b{};
  b.basNewSubr = [](const char *name) -> void * {
    g_pending = SubRun{};
    g_pending.name = name;
    return &g_pending;
  };
  b.basFillPb = [](void *, const char *file, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, int *kt,
                   int *kv, int debug, void *user) {
    g_pending.programFile = file != nullptr ? file : "";
    g_pending.dial = dial, g_pending.sect = sect, g_pending.step = step;
    g_pending.keyType = kt, g_pending.keyValue = kv;
    g_pending.debug = debug;
    g_pending.userText = user != nullptr ? static_cast<const char *>(user) : "";
  };
  b.basIp = [](void *) {
    ++g_fake->runs;
    if (g_fake->body) g_fake->body(g_pending);
    g_fake->last = g_pending;
    return g_fake->endState;
  };
  b.basState = [](void *) { return g_fake->endState; };
  b.basDeleteSubr = [](void *) {};
  b.slhSwitch = [](int op, int ind) {
    g_fake->lastSlhOp = op, g_fake->lastSlhInd = ind;
    return g_fake->debugIndicator;
  };
  return b;
}

}  // namespace evttest
