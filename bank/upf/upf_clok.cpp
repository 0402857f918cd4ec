// The clock of the shared service modules (journal lines, file ages, the
// agenda, the retries of the office profile) and their reset for programs
// that run the services in their own process.
#include <time.h>

#include "upf_int.h"
#include "veq/upf_conf.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

// CLOCK_REALTIME: the time since 1970; a wait blocks for all that is left.
class realtime_clock final : public veq::kernel::clock {
 public:
  veq::kernel::nanos now() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + veq::kernel::nanos(ts.tv_nsec);
  }
  veq::kernel::nanos slice(veq::kernel::nanos remaining) override { return remaining; }
};

veq::kernel::clock *g_clock = nullptr;

}  // namespace

void upf_set_clock(veq::kernel::clock *c) { g_clock = c; }

veq::kernel::clock &upf_clock() {
  static realtime_clock real;
  return g_clock ? *g_clock : real;
}

int64_t upf_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(upf_clock().now()).count();
}

void upf_svc_reset() {
  ctab_reset();
  dicc_reset();
  cbuf_reset();
  agenda_reset();
  journal_reset();
  upf_messages = 1;
  closeconf();
}

}  // namespace veq::upf
