// hostsim3270: a TN3270 host on 127.0.0.1 for the tests and the README.
//
//   hostsim3270 [-p port] screens.txt
//
// It listens on the port (a free one without -p), prints "127.0.0.1:PORT"
// and serves any number of connections, each walking the screen script on
// its own: telnet negotiation (terminal type, binary, end of record), then
// screens written with Erase/Write, their WCC, SBA, SF and IC orders and
// 12-bit addresses, text in EBCDIC code page 037. It reads the terminal's
// AID, cursor and modified fields and moves on by the script's rules.
//
// The screen script, one directive a line ('#' starts a comment):
//   screen NAME            begins a screen (the first one is shown first)
//   text ROW COL "TEXT"    protected text; {FIELD} is the last value typed
//                          into that input field on this connection
//   field ROW COL LEN NAME [hidden]   an input field
//   cursor ROW COL         where the cursor goes (default: the first field)
//   locked                 written without unlocking the keyboard
//   on AID [NAME=VALUE...] goto SCREEN [delay SECONDS]
//                          AID: ENTER, CLEAR, PF1..PF24, PA1..PA3; the first
//                          rule whose AID and field values match is taken;
//                          the keyboard stays locked for the delay
//   after SECONDS goto SCREEN   the host writes SCREEN by itself
//   raw HEX...             the record sent is these bytes (faulty hosts)
//   cut N                  only the first N bytes of the record go out,
//                          then the connection is closed
//   end                    ends the screen
// Rows run from 1 to 24, columns from 1 to 80; an AID without a matching
// rule shows the screen again.
#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: hostsim3270 [-p port] screens.txt",
    "    a TN3270 host on 127.0.0.1 (a free port without -p; it prints",
    "    127.0.0.1:PORT) serving the screens of the script to any number of",
    "    connections; the script's directives: screen, text, field, cursor,",
    "    locked, on AID ... goto, after ... goto, raw, cut, end",
    nullptr,
};

using clk = std::chrono::steady_clock;

constexpr int kRows = 24, kCols = 80, kSize = kRows * kCols;
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, EOR = 239;
constexpr unsigned char OPT_BINARY = 0, OPT_TTYPE = 24, OPT_EOR = 25;

const unsigned char kCode[64] = {
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F};

struct text_item {
  int pos;
  std::string text;
};
struct field_item {
  int pos, len;
  std::string name;
  bool hidden;
};
struct rule {
  std::string aid;
  std::vector<std::pair<std::string, std::string>> when;
  std::string next;
  int delay = 0;
};
struct screen {
  std::string name;
  std::vector<text_item> texts;
  std::vector<field_item> fields;
  int cursor = -1;
  bool locked = false;
  std::vector<rule> rules;
  int after = -1;
  std::string after_next;
  std::string raw;
  int cut = -1;
};

std::map<std::string, screen> g_screens;
std::string g_first;

// Latin-1 <-> EBCDIC 037 through iconv.
std::string convert(const char *to, const char *from, const std::string &in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out(in.size(), '\0');
  char *ip = const_cast<char *>(in.data());
  char *op = out.data();
  size_t il = in.size(), ol = out.size();
  while (il > 0) {
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      ++ip;
      --il;
      if (ol > 0) {
        *op++ = std::strcmp(to, "IBM037") == 0 ? 0x6F : '?';
        --ol;
      }
    }
  }
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}
std::string to_ebcdic(const std::string &s) { return convert("IBM037", "ISO-8859-1", s); }
std::string from_ebcdic(const std::string &s) { return convert("ISO-8859-1", "IBM037", s); }

int fail(int line, const std::string &what) {
  std::fprintf(stderr, "hostsim3270: line %d: %s\n", line, what.c_str());
  return 2;
}

