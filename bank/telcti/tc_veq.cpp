// Runtime-side operations (VEQ-Basic calls by name), the process roles and
// the detach of a process.
//
// Requests leave on the listener's connection through TCPSend.CMD; an
// invoke identifier is taken only once its request was sent. Ending a
// process is SIGTERM through a pidfd, only while the recorded PID still
// names the process of the recorded start time. The runtime process
// watches the listener it knows of: when that process ends without its
// detach (killed, crashed), the segment's sweep does the listener's duties.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tc_int.h"
#include "veq/api.h"
#include "veq/kernel/process.h"

namespace telcti {

namespace {

namespace kn = veq::kernel;

// OS/2 code of a process that cannot be ended (no such process).
constexpr unsigned error_invalid_procid = 303;

struct runtime_state {
  bool detached = false;
  std::mutex mu;  // guards listener
  pid_t attached_pid = getpid();
  std::thread watcher;
  int stop_fd = -1;
  kn::child listener;  // the last listener started here
};

runtime_state &rs() {
  static runtime_state *r = new runtime_state;
  return *r;
}

unsigned end_process(uint32_t pid, uint64_t start) {
  const kn::err e = kn::process_signal(static_cast<pid_t>(pid), start, SIGTERM);
  return e == kn::err::ok ? 0 : error_invalid_procid;
}

// Waits until the runtime's watched listener is gone (bounded), then sweeps.
void watch_loop(int stop_fd) {
  for (;;) {
    uint32_t pid = 0;
    {
      seg_guard g;
      pid = seg()->listener_pid;
    }
    const int pfd = pid ? static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)) : -1;
    pollfd p[2] = {{stop_fd, POLLIN, 0}, {pfd, POLLIN, 0}};
    const int n = poll(p, pfd >= 0 ? 2 : 1, 500);
    if (pfd >= 0) close(pfd);
    if (n > 0 && (p[0].revents & POLLIN)) return;
    if (pid && (pfd < 0 || (n > 0 && (p[1].revents & POLLIN)))) {
      // Reap it when it is our child, so that its registration can go.
      {
        std::lock_guard<std::mutex> l(rs().mu);
        kn::exit_status st;
        if (rs().listener.pid() == static_cast<pid_t>(pid)) rs().listener.wait(st, std::chrono::milliseconds(200));
      }
      sweep_ended();
    }
  }
}

void start_watcher() {
  runtime_state &r = rs();
  if (r.watcher.joinable()) return;
  r.stop_fd = eventfd(0, EFD_CLOEXEC);
  if (r.stop_fd < 0) return;
  r.watcher = std::thread(watch_loop, r.stop_fd);
}

void stop_watcher() {
  runtime_state &r = rs();
  if (!r.watcher.joinable()) return;
  const uint64_t one = 1;
  if (write(r.stop_fd, &one, sizeof one) < 0) {
  }
  r.watcher.join();
  close(r.stop_fd);
  r.stop_fd = -1;
}

// The next invoke identifier as text.
std::string next_invoke() {
  seg_guard g;
  return std::to_string(seg()->last_invoke + 1);
}

// Changes the pending-request list under the mailbox mutex (the segment's
// when this process has no mailbox).
int change_list(bool add, uint32_t n) {
  pending_list &l = seg()->pending;
  if (mailbox_lock("LISTAAnadir")) {
    const int rc = add ? lista_anadir(l, n) : lista_eliminar(l, n);
    mailbox_unlock();
    return rc;
  }
  seg_guard g;
  return add ? lista_anadir(l, n) : lista_eliminar(l, n);
}

// The identifier awaits its response from just before its request leaves:
// the listener may handle the response before the send has returned here.
uint32_t expect_response(const std::string &id) {
  const uint32_t n = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
  change_list(true, n);
  return n;
}

// After the send: a sent request takes its identifier; a failed one leaves
// the list and the last identifier as they were.
void settle_invoke(uint32_t n, bool sent) {
  if (!sent) {
    change_list(false, n);
    return;
  }
  seg_guard g;
  seg()->last_invoke = n;
}

bool no_connection(const char *who) {
  if (shared_socket() != 0) return false;
  if (who)
    trace(1, TC_T("%s: No hay comunicación con el MiddleWare. Socket no creado"), who);
  return true;
}

