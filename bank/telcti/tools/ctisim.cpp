// ctisim: a CTI server on loopback for the telephony library's tests and
// demo. It accepts one connection, answers the stream opening and every
// request, and runs a script of lines from a file (or standard input):
//
//   result NAME R [CAUSE...]  answer requests <NAME> with <Resultado>R and,
//                             when given, <Causa>CAUSE (default: result 1);
//                             R "manual": no answer (the script sends one)
//   wait NAME [COUNT]         wait until COUNT requests <NAME> came (1)
//   send TEXT                 send TEXT; a '|' in it cuts the text into
//                             separate TCP segments there
//   event ELEMENT F=V ...     send <Event><ELEMENT><F>V</F>...</ELEMENT></Event>
//                             ('|' cuts it as with send)
//   keepalive                 send a keep-alive event
//   fault CODE TEXT...        send <Fault><FaultCode>..<FaultString>..</Fault>
//   sleep MS                  pause
//   end                       send "</stream>" and close the connection
//   close                     close the connection without ending the stream
//
// It prints "port N" once it listens (-port 0 takes a free port), then one
// line "recv FRAME" per frame received and "sent TEXT" per text sent, and
// ends after the script, or when the client ended the stream (it answers
// "</stream>" and closes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: ctisim [-port N] [SCRIPT]",
    "A CTI server on 127.0.0.1 for the telephony library: answers the stream",
    "opening and each request, and runs the script's lines (standard input",
    "without SCRIPT): result NAME R [CAUSE], wait NAME [COUNT], send TEXT,",
    "event ELEMENT F=V..., keepalive, fault CODE TEXT, sleep MS, end, close.",
    "A '|' in send and event texts cuts the text into TCP segments.",
    nullptr};

struct sim {
  int fd = -1;
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, int> seen;       // requests received by name
  std::map<std::string, std::string> results;  // name -> "R" or "R\tcause"
  bool closed = false;
  // Held while one text goes out, all its pieces: an answer to a request
  // that comes in meanwhile waits, so that it never lands inside a cut text.
  std::mutex wire;

  void say(const std::string &what, const std::string &text) {
    std::lock_guard<std::mutex> g(mu);
    std::printf("%s %s\n", what.c_str(), text.c_str());
    std::fflush(stdout);
  }

