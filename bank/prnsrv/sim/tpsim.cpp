// tpsim: the printer behind the driver-library stand-ins (libapp18.so,
// libtep32.so), on a pty, for the tests and the README.
//
//   tpsim [-o recording] [-s script]
//
// Prints the pty's path (the device to name in VEQ_COM1) as its first line,
// takes the stand-ins' frames (tp_frame.h), records each one as a line
// (function number, then: 0 the line text, 1 the maximum count, 2 the text
// written with control bytes as <hh>, 3 the request block in hex) and
// answers it: a status request with the status bits, a read with the next
// cheque line, everything else with success; a queued error or a delay
// comes first.
//
// Control lines, from the script and then from standard input, each
// answered "ok <word>" on standard output once done:
//   status hh          the status bits (reason byte) of status requests from
//                      now on (01 no document for the AP printer, 02 for TE)
//   fail g r [rc [e]]  the next answer (not to an init) is an error of group
//                      g, reason r, return code rc (default 1), system
//                      error e (a queue)
//   initrc n           the answer to the next init has return code n
//   cheque text        the data of the next read (a queue; none: nothing read)
//   count n            the count of the next read instead of its length
//   delay ms           the next answer comes that much later
//   cut n              the next answer is cut after n bytes
//   silent n           no answer to the next n frames
//   mark text          a line "# text" in the recording
//   sync               the frames received so far recorded and answered
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>

#include "tp_frame.h"
#include "veq/usage.h"

