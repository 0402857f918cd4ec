// Inside of CHEQSRV, the cheque-reader server: the reader configuration
// record, the driver's nine entry points bound by name, the reader state
// shared with the background read, and the handlers and unpackers that
// the tests, fuzzers and the server call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "veq/kernel/clock.h"
#include "veq/kernel/module.h"
#include "veq/kernel/sem.h"
#include "veq/upf.h"

namespace cqs {

// The driver's entry points as the server calls them.
using ocr_open_fn = uint16_t (*)(uint16_t *handle, const void *config);
using ocr_read_fn = uint16_t (*)(uint16_t handle, char *data, uint16_t *length, uint16_t kind, char pocket);
using ocr_endosa_fn = uint16_t (*)(uint16_t handle, uint16_t back_out, char pocket);
using ocr_eject_fn = uint16_t (*)(uint16_t handle, char pocket);
using ocr_handle_fn = uint16_t (*)(uint16_t handle);
using ocr_error_fn = uint16_t (*)(char *text, uint16_t size);

struct driver {
  ocr_open_fn open = nullptr;
  ocr_read_fn read = nullptr;
  ocr_endosa_fn endosa = nullptr;
  ocr_eject_fn eject = nullptr;
  ocr_handle_fn back = nullptr, status = nullptr, reset = nullptr, close = nullptr;
  ocr_error_fn error = nullptr;
};

// The 32-byte configuration record, written field by field (little-endian).
inline constexpr std::size_t kRecordSize = 32;
using record = std::array<unsigned char, kRecordSize>;
record default_record();
void set_text(record &r, int offset, int width, const std::string &text);
void set_u16(record &r, int offset, unsigned value);

// The read buffer: what the driver may fill.
inline constexpr std::size_t kReadMax = 256;

struct state {
  veq::kernel::module module;
  driver drv;
  bool bound = false;
  record defaults = default_record();
  record working = default_record();
  uint16_t handle = 0;
  int kind = 1;          // 1 MICR, 2 OCR, 3 bar code
  int read_class = 1;    // 2 bar code, 1 otherwise
  char pocket = 'N';
  std::array<char, kReadMax> buffer{};
  uint16_t length = 0;
  std::atomic<int> last_status{0};
  std::atomic<bool> abort{false}, superseded{false};
  std::atomic<bool> running{false};  // the background read's thread id is set
  veq::kernel::thread thread;
  veq::kernel::event_sem done;
  int32_t client = 0;
};
state &st();

// Waits of the server (8, 20 and 50 seconds) run on this clock.
void set_clock(veq::kernel::clock *c);
veq::kernel::clock &clk();
// The client's process id (veq_gpid unless a test sets another source).
void set_client_source(int32_t (*fn)());

// Start options and binding; the state of a new process.
int start(int argc, char **argv);
void stop();
void reset();
// -o and -p texts into the default record: true when taken.
bool option_o(const std::string &text, record &r);
bool option_p(const std::string &text, record &r);

// The driver code mapped (below 0 or above 23: 22; 736 on a bar-code read:
// 604), logged, kept as the last status.
int pr_error(int code, const char *function);
int pr_read();
// Unpackers of the read buffer: 0 and items, 604 no data, 12 OCR.
int micr_unpack(const char *data, std::size_t length);
int bcr_unpack(const char *data, std::size_t length);
int unpack_last();

int16_t cheqsrv_init(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_open(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_close(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_read(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_status(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_abort(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_release(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_print(int argc, char **argv, int pargc, char **pargv);
int16_t cheqsrv_reset(int argc, char **argv, int pargc, char **pargv);

}  // namespace cqs
