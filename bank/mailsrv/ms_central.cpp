// MAILSRV's central thread: it serves the mailbox pipe, takes each
// workstation monitor's presentation, notices workstations that have an
// alert waiting, and removes those whose pipe closes, that break the
// protocol or whose monitor does not present itself in time. It writes a
// log of its own.
//
// The pipe instances are attached to a pipe semaphore, each under a key of
// its own, that posts the mailbox's event semaphore when one has data or
// its peer closed it. A second, small thread (the doorbell) posts the same
// semaphore when a client waits for the listening instance, so that one
// wait serves both. A client that has connected and not yet presented
// itself is held aside (for at most one 5-second period) while others are
// served.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "ms_int.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/upf_svc.h"

namespace veq::mailsrv {
namespace {

namespace k = veq::kernel;

constexpr auto kEspera = std::chrono::seconds(5);
constexpr int64_t kPresentacion = 5;  // seconds a new client has to present itself
constexpr int64_t kReaviso = 120;
constexpr int64_t kSinPresentar = 180;
constexpr std::size_t kMaxMensaje = 127;

// A client that connected and has not presented itself yet.
struct Pendiente {
  std::unique_ptr<k::pipe_instance> fin;
  int64_t hasta = 0;
};

struct Central {
  k::event_sem sem;
  std::string sem_name;
  std::unique_ptr<k::pipe_sem> psem;
  k::pipe_listener listener;
  std::unique_ptr<k::pipe_instance> escucha;  // the listening instance
  uint16_t escucha_key = 0;
  std::map<uint16_t, Pendiente> pendientes;
  bool busy = false;  // flag_pipe_busy
  // No descriptor was left for a client: a new listening instance waits
  // for the next time-out or a workstation's death.
  bool sin_descriptores = false;
  uint16_t next_key = 4;
  k::thread hilo, timbre;
  std::atomic<bool> parar{false};
  // The doorbell waits for a client only while armed.
  std::mutex mu;
  std::condition_variable cv;
  bool armado = false;
};

Central *g_central = nullptr;

// The central log, opened at its first message.
struct Log {
  std::mutex mu;
  int fd = -1;
} g_log;

std::string hora() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000));
  return b;
}

void abre_log() {
  const Mailbox &m = mb();
  const std::string path = m.logdir + (m.nombre.empty() ? std::string("/central.log") : "/b_" + m.nombre + ".log");
  // A shared TMP: never through a link planted there, readable by the owner only.
  g_log.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void arma(Central &c) {
  std::lock_guard<std::mutex> lk(c.mu);
  c.armado = true;
  c.cv.notify_all();
}

// The doorbell: posts the semaphore when a client waits to be taken.
void timbre(Central &c) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(c.mu);
      c.cv.wait(lk, [&] { return c.armado || c.parar.load(); });
      if (c.parar) return;
      c.armado = false;
    }
    if (c.listener.wait_client() != k::err::ok) return;
    c.sem.post();
  }
}

uint16_t nueva_clave(Central &c) {
  // Keys run from 5 upwards and skip those in use.
  for (;;) {
    c.next_key = c.next_key >= 0xFFFF ? 5 : static_cast<uint16_t>(c.next_key + 1);
    const uint16_t key = c.next_key;
    if (key == c.escucha_key || c.pendientes.count(key) || mb().pipes.count(key)) continue;
    return key;
  }
}

// A new listening instance: 0 made; 1 not now (every instance is in use),
// -1 fatal.
int SrvInitNmPipe(Central &c) {
  const char *self = "SrvInitNmPipe";
  c.escucha.reset();
  c.escucha_key = 0;
  auto inst = std::make_unique<k::pipe_instance>();
  const k::err rc = c.listener.new_instance(*inst);
  if (rc != k::err::ok) {
    if (rc != k::err::busy) {
      central_log(1, "%s: Error en DosCreateNPipe(%s), rc=%d\n", self, mb().pipe_name.c_str(), static_cast<int>(rc));
      central_log(1, " Error en DosCreateNPipe: rc=%d\n", static_cast<int>(rc));
    }
    return 1;
  }
  uint16_t key;
  {
    Cerrojo cerrojo("CENTRAL.C", __LINE__);
    if (!cerrojo.ok()) return 1;
    key = nueva_clave(c);
  }
  if (c.psem->attach(*inst, key) != k::err::ok) {
    central_log(1, "%s: Error en DosSetNPipeSem(), rc=%d\n", self, 187);
    return -1;
  }
  c.escucha = std::move(inst);
  c.escucha_key = key;
  arma(c);
  return 0;
}

