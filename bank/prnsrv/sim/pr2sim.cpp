// pr2sim: a PR2 passbook printer on a pty, for the tests and the README.
//
//   pr2sim [-o recording] [-s script] [-r status]
//
// Prints the pty's path (the device to name in VEQ_COM1) as its first line,
// publishes the printer's input lines (DSR, CTS and DCD on while it is
// powered), answers ESC 'j' with ESC 'r' and a status byte (-r, two hex
// digits, default 20: ready) and ESC ']' with a stripe (ESC 's', the data,
// FS: the data of the last stripe written with ESC 't', or none), and
// records every command it receives as one line of the recording (ESC as
// <ESC>, other control bytes as <hh>; a text up to the end of its line
// feeds).
//
// Control lines, from the script and then from standard input, each
// answered "ok <word>" on standard output once done:
//   status hh      the status byte of the next status reply (a queue)
//   ready hh       the status byte of every status reply after the queue
//   reply hex..    the bytes of the next status reply instead of ESC 'r' s
//   silent n       no reply to the next n status requests
//   stripe text    the data of the next stripe reply
//   striperaw hex  the bytes of the next stripe reply
//   send hex..     bytes sent now, unasked
//   off, on        power: the input lines drop and come back
//   mark text      a line "# text" in the recording
//   sync           the text received so far recorded
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>

#include "veq/kernel/serial.h"
#include "veq/usage.h"

