// docsim: a cheque and document reader on a pty. It prints the pty's path,
// publishes DSR on, and answers each command packet (STX, data, ETX, LRC)
// as the reader does: a status packet 'S' '0' by default, the code line or
// stripe of a read as a data packet after the read's second packet. Every
// packet it receives is recorded with its LRC check, and so is every ACK.
//
// Script lines (from -f, then standard input; each answered "ok" or
// "error <why>"):
//   status <letter> <S|T> <digit>   the status answer to command <letter>
//                                   (every later time; '*' for all)
//   data <letter> <text>            after command <letter>'s second packet
//                                   (or the command itself for F, G, J) a
//                                   data packet 'D' <text> (C, D: the code
//                                   line; '\xNN' escapes allowed)
//   silent <letter> <n>             the next n answers to <letter> are left out
//   garbage <hex>                   bytes sent before the next answer
//   raw <hex>                       bytes sent as the next answer, as they are
//   dsr <0|1>                       the published DSR line
//   log | clear | quit              the packets received | forget them | end
// Recorded lines: "rx <hex of data> lrc ok|bad", "ack".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "veq/kernel/serial.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: docsim [-f script] [-k]",
    "A cheque reader on a pty: prints the pty's path, answers command packets with",
    "status packets and data packets and records what it received. Script lines",
    "(from -f, then standard input, each answered \"ok\"): status, data, silent,",
    "garbage, raw, dsr, log, clear, quit. It ends when its standard input ends, or",
    "with -k when SIGTERM comes.",
    "Example: docsim -k -f reader.txt < /dev/null > pty.txt &",
    nullptr};

struct reader {
  std::map<char, std::string> status;  // letter -> "S0"
  std::map<char, std::string> data;
  std::map<char, int> silent;
  std::string garbage, raw;
  std::vector<std::string> log;
  char pending_read = 0;  // a code-line command waiting for its second packet
};
reader r;
int master = -1;
veq::kernel::line_publisher pub;

std::string hex(const std::string &s) {
  std::string o;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X", c);
    o += b;
  }
  return o;
}
std::string unhex(const std::string &h) {
  std::string o;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) o += static_cast<char>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16));
  return o;
}
std::string unescape(const std::string &t) {
  std::string o;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 3 < t.size() + 0 && t[i + 1] == 'x') {
      o += static_cast<char>(std::strtol(t.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      o += t[i];
    }
  }
  return o;
}

void put(const std::string &s) {
  std::size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = write(master, s.data() + off, s.size() - off);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}

std::string packet(const std::string &d) {
  std::string p = "\x02" + d + "\x03";
  unsigned char lrc = 0;
  for (unsigned char c : p) lrc ^= c;
  return p + static_cast<char>(lrc);
}

void answer(char letter, const std::string &reply) {
  if (auto it = r.silent.find(letter); it != r.silent.end() && it->second != 0) {
    if (it->second > 0) --it->second;
    return;
  }
  std::string out = r.garbage;
  r.garbage.clear();
  if (!r.raw.empty()) {
    out += r.raw;
    r.raw.clear();
  } else {
    out += packet(reply);
  }
  put(out);
}

std::string status_of(char letter) {
  if (auto it = r.status.find(letter); it != r.status.end()) return it->second;
  if (auto it = r.status.find('*'); it != r.status.end()) return it->second;
  return "S0";
}

void command(const std::string &d) {
  if (d.empty()) return;
  const char c = d[0];
  if (r.pending_read) {
    // The second packet of a code-line read: font letter, maybe a pocket.
    const char cmd = r.pending_read;
    r.pending_read = 0;
    auto it = r.data.find(cmd);
    std::string line = it != r.data.end() ? it->second : std::string();
    if (d.size() >= 4 && d[1] == 0x17) line += std::string("\x17I") + d[3];
    if (it != r.data.end()) answer(cmd, "D" + line);
    return;
  }
  answer(c, status_of(c));
  if ((c == 'C' || c == 'D') && status_of(c) == "S0") r.pending_read = c;
  if ((c == 'F' || c == 'G' || c == 'J') && status_of(c) == "S0") {
    if (auto it = r.data.find(c); it != r.data.end()) answer(c, "D" + it->second);
  }
}