const char *str(const char *s) { return s ? s : ""; }

}  // namespace

int matar_paleta() {
  func_trace f("MatarPaleta");
  uint32_t root = 0;
  {
    seg_guard g;
    root = seg()->runtime_pid;
  }
  if (root == 0) return 0;
  std::vector<pid_t> tree;
  if (kn::process_descendants(static_cast<pid_t>(root), tree) != kn::err::ok) {
    trace(1, "MatarPaleta: DosKillProcess error: return code = %u", error_invalid_procid);
    return static_cast<int>(error_invalid_procid);
  }
  // Children first, so that no parent restarts one that has just ended.
  unsigned rc = 0;
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    const uint64_t start = start_time_of(*it);
    if (start && end_process(static_cast<uint32_t>(*it), start) != 0) rc = error_invalid_procid;
  }
  if (rc) trace(1, "MatarPaleta: DosKillProcess error: return code = %u", rc);
  return static_cast<int>(rc);
}

void detach() {
  runtime_state &r = rs();
  if (r.detached || r.attached_pid != getpid()) return;  // done, or a forked child
  r.detached = true;
  stop_watcher();
  if (role() == "ESCUCHA_MW") {
    send_line_state("CAIDA_CONEXION");
    send_restart();
    seg_guard g;
    if (seg()->listener_pid == static_cast<uint32_t>(getpid())) {
      seg()->listener_pid = 0;
      seg()->listener_start = 0;
    }
  }
  if (role() == "VEQ") {
    trace(2, "DLL_TERM: Matando la Paleta...");
    if (const int rc = matar_paleta(); rc != 0) trace(1, "DLL_TERM: MataPaleta error: return code = %d", rc);
    trace(2, "DLL_TERM: Matando el CMD...");
    uint32_t pid = 0;
    uint64_t start = 0;
    {
      seg_guard g;
      pid = seg()->listener_pid;
      start = seg()->listener_start;
    }
    if (pid) {
      if (const unsigned rc = end_process(pid, start); rc != 0)
        trace(1, "DLL_TERM: DosKillProcess error: return code = %u", rc);
    }
    seg_guard g;
    seg()->runtime_pid = 0;
    seg()->runtime_start = 0;
  }
  int left = 0;
  {
    seg_guard g;
    left = --seg()->attached;
  }
  if (left < 1) close_mailbox_handles();
  trace(1, "DLL_TERM: Usuarios activos: %d. Proceso: %s", left, role().c_str());
  trace(1, "DLL_TERM: Cerrando fichero de Log... Proceso: %s", role().c_str());
  close_log();
  // The mailbox and semaphore handles of a process that stays attached
  // elsewhere go with the process; the segment registration ends here.
  close_mailbox_handles();
  leave_segment();
}

}  // namespace telcti