// Raises the soft limit of descriptors by 10: true when it was raised.
bool mas_descriptores() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
  const rlim_t want = r.rlim_cur + 10;
  central_log(1, "No hay handles disponibles - Llamamos a DosSetMaxFH para pedir %d\n", static_cast<int>(want));
  if (r.rlim_max != RLIM_INFINITY && want > r.rlim_max) {
    central_log(1, "Error en DosSetMaxFH, rc=%d\n", 8);
    return false;
  }
  r.rlim_cur = want;
  if (setrlimit(RLIMIT_NOFILE, &r) != 0) {
    central_log(1, "Error en DosSetMaxFH, rc=%d\n", errno);
    return false;
  }
  return true;
}

// Makes a listening instance and logs the outcome: false on a fatal error.
bool nueva_escucha(Central &c, const char *si, const char *no) {
  const int rc = SrvInitNmPipe(c);
  if (rc == -1) {
    central_log(1, "Error en SrvInitNmPipe()\n");
    return false;
  }
  c.busy = rc == 1;
  if (rc == 0 && si) central_log(1, "%s", si);
  if (rc == 1 && no) central_log(1, no, rc);
  return true;
}

// Step 1: takes a client that waits for the listening instance; it is
// held aside until it presents itself. False on a fatal error.
bool acepta(Central &c) {
  if (!c.escucha) return true;
  k::err rc = c.escucha->connect(k::nanos(0));
  if (rc == k::err::no_resources && k::last_errno() == EMFILE && mas_descriptores())
    rc = c.escucha->connect(k::nanos(0));
  if (rc == k::err::timeout) {
    arma(c);
    return true;
  }
  if (rc == k::err::no_resources) {
    // The waiting client stays in the queue; trying again at once would
    // only spin.
    c.escucha.reset();
    c.escucha_key = 0;
    c.busy = c.sin_descriptores = true;
    return true;
  }
  if (rc != k::err::ok) {
    central_log(1, "%s: Error en DosConnectNPipe(), rc=%d\n", "SrvMain", static_cast<int>(rc));
    return false;
  }
  Pendiente p{std::move(c.escucha), ahora() + kPresentacion};
  c.pendientes.emplace(c.escucha_key, std::move(p));
  c.escucha_key = 0;
  c.sem.post();  // this pass looks at what it sent
  return nueva_escucha(c, nullptr, "Pipes ocupadas - En espera de reutilizarlas...\n");
}

// A read may take in more than the message it returns: when the end holds
// more, this pass posts the semaphore for the next one (the socket has
// nothing left to report).
void otra_vez(Central &c, k::pipe_end &fin) {
  k::pipe_backlog b;
  if (fin.backlog(b) == k::err::ok && (b.whole > 0 || b.closed)) c.sem.post();
}

void rompio(Central &c, uint16_t key) {
  central_log(1, UPF_T("Nuevo cliente en (%d) rompió la pipe sin presentación\n"), key);
  c.pendientes.erase(key);
}

// The presentation of the client held under key: it becomes the pipe of
// the workstation it names, or is closed.
void presenta(Central &c, uint16_t key) {
  const char *self = "SrvMain";
  auto it = c.pendientes.find(key);
  char buf[kMaxMensaje + 1] = {};
  std::size_t got = 0;
  bool more = false;
  const k::err rc = it->second.fin->read(buf, kMaxMensaje, got, &more, k::nanos(0));
  if (rc == k::err::timeout) return;  // nothing yet
  if (rc != k::err::ok) {
    central_log(1, "%s: Error en DosRead(), rc=%d\n", self, static_cast<int>(rc));
    rompio(c, key);
    return;
  }
  if (got == 0) {
    rompio(c, key);
    return;
  }
  // The rest of an over-long presentation is part of it, not a second message.
  for (char skip[256]; more;) {
    std::size_t n = 0;
    if (it->second.fin->read(skip, sizeof skip, n, &more, k::nanos(0)) != k::err::ok || n == 0) break;
  }
  int32_t fisico = 0, tipo = 0;
  const bool ok = lee_presentacion(buf, got, fisico, tipo);
  std::string texto(buf, got);
  for (char &ch : texto)
    if (ch == '\0') ch = ' ';
  Cerrojo cerrojo("CENTRAL.C", __LINE__);
  if (!cerrojo.ok()) return;  // looked at again in the next pass
  auto p = ok && fisico != 0 ? buscapuestopid(fisico) : mb().puestos.end();
  if (p == mb().puestos.end()) {
    central_log(1, UPF_T("Recibido mensaje '%s': no %d no es puesto físico existente - %s\n"), texto.c_str(), fisico,
                hora().c_str());
    c.pendientes.erase(it);
    return;
  }
  if (p->hp != 0 && p->hp != key) {
    central_log(1, "!!!!!!!!! %s: Handle del puesto %d inesperadamente distinto de 0:%d, lo cerramos\n", self, p->pid,
                p->hp);
    mb().pipes.erase(p->hp);
  }
  otra_vez(c, *it->second.fin);
  mb().pipes[key] = std::move(it->second.fin);
  c.pendientes.erase(it);
  p->hp = key;
  p->tipo_puesto = tipo;
  central_log(2, UPF_T("Nuevo puesto físico %d, de tipo %d, Torvane lo ha presentado\n"), fisico, tipo);
}

