// libscsim.so: a session library of the tests and samples with the ten
// entry points of veq/sc.h, playing a host from a script named by
// SCSIM_SCRIPT and recording every call it gets in the file named by
// SCSIM_LOG (one line a call).
//
// Script lines ('#' starts a comment; codes in hexadecimal):
//   open PRIM SEC            the answer of SC_OPEN (default 0 0)
//   chain [open]             a new answer chain: queued when a sent unit
//                            ends a chain (or at SC_OPEN with "open")
//   unit RH HEXDATA          a unit of the chain: RH the three request-
//   text RH TEXT             header bytes as six hex digits (byte 0 first)
//   fail CALL PRIM SEC [N]   the N-th call of CALL (every call without N)
//                            answers these codes
//   delay CALL MS            each call of CALL waits first
//   diag TEXT                the diagnostic text of SC_CONTROL 3
//   echo RH                  without a chain waiting, a sent unit that ends
//                            a chain is answered by its own bytes
// A receive with nothing queued answers SC_ERR_TIMEOUT at once.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "veq/sc.h"

#define SC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned char kA2E[256] = {0x00,0x01,0x02,0x03,0x37,0x2D,0x2E,0x2F,0x16,0x05,0x25,0x0B,0x0C,0x0D,0x0E,0x0F,0x10,0x11,0x12,0x13,0x3C,0x3D,0x32,0x26,0x18,0x19,0x3F,0x27,0x1C,0x1D,0x1E,0x1F,0x40,0x5A,0x7F,0x7B,0x5B,0x6C,0x50,0x7D,0x4D,0x5D,0x5C,0x4E,0x6B,0x60,0x4B,0x61,0xF0,0xF1,0xF2,0xF3,0xF4,0xF5,0xF6,0xF7,0xF8,0xF9,0x7A,0x5E,0x4C,0x7E,0x6E,0x6F,0x7C,0xC1,0xC2,0xC3,0xC4,0xC5,0xC6,0xC7,0xC8,0xC9,0xD1,0xD2,0xD3,0xD4,0xD5,0xD6,0xD7,0xD8,0xD9,0xE2,0xE3,0xE4,0xE5,0xE6,0xE7,0xE8,0xE9,0xBA,0xE0,0xBB,0xB0,0x6D,0x79,0x81,0x82,0x83,0x84,0x85,0x86,0x87,0x88,0x89,0x91,0x92,0x93,0x94,0x95,0x96,0x97,0x98,0x99,0xA2,0xA3,0xA4,0xA5,0xA6,0xA7,0xA8,0xA9,0xC0,0x4F,0xD0,0xA1,0x07,0x20,0x21,0x22,0x23,0x24,0x15,0x06,0x17,0x28,0x29,0x2A,0x2B,0x2C,0x09,0x0A,0x1B,0x30,0x31,0x1A,0x33,0x34,0x35,0x36,0x08,0x38,0x39,0x3A,0x3B,0x04,0x14,0x3E,0xFF,0x41,0xAA,0x4A,0xB1,0x9F,0xB2,0x6A,0xB5,0xBD,0xB4,0x9A,0x8A,0x5F,0xCA,0xAF,0xBC,0x90,0x8F,0xEA,0xFA,0xBE,0xA0,0xB6,0xB3,0x9D,0xDA,0x9B,0x8B,0xB7,0xB8,0xB9,0xAB,0x64,0x65,0x62,0x66,0x63,0x67,0x9E,0x68,0x74,0x71,0x72,0x73,0x78,0x75,0x76,0x77,0xAC,0x69,0xED,0xEE,0xEB,0xEF,0xEC,0xBF,0x80,0xFD,0xFE,0xFB,0xFC,0xAD,0xAE,0x59,0x44,0x45,0x42,0x46,0x43,0x47,0x9C,0x48,0x54,0x51,0x52,0x53,0x58,0x55,0x56,0x57,0x8C,0x49,0xCD,0xCE,0xCB,0xCF,0xCC,0xE1,0x70,0xDD,0xDE,0xDB,0xDC,0x8D,0x8E,0xDF};

struct unit {
  uint32_t rh = 0;
  std::string data;
};
using chain = std::vector<unit>;

struct failure {
  uint16_t primary;
  uint32_t secondary;
  int nth;  // 0 every call
};

struct sim {
  std::mutex m;
  bool loaded = false;
  uint16_t open_prc = 0;
  uint32_t open_sec = 0;
  std::deque<chain> chains;       // waiting for a sent chain end
  std::vector<chain> at_open;
  std::deque<unit> queue;         // units to receive
  std::multimap<std::string, failure> fails;
  std::map<std::string, int> delays;
  std::map<std::string, int> counts;
  std::string diag;
  bool echo = false;
  uint32_t echo_rh = 0;
  uint16_t chain_pos = SC_CHAIN_ONLY;
  uint32_t next_sd = 1;
  uint32_t open_sd = 0;
};