namespace {

namespace k = veq::kernel;
constexpr char ESC = 0x1B;

// SIGTERM and SIGINT end the loop, so that the published lines go away.
volatile sig_atomic_t stop = 0;
void onStop(int) { stop = 1; }

struct Sim {
  int master = -1;
  int slave = -1;  // kept open, so that the master never reads a hang-up
  std::string path;
  std::FILE *rec = nullptr;
  k::line_publisher lines;
  bool power = true;
  int ready = 0x20;
  std::deque<std::string> statusQueue;  // whole replies
  std::deque<std::string> stripeQueue;
  int silent = 0;
  std::string written;  // the last stripe written
  bool haveWritten = false;
  std::string in;  // received, not yet recorded
};

std::string render(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) out += "<ESC>";
    else if (c < 0x20 || c >= 0x7F) {
      char h[8];
      std::snprintf(h, sizeof h, "<%02X>", c);
      out += h;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void record(Sim &s, const std::string &line) {
  if (!s.rec) return;
  std::fputs(line.c_str(), s.rec);
  std::fputc('\n', s.rec);
  std::fflush(s.rec);
}

std::string fromHex(const std::string &t) {
  std::string out;
  int half = -1;
  for (char c : t) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (half < 0) half = v;
    else {
      out += static_cast<char>(half * 16 + v);
      half = -1;
    }
  }
  return out;
}

void sendBytes(Sim &s, const std::string &b) {
  std::size_t at = 0;
  while (at < b.size()) {
    const ssize_t n = write(s.master, b.data() + at, b.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void setPower(Sim &s, bool on) {
  s.power = on;
  s.lines.set(on ? (k::line_dsr | k::line_cts | k::line_dcd) : 0);
}

// The length of the complete command at the front of `in`, 0 when more
// must come first.
std::size_t commandLength(const std::string &in) {
  const std::size_t n = in.size();
  if (n == 0) return 0;
  if (in[0] == ESC) {
    if (n < 2) return 0;
    std::size_t args = 0;
    switch (in[1]) {
      case '&': args = 2; break;
      case 'T': case 'M': case 'J': case 'Q': case 'R': case '[': case 'L': case 'I': args = 3; break;
      case 'a': case '\'': case '#': case '*': case '`': case 'S': args = 1; break;
      case '|': args = 5; break;
      case 't': {
        const std::size_t end = in.find("\x1d\x1b\\", 2);
        return end == std::string::npos ? 0 : end + 3;
      }
      default: args = 0;
    }
    return n >= 2 + args ? 2 + args : 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (in[i] == ESC) return i;
    if (in[i] == '\n' || in[i] == '\r') {
      std::size_t j = i;
      while (j < n && (in[j] == '\n' || in[j] == '\r')) ++j;
      if (j < n) return j;
      return 0;  // more line feeds may follow
    }
  }
  return 0;
}

void answer(Sim &s, const std::string &cmd) {
  if (cmd.size() < 2 || cmd[0] != ESC) return;
  switch (cmd[1]) {
    case 'j':
      if (s.silent > 0) {
        --s.silent;
        return;
      }
      if (!s.statusQueue.empty()) {
        sendBytes(s, s.statusQueue.front());
        s.statusQueue.pop_front();
      } else {
        sendBytes(s, std::string{ESC, 'r', static_cast<char>(s.ready)});
      }
      return;
    case ']':
      if (!s.stripeQueue.empty()) {
        sendBytes(s, s.stripeQueue.front());
        s.stripeQueue.pop_front();
      } else {
        sendBytes(s, std::string{ESC, 's'} + (s.haveWritten ? s.written : std::string()) + "\x1c");
      }
      return;
    case 't':
      s.written = cmd.substr(2, cmd.size() - 5);
      s.haveWritten = true;
      return;
  }
}

void consume(Sim &s, bool idle) {
  for (;;) {
    std::size_t n = commandLength(s.in);
    if (n == 0 && idle && !s.in.empty() && s.in[0] != ESC) {
      // A text whose line has not ended yet, or that ended the input.
      n = s.in.size();
      const std::size_t esc = s.in.find(ESC);
      if (esc != std::string::npos) n = esc;
    }
    if (n == 0) return;
    const std::string cmd = s.in.substr(0, n);
    s.in.erase(0, n);
    record(s, render(cmd));
    answer(s, cmd);
  }
}

// Reads what the port has sent until the line has been quiet for 30 ms: a
// pty hands written bytes over a moment later, and a control line may come
// before the bytes the server wrote ahead of it.
void gather(Sim &s) {
  for (;;) {
    pollfd p{s.master, POLLIN, 0};
    if (poll(&p, 1, 30) <= 0) return;
    char b[4096];
    const ssize_t n = read(s.master, b, sizeof b);
    if (n <= 0) return;
    if (s.power) {
      s.in.append(b, static_cast<std::size_t>(n));
      consume(s, false);
    }
  }
}

void control(Sim &s, const std::string &line, bool ack) {
  const auto sp = line.find(' ');
  const std::string word = line.substr(0, sp);
  const std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (word == "status") {
    s.statusQueue.push_back(std::string{ESC, 'r'} + fromHex(arg).substr(0, 1));
  } else if (word == "ready") {
    const std::string b = fromHex(arg);
    if (!b.empty()) s.ready = static_cast<unsigned char>(b[0]);
  } else if (word == "reply") {
    s.statusQueue.push_back(fromHex(arg));
  } else if (word == "silent") {
    s.silent += std::atoi(arg.c_str());
  } else if (word == "stripe") {
    s.stripeQueue.push_back(std::string{ESC, 's'} + arg + "\x1c");
  } else if (word == "striperaw") {
    s.stripeQueue.push_back(fromHex(arg));
  } else if (word == "send") {
    const std::string b = fromHex(arg);
    int before = 0;
    ioctl(s.slave, FIONREAD, &before);
    sendBytes(s, b);
    // A pty hands the bytes to the device side a moment later: the answer
    // waits until they are there to read (up to a second).
    for (int i = 0; i < 1000; ++i) {
      int now = 0;
      if (ioctl(s.slave, FIONREAD, &now) != 0 || now >= before + static_cast<int>(b.size())) break;
      usleep(1000);
    }
  } else if (word == "off") {
    setPower(s, false);
  } else if (word == "on") {
    setPower(s, true);
  } else if (word == "mark") {
    gather(s);
    consume(s, true);
    record(s, "# " + arg);
  } else if (word == "sync") {
    gather(s);
    consume(s, true);
  } else if (word.empty() || word[0] == '#') {
    return;
  } else {
    std::cout << "unknown " << word << std::endl;
    return;
  }
  if (ack) std::cout << "ok " << word << std::endl;
}

const char *const kUsage[] = {
    "usage: pr2sim [-o recording] [-s script] [-r status]",
    "    a PR2 passbook printer on a pty: prints the pty's path, answers status",
    "    requests and stripe reads, and records each command it receives",
    "    -o  the recording, one command a line",
    "    -s  control lines to run first (status, ready, reply, silent, stripe,",
    "        striperaw, send, off, on, mark, sync; also read from standard input)",
    "    -r  the status byte of a ready printer, two hex digits (default 20)",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "pr2sim")) return 0;
  Sim s;
  std::string recPath, script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-o" || a == "-s" || a == "-r") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "-o") recPath = v;
      else if (a == "-s") script = v;
      else s.ready = static_cast<unsigned char>(std::strtol(v.c_str(), nullptr, 16));
    } else {
      return veq_usageFail(kUsage, 2);
    }
  }
  char name[128] = {};
  if (openpty(&s.master, &s.slave, name, nullptr, nullptr) != 0) {
    std::perror("pr2sim: openpty");
    return 1;
  }
  s.path = name;
  termios t{};
  if (tcgetattr(s.slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(s.slave, TCSANOW, &t);
  }
  if (!recPath.empty() && !(s.rec = std::fopen(recPath.c_str(), "w"))) {
    std::perror("pr2sim: recording");
    return 1;
  }
  if (k::line_publisher::open(s.path, s.lines) != k::err::ok) {
    std::cerr << "pr2sim: cannot publish the lines of " << s.path << "\n";
    return 1;
  }
  setPower(s, true);
  if (!script.empty()) {
    std::ifstream f(script);
    for (std::string l; std::getline(f, l);) control(s, l, false);
  }
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::cout << s.path << std::endl;
  bool stdinOpen = true;
  std::string ctl;
  while (!stop) {
    pollfd p[2] = {{s.master, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
    const int r = poll(p, 2, 20);
    if (r == 0) {
      consume(s, true);
      continue;
    }
    if (p[0].revents & POLLIN) {
      char b[4096];
      const ssize_t n = read(s.master, b, sizeof b);
      if (n > 0 && s.power) {
        s.in.append(b, static_cast<std::size_t>(n));
        consume(s, false);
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
  consume(s, true);
  if (s.rec) std::fclose(s.rec);
  return 0;
}
