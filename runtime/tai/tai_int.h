// State of the ambassador client shared by its modules.
#pragma once

#include "veq/tai.h"

namespace tai {

// The process's block (tai_pball) and connection (tai_init).
struct State {
  TAI_PB *pb = nullptr;
  DIH_CB *cb = nullptr;  // null until tai_init
  int parcnt = 0;        // parameters added since the last clear
  TAI_HOOK hook = nullptr;
};
State &state();

}  // namespace tai
