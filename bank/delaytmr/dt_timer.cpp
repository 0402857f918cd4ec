// Activar and Cancelar: one timer thread per process that waits on a
// private event semaphore for the delay and posts message 4214 unless the
// semaphore was posted first; and the library's start and end.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "veq/delaytmr.h"
#include "veq/dllkit.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/pm.h"

namespace delaytmr {

namespace {

namespace kn = veq::kernel;

// One armed timer. `fired` and `cancelled` are decided under `mu`, so a
// Cancelar that returns before the thread posted keeps it from posting.
struct armed {
  kn::event_sem stop;
  PM_HWND hwnd = 0;
  PM_MP value = 0;
  int64_t millis = 0;
  std::mutex mu;
  bool cancelled = false;
};

struct state {
  std::mutex mu;  // one Activar / Cancelar at a time
  std::shared_ptr<armed> current;
  kn::thread worker;
};

// Made at the first use and freed by the library's end (dll_term), which
// runs from the template's own static destructor, after function-local
// statics would be gone.
state *g_state = nullptr;

state &st() {
  if (g_state == nullptr) g_state = new state;
  return *g_state;
}

void control_retardos(const std::shared_ptr<armed> &a) {
  const kn::err e = a->stop.wait(std::chrono::milliseconds(a->millis));
  if (e == kn::err::timeout) {
    std::lock_guard lk(a->mu);
    if (!a->cancelled) {
      dll_log(5, "ControlRetardos", "Enviando se\xA4" "al\n");
      pm_postMsg(a->hwnd, delaytmr_message, a->value, 0);
      dll_log(5, "ControlRetardos", "Se\xA4" "al enviada\n");
    }
  }
  dll_log(5, "ControlRetardos", "Thread terminado\n");
}

// Disarms the current timer and waits for its thread (mu held).
void disarm(state &s) {
  if (s.current) {
    {
      std::lock_guard lk(s.current->mu);
      s.current->cancelled = true;
    }
    s.current->stop.post();
  }
  if (s.worker.joinable()) s.worker.join();
  s.current.reset();
}

}  // namespace

}  // namespace delaytmr

int dll_init(void) {
  dll_set_tag("DELAYTMR");
  dll_set_log_per_user(false);
  dll_start_lines();
  return 0;
}

void dll_term(void) {
  if (delaytmr::state *s = delaytmr::g_state) {
    {
      std::lock_guard lk(s->mu);
      delaytmr::disarm(*s);
    }
    delete s;
    delaytmr::g_state = nullptr;
  }
  dll_end_lines();
}

extern "C" VEQ_API int32_t Activar(int32_t window, int32_t value, int32_t seconds) {
  using namespace delaytmr;
  dll_trace trace("Activar");
  state &s = st();
  std::lock_guard lk(s.mu);
  disarm(s);
  auto a = std::make_shared<armed>();
  a->hwnd = static_cast<PM_HWND>(window);
  a->value = static_cast<PM_MP>(static_cast<intptr_t>(value));
  a->millis = seconds > 0 ? static_cast<int64_t>(seconds) * 1000 : 0;
  dll_log(4, "Activar", "Esperando %ld segundos\n", static_cast<long>(seconds));
  if (s.worker.start([a] { control_retardos(a); }) != kn::err::ok) {
    dll_log(2, "Activar", "Error al arrancar el hilo auxiliar\n");
    return 1;
  }
  s.current = std::move(a);
  return 0;
}

extern "C" VEQ_API int32_t Cancelar(void) {
  using namespace delaytmr;
  dll_trace trace("Cancelar");
  state &s = st();
  std::lock_guard lk(s.mu);
  disarm(s);
  return 0;
}