  void put(const std::string &text) {
    std::lock_guard<std::mutex> g(mu);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Sends one whole text and logs it.
  void emit(const std::string &text) {
    std::lock_guard<std::mutex> w(wire);
    put(text);
    say("sent", text);
  }

  // Sends the text in the segments its '|' marks.
  void send_cut(const std::string &text) {
    std::lock_guard<std::mutex> w(wire);
    std::size_t from = 0;
    for (;;) {
      const std::size_t bar = text.find('|', from);
      const std::string piece = text.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
      put(piece);
      say("sent", piece);
      if (bar == std::string::npos) break;
      from = bar + 1;
      // A pause with the socket flushed, so that the piece travels alone.
      usleep(100000);
    }
  }

  void answer(const std::string &frame) {
    const std::size_t q1 = frame.find('"');
    const std::size_t q2 = q1 == std::string::npos ? q1 : frame.find('"', q1 + 1);
    const std::string id = q2 == std::string::npos ? "" : frame.substr(q1 + 1, q2 - q1 - 1);
    const std::size_t lt = frame.find('<', frame.find('>') + 1);
    const std::size_t gt = lt == std::string::npos ? lt : frame.find_first_of(">/ ", lt + 1);
    const std::string name = gt == std::string::npos ? "" : frame.substr(lt + 1, gt - lt - 1);
    std::string r = "1", cause;
    {
      std::lock_guard<std::mutex> g(mu);
      auto it = results.find(name);
      if (it != results.end()) {
        const std::size_t tab = it->second.find('\t');
        r = it->second.substr(0, tab);
        if (tab != std::string::npos) cause = it->second.substr(tab + 1);
      }
    }
    if (r == "manual") {
      std::lock_guard<std::mutex> g(mu);
      ++seen[name];
      cv.notify_all();
      return;
    }
    std::string text = "<Response invokeID=\"" + id + "\"><" + name + "Response><Resultado>" + r + "</Resultado>";
    if (!cause.empty()) text += "<Causa>" + cause + "</Causa>";
    text += "</" + name + "Response></Response>";
    emit(text);
    std::lock_guard<std::mutex> g(mu);
    ++seen[name];
    cv.notify_all();
  }

  // Reads the client's frames and answers them, until the connection ends.
  void reader() {
    std::string pend;
    char b[4096];
    for (;;) {
      const ssize_t n = recv(fd, b, sizeof b, 0);
      if (n <= 0) break;
      pend.append(b, static_cast<std::size_t>(n));
      for (;;) {
        const std::size_t s = pend.find('<');
        if (s == std::string::npos) {
          pend.clear();
          break;
        }
        std::size_t end;
        if (pend.compare(s, 8, "<Request") == 0) {
          const std::size_t e = pend.find("</Request>", s);
          if (e == std::string::npos) break;
          end = e + 10;
        } else {
          const std::size_t e = pend.find('>', s);
          if (e == std::string::npos) break;
          end = e + 1;
        }
        const std::string frame = pend.substr(s, end - s);
        pend.erase(0, end);
        say("recv", frame);
        if (frame.compare(0, 8, "<Request") == 0) {
          answer(frame);
        } else if (frame.find("<stream") != std::string::npos) {
          const std::string open = "<?xml version=\"1.0\"?><stream:stream from=\"ctisim\">";
          emit(open);
        } else if (frame.find("</stream>") != std::string::npos) {
          emit("</stream>");
          shutdown(fd, SHUT_RDWR);
        }
      }
    }
    std::lock_guard<std::mutex> g(mu);
    closed = true;
    cv.notify_all();
  }
};

std::string unescape(const std::string &s) {
  std::string o;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      o += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      o += s[i];
    }
  }
  return o;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "ctisim")) return 0;
  int port = 0;
  const char *script = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-port") == 0 && i + 1 < argc) port = std::atoi(argv[++i]);
    else if (argv[i][0] != '-' && !script) script = argv[i];
    else return veq_usageFail(kUsage, 2);
  }
  std::ifstream file;
  if (script) {
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "ctisim: cannot read %s\n", script);
      return 1;
    }
  }
  std::istream &in = script ? static_cast<std::istream &>(file) : std::cin;

  const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof a;
  if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(lfd, 4) != 0 ||
      getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    std::fprintf(stderr, "ctisim: cannot listen on port %d\n", port);
    return 1;
  }
  std::printf("port %d\n", ntohs(a.sin_port));
  std::fflush(stdout);

  sim s;
  pollfd p{lfd, POLLIN, 0};
  if (poll(&p, 1, 120000) <= 0) {
    std::fprintf(stderr, "ctisim: no client came\n");
    return 1;
  }
  s.fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
  close(lfd);
  if (s.fd < 0) return 1;
  setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::thread reader([&s] { s.reader(); });

  std::string line;
  bool ended = false;
  while (!ended && std::getline(in, line)) {
    std::istringstream w(line);
    std::string cmd;
    w >> cmd;
    std::string rest;
    std::getline(w, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (cmd.empty() || cmd[0] == '#') continue;
    if (cmd == "result") {
      std::istringstream r(rest);
      std::string name, value, cause;
      r >> name >> value;
      std::getline(r, cause);
      if (!cause.empty() && cause[0] == ' ') cause.erase(0, 1);
      std::lock_guard<std::mutex> g(s.mu);
      s.results[name] = cause.empty() ? value : value + "\t" + cause;
    } else if (cmd == "wait") {
      std::istringstream r(rest);
      std::string name;
      int count = 1;
      r >> name >> count;
      std::unique_lock<std::mutex> g(s.mu);
      if (!s.cv.wait_for(g, std::chrono::seconds(60), [&] { return s.seen[name] >= count || s.closed; })) {
        std::fprintf(stderr, "ctisim: no %s came\n", name.c_str());
        return 1;
      }
    } else if (cmd == "send") {
      s.send_cut(unescape(rest));
    } else if (cmd == "event") {
      std::istringstream r(rest);
      std::string element, fv, inner;
      r >> element;
      while (r >> fv) {
        const std::size_t eq = fv.find('=');
        const std::string f = fv.substr(0, eq), v = eq == std::string::npos ? "" : fv.substr(eq + 1);
        inner += "<" + f + ">" + v + "</" + f + ">";
      }
      s.send_cut("<Event><" + element + ">" + unescape(inner) + "</" + element + "></Event>");
    } else if (cmd == "keepalive") {
      s.send_cut("<Event><KeepAlive></KeepAlive></Event>");
    } else if (cmd == "fault") {
      std::istringstream r(rest);
      std::string code, text;
      r >> code;
      std::getline(r, text);
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      s.send_cut("<Fault><FaultCode>" + code + "</FaultCode><FaultString>" + text + "</FaultString></Fault>");
    } else if (cmd == "sleep") {
      usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000);
    } else if (cmd == "end") {
      s.emit("</stream>");
      shutdown(s.fd, SHUT_RDWR);
      ended = true;
    } else if (cmd == "close") {
      shutdown(s.fd, SHUT_RDWR);
      ended = true;
    } else {
      std::fprintf(stderr, "ctisim: unknown script line: %s\n", line.c_str());
    }
  }
  // Without an end of its own, the sim waits for the client to end.
  reader.join();
  close(s.fd);
  return 0;
}
