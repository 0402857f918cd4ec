// Services that touch files: the workstation journal ("initlog", "log",
// "diario", "actualiza_log"), the dates, ages and length of a file
// ("infofich") and the copy of a forms-assignment file to the forms server
// ("nmpipe").
//
// Journal line: "<kind> <workstation> <marker>  hh:mm:ss <text>\n" (printf
// "%d %02d %s  %s "), kind 9 and marker " L        " for "log", 4 and
// " D        " for "diario"; line feeds of the text become '@'.
// Paths are the system's paths (drive letters, '\'), opened as given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "upf_int.h"
#include "veq/bind_env.h"
#include "veq/kernel/pipe.h"
#include "veq/osd.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr std::size_t kPiece = 256;                        // bytes per message to the forms server
constexpr auto kPipeBusy = std::chrono::seconds(5);        // waiting for a free instance

struct journal_state {
  std::string path;
  int level = 5;
};

journal_state &jr() {
  static journal_state j;
  return j;
}

std::tm localTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// The report of an open that failed with errno e.
int openFailure(const char *step, const std::string &given, const std::string &path, int e) {
  if (e == ENOENT) {
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st{};
    const bool dirThere = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    report(step, format(dirThere ? "Fichero '%s' no encontrado" : UPF_T("No se encontró el path de '%s'"), given.c_str()));
  } else if (e == ENOTDIR) {
    report(step, format(UPF_T("No se encontró el path de '%s'"), given.c_str()));
  } else {
    report(step, format("Error %u al abrir el fichero '%s'", static_cast<unsigned>(e), given.c_str()));
  }
  return 5;
}

// Opens an existing regular file (a directory does not open, as on the
// system the services were written for); -1 when reported.
int openFile(const char *step, const std::string &given, int flags) {
  const std::string path = map_path(given);
  const int fd = osd_file_openNoWait(path.c_str(), flags | O_CLOEXEC, 0);
  if (fd < 0) {
    openFailure(step, given, path, errno);
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    openFailure(step, given, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return -1;
  }
  return fd;
}

// The eight items of one date of a file into "retd".
int packDate(const char *suffix, const statx_timestamp &ts, int64_t now) {
  const std::tm f = localTime(ts.tv_sec), n = localTime(now);
  const long days = upf_days_between(f.tm_mday, f.tm_mon + 1, f.tm_year + 1900, n.tm_mday, n.tm_mon + 1, n.tm_year + 1900, 0);
  const long age = days * 86400 + (n.tm_hour * 3600 + n.tm_min * 60 + n.tm_sec) - (f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec);
  const std::pair<const char *, std::string> items[] = {
      {"Dia", format("%02u", static_cast<unsigned>(f.tm_mday))},
      {"Mes", format("%02u", static_cast<unsigned>(f.tm_mon + 1))},
      {"Anyo", format("%04u", static_cast<unsigned>(f.tm_year + 1900))},
      {"Hora", format("%02u", static_cast<unsigned>(f.tm_hour))},
      {"Minuto", format("%02u", static_cast<unsigned>(f.tm_min))},
      {"Segundo", format("%02u", static_cast<unsigned>(f.tm_sec))},
      {"Tiempo", format("%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(f.tm_year + 1900),
                        static_cast<unsigned>(f.tm_mon + 1), static_cast<unsigned>(f.tm_mday),
                        static_cast<unsigned>(f.tm_hour), static_cast<unsigned>(f.tm_min), static_cast<unsigned>(f.tm_sec))},
      {"Edad", format("%+ld", age)},
  };
  for (const auto &[prefix, value] : items)
    if (upf_pack_retd((std::string(prefix) + suffix).c_str(), value.c_str()) != 0) return 11;
  return 0;
}

bool isPipeName(const std::string &name) {
  return name.size() > 6 && (name[0] == '\\' || name[0] == '/') && (name[5] == '\\' || name[5] == '/') &&
         ieq(name.substr(1, 4), "PIPE");
}

// The forms server's end: a pipe of the kernel, or an existing file.
class forms_target {
 public:
  // 0, or the system's code of the failure.
  int open(const std::string &name) {
    if (isPipeName(name)) {
      pipe_ = true;
      const veq::kernel::err e = veq::kernel::pipe_open(name, end_, kPipeBusy, veq::kernel::system_clock());
      if (e == veq::kernel::err::ok) return 0;
      const int code = veq::kernel::last_errno();
      return code ? code : static_cast<int>(e);
    }
    // Not waited on when it is a FIFO without a reader.
    fd_ = osd_file_openNoWait(map_path(name).c_str(), O_WRONLY | O_CLOEXEC, 0);
    return fd_ < 0 ? errno : 0;
  }
  // 0 all written, -1 fewer bytes written, else the system's code.
  int write(const char *p, std::size_t n, std::size_t &written) {
    written = 0;
    if (pipe_) {
      if (end_.write(p, n) != veq::kernel::err::ok) return veq::kernel::last_errno() ? veq::kernel::last_errno() : EPIPE;
      written = n;
      return 0;
    }
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) return errno;
    written = static_cast<std::size_t>(w);
    return written == n ? 0 : -1;
  }
  ~forms_target() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  bool pipe_ = false;
  veq::kernel::pipe_end end_;
  int fd_ = -1;
};

}  // namespace

void journal_reset() { jr() = journal_state{}; }

}  // namespace veq::upf

using namespace veq::upf;

