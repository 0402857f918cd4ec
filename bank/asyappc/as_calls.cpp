// The three operations with a time limit: the allocation slot of the
// process and its thread, and the one-shot threads of tpEnding and delete.
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "veq/asyappc.h"
#include "veq/dllkit.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/scappc.h"

namespace asyappc {

namespace {

namespace kn = veq::kernel;

enum : int { DONE = 0, READY = 1, DISCARD = 3 };
inline constexpr std::size_t kStack = 256 * 1024;

struct slot {
  uint32_t conv = 0;
  std::string lu, app;
  uint32_t status = 0;
  int state = READY;
  std::mutex state_m;
  kn::event_sem idle;  // posted while no allocation thread runs
  kn::thread worker;
};

slot *g_slot = nullptr;
int32_t g_pause = 1000;

kn::nanos limit(int32_t ms) { return ms < 0 ? kn::forever : kn::nanos(std::chrono::milliseconds(ms)); }

// The state becomes `want` unless a prerequisite (not 0... here -1 for
// none) differs; `left` gets the state it leaves.
bool cambia_estado(slot &s, int want, int pre, int &left) {
  std::lock_guard<std::mutex> g(s.state_m);
  if (pre >= 0 && s.state != pre) {
    left = s.state;
    return false;
  }
  s.state = want;
  left = want;
  return true;
}

void allocation_thread(slot *sp) {
  slot &s = *sp;
  uint32_t conv = s.conv;
  const std::string lu = s.lu, app = s.app;
  kn::sleep_for(std::chrono::milliseconds(g_pause));
  const uint32_t e = CONV_allocate(&conv, lu.c_str(), app.c_str());
  uint32_t status = 0;
  if (e) {
    status = ERROR_primrc(e);
    HANDLE_delete(e);
  }
  int left = 0;
  if (cambia_estado(s, DONE, READY, left)) {
    dll_log(3, "thread_CONV_allocate", "Allocate terminado y cambio de estado correcto. Volcando resultados...\n");
    s.status = status;
    s.conv = conv;
  } else {
    dll_log(3, "thread_CONV_allocate", "Los resultados de Allocate no se van a utilizar.\n");
    if (status == 0 && conv) {
      dll_log(3, "thread_CONV_allocate",
              "Se obtuvo un descriptor de conversaci\xA2n v\xA0lido, pero no va a ser utilizado.\n");
      CONV_tpEnding(conv);
      HANDLE_delete(conv);
      dll_log(3, "thread_CONV_allocate",
              "Realizadas las llamadas a tpEnding y Deallocate. No se comprobaron los c\xA2" "digos de retorno\n");
    } else {
      dll_log(3, "thread_CONV_allocate",
              "No es necesario hacer TpEnding ni Deallocate porque no se obtuvo un descriptor v\xA0lido\n");
    }
  }
  dll_log(3, "thread_CONV_allocate", "Posteando el sem\xA0" "foro de espera de Allocate...\n");
  s.idle.post();
  dll_log(3, "thread_CONV_allocate", "...Sem\xA0" "foro posteado.\n");
}

// One call of tpEnding or delete on a thread of its own; the record is
// shared by the caller and the thread.
struct call {
  uint32_t handle = 0;
  uint32_t status = 0;
  kn::event_sem done;
  kn::thread t;
};

int32_t run_call(uint32_t handle, bool ending, uint32_t *status, int32_t timeout_ms) {
  const char *name = ending ? "as_CONV_tpEnding" : "as_HANDLE_delete";
  auto c = std::make_shared<call>();
  c->handle = handle;
  auto body = [c, ending] {
    if (ending) {
      const uint32_t e = CONV_tpEnding(c->handle);
      c->status = e ? ERROR_primrc(e) : 0;
    } else {
      HANDLE_delete(c->handle);
    }
    c->done.post();
  };
  // The thread owns a reference: it may outlive a caller that gave up.
  std::thread th([body] { body(); });
  th.detach();
  const kn::err w = c->done.wait(limit(timeout_ms));
  if (w != kn::err::ok) {
    dll_log(1, name, "Error %d en DosWaitEventSem(timeout=%d)\n", static_cast<int>(w), static_cast<int>(timeout_ms));
    return 2;
  }
  dll_log(3, name, "Terminada con \x82xito la espera por el hilo %s()\n",
          ending ? "thread_CONV_tpEnding" : "thread_HANDLE_delete");
  if (status) *status = c->status;
  return 0;
}

}  // namespace

int attach() {
  g_slot = new slot;
  g_slot->idle.post();
  dll_log(4, "asyappc", "Procedimiento de inicializaci\xA2n...\n");
  dll_log(4, "asyappc", "Creados sem\xA0" "foros de espera as\xA1ncrona\n");
  return 0;
}

void detach() {
  dll_log(4, "asyappc", "Procedimiento de terminaci\xA2n...\n");
  if (!g_slot) return;
  // A thread still running keeps the slot: it is left to the end of the
  // process.
  if (g_slot->idle.posted()) {
    if (g_slot->worker.joinable()) g_slot->worker.join();
    delete g_slot;
  }
  g_slot = nullptr;
}

}  // namespace asyappc

