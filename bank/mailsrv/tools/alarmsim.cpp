// alarmsim: a silent-alarm device on a pty for trying MAILSRV's alarm (a
// tool, not a deliverable). It prints the path that a port opens, then for
// each text that comes prints it and answers one character after a delay,
// or nothing; it can put stray bytes on the line first.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: alarmsim [-a char] [-d ms] [-q] [-s stray] [-c count]",
    "    a silent-alarm device on a pty: prints the pty's path, then prints each",
    "    text that comes and answers it",
    "    -a  the answer character (default 'S')",
    "    -d  milliseconds before the answer (default 100)",
    "    -q  answer nothing",
    "    -s  bytes put on the line at the start, before any text",
    "    -c  end after that many texts",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "alarmsim")) return 0;
  char answer = 'S';
  int delay = 100, count = -1;
  bool quiet = false;
  std::string stray;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "-a" && more)
      answer = argv[++i][0];
    else if (a == "-d" && more)
      delay = std::atoi(argv[++i]);
    else if (a == "-c" && more)
      count = std::atoi(argv[++i]);
    else if (a == "-s" && more)
      stray = argv[++i];
    else if (a == "-q")
      quiet = true;
    else
      return veq_usageFail(kUsage, 2);
  }
  termios raw{};
  cfmakeraw(&raw);
  int master = -1, slave = -1;
  char name[128] = {};
  if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
    std::perror("alarmsim: openpty");
    return 1;
  }
  // The device's own hold on the line keeps it up while no port has it open.
  if (!stray.empty() && write(master, stray.data(), stray.size()) < 0) std::perror("alarmsim: write");
  std::printf("%s\n", name);
  std::fflush(stdout);
  for (int texts = 0; count < 0 || texts < count;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, -1) <= 0) continue;
    char buf[512];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    ++texts;
    // Line ends and other control bytes are shown escaped, one text a line.
    std::string shown;
    for (ssize_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(buf[i]);
      char e[8];
      if (c == '\n')
        shown += "\\n";
      else if (c == '\r')
        shown += "\\r";
      else if (c < 0x20 || c == 0x7F)
        shown += (std::snprintf(e, sizeof e, "\\x%02X", c), e);
      else
        shown += static_cast<char>(c);
    }
    std::printf("texto: '%s'\n", shown.c_str());
    std::fflush(stdout);
    if (quiet) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (write(master, &answer, 1) != 1) std::perror("alarmsim: write");
  }
  close(slave);
  close(master);
  return 0;
}
