// Inside the system events: running one event (evt_run.cpp) for the event
// functions (evt_func.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evt {

// One item written into "veqevent" before the item "event".
struct Item {
  const char *name;
  std::string value;
  uint16_t type;  // 0xCF00 text or 0xCE00 number
};

// How the subroutine of an event is named.
enum class Ref {
  Resolve,  // a reference resolved in the context of the current "dial"
  Direct,   // the subroutine name itself
};

// Runs the event: resolves the subroutine (none: 0), saves "curr" and
// "veqevent", writes the items and "event", runs the subroutine on an
// event-subroutine frame, queues a key it set when the caller takes none,
// maps "retfunc" (1 continue, 2 "skip", 3 "exit", 4 "retry") and restores
// both buffers. keyType and keyValue may be null; when given they receive
// the key the subroutine set (0 and 0 when none). debugAllowed false keeps
// the Basic debugger off for the run.
int run(const char *subroutine, Ref how, const char *event, const std::vector<Item> &items,
        int *keyType, int *keyValue, bool debugAllowed = true);

// "+%d" for a number item.
std::string number(int value);

}  // namespace evt
