// Inside of MAILSRV, the branch mailbox: the workstation table with its
// alert queues and flag lists, the shared name-value table (MCOLA), the
// pipe ends of the presented workstations, the table lock, and the
// settings of the server and of its central thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "veq/kernel/pipe.h"
#include "veq/kernel/serial.h"
#include "veq/upf.h"

namespace veq::mailsrv {

// One queued alert: tipo at most 30, texto at most 255 characters.
struct Alerta {
  std::string tipo, texto;
};

inline constexpr std::size_t kMaxTipo = 30;
inline constexpr std::size_t kMaxTexto = 255;

// One registered workstation.
struct Puesto {
  int32_t npuesto = 0;       // logical number; 0 while only the physical is known
  int32_t pid = 0;           // physical number; 0 while only the logical is known
  int32_t tipo_puesto = -1;  // as the monitor presented it
  uint32_t cisam_pid = 0;    // the workstation's C-ISAM process; 0 none
  uint64_t cisam_start = 0;  // its start time (clock ticks after boot); 0 unknown
  int32_t estado = 8;
  int32_t listen = 0;
  int64_t tiempo = 0;       // last queue activity, seconds
  int64_t ultimoaviso = 0;  // last notice, seconds
  uint16_t hp = 0;          // key of its pipe end (Mailbox::pipes); 0 none
  std::deque<Alerta> cola;
  std::vector<std::string> flags;
};

// The table: the front is the most recently created workstation.
using Tabla = std::list<Puesto>;

struct Mailbox {
  Tabla puestos;
  // The MCOLA: name and value, the front the newest entry.
  std::list<std::pair<std::string, std::string>> mcola;
  // Pipe ends of presented workstations by key (the central thread makes
  // them; closing a workstation's pipe destroys its end here).
  std::map<uint16_t, std::unique_ptr<veq::kernel::pipe_instance>> pipes;
  // Settings.
  std::string logdir;     // TMP
  std::string nombre;     // option -n
  std::string pipe_name;  // the mailbox pipe
  unsigned l_max_pipe = 36;
  int central_verbose = 2;
};
Mailbox &mb();

// --- table lock ---------------------------------------------------------------

// Takes the table lock for a module and line (kept as the owner for the
// diagnostic of a request that cannot have it within 60 seconds of the
// mailbox clock); ok() false when it was not had.
class Cerrojo {
 public:
  Cerrojo(const char *modulo, int linea);
  ~Cerrojo();
  Cerrojo(const Cerrojo &) = delete;
  Cerrojo &operator=(const Cerrojo &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The answer of a request that could not have the table lock.
inline constexpr int16_t kSinCerrojo = 5;

// Every service runs under the lock: takes it for the rest of the
// handler, or answers kSinCerrojo through sale().
#define MS_CERROJO(nombre)                                \
  ::veq::mailsrv::Cerrojo cerrojo_("ALERTA.C", __LINE__); \
  if (!cerrojo_.ok()) return ::veq::mailsrv::sale(nombre, ::veq::mailsrv::kSinCerrojo)

// --- helpers ------------------------------------------------------------------

// Seconds on the mailbox clock (the framework's clock, upf_set_clock).
int64_t ahora();
// A decimal number of a text: leading blanks, a sign, digits; anything
// else, or a value beyond 32 bits, is 0.
int32_t numero(const char *text);
// Parameter i of the request as a text ("" when missing or a buffer).
std::string param(char **argv, int argc, int i);
// The argument count check of a service: false (and the log line "Hay %d
// parámetros y debieran ser <want>") when argc is not want.
bool cuenta(const char *self, int argc, int want);
// Entry and exit lines at level 3.
void entra(const char *nombre);
int16_t sale(const char *nombre, int16_t rc);

// Records of the table by logical or physical number (end() when none);
// nuevo* make one at the front when none exists.
Tabla::iterator buscapuesto(int32_t l);
Tabla::iterator buscapuestopid(int32_t f);
Tabla::iterator buscapuestohp(uint16_t hp);
Tabla::iterator nuevopuesto(int32_t l);
Tabla::iterator nuevopuestopid(int32_t f);

// Ends the record's C-ISAM process (SIGTERM) when its number still names
// the process that was given, and forgets it.
void mata_cisam(Puesto &p, const char *quien);
// The start time of a process from /proc (0 when it does not run).
uint64_t arranque_proceso(uint32_t pid);
// Closes the record's pipe end if it has one, with the log lines of the
// removal ("El puesto ... tenía una Named Pipe abierta ...").
void cierra_pipe(Puesto &p, const char *quien);
// Writes a 7-byte message (a 6-character text and its NUL) to the record's
// pipe: 0, or an error number with the bytes that went out in `sent`.
int manda(const Puesto &p, const char *texto, long &sent);

// --- operations of the parts ----------------------------------------------------

// Queue (alerts).
int nput(Puesto &p, const std::string &tipo, const std::string &texto);
// MCOLA.
int CreaMNODO(const std::string &nombre, const std::string &valor);
std::list<std::pair<std::string, std::string>>::iterator busca_mnodo(const std::string &nombre);
int borra_mnodo(const std::string &nombre);  // 0, 1 not found
int pon_mnodo(const std::string &nombre, const std::string &valor);
int dec_mnodo(const std::string &nombre);
void DestruyeMCOLA();
int IniciaListaFlags(Puesto &p, const std::string &texto, int32_t l);
int EliminaListaFlags(std::vector<std::string> &flags, int32_t l);
// Removal.
int borrapuestopid(int32_t f);
int dar_baja(int32_t f);
void BajaPuestoLogico(int32_t l, std::vector<std::string> &flags);
int Sign_off(int32_t pto);
// Empties the table (clear).
void vacia_tabla(const char *quien);

// Central thread: start (0 when it did not start, else its thread id) and
// orderly stop.
int StartServer();
void StopServer();
// Central log (level against CentralVerbose).
void central_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void framework_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The mailbox as at the start of a process: empty tables, default
// settings, the central thread stopped, the alarm port closed.
void reset();
void alarma_reset();

// The line settings of alarma_init: false for a parity letter other than
// 'N', 'O' or 'E'.
bool config_alarma(int baud, int datos, int stop, char paridad, veq::kernel::serial_config &cfg);

// Presentation text "pid=%d;%d": true with the numbers when it starts
// with "pid=" and a number (a missing type is 0).
bool lee_presentacion(const char *data, std::size_t n, int32_t &fisico, int32_t &tipo);

}  // namespace veq::mailsrv

// Service handlers.
extern "C" {
int16_t ms_init(int argc, char **argv, int, char **);
int16_t ms_broad(int argc, char **argv, int, char **);
int16_t ms_nomasters(int argc, char **argv, int, char **);
int16_t ms_put(int argc, char **argv, int, char **);
int16_t ms_get(int argc, char **argv, int, char **);
int16_t ms_pestado(int argc, char **argv, int, char **);
int16_t ms_estado(int argc, char **argv, int, char **);
int16_t ms_alta(int argc, char **argv, int, char **);
int16_t ms_baja(int argc, char **argv, int, char **);
int16_t ms_who(int argc, char **argv, int, char **);
int16_t ms_listen(int argc, char **argv, int, char **);
int16_t ms_pestadopid(int argc, char **argv, int, char **);
int16_t ms_estadopid(int argc, char **argv, int, char **);
int16_t ms_whopid(int argc, char **argv, int, char **);
int16_t ms_cisampid(int argc, char **argv, int, char **);
int16_t ms_clear(int argc, char **argv, int, char **);
int16_t ms_ars(int argc, char **argv, int, char **);
int16_t ms_anula(int argc, char **argv, int, char **);
int16_t ms_read(int argc, char **argv, int, char **);
int16_t ms_lee_cortado(int argc, char **argv, int, char **);
int16_t ms_write(int argc, char **argv, int, char **);
int16_t ms_delete(int argc, char **argv, int, char **);
int16_t ms_test(int argc, char **argv, int, char **);
int16_t ms_purge(int argc, char **argv, int, char **);
int16_t ms_sign_off(int argc, char **argv, int, char **);
int16_t ms_alarma_init(int argc, char **argv, int, char **);
int16_t ms_alarma_test(int argc, char **argv, int, char **);
int16_t ms_alarma(int argc, char **argv, int, char **);
int16_t ms_alarma_close(int argc, char **argv, int, char **);
}
