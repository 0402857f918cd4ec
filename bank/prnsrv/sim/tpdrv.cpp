// Stand-in for a teller-printer driver library (libapp18.so or
// libtep32.so, built from this file with TPDRV_TE 0 or 1): the call shape of
// the outside library, each request one frame on the serial port that the
// line text names, answered by tpsim (tp_frame.h). Not a deliverable: the
// tests and the README find it through VEQ_LIBPATH.
//
// VEQ_TPDRV_TIMEOUT: the milliseconds to wait for an answer (default 5000);
// no answer, or one cut short, is the driver's receive timeout (group 2,
// reason 2).
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tp_frame.h"
#include "veq/kernel/serial.h"

#ifndef TPDRV_TE
#define TPDRV_TE 0
#endif

namespace {

namespace k = veq::kernel;
using namespace veq::tpdrv;

struct Link {
  std::mutex mu;
  k::serial_port port;
  bool open = false;
};

Link &link() {
  static Link l;
  return l;
}

void putStatus(void *st, unsigned rc, unsigned doserr, unsigned errcode, unsigned group, unsigned reason) {
  if (!st) return;
  auto *b = static_cast<unsigned char *>(st);
  TP_Put16(b + TP_ST_RC, rc);
  TP_Put16(b + TP_ST_DOSERR, doserr);
  TP_Put16(b + TP_ST_ERRCODE, errcode);
  b[TP_ST_GROUP] = static_cast<unsigned char>(group);
  b[TP_ST_REASON] = static_cast<unsigned char>(reason);
}

k::nanos answerTimeout() {
  long ms = 5000;
  if (const char *s = std::getenv("VEQ_TPDRV_TIMEOUT")) {
    const long v = std::atol(s);
    if (v > 0 && v <= 600000) ms = v;
  }
  return std::chrono::milliseconds(ms);
}

struct Answer {
  unsigned rc = 0, doserr = 0, errcode = 0, group = 0, reason = 0, count = 0;
  std::string data;
};

// Reads exactly n bytes before the deadline; false when they do not come.
bool readAll(k::serial_port &p, unsigned char *b, std::size_t n, const k::deadline &dl) {
  std::size_t have = 0;
  while (have < n) {
    if (dl.passed()) return false;
    std::size_t got = 0;
    const k::nanos wait = dl.next_slice();
    if (p.read(b + have, n - have, got, wait) != k::err::ok && got == 0) {
      if (dl.passed()) return false;
      continue;
    }
    have += got;
  }
  return true;
}

// One frame out and its answer in; false when the line fails or the answer
// does not come whole.
bool exchange(unsigned fn, const void *payload, std::size_t n, Answer &a) {
  Link &l = link();
  if (n > 0xFFFF) return false;
  std::vector<unsigned char> f(TP_REQUEST_HEAD + n);
  f[0] = TP_STX;
  f[1] = static_cast<unsigned char>(fn);
  TP_Put16(f.data() + 2, static_cast<unsigned>(n));
  if (n) std::memcpy(f.data() + TP_REQUEST_HEAD, payload, n);
  l.port.discard_input();
  std::size_t put = 0;
  if (l.port.write(f.data(), f.size(), put, std::chrono::seconds(5)) != k::err::ok || put != f.size()) return false;
  const k::deadline dl(answerTimeout(), k::system_clock());
  unsigned char h[TP_ANSWER_HEAD];
  // Anything before the answer's first byte is passed over.
  do {
    if (!readAll(l.port, h, 1, dl)) return false;
  } while (h[0] != TP_ACK);
  if (!readAll(l.port, h + 1, TP_ANSWER_HEAD - 1, dl)) return false;
  a.rc = TP_Get16(h + 1);
  a.doserr = TP_Get16(h + 3);
  a.errcode = TP_Get16(h + 5);
  a.group = h[7];
  a.reason = h[8];
  a.count = TP_Get16(h + 9);
  const std::size_t dlen = TP_Get16(h + 11);
  a.data.assign(dlen, '\0');
  if (dlen && !readAll(l.port, reinterpret_cast<unsigned char *>(a.data.data()), dlen, dl)) return false;
  return true;
}

// The status block from an answer; the answer's return code.
int16_t finish(bool ok, const Answer &a, void *st) {
  if (!ok) {
    putStatus(st, 1, 0, 0, 2, 2);
    return 1;
  }
  putStatus(st, a.rc, a.doserr, a.errcode, a.group, a.reason);
  return static_cast<int16_t>(a.rc);
}

int16_t init(const char *line) {
  Link &l = link();
  std::lock_guard<std::mutex> g(l.mu);
  if (!line) return 1;
  const std::string text = line;
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return 1;
  if (l.open) {
    l.port = k::serial_port{};
    l.open = false;
  }
  if (k::serial_port::open(text.substr(0, colon), l.port) != k::err::ok) return 1;
  k::serial_config cfg;
  cfg.baud = 9600;
  l.port.configure(cfg);
  l.open = true;
  Answer a;
  if (!exchange(0, text.data(), text.size(), a)) return 1;
  return static_cast<int16_t>(a.rc);
}

int16_t drv(uint16_t fn, void *, void *p2, void *p3, void *st) {
  Link &l = link();
  std::lock_guard<std::mutex> g(l.mu);
  if (!l.open) {
    // Not initialised: the port was never opened.
    putStatus(st, 1, 0, 0, 1, 6);
    return 1;
  }
  Answer a;
  switch (fn) {
    case 1: {
      auto *t = static_cast<TpTransfer *>(p2);
      if (!t || !t->count || !t->data) break;
      unsigned char m[2];
      TP_Put16(m, t->length);
      const bool ok = exchange(1, m, 2, a);
      if (ok) {
        const std::size_t n = a.data.size() < t->length ? a.data.size() : t->length;
        std::memcpy(t->data, a.data.data(), n);
        *t->count = static_cast<uint16_t>(a.count);
      } else {
        *t->count = 0;
      }
      return finish(ok, a, st);
    }
    case 2: {
      auto *t = static_cast<TpTransfer *>(p2);
      if (!t || !t->count || (!t->data && t->length)) break;
      const bool ok = exchange(2, t->data, t->length, a);
      *t->count = ok ? static_cast<uint16_t>(a.count) : 0;
      return finish(ok, a, st);
    }
    case 3: {
      const auto *b = static_cast<const unsigned char *>(p3);
      if (!b) break;
      const std::size_t n = TP_RequestLength(b, TPDRV_TE != 0);
      if (n == 0) {
        // Unknown request: the library refuses it without a frame.
        putStatus(st, 1, 0, 0, 1, 3);
        return 1;
      }
      return finish(exchange(3, b, n, a), a, st);
    }
    case 8:
    case 9: return finish(exchange(fn, nullptr, 0, a), a, st);
  }
  // A function or an argument the library does not take.
  putStatus(st, 1, 0, 0, 1, 4);
  return 1;
}

}  // namespace

extern "C" {
#if TPDRV_TE
__attribute__((visibility("default"))) int16_t TEPINIT(const char *line) { return init(line); }
__attribute__((visibility("default"))) int16_t DRVTP32(uint16_t fn, void *p1, void *p2, void *p3, void *st) {
  return drv(fn, p1, p2, p3, st);
}
#else
__attribute__((visibility("default"))) int16_t APPINIT(const char *line) { return init(line); }
__attribute__((visibility("default"))) int16_t DRVAPP(uint16_t fn, void *p1, void *p2, void *p3, void *st) {
  return drv(fn, p1, p2, p3, st);
}
#endif
}
