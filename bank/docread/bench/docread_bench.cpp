// One OCRREAD of a code line (kind 1, pocket 'N') against docsim, per
// second; as its floor the same bytes moved over a bare pty: the two
// command packets, the status and data replies and the two ACKs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dr_int.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

const char kLine[] = "0012345<678901<";

std::string pkt(const std::string &d) {
  const std::vector<uint8_t> p = docread::dr_packet(d);
  return std::string(p.begin(), p.end());
}

void write_all(int fd, const std::string &s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

void read_n(int fd, std::size_t n, const std::atomic<bool> *stop = nullptr) {
  char b[512];
  std::size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      if (stop && *stop) return;
      continue;
    }
    const ssize_t r = ::read(fd, b, std::min(sizeof b, n - got));
    if (r > 0) got += static_cast<std::size_t>(r);
  }
}

void BM_BarePtyRead(benchmark::State &state) {
  int m = -1, s = -1;
  if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  termios t{};
  tcgetattr(s, &t);
  cfmakeraw(&t);
  tcsetattr(s, TCSANOW, &t);
  const std::string c = pkt("C"), b = pkt("B"), st = pkt("S0"), data = pkt(std::string("D") + kLine);
  std::atomic<bool> stop{false};
  std::thread device([&] {
    while (!stop) {
      read_n(m, c.size(), &stop);
      if (stop) return;
      write_all(m, st);
      read_n(m, 1 + b.size(), &stop);  // the ACK, then the font packet
      write_all(m, data);
      read_n(m, 1, &stop);
    }
  });
  for (auto _ : state) {
    write_all(s, c);
    read_n(s, st.size());
    write_all(s, "\x06" + b);
    read_n(s, data.size());
    write_all(s, "\x06");
  }
  stop = true;
  device.join();
  close(s);
  close(m);
}
BENCHMARK(BM_BarePtyRead)->UseRealTime();

struct reader {
  pid_t pid = -1;
  fs::path dir;
  bool ok = false;
  uint8_t cfg[DR_CFG_SIZE] = {};
  reader() {
    std::string name = (fs::temp_directory_path() / "docbench.XXXXXX").string();
    if (!mkdtemp(name.data())) return;
    dir = name;
    setenv("VEQ_RUNDIR", dir.c_str(), 1);
    setenv("VEQ_LIBPATH", STAGE_LIB, 1);
    std::ofstream(dir / "reader.txt") << "data C " << kLine << "\n";
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string script = (dir / "reader.txt").string();
    char *argv[] = {const_cast<char *>("docsim"), const_cast<char *>("-k"), const_cast<char *>("-f"),
                    const_cast<char *>(script.c_str()), nullptr};
    if (posix_spawn(&pid, DOCSIM_EXE, &fa, nullptr, argv, environ) != 0) return;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string path;
    char ch;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n') path += ch;
    close(out[0]);
    setenv("VEQ_COM1", path.c_str(), 1);
    std::memcpy(cfg + DR_CFG_PORT, "COM1", 4);
    cfg[DR_CFG_BAUD] = 0x80;
    cfg[DR_CFG_BAUD + 1] = 0x25;
    cfg[DR_CFG_PARITY] = 'N';
    cfg[DR_CFG_DATA] = 8;
    cfg[DR_CFG_STOP] = 1;
    cfg[DR_CFG_TIMEOUT] = 100;
    cfg[DR_CFG_CAJETIN] = 6;
    std::memcpy(cfg + DR_CFG_OCR, "OCRB", 4);
    uint16_t h = 0;
    ok = OCROPEN(&h, cfg) == 0;
  }
  ~reader() {
    OCRCLOSE(1);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_OcrRead(benchmark::State &state) {
  static reader r;
  if (!r.ok) {
    state.SkipWithError("docsim does not answer");
    return;
  }
  char data[DR_DATA_MAX];
  uint16_t len = 0;
  for (auto _ : state)
    if (OCRREAD(1, data, &len, 1, 'N') != 0 || len != sizeof kLine - 1) {
      state.SkipWithError("read failed");
      break;
    }
}
BENCHMARK(BM_OcrRead)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
