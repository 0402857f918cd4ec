// cashsim: a cash module (note recycler) on a pty, for the tests of the
// cash-module driver and for trying it by hand.
//
// It prints the path of the pty's device side on its first line; a port
// whose VEQ_COM<n> names that path reaches it. It then plays the module's
// side of the link (answers a line bid with DLE '0', takes the frame and
// acknowledges it with DLE '1', bids for the line after the EOT and sends
// its reply in blocks of at most 80 bytes, each acknowledged by the driver,
// then EOT) and answers the command set over a state of its own.
//
// It ends when its standard input ends (with -k it runs on until SIGTERM).
// Script lines, from the file of -f and then from standard input, set the
// state and the faults; every line on standard input is answered by "ok"
// (or "error <why>") on standard output, after the lines it prints:
//   model <name>                      the model name ("CX80")
//   key <code>                        the key code of open and empty
//   pos <i> <code> <count> <capacity> <cassette> <Y|N>   position i (0-23)
//   nopos <i> | positions 0           forget one position | all
//   firmware <unit> <release> <version>                  command V
//   unit <i> <status>                 status of unit i for command E
//   deposit <code> <count> ...        notes waiting in the deposit
//   reject <code> <count>             notes in the reject bin
//   mouth <L|R> <count> | closure <i> <0|1> | autotake <n>
//                                     notes in an output mouth, a closure
//                                     sensor, mouths emptied after n reads
//   raw <E107|E201> <answer>          pass-through answers (default from
//                                     the sensors)
//   silent <n>     leave the next n line bids unanswered (-1: all)
//   nak <n>        NAK the next frame n times
//   collide        answer the next line bid with a bid of its own
//   garble <n>     the next n reply blocks go out as garbage first
//   letter <c>     the next reply carries letter c
//   result <n> [c] the next reply (to command c) carries result n
//   detail <n>     the detail (1 to 4) of an S answered with result 4
//   blocks <n>     replies in at least n blocks
//   log | clear | state | quit        the commands received | forget them |
//                                     the positions and sensors | end
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: cashsim [-f script] [-k]",
    "A cash module on a pty: prints the pty's path, then plays the module's side",
    "of the link. Script lines (from -f, then standard input, each answered",
    "\"ok\") set its state and faults: model, key, pos, nopos, firmware, unit,",
    "deposit, reject, mouth, closure, autotake, raw, silent, nak, collide,",
    "garble, letter, result, detail, blocks, log, clear, state, quit.",
    "It ends when its standard input ends, or with -k when SIGTERM comes.",
    "Example: cashsim -k -f module.txt < /dev/null > pty.txt &",
    nullptr};

constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, DLE = 0x10, NAK = 0x15, ETB = 0x17;
constexpr std::size_t block_text_max = 76;  // a block of at most 80 bytes

struct position {
  std::string code;
  int count = 0, cap = 0;
  char cas = 'A', status = 'Y';
};

struct module {
  std::string model = "CX80";
  std::string key = "907518";
  std::map<int, position> pos;
  std::map<char, std::pair<std::string, std::string>> firmware;  // unit -> release, version
  std::map<int, std::string> units;
  std::vector<std::pair<std::string, int>> waiting, rejected;
  int mouth[2] = {0, 0};
  int closure[4] = {0, 0, 0, 0};
  int autotake = 0, reads = 0;
  std::map<std::string, std::string> raw;
  // Faults.
  int silent = 0, naks = 0, garble = 0, blocks = 1;
  bool collide = false;
  char letter = 0;
  int result = -1;
  char result_for = 0;  // the letter the result is for (0: any)
  int detail = 2;       // the detail of an S answered 4
  std::vector<std::string> log;
};

module m;

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

int num(const std::string &s) { return std::atoi(s.c_str()); }

int positions_of_model() { return m.model == "CX70" ? 24 : m.model == "CX80" ? 6 : 8; }

// ---- the command set ---------------------------------------------------------

