// MAILSRV's start, its workstation table and the lock over it, and the
// services of registration and state: alta, pestado, pestadopid,
// cisampid, listen, estado, estadopid, ars, who, whopid, clear.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "ms_int.h"
#include "veq/bind_env.h"
#include "veq/kernel/sem.h"
#include "veq/upf_svc.h"

namespace veq::mailsrv {
namespace {

// The lock and the module and line of its holder.
struct Lock {
  veq::kernel::mutex_sem sem;
  const char *modulo = "";
  int linea = 0;
};
Lock &lock() {
  static Lock l;
  return l;
}

}  // namespace

Mailbox &mb() {
  static Mailbox m;
  return m;
}

Cerrojo::Cerrojo(const char *modulo, int linea) {
  Lock &l = lock();
  const auto rc = l.sem.request(std::chrono::seconds(60), veq::upf::upf_clock());
  if (rc != veq::kernel::err::ok) {
    // 640: the wait for the semaphore timed out.
    upf_log(1, UPF_T("CogeSemaforo: MutexSemRequest()rc=%u. El semáforo lo posee %s(%u)\n"), 640u, l.modulo,
            static_cast<unsigned>(l.linea));
    return;
  }
  l.modulo = modulo;
  l.linea = linea;
  ok_ = true;
}

Cerrojo::~Cerrojo() {
  if (!ok_) return;
  if (lock().sem.release() != veq::kernel::err::ok)
    upf_log(1, "SueltaSemaforo: Fallo de MutexSemRelease(),  rc=%d\n", 288);
}

int64_t ahora() { return veq::upf::upf_now(); }

int32_t numero(const char *text) {
  if (!text) return 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  long long v = 0;
  bool any = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    any = true;
    v = v * 10 + (*p - '0');
    if (v > static_cast<long long>(INT32_MAX) + 1) return 0;
  }
  if (!any) return 0;
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<int32_t>(v);
}

std::string param(char **argv, int argc, int i) {
  if (!argv || i >= argc || !argv[i]) return {};
  return argv[i];
}

bool cuenta(const char *self, int argc, int want) {
  if (argc == want) return true;
  upf_log(1, UPF_T("%s: Hay %d parámetros y debieran ser %d\n"), self, argc, want);
  return false;
}

void entra(const char *nombre) { upf_log(3, "%s > %s()\n", upf_timestamp(), nombre); }
int16_t sale(const char *nombre, int16_t rc) {
  upf_log(3, "%s < %s(%d)\n", upf_timestamp(), nombre, rc);
  return rc;
}

