// TELCTI inside: the shared segment, the per-process state, the trace log
// and the internal operations the modules call of each other.
//
// The shared segment is the kernel's shared segment of the module "TELCTI":
// one instance of the fields below for every process that has the library
// loaded, mapped at a different address in each, so it holds values and
// offsets only. Every process of the user runs the same build of the
// library, so the fields are laid out as this struct (fixed-size types,
// size checked below). The pending-request list is a block of the segment
// changed under the mailbox mutex; the other fields are read and written
// under the segment's mutex (seg_guard). The trace level alone is read
// without the lock before each trace line.
#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "veq/upf_cp850.h"

namespace telcti {

// Texts of the logs and packets are Spanish in the workstation's code page
// 850: TC_T turns a UTF-8 literal into it when compiling.
#define TC_T(s) UPF_T(s)

inline constexpr std::size_t max_pending = 1024;  // identifiers in the list
inline constexpr std::size_t packet_max = 4091;   // characters of a packet
inline constexpr uint32_t wm_signal9 = 4214;      // window message of a packet

// The pending-request list: identifiers in the order of their appending.
struct pending_list {
  uint32_t count;
  uint32_t id[max_pending];
};

struct segment {
  uint32_t ready;       // the first values are set
  int32_t attached;     // processes that have the library loaded
  int32_t verbose;      // trace level of every process
  uint32_t socket;      // handle of the listener's connection; 0 none
  uint32_t last_invoke; // invoke identifier of the last request sent
  char last_error[1024];
  uint32_t listener_pid;
  uint64_t listener_start;  // start time of the listener (tells pids apart)
  uint32_t runtime_pid;
  uint64_t runtime_start;
  char call_id[16];          // IdCall of the call in progress; "0" none
  uint32_t transfers;        // emitted-transfer events handled
  char line_state[8];        // "ON" / "OFF"
  char logon_state[8];       // "ON" / "OFF"
  char last_event_call[16];  // IdCall of the last event handled
  int32_t last_event_kind;
  pending_list pending;
};
static_assert(std::is_standard_layout_v<segment> && std::is_trivially_copyable_v<segment>);

// --- the segment (tc_esta) ----------------------------------------------------

// This process's view of the segment; null when the attach failed.
segment *seg();
// Holds the segment's mutex for a scope (at most 10,000 ms; the scope goes
// on unlocked when the wait fails).
class seg_guard {
 public:
  seg_guard();
  ~seg_guard();
  seg_guard(const seg_guard &) = delete;
  seg_guard &operator=(const seg_guard &) = delete;

 private:
  bool held_;
};

// Copies text into a fixed field, cut to the field's size less its NUL.
template <std::size_t N>
void put_field(char (&field)[N], std::string_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  for (std::size_t i = n; i < N; ++i) field[i] = '\0';
}
template <std::size_t N>
std::string get_field(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field, n);
}

// Fields read and written under the segment's mutex.
std::string shared_text(char *field, std::size_t size);
std::string last_error();
void set_last_error(std::string_view text);
std::string call_id();
uint32_t shared_socket();

// Process role: "VEQ", "ESCUCHA_MW" or empty.
const std::string &role();
void set_role(const char *name);

// Drops the processes that ended without their detach from the segment and
// does what their detach would have done: a listener's ending is posted
// (CAIDA_CONEXION, REINICIAR_PROCESO) and its PID cleared, the runtime PID
// cleared.
void sweep_ended();

// Start time of a process (0 when it is gone).
uint64_t start_time_of(pid_t pid);

// --- trace log (tc_esta) -------------------------------------------------------

