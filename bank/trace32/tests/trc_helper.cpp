// A process with TRACE32 loaded for the tests: reads one command a line from
// standard input and answers each with one line on standard output.
//   init FILE LEVEL | tp TEXT | set N | inc | change SLOT VALUE | level |
//   verbose SLOT | slot | pid SLOT | signon SLOT | active | long N |
//   burst THREADS POINTS | clock SECONDS | tick | now | exit
// "clock" fixes the trace's calendar time; "tick" makes every reading of
// it one second later than the one before.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "veq/trace32.h"

namespace {
std::atomic<long> fixed{0};
long fixedTime() { return fixed.load(); }
long tickTime() { return fixed.fetch_add(1) + 1; }
}  // namespace

int main() {
  char line[8192];
  int *cell = nullptr;
  TRC_levelAddr(&cell);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  while (std::fgets(line, sizeof line, stdin)) {
    line[std::strcspn(line, "\n")] = '\0';
    char cmd[32] = {};
    char a[4096] = {};
    int n = 0, m = 0;
    std::sscanf(line, "%31s", cmd);
    const char *rest = line + std::strlen(cmd) + (line[std::strlen(cmd)] ? 1 : 0);
    const std::string c = cmd;
    if (c == "init" && std::sscanf(rest, "%4095s %d", a, &n) == 2) {
      std::printf("%d\n", TRC_init(a, n));
    } else if (c == "tp") {
      TRC_POINT(cell, 1, "HELPER", "%s", rest);
      std::printf("ok\n");
    } else if (c == "set") {
      std::printf("%d\n", TRC_setLevel(std::atoi(rest)));
    } else if (c == "inc") {
      std::printf("%d\n", TRC_incLevel());
    } else if (c == "change" && std::sscanf(rest, "%d %d", &n, &m) == 2) {
      std::printf("%d\n", ChangeVerbose(n, m));
    } else if (c == "level") {
      std::printf("%d\n", *cell);
    } else if (c == "verbose") {
      std::printf("%d\n", UserVerbose(std::atoi(rest)));
    } else if (c == "slot") {
      std::printf("%d\n", UserIndex());
    } else if (c == "pid") {
      std::printf("%d\n", UserPid(std::atoi(rest)));
    } else if (c == "signon") {
      std::printf("[%s]\n", SignOnTime(std::atoi(rest)));
    } else if (c == "active") {
      std::printf("%d\n", ActiveUsers());
    } else if (c == "long") {
      // A level-1 point of N characters.
      const std::string text(static_cast<std::size_t>(std::atoi(rest)), 'x');
      TRC_POINT(cell, 1, "HELPER", "%s", text.c_str());
      std::printf("ok\n");
    } else if (c == "burst" && std::sscanf(rest, "%d %d", &n, &m) == 2) {
      std::vector<std::thread> ts;
      for (int t = 0; t < n; ++t)
        ts.emplace_back([&, t] {
          for (int i = 0; i < m; ++i) TRC_POINT(cell, 1, "BURST", "thread %d point %d", t, i);
        });
      for (auto &t : ts) t.join();
      std::printf("ok\n");
    } else if (c == "clock") {
      fixed.store(std::atol(rest));
      trc_set_time_source(fixedTime);
      std::printf("ok\n");
    } else if (c == "tick") {
      fixed.store(1000000);
      trc_set_time_source(tickTime);
      std::printf("ok\n");
    } else if (c == "now") {
      std::printf("%ld\n", TIME_current());
    } else if (c == "exit") {
      std::printf("bye\n");
      return 0;
    } else {
      std::printf("?\n");
    }
  }
  return 0;
}
