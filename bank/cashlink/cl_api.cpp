// The driver interface: process state, connection and session, the
// interface records, the information exports and the ordinal table.
//
// The state is process-global without locks (one caller at a time). The
// exported records CX80 and Serial are copies of it, laid out as
// veq/cashlink.h says, refreshed whenever the state changes.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "cl_int.h"
#include "veq/kernel/module.h"
#include "veq/osd.h"

namespace k = veq::kernel;

extern "C" {
uint8_t CX80[CL_CX80_SIZE] = {'C'};
uint8_t Serial[CL_SER_SIZE] = {};
char caFile[256] = {};
}

namespace cashlink {

namespace {

struct serport_lib {
  k::module lib;
  bool bound = false;
};
serport_lib &serport() {
  static serport_lib s;
  return s;
}

void put_name(uint8_t *at, std::size_t room, const std::string &s) {
  std::memset(at, 0, room);
  std::memcpy(at, s.data(), std::min(s.size(), room - 1));
}

}  // namespace

cl_state &cl_st() {
  static cl_state s;
  return s;
}

k::clock &cl_clock() { return cl_st().clk ? *cl_st().clk : k::system_clock(); }

void cl_publish() {
  const cl_state &st = cl_st();
  std::memset(CX80, 0, sizeof CX80);
  CX80[CL_CX80_STATE] = static_cast<uint8_t>(st.state);
  put_name(CX80 + CL_CX80_KEY, 7, st.key.substr(0, 6));
  CX80[CL_CX80_CONF_SIDE] = static_cast<uint8_t>(st.conf.side);
  CX80[CL_CX80_SIDE] = static_cast<uint8_t>(st.side);
  put_name(CX80 + CL_CX80_TOTALS, 256, st.conf.totals);
  CX80[CL_CX80_LETTER] = static_cast<uint8_t>(cl_link().expected);
  CX80[CL_CX80_SIMULAD] = st.conf.simulad;
  put_name(CX80 + CL_CX80_VALUES, 256, st.conf.values);
  put_name(CX80 + CL_CX80_CURRENCY, 4, st.conf.currency);
  std::memset(Serial, 0, sizeof Serial);
  cl_put16(Serial + CL_SER_CONNECTED, st.connected);
  cl_put16(Serial + CL_SER_PORT, st.conf.port);
  cl_put16(Serial + CL_SER_SPEED, st.conf.speed);
  cl_put16(Serial + CL_SER_BITS, st.conf.bits);
  Serial[CL_SER_PARITY] = static_cast<uint8_t>(st.conf.parity);
  cl_put16(Serial + CL_SER_STOP, st.conf.stop);
}

bool cl_bind_serial() {
  cl_serial &s = cl_link().serial;
  if (s.open && s.close && s.send && s.receive && s.name_file) return true;
  serport_lib &sp = serport();
  if (!sp.bound) {
    if (k::module::load("SERPORT", sp.lib) != k::err::ok) return false;
    sp.bound = true;
  }
  s.open = reinterpret_cast<decltype(s.open)>(sp.lib.symbol(uint32_t{1}));
  s.close = reinterpret_cast<decltype(s.close)>(sp.lib.symbol(uint32_t{2}));
  s.send = reinterpret_cast<decltype(s.send)>(sp.lib.symbol(uint32_t{3}));
  s.receive = reinterpret_cast<decltype(s.receive)>(sp.lib.symbol(uint32_t{4}));
  s.name_file = reinterpret_cast<decltype(s.name_file)>(sp.lib.symbol(uint32_t{5}));
  return s.open && s.close && s.send && s.receive && s.name_file;
}

int32_t cl_letter_value(char letter) {
  static const int32_t values[] = {1,    2,    5,     10,    20,    25,     50,     100,   200,
                                   500,  1000, 2000,  5000,  10000, 20000, 50000, 100000, 250};
  if (letter == '*') return cl_marker_value;
  if (letter >= 'A' && letter <= 'R') return values[letter - 'A'];
  return 0;
}

// ---- interface records ---------------------------------------------------

cl_note cl_note_get(const void *array, int i) {
  const uint8_t *p = static_cast<const uint8_t *>(array) + i * CL_NOTE;
  cl_note n;
  n.value = cl_get32(p);
  n.count = cl_get16(p + 4);
  std::memcpy(n.cur, p + 6, 5);
  n.cur[5] = 0;
  return n;
}

void cl_note_put(void *array, int i, const cl_note &n) {
  uint8_t *p = static_cast<uint8_t *>(array) + i * CL_NOTE;
  std::memset(p, 0, CL_NOTE);
  cl_put32(p, n.value);
  cl_put16(p + 4, n.count);
  std::memcpy(p + 6, n.cur, strnlen(n.cur, 5));
}

void cl_cash_put(void *array, int i, const cl_cash &c) {
  uint8_t *p = static_cast<uint8_t *>(array) + i * CL_CASH;
  std::memset(p, 0, CL_CASH);
  std::memcpy(p, c.code, strnlen(c.code, 4));
  cl_put16(p + 6, c.count);
  cl_put16(p + 8, c.cap);
  p[10] = static_cast<uint8_t>(c.flag);
  p[11] = static_cast<uint8_t>(c.cas);
}

cl_cash cl_cash_get(const void *array, int i) {
  const uint8_t *p = static_cast<const uint8_t *>(array) + i * CL_CASH;
  cl_cash c;
  std::memcpy(c.code, p, 4);
  c.count = cl_get16(p + 6);
  c.cap = cl_get16(p + 8);
  c.flag = static_cast<char>(p[10]);
  c.cas = static_cast<char>(p[11]);
  return c;
}

void cl_cassette_put(void *array, int i, const cl_cassette &c) {
  uint8_t *p = static_cast<uint8_t *>(array) + i * CL_CASSETTE;
  std::memset(p, 0, CL_CASSETTE);
  std::memcpy(p, c.code, strnlen(c.code, 5));
  cl_put16(p + 6, c.count);
  cl_put16(p + 8, c.cap);
  p[10] = static_cast<uint8_t>(c.flag);
  p[11] = static_cast<uint8_t>(c.letter);
  cl_put32(p + 12, c.value);
}

void cl_cfg_put(void *array, int i, const cl_cfg &c) {
  uint8_t *p = static_cast<uint8_t *>(array) + i * CL_CONFIG;
  std::memset(p, 0, CL_CONFIG);
  std::memcpy(p, c.code, strnlen(c.code, 7));
  cl_put32(p + 8, c.n1);
  cl_put32(p + 12, c.n2);
  p[16] = static_cast<uint8_t>(c.status);
  std::memcpy(p + 17, c.flags, 8);
  cl_put32(p + 28, c.value);
}

cl_cfg cl_cfg_get(const void *array, int i) {
  const uint8_t *p = static_cast<const uint8_t *>(array) + i * CL_CONFIG;
  cl_cfg c;
  std::memcpy(c.code, p, 7);
  c.n1 = cl_get32(p + 8);
  c.n2 = cl_get32(p + 12);
  c.status = static_cast<char>(p[16]);
  std::memcpy(c.flags, p + 17, 8);
  c.value = cl_get32(p + 28);
  return c;
}

}  // namespace cashlink