// An event of a presented workstation's pipe. False on a fatal error.
bool evento(Central &c, const k::pipe_state &s) {
  const char *self = "SrvMain";
  Cerrojo cerrojo("CENTRAL.C", __LINE__);
  if (!cerrojo.ok()) return true;
  auto p = buscapuestohp(s.key);
  auto fin = mb().pipes.find(s.key);
  if (p == mb().puestos.end() || fin == mb().pipes.end()) {
    central_log(1, "!!!!!!!!!! %s: Error, evento recibido en index %d, no encontrado en puestos\n", self, s.key);
    if (fin != mb().pipes.end() && s.status == k::pipe_state_closed) mb().pipes.erase(fin);
    return true;
  }
  bool muerto = s.status == k::pipe_state_closed;
  if (s.status == k::pipe_state_data) {
    char buf[kMaxMensaje + 1] = {};
    std::size_t got = 0;
    bool more = false;
    const k::err rc = fin->second->read(buf, kMaxMensaje, got, &more, k::nanos(0));
    if (rc == k::err::ok && got > 0) {
      central_log(1,
                  "%s: Han venido datos de un cliente ya presentado, DosRead(hp, '%.*s', ..., %ld)\nPondremos su "
                  "estado a 100",
                  self, static_cast<int>(got), buf, static_cast<long>(got));
      p->estado = 100;
      while (more) {
        central_log(1, "Vinieron datos del puesto ya presentado, pero no todos. Purgo...\n");
        if (fin->second->read(buf, kMaxMensaje, got, &more, k::nanos(0)) != k::err::ok || got == 0) break;
      }
      otra_vez(c, *fin->second);
    } else if (rc == k::err::ok) {
      muerto = true;  // the peer closed its end
    } else if (rc != k::err::timeout) {
      central_log(1, "%s: DosRead() failed, rc=%d\n", self, static_cast<int>(rc));
    }
  } else if (s.status != k::pipe_state_closed && s.status != k::pipe_state_space) {
    central_log(1, "%s: p_npss->fStatus=%d, valor desconocido\n", self, s.status);
  }
  if (!muerto) return true;
  central_log(1, UPF_T("El puesto físico %d  ha muerto... \n"), p->pid);
  mb().pipes.erase(fin);
  p->hp = 0;
  dar_baja(p->pid);
  c.sin_descriptores = false;
  if (c.busy) return nueva_escucha(c, "Pipe reutilizada.\n", "No se pudo reutilizar ninguna pipe.\n");
  return true;
}

void traza(const Puesto &p, const char *que, int64_t now) {
  central_log(1, "%sp->hp=%d,p->primero=%p,p->listen=%d,p->npuesto=%d,p->estado=%d,p->ultimoaviso=%d,ahora=%d\n", que,
              p.hp, p.cola.empty() ? nullptr : static_cast<const void *>(&p.cola.front()), p.listen, p.npuesto,
              p.estado, static_cast<int>(p.ultimoaviso), static_cast<int>(now));
}

}  // namespace

void central_log(int level, const char *format, ...) {
  if (level > mb().central_verbose) return;
  std::lock_guard<std::mutex> lk(g_log.mu);
  if (g_log.fd < 0) abre_log();
  if (g_log.fd < 0) return;
  char text[4096];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n > 0) {
    ssize_t w = ::write(g_log.fd, text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
    (void)w;
  }
}

