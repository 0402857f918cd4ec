// REQBRIDGE's log and console pop-up.
#include <fcntl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "rb_int.h"

namespace reqbridge {

namespace {

struct log_state {
  std::mutex mu;
  std::FILE *f = nullptr;
  int level = 1;
};

log_state &lg() {
  static log_state *s = new log_state;  // written to until the process ends
  return *s;
}

void stamp(std::FILE *f) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  const time_t now = tv.tv_sec;
  localtime_r(&now, &t);
  std::fprintf(f, "[%02d/%02d]%02d:%02d:%02d.%.3hu:", t.tm_mday, t.tm_mon + 1, t.tm_hour, t.tm_min, t.tm_sec,
               static_cast<unsigned short>(tv.tv_usec / 1000));
}

void write_line(int level, const char *fmt, std::va_list ap) {
  log_state &s = lg();
  std::lock_guard lk(s.mu);
  if (level > s.level && s.f) return;
  std::FILE *f = s.f ? s.f : stderr;
  stamp(f);
  std::vfprintf(f, fmt, ap);
  std::fflush(f);
}

}  // namespace

bool log_open(const std::string &path, int level) {
  log_state &s = lg();
  std::lock_guard lk(s.mu);
  s.level = level;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  s.f = fdopen(fd, "w");
  if (!s.f) {
    ::close(fd);
    return false;
  }
  std::setvbuf(s.f, nullptr, _IONBF, 0);
  return true;
}

void log_line(int level, const char *fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  write_line(level, fmt, ap);
  va_end(ap);
}

void log_usage() {
  static const char *const lines[] = {
      "*** Parámetros válidos:\n",
      "***    -a<aplic.>  - Nombre de la aplicación asociada (p.ej.TELE)\n",
      "***    -f<fichero> - Nombre del fichero de comunicación (path completo)\n",
      "***    -p<fichero> - Nombre del fichero de arranque de la aplicación remota\n",
      "***    -t<tiempo>  - Tiempo (en ms) entre muestreos del fichero de comunicaciones\n",
      "***    -v<nivel>   - Nivel de detalle del fichero de log\n",
      "***    -g          - Volver a llamar el cmd de arranque al recibir GETFOCUS\n",
  };
  for (const char *l : lines) log_line(1, "%s", l);
}

void popup(const char *fmt, ...) {
  char text[512];
  std::va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // The console: the terminal of standard input, when it is one.
  const char *tty_name = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
  const int tty = tty_name ? ::open(tty_name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (tty < 0) {
    std::fprintf(stderr, "%s\n", text);
    bool open;
    {
      std::lock_guard lk(lg().mu);
      open = lg().f != nullptr;
    }
    if (open) log_line(1, "%s\n", text);
    return;
  }
  // Rows 9 to 19 in reverse video (attribute 0x70), the text centred on
  // row 11 (rows and columns from 0), then one key in raw mode.
  std::string screen = "\x1b[s\x1b[7m";
  for (int row = 9; row <= 19; ++row) screen += "\x1b[" + std::to_string(row + 1) + ";1H" + std::string(80, ' ');
  int len = 0;  // characters, not bytes: a UTF-8 sequence is one
  for (const char *c = text; *c; ++c) len += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
  const int col = len < 80 ? (80 - len) / 2 : 0;
  screen += "\x1b[12;" + std::to_string(col + 1) + "H" + text + "\x1b[0m";
  [[maybe_unused]] ssize_t w = ::write(tty, screen.data(), screen.size());
  termios old{}, raw{};
  if (tcgetattr(tty, &old) == 0) {
    raw = old;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &raw);
    char key;
    [[maybe_unused]] ssize_t r = ::read(tty, &key, 1);
    tcsetattr(tty, TCSANOW, &old);
  }
  const char restore[] = "\x1b[2J\x1b[u";
  w = ::write(tty, restore, sizeof restore - 1);
  ::close(tty);
}

}  // namespace reqbridge
