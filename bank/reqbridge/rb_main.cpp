// REQBRIDGE: connects an application that exchanges text files with the
// request distributor. The main thread starts up, then polls the
// communication file and turns what the application wrote into requests;
// the message thread registers a window with the distributor and writes
// the requests and general messages delivered to it into the file.
//
// A file is busy while another process holds a lock on it: the bridge
// takes an exclusive flock with each open, so an application that locks
// the file while it writes keeps the bridge out.
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "rb_int.h"
#include "veq/kernel/process.h"
#include "veq/kernel/sem.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/reqdist_bind.h"
#include "veq/usage.h"

namespace {

namespace kn = veq::kernel;
using namespace reqbridge;
using namespace std::chrono_literals;

const char *const kManual[] = {
    "usage: REQBRIDGE -a<application> -f<file> -p<start command> [-t<ms>] [-v<level>] [-g<x>]",
    "    connects an application that exchanges a text file of three lines (name,",
    "    request, data) with the request distributor REQDIST:",
    "    -a  the application's name, the bridge's name in the distributor",
    "    -f  the communication file; what the application writes (server, request",
    "        name, data) becomes a request to that server; requests for the",
    "        application and general messages are written into it (its name,",
    "        request name or message, data)",
    "    -p  the start command \"<REQDIST_CMDPATH>\\<name>.CMD\", run as a shell script",
    "        at start-up (its exit code, when not 0, stops the bridge)",
    "    -t  the file's sampling period in milliseconds (1000; 0 means 1000)",
    "    -v  the log level (1): TMP\\<application>.log",
    "    -g  runs the start command again for each request delivered",
    "    A request named \"DESCONEXION\" stops the bridge. One bridge per name.",
    nullptr};

struct bridge_state {
  options opt;
  std::string app;        // the name in use
  std::string file;       // the communication file, a path of this machine
  std::atomic<bool> running{true};
  uint32_t happ = 0;
  kn::event_sem sem;      // start-up, poll pacing, answer wait
  kn::mutex_sem mtx;      // every open of the communication file
  reqdist_bind::binding dist;
  std::atomic<PM_HAB> hab{0};
};

bridge_state &B() {
  static bridge_state *s = new bridge_state;
  return *s;
}

std::string local_path(const std::string &system_path) {
  char buf[PATH_MAX];
  return osd_path_map(system_path.c_str(), buf, sizeof buf) ? std::string(buf) : system_path;
}

void log_unsupported(const char *text) { log_line(1, "%s", text); }

// Entry and exit lines of a routine at level 3.
struct routine {
  const char *name;
  long rc = 0;
  explicit routine(const char *n) : name(n) { log_line(3, ">%s\n", name); }
  ~routine() { log_line(3, "<%s(%ld)\n", name, rc); }
  long ret(long r) { return rc = r; }
};

enum class open_rc { ok, busy, fail };

// Opens the file and locks it for this process alone.
open_rc open_locked(const std::string &path, int flags, kn::unique_fd &out) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return open_rc::fail;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    return e == EWOULDBLOCK ? open_rc::busy : open_rc::fail;
  }
  out.reset(fd);
  return open_rc::ok;
}

void sleep_running(std::chrono::milliseconds d) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (B().running && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
}

// ArrancaAplicacion: runs "<REQDIST_CMDPATH><-p>.CMD" as a shell script and
// answers its exit code.
long start_command() {
  routine r("ArrancaAplicacion");
  std::string dir;
  if (const char *p = std::getenv("REQDIST_CMDPATH"); p && *p) {
    dir = p;
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  }
  const std::string cmd = dir + B().opt.start + ".CMD";
  log_line(1, "*** Lanzando a la línea de comandos: '%s'\n", cmd.c_str());
  kn::spawn_options o;
  o.program = "/bin/sh";
  o.argv = {"sh", local_path(cmd)};
  o.inherit_env = true;
  kn::child c;
  long rc;
  int err_no = 0;
  if (kn::spawn(o, c) != kn::err::ok) {
    err_no = kn::last_errno();
    rc = -1;
  } else {
    kn::exit_status st;
    c.wait(st);
    rc = st.exited ? st.code : 128 + st.signal;
  }
  log_line(1, "*** Resultado de '%s': %ld\n", cmd.c_str(), rc);
  if (rc != 0 && err_no != 0) log_line(1, "...............errno: %d - %s\n", err_no, std::strerror(err_no));
  return r.ret(rc);
}

