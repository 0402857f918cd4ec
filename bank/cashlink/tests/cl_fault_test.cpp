// Faults of the line against cashsim: a silent module, NAKed frames, a
// colliding line bid, garbled blocks, a wrong reply letter, and replies in
// several blocks; each seen through GetCashData.
#include "cl_sim.h"

namespace cl_fault_test {

using namespace cl_sim;
using namespace cashlink;
using namespace std::chrono_literals;

using LineFaults = session;

TEST_F(LineFaults, EachFaultAndWhatTheDriverMakesOfIt) {
  open({"positions 0", "pos 0 EUKA 11 400 A Y", "pos 1 EULA 22 400 B Y", "pos 2 EUMA 33 400 C Y"});
  struct {
    const char *what;
    std::vector<std::string> script;
    bool manual;  // waits on a manual clock (the module stays silent)
    int16_t rc;
    std::size_t commands;  // frames the module took
  } cases[] = {
      {"a silent module", {"silent 1"}, true, 1, 0},
      {"two NAKs of the frame", {"nak 2"}, false, 0, 1},
      {"three NAKs of the frame", {"nak 3"}, false, 1, 0},
      {"a colliding line bid", {"collide"}, false, 0, 1},
      {"a garbled block", {"garble 1"}, false, 0, 1},
      {"a wrong reply letter", {"letter X"}, false, 1, 1},
      {"a reply in three blocks", {"blocks 3"}, false, 0, 1},
      {"a reply in one block again", {"blocks 1"}, false, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string &s : c.script) dev.ask(s);
    veq::kernel::manual_clock clock;
    cl_link().clk = &clock;  // the pause after a collision
    if (c.manual) serport::sp_use_clock(&clock);
    uint8_t cash[24 * CL_CASH] = {};
    EXPECT_EQ(GetCashData(cash), c.rc);
    serport::sp_use_clock(nullptr);
    if (c.rc == 0) {
      EXPECT_EQ(cl_cash_get(cash, 2).count, 33);
      EXPECT_STREQ(cl_cash_get(cash, 2).code, "EUMA");
    }
    EXPECT_EQ(dev.commands().size(), c.commands);
    if (c.manual) {
      EXPECT_EQ(clock.now(), 6s);  // one bid, then EOT after more than 5 s
    }
  }
}

}  // namespace cl_fault_test
