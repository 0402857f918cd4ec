// One G exchange (GetCashData: line bid, frame, reply, acknowledgements)
// against cashsim, per second; as its floor the same units moved over a
// bare pty by a thread that answers each with the module's bytes; and
// CX80CalculateRequested, which is the same exchange and the note mix.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cl_int.h"
#include "veq/serport.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace cashlink;

const char kPositions[] = "EUKA,100,400,A,Y,EULA,100,400,B,Y,EUMA,50,400,C,Y,EUNA,20,400,D,Y";

std::string block(char bc, const std::string &text) {
  std::string b = std::string(1, '\x02') + bc + text + '\x03';
  unsigned sum = 0;
  for (std::size_t i = 1; i < b.size(); ++i) sum += static_cast<unsigned char>(b[i]);
  return b + static_cast<char>(sum & 0x7f);
}

void write_all(int fd, const std::string &s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

void read_n(int fd, std::size_t n) {
  char b[512];
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, b, std::min(sizeof b, n - got));
    if (r > 0) got += static_cast<std::size_t>(r);
  }
}

void raw(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

// The floor: the driver's five units of one exchange and the module's five
// answers, moved over a pty with nothing else done.
void BM_BarePtyRoundTrip(benchmark::State &state) {
  int m = -1, s = -1;
  if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  raw(s);
  const std::string frame = block('1', "G,1,L");
  const std::vector<std::string> sent = {"\x05", frame, "\x04", "\x10" "0", "\x10" "1"};
  const std::vector<std::string> answers = {"\x10" "0", "\x10" "1", "\x05", block('1', "G,1,L,1," + std::string(kPositions)),
                                            "\x04"};
  bool stop = false;
  std::thread device([&] {
    for (;;) {
      for (std::size_t i = 0; i < sent.size(); ++i) {
        std::size_t got = 0;
        char b[512];
        while (got < sent[i].size()) {
          pollfd p{m, POLLIN, 0};
          if (poll(&p, 1, 100) <= 0) {
            if (stop) return;
            continue;
          }
          const ssize_t r = ::read(m, b, sizeof b);
          if (r > 0) got += static_cast<std::size_t>(r);
        }
        write_all(m, answers[i]);
      }
    }
  });
  for (auto _ : state) {
    for (std::size_t i = 0; i < sent.size(); ++i) {
      write_all(s, sent[i]);
      read_n(s, answers[i].size());
    }
  }
  stop = true;
  device.join();
  close(s);
  close(m);
}
BENCHMARK(BM_BarePtyRoundTrip)->UseRealTime();

// A driver connected to a cashsim of its own, opened on the left side.
struct module {
  pid_t pid = -1;
  fs::path dir;
  bool ok = false;
  module() {
    std::string name = (fs::temp_directory_path() / "cashbench.XXXXXX").string();
    if (!mkdtemp(name.data())) return;
    dir = name;
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    char *argv[] = {const_cast<char *>("cashsim"), const_cast<char *>("-k"), nullptr};
    if (posix_spawn(&pid, CASHSIM_EXE, &fa, nullptr, argv, environ) != 0) return;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(in[0]);
    std::string path;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path += c;
    close(out[0]);
    close(in[1]);  // cashsim keeps running without a script
    setenv("VEQ_COM1", path.c_str(), 1);
    std::ofstream(dir / "CX80CONF.INI") << "Port=1\nSpeed=9600\nBITS=8\nParity=None\nStopBits=1\nSide=O\n"
                                        << "Password=907518\nTotalsFile=" << (dir / "TOTALS.DAT").string()
                                        << "\nValuesFile=" << (dir / "VALUES.INI").string()
                                        << "\nTrace=NO\nAlgoritmo=2\nSimulad=NO\nCurrency=EUR\n";
    cl_link().serial = {SerialOpen, SerialClose, SerialSend, SerialReceive, SerialNameFile};
    const std::string conf = (dir / "CX80CONF").string();
    ok = CX80Connect(conf.c_str(), static_cast<uint16_t>(conf.size())) == 0 && CX80Open("", 1, 'L') == 0;
  }
  ~module() {
    CX80Close();
    CX80Disconnect();
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

module &sim() {
  static module m;
  return m;
}

void BM_GetCashData(benchmark::State &state) {
  if (!sim().ok) {
    state.SkipWithError("cashsim does not answer");
    return;
  }
  uint8_t cash[24 * CL_CASH];
  for (auto _ : state)
    if (GetCashData(cash) != 0) state.SkipWithError("GetCashData failed");
}
BENCHMARK(BM_GetCashData)->UseRealTime();

void BM_CalculateRequested(benchmark::State &state) {
  if (!sim().ok) {
    state.SkipWithError("cashsim does not answer");
    return;
  }
  uint8_t result[24 * CL_NOTE];
  int32_t total = 0;
  for (auto _ : state) {
    std::memset(result, 0, sizeof result);
    if (CX80CalculateRequested(0, 18000, nullptr, &total, result, "EUR") != 0) state.SkipWithError("mix failed");
  }
}
BENCHMARK(BM_CalculateRequested)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