int trace_level();
// One trace line at `level`: prefix, text, newline, flushed.
void trace(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void vtrace(int level, const char *fmt, std::va_list ap);
// Entry and exit lines of an operation (level 4), with the depth.
class func_trace {
 public:
  explicit func_trace(const char *name);
  ~func_trace();
  func_trace(const func_trace &) = delete;
  func_trace &operator=(const func_trace &) = delete;

 private:
  const char *name_;
  bool counted_;
};
// Restarts the trace depth at 1 (SetVerbose).
void reset_depth();
// The text with what stands between <pwd> and </pwd> shown as "********".
std::string mask_password(std::string_view frame);
// The path of this process's log file (empty when it could not be made).
const std::string &log_path();
// The end of a detach: closes the log (its number is free again) and
// leaves the segment.
void close_log();
void leave_segment();

// --- mailbox (tc_buzo) -----------------------------------------------------------

// Creates (VEQInit) or opens (REXXInit) the mailbox's two semaphores; the
// OS/2 code, or 0. `which` gets 1 when the mutex failed, 2 the event.
uint32_t mailbox_create_sems(int &which);
uint32_t mailbox_open_sems(int &first_code, int &second_code);
bool mailbox_sems_open();
// Takes / releases the mailbox mutex (at most 10,000 ms); false when it was
// not taken (the caller goes on regardless).
bool mailbox_lock(const char *who);
void mailbox_unlock();
// VEQInit's steps on the block: make it (or reach it), write the window.
uint32_t mailbox_make(uint32_t window);
void close_mailbox_handles();

uint32_t send_signal(uint32_t window, uint32_t message, uint32_t param, const std::string &text);
uint32_t read_hwnd();
// Pads the header to 20 characters and appends the data, cut to a packet.
std::string make_packet(std::string_view header, std::string_view data);
uint32_t send_line_state(const char *header);
uint32_t send_restart();
uint32_t send_event(const char *header, const std::string &data);
uint32_t send_internal_error(const std::string &text);
uint32_t send_fault(const std::string &frame);

// --- frames (tc_tram) -------------------------------------------------------------

// Text between the first `start` and the first `end` after it; false when
// either is missing.
bool first_between(std::string_view text, std::string_view start, std::string_view end,
                   std::string &out);
std::string format_conexion(const char *version, const char *server, const char *workstation,
                            const char *server_version);
std::string format_logon(const char *invoke, const char *agent, const char *password,
                         const char *resource, const char *workstation);
std::string format_logoff(const char *invoke);
std::string format_set_info(const char *invoke, const char *call, const char *info,
                            const char *document);
std::string format_aceptar_llamada(const char *invoke, const char *call);
std::string format_colgar_llamada(const char *invoke, const char *call);
std::string format_desconexion();
// Runs TCPSend.CMD / TCPDisc.CMD; 0 or the interpreter's start code.
long tcp_send(uint32_t socket, const std::string &frame);
long tcp_disconnect(uint32_t socket);
// Runs a procedure of the REXX folder as a subroutine; the start code, and
// the result text in `result`.
long run_procedure(const char *file, const std::string *args, int argc, std::string &result);
// The folder of the REXX procedures: VEQ_REXXPATH, else $VEQROOT/rexx.
std::string rexx_dir();

// --- dispatch (tc_proc) -----------------------------------------------------------

// Handles the frames of one received text; true when an end-of-stream
// frame was among them.
bool process_text(std::string_view text);
int query_trama(std::string_view tag);
int query_respuesta(std::string_view frame);
int query_evento(std::string_view frame);
// A digit field: the text read as a number, zero-padded to `width` and cut
// to its last `width` characters.
std::string digits(std::string_view text, int width);

// --- pending requests (tc_list) -----------------------------------------------

int lista_crear(pending_list &l);
int lista_anadir(pending_list &l, uint32_t id);
int lista_eliminar(pending_list &l, uint32_t id);
int lista_imprime(pending_list &l);
int lista_cuantos(pending_list &l);

// --- runtime side (tc_veq) --------------------------------------------------------

// The detach of this process (idempotent); run by the library's destructor.
void detach();
int matar_paleta();

}  // namespace telcti
