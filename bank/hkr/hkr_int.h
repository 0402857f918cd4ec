// HKR, the host-link server: its state, the session library's entry table,
// the trace points and the helpers its services share.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "veq/kernel/clock.h"
#include "veq/kernel/module.h"
#include "veq/kernel/sem.h"
#include "veq/kernel/shm.h"
#include "veq/sc.h"
#include "veq/trace32.h"
#include "veq/ups.h"

namespace hkr {

// Answer codes of the services.
enum : int16_t {
  ok = 0,
  er_param = 98,
  er_noconf = 99,
  er_timeout = 100,
  er_fail = 101,
  er_notready = 102,
  er_state = 103,
  er_nosession = 110,
  er_cancel = 120,
  er_nodata = 121,
  er_refused = 140,
  er_config = 400,
};

using handler = int16_t (*)(int argc, char **argv, int pargc, char **pargv);
struct service {
  const char *alias;
  const char *name;
  handler fn;
};
extern const service services[];

// The bound entry points; each starts on a stub that answers -1.
struct sc_table {
  SC_SESS_INIT_FN sess_init;
  SC_OPEN_FN open;
  SC_CLOSE_FN close;
  SC_CONTROL_FN control;
  SC_SET_FN set;
  SC_SEND_FN send;
  SC_RECEIVE_FN receive;
  SC_ASC2EB_FN asc2eb;
  SC_EB2ASC_FN eb2asc;
  SC_ERR_MESS_FN err_mess;
};

struct config {
  int32_t timer_alloc = 30;
  int32_t timer_rec = 30;
  int32_t timer_send = 30;
  std::string luname;    // up to 80
  std::string hostname;  // up to 160
};

// One entry of the receive queue: a segment (kind 1) or an error (kind 2).
struct q_entry {
  int kind = 1;
  int segm_no = 0;
  uint32_t rh = 0;
  std::vector<unsigned char> data;
  int16_t answer = 0;
  uint16_t primary = 0;
  uint32_t secondary = 0;
};

struct server {
  std::string program;   // argv[0] of the start, base name
  uint32_t sd = 0;        // session descriptor
  bool configured = false;
  config cfg;
  std::string err_id;
  bool err_id_set = false;
  std::string conf_file;
  bool has_conf = false;
  std::string tmpdir;
  std::string lname;      // -l name (or -L name)
  int verbose = 0;
  int32_t private_level = 0;
  int *level = &private_level;
  std::string reply = "retd";
  int start_argc = 0;
  char **start_argv = nullptr;
  veq::kernel::lifetime_lock numbered;
  veq::kernel::module lib;
  sc_table sc{};
  // error file
  std::string errfile;
  int err_count = 1;
  long err_limit = 20480;
  veq::kernel::mutex_sem err_mutex;
  bool err_mutex_ok = false;
  // control trace switch
  int trace_switch = 5;
  // send buffer
  std::vector<unsigned char> sndbuf;
  // receive
  std::vector<unsigned char> rcvbuf;
  std::string rcvtext;
  int rcv_size = 0;
  bool rcv_convert = false;
  bool rcv_rtr = false;
  bool rcv_async = false;
  int32_t rcv_timeout = -1;
  int segm_no = 0;
  std::atomic<pid_t> thread_id{0};
  std::unique_ptr<veq::kernel::thread> thread;
  std::mutex q_acc;                      // SemQAcc
  std::deque<std::unique_ptr<q_entry>> queue;
  veq::kernel::event_sem q_add;          // SemQAdd: posted by the thread after an addition
  veq::kernel::clock *clk = &veq::kernel::system_clock();
};

server &S();
void reset_state();

// --- trace ------------------------------------------------------------------
#define HKR_TP(threshold, source, ...) TRC_POINT(::hkr::S().level, threshold, source, __VA_ARGS__)

// A host or partner text as it may be written: the value of every
// PASSWD= item becomes "********".
std::string mask_secret(const std::string &text);

// --- parameters and reply ------------------------------------------------------
char *upf_get_buffer(int index);
char *upf_get_string(int index);
// 0 and the value; otherwise out empty and veq_unpack's code.
int upf_unpack_item(const char *buffer, const char *name, std::string &out);
int upf_pack_item(const char *value, const char *name);
int upf_pack_fmt(const char *name, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Decimal number of an item: true and the value when the item is there and
// is a number in range.
bool item_number(const char *buffer, const char *name, long &out);

// --- session library -------------------------------------------------------------
void sc_stubs();
void sc_load(const std::string &module);

// --- error file -------------------------------------------------------------------
void err_prepare();
void err_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
void comm_error(uint16_t primary, uint32_t secondary, const char *format, ...) __attribute__((format(printf, 3, 4)));
void pack_failed(uint16_t primary, uint32_t secondary);
// "%d,%ld" of -E: files kept (at most 99) and the size limit (kb, at
// least 20,480 bytes); false when the text is not two numbers.
bool parse_E(const char *text, int &count, long &limit);
// The head line of an error record for the identification and time.
std::string err_head(const std::string &id, long when);

// --- services -------------------------------------------------------------------------
int16_t svc_ups_init(int argc, char **argv, int pargc, char **pargv);
int16_t svc_init(int argc, char **argv, int pargc, char **pargv);
int16_t svc_allocate(int argc, char **argv, int pargc, char **pargv);
int16_t svc_send(int argc, char **argv, int pargc, char **pargv);
int16_t svc_receive(int argc, char **argv, int pargc, char **pargv);
int16_t svc_deallocate(int argc, char **argv, int pargc, char **pargv);
int16_t svc_control(int argc, char **argv, int pargc, char **pargv);
int16_t svc_set(int argc, char **argv, int pargc, char **pargv);
int16_t svc_verbose(int argc, char **argv, int pargc, char **pargv);
int16_t svc_close(int argc, char **argv, int pargc, char **pargv);

// Server callbacks.
void on_init(int argc, char **argv);
int16_t on_func(int argc, char **argv, int pargc, char **pargv);
void on_close(UPS_CLNT *client);

// --- send and receive codecs ----------------------------------------------------------
// Decodes an escaped segment in place over its first `length` bytes
// (0x1F 0x1F -> 0x1F, 0x1F 0xFF -> 0x00); a 0x1F before any other byte
// stays as data and is reported through `bad` (remaining length, output
// position). The decoded length.
std::size_t send_decode(unsigned char *data, std::size_t length,
                        void (*bad)(std::size_t remaining, std::size_t position) = nullptr);
// Escapes received bytes (0x00 -> 0x1F 0xFF, 0x1F -> 0x1F 0x1F); sets
// had_zero when a 0x00 byte was there.
std::string receive_escape(const unsigned char *data, std::size_t length, bool &had_zero);
// Answer codes of the session library's primary codes.
int16_t send_answer(uint16_t primary, uint32_t secondary);
int16_t receive_answer(uint16_t primary, uint32_t secondary, bool &clear_rtr);
int16_t open_answer(uint16_t primary, uint32_t secondary);
// Send-buffer size for a segment length.
std::size_t send_buffer_size(std::size_t length);

// The system's form of a path ("c:\tmp\x" -> the mapped folder).
std::string map_path(const std::string &path);

}  // namespace hkr
