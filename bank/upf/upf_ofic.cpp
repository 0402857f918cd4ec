// The office profile and the service "carga_ini".
//
// The office profile is a text profile: an application is a section
// "[NAME]" (names compared without regard to case), a key a line
// "name=value" inside it, keys in file order; its lines read as
// veq/com_prof.h says (comments and lines without '=' hold no key), and
// one quote at each end of a value is removed when it is read. Each
// lee_ini reads the whole file under a shared lock: while the file cannot
// be opened, or a writer holds an exclusive lock on it, the
// reading is tried again, 100 times 100 ms apart (on the services' clock).
//
// carga_ini reads the applications GENERAL_OF, TPCOM_OF, GENERAL_P<PTO> and
// TPCOM_P<PTO> of the profile named by CONFIG_OFIC into the result buffer
// "CONSTAN", then the section "general" of the private configuration named
// by VEQTPC_APPL, which names the files of the send-buffer composition and
// of the field dictionary, and loads both.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "upf_int.h"
#include "veq/com_prof.h"
#include "veq/bind_env.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr int kAttempts = 100;
constexpr auto kPause = std::chrono::milliseconds(100);

struct key_line {
  std::string name, value;
};

enum class got { ok, locked, error };

// One attempt: the whole file under a shared lock.
got readProfile(const std::string &path, std::string &text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return got::locked;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return got::locked;
  }
  text.clear();
  char chunk[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return n < 0 ? got::error : got::ok;
}

// The keys of an application in file order; false when it has none.
bool keysOf(const std::string &text, const std::string &application, std::vector<key_line> &keys) {
  keys.clear();
  bool inside = false, found = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const ComProfLine line = com_prof_line(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.kind == ComProfKind::section) {
      if (found && inside) break;  // the first section of that name only
      inside = ieq(line.name, application);
      found = found || inside;
    } else if (inside && line.kind == ComProfKind::value && !line.name.empty()) {
      keys.push_back({line.name, line.value});
    }
  }
  return !keys.empty();
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

int lee_ini(const char *profile, const char *application, const char *buffer) {
  const std::string given = profile ? profile : "";
  const std::string path = map_path(given);
  std::string text;
  got r = got::locked;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    r = readProfile(path, text);
    if (r != got::locked) break;
    if (attempt < kAttempts) veq::kernel::sleep_for(kPause, upf_clock());
  }
  if (r == got::locked) {
    upf_log(1, "Error en PrfOpenProfile(%s)\n", given.c_str());
    return 2;
  }
  if (r == got::error) {
    upf_log(1, "%s", UPF_T("Error de petición de tamaño\n"));
    return 4;
  }
  std::vector<key_line> keys;
  const std::string app = application ? application : "";
  if (!keysOf(text, app, keys)) {
    upf_log(1, UPF_T("Clave de aplicación '%s' no encontrada\n"), app.c_str());
    return 6;
  }
  for (key_line &k : keys) {
    upf_log(4, "Leyendo '%s'...\n", k.name.c_str());
    std::string raw = com_prof_unquote(k.value), value;
    if (int rc = expande_valor(raw, value)) return 1000 + rc;
    upf_log(4, "%s=%s\n", k.name.c_str(), value.c_str());
    if (upf_pack_buffer(buffer, k.name.c_str(), value.c_str()) != 0) {
      upf_log(1, "%s", UPF_T("Error de asignación de memoria\n"));
      return 3;
    }
  }
  return 0;
}

extern "C" int16_t carga_ini(int argc, char **, int, char **) {
  const char *step = "carga_ini";
  if (argc != 2) {
    report(step, UPF_T("Número erróneo de parámetros"));
    return 4;
  }
  const char *pto = veq_getenv("PTO");
  if (!pto) {
    report(step, "No existe la variable de entorno 'PTO'");
    return 8;
  }
  for (const char *name : {"CONFIG_OFIC", "VEQTPC_APPL"}) {
    if (!veq_getenv(name)) {
      report(step, format("No existe la variable de entorno %s", name));
      return 8;
    }
  }
  const std::string profile = veq_getenv("CONFIG_OFIC"), config = veq_getenv("VEQTPC_APPL");
  upf_log(4, "Nombre del fichero INI: '%s'\n", profile.c_str());
  const std::string apps[] = {"GENERAL_OF", "TPCOM_OF", std::string("GENERAL_P") + pto, std::string("TPCOM_P") + pto};
  for (const std::string &app : apps) {
    upf_log(4, "Voy a llamar a ofic, %s\n", app.c_str());
    if (int rc = lee_ini(profile.c_str(), app.c_str(), "CONSTAN")) {
      report(step, format("Error %d en lee_ini de %s", rc, app.c_str()));
      return 9;
    }
  }
  upf_log(4, "Voy a llamar a CFG, general\n");
  upf_cfgvar files[] = {{"FICHERO_ATRIBUTOS", {}, 0},
                        {"FICHERO_PROPIEDADES", {}, 0},
                        {"FICHERO_DICCIONARIO", {}, 0},
                        {nullptr, {}, 0}};
  if (lee_cfg(config.c_str(), "general", files) != 0) return 9;
  upf_log(4, "Hecho.\n");
  upf_log(4, "%s", UPF_T("Inicializando composición de buffer de envío..\n"));
  int n = compbuf_inicializa(files[0].value.c_str(), files[1].value.c_str());
  // The tables load once per process: a later call answers with the
  // outcome of that load.
  if (n == 4) n = compbuf_estado();
  upf_log(4, "InicializaCompbuf()=%d\n", n);
  if (n == 1) {
    report(step, UPF_T("Error físico al inicializar composición buffer envío\n"));
    return 7;
  }
  if (n == 2) {
    report(step, UPF_T("Error de sintaxis al inicializar composición buffer envío\n"));
    return 6;
  }
  if (n == 3) {
    report(step, UPF_T("Error de asignación de memoria al inicializar composición buffer envío\n"));
    return 11;
  }
  if (n != 0) {
    report(step, format(UPF_T("Error %d (no soportado) al inicializar composición buffer envío\n"), n));
    return 12;
  }
  upf_log(4, "Inicializando diccionario de campos...\n");
  return static_cast<int16_t>(CargaDefDiccio(files[2].value.c_str()));
}