std::string hex(int v) { return std::string(1, "0123456789ABCDEF"[v & 15]); }

int sensor(int w) {
  switch (w) {
    case 0: case 1: case 2: case 3: return m.closure[w];
    case 5: return !m.rejected.empty();
    case 6: return m.mouth[0] > 0;
    case 7: return m.mouth[1] > 0;
    default: return 0;
  }
}

void sensors_read() {
  if (m.autotake > 0 && ++m.reads >= m.autotake) {
    m.mouth[0] = m.mouth[1] = 0;
    m.reads = 0;
  }
}

std::string raw_answer(const std::string &q) {
  if (auto it = m.raw.find(q); it != m.raw.end()) return it->second;
  sensors_read();
  std::string a;
  if (q == "E107") {
    a = "E1070" + hex(sensor(4) << 3 | sensor(5) << 2) + "0" + hex(sensor(3) << 3);
  } else {
    a = "E2" + hex(sensor(1) << 2 | sensor(2)) + "0" + (sensor(0) ? "2" : "0") + "0" + (sensor(7) ? "0" : "4") +
        (sensor(6) ? "0" : "4");
  }
  return a;
}

position *at_letter(char c) {
  for (auto &[i, p] : m.pos)
    if (p.cas == c) return &p;
  return nullptr;
}