extern "C" {

int16_t initlog(int argc, char **, int, char **) {
  const char *step = "initlog";
  const char *path = argc == 4 ? upf_get_string(2) : nullptr;
  const char *level = path ? upf_get_string(3) : nullptr;
  if (!level) {
    report(step, format(UPF_T("Hay %d parámetros. Sólo se admiten 4"), argc));
    return 4;
  }
  jr().path = path;
  jr().level = std::atoi(level);
  return 0;
}

int16_t log_diario(int argc, char **argv, int, char **) {
  const char *step = "log/diario";
  const bool isLog = argc > 1 && std::strcmp(argv[1], "log") == 0;
  const int count = isLog ? 4 : 3;
  const char *text = argc == count ? upf_get_string(count - 1) : nullptr;
  const char *level = isLog && text ? upf_get_string(2) : nullptr;
  if (!text || (isLog && !level)) {
    report(step, format(UPF_T("Hay %d parámetros. Sólo se admiten %d"), argc, count));
    return 4;
  }
  journal_state &j = jr();
  if (isLog && std::atoi(level) > j.level) return 0;
  const char *pto = veq_getenv("PTO");
  if (!pto) {
    report(step, UPF_T("No se encontró la variable de entorno PTO"));
    return 8;
  }
  const std::tm t = localTime(upf_now());
  std::string line = format("%d %02d %s  %02d:%02d:%02d ", isLog ? 9 : 4, std::atoi(pto), isLog ? " L        " : " D        ",
                            t.tm_hour, t.tm_min, t.tm_sec);
  for (const char *p = text; *p; ++p) line += *p == '\n' ? '@' : *p;
  line += '\n';
  std::FILE *f = j.path.empty() ? nullptr : std::fopen(map_path(j.path).c_str(), "ab");
  if (!f) {
    report(step, format("No se pudo abrir '%s'", j.path.c_str()));
    return 5;
  }
  const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  if (std::fclose(f) != 0 || !ok) {
    report(step, format("No se pudo escribir en '%s'", j.path.c_str()));
    return 5;
  }
  return 0;
}

int16_t actualiza_log(int argc, char **, int, char **) {
  const char *step = "actualiza_log";
  if (argc != 2) {
    report(step, format(UPF_T("Hay %d parámetros. Sólo se admiten 2"), argc));
    return 4;
  }
  const std::string given = jr().path;
  const int fd = openFile(step, given, O_RDWR);
  if (fd < 0) return 5;
  const auto now = upf_clock().now();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now);
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(secs.count()), static_cast<long>((now - secs).count())}};
  const int rc = ::futimens(fd, times);
  const int e = errno;
  ::close(fd);
  if (rc != 0) {
    report(step, format(UPF_T("Error %d al modificar información del fichero '%s'"), e, given.c_str()));
    return 5;
  }
  return 0;
}

int16_t infofich(int argc, char **, int, char **) {
  const char *step = "infofich";
  const char *path = argc == 3 ? upf_get_string(2) : nullptr;
  if (!path) {
    report(step, UPF_T("Número erróneo de parámetros"));
    return 4;
  }
  const int fd = openFile(step, path, O_RDONLY);
  if (fd < 0) return 5;
  struct statx sx{};
  const int rc = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx);
  const int e = errno;
  ::close(fd);
  if (rc != 0) {
    report(step, format(UPF_T("Error %d al tomar información sobre el fichero '%s'"), e, path));
    return 5;
  }
  // Creation: the birth time where the file system keeps one.
  const statx_timestamp created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  const int64_t now = upf_now();
  if (packDate("Creacion", created, now) || packDate("Acceso", sx.stx_atime, now) || packDate("Modif", sx.stx_mtime, now))
    return 11;
  return static_cast<int16_t>(upf_pack_retd("Longitud", format("%+ld", static_cast<long>(sx.stx_size)).c_str()) == 0 ? 0 : 11);
}

int16_t nmpipe(int argc, char **, int, char **) {
  const char *step = "File2NmPipe";
  const char *file = argc == 4 ? upf_get_string(2) : nullptr;
  const char *name = file ? upf_get_string(3) : nullptr;
  if (!name) {
    report(step, format(UPF_T("Hay %d parámetros. Sólo se admiten 4"), argc));
    return 4;
  }
  std::FILE *in = open_read(file);
  if (!in) {
    report(step, format(UPF_T("No se pudo abrir el fichero de asignación de formularios '%s'"), file));
    return 5;
  }
  forms_target out;
  if (const int code = out.open(name)) {
    std::fclose(in);
    upf_log(1, UPF_T("%s:DosOpen('%s') devolvió un valor de %d\n"), step, name, code);
    report(step, UPF_T("No se pudo establecer comunicación con el servidor de formularios"));
    return 16;
  }
  char piece[kPiece];
  int16_t rc = 0;
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, in);
    if (n == 0) {
      if (std::ferror(in)) {
        report(step, format(UPF_T("Error de lectura del fichero de asignacion de formularios '%s'"), file));
        rc = 7;
      }
      break;
    }
    upf_veq_a_cp850_bloque(piece, static_cast<int>(n));
    std::size_t written = 0;
    const int w = out.write(piece, n, written);
    if (w > 0) upf_log(1, UPF_T("%s:DosWrite('%s') devolvió un valor de %d\n"), step, name, w);
    if (w < 0)
      upf_log(1, UPF_T("%s:Se pidió a DosWrite() que escribiera %d bytes y sólo escribió %d\n"), step, static_cast<int>(n),
              static_cast<int>(written));
    if (w != 0) {
      report(step, UPF_T("Error en comunicación con el servidor de formularios"));
      rc = 16;
      break;
    }
  }
  std::fclose(in);
  return rc;
}

}  // extern "C"