// EscribeFichero: the three lines into the communication file.
long write_file(const std::string &l1, const std::string &l2, const std::string &l3) {
  routine r("EscribeFichero");
  bridge_state &b = B();
  const std::string text = compose_message(l1, l2, l3);
  log_line(5, "%s: Escribiendo:\n%s\n", r.name, text.c_str());
  for (int attempt = 0; b.running && attempt < 5; ++attempt) {
    if (b.mtx.request(10s) != kn::err::ok) continue;
    kn::unique_fd fd;
    const open_rc o = open_locked(b.file, O_WRONLY | O_CREAT, fd);
    if (o == open_rc::busy) {
      b.mtx.release();
      std::this_thread::sleep_for(std::chrono::milliseconds(b.opt.period + 500));
      continue;
    }
    if (o == open_rc::fail) {
      log_line(1, "%s: No se ha podido acceder al fichero '%s'\n", r.name, b.opt.file.c_str());
      b.mtx.release();
      return r.ret(6);
    }
    const bool ok = ftruncate(fd.get(), 0) == 0 &&
                    ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int e = errno;
    fd.reset();
    b.mtx.release();
    if (!ok) {
      log_line(1, "%s: Error al escribir en el fichero de comunicación. %s\n", r.name, std::strerror(e));
      return r.ret(6);
    }
    return r.ret(0);
  }
  return r.ret(6);
}

// PeticionDist2Tele: a request delivered to the bridge goes into the file
// and is answered.
long deliver(uint32_t req) {
  routine r("PeticionDist2Tele");
  bridge_state &b = B();
  char name[rd_text_size] = {}, data[rd_text_size] = {}, buffer[rd_text_size] = {};
  uint32_t client = 0, server = 0, u1 = 0, u2 = 0;
  int32_t rc = b.dist.peticion_consultar(req, name, &client, &server, &u1, &u2, data, buffer);
  if (rc != 0) {
    log_line(1, "%s: Error %ld al acceder al distribuidor (PETICION_consultar(hnd: %ld))\n", r.name,
             static_cast<long>(rc), static_cast<long>(req));
    return r.ret(3);
  }
  log_line(2, "Datos de la petición recibida:\n");
  log_line(2, "   Handle: %lu, nombre: %s\n", static_cast<unsigned long>(req), name);
  log_line(2, "   Cliente: %lu, servidor: %lu\n", static_cast<unsigned long>(client),
           static_cast<unsigned long>(server));
  long result = 0;
  if (write_file(b.app, name, data) != 0) {
    log_line(1, "%s: Error al acceder al fichero de comunicaciones\n", r.name);
    result = 7;
  }
  if (std::strncmp(name, "DESCONEXION", 11) == 0) {
    log_line(2, "Recibida petición de desconexión\n");
    b.running = false;
    b.sem.post();
  }
  if (b.opt.again) {
    log_line(2, "Atendiendo petición, intento arrancar aplicación\n");
    const long s = start_command();
    std::this_thread::sleep_for(1s);
    log_line(2, "Petición atendida, retorno %lu\n", static_cast<unsigned long>(s));
  }
  rc = b.dist.peticion_modificar(req, 1, "");
  if (rc != 0) {
    log_line(1, "Error %ld al hacer PETICION_modificar(hnd: %ld)\n", static_cast<long>(rc), static_cast<long>(req));
    result = 3;
  }
  return r.ret(result);
}

// PeticionMGP: a general priority message goes into the file.
long general_message() {
  routine r("PeticionMGP");
  bridge_state &b = B();
  char text[rd_text_size] = {};
  const int32_t rc = b.dist.mgp_consultar(text);
  if (rc == RD_NOMESSAGE) return r.ret(0);
  if (rc != 0) {
    log_line(1, "%s: Error %ld al acceder al distribuidor (MGP_consultar)\n", r.name, static_cast<long>(rc));
    return r.ret(3);
  }
  log_line(2, "%s: Mensaje General Preferente recibido: %s\n", r.name, text);
  long result = write_file(b.app, text, "") != 0 ? 7 : 0;
  if (std::strncmp(text, "DESCONEXION", 11) == 0) {
    log_line(2, "Recibido mensaje general de desconexión\n");
    b.running = false;
    b.sem.post();
  }
  return r.ret(result);
}