// The reply text for a command text (without the block framing).
std::string answer(const std::string &text, bool &pass) {
  std::vector<std::string> f = split(text, ',');
  const char letter = f[0].empty() ? '?' : f[0][0];
  const std::string seq = f.size() > 1 ? f[1] : "0";
  auto arg = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
  std::string side = arg(2);
  int result = 1;
  std::string head, data;
  switch (letter) {
    case 'O':
      if (arg(3) != m.key) result = 65;
      head = "O," + seq + "," + side;
      break;
    case 'C':
      head = "C," + seq + "," + side;
      break;
    case 'F':
      head = "F," + seq + ",0";
      break;
    case 'B':
      head = "B," + seq;
      break;
    case 'V': {
      const char unit = arg(2).empty() ? '?' : arg(2)[0];
      auto it = m.firmware.find(unit);
      const auto fw = it != m.firmware.end() ? it->second : std::make_pair(std::string("0100"), std::string("0900"));
      head = "V," + seq;
      data = fw.first + "," + fw.second;
      break;
    }
    case 'E': {
      head = "E," + seq;
      const int n = m.model == "CX80" || m.model == "CX70" ? 9 : 11;
      for (int i = 0; i < n; ++i) {
        auto it = m.units.find(i);
        const std::string st = it != m.units.end() ? it->second : "40";
        if (i) data += ",";
        if (i < 3) {
          data += "x" + st;
        } else {
          position *p = at_letter(i == 8 && m.model == "CX70" ? '8' : static_cast<char>('A' + i - 3));
          data += (p ? "P" : "N") + st;
        }
      }
      break;
    }
    case 'T':
      head = "T," + seq + "," + arg(2) + "," + arg(3);
      if (arg(2) == "0" && arg(3) == "1") {
        data = m.model;
      } else if (arg(2) == "0" && arg(3) == "11") {
        for (auto &[code, count] : m.rejected) data += (data.empty() ? "" : ",") + code + "," + std::to_string(count);
      } else if (arg(2) == "0" && arg(3) == "0") {
        sensors_read();
        for (int w = 0; w < 8; ++w) data += (w ? "," : "") + std::to_string(sensor(w));
      } else {
        position *p = arg(2).empty() ? nullptr : at_letter(arg(2)[0]);
        if (!p) result = 69;
        else p->status = arg(3) == "1" ? 'Y' : 'N';
      }
      break;
    case 'G': {
      head = "G," + seq + "," + side;
      for (auto &[i, p] : m.pos) {
        if (p.code.empty()) continue;
        data += (data.empty() ? "" : ",") + p.code + "," + std::to_string(p.count) + "," + std::to_string(p.cap) + "," +
                p.cas + "," + p.status;
      }
      break;
    }
    case 'R': {
      head = "R," + seq + "," + side;
      if (f.size() <= 3) {
        const int n = positions_of_model();
        data = std::to_string(n);
        for (int i = 0; i < n; ++i) {
          auto it = m.pos.find(i);
          data += "," + (it != m.pos.end() && !it->second.code.empty() ? it->second.code : std::string("0000"));
        }
      } else {
        const int flags = m.model == "CX80" || m.model == "CX70" ? 6 : 8;
        data = "0";
        for (int i = 0; i < flags; ++i) data += ",0";
        std::vector<std::string> codes;
        for (auto &[i, p] : m.pos)
          if (!p.code.empty() && p.code != "0000" && std::find(codes.begin(), codes.end(), p.code) == codes.end())
            codes.push_back(p.code);
        const std::size_t from = arg(3) == "1" ? 12 : 0;
        for (std::size_t c = from; c < codes.size() && c < from + 12; ++c) {
          char status = 'N';
          std::string fl;
          for (int l = 0; l < flags; ++l) {
            position *p = at_letter(static_cast<char>('A' + l));
            const bool here = p && p->code == codes[c];
            fl += std::string(",") + (here ? 'Y' : 'N');
            if (here && p->status == 'Y') status = 'Y';
          }
          for (auto &[i, p] : m.pos)
            if (p.code == codes[c] && p.status == 'Y') status = 'Y';
          data += "," + codes[c] + ",1,1," + status + fl;
        }
      }
      break;
    }
    case 'W': {
      head = "W," + seq + "," + side;
      if (arg(3) == "9999") break;  // the alarm dispense
      const int mouth = side == "R" ? 1 : 0;
      for (std::size_t i = 3; i + 1 < f.size(); i += 2) {
        int want = num(f[i + 1]), paid = 0;
        for (auto &[k, p] : m.pos) {
          if (p.code != f[i] || p.status != 'Y' || want == 0) continue;
          const int take = std::min(want, p.count);
          p.count -= take;
          want -= take;
          paid += take;
        }
        if (want > 0) result = 14;
        m.mouth[mouth] += paid;
        m.reads = 0;
        data += (data.empty() ? "" : ",") + f[i] + "," + std::to_string(paid);
      }
      break;
    }
    case 'D': {
      head = "D," + seq + "," + side;
      const std::string mode = arg(3);
      const std::string forced = mode == "1" ? arg(4) : std::string();
      int total = 0, unrec = 0;
      std::map<int, int> put;
      for (auto &[code, count] : m.waiting) {
        total += count;
        int done = -1;
        if (code != "XXXX" && (forced.empty() || forced == code))
          for (auto &[i, p] : m.pos)
            if (done < 0 && p.code == code && p.status == 'Y' && p.count + count <= p.cap) done = i;
        if (done < 0) {
          unrec += count;
          m.rejected.emplace_back(code, count);
          continue;
        }
        if (mode != "3") m.pos[done].count += count;
        put[done] += count;
      }
      m.waiting.clear();
      if (total == 0) result = 12;
      data = std::to_string(total) + ",0," + std::to_string(unrec);
      for (auto &[i, p] : m.pos) data += "," + (p.code.empty() ? std::string("0000") : p.code) + "," + std::to_string(put[i]);
      break;
    }
    case 'S': {
      head = "S," + seq + "," + side;
      for (std::size_t i = 3; i + 2 < f.size(); i += 3) {
        const std::string &code = f[i];
        const char flag = f[i + 1].empty() ? 'N' : f[i + 1][0];
        const char cas = f[i + 2].empty() ? '?' : f[i + 2][0];
        bool found = false;
        for (auto &[k, p] : m.pos) {
          if (p.cas != cas || (cas == '8' && p.code != code)) continue;
          p.code = code;
          p.status = flag;
          found = true;
        }
        if (!found) {
          result = 4;
          data = "0," + std::to_string(m.detail);
        }
      }
      break;
    }
    case 'I': {
      head = "I," + seq + "," + side + ",0";
      const std::string code = arg(3);
      int emptied = 0;
      if (arg(4) != m.key) {
        result = 65;
      } else {
        for (auto &[k, p] : m.pos) {
          const bool letter4 = code.size() == 4 && code[0] == code[1] && code[1] == code[2] && code[2] == code[3] &&
                               p.cas == code[0];
          if (p.code == code || letter4) {
            emptied += p.count;
            p.count = 0;
          }
        }
      }
      data = "0," + std::to_string(emptied);
      break;
    }
    case 'X':
    case 'Y':
      pass = letter == 'X';
      head = std::string(1, letter) + ",1";
      break;
    default:
      head = std::string(1, letter) + "," + seq + ",0";
      result = 3;
      break;
  }
  if (m.result >= 0 && (!m.result_for || m.result_for == letter)) {
    result = m.result;
    m.result = -1;
    if (letter == 'S' && result == 4) data = "0," + std::to_string(m.detail);
  }
  std::string reply = head + "," + std::to_string(result);
  if (!data.empty()) reply += "," + data;
  if (m.letter) {
    reply[0] = m.letter;
    m.letter = 0;
  }
  return reply;
}