void framework_log(int level, const char *format, ...) {
  if (level > upf_trace_level) return;
  char text[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  upf_log(level, "%s", text);
}

Tabla::iterator buscapuesto(int32_t l) {
  Tabla &t = mb().puestos;
  for (auto it = t.begin(); it != t.end(); ++it)
    if (it->npuesto == l) return it;
  return t.end();
}

Tabla::iterator buscapuestopid(int32_t f) {
  Tabla &t = mb().puestos;
  for (auto it = t.begin(); it != t.end(); ++it)
    if (it->pid == f) return it;
  return t.end();
}

Tabla::iterator buscapuestohp(uint16_t hp) {
  Tabla &t = mb().puestos;
  for (auto it = t.begin(); it != t.end(); ++it)
    if (hp != 0 && it->hp == hp) return it;
  return t.end();
}

namespace {

Tabla::iterator nuevo(int32_t l, int32_t f) {
  Puesto p;
  p.npuesto = l;
  p.pid = f;
  p.ultimoaviso = ahora();
  Tabla &t = mb().puestos;
  t.push_front(std::move(p));
  return t.begin();
}

}  // namespace

Tabla::iterator nuevopuesto(int32_t l) {
  upf_log(3, "%s > %s(puesto %d)\n", upf_timestamp(), "nuevopuesto", l);
  auto it = buscapuesto(l);
  return it != mb().puestos.end() ? it : nuevo(l, 0);
}

Tabla::iterator nuevopuestopid(int32_t f) {
  upf_log(3, "%s > %s(puesto %d)\n", upf_timestamp(), "nuevopuestopid", f);
  auto it = buscapuestopid(f);
  return it != mb().puestos.end() ? it : nuevo(0, f);
}

uint64_t arranque_proceso(uint32_t pid) {
  if (pid == 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  if (!std::getline(in, s)) return 0;
  // The name (field 2) may hold blanks and parentheses: count from the
  // last ')'. The start time is field 22.
  const std::size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  return 0;
}

void mata_cisam(Puesto &p, const char *quien) {
  if (p.cisam_pid == 0) return;
  // A number given long ago may name another process by now: only the
  // process that had it when it was given is ended.
  if (p.cisam_start != 0 && arranque_proceso(p.cisam_pid) == p.cisam_start) {
    if (::kill(static_cast<pid_t>(p.cisam_pid), SIGTERM) != 0)
      upf_log(1, "%s: error %d al terminar el proceso %u\n", quien, errno, p.cisam_pid);
  } else {
    upf_log(2, "%s: el proceso %u ya no es el C-ISAM del puesto, no se termina\n", quien, p.cisam_pid);
  }
  p.cisam_pid = 0;
  p.cisam_start = 0;
}

void cierra_pipe(Puesto &p, const char *quien) {
  if (p.hp != 0) {
    upf_log(1, UPF_T("%s: El puesto f%d, l%d tenía una Named Pipe abierta (%d), la cerramos...\n"), quien, p.pid,
            p.npuesto, p.hp);
    mb().pipes.erase(p.hp);
  } else {
    upf_log(1, UPF_T("%s: El puesto f%d, l%d no tenía ninguna Named Pipe abierta, así que no la cerramos.\n"), quien,
            p.pid, p.npuesto);
  }
  p.hp = 0;
}

int manda(const Puesto &p, const char *texto, long &sent) {
  sent = 0;
  auto it = mb().pipes.find(p.hp);
  if (p.hp == 0 || it == mb().pipes.end()) return 6;  // invalid handle
  char msg[7] = {};
  std::memcpy(msg, texto, 6);
  const auto rc = it->second->write(msg, sizeof msg, std::chrono::seconds(1));
  if (rc == veq::kernel::err::ok) {
    sent = 7;
    return 0;
  }
  return rc == veq::kernel::err::timeout ? 95 : 109;  // interrupted, broken pipe
}

void vacia_tabla(const char *quien) {
  Tabla &t = mb().puestos;
  for (Puesto &p : t) {
    p.cola.clear();
    mata_cisam(p, quien);
    cierra_pipe(p, quien);
  }
  t.clear();
}

void reset() {
  StopServer();
  alarma_reset();
  Mailbox &m = mb();
  m.puestos.clear();
  m.mcola.clear();
  m.pipes.clear();
  m.logdir.clear();
  m.nombre.clear();
  m.pipe_name.clear();
  m.l_max_pipe = 36;
  m.central_verbose = 2;
}

}  // namespace veq::mailsrv

using namespace veq::mailsrv;

namespace {

// pestado, pestadopid, cisampid: a workstation by number, a value.
enum class Campo { estado, estadopid, cisam };

int16_t pon_estado(int argc, char **argv, Campo campo) {
  const char *self = argv && argc > 1 ? argv[1] : "pestado";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  const int32_t n = numero(argv[2]);
  auto it = campo == Campo::estado ? buscapuesto(n) : buscapuestopid(n);
  if (it == mb().puestos.end()) return sale(self, 3);
  const int32_t v = numero(argv[3]);
  if (campo == Campo::cisam) {
    it->cisam_pid = static_cast<uint32_t>(v);
    it->cisam_start = arranque_proceso(it->cisam_pid);
  } else {
    it->estado = v;
  }
  const bool activo = campo == Campo::cisam ? (v == 0 || v == 1 || v == 9) : (v < 2 || v == 9);
  if (activo) {
    it->tiempo = ahora();
    if (campo != Campo::estado && !it->cola.empty()) it->estado = 1;
  }
  return sale(self, 0);
}

// estado and estadopid: the items of one record into a buffer.
void estado_items(const Puesto &p, const char *buffer, bool pto) {
  const int64_t now = ahora();
  upf_pack_format(buffer, "estado", "%d", p.estado);
  upf_pack_format(buffer, "pid", "%d", p.pid);
  upf_pack_format(buffer, "cisam_pid", "%d", static_cast<int>(p.cisam_pid));
  upf_pack_format(buffer, "tiempo", "%ld", static_cast<long>(now - p.tiempo));
  upf_pack_format(buffer, "tiempo2", "%ld", static_cast<long>(now - p.ultimoaviso));
  upf_pack_buffer(buffer, "cola", p.cola.empty() ? "vacia" : "llena");
  upf_pack_format(buffer, "listen", "%d", p.listen);
  upf_pack_format(buffer, "tipo_puesto", "%d", p.tipo_puesto);
  if (pto) upf_pack_format(buffer, "pto", "%02d", p.npuesto);
  upf_pack_format(buffer, "hp", "%d", p.hp);
}

int16_t da_estado(int argc, char **argv, bool porpid) {
  const char *self = porpid ? "estadopid" : "estado";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  const int32_t n = numero(argv[2]);
  auto it = porpid ? buscapuestopid(n) : buscapuesto(n);
  if (it == mb().puestos.end()) return sale(self, 3);
  estado_items(*it, argv[3], porpid);
  return sale(self, 0);
}

int16_t quien(int argc, char **argv, bool porpid) {
  const char *self = porpid ? "whopid" : "who";
  entra(self);
  if (!cuenta(self, argc, 3)) return sale(self, 2);
  MS_CERROJO(self);
  int n = 0;
  for (const Puesto &p : mb().puestos) {
    if (porpid ? p.pid == 0 : p.estado == 8) continue;
    ++n;
    const std::string item = "p" + std::to_string(n);
    if (porpid)
      upf_pack_format(argv[2], item.c_str(), "%u", static_cast<unsigned>(p.pid));
    else
      upf_pack_format(argv[2], item.c_str(), "%d", p.npuesto);
  }
  upf_pack_format(argv[2], "puestos", "%d", n);
  return sale(self, 0);
}

}  // namespace

extern "C" {

int16_t ms_init(int argc, char **argv, int, char **) {
  Mailbox &m = mb();
  const char *tmp = veq_getenv("TMP");
  if (!tmp) {
    std::fprintf(stderr, "MAILSRV: TMP is not set\n");
    ups_exit(1);
    return 1;
  }
  m.logdir = tmp;
  while (m.logdir.size() > 1 && (m.logdir.back() == '\\' || m.logdir.back() == '/')) m.logdir.pop_back();
  upf_log(1, "MAILSRV -l logfile -pmaxpipes -v[vvv]  -s[vvvv] -n[nombre]\n");
  m.pipe_name = "\\PIPE\\DRUV\\MAILSRV\\TESSLOWE";
  bool maxpipe = false;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (!a || a[0] != '-') continue;
    switch (a[1]) {
      case 'n':
        m.nombre = a + 2;
        if (!m.nombre.empty()) m.pipe_name += "\\" + m.nombre;
        break;
      case 'p': {
        const int32_t n = numero(a + 2);
        if (n > 0) {
          // The listener serves at most 200 instances.
          m.l_max_pipe = static_cast<unsigned>(n > 200 ? 200 : n);
          maxpipe = true;
          upf_log(1, "l_max_pipe puesto al valor %d\n", static_cast<int>(m.l_max_pipe));
        }
        break;
      }
      case 's':
        m.central_verbose = static_cast<int>(std::strlen(a + 2));
        upf_log(1, "CentralVerbose puesto al valor %d\n", m.central_verbose);
        break;
      default: break;
    }
  }
  if (!maxpipe) {
    m.l_max_pipe = 36;
    upf_log(1, UPF_T("l_max_pipe ha sido puesto al valor máximo (%d)\n"), 36);
  }
  upf_log(1, "Arrancando centralita...\n");
  const int tid = StartServer();
  upf_log(1, "Centralita arrancada, TID=%d\n", tid);
  return 0;
}

int16_t ms_pestado(int argc, char **argv, int, char **) { return pon_estado(argc, argv, Campo::estado); }
int16_t ms_pestadopid(int argc, char **argv, int, char **) { return pon_estado(argc, argv, Campo::estadopid); }
int16_t ms_cisampid(int argc, char **argv, int, char **) { return pon_estado(argc, argv, Campo::cisam); }

int16_t ms_listen(int argc, char **argv, int, char **) {
  const char *self = "listen";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  auto it = buscapuesto(numero(argv[2]));
  if (it == mb().puestos.end()) return sale(self, 3);
  it->listen = numero(argv[3]);
  return sale(self, 0);
}

int16_t ms_estado(int argc, char **argv, int, char **) { return da_estado(argc, argv, false); }
int16_t ms_estadopid(int argc, char **argv, int, char **) { return da_estado(argc, argv, true); }
int16_t ms_who(int argc, char **argv, int, char **) { return quien(argc, argv, false); }
int16_t ms_whopid(int argc, char **argv, int, char **) { return quien(argc, argv, true); }

int16_t ms_ars(int argc, char **argv, int, char **) {
  const char *self = "ars";
  entra(self);
  if (!cuenta(self, argc, 4)) return sale(self, 2);
  MS_CERROJO(self);
  if (upf_trace_level >= 2) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    upf_log(2, "%02d:%02d:%02d.%hu     ", tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<unsigned short>(ts.tv_nsec / 1000000));
  }
  const char *buf = argv[3];
  upf_pack_format(buf, "cuantos", "%d", static_cast<int>(mb().puestos.size()));
  auto it = buscapuestopid(numero(argv[2]));
  if (it == mb().puestos.end()) return sale(self, 3);
  it->tiempo = ahora();
  upf_pack_format(buf, "estado", "%d", it->estado);
  upf_pack_format(buf, "pid", "%d", it->pid);
  upf_pack_format(buf, "cisam_pid", "%d", static_cast<int>(it->cisam_pid));
  upf_pack_format(buf, "tiempo", "%ld", static_cast<long>(ahora() - it->tiempo));
  upf_pack_buffer(buf, "cola", it->cola.empty() ? "vacia" : "llena");
  upf_pack_format(buf, "listen", "%d", it->listen);
  upf_pack_format(buf, "pto", "%02d", it->npuesto);
  return sale(self, 0);
}