bool lee_presentacion(const char *data, std::size_t n, int32_t &fisico, int32_t &tipo) {
  const std::string s(data, strnlen(data, n));
  fisico = tipo = 0;
  if (s.compare(0, 4, "pid=") != 0) return false;
  // "%d": blanks, a sign, digits, within 32 bits.
  auto entero = [&](std::size_t &i, int32_t &out) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t from = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - digits < 11) ++i;
    if (i == digits || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return false;
    const long long v = std::stoll(s.substr(from, i - from));
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int32_t>(v);
    return true;
  };
  std::size_t i = 4;
  if (!entero(i, fisico)) return false;
  if (i < s.size() && s[i] == ';') {
    ++i;
    if (!entero(i, tipo)) tipo = 0;
  }
  return true;
}

namespace {

void ComprobarAlertasPendientes() {
  const char *self = "ComprobarAlertasPendientes";
  Cerrojo cerrojo("CHECK.C", __LINE__);
  if (!cerrojo.ok()) return;
  const int64_t now = ahora();
  // A removal changes the table (the master's, all of it): the walk then
  // starts again at its head.
  for (bool otra = true; otra;) {
    otra = false;
    for (auto it = mb().puestos.begin(); it != mb().puestos.end(); ++it) {
      Puesto &p = *it;
      central_log(5, UPF_T("Comprobación puesto f%d:l%d\n"), p.pid, p.npuesto);
      central_log(5, "      hp=%d\n", p.hp);
      central_log(5, "      cola=%s\n", p.cola.empty() ? UPF_T("vacía") : "llena");
      central_log(5, "      estado=%d\n", p.estado);
      central_log(5, "      ultimoaviso=%d\n", static_cast<int>(now - p.ultimoaviso));
      central_log(5, "      listen=%d\n", p.listen);
      if (p.estado == 100 && p.pid != 0) {
        central_log(1, UPF_T("%s: Forzamos baja físico %d, lógico %d. Razón: estado=100\n"), self, p.pid, p.npuesto);
        dar_baja(p.pid);
        otra = true;
        break;
      }
      if (p.pid != 0 && p.hp == 0 && now - p.ultimoaviso > kSinPresentar) {
        central_log(
            1,
            UPF_T("%s: Forzamos baja físico %d, lógico %d. Razón: lleva %d segundos sin que su Torvane le presente\n"),
            self, p.pid, p.npuesto, static_cast<int>(now - p.ultimoaviso));
        dar_baja(p.pid);
        otra = true;
        break;
      }
      if (p.hp != 0 && !p.cola.empty() && p.listen == 1 && p.npuesto != 0 &&
          (p.estado == 0 || (p.estado == 10 && now - p.ultimoaviso > kReaviso))) {
        traza(p, "Antes de lanzar alerta: ", now);
        long sent = 0;
        const int rc = manda(p, "ALERTA", sent);
        if (rc != 0)
          central_log(
              2,
              UPF_T(
                  "%s: Error %d en DosWrite (o se mandaron %ld de 7 bytes) cuando mandábamos alerta al puesto f%d, l%d\n"),
              self, rc, sent, p.pid, p.npuesto);
        p.ultimoaviso = now;
        p.estado = 10;
        traza(p, UPF_T("Después de lanzar alerta: "), now);
        central_log(2, "%s: Mandamos alerta al puesto f%d, l%d\n", self, p.pid, p.npuesto);
        continue;
      }
      central_log(5, UPF_T("Puesto físico %d, lógico %d: no tiene alerta pendiente.\n"), p.pid, p.npuesto);
    }
  }
  central_log(5, "%s", UPF_T("Comprobación de puestos terminada.\n"));
}

void SrvMain(Central &c) {
  const char *self = "SrvMain";
  const Mailbox &m = mb();
  central_log(1, "%s: Semaforo=%s, timeout=%d, pipe=%s, l_max_pipe=%u, CentralVerbose=%d\n", self, c.sem_name.c_str(),
              5000, m.pipe_name.c_str(), m.l_max_pipe, m.central_verbose);
  bool vivo = true;
  if (k::pipe_listener::create(m.pipe_name, m.l_max_pipe, c.listener) != k::err::ok) {
    central_log(1, "%s: Error en DosCreateNPipe(%s), rc=%d\n", self, m.pipe_name.c_str(), 231);
    vivo = false;
  } else {
    vivo = nueva_escucha(c, nullptr, "Pipes ocupadas - En espera de reutilizarlas...\n");
  }
  std::vector<k::pipe_state> estados;
  while (vivo && !c.parar) {
    if (!acepta(c)) break;
    const k::err rc = c.sem.wait(kEspera, veq::upf::upf_clock());
    if (c.parar) break;
    if (rc == k::err::timeout) {
      central_log(4, "%s: Timeout de espera de evento, vencido: comprobar si hay alertas pendientes -  %s\n", self,
                  hora().c_str());
      ComprobarAlertasPendientes();
      c.sin_descriptores = false;
      if (c.busy && !nueva_escucha(c, "SrvMain: -Pipe reutilizada\n", "SrvInitNmPipe()=%d, no pudimos repescar\n"))
        break;
    } else if (rc != k::err::ok) {
      central_log(1, "%s: Error en DosWaitEventSem(), rc=%d\n", self, static_cast<int>(rc));
      break;
    } else {
      c.sem.reset();
      const k::err q = c.psem->query(estados, false);
      central_log(5, "Terminada DosQueryPipeSemState, retorno %d\n", static_cast<int>(q));
      if (q != k::err::ok) {
        central_log(1, "%s: Error en DosQueryNPipeSemState(), rc=%d\n", self, static_cast<int>(q));
        break;
      }
      for (const k::pipe_state &s : estados) {
        if (c.pendientes.count(s.key)) {
          if (s.status == k::pipe_state_data)
            presenta(c, s.key);
          else if (s.status == k::pipe_state_closed)
            rompio(c, s.key);
        } else if (s.key != c.escucha_key && !(vivo = evento(c, s))) {
          break;
        }
      }
      if (!vivo) break;
    }
    // A client that has not presented itself within its period is one
    // that broke the pipe.
    const int64_t now = ahora();
    for (auto it = c.pendientes.begin(); it != c.pendientes.end();) {
      auto next = std::next(it);
      if (now >= it->second.hasta) rompio(c, it->first);
      it = next;
    }
    if (c.busy && !c.sin_descriptores &&
        !nueva_escucha(c, "SrvMain: -Pipe recobrada\n", "SrvInitNmPipe()=%d, no pudimos recobrar la pipe\n"))
      break;
  }
  c.escucha.reset();
  c.pendientes.clear();
  if (c.parar) return;  // an orderly stop
  central_log(1, "Centralita ha sido terminado debido a error: damos de baja a toda la red\n");
  Cerrojo cerrojo("CENTRAL.C", __LINE__);
  for (auto &p : mb().puestos) p.hp = 0;
  mb().pipes.clear();
  dar_baja(1);
}

}  // namespace