// ---- the link ----------------------------------------------------------------

int master = -1;

void put(const std::string &b) {
  std::size_t done = 0;
  while (done < b.size()) {
    const ssize_t n = ::write(master, b.data() + done, b.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    pollfd p{master, POLLOUT, 0};
    poll(&p, 1, 100);
  }
}

std::string block(char bc, const std::string &text, char end) {
  std::string b = std::string(1, STX) + bc + text + end;
  unsigned sum = 0;
  for (std::size_t i = 1; i < b.size(); ++i) sum += static_cast<unsigned char>(b[i]);
  return b + static_cast<char>(sum & 0x7f);
}

enum class phase { idle, frame, eot, bid, sending, own };

struct sim_link {
  phase ph = phase::idle;
  std::vector<std::string> out;  // reply blocks
  std::size_t next = 0;
  bool pass = false;  // pass-through mode
  std::string rawq;

  void blocks_of(const std::string &reply) {
    out.clear();
    next = 0;
    std::size_t per = std::max<std::size_t>(1, (reply.size() + m.blocks - 1) / std::max(1, m.blocks));
    per = std::min(per, block_text_max);
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < reply.size(); at += per) parts.push_back(reply.substr(at, per));
    if (parts.empty()) parts.push_back("");
    for (std::size_t i = 0; i < parts.size(); ++i)
      out.push_back(block(static_cast<char>('0' + (i + 1) % 2), parts[i], i + 1 == parts.size() ? ETX : ETB));
  }

  void send_block() {
    if (m.garble > 0) {
      // Garbage until the driver gives the unit up (it answers NAK then);
      // no more than that, so that no garbage is left before the block.
      --m.garble;
      for (int i = 0; i < 16; ++i) {
        put(std::string(80, 'x'));
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 300) > 0) break;
      }
      return;
    }
    put(out[next]);
  }

  void on_unit(const std::string &u) {
    const char c = u[0];
    if (pass && c != ENQ && c != STX && c != DLE && c != EOT) return;
    switch (ph) {
      case phase::idle:
        if (c == ENQ) bid();
        break;
      case phase::frame:
        if (c == ENQ) {
          put(std::string(1, DLE) + '0');
        } else if (c == STX) {
          frame(u);
        } else if (c == EOT) {
          ph = phase::idle;
        }
        break;
      case phase::eot:
        if (c == EOT) {
          put(std::string(1, ENQ));
          ph = phase::bid;
        }
        break;
      case phase::bid:
        if (c == DLE) {
          ph = phase::sending;
          send_block();
        } else if (c == EOT) {
          ph = phase::idle;
        }
        break;
      case phase::sending:
        if (c == DLE) {
          if (++next >= out.size()) {
            put(std::string(1, EOT));
            ph = phase::idle;
          } else {
            send_block();
          }
        } else if (c == NAK) {
          send_block();
        } else if (c == EOT) {
          ph = phase::idle;
        }
        break;
      case phase::own:
        if (c == DLE && u.size() == 2) {
          put(block('0', "Z,0,0,1", ETX));
          ph = phase::idle;
        }
        break;
    }
  }

  void bid() {
    if (m.silent != 0) {
      if (m.silent > 0) --m.silent;
      return;
    }
    if (m.collide) {
      m.collide = false;
      put(std::string(1, ENQ));
      ph = phase::own;
      return;
    }
    put(std::string(1, DLE) + '0');
    ph = phase::frame;
  }

  void frame(const std::string &u) {
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < u.size(); ++i) sum += static_cast<unsigned char>(u[i]);
    const bool good = u.size() >= 4 && static_cast<char>(sum & 0x7f) == u.back() && u[u.size() - 2] == ETX;
    if (!good || m.naks > 0) {
      if (good) --m.naks;
      put(std::string(1, NAK));
      return;
    }
    const std::string text = u.substr(2, u.size() - 4);
    m.log.push_back(text);
    bool to_pass = pass;
    blocks_of(answer(text, to_pass));
    pass = to_pass;
    rawq.clear();
    put(std::string(1, DLE) + '1');
    ph = phase::eot;
  }

  // Bytes from the driver: whole units, or raw queries in pass-through.
  std::string buf;
  void feed(const char *b, std::size_t n) {
    buf.append(b, n);
    for (;;) {
      if (buf.empty()) return;
      const char c = buf[0];
      if (pass && ph == phase::idle && std::isalnum(static_cast<unsigned char>(c))) {
        rawq += c;
        buf.erase(0, 1);
        if (rawq.size() == 4) {
          m.log.push_back("raw " + rawq);
          put(raw_answer(rawq));
          rawq.clear();
        }
        continue;
      }
      std::size_t len = 0;
      if (c == ENQ || c == EOT || c == NAK) {
        len = 1;
      } else if (c == DLE) {
        if (buf.size() < 2) return;
        len = 2;
      } else if (c == STX) {
        const std::size_t end = buf.find_first_of(std::string{ETX, ETB}, 1);
        if (end == std::string::npos || end + 1 >= buf.size()) {
          if (buf.size() > 4096) buf.clear();
          return;
        }
        len = end + 2;
      } else {
        buf.erase(0, 1);  // a stray byte
        continue;
      }
      const std::string u = buf.substr(0, len);
      buf.erase(0, len);
      on_unit(u);
    }
  }
};

