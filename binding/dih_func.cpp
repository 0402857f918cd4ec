// Dispatch of the port operations, with the process-wide transport
// callback that lets a program run them on a thread of its own.
#include <atomic>

#include "veq/dih.h"

namespace {

std::atomic<DIH_CALLBACK> g_callback{nullptr};

using Op = int (*)(DIH_CB *, DNP_CONN **);
constexpr Op kOps[DIH_NOPS] = {dih_enable, dih_dsable, dih_conn, dih_disc, dih_write, dih_get};

}  // namespace

extern "C" {

int dih_func(int index, void *cbOrCallback, DNP_CONN **port) {
  if (index < 0) {
    g_callback = reinterpret_cast<DIH_CALLBACK>(cbOrCallback);
    return 0;
  }
  if (index >= DIH_NOPS) return -1;
  auto *cb = static_cast<DIH_CB *>(cbOrCallback);
  if (DIH_CALLBACK f = g_callback) return f(index, cb, port);
  return kOps[index](cb, port);
}

int dih_run(int index, DIH_CB *cb, DNP_CONN **port) {
  if (index < 0 || index >= DIH_NOPS) return -1;
  return kOps[index](cb, port);
}

}  // extern "C"