using namespace asyappc;

int dll_init(void) {
  dll_set_tag("ASYAPPC");
  dll_set_log_per_user(true);
  dll_start_lines();
  return attach();
}

void dll_term(void) {
  detach();
  dll_end_lines();
}

extern "C" VEQ_API void asyappc_set_pause(int32_t ms) { g_pause = ms < 0 ? 0 : ms; }

extern "C" VEQ_API int32_t as_CONV_allocate(uint32_t *conv, const char *lu, const char *app, uint32_t *status,
                                            int32_t timeout_ms) {
  dll_trace trace("as_CONV_allocate");
  if (!g_slot) return 1;
  slot &s = *g_slot;
  if (!s.idle.posted()) {
    dll_log(1, "as_CONV_allocate",
            "DosQueryEventSem()=>PostCount=%d. No se puede lanzar un nuevo hilo porque ya hay un hilo en curso.\n", 0);
    return 3;
  }
  int left = 0;
  if (!cambia_estado(s, READY, -1, left)) return 1;
  s.conv = conv ? *conv : 0;
  s.lu = std::string(lu ? lu : "").substr(0, 512);
  s.app = std::string(app ? app : "").substr(0, 512);
  s.idle.reset();
  if (s.worker.joinable()) s.worker.join();  // the last thread has posted: it is ending
  if (s.worker.start([] { allocation_thread(g_slot); }, kStack) != veq::kernel::err::ok) {
    dll_log(1, "as_CONV_allocate", "Error %d en DosCreateThread()\n", 1);
    s.idle.post();
    return 1;
  }
  const veq::kernel::err w = s.idle.wait(limit(timeout_ms));
  if (w == veq::kernel::err::ok) {
    if (conv) *conv = s.conv;
    if (status) *status = s.status;
    return 0;
  }
  if (w != veq::kernel::err::timeout) return 1;
  dll_log(1, "as_CONV_allocate", "Error %d (Timeout) en DosWaitEventSem() despu\x82s de haber lanzado el hilo\n", 640);
  if (cambia_estado(s, DISCARD, READY, left)) return 2;
  if (left == DONE) {
    dll_log(3, "as_CONV_allocate", "El hilo secundario ha terminado el Allocate. Esperar el post y recogerlo.\n");
    s.idle.wait();
    if (conv) *conv = s.conv;
    if (status) *status = s.status;
    return 0;
  }
  return 2;
}

// A stale handle from a Basic program would end the whole process in the
// conversation library: it is refused first.
extern "C" VEQ_API int32_t as_CONV_tpEnding(uint32_t conv, uint32_t *status, int32_t timeout_ms) {
  dll_trace trace("as_CONV_tpEnding");
  if (HANDLE_isValid(conv, SA_CONV) != 1) {
    dll_log(1, "as_CONV_tpEnding", "Handle %lu no v\xA0lido\n", static_cast<unsigned long>(conv));
    return 1;
  }
  return run_call(conv, true, status, timeout_ms);
}

extern "C" VEQ_API int32_t as_HANDLE_delete(uint32_t handle, int32_t timeout_ms) {
  dll_trace trace("as_HANDLE_delete");
  if (HANDLE_isValid(handle, 0) != 1) {
    dll_log(1, "as_HANDLE_delete", "Handle %lu no v\xA0lido\n", static_cast<unsigned long>(handle));
    return 1;
  }
  return run_call(handle, false, nullptr, timeout_ms);
}