// ---- the script -------------------------------------------------------------

bool script(const std::string &line, std::ostream &out, bool &quit) {
  std::istringstream in(line);
  std::string cmd;
  if (!(in >> cmd) || cmd[0] == '#') return true;
  if (cmd == "model") {
    in >> m.model;
  } else if (cmd == "key") {
    in >> m.key;
  } else if (cmd == "pos") {
    int i;
    position p;
    if (!(in >> i >> p.code >> p.count >> p.cap >> p.cas >> p.status) || i < 0 || i > 23) return false;
    m.pos[i] = p;
  } else if (cmd == "nopos") {
    int i = -1;
    in >> i;
    m.pos.erase(i);
  } else if (cmd == "positions") {
    m.pos.clear();
  } else if (cmd == "firmware") {
    char unit;
    std::string rel, ver;
    if (!(in >> unit >> rel >> ver)) return false;
    m.firmware[unit] = {rel, ver};
  } else if (cmd == "unit") {
    int i;
    std::string st;
    if (!(in >> i >> st)) return false;
    m.units[i] = st;
  } else if (cmd == "deposit" || cmd == "reject") {
    std::string code;
    int count;
    while (in >> code >> count) (cmd == "deposit" ? m.waiting : m.rejected).emplace_back(code, count);
  } else if (cmd == "mouth") {
    char side;
    int n;
    if (!(in >> side >> n)) return false;
    m.mouth[side == 'R' ? 1 : 0] = n;
  } else if (cmd == "closure") {
    int i, v;
    if (!(in >> i >> v) || i < 0 || i > 3) return false;
    m.closure[i] = v;
  } else if (cmd == "autotake") {
    in >> m.autotake;
    m.reads = 0;
  } else if (cmd == "raw") {
    std::string q, a;
    if (!(in >> q >> a)) return false;
    m.raw[q] = a;
  } else if (cmd == "silent") {
    in >> m.silent;
  } else if (cmd == "nak") {
    in >> m.naks;
  } else if (cmd == "collide") {
    m.collide = true;
  } else if (cmd == "garble") {
    in >> m.garble;
  } else if (cmd == "letter") {
    in >> m.letter;
  } else if (cmd == "result") {
    m.result_for = 0;
    in >> m.result >> m.result_for;
  } else if (cmd == "detail") {
    in >> m.detail;
  } else if (cmd == "blocks") {
    in >> m.blocks;
    m.blocks = std::max(1, m.blocks);
  } else if (cmd == "log") {
    for (const std::string &l : m.log) out << "cmd " << l << "\n";
  } else if (cmd == "clear") {
    m.log.clear();
  } else if (cmd == "state") {
    for (auto &[i, p] : m.pos)
      out << "pos " << i << " " << p.code << " " << p.count << " " << p.cap << " " << p.cas << " " << p.status << "\n";
    out << "mouth " << m.mouth[0] << " " << m.mouth[1] << "\n";
  } else if (cmd == "quit") {
    quit = true;
  } else {
    return false;
  }
  return true;
}