bool position(const std::string &r, const std::string &c, int &pos) {
  char *e1 = nullptr, *e2 = nullptr;
  const long row = std::strtol(r.c_str(), &e1, 10), col = std::strtol(c.c_str(), &e2, 10);
  if (r.empty() || c.empty() || *e1 || *e2 || row < 1 || row > kRows || col < 1 || col > kCols) return false;
  pos = static_cast<int>((row - 1) * kCols + col - 1);
  return true;
}

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the screen script; 0, or 2 after a message.
int load(const char *path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "hostsim3270: cannot read %s\n", path);
    return 2;
  }
  screen *cur = nullptr;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word) || word[0] == '#') continue;
    if (word == "screen") {
      std::string name;
      if (cur || !(ls >> name)) return fail(n, "screen without a name, or inside a screen");
      cur = &g_screens[name];
      cur->name = name;
      if (g_first.empty()) g_first = name;
      continue;
    }
    if (!cur) return fail(n, "'" + word + "' outside a screen");
    if (word == "end") {
      cur = nullptr;
    } else if (word == "text") {
      std::string r, c;
      int pos = 0;
      ls >> r >> c;
      const auto q1 = line.find('"'), q2 = line.rfind('"');
      if (!position(r, c, pos) || q1 == std::string::npos || q2 == q1) return fail(n, "text ROW COL \"TEXT\"");
      cur->texts.push_back({pos, line.substr(q1 + 1, q2 - q1 - 1)});
    } else if (word == "field") {
      std::string r, c, name, opt;
      int pos = 0, len = 0;
      ls >> r >> c >> len >> name >> opt;
      if (!position(r, c, pos) || len < 1 || pos + len > kSize || name.empty())
        return fail(n, "field ROW COL LEN NAME [hidden]");
      cur->fields.push_back({pos, len, name, opt == "hidden"});
    } else if (word == "cursor") {
      std::string r, c;
      ls >> r >> c;
      if (!position(r, c, cur->cursor)) return fail(n, "cursor ROW COL");
    } else if (word == "locked") {
      cur->locked = true;
    } else if (word == "on") {
      rule ru;
      ls >> ru.aid;
      for (std::string w; ls >> w;) {
        if (w == "goto") {
          ls >> ru.next;
        } else if (w == "delay") {
          ls >> ru.delay;
        } else {
          const auto eq = w.find('=');
          if (eq == std::string::npos) return fail(n, "on AID [NAME=VALUE...] goto SCREEN [delay SECONDS]");
          ru.when.emplace_back(w.substr(0, eq), w.substr(eq + 1));
        }
      }
      if (ru.next.empty() || ru.delay < 0) return fail(n, "on AID [NAME=VALUE...] goto SCREEN [delay SECONDS]");
      cur->rules.push_back(ru);
    } else if (word == "after") {
      std::string g;
      ls >> cur->after >> g >> cur->after_next;
      if (cur->after < 0 || g != "goto" || cur->after_next.empty()) return fail(n, "after SECONDS goto SCREEN");
    } else if (word == "raw") {
      for (std::string h; ls >> h;) {
        if (h.size() != 2 || hexval(h[0]) < 0 || hexval(h[1]) < 0) return fail(n, "raw HEX...");
        cur->raw += static_cast<char>(hexval(h[0]) * 16 + hexval(h[1]));
      }
    } else if (word == "cut") {
      ls >> cur->cut;
      if (cur->cut < 0) return fail(n, "cut N");
    } else {
      return fail(n, "unknown directive '" + word + "'");
    }
  }
  if (g_first.empty()) return fail(0, "no screen");
  for (const auto &[name, s] : g_screens) {
    for (const auto &r : s.rules)
      if (!g_screens.count(r.next)) return fail(0, "screen " + name + " goes to unknown " + r.next);
    if (s.after >= 0 && !g_screens.count(s.after_next))
      return fail(0, "screen " + name + " goes to unknown " + s.after_next);
  }
  return 0;
}

void put_addr(std::string &out, int pos) {
  out += static_cast<char>(kCode[(pos >> 6) & 0x3f]);
  out += static_cast<char>(kCode[pos & 0x3f]);
}

int get_addr(unsigned char a, unsigned char b) {
  if ((a & 0xc0) == 0) return ((a & 0x3f) << 8) | b;
  return ((a & 0x3f) << 6) | (b & 0x3f);
}

struct connection {
  int fd = -1;
  std::string screen_name;
  std::map<std::string, std::string> vars;
  // telnet input
  int tstate = 0;
  unsigned char verb = 0;
  std::string sb, record;
  bool ready = false;
  // a screen due at a time (delay or after)
  bool pending = false;
  clk::time_point due;
  std::string due_screen;
  bool closing = false;
};

void send_all(connection &c, const std::string &bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::send(c.fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) {
      c.closing = true;
      return;
    }
    off += static_cast<std::size_t>(n);
  }
}