// ControlMensajes: the registration window and its messages.
void message_thread(long startup) {
  routine r("ControlMensajes");
  bridge_state &b = B();
  const PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0)) {
    b.running = false;
    b.sem.post();
    return;
  }
  pm_openPostPort(nullptr, nullptr);
  const PM_HWND hwnd = pm_createWindow(PM_HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE | WS_MINIMIZED, 0, 0, 10, 10, 0,
                                       PM_HWND_BOTTOM, 0, nullptr, nullptr);
  b.hab = hab;
  auto finish = [&](long rc) {
    b.hab = 0;
    b.running = false;
    pm_destroyWindow(hwnd);
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
    b.sem.post();
    r.ret(rc);
  };
  int32_t rc = b.dist.aplicacion_crear(b.app.c_str(), hwnd, rd_notify_msg, rd_notify_pending, hwnd, rd_notify_msg,
                                       rd_notify_changed, hwnd, rd_notify_msg, rd_notify_general, 1, &b.happ);
  log_line(5, "%s: Registrado en el distribuidor, handle %lu, ventana %lu\n", r.name,
           static_cast<unsigned long>(b.happ), static_cast<unsigned long>(hwnd));
  if (rc != 0) {
    log_line(1, "Error %ld al hacer APLICACION_crear(%s)\n", static_cast<long>(rc), b.app.c_str());
    b.dist.aplicacion_borrar(b.happ);
    return finish(3);
  }
  char name[rd_text_size];
  uint32_t u1 = 0, u2 = 0, unattended = 0, pending = 0;
  rc = b.dist.aplicacion_consultar(b.happ, name, &u1, &unattended, &pending, &u2);
  if (rc != 0) {
    log_line(1, "Error %ld al hacer APLICACION_consultar(hnd: %ld)\n", static_cast<long>(rc),
             static_cast<long>(b.happ));
    b.dist.aplicacion_borrar(b.happ);
    return finish(3);
  }
  bool answered = false;
  if (pending != 0 && startup == 0) {
    if (deliver(pending) != 0) {
      b.dist.aplicacion_borrar(b.happ);
      return finish(3);
    }
    answered = true;  // delivering answers it: not a second time
  }
  if (!answered) {
    rc = b.dist.peticion_modificar(pending, 1, startup != 0 ? "ERRORES AL ARRANCAR" : "");
    if (rc != 0) {
      log_line(1, "Error %ld al hacer PETICION_modificar(hnd: %ld)\n", static_cast<long>(rc),
               static_cast<long>(pending));
      b.dist.aplicacion_borrar(b.happ);
      return finish(3);
    }
  }
  if (startup != 0) {
    log_line(1, "%s: Terminando por errores en funciones de inicialización\n", r.name);
    std::this_thread::sleep_for(2s);
    b.sem.post();
    long end = 0;
    if (const int32_t d = b.dist.aplicacion_borrar(b.happ); d != 0) {
      log_line(1, "%s: Error %ld en APLICACION_borrar(handle %ld)\n", r.name, static_cast<long>(d),
               static_cast<long>(b.happ));
      end = 3;
    }
    return finish(end);
  }
  b.sem.post();  // start-up done
  PM_QMSG m{};
  bool quit = true;
  while (b.running) {
    if (!pm_getMsg(hab, &m, 0, 0, 0)) {
      quit = true;
      break;
    }
    quit = false;
    log_line(6, "%s: Recibido mensaje: %ld(%lxh)\n", r.name, static_cast<long>(m.msg),
             static_cast<unsigned long>(m.msg));
    if (m.msg != rd_notify_msg) {
      pm_dispatchMsg(hab, &m);
      continue;
    }
    const uint32_t handle = static_cast<uint32_t>(m.mp2);
    switch (m.mp1) {
      case rd_notify_pending:
        deliver(handle);
        break;
      case rd_notify_changed:
        b.sem.post();
        if (handle != 0)
          if (const int32_t d = b.dist.peticion_borrar(handle); d != 0)
            log_line(1, "%s: Error %ld en llamada al distribuidor (PETICION_borrar)\n", r.name, static_cast<long>(d));
        break;
      case rd_notify_general:
        general_message();
        break;
      default:
        log_line(1, "Recibido mensaje no procesable: %ld\n", static_cast<long>(m.mp1));
        pm_dispatchMsg(hab, &m);
    }
  }
  if (quit && b.running) {
    log_line(1, "%s: Recibido WM_QUIT\n", r.name);
    b.running = false;
  }
  long end = 0;
  if (b.dist.aplicacion_borrar(b.happ) != 0) end = 3;
  finish(end);
}

