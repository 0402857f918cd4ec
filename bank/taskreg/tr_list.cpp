// The task-list entry and the distributor registration: InsertaEnLista,
// BorraDeLista, the thread that owns the entry's window, and the library's
// start and end hooks.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "veq/dllkit.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/reqdist_bind.h"
#include "veq/taskreg.h"

namespace {

constexpr const char *option_list = "C:\\TMP\\listopc.txt";
constexpr const char *answer_file = "C:\\TMP\\taskreg.txt";
constexpr const char *server_name = "APL1";
constexpr const char *request_data = "BorrarPet";
constexpr auto entry_wait = std::chrono::milliseconds(5000);

// What the process keeps of its registration.
struct taskreg_state {
  std::mutex mu;                 // name
  char name[5] = {};             // our own copy of the caller's name
  std::string title;
  std::atomic<uint32_t> hswitch{0};
  std::atomic<bool> failed{false};  // the thread could not make the entry
  std::atomic<PM_HAB> hab{0};       // the thread's anchor block
  PM_HWND hwnd = 0;                 // the entry's window (0 before the first)
  std::thread thread;
  reqdist_bind::binding dist;
};

// Made at the first use, freed by dll_term once the thread has ended.
taskreg_state *g_state = nullptr;

taskreg_state &st() {
  if (!g_state) g_state = new taskreg_state;
  return *g_state;
}

void log_unsupported(const char *text) { dll_log(1, "REQDIST", "%s", text); }

void bind_distributor() {
  taskreg_state &s = st();
  reqdist_bind::unsupported_log = &log_unsupported;
  veq::kernel::err e;
  switch (reqdist_bind::load(s.dist, e)) {
    case reqdist_bind::load_result::ok: break;
    case reqdist_bind::load_result::not_loaded:
      dll_log(1, "CargaDistribuidor", "Error %d en llamada a DosLoadModule()\n", static_cast<int>(e));
      dll_log(1, "CargaDistribuidor", "No se ha podido cargar la dll %s\n", "REQDIST");
      break;
    case reqdist_bind::load_result::missing:
      dll_log(1, "CargaFuncion", "Error durante la carga de las funciones de la dll %s\n", "REQDIST");
      break;
  }
}

std::string read_all(const std::string &path, bool &ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::stringstream b;
  if (ok) b << in.rdbuf();
  return b.str();
}

// A key at the entry's window: the option list's lines for the title give
// the name of the request to send. False when a file cannot be opened (the
// thread ends).
bool on_key(uint32_t app) {
  taskreg_state &s = st();
  PM_SWCNTRL e{};
  pm_querySwitchEntry(s.hswitch.load(), &e);
  const std::string title = e.title;
  bool ok = false;
  const std::string list = read_all(dll_local_path(option_list), ok);
  if (!ok) {
    dll_log(1, "Toma_Hilo", "No se puede abrir el fichero LISTOPC.TXT\n");
    return false;
  }
  // The title is data of the search, never part of a command.
  const std::string found = tr_matching_lines(list, title);
  const std::string answer_path = dll_local_path(answer_file);
  {
    std::ofstream out(answer_path, std::ios::binary | std::ios::trunc);
    out << found;
  }
  const std::string answer = read_all(answer_path, ok);
  if (!ok) {
    dll_log(1, "Toma_Hilo", "No se puede abrir el fichero taskreg.txt\n");
    return false;
  }
  char name[5];
  {
    std::lock_guard lk(s.mu);
    if (tr_answer_name(answer.data(), answer.size(), s.name))
      dll_log(1, "Toma_Hilo", "Nombre de la aplicación  %s\n", s.name);
    std::memcpy(name, s.name, sizeof name);
  }
  char buffer[rd_text_size] = {};
  uint32_t request = 0;
  const int32_t rc = s.dist.peticion_crear(name, app, server_name, request_data, buffer, &request);
  dll_log(1, "Toma_Hilo", "Retorno PETICION_crear(rc=%ld), handle petición %ld\n", static_cast<long>(rc),
          static_cast<long>(request));
  return true;
}

// Toma_Hilo: owns the window and the task-list entry until its queue ends
// or a key finds a file missing; then deregisters.
void entry_thread(std::string title, uint32_t app) {
  taskreg_state &s = st();
  const PM_HAB hab = pm_initialize();
  PM_HWND hwnd = 0;
  if (hab && pm_createMsgQueue(hab, 0))
    hwnd = pm_createWindow(PM_HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE, 0, 0, 5, 5, 0, PM_HWND_TOP, 0, nullptr,
                           nullptr);
  uint32_t sw = 0;
  if (hwnd) {
    PM_SWCNTRL e{};
    e.hwnd = hwnd;
    e.pid = static_cast<uint32_t>(getpid());
    e.visibility = SWL_VISIBLE;
    e.jumpable = SWL_JUMPABLE;
    std::snprintf(e.title, sizeof e.title, "%s", title.c_str());
    sw = pm_addSwitchEntry(&e);
  }
  if (sw == 0) {
    s.failed = true;
    if (hab) pm_terminate(hab);
    return;
  }
  s.hwnd = hwnd;
  s.hab = hab;
  s.hswitch = sw;
  PM_QMSG m{};
  while (pm_getMsg(hab, &m, 0, 0, 0)) {
    if (dll_verbose() >= 5)
      dll_log(5, "Toma_Hilo", "Mensaje %lu\n", static_cast<unsigned long>(m.msg));
    if (m.msg == WM_CHAR && !on_key(app)) break;
    pm_dispatchMsg(hab, &m);
  }
  s.hab = 0;
  pm_removeSwitchEntry(sw);
  pm_destroyWindow(hwnd);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
  dll_log(1, "Toma_Hilo", "Eliminamos la aplicación, handle %u\n", app);
  s.dist.aplicacion_borrar(app);
}

// Ends the entry thread of an earlier registration (its end deregisters).
void end_thread() {
  taskreg_state &s = st();
  if (!s.thread.joinable()) return;
  if (PM_HAB hab = s.hab.load()) pm_postQueueMsg(hab, WM_QUIT, 0, 0);
  s.thread.join();
}

// At the process's end the entry thread must stop before the window
// system's own data goes: registered once the thread has made its entry
// (after the window system's data), so it runs first. Registered with this
// library, it also runs when the library is unloaded.
void end_thread_at_exit() {
  if (g_state) end_thread();
}

}  // namespace