sim &S() {
  static sim *s = new sim;
  return *s;
}

std::string hex(const void *p, std::size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  const auto *b = static_cast<const unsigned char *>(p);
  for (std::size_t i = 0; i < n; ++i) {
    out += d[b[i] >> 4];
    out += d[b[i] & 15];
  }
  return out;
}

std::string unhex(const std::string &h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoul(h.substr(i, 2), nullptr, 16));
  return out;
}

uint32_t rh_of(const std::string &h) {
  const std::string b = unhex(h);
  uint32_t v = 0;
  for (std::size_t i = 0; i < b.size() && i < 3; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i);
  return v;
}

void load(sim &s) {
  if (s.loaded) return;
  s.loaded = true;
  const char *path = std::getenv("SCSIM_SCRIPT");
  if (!path) return;
  std::ifstream in(path);
  chain *cur = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream ls(line);
    std::string w;
    if (!(ls >> w) || w[0] == '#') continue;
    try {
      if (w == "open") {
        std::string p, q;
        ls >> p >> q;
        s.open_prc = static_cast<uint16_t>(std::stoul(p, nullptr, 16));
        s.open_sec = q.empty() ? 0 : static_cast<uint32_t>(std::stoul(q, nullptr, 16));
      } else if (w == "chain") {
        std::string when;
        ls >> when;
        if (when == "open") {
          s.at_open.emplace_back();
          cur = &s.at_open.back();
        } else {
          s.chains.emplace_back();
          cur = &s.chains.back();
        }
      } else if ((w == "unit" || w == "text") && cur) {
        std::string rh, rest;
        ls >> rh;
        std::getline(ls, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        cur->push_back({rh_of(rh), w == "unit" ? unhex(rest) : rest});
      } else if (w == "fail") {
        std::string call, p, q;
        int nth = 0;
        ls >> call >> p >> q >> nth;
        s.fails.insert({call, {static_cast<uint16_t>(std::stoul(p, nullptr, 16)),
                               static_cast<uint32_t>(std::stoul(q, nullptr, 16)), nth}});
      } else if (w == "delay") {
        std::string call;
        int ms = 0;
        ls >> call >> ms;
        s.delays[call] = ms;
      } else if (w == "echo") {
        std::string rh;
        ls >> rh;
        s.echo = true;
        s.echo_rh = rh_of(rh);
      } else if (w == "diag") {
        std::getline(ls, s.diag);
        if (!s.diag.empty() && s.diag[0] == ' ') s.diag.erase(0, 1);
      }
    } catch (...) {
      // A bad line of the script is left out.
    }
  }
}

void record(const std::string &line) {
  const char *path = std::getenv("SCSIM_LOG");
  if (!path) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string l = line + "\n";
  if (::write(fd, l.data(), l.size()) < 0) {
  }
  ::close(fd);
}

// Counts the call, waits its delay and answers an injected failure: true
// and the codes when one applies.
bool inject(sim &s, const char *call, uint16_t &prc, uint32_t &sec) {
  const int n = ++s.counts[call];
  int delay = 0;
  if (auto d = s.delays.find(call); d != s.delays.end()) delay = d->second;
  bool hit = false;
  auto [a, b] = s.fails.equal_range(call);
  for (auto i = a; i != b; ++i)
    if (i->second.nth == 0 || i->second.nth == n) {
      prc = i->second.primary;
      sec = i->second.secondary;
      hit = true;
      break;
    }
  if (delay > 0) {
    s.m.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    s.m.lock();
  }
  return hit;
}

std::string list_text(void **list) {
  std::string out;
  for (int i = 0; list && list[i] && i < 8; ++i) {
    const char *t = static_cast<const char *>(list[i]);
    if (!*t) break;
    if (i) out += ',';
    out += t;
  }
  return out;
}

}  // namespace

SC_EXPORT uint16_t SC_SESS_INIT(uint32_t *descriptor, int32_t lu_type) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_SESS_INIT type=" + std::to_string(lu_type));
  if (!descriptor) return SC_ERR_SECRC;
  *descriptor = s.next_sd++;
  return 0;
}

