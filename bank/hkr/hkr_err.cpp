// HKR's error files: one record per failed session call or refused request,
// rotated by size through numbered older files under a system-wide mutex,
// and the result items of a failed call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hkr_int.h"

namespace hkr {
namespace {

constexpr const char *kMutex = "/SEM32/HKR/HKR.ERR";

std::string numbered(const std::string &name, int n) {
  char num[8];
  std::snprintf(num, sizeof num, "%.2d", n);
  return name.substr(0, name.size() >= 2 ? name.size() - 2 : 0) + num;
}

bool take_mutex() {
  server &s = S();
  const char *self = "hkr_err";
  if (!s.err_mutex_ok) return false;
  bool died = false;
  const veq::kernel::err e = s.err_mutex.request(veq::kernel::forever, veq::kernel::system_clock(), &died);
  if (e == veq::kernel::err::ok) return true;
  HKR_TP(1, "UTIL", "%s: DosSemRequest() failed, rc=%d", self, static_cast<int>(e));
  return false;
}

void rotate() {
  server &s = S();
  const char *self = "hkr_err";
  struct stat st{};
  if (::stat(s.errfile.c_str(), &st) != 0) {
    if (errno != ENOENT) HKR_TP(1, "UTIL", "%s: stat(%s) failed, errno=%d", self, s.errfile.c_str(), errno);
    return;
  }
  if (st.st_size <= s.err_limit) return;
  const std::string last = numbered(s.errfile, s.err_count);
  ::unlink(last.c_str());
  for (int n = s.err_count; n >= 2; --n) {
    const std::string from = numbered(s.errfile, n - 1), to = numbered(s.errfile, n);
    if (::access(from.c_str(), F_OK) != 0) continue;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      HKR_TP(1, "UTIL", "%s: rename(%s,%s) failed, errno=%d", self, from.c_str(), to.c_str(), errno);
      return;
    }
  }
  const std::string first = numbered(s.errfile, 1);
  if (std::rename(s.errfile.c_str(), first.c_str()) != 0)
    HKR_TP(1, "UTIL", "%s: rename(%s,%s) failed, errno=%d", self, s.errfile.c_str(), first.c_str(), errno);
}

// Writes one record: the head line, the body, the tail line.
bool write_record(const std::string &body) {
  server &s = S();
  const char *self = "hkr_err";
  if (s.errfile.empty()) return false;
  const bool held = take_mutex();
  if (held && s.err_count > 0) rotate();
  bool ok = false;
  const int fd = ::open(s.errfile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    HKR_TP(1, "UTIL", "%s: fopen(%s) failed, errno=%d", self, s.errfile.c_str(), errno);
  } else {
    const std::string rec = err_head(s.err_id, static_cast<long>(std::time(nullptr))) + body + std::string(79, '=') + "\n";
    ok = ::write(fd, rec.data(), rec.size()) == static_cast<ssize_t>(rec.size());
    ::close(fd);
  }
  if (held) s.err_mutex.release();
  return ok;
}

std::string vformat(std::size_t max, const char *format, va_list ap) {
  std::string out(max + 1, '\0');
  const int n = std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), max));
  return out;
}

}  // namespace

std::string err_head(const std::string &id, long when) {
  const time_t t = static_cast<time_t>(when);
  struct tm tmv{};
  localtime_r(&t, &tmv);
  char text[64] = {};
  asctime_r(&tmv, text);
  std::string head = "=== " + id + " === " + std::string(text, 24) + " ";
  if (head.size() < 79) head.append(79 - head.size(), '=');
  return head + "\n";
}

bool parse_E(const char *text, int &count, long &limit) {
  if (!text) return false;
  int c = 0;
  long kb = 0;
  char tail = 0;
  if (std::sscanf(text, "%d,%ld%c", &c, &kb, &tail) != 2) return false;
  if (c > 99) c = 99;
  if (kb < 0 || kb > 1024L * 1024L * 1024L) kb = kb < 0 ? 0 : 1024L * 1024L * 1024L;
  long bytes = kb * 1024;
  if (bytes < 20480) bytes = 20480;
  count = c;
  limit = bytes;
  return true;
}

void err_prepare() {
  server &s = S();
  const char *self = "hkr_init";
  const std::string name = s.lname.empty() ? s.program : s.lname;
  s.errfile = map_path("c:\\tmp\\" + name + ".err");
  if (s.err_count <= 0) ::unlink(s.errfile.c_str());
  veq::kernel::err e = veq::kernel::mutex_sem::open(kMutex, s.err_mutex);
  if (e != veq::kernel::err::ok) e = veq::kernel::mutex_sem::create(kMutex, s.err_mutex);
  if (e != veq::kernel::err::ok) e = veq::kernel::mutex_sem::open(kMutex, s.err_mutex);
  s.err_mutex_ok = e == veq::kernel::err::ok;
  if (!s.err_mutex_ok) HKR_TP(1, "INIT", "%s: DosCreate/OpenSem(%s) failed, rc=%d", self, kMutex, static_cast<int>(e));
}

void err_report(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = vformat(263, format, ap);
  va_end(ap);
  HKR_TP(1, "UTIL", "> %s: %s", "hkr_err", text.c_str());
  if (!write_record("\n" + text + "\n")) HKR_TP(1, "UTIL", "%s: open_errfile() failed", "hkr_err");
}

void comm_error(uint16_t primary, uint32_t secondary, const char *format, ...) {
  server &s = S();
  va_list ap;
  va_start(ap, format);
  const std::string text = vformat(263, format, ap);
  va_end(ap);
  HKR_TP(1, "UTIL", "> %s(%.4x,%.8lx,%s)", "hkr_comm_err", primary, static_cast<unsigned long>(secondary), text.c_str());
  char ptext[64] = {}, stext[64] = {};
  s.sc.err_mess(primary, secondary, ptext, stext);
  ptext[40] = stext[40] = '\0';
  char *diag = nullptr;
  void *list[2] = {&diag, nullptr};
  s.sc.control(s.sd, SC_CTL_DIAGNOSTIC, list);
  std::string body = "\n" + text + "prc: " + ptext + " src: " + stext + "\n";
  if (diag && *diag) body += std::string(diag) + "\n";
  std::free(diag);
  if (!write_record(body)) HKR_TP(1, "UTIL", "%s: open_errfile() failed", "hkr_comm_err");
}

void pack_failed(uint16_t primary, uint32_t secondary) {
  server &s = S();
  char ptext[64] = {}, stext[64] = {};
  s.sc.err_mess(primary, secondary, ptext, stext);
  ptext[40] = stext[40] = '\0';
  upf_pack_fmt("lua_primrc", "0x%.4x", primary);
  upf_pack_fmt("lua_secrc", "0x%.8lx", static_cast<unsigned long>(secondary));
  upf_pack_item(ptext, "lua_txt_primrc");
  upf_pack_item(stext, "lua_txt_secrc");
}

}  // namespace hkr