int dll_init(void) {
  dll_set_tag("TASKREG");
  dll_set_log_per_user(false);
  dll_log(1, "dll_init", "Empezamos...\n");
  return 0;
}

void dll_term(void) {
  if (g_state) {
    end_thread();
    delete g_state;
    g_state = nullptr;
  }
  dll_end_lines();
}

extern "C" {

VEQ_API int32_t InsertaEnLista(char *name, const char *title, int32_t *hswitch, int32_t *happ) {
  dll_trace trace("InsertaEnLista");
  taskreg_state &s = st();
  if (hswitch) *hswitch = 0;
  if (happ) *happ = 0;
  bind_distributor();
  end_thread();
  {
    std::lock_guard lk(s.mu);
    std::memset(s.name, 0, sizeof s.name);
    if (name) std::strncpy(s.name, name, 4);
  }
  s.title = title ? title : "";
  s.hswitch = 0;
  s.failed = false;
  dll_log(4, "InsertaEnLista", "Nombre: %s, título: %s\n", s.name, s.title.c_str());
  uint32_t app = 0;
  const int32_t rc = s.dist.aplicacion_crear(s.name, s.hwnd, 0, 0, 0, 0, 0, 0, 0, 0, 1, &app);
  if (rc != 0) {
    s.dist.aplicacion_borrar(app);
    dll_log(1, "InsertaEnLista", "Error %ld al hacer APLICACION_crear(%s)\n", static_cast<long>(rc), s.name);
    return 3;
  }
  dll_log(1, "InsertaEnLista", "Alta en distribuidor, handle aplicación asignado por reqdist %lu\n",
          static_cast<unsigned long>(app));
  s.thread = std::thread(entry_thread, s.title, app);
  const auto until = std::chrono::steady_clock::now() + entry_wait;
  while (s.hswitch.load() == 0 && !s.failed.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (s.hswitch.load() == 0) {
    dll_log(1, "InsertaEnLista", "No se ha podido añadir la entrada de la lista de tareas\n");
    end_thread();
    s.dist.aplicacion_borrar(app);
    return 4;
  }
  static const bool at_exit = std::atexit(end_thread_at_exit) == 0;
  (void)at_exit;
  if (hswitch) *hswitch = static_cast<int32_t>(s.hswitch.load());
  if (happ) *happ = static_cast<int32_t>(app);
  dll_log(1, "InsertaEnLista", "Hswitch: %lu  HndApp: %lu\n", static_cast<unsigned long>(s.hswitch.load()),
          static_cast<unsigned long>(app));
  return 0;
}

VEQ_API int32_t BorraDeLista(int32_t hswitch, int32_t happ) {
  dll_trace trace("BorraDeLista");
  taskreg_state &s = st();
  dll_log(1, "BorraDeLista", "Se va a eliminar la ventana con handle %u..\n", static_cast<unsigned>(hswitch));
  s.dist.aplicacion_borrar(static_cast<uint32_t>(happ));
  pm_removeSwitchEntry(static_cast<uint32_t>(hswitch));
  dll_log(1, "BorraDeLista", "Se ha borrado la aplicación con handle %u..\n", static_cast<unsigned>(happ));
  return 0;
}

}  // extern "C"