SC_EXPORT uint16_t SC_OPEN(uint32_t *descriptor, int32_t lu_type, const char *first, const char *second,
                           int32_t timeout_ms, uint32_t *session_id, uint32_t *secondary) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_OPEN lu=" + std::string(first ? first : "") + " host=" + (second ? second : "") +
         " type=" + std::to_string(lu_type) + " timeout=" + std::to_string(timeout_ms));
  if (!descriptor || !secondary) return SC_ERR_SECRC;
  uint16_t prc = s.open_prc;
  uint32_t sec = s.open_sec;
  inject(s, "SC_OPEN", prc, sec);
  *secondary = sec;
  if (session_id) *session_id = 0x51;
  if (prc != 0) return prc;
  if (*descriptor != 0 && *descriptor == s.open_sd) return SC_ERR_ALREADY_OPEN;
  *descriptor = s.open_sd = s.next_sd++;
  for (const chain &c : s.at_open)
    for (const unit &u : c) s.queue.push_back(u);
  return 0;
}

SC_EXPORT uint16_t SC_CLOSE(uint32_t *descriptor, int32_t mode, uint32_t *secondary) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_CLOSE mode=" + std::to_string(mode));
  if (!descriptor || !secondary) return SC_ERR_SECRC;
  uint16_t prc = 0;
  uint32_t sec = 0;
  inject(s, "SC_CLOSE", prc, sec);
  *secondary = sec;
  if (prc != 0) return prc;
  if (*descriptor == 0 || *descriptor != s.open_sd) return SC_ERR_DESCRIPTOR;
  *descriptor = 0;
  s.open_sd = 0;
  s.queue.clear();
  return 0;
}

SC_EXPORT uint16_t SC_CONTROL(uint32_t descriptor, int32_t command, void **list) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_CONTROL " + std::to_string(command) + " sd=" + std::to_string(descriptor) +
         (command == SC_CTL_VERBOSE || command > 6 ? " " + list_text(list) : std::string()));
  uint16_t prc = 0;
  uint32_t sec = 0;
  if (inject(s, "SC_CONTROL", prc, sec)) return prc;
  if (command == SC_CTL_DIAGNOSTIC) {
    if (list && list[0]) *static_cast<char **>(list[0]) = s.diag.empty() ? nullptr : strdup(s.diag.c_str());
    return 0;
  }
  if (command == SC_CTL_VERBOSE) return 0;
  if (descriptor == 0 || descriptor != s.open_sd) return SC_ERR_DESCRIPTOR;
  if (command > 23) return 1;  // no such command
  return 0;
}

SC_EXPORT uint16_t SC_SET(uint32_t descriptor, int32_t option, void **list) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  std::string v;
  if (option == SC_SET_TIMEOUT && list && list[0]) v = std::to_string(*static_cast<int32_t *>(list[0]));
  else if (option == SC_SET_CHAIN && list && list[0]) {
    char h[8];
    std::snprintf(h, sizeof h, "%04x", *static_cast<uint16_t *>(list[0]));
    v = h;
    s.chain_pos = *static_cast<uint16_t *>(list[0]);
  } else v = list_text(list);
  record("SC_SET " + std::to_string(option) + " sd=" + std::to_string(descriptor) + " " + v);
  uint16_t prc = 0;
  uint32_t sec = 0;
  if (inject(s, "SC_SET", prc, sec)) return prc;
  return 0;
}

SC_EXPORT uint16_t SC_SEND(uint32_t descriptor, int32_t type, void *data, int32_t length, uint32_t *secondary) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_SEND type=" + std::to_string(type) + " len=" + std::to_string(length) + " data=" +
         (data && length > 0 ? hex(data, static_cast<std::size_t>(length)) : std::string()));
  if (!data || !secondary) return SC_ERR_SECRC;
  uint16_t prc = 0;
  uint32_t sec = 0;
  const bool hit = inject(s, "SC_SEND", prc, sec);
  *secondary = sec;
  const uint16_t pos = s.chain_pos;
  s.chain_pos = SC_CHAIN_ONLY;
  if (hit) return prc;
  if (descriptor == 0 || descriptor != s.open_sd) return SC_ERR_DESCRIPTOR;
  if (type == SC_MSG_DATA && (pos == SC_CHAIN_ONLY || pos == SC_CHAIN_LAST) && !s.chains.empty()) {
    for (const unit &u : s.chains.front()) s.queue.push_back(u);
    s.chains.pop_front();
  } else if (type == SC_MSG_DATA && (pos == SC_CHAIN_ONLY || pos == SC_CHAIN_LAST) && s.echo) {
    s.queue.push_back({s.echo_rh, std::string(static_cast<const char *>(data), static_cast<std::size_t>(length))});
  }
  return 0;
}