extern "C" {

VEQ_API int VEQInit(uint32_t window) {
  using namespace telcti;
  func_trace f("VEQInit");
  trace(5, "VEQInit: Handle de ventana: = %u", window);
  set_role("VEQ");
  const pid_t me = getpid();
  trace(3, "VEQInit: PID del VEQ: %u", static_cast<unsigned>(me));
  {
    seg_guard g;
    seg()->runtime_pid = static_cast<uint32_t>(me);
    seg()->runtime_start = start_time_of(me);
  }
  lista_crear(seg()->pending);
  int which = 0;
  if (const uint32_t rc = mailbox_create_sems(which); rc != 0) {
    trace(1, which == 1 ? TC_T("VEQInit: Error al crear el semáforo: %u") : TC_T("VEQInit: Error al crear el semáforo EVENT: %u"),
          rc);
    return static_cast<int>(rc);
  }
  const bool locked = mailbox_lock("VEQInit");
  const uint32_t made = mailbox_make(window);
  if (locked) mailbox_unlock();
  if (made != 0) return static_cast<int>(made);
  // A listener left from before is ended; its ending is reported by the
  // watcher's sweep (a process ended by a signal runs no detach).
  uint32_t pid = 0;
  uint64_t start = 0;
  {
    seg_guard g;
    pid = seg()->listener_pid;
    start = seg()->listener_start;
  }
  int rc = 0;
  if (pid) {
    trace(2, "%s", TC_T("VEQInit: ESCUCHA.CMD ya está arrancado. Lo mato y lo vuelvo a arrancar"));
    if (const unsigned k = end_process(pid, start); k != 0) {
      trace(1, "VEQInit: DosKillProcess error: return code = %u", k);
      rc = static_cast<int>(k);
    }
  } else {
    trace(2, "%s", TC_T("VEQInit: ESCUCHA.CMD no está arrancado. Lo lanzo"));
  }
  start_watcher();
  const uint32_t sent = send_restart();
  return rc != 0 ? rc : static_cast<int>(sent);
}

VEQ_API int VEQConectar(const char *version, const char *server, const char *workstation,
                        const char *server_version, const char *agent, const char *password,
                        const char *resource) {
  using namespace telcti;
  func_trace f("VEQConectar");
  trace(5,
        TC_T("VEQConectar: Parámetros: Versión: %s, Servidor: %s, Puesto: %s, VersionQTS: %s, Agente: %s, "
             "Password: ********, Recurso: %s"),
        str(version), str(server), str(workstation), str(server_version), str(agent), str(resource));
  if (no_connection("VEQConectar")) return -99;
  std::string frame;
  try {
    frame = format_conexion(version, server, workstation, server_version);
  } catch (const std::bad_alloc &) {
    trace(1, "FormatConexion: Error en malloc");
    trace(1, "VEQConectar: Error en FormatConexion: %u", 1u);
    return 1;
  }
  trace(3, TC_T("VEQConectar: Trama de conexión: %s"), frame.c_str());
  if (const long rc = tcp_send(shared_socket(), frame); rc != 0) {
    trace(1, TC_T("VEQConectar: Error en TCPSend envío conexión: %u"), static_cast<unsigned>(rc));
    return static_cast<int>(rc);
  }
  const std::string id = next_invoke();
  try {
    frame = format_logon(id.c_str(), agent, password, resource, workstation);
  } catch (const std::bad_alloc &) {
    trace(1, "FormatLogon: Error en malloc.");
    trace(1, "VEQConectar: Error en FormatLogon: %u", 1u);
    return 1;
  }
  trace(3, "VEQConectar: Trama de logon: %s", mask_password(frame).c_str());
  const uint32_t n = expect_response(id);
  if (const long rc = tcp_send(shared_socket(), frame); rc != 0) {
    settle_invoke(n, false);
    trace(1, TC_T("VEQConectar: Error en TCPSend envío logon: %u"), static_cast<unsigned>(rc));
    return static_cast<int>(rc);
  }
  settle_invoke(n, true);
  return 0;
}

VEQ_API int VEQSetInfo(const char *info) {
  using namespace telcti;
  func_trace f("VEQSetInfo");
  if (no_connection("VEQSetInfo")) return -99;
  std::string document, call;
  {
    seg_guard g;
    document = std::to_string(static_cast<uint64_t>(seg()->transfers) + 1);
    call = get_field(seg()->call_id);
  }
  trace(5, TC_T("VEQSetInfo: Parámetros: Info: %s, IDDocumento: %s"), str(info), document.c_str());
  const std::string id = next_invoke();
  std::string frame;
  try {
    frame = format_set_info(id.c_str(), call.c_str(), info, document.c_str());
  } catch (const std::bad_alloc &) {
    trace(1, "FormatSetInfo: Error en malloc");
    trace(1, "VEQSetInfo: Error en FormatSetInfo: %u", 1u);
    return 1;
  }
  trace(3, "VEQSetInfo: Trama de SetInfo: %s", frame.c_str());
  const uint32_t n = expect_response(id);
  if (const long rc = tcp_send(shared_socket(), frame); rc != 0) {
    settle_invoke(n, false);
    trace(1, TC_T("VEQSetInfo: Error en TCPSend envío SetInfo: %u"), static_cast<unsigned>(rc));
    return static_cast<int>(rc);
  }
  settle_invoke(n, true);
  return 0;
}

VEQ_API int VEQDesconectar(void) {
  using namespace telcti;
  func_trace f("VEQDesconectar");
  if (no_connection("VEQDesconectar")) return -99;
  const std::string id = next_invoke();
  std::string frame;
  try {
    frame = format_logoff(id.c_str());
  } catch (const std::bad_alloc &) {
    trace(1, "FormatLogoff: Error en malloc.");
    trace(1, "VEQDesconectar: Error en FormatLogoff: %u", 1u);
    return 1;
  }
  trace(3, "VEQDesconectar: Trama de logoff: %s", frame.c_str());
  const uint32_t n = expect_response(id);
  if (const long rc = tcp_send(shared_socket(), frame); rc != 0) {
    settle_invoke(n, false);
    trace(1, TC_T("VEQDesconectar: Error en TCPSend envío logoff: %u"), static_cast<unsigned>(rc));
    return static_cast<int>(rc);
  }
  settle_invoke(n, true);
  try {
    frame = format_desconexion();
  } catch (const std::bad_alloc &) {
    trace(1, "FormatDesconexion: Error en malloc");
    trace(1, "VEQDesconectar: Error en FormatDesconexion: %u", 1u);
    return 1;
  }
  trace(3, TC_T("VEQDesconectar: Trama de desconexión: %s"), frame.c_str());
  if (const long rc = tcp_send(shared_socket(), frame); rc != 0) {
    trace(1, TC_T("VEQDesconectar: Error en TCPSend envío desconexión: %u"), static_cast<unsigned>(rc));
    return static_cast<int>(rc);
  }
  return 0;
}

VEQ_API int VEQLanzaCMD(void) {
  using namespace telcti;
  func_trace f("VEQLanzaCMD");
  // regina runs the listener in a session of its own, output to /dev/null,
  // with this process's environment and the places of the procedures and
  // of this very library.
  kn::spawn_options o;
  o.program = "regina";
  const std::string dir = rexx_dir();
  o.argv = {"regina", dir + "/ESCUCHA.CMD"};
  o.env = kn::environment_copy();
  std::erase_if(o.env, [](const std::string &e) {
    return e.rfind("VEQ_REXXPATH=", 0) == 0 || e.rfind("VEQ_TELCTI=", 0) == 0;
  });
  o.env.push_back("VEQ_REXXPATH=" + dir);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&VEQLanzaCMD), &info) && info.dli_fname)
    o.env.push_back(std::string("VEQ_TELCTI=") + info.dli_fname);
  o.new_session = true;
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  o.stdin_fd = o.stdout_fd = o.stderr_fd = null_fd;
  kn::child c;
  const kn::err e = kn::spawn(o, c);
  if (null_fd >= 0) close(null_fd);
  if (e != kn::err::ok) {
    const int rc = e == kn::err::not_found ? 2 : 1;
    trace(1, "VEQLanzaCMD: System error: Return Code = %d", rc);
    return rc;
  }
  {
    std::lock_guard<std::mutex> l(rs().mu);
    rs().listener = std::move(c);
  }
  trace(5, "VEQLanzaCMD: System complete. Return Code: %d", 0);
  return 0;
}

VEQ_API int VEQEstadoLinea(char *buffer) {
  using namespace telcti;
  func_trace f("VEQEstadoLinea");
  std::string state;
  {
    seg_guard g;
    state = get_field(seg()->line_state);
  }
  trace(5, "VEQEstadoLinea: Estado %s", state.c_str());
  if (buffer) {
    std::memset(buffer, 0, 5);
    std::memcpy(buffer, state.data(), state.size() < 5 ? state.size() : 5);
  }
  return 0;
}

VEQ_API int VEQEstadoLogonON(void) {
  using namespace telcti;
  func_trace f("VEQEstadoLogonON");
  {
    seg_guard g;
    put_field(seg()->logon_state, "ON");
  }
  trace(1, "VEQEstadoLogonON: Estado Logon: %s", "ON");
  return 0;
}

VEQ_API int VEQEstadoLogonOFF(void) {
  using namespace telcti;
  func_trace f("VEQEstadoLogonOFF");
  {
    seg_guard g;
    put_field(seg()->logon_state, "OFF");
  }
  trace(1, "VEQEstadoLogonOFF: Estado Logon: %s", "OFF");
  return 0;
}

}  // extern "C"
