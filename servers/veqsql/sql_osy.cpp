// System glue of the SQL server: the message file, host-variable files,
// environment, time, process id and the trace log file.
//
// Host-variable files (':@' inputs and '@' targets) are relative names below
// the directory of the setting VEQ_SQLFILES, read once from the server's
// environment when it starts: a client that sets VEQ_SQLFILES through a '$'
// target later changes its own host variables, never this directory. No
// absolute name, no "..", no link followed on the way ('\' counts as '/'),
// and only regular files: a FIFO or device is refused without being waited
// on. Without the setting no file is read or written. The log file is made with mode 0600 without following
// a link, and locked while this process writes it, so that two servers never
// share one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sql_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/com_below.h"
#include "veq/osd.h"

namespace veq::sql {

namespace {

struct LogFile {
  int fd = -1;
  long offset = 0;
};
LogFile g_log;
FILE *g_mes = nullptr;
std::string g_files;  // the directory of VEQ_SQLFILES at the start, empty without it

// The longest input file read into a host variable.
constexpr std::size_t kInputMax = std::size_t{16} << 20;

// Opens `rel` below the files directory with the flags of the last step,
// without waiting on a FIFO; -1 when the name leaves the directory, meets a
// link, cannot be opened or is no regular file.
int openBelow(const std::string &rel, int flags) {
  std::vector<std::string> parts;
  if (g_files.empty() || !com_below_parts(rel, parts)) return -1;
  const int fd = com_open_below(g_files.c_str(), parts, flags | O_NONBLOCK, 0600);
  struct stat st{};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void osy_init_files() {
  const char *base = veq_getenv("VEQ_SQLFILES");
  g_files = base ? base : "";
}

int osy_open_input(const std::string &path, int &fd, std::size_t &size) {
  fd = openBelow(path, O_RDONLY);
  if (fd < 0) return 1;
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    fd = -1;
    return 1;
  }
  size = static_cast<std::size_t>(st.st_size);
  return 0;
}

int osy_input(int fd, std::string &data, std::size_t size) {
  if (size > kInputMax) {
    ::close(fd);
    return 1;
  }
  data.assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data.data() + got, size - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return got == size && closed ? 0 : 1;
}

int osy_output(const std::string &path, std::string_view data) {
  // Truncated only once it is known to be a regular file.
  const int fd = openBelow(path, O_WRONLY | O_CREAT);
  if (fd < 0) return 1;
  if (ftruncate(fd, 0) != 0) {
    ::close(fd);
    return 1;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return done == data.size() && closed ? 0 : 1;
}

int osy_put_keyword(const std::string &name, std::string_view value) {
  const std::string entry = name + "=" + std::string(value);
  return veq_putenv(entry.c_str()) == 0 ? 0 : 1;
}

const char *osy_getenv(const char *name) { return veq_getenv(name); }

bool osy_fopen(const std::string &path) {
  osy_fclose();
  g_mes = std::fopen(path.c_str(), "r");
  return g_mes != nullptr;
}

bool osy_fgets(std::string &line) {
  char buf[1000];
  if (!g_mes || !std::fgets(buf, sizeof buf, g_mes)) return false;
  line = buf;
  return true;
}

void osy_fclose() {
  if (g_mes) std::fclose(g_mes);
  g_mes = nullptr;
}

int osy_create_log_file(const std::string &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0 ||
      fchmod(fd, 0600) != 0) {
    ::close(fd);
    return 1;
  }
  g_log.fd = fd;
  g_log.offset = 0;
  return 0;
}

std::string osy_get_time() {
  const struct tm *t = osd_time_getlocal();
  char b[40] = "";
  if (t)
    std::snprintf(b, sizeof b, "%04d.%02d.%02d %02d:%02d:%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                  t->tm_hour, t->tm_min, t->tm_sec);
  return b;
}

int32_t osy_get_ups_id() { return osd_process_getId(); }

int osy_write_log(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(g_log.fd, text.data() + done, text.size() - done, g_log.offset);
    if (n <= 0) return SE_TRACEWRITE;
    done += static_cast<std::size_t>(n);
    g_log.offset += n;
  }
  return 0;
}

// Written data is the file's once write returns; a flush only checks that
// the log is still open.
int osy_flush_log_file() { return g_log.fd >= 0 ? 0 : SE_TRACEWRITE; }

int osy_set_log_offset(long offset) {
  if (g_log.fd < 0 || offset < 0) return SE_TRACEWRITE;
  g_log.offset = offset;
  return 0;
}

long osy_log_offset() { return g_log.offset; }

int osy_close_log_file() {
  const int fd = g_log.fd;
  g_log.fd = -1;
  return fd >= 0 && ::close(fd) == 0 ? 0 : SE_TRACEWRITE;
}

}  // namespace veq::sql
