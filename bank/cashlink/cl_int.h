// Inside CASHLINK: the link state of the process and the link layer's parts
// (unit classifier, unit receiver, trace text) that the exchange uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <climits>
#include <string>

#include "veq/api.h"
#include "veq/cashlink.h"
#include "veq/kernel/clock.h"

namespace cashlink {

// Control characters of the link.
enum : uint8_t {
  STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
  DLE = 0x10, NAK = 0x15, ETB = 0x17,
};

// The serial functions the link calls (SERPORT's ordinals 1 to 5).
struct cl_serial {
  int16_t (*open)(int16_t, uint16_t, char, int16_t, int16_t) = nullptr;
  int16_t (*close)(int16_t) = nullptr;
  int32_t (*send)(int16_t, const void *, uint16_t, uint32_t) = nullptr;
  int16_t (*receive)(int16_t, void *, uint16_t *, uint32_t) = nullptr;
  int16_t (*name_file)(int16_t, const char *) = nullptr;
};

// Link state, process-global for the life of the process; one exchange
// at a time, no locks.
struct cl_link_state {
  char ack = '1';         // acknowledgement character
  char expected = 0;      // reply letter of the command in BufferSend
  int16_t port = 1;       // serial port of the configuration
  bool trace = false;     // Trace setting: units go to CX80.TRC
  cl_serial serial;
  veq::kernel::clock *clk = nullptr;  // the pause after a line-bid collision
};
cl_link_state &cl_link();

// Size of a unit: a unit that reaches it without completing is dropped.
inline constexpr std::size_t cl_unit_max = 256;
// Bytes of one serial read that count towards a unit.
inline constexpr std::size_t cl_read_keep = 84;

// What a buffer holds: ETX, ETB, ENQ, EOT, NAK or DLE when it ends a unit of
// that kind, cl_incomplete while more must come.
inline constexpr int cl_incomplete = -1;
int cl_classify(const uint8_t *b, std::size_t n);

// One unit from the port, waiting up to `timeout` seconds for each read.
enum class cl_got { unit, timeout, failed, garbled };
struct cl_unit {
  uint8_t b[cl_unit_max + 1] = {};  // zero-terminated for the trace
  std::size_t n = 0;
  int kind = cl_incomplete;
};
cl_got cl_receive_unit(uint32_t timeout, cl_unit &u);

// The trace text of one unit: title, then the unit up to its first zero
// byte, with the key code of commands O and I hidden.
std::string cl_trace_text(const char *title, const char *data);

// ---- bytes of the interface records (little-endian) -----------------------
inline int16_t cl_get16(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline int32_t cl_get32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void cl_put16(uint8_t *p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void cl_put32(uint8_t *p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// value x count, and sums of amounts, in 32 bits held at the limits of the
// range: a count of mixed-value notes times the marker value does not fit.
inline int32_t cl_clamp32(int64_t v) {
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}
inline int32_t cl_worth(int64_t value, int64_t count) { return cl_clamp32(value * count); }
inline int32_t cl_add32(int32_t a, int64_t b) { return cl_clamp32(a + b); }

// A note record: value, count, currency (3 letters).
struct cl_note {
  int32_t value = 0;
  int16_t count = 0;
  char cur[6] = {};
};
cl_note cl_note_get(const void *array, int i);
void cl_note_put(void *array, int i, const cl_note &n);

// A position of the module's cash data (command G).
struct cl_cash {
  char code[5] = {};
  int16_t count = 0, cap = 0;
  char flag = 0, cas = 0;
};
void cl_cash_put(void *array, int i, const cl_cash &c);
cl_cash cl_cash_get(const void *array, int i);

// A cassette record.
struct cl_cassette {
  char code[7] = {};
  int16_t count = 0, cap = 0;
  char flag = 0, letter = 0;
  int32_t value = 0;
};
void cl_cassette_put(void *array, int i, const cl_cassette &c);

// A configuration entry (command R with a page).
struct cl_cfg {
  char code[9] = {};
  int32_t n1 = 0, n2 = 0;
  char status = 0;
  char flags[8] = {};
  int32_t value = 0;
};
void cl_cfg_put(void *array, int i, const cl_cfg &c);
cl_cfg cl_cfg_get(const void *array, int i);

// The value of a value letter (0 for none); 9999999 for the marker '*'.
inline constexpr int32_t cl_marker_value = 9999999;
int32_t cl_letter_value(char letter);
// The value of a denomination code (from its third character).
inline int32_t cl_code_value(const char *code) { return code && code[0] && code[1] ? cl_letter_value(code[2]) : 0; }

// ---- configuration (CX80CONF.INI) -----------------------------------------
struct cl_conf {
  int16_t port = 1;
  int32_t speed = 9600;
  int16_t bits = 8;
  char parity = 'N';
  int16_t stop = 1;
  char side = 'O';
  std::string key;
  std::string totals, values;
  bool trace = false;
  int16_t algorithm = 0;
  bool simulad = false;
  std::string currency;  // at most 3 characters
};
// Reads the configuration from `path`: 0, 51 when it cannot be opened, 52
// for a key code of 7 or more characters.
int cl_conf_read(const char *path, cl_conf &out);
// Reads the configuration from the text of a file (the fuzz target's entry).
int cl_conf_parse(const char *text, std::size_t n, cl_conf &out);

// ---- driver state (process-global, no locks) -------------------------------
struct cl_pend {  // a pending-deposit or recycling record
  char code[7] = {};
  int16_t count = 0;
  int32_t amount = 0;
};
struct cl_state {
  bool ever_connected = false;  // the first connect of the process was made
  bool connected = false;
  char state = 'C';
  std::string key;  // of the open
  char side = 'O';  // current side
  cl_conf conf;
  int seq = 0;
  int16_t alarm = 0;
  bool opened_once = false;  // the first-open information was gathered
  int last_device = 0;       // the last device error
  // Deposit tables.
  cl_pend pending[8];
  cl_note last[24];
  bool last_past[24] = {};
  cl_pend recyc[8];
  cl_note overflow[24];
  cl_note counted[24];
  veq::kernel::clock *clk = nullptr;  // the waits of the driver (totals, unloads)
};
cl_state &cl_st();
veq::kernel::clock &cl_clock();
// Copies the state into the exported records CX80 and Serial.
void cl_publish();
// Binds SERPORT's ordinals when the link has no serial functions yet:
// true when bound.
bool cl_bind_serial();

// ---- command layer ---------------------------------------------------------
// The field tokeniser over a copy of a reply (1,024 bytes).
class cl_tok {
 public:
  void set(const char *text, std::size_t n);
  // The next field up to ',' (the rest at the end; "" when none is left).
  std::string next();
  long number();  // the next field as a decimal number (0 when none)
  char first();   // the first character of the next field (0 when empty)
  bool at_end() const { return pos_ >= len_; }
  std::size_t offset() const { return pos_; }

 private:
  char buf_[1025] = {};
  std::size_t len_ = 0, pos_ = 0;
};
// The reply header of a block or assembled reply (STX at offset 0): sets
// CX80Error, CX80Side, CX80Response; the reply letter ('J' replies give
// their real letter). 0 when there is no letter.
char cl_parse_header(const uint8_t *b, std::size_t n);
// Builds "<letter>,<seq>,<fields>" (no sequence number for X and Y) in
// BufferSend and runs the exchange: 0, or 1 when the link failed.
int cl_command(char letter, const std::string &fields, int32_t timeout, bool seq = true);
// The data fields of the last reply in the tokeniser.
cl_tok &cl_reply();
// GetErrorFlag's evaluation of CX80Error: 0, 1 or 5.
int cl_result();
// The device's text of a result code ("" for none).
const char *cl_device_text(int code);
// Model query (T,0,1): the model name; sets CMTYPE. 1 on link failure.
int cl_query_model(std::string &model);
int cl_send_date();
// Unit status (command E) into 9 or 11 unit records; `nums` the status
// numbers of units 0 to 7 (-1 when none). 1 when the exchange failed.
int cl_module_status(uint8_t *units, int nums[8]);
// Cash data (command G): 0, 1 or 5.
int cl_cash_data(cl_cash (&out)[24]);
// Configured codes per position (command R): 0, 1 or 5.
int cl_codes(std::string (&codes)[24]);
// Configuration pages (command R '0' and '1'): 0, 1 or 5.
int cl_config(cl_cfg (&out)[24]);

// ---- values file and currencies -------------------------------------------
bool cl_currency_valid(const char *code);
// The currency of a denomination code (the configured one when no table
// entry matches its first two characters).
std::string cl_code_currency(const char *code);
std::string cl_values_name();
// Makes sure the values file exists: 70, 71, 74.
int cl_values_ensure();
// A field of the current currency's record: 70, 4, 72, 73, 75. Arrays of 8.
int cl_values_read(int kind, const char *currency, int16_t out[8], int32_t *number = nullptr);

// ---- totals ------------------------------------------------------------------
bool cl_totals_read();
bool cl_totals_write();
// Builds the account from the cassette status and writes it.
bool cl_totals_build(const uint8_t *cassettes8);
enum class cl_book { dispense, unload, unload_mixed, deposit, load, cancel_deposit, cancel_load, reverse, return_load };
// Books the records (reading and writing the file): false when the file
// could not be read or written (the caller's 53).
bool cl_totals_book(cl_book kind, const cl_note *notes, int n);
// Balances against the cash data: 0, 53, 55, or the failure of G.
int cl_totals_balance(bool close_account, uint8_t *copy_out);
// Reads a deposit reply into the tables and the caller's outputs.
void cl_deposit_reply(int16_t *total, int16_t *stuck, int16_t *unrec, cl_note (&notes)[24], bool count_only);

// ---- note mix ----------------------------------------------------------------
// Computes the mix for `amount` on a 24-record result list: the result of
// reading the cash data (0 or the failure of G), total set.
int cl_mix(int algorithm, int32_t amount, const uint8_t *priorities, int32_t &total, cl_note (&result)[24]);

}  // namespace cashlink