std::string expand(const std::string &t, const connection &c) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '{') {
      const auto e = t.find('}', i);
      if (e != std::string::npos) {
        const auto v = c.vars.find(t.substr(i + 1, e - i - 1));
        if (v != c.vars.end()) out += v->second;
        i = e;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

// The Erase/Write record of screen s.
std::string build(const screen &s, const connection &c) {
  if (!s.raw.empty()) return s.raw;
  std::vector<int> attr(kSize, -1);
  std::string ch(kSize, '\0');
  for (const auto &t : s.texts) {
    const std::string txt = expand(t.text, c);
    attr[static_cast<std::size_t>((t.pos + kSize - 1) % kSize)] = 0x60;
    for (std::size_t i = 0; i < txt.size() && t.pos + static_cast<int>(i) < kSize; ++i)
      ch[static_cast<std::size_t>(t.pos) + i] = txt[i];
  }
  for (const auto &f : s.fields) {
    attr[static_cast<std::size_t>((f.pos + kSize - 1) % kSize)] = f.hidden ? 0x4c : 0x40;
    const std::size_t end = static_cast<std::size_t>((f.pos + f.len) % kSize);
    if (attr[end] < 0) attr[end] = 0x60;
  }
  std::string out;
  out += static_cast<char>(0xF5);
  out += static_cast<char>(s.locked ? 0xC1 : 0xC3);
  int at = -1;
  for (int i = 0; i < kSize; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    if (attr[ui] >= 0) {
      out += static_cast<char>(0x11);
      put_addr(out, i);
      out += static_cast<char>(0x1D);
      out += static_cast<char>(kCode[attr[ui] & 0x3f]);
      at = i + 1;
    } else if (ch[ui] != '\0') {
      if (at != i) {
        out += static_cast<char>(0x11);
        put_addr(out, i);
      }
      out += to_ebcdic(std::string(1, ch[ui]));
      at = i + 1;
    }
  }
  int cursor = s.cursor >= 0 ? s.cursor : (s.fields.empty() ? 0 : s.fields[0].pos);
  out += static_cast<char>(0x11);
  put_addr(out, cursor);
  out += static_cast<char>(0x13);
  return out;
}

void show(connection &c, const std::string &name) {
  const screen &s = g_screens[name];
  c.screen_name = name;
  std::string rec = build(s, c), wire;
  for (char b : rec) {
    wire += b;
    if (static_cast<unsigned char>(b) == IAC) wire += static_cast<char>(IAC);
  }
  wire += static_cast<char>(IAC);
  wire += static_cast<char>(EOR);
  if (s.cut >= 0) {
    wire.resize(std::min(wire.size(), static_cast<std::size_t>(s.cut)));
    send_all(c, wire);
    c.closing = true;
    return;
  }
  send_all(c, wire);
  c.pending = s.after >= 0;
  if (c.pending) {
    c.due = clk::now() + std::chrono::seconds(s.after);
    c.due_screen = s.after_next;
  }
}

std::string aid_name(unsigned char a) {
  static const unsigned char pf[24] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C,
                                       0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C};
  if (a == 0x7D) return "ENTER";
  if (a == 0x6D) return "CLEAR";
  if (a == 0x6C) return "PA1";
  if (a == 0x6E) return "PA2";
  if (a == 0x6B) return "PA3";
  for (int i = 0; i < 24; ++i)
    if (pf[i] == a) return "PF" + std::to_string(i + 1);
  return "?";
}

// An inbound record: AID, cursor, modified fields.
void on_record(connection &c, const std::string &rec) {
  if (rec.empty() || c.pending) return;
  const screen &s = g_screens[c.screen_name];
  const std::string aid = aid_name(static_cast<unsigned char>(rec[0]));
  for (std::size_t i = 3; i < rec.size();) {
    if (static_cast<unsigned char>(rec[i]) != 0x11 || i + 2 >= rec.size()) break;
    const int addr = get_addr(static_cast<unsigned char>(rec[i + 1]), static_cast<unsigned char>(rec[i + 2]));
    std::size_t j = i + 3;
    while (j < rec.size() && static_cast<unsigned char>(rec[j]) != 0x11) ++j;
    std::string val = rec.substr(i + 3, j - i - 3);
    std::string clean;
    for (char b : val)
      if (b != '\0') clean += b;
    for (const auto &f : s.fields)
      if (f.pos == addr % kSize) {
        std::string v = from_ebcdic(clean);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        c.vars[f.name] = v;
      }
    i = j;
  }
  if (aid == "CLEAR")
    for (const auto &f : s.fields) c.vars[f.name].clear();
  for (const auto &r : s.rules) {
    if (r.aid != aid) continue;
    bool match = true;
    for (const auto &[n, v] : r.when)
      if (c.vars[n] != v) match = false;
    if (!match) continue;
    if (r.delay > 0) {
      c.pending = true;
      c.due = clk::now() + std::chrono::seconds(r.delay);
      c.due_screen = r.next;
    } else {
      show(c, r.next);
    }
    return;
  }
  show(c, c.screen_name);
}

void reply_option(connection &c, unsigned char verb, unsigned char opt) {
  std::string o;
  const bool known = opt == OPT_BINARY || opt == OPT_EOR || opt == OPT_TTYPE;
  if (verb == WILL && opt == OPT_TTYPE) {
    o = {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(OPT_TTYPE), 1, static_cast<char>(IAC),
         static_cast<char>(SE)};
  } else if ((verb == WILL || verb == DO) && !known) {
    o = {static_cast<char>(IAC), static_cast<char>(verb == WILL ? DONT : WONT), static_cast<char>(opt)};
  } else if (verb == WONT && opt == OPT_TTYPE) {
    c.closing = true;
  }
  if (!o.empty()) send_all(c, o);
}

void on_bytes(connection &c, const unsigned char *p, std::size_t n) {
  for (std::size_t i = 0; i < n && !c.closing; ++i) {
    const unsigned char b = p[i];
    switch (c.tstate) {
      case 0:
        if (b == IAC) c.tstate = 1;
        else c.record += static_cast<char>(b);
        break;
      case 1:
        c.tstate = 0;
        if (b == IAC) {
          c.record += static_cast<char>(IAC);
        } else if (b == EOR) {
          if (c.ready) on_record(c, c.record);
          c.record.clear();
        } else if (b == WILL || b == WONT || b == DO || b == DONT) {
          c.verb = b;
          c.tstate = 2;
        } else if (b == SB) {
          c.sb.clear();
          c.tstate = 3;
        }
        break;
      case 2:
        c.tstate = 0;
        reply_option(c, c.verb, b);
        break;
      case 3:
        if (b == IAC) c.tstate = 4;
        else if (c.sb.size() < 256) c.sb += static_cast<char>(b);
        break;
      case 4:
        if (b == SE) {
          c.tstate = 0;
          if (c.sb.size() > 2 && static_cast<unsigned char>(c.sb[0]) == OPT_TTYPE && c.sb[1] == 0 && !c.ready) {
            const std::string neg = {static_cast<char>(IAC), static_cast<char>(DO),   static_cast<char>(OPT_EOR),
                                     static_cast<char>(IAC), static_cast<char>(WILL), static_cast<char>(OPT_EOR),
                                     static_cast<char>(IAC), static_cast<char>(DO),   static_cast<char>(OPT_BINARY),
                                     static_cast<char>(IAC), static_cast<char>(WILL), static_cast<char>(OPT_BINARY)};
            send_all(c, neg);
            c.ready = true;
            c.vars.clear();
            show(c, g_first);
          }
        } else {
          if (c.sb.size() < 256) c.sb += static_cast<char>(b);
          c.tstate = 3;
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "hostsim3270")) return 0;
  int port = 0, opt;
  while ((opt = getopt(argc, argv, "p:")) != -1) {
    if (opt != 'p') return veq_usageFail(kUsage, 2);
    port = std::atoi(optarg);
  }
  if (optind + 1 != argc || port < 0 || port > 65535) return veq_usageFail(kUsage, 2);
  if (load(argv[optind]) != 0) return 2;
  signal(SIGPIPE, SIG_IGN);
  const int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(ls, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(ls, 16) != 0) {
    std::perror("hostsim3270: listen");
    return 1;
  }
  socklen_t al = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr *>(&a), &al);
  std::printf("127.0.0.1:%d\n", ntohs(a.sin_port));
  std::fflush(stdout);

  std::vector<std::unique_ptr<connection>> conns;
  for (;;) {
    std::vector<pollfd> fds{{ls, POLLIN, 0}};
    int timeout = -1;
    const auto now = clk::now();
    for (auto &c : conns) {
      fds.push_back({c->fd, POLLIN, 0});
      if (c->pending) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c->due - now).count();
        const int t = ms < 0 ? 0 : static_cast<int>(ms) + 1;
        if (timeout < 0 || t < timeout) timeout = t;
      }
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return 1;
    if (fds[0].revents & POLLIN) {
      const int fd = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        auto c = std::make_unique<connection>();
        c->fd = fd;
        const std::string ask = {static_cast<char>(IAC), static_cast<char>(DO), static_cast<char>(OPT_TTYPE)};
        send_all(*c, ask);
        conns.push_back(std::move(c));
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      connection &c = *conns[i - 1];
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        unsigned char b[4096];
        const ssize_t n = ::read(c.fd, b, sizeof b);
        if (n <= 0) c.closing = true;
        else on_bytes(c, b, static_cast<std::size_t>(n));
      }
    }
    for (auto &c : conns)
      if (!c->closing && c->pending && clk::now() >= c->due) {
        c->pending = false;
        show(*c, c->due_screen);
      }
    for (auto it = conns.begin(); it != conns.end();) {
      if ((*it)->closing) {
        ::close((*it)->fd);
        it = conns.erase(it);
      } else {
        ++it;
      }
    }
  }
}