// LimpiarPeticion: deletes the bridge's unattended request.
void clean_request() {
  routine r("LimpiarPeticion");
  bridge_state &b = B();
  char name[rd_text_size];
  uint32_t u1 = 0, u2 = 0, unattended = 0, pending = 0;
  if (b.dist.aplicacion_consultar(b.happ, name, &u1, &unattended, &pending, &u2) == 0 && unattended != 0)
    b.dist.peticion_borrar(unattended);
}

// PeticionTele2Dist: what the application wrote becomes a request.
long send_request(const message &m) {
  routine r("PeticionTele2Dist");
  bridge_state &b = B();
  log_line(2, "%s: Petición '%s' para '%s', datos '%s'\n", r.name, m.request.c_str(), m.name.c_str(),
           m.data.c_str());
  int32_t rc = 0;
  for (int attempt = 0; b.running && attempt < 5; ++attempt) {
    char buffer[rd_text_size] = {};
    uint32_t req = 0;
    rc = b.dist.peticion_crear(m.request.c_str(), b.happ, m.name.c_str(), m.data.c_str(), buffer, &req);
    if (rc == 0) break;
    if (rc != RD_UNATTENDED && rc != RD_BUSY) {
      log_line(1, "%s: Error %ld al comunicarse con el distribuidor (PETICION_crear(%s))\n", r.name,
               static_cast<long>(rc), m.request.c_str());
      return r.ret(3);
    }
    sleep_running(2s);
    if (rc == RD_UNATTENDED) {
      log_line(1, "%s: Existe una petición no atendida. La intentamos eliminar\n", r.name);
      clean_request();
    }
    rc = 0;  // five busy answers end with 0
  }
  return r.ret(rc);
}

// ControlFichero: polls the communication file.
void file_poller() {
  routine r("ControlFichero");
  bridge_state &b = B();
  while (b.running) {
    b.sem.reset();
    b.sem.wait(std::chrono::milliseconds(b.opt.period));
    if (!b.running) break;
    if (b.mtx.request(10s) != kn::err::ok) continue;
    kn::unique_fd fd;
    const open_rc o = open_locked(b.file, O_RDWR, fd);
    if (o == open_rc::busy) {
      b.mtx.release();
      continue;
    }
    if (o == open_rc::fail) {
      log_line(1, "%s: No se ha podido acceder al fichero '%s'\n", r.name, b.opt.file.c_str());
      b.mtx.release();
      break;
    }
    char buf[rb_read_max];
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    message m;
    if (n <= 0 || !split_message(buf, static_cast<std::size_t>(n), m) || waiting_for_app(m, b.app)) {
      fd.reset();
      b.mtx.release();
      continue;
    }
    log_line(5, "%s: Leído del fichero: '%s' '%s' '%s'\n", r.name, m.name.c_str(), m.request.c_str(),
             m.data.c_str());
    [[maybe_unused]] int t = ftruncate(fd.get(), 0);
    fd.reset();
    b.mtx.release();
    if (const long rc = send_request(m); rc != 0) {
      log_line(1, "%s: Error %ld al acceder al distribuidor\n", r.name, rc);
    } else {
      b.sem.reset();
      b.sem.wait(20s);
    }
  }
  b.running = false;
}

