// CopiaFichero: the copy in blocks of 2,048 bytes into a pipe or an
// existing file; and the library's start and end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "veq/dllkit.h"
#include "veq/filecopy.h"
#include "veq/kernel/pipe.h"
#include "veq/kernel/pipenet.h"

namespace filecopy {

namespace {

namespace kn = veq::kernel;

constexpr const char *kTag = "CopiaFichero";
constexpr std::size_t kBlock = 2048;
constexpr int kBusyWaits = 3;
constexpr auto kBusyWait = std::chrono::milliseconds(2000);

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i] == '/' ? '\\' : s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool is_pipe_name(const std::string &name) {
  std::string node, rest;
  return starts_with_nocase(name, "\\PIPE\\") || kn::pipe_node_split(name, node, rest) != kn::err::not_found;
}

// The destination: a pipe's client end or an open file.
class destination {
 public:
  // 0 open, else the error number to report.
  long open(const std::string &name) {
    if (is_pipe_name(name)) {
      pipe_ = true;
      kn::err e = kn::pipe_open(name, end_, kn::nanos(0));
      for (int i = 0; e == kn::err::busy && i < kBusyWaits; ++i) {
        dll_log(2, kTag, "PIPE %s OCUPADA\n", name.c_str());
        e = kn::pipe_open(name, end_, kBusyWait);
      }
      return e == kn::err::ok ? 0 : static_cast<long>(e);
    }
    fd_ = ::open(dll_local_path(name).c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return fd_ < 0 ? errno : 0;
  }
  // One block: one message of a pipe. 0 or the error number.
  long write(const char *p, std::size_t n) {
    if (pipe_) {
      const kn::err e = end_.write(p, n);
      return e == kn::err::ok ? 0 : static_cast<long>(e);
    }
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return 0;
  }
  // Until the server has taken every message; a file to the disk (a
  // device or a fifo has nothing to write to a disk).
  long flush() {
    if (pipe_) {
      const kn::err e = end_.drain();
      return e == kn::err::ok ? 0 : static_cast<long>(e);
    }
    if (fsync(fd_) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
  }
  long close() {
    if (pipe_) {
      end_.close();
      return 0;
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }
  ~destination() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  bool pipe_ = false;
  kn::pipe_end end_;
  int fd_ = -1;
};

struct fd_guard {
  int fd;
  ~fd_guard() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the source for reading, only when it exists and is not a folder.
// 0, or the error number.
long open_source(const std::string &src, int &fd) {
  if (src.empty()) return ENOENT;
  fd = ::open(dll_local_path(src).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

}  // namespace

}  // namespace filecopy

int dll_init(void) {
  dll_set_tag("FILECOPY");
  dll_set_log_per_user(false);
  dll_start_lines();
  return 0;
}

void dll_term(void) { dll_end_lines(); }

extern "C" VEQ_API int32_t CopiaFichero(const char *source, const char *dest) {
  using namespace filecopy;
  dll_trace trace(kTag);
  const std::string src = source ? source : "", dst = dest ? dest : "";
  dll_log(3, kTag, "Par\xA0metros: Origen: '%s'\n", src.c_str());
  dll_log(3, kTag, "           Destino: '%s'\n", dst.c_str());
  fd_guard in{-1};
  long e = open_source(src, in.fd);
  if (e != 0) {
    dll_log(1, kTag, "Erorr %ld en DosOpen() al abrir el fichero de origen: '%s'\n", e, src.c_str());
    return 5;
  }
  dll_log(4, kTag, "Abriendo destino '%s'\n", dst.c_str());
  destination out;
  if (e = dst.empty() ? ENOENT : out.open(dst); e != 0) {
    dll_log(1, kTag, "Error %ld en DosOpen\n", e);
    dll_log(1, kTag, "No se pudo abrir la pipe '%s'\n", dst.c_str());
    return 10;
  }
  dll_log(4, kTag, "Volcando...\n");
  int32_t rc = 0;
  long total = 0;
  char buf[kBlock];
  for (;;) {
    std::memset(buf, 0, sizeof buf);
    const ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      dll_log(1, kTag, "Error %ld en DosRead al leer fichero '%s'\n", static_cast<long>(errno), src.c_str());
      rc = 7;
      break;
    }
    if (n == 0) break;
    dll_log(5, kTag, "L\xA1nea le\xA1" "da (len %d, bytes read %ld): '%.*s'\n", static_cast<int>(n),
            static_cast<long>(n), static_cast<int>(n), buf);
    if (e = out.write(buf, static_cast<std::size_t>(n)); e != 0) {
      dll_log(1, kTag, "Error %ld en DosWrite\n", e);
      rc = 20;
      break;
    }
    total += n;
  }
  dll_log(4, kTag, "Volcado completo. Resultado: %ld\n", total);
  if (rc == 0) {
    dll_log(4, kTag, "Haciendo DosResetBuffer('%s')\n", dst.c_str());
    if (e = out.flush(); e != 0) {
      dll_log(1, kTag, "Error %ld en DosResetBuffer(%s)\n", e, dst.c_str());
      rc = 30;
    }
  }
  dll_log(4, kTag, "Cerrando ficheros...\n");
  if (e = out.close(); e != 0) {
    dll_log(1, kTag, "Error %ld en DosClose('%s')\n", e, dst.c_str());
    rc = 40;
  }
  return rc;
}