namespace {

using namespace veq::tpdrv;

volatile sig_atomic_t stop = 0;
void onStop(int) { stop = 1; }

struct Fail {
  unsigned group, reason, rc, doserr;
};

struct Sim {
  int master = -1;
  int slave = -1;
  std::FILE *rec = nullptr;
  unsigned status = 0;
  std::deque<Fail> fails;
  std::deque<int> initrc;
  std::deque<std::string> cheques;
  std::deque<long> counts;
  std::deque<long> delays;
  std::deque<long> cuts;
  int silent = 0;
  std::string in;
};

std::string render(const unsigned char *b, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = b[i];
    if (c < 0x20 || c >= 0x7F) {
      char h[8];
      std::snprintf(h, sizeof h, "<%02X>", c);
      out += h;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string hex(const unsigned char *b, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    char h[4];
    std::snprintf(h, sizeof h, i ? " %02X" : "%02X", b[i]);
    out += h;
  }
  return out;
}

void record(Sim &s, const std::string &line) {
  if (!s.rec) return;
  std::fputs(line.c_str(), s.rec);
  std::fputc('\n', s.rec);
  std::fflush(s.rec);
}

// The master is non-blocking: an answer nobody reads is dropped after a
// few seconds, and a stop request is seen meanwhile.
void sendBytes(Sim &s, const std::string &b) {
  std::size_t at = 0;
  for (int waits = 0; at < b.size() && !stop && waits < 50;) {
    const ssize_t n = write(s.master, b.data() + at, b.size() - at);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd p{s.master, POLLOUT, 0};
    poll(&p, 1, 100);
    ++waits;
  }
}

template <typename T>
T take(std::deque<T> &q, T def) {
  if (q.empty()) return def;
  T v = q.front();
  q.pop_front();
  return v;
}

void answer(Sim &s, unsigned fn, const unsigned char *p, std::size_t n) {
  unsigned rc = 0, doserr = 0, errcode = 0, group = 0, reason = 0;
  std::string data;
  long count = -1;
  if (fn == 0) {
    rc = static_cast<unsigned>(take(s.initrc, 0));
  } else if (!s.fails.empty()) {
    const Fail f = s.fails.front();
    s.fails.pop_front();
    rc = f.rc;
    doserr = f.doserr;
    group = f.group;
    reason = f.reason;
    errcode = group * 256 + reason;
  } else if (fn == 3 && n >= 2 && p[0] == 0x63 && p[1] == 0x10) {
    reason = s.status;
  } else if (fn == 1) {
    data = take(s.cheques, std::string());
    const std::size_t max = n >= 2 ? TP_Get16(p) : 0;
    if (data.size() > max) data.resize(max);
  } else if (fn == 2) {
    count = static_cast<long>(n);
  }
  if (fn == 1) count = take(s.counts, static_cast<long>(data.size()));
  if (count < 0) count = 0;
  std::string a(TP_ANSWER_HEAD, '\0');
  auto *h = reinterpret_cast<unsigned char *>(a.data());
  h[0] = TP_ACK;
  TP_Put16(h + 1, rc);
  TP_Put16(h + 3, doserr);
  TP_Put16(h + 5, errcode);
  h[7] = static_cast<unsigned char>(group);
  h[8] = static_cast<unsigned char>(reason);
  TP_Put16(h + 9, static_cast<unsigned>(count));
  TP_Put16(h + 11, static_cast<unsigned>(data.size()));
  a += data;
  if (s.silent > 0) {
    --s.silent;
    return;
  }
  if (const long d = take(s.delays, 0L); d > 0) usleep(static_cast<useconds_t>(d) * 1000);
  if (const long c = take(s.cuts, -1L); c >= 0 && static_cast<std::size_t>(c) < a.size()) a.resize(static_cast<std::size_t>(c));
  sendBytes(s, a);
}

void consume(Sim &s) {
  for (;;) {
    const auto stx = s.in.find(static_cast<char>(TP_STX));
    if (stx == std::string::npos) {
      s.in.clear();
      return;
    }
    if (stx > 0) s.in.erase(0, stx);
    if (s.in.size() < TP_REQUEST_HEAD) return;
    const auto *b = reinterpret_cast<const unsigned char *>(s.in.data());
    const unsigned fn = b[1];
    const std::size_t n = TP_Get16(b + 2);
    if (s.in.size() < TP_REQUEST_HEAD + n) return;
    const unsigned char *p = b + TP_REQUEST_HEAD;
    std::string line = std::to_string(fn);
    switch (fn) {
      case 0:
      case 2: line += " " + render(p, n); break;
      case 1: line += " " + std::to_string(n >= 2 ? TP_Get16(p) : 0); break;
      case 3: line += " " + hex(p, n); break;
      default:
        if (n) line += " " + hex(p, n);
    }
    record(s, line);
    answer(s, fn, p, n);
    s.in.erase(0, TP_REQUEST_HEAD + n);
  }
}

void gather(Sim &s) {
  for (;;) {
    pollfd p{s.master, POLLIN, 0};
    if (poll(&p, 1, 30) <= 0) return;
    char b[4096];
    const ssize_t n = read(s.master, b, sizeof b);
    if (n <= 0) return;
    s.in.append(b, static_cast<std::size_t>(n));
    consume(s);
  }
}

void control(Sim &s, const std::string &line, bool ack) {
  const auto sp = line.find(' ');
  const std::string word = line.substr(0, sp);
  const std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (word == "status") {
    s.status = static_cast<unsigned>(std::strtoul(arg.c_str(), nullptr, 16)) & 0xFF;
  } else if (word == "fail") {
    unsigned v[4] = {0, 0, 1, 0};
    const char *at = arg.c_str();
    for (unsigned &x : v) {
      char *end = nullptr;
      const unsigned long n = std::strtoul(at, &end, 10);
      if (end == at) break;
      x = static_cast<unsigned>(n);
      at = end;
    }
    s.fails.push_back({v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFFFF, v[3] & 0xFFFF});
  } else if (word == "initrc") {
    s.initrc.push_back(std::atoi(arg.c_str()));
  } else if (word == "cheque") {
    s.cheques.push_back(arg);
  } else if (word == "count") {
    s.counts.push_back(std::atol(arg.c_str()));
  } else if (word == "delay") {
    s.delays.push_back(std::atol(arg.c_str()));
  } else if (word == "cut") {
    s.cuts.push_back(std::atol(arg.c_str()));
  } else if (word == "silent") {
    s.silent += std::atoi(arg.c_str());
  } else if (word == "mark") {
    gather(s);
    record(s, "# " + arg);
  } else if (word == "sync") {
    gather(s);
  } else if (word.empty() || word[0] == '#') {
    return;
  } else {
    std::cout << "unknown " << word << std::endl;
    return;
  }
  if (ack) std::cout << "ok " << word << std::endl;
}

const char *const kUsage[] = {
    "usage: tpsim [-o recording] [-s script]",
    "    the printer behind the AP and TE driver stand-ins on a pty: prints the",
    "    pty's path, records every frame one line each and answers it",
    "    -o  the recording, one frame a line",
    "    -s  control lines to run first (status, fail, initrc, cheque, count,",
    "        delay, cut, silent, mark, sync; also read from standard input)",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "tpsim")) return 0;
  Sim s;
  std::string recPath, script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-o" || a == "-s") && i + 1 < argc) {
      (a == "-o" ? recPath : script) = argv[++i];
    } else {
      return veq_usageFail(kUsage, 2);
    }
  }
  char name[128] = {};
  if (openpty(&s.master, &s.slave, name, nullptr, nullptr) != 0) {
    std::perror("tpsim: openpty");
    return 1;
  }
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  termios t{};
  if (tcgetattr(s.slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(s.slave, TCSANOW, &t);
  }
  if (!recPath.empty() && !(s.rec = std::fopen(recPath.c_str(), "w"))) {
    std::perror("tpsim: recording");
    return 1;
  }
  if (!script.empty()) {
    std::ifstream f(script);
    for (std::string l; std::getline(f, l);) control(s, l, false);
  }
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::cout << name << std::endl;
  bool stdinOpen = true;
  std::string ctl;
  while (!stop) {
    pollfd p[2] = {{s.master, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0) continue;
    if (p[0].revents & POLLIN) {
      char b[4096];
      const ssize_t n = read(s.master, b, sizeof b);
      if (n > 0) {
        s.in.append(b, static_cast<std::size_t>(n));
        consume(s);
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      char b[512];
      const ssize_t n = read(0, b, sizeof b);
      if (n <= 0) {
        stdinOpen = false;
        continue;
      }
      ctl.append(b, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = ctl.find('\n')) != std::string::npos;) {
        const std::string line = ctl.substr(0, nl);
        ctl.erase(0, nl + 1);
        control(s, line, true);
      }
    }
  }
  if (s.rec) std::fclose(s.rec);
  return 0;
}