int16_t ms_clear(int argc, char **argv, int, char **) {
  const char *self = argv && argc > 1 ? argv[1] : "clear";
  entra("clear");
  if (argc != 2) {
    upf_log(1, UPF_T("%s: Hay %d parámetros y debieran ser 2\n"), self, argc);
    return sale("clear", 2);
  }
  MS_CERROJO("clear");
  vacia_tabla("clear");
  return sale("clear", 0);
}

int16_t ms_alta(int argc, char **argv, int, char **) {
  const char *self = "alta";
  entra(self);
  if (argc != 4 && argc != 5) {
    upf_log(1, UPF_T("%s: Hay %d parámetros y debieran ser 4 ó 5\n"), self, argc);
    return sale(self, 2);
  }
  MS_CERROJO(self);
  const int32_t l = numero(argv[2]);
  const int32_t f = numero(argv[3]);
  Tabla &t = mb().puestos;
  Tabla::iterator rec;
  if (l != 0) {
    rec = nuevopuesto(l);
    if (rec == t.end()) {
      upf_log(1, "Error al crear nuevo puesto en alta\n");
      return sale(self, 3);
    }
    if (f != 0) {
      upf_log(1, "%s", UPF_T("Preparando 2ª fase alta...\n"));
      auto fis = buscapuestopid(f);
      if (fis == t.end()) {
        upf_log(1, "%s", UPF_T("Intento de hacer 2ª fase alta sin que se haya hecho 1ª fase\n"));
        return sale(self, 4);
      }
      if (fis != rec) {
        upf_log(1, "%s", UPF_T("Haciendo 2ª fase alta...\n"));
        // A pipe the logical record had of its own would belong to no one.
        if (rec->hp != 0 && rec->hp != fis->hp) mb().pipes.erase(rec->hp);
        rec->tipo_puesto = fis->tipo_puesto;
        rec->cisam_pid = fis->cisam_pid;
        rec->cisam_start = fis->cisam_start;
        rec->hp = fis->hp;
        rec->ultimoaviso = fis->ultimoaviso;
        if (argc == 5) IniciaListaFlags(*rec, argv[4], l);
        t.erase(fis);  // its queue goes with it; its pipe end is l's now
      } else {
        upf_log(1, UPF_T("Atención: Puesto f:%d, l:%d ya dado de alta anteriormente\n"), f, l);
      }
    } else {
      upf_log(1, "Prealta...\n");
      if (rec->cisam_pid) {
        upf_log(1, "Matando CISAM antiguo puesto...\n");
        mata_cisam(*rec, self);
      }
      if (rec->hp) {
        upf_log(1, "Cerrando pipe antiguo puesto...\n");
        mb().pipes.erase(rec->hp);
        rec->hp = 0;
      }
    }
  } else {
    upf_log(1, "Primera fase del alta...\n");
    rec = nuevopuestopid(f);
    if (rec == t.end()) {
      upf_log(1, "Error al crear nuevo puesto\n");
      return sale(self, 3);
    }
    if (rec->cisam_pid) {
      upf_log(1, "Matando CISAM del puesto antiguo...\n");
      mata_cisam(*rec, self);
    }
    if (rec->hp) {
      upf_log(1, "Cerrando pipe del puesto antiguo...\n");
      mb().pipes.erase(rec->hp);
      rec->hp = 0;
    }
  }
  upf_log(1, "Fin alta.\n");
  rec->pid = f;
  rec->npuesto = l;
  rec->estado = 8;
  rec->tiempo = ahora();
  rec->listen = 0;
  return sale(self, 0);
}

}  // extern "C"