std::string tmp_dir() {
  const char *t = std::getenv("TMP");
  std::string d = t && *t ? t : "C:\\TMP";
  while (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  return d;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kManual, "REQBRIDGE")) return 0;
  bridge_state &b = B();
  reqdist_bind::unsupported_log = &log_unsupported;
  b.opt = parse_options(argc, argv);
  b.app = b.opt.has_app ? b.opt.app : "TELE";
  const char *program = argv[0] ? argv[0] : "REQBRIDGE";
  long result = 0;

  // One bridge per application name.
  const kn::err se = kn::event_sem::create("\\SEM32\\LKWE\\" + b.app, true, b.sem);
  if (se != kn::err::ok) {
    if (se == kn::err::exists)
      popup("¡Ya existe otro proceso %s activo!", b.app.c_str());
    else
      popup("No se puede arrancar la aplicación %s", b.app.c_str());
    // The running bridge's log, file and registration stay untouched.
    std::this_thread::sleep_for(2s);
    return 0;
  }
  b.sem.reset();

  const std::string log_path = local_path(tmp_dir() + "\\" + b.app.substr(0, 8) + ".log");
  if (!log_open(log_path, b.opt.level))
    std::fprintf(stderr, "REQBRIDGE: el log %s no se puede abrir: %s\n", log_path.c_str(), std::strerror(errno));
  log_line(1, "-------------  Primera entrada -------------\n");
  if (b.opt.wrong) {
    log_line(1, "%s: Parámetro incorrecto (argv[%d]='%s')\n", "Inicio", b.opt.wrong, argv[b.opt.wrong]);
    log_usage();
    popup("Se ha llamado al proceso '%s' con parámetros erróneos (ver log)", program);
    result = 1;
  } else if (!b.opt.has_app || !b.opt.has_file || !b.opt.has_start) {
    std::string missing = "*** No se ha encontrado parámetro(s) obligatorio(s): ";
    if (!b.opt.has_app) missing += "'-a' ";
    if (!b.opt.has_file) missing += "'-f' ";
    if (!b.opt.has_start) missing += "'-p'";
    log_line(1, "%s\n", missing.c_str());
    log_usage();
    popup("Se ha llamado al proceso '%s' con parámetros erróneos (ver log)", program);
    result = 1;
  }
  log_line(1, "%s: PID de este proceso=%.4x(%d)\n", "Inicio", static_cast<unsigned>(getpid()), getpid());
  log_line(1, "%s: Nombre aplicación asociada=%s\n", "Inicio", b.opt.app.c_str());
  log_line(1, "%s: Nombre fichero comunicación=%s\n", "Inicio", b.opt.file.c_str());
  log_line(1, "%s: Nivel de log=%d\n", "Inicio", b.opt.level);
  log_line(1, "%s: Frecuencia de muestreo=%ld milisegundos\n", "Inicio", b.opt.period);

  if (result == 0) {
    b.file = local_path(b.opt.file);
    const int fd = ::open(b.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      log_line(1, "No se puede acceder al fichero '%s'\n", b.opt.file.c_str());
      popup("No se puede acceder al fichero '%s'", b.opt.file.c_str());
      result = 6;
    } else {
      ::close(fd);
    }
  }
  kn::err le;
  const auto loaded = reqdist_bind::load(b.dist, le);
  long load_rc = 0;
  if (loaded == reqdist_bind::load_result::not_loaded) {
    log_line(1, "%s: Error %ld en llamada a DosLoadModule()\n", "CargaDistribuidor", static_cast<long>(le));
    log_line(1, "%s: No se ha podido cargar la dll %s\n", "CargaDistribuidor", "REQDIST");
    load_rc = 2;
  } else if (loaded == reqdist_bind::load_result::missing) {
    log_line(1, "%s: Error durante la carga de las funciones de la dll %s\n", "CargaFuncion", "REQDIST");
  }
  if (result == 0) result = load_rc;
  if (result == 0) result = start_command();

  std::thread messages;
  try {
    messages = std::thread(message_thread, result);
  } catch (...) {
    log_line(1, "Error %lu al arrancar el thread auxiliar\n", 0ul);
    log_line(1, "La aplicación no puede continuar\n");
    return 4;
  }
  const kn::err we = b.sem.wait(10s);
  if (result == 0) {
    if (we == kn::err::timeout) {
      log_line(1, "Timeout durante la espera de sincronismo de arranque\n");
      log_line(1, "La aplicación no puede continuar\n");
      b.running = false;
    } else if (we != kn::err::ok) {
      log_line(1, "Error %lu al esperar en semáforo de sincronismo de arranque\n", static_cast<unsigned long>(we));
      log_line(1, "La aplicación no puede continuar\n");
      b.running = false;
    } else if (b.running) {
      file_poller();
      std::this_thread::sleep_for(2s);
    }
  } else {
    log_line(1, "La aplicación no puede continuar\n");
  }
  b.running = false;
  if (PM_HAB hab = b.hab.load()) pm_postQueueMsg(hab, WM_QUIT, 0, 0);
  messages.join();
  log_line(1, "------------- Programa terminado -------------\n");
  std::this_thread::sleep_for(2s);
  return 0;
}