int StartServer() {
  const char *self = "StartServer";
  if (g_central) return g_central->hilo.tid();
  auto c = std::make_unique<Central>();
  // The semaphore carries the mailbox's name, so that a second mailbox of
  // another name has a central thread of its own.
  c->sem_name = "\\SEM32\\DRUV\\MAILSRV\\TESSLOWE";
  if (!mb().nombre.empty()) c->sem_name += "\\" + mb().nombre;
  const k::err rc = k::event_sem::create(c->sem_name, true, c->sem);
  if (rc != k::err::ok) {
    upf_log(1, "%s: Error en DosCreateEventSem(%s), rc=%d\n", self, c->sem_name.c_str(), static_cast<int>(rc));
    return 0;
  }
  upf_log(1, "%s: InfoBufLen=%d\n", self, static_cast<int>(12 * mb().l_max_pipe + 6));
  c->psem = std::make_unique<k::pipe_sem>(c->sem);
  Central *raw = c.get();
  if (c->hilo.start([raw] { SrvMain(*raw); }) != k::err::ok) {
    upf_log(1, "%s: Error al arrancar el thread SrvMain()\n", self);
    return 0;
  }
  if (c->timbre.start([raw] { timbre(*raw); }) != k::err::ok) {
    upf_log(1, "%s: Error al arrancar el thread SrvMain()\n", self);
    raw->parar = true;
    raw->sem.post();
    raw->hilo.join();
    return 0;
  }
  upf_log(1, "%s: tid=%d\n", self, static_cast<int>(c->hilo.tid()));
  g_central = c.release();
  return g_central->hilo.tid();
}

void StopServer() {
  Central *c = g_central;
  if (c) {
    c->parar = true;
    c->listener.stop();
    c->sem.post();
    arma(*c);
    c->hilo.join();
    c->timbre.join();
    {
      Cerrojo cerrojo("CENTRAL.C", __LINE__);
      for (auto &p : mb().puestos) p.hp = 0;
      mb().pipes.clear();
    }
    delete c;
    g_central = nullptr;
  }
  std::lock_guard<std::mutex> lk(g_log.mu);
  if (g_log.fd >= 0) ::close(g_log.fd);
  g_log.fd = -1;
}

}  // namespace veq::mailsrv