using namespace cashlink;

namespace {

bool is_open() { return cl_st().state == 'O' && cl_st().connected; }

bool first_open_skips_date(const char *v) {
  static const char *const list[] = {"0717", "0800", "0810", "0811", "J810", "J811", "0900", "J900", "J800"};
  for (const char *l : list)
    if (std::strncmp(v, l, 4) == 0 && strnlen(v, 5) == 4) return true;
  return false;
}

}  // namespace

extern "C" {

int16_t CX80Connect(const char *file, uint16_t length) {
  cl_state &st = cl_st();
  if (!st.ever_connected) {
    st.ever_connected = true;
    for (cl_pend &p : st.pending) p = cl_pend();
    for (cl_note &n : st.counted) n = cl_note();
    st.state = 'C';
    st.side = 'O';
    st.alarm = 0;
    st.conf.simulad = false;
    st.seq = 0;
  }
  if (st.connected) return 2;
  const std::string name = file ? std::string(file, strnlen(file, length)) : std::string();
  std::memset(caFile, 0, sizeof caFile);
  std::memcpy(caFile, name.data(), std::min(name.size(), sizeof caFile - 1));
  char path[4096];
  const std::string ini = name + ".ini";
  const char *use = osd_path_map(ini.c_str(), path, sizeof path) ? path : ini.c_str();
  cl_conf c;
  if (const int rc = cl_conf_read(use, c); rc != 0) return static_cast<int16_t>(rc);
  st.conf = c;
  cl_link().port = c.port;
  cl_link().trace = c.trace;
  SetCurrency(nullptr);
  cl_publish();
  if (!cl_bind_serial()) return 1;
  cl_serial &s = cl_link().serial;
  s.name_file(c.port, caFile);
  if (s.open(c.port, static_cast<uint16_t>(c.speed), c.parity, c.bits, c.stop) != 0) return 1;
  st.connected = true;
  cl_values_ensure();
  cl_publish();
  return 0;
}

int16_t CX80Disconnect(void) {
  cl_state &st = cl_st();
  if (st.state == 'O' || !st.connected) return 2;
  if (cl_link().serial.close(cl_link().port) != 0) return 1;
  st.connected = false;
  st.conf.side = 'O';
  cl_publish();
  return 0;
}

int16_t CX80Open(const char *key, int32_t use_configured, char side) {
  cl_state &st = cl_st();
  if (!st.connected) return 2;
  st.key = use_configured ? st.conf.key : std::string(key ? key : "", key ? strnlen(key, 6) : 0);
  st.side = st.conf.side != 'O' ? st.conf.side : side;
  std::memset(BufferSend, 0, sizeof BufferSend);
  if (cl_command('O', std::string(1, st.side) + "," + st.key, 5) != 0) return 1;
  const bool ok = CX80Error == 1;
  const int rc = cl_result();
  if (st.last_device == 67) st.last_device = 4;
  if (!ok) return static_cast<int16_t>(rc);
  st.state = 'O';
  cl_publish();
  if (!st.opened_once) {
    st.opened_once = true;
    std::string model;
    cl_query_model(model);
    iSCX70 = !st.conf.simulad && model == "CX70";
    std::memset(VersionCX80, 0, sizeof VersionCX80);
    if (cl_command('V', "2", 10) == 0) {
      cl_reply().next();
      const std::string v = cl_reply().next();
      std::memcpy(VersionCX80, v.data(), std::min<std::size_t>(v.size(), 4));
    }
  }
  if (!first_open_skips_date(VersionCX80)) CX80SetDataCX80();
  if (cl_totals_read()) return 0;
  uint8_t cassettes[8 * CL_CASSETTE];
  if (const int16_t r = CX80GetCassettesStatus(cassettes); r != 0) return r;
  cl_totals_build(cassettes);
  return 0;
}

int16_t CX80Close(void) {
  cl_state &st = cl_st();
  if (!is_open()) return 2;
  st.state = 'C';
  cl_publish();
  if (cl_command('C', std::string(1, st.side), 5) != 0) return 1;
  return static_cast<int16_t>(cl_result());
}

int16_t CX80GetExtendedError(int16_t code, char *text) {
  const char *t = nullptr;
  int16_t rc = code;
  switch (code) {
    case 0: t = "OK"; break;
    case 1: t = "Comm Failed"; break;
    case 2: t = "Sequence Error"; break;
    case 4: t = "Parameter Error"; break;
    case 5: {
      int dev = cl_st().last_device;
      if (dev <= 0 || dev > 99) {
        t = "Internal Error";
      } else {
        int shown = dev;
        if (CMTYPE != 2) shown = dev == 38 ? 48 : dev == 28 ? 49 : dev == 29 ? 50 : dev;
        t = cl_device_text(shown);
      }
      rc = static_cast<int16_t>(5 + dev * 256);
      break;
    }
    case 50: t = "Not CX80"; break;
    case 51: t = "File not found"; break;
    case 52: t = "Incorrect File"; break;
    case 53: t = "Wrong Totals File"; break;
    case 54: t = "Wrong Amount"; break;
    case 55: t = "Diference Error"; break;
    case 56: t = "No Note Value"; break;
    case 57: t = "Limit of Notes"; break;
    case 58: t = "Denomination not present"; break;
    case 59: t = "Cassette not present"; break;
    case 60: t = "Different Value for same Cassette"; break;
    case 61: t = "Wrong Key-Code"; break;
    default: rc = static_cast<int16_t>(cl_st().last_device); break;
  }
  if (text && t) {
    std::strncpy(text, t, 33);
    text[33] = 0;
  }
  return rc;
}

int16_t CX80Release(char *release) {
  if (release) std::memcpy(release, "06.00", 6);
  return 0;
}

int16_t CX80GetSide(char *side) {
  if (side) *side = cl_st().side;
  return 0;
}

}  // extern "C"