void defaults() {
  m.pos[0] = {"EUKA", 100, 400, 'A', 'Y'};
  m.pos[1] = {"EULA", 100, 400, 'B', 'Y'};
  m.pos[2] = {"EUMA", 50, 400, 'C', 'Y'};
  m.pos[3] = {"EUNA", 20, 400, 'D', 'Y'};
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "cashsim")) return 0;
  std::string file;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-f" && i + 1 < argc) file = argv[++i];
    else if (a == "-k") keep = true;
    else return veq_usageFail(kUsage, 2);
  }
  defaults();
  bool quit = false;
  if (!file.empty()) {
    std::ifstream in(file);
    if (!in) {
      std::fprintf(stderr, "cashsim: cannot read the script %s\n", file.c_str());
      return 1;
    }
    for (std::string l; std::getline(in, l);) {
      if (!script(l, std::cout, quit)) {
        std::fprintf(stderr, "cashsim: bad script line: %s\n", l.c_str());
        return 1;
      }
    }
  }
  int slave = -1;
  char name[256];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("cashsim: openpty");
    return 1;
  }
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::cout << name << std::endl;
  sim_link lk;
  std::string input;
  bool in_open = true;
  while (!quit) {
    pollfd p[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
    poll(p, in_open ? 2 : 1, -1);
    if (p[0].revents & POLLIN) {
      char b[512];
      const ssize_t n = ::read(master, b, sizeof b);
      if (n > 0) lk.feed(b, static_cast<std::size_t>(n));
    }
    if (in_open && (p[1].revents & (POLLIN | POLLHUP))) {
      char b[512];
      const ssize_t n = ::read(0, b, sizeof b);
      if (n <= 0) {
        // The end of the script: the module ends with it (its starter is
        // gone), unless -k keeps it for a session started by hand.
        if (!keep) break;
        in_open = false;
        continue;
      }
      input.append(b, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = input.find('\n')) != std::string::npos;) {
        const std::string l = input.substr(0, nl);
        input.erase(0, nl + 1);
        std::ostringstream out;
        const bool ok = script(l, out, quit);
        std::cout << out.str() << (ok ? "ok" : "error " + l) << std::endl;
      }
    }
  }
  close(slave);
  close(master);
  return 0;
}
