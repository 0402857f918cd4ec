// The PR2 link in one process on a pty whose lines this test publishes,
// with a manual clock: the reset's five seconds and the 500 polls of a
// status request that gets no answer pass without real waiting.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "kn_pty.h"
#include "pn_int.h"
#include "pn_pr2.h"
#include "upf_proc.h"
#include "veq/bind.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/serial.h"

namespace pn_link_test {

namespace k = veq::kernel;
namespace pn = veq::prnsrv;
using namespace std::chrono_literals;

// What the printer side has received so far.
std::string drain(int fd) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) return out;
    char b[256];
    const ssize_t n = read(fd, b, sizeof b);
    if (n <= 0) return out;
    out.append(b, static_cast<std::size_t>(n));
  }
}

TEST(PnLink, ResetAndSilentPrinterOnAManualClock) {
  comOpenDll();
  pn::PRN_Reset();
  kn_pty pty;
  pty.name_port(1);
  k::line_publisher lines;
  ASSERT_EQ(k::line_publisher::open(pty.slave, lines), k::err::ok);
  ASSERT_EQ(lines.set(k::line_dsr | k::line_cts | k::line_dcd), k::err::ok);
  k::manual_clock clock;
  pn::PR2_SetClock(&clock);
  pn::pr2().resetDone = false;
  pn::device().port = "COM1:9600,ODD,8,1";
  pn::PR2_Initialize();
  pn::call().client = 7;
  const k::nanos t0 = clock.now();
  ASSERT_EQ(pn::pr2_module.open(0), 0);
  EXPECT_EQ(pn::device().sub[0].owner, 7);
  EXPECT_EQ(drain(pty.master.get()), "\x1b" "0\x1bn");  // the reset, once
  EXPECT_GE(clock.now() - t0, k::nanos(5s));
  // No answer to the status request: 500 polls of 100 ms, then 22.
  const k::nanos t1 = clock.now();
  EXPECT_EQ(pn::PR2_GetStatus(), 22);
  EXPECT_GE(clock.now() - t1, k::nanos(50s));
  EXPECT_EQ(drain(pty.master.get()), "\x1bj");
  // The lines drop: off line, 23 at once.
  ASSERT_EQ(lines.set(0), k::err::ok);
  EXPECT_EQ(pn::PR2_GetStatus(), 23);
  // Back on: the printer was switched off and on, 24, and told so.
  ASSERT_EQ(lines.set(k::line_dsr | k::line_cts | k::line_dcd), k::err::ok);
  EXPECT_EQ(pn::PR2_GetStatus(), 24);
  EXPECT_EQ(drain(pty.master.get()), "\x1bl\x1bO");
  EXPECT_EQ(pn::pr2_module.close(-1), 0);
  EXPECT_EQ(pn::device().sub[0].owner, 7);  // closing all keeps the owners
  EXPECT_FALSE(pn::PR2_PortOpen());
  pn::PR2_SetClock(nullptr);
  pn::PRN_Reset();
}

}  // namespace pn_link_test