SC_EXPORT uint16_t SC_RECEIVE(uint32_t descriptor, void *buffer, int32_t *length, int32_t timeout_ms,
                              uint32_t *secondary) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_RECEIVE size=" + std::to_string(length ? *length : -1) + " timeout=" + std::to_string(timeout_ms));
  if (!buffer) return SC_ERR_BUFFER;
  if (!length) return SC_ERR_BUFFERL;
  if (!secondary) return SC_ERR_SECRC;
  uint16_t prc = 0;
  uint32_t sec = 0;
  const bool hit = inject(s, "SC_RECEIVE", prc, sec);
  *secondary = sec;
  if (hit) return prc;
  if (descriptor == 0 || descriptor != s.open_sd) return SC_ERR_DESCRIPTOR;
  if (s.queue.empty()) {
    *length = 0;
    return SC_ERR_TIMEOUT;
  }
  const unit u = s.queue.front();
  s.queue.pop_front();
  const int32_t n = std::min<int32_t>(*length, static_cast<int32_t>(u.data.size()));
  std::memcpy(buffer, u.data.data(), static_cast<std::size_t>(n < 0 ? 0 : n));
  *length = n;
  *secondary = u.rh;
  return 0;
}

SC_EXPORT uint16_t SC_ASC2EB(void *source, void *target, int32_t length, uint32_t *secondary) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_ASC2EB len=" + std::to_string(length));
  if (!source || !target || !secondary) return SC_ERR_SECRC;
  uint16_t prc = 0;
  uint32_t sec = 0;
  const bool hit = inject(s, "SC_ASC2EB", prc, sec);
  *secondary = sec;
  if (hit) return prc;
  auto *in = static_cast<unsigned char *>(source);
  auto *out = static_cast<unsigned char *>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = kA2E[in[i]];
  return 0;
}

SC_EXPORT uint16_t SC_EB2ASC(void *source, void *target, int32_t length, uint32_t *secondary) {
  sim &s = S();
  std::lock_guard<std::mutex> g(s.m);
  load(s);
  record("SC_EB2ASC len=" + std::to_string(length));
  if (!source || !target || !secondary) return SC_ERR_SECRC;
  uint16_t prc = 0;
  uint32_t sec = 0;
  const bool hit = inject(s, "SC_EB2ASC", prc, sec);
  *secondary = sec;
  if (hit) return prc;
  static unsigned char e2a[256];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 256; ++i) e2a[kA2E[i]] = static_cast<unsigned char>(i);
    made = true;
  }
  auto *in = static_cast<unsigned char *>(source);
  auto *out = static_cast<unsigned char *>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = e2a[in[i]];
  return 0;
}

SC_EXPORT void SC_ERR_MESS(uint16_t primary, uint32_t secondary, char *primary_text, char *secondary_text) {
  static const std::map<uint16_t, const char *> names = {
      {SC_ERR_NODATA, "SC_ERR_NODATA"},         {SC_ERR_READY, "SC_ERR_READY"},
      {SC_ERR_NOTREADY, "SC_ERR_NOTREADY"},     {SC_ERR_ENDREQUESTED, "SC_ERR_ENDREQUESTED"},
      {SC_ERR_NEGVTAM, "SC_ERR_NEGVTAM"},       {SC_ERR_NEGIMS, "SC_ERR_NEGIMS"},
      {SC_ERR_CANCEL, "SC_ERR_CANCEL"},         {SC_ERR_EXR, "SC_ERR_EXR"},
      {SC_ERR_LUNAME, "SC_ERR_LUNAME"},         {SC_ERR_HOSTAPP, "SC_ERR_HOSTAPP"},
      {SC_ERR_SECRC, "SC_ERR_SECRC"},           {SC_ERR_OS2, "SC_ERR_OS2"},
      {SC_ERR_TIMEOUT, "SC_ERR_TIMEOUT"},       {SC_ERR_SESSION_CLOSE, "SC_ERR_SESSION_CLOSE"},
      {SC_ERR_SEND_RCV_EXP, "SC_ERR_SEND_RCV_EXP"}, {SC_ERR_SEND_RCV_NORM, "SC_ERR_SEND_RCV_NORM"},
      {SC_ERR_DESCRIPTOR, "SC_ERR_DESCRIPTOR"}, {SC_LUA_STATE_CHECK, "LUA_STATE_CHECK"},
      {SC_LUA_UNSUCCESSFUL, "LUA_UNSUCCESSFUL"}, {SC_LUA_SESSION_FAILURE, "LUA_SESSION_FAILURE"},
  };
  record("SC_ERR_MESS " + hex(&primary, 2) + " " + hex(&secondary, 4));
  if (primary_text) {
    auto n = names.find(primary);
    if (n != names.end()) std::snprintf(primary_text, 40, "%s", n->second);
    else std::snprintf(primary_text, 40, "%04x", primary);
  }
  if (secondary_text) std::snprintf(secondary_text, 40, "%08x", secondary);
}
