// Inside of the bank server framework: the per-process state of the
// framework and of the host-message engine, and helpers shared by modules.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veq/kernel/shm.h"
#include "veq/upf.h"
#include "veq/upf_trn.h"

namespace veq::upf {

// The framework (one per process; the server runtime serves one request at
// a time, so nothing here is locked).
struct framework {
  int start_level = 0;
  bool trace_requests = false;       // option x
  std::string trace_functions;       // option y
  std::string logfile;               // option l or L
  std::string log_file;              // path of the log
  int log_index = 0;                 // 1..9 for a numbered log
  bool log_open = false;
  std::string reply_buffer = "retd";
  bool init_failed = false;
  long pid = 0;
  long client_id = 0;
  std::time_t start = 0;
  veq::kernel::lifetime_lock log_lock;  // held while the process lives
  // The request in hand (upf_get_string and upf_get_buffer read it).
  int argc = 0;
  char **argv = nullptr;
};
framework &fw();

// The index of a numbered log "<name7><n>.log": the first n of 1..8 whose
// lock no running process holds, the lock then held in `lock` for the
// process's life; 9 when all eight are held.
int numbered_log(const std::string &name7, veq::kernel::lifetime_lock &lock);

// A new request: the count of what its reply holds starts again.
void reply_start();
// Writes a formatted line to the log without a level check.
void log_write(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Packs text as item "mensaje" into "retd" and logs "<step>: <text>\n" at
// level 1: the report of every failure of the engine's services.
void report(const char *step, const std::string &text);
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Value of a text item of a TLV image: 0, 90 no image, 95 missing.
int image_item(const char *image, const char *name, std::string &out);
bool is_image(const char *p);

// The text items of a TLV image by name (the first item of a name), read
// once for the many lookups of a service.
class image_index {
 public:
  explicit image_index(const char *image);
  // As image_item.
  int find(const std::string &name, std::string &out) const;

 private:
  bool image_;
  std::unordered_map<std::string, std::string> items_;
};

// Reads one line of at most max characters (a longer line comes in
// pieces): 1 a line (its newline removed; cut at a NUL byte), 0 end of
// file, -1 a read error.
int read_line(std::FILE *f, std::string &line, std::size_t max = 254);
// Trailing blanks off (a newline is already gone).
void cut_trailing_blanks(std::string &s);
// A blank or a tab; the text without them at both ends (with line ends
// too when asked: text read whole rather than line by line).
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
std::string trim_blanks(const std::string &s, bool line_ends = false);
bool ieq(const std::string &a, const std::string &b);
// A path of the system's form ('\' or '/', drive letters, names matched
// without regard to case when missing) as a Linux path; the path itself
// when it cannot be mapped.
std::string map_path(const std::string &path);
// Opens a file of the system's path form for reading (binary); null on
// failure with errno set, and for anything but a regular file of at most
// kReadMax bytes or a folder (a FIFO is not waited on, a device never read).
inline constexpr long kReadMax = 64L << 20;
std::FILE *open_read(const char *path);

// The engine: pool, reader state, value list, trace and the kept reply.
struct reader_state {
  int estado = 1;              // 1..10, see trn_read.cpp
  Transaccion *t = nullptr;    // the transaction being read
  bool tipo_abierto = false;   // a TIPO waits for its PARA TIPO / FINTIPO
  bool para_visto = false;     // at least one PARA TIPO since the TIPO
  Bloque *cabeza = nullptr;    // the open branch head
  int profundidad = 0;         // branch depth for new blocks
  bool presupuesto = false;    // the length budget of a REPITE is checked
  long suma = 0;               // field lengths so far in that block
};

struct engine {
  std::vector<std::unique_ptr<Transaccion>> pool;  // load order
  int definiciones = 0;   // pool size; 0 single-file mode
  int posiciones = 0;     // header size of multi-segment replies
  std::string directorio;
  veq::kernel::clock *clk = nullptr;
  reader_state lector;
  // Values processed by the engines (newest last) and the trace.
  std::vector<std::pair<std::string, std::string>> valores;
  std::string trace;
  bool trace_full = false;
  // The joined reply of desformatea, its application segments and the
  // next segment to read (0: nothing kept).
  bool kept = false;
  std::string mensajon;
  std::vector<std::size_t> segmentos;
  std::size_t siguiente = 0;
  std::string transaccion;
  std::string cabecera;
};
engine &eng();

// Starts the reader on a new file.
void reset_reader();
// The value list: newest value of a name, or null.
const std::string *valor(const std::string &name);
// Item name of a field in iteration j of a block.
std::string item_name(const Campo &f, const Bloque &b, int j, bool brackets);
// Dump of the definitions at level 2.
void dump_definitions();
// Load time "now" in seconds.
int64_t now_seconds();

// The shared service modules as at the start of a process (upf_svc_reset).
void ctab_reset();
void dicc_reset();
void cbuf_reset();
void agenda_reset();
void journal_reset();

}  // namespace veq::upf