std::string inbuf;
void from_line(const char *b, std::size_t n) {
  inbuf.append(b, n);
  for (;;) {
    while (!inbuf.empty() && inbuf[0] != 0x02) {
      if (inbuf[0] == 0x06) r.log.push_back("ack");
      inbuf.erase(0, 1);
    }
    const auto etx = inbuf.find('\x03');
    if (etx == std::string::npos || etx + 1 >= inbuf.size()) return;
    const std::string p = inbuf.substr(0, etx + 1);
    const unsigned char got = static_cast<unsigned char>(inbuf[etx + 1]);
    inbuf.erase(0, etx + 2);
    unsigned char lrc = 0;
    for (unsigned char c : p) lrc ^= c;
    const std::string d = p.substr(1, p.size() - 2);
    r.log.push_back("rx " + hex(d) + " lrc " + (lrc == got ? "ok" : "bad"));
    command(d);
  }
}

// One script line; false at quit.
bool script(const std::string &line, bool echo) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  std::string err;
  if (cmd.empty() || cmd[0] == '#') {
  } else if (cmd == "status") {
    std::string l, k, dgt;
    in >> l >> k >> dgt;
    if (l.size() != 1 || (k != "S" && k != "T") || dgt.size() != 1) err = "status <letter> <S|T> <digit>";
    else r.status[l[0]] = k + dgt;
  } else if (cmd == "data") {
    std::string l, t;
    in >> l;
    std::getline(in >> std::ws, t);
    if (l.size() != 1) err = "data <letter> <text>";
    else r.data[l[0]] = unescape(t);
  } else if (cmd == "silent") {
    std::string l;
    int n = 0;
    in >> l >> n;
    if (l.size() != 1) err = "silent <letter> <n>";
    else r.silent[l[0]] = n;
  } else if (cmd == "garbage") {
    std::string h;
    in >> h;
    r.garbage = unhex(h);
  } else if (cmd == "raw") {
    std::string h;
    in >> h;
    r.raw = unhex(h);
  } else if (cmd == "dsr") {
    int on = 1;
    in >> on;
    pub.set(on ? static_cast<uint32_t>(veq::kernel::line_dsr) : 0u);
  } else if (cmd == "log") {
    if (echo)
      for (const std::string &l : r.log) std::cout << l << "\n";
  } else if (cmd == "clear") {
    r.log.clear();
  } else if (cmd == "quit") {
    if (echo) std::cout << "ok" << std::endl;
    return false;
  } else {
    err = "unknown " + cmd;
  }
  if (echo) std::cout << (err.empty() ? "ok" : "error " + err) << std::endl;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "docsim")) return 0;
  std::string file;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-f" && i + 1 < argc) file = argv[++i];
    else if (a == "-k") keep = true;
    else return veq_usageFail(kUsage, 2);
  }
  int slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("docsim: openpty");
    return 1;
  }
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  if (veq::kernel::line_publisher::open(name, pub) == veq::kernel::err::ok) pub.set(veq::kernel::line_dsr);
  std::cout << name << std::endl;
  if (!file.empty()) {
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) script(l, false);
  }
  bool input = true;
  std::string pending;
  for (;;) {
    pollfd p[2] = {{master, POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[0].revents & POLLIN) {
      char b[512];
      const ssize_t n = read(master, b, sizeof b);
      if (n > 0) from_line(b, static_cast<std::size_t>(n));
    }
    if (input && (p[1].revents & (POLLIN | POLLHUP))) {
      char b[512];
      const ssize_t n = read(0, b, sizeof b);
      if (n <= 0) {
        input = false;
        if (!keep) break;
        continue;
      }
      pending.append(b, static_cast<std::size_t>(n));
      bool go = true;
      for (auto nl = pending.find('\n'); go && nl != std::string::npos; nl = pending.find('\n')) {
        const std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        go = script(l, true);
      }
      if (!go) break;
    }
  }
  close(slave);
  close(master);
  return 0;
}
