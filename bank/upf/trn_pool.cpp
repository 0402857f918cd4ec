// The pool of transaction definitions and its services. Single-file mode
// (pool size 0, the start): cargadeftrn loads one file whose definitions
// stay until the next load. Pool mode (inittrnpool): a transaction's file
// "<directory>/<name up to its first '_'>.DFT" is read the first time the
// transaction is needed, and the definitions loaded earliest are dropped
// beyond the pool size (never the one being looked up).
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "upf_int.h"
#include "veq/kernel/clock.h"

namespace veq::upf {
namespace {

constexpr int kPoolMax = 50;
constexpr int kHeaderMin = 4, kHeaderMax = 50;

const Transaccion *findLoaded(const char *name) {
  for (const auto &t : eng().pool)
    if (strcasecmp(t->nombre.c_str(), name) == 0) return t.get();
  return nullptr;
}

// Drops the definition loaded earliest (the first in the list among equal
// times), never `keep`.
void dropEarliest(const Transaccion *keep) {
  auto &pool = eng().pool;
  auto victim = pool.end();
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    if (it->get() == keep) continue;
    if (victim == pool.end() || (*it)->cargada < (*victim)->cargada) victim = it;
  }
  if (victim == pool.end()) return;
  upf_log(1, UPF_T("Descargando de memoria la definición de transacción '%s'...\n"), (*victim)->nombre.c_str());
  pool.erase(victim);
}

void trimPool(const Transaccion *keep) {
  engine &e = eng();
  for (long n = static_cast<long>(e.pool.size()) - e.definiciones; n > 0; --n) dropEarliest(keep);
}

// Loads a file; in pool mode the trim spares the first definition named
// `wanted`.
int load(const char *path, const char *wanted) {
  engine &e = eng();
  const char *step = "CargaDefTran";
  if (e.definiciones == 0) DescargaDefiniciones();
  std::FILE *f = open_read(path);
  if (!f) {
    report(step, format(UPF_T("No se pudo abrir el fichero de definición de formato de transacciones '%s'"), path));
    return 5;
  }
  reset_reader();
  std::string line;
  int lineno = 0;
  for (;;) {
    const int got = read_line(f, line);
    if (got < 0) {
      report(step, format(UPF_T("Error de lectura del fichero de definición de formato de transacciones '%s'"), path));
      std::fclose(f);
      DescargaDefiniciones();
      return 7;
    }
    if (got == 0) break;
    cut_trailing_blanks(line);
    if (int rc = ProcesaLineaTran(line.c_str(), ++lineno)) {
      std::fclose(f);
      dump_definitions();
      DescargaDefiniciones();
      return rc;
    }
  }
  std::fclose(f);
  e.lector.t = nullptr;  // the trim below may drop what the reader last built
  e.lector.cabeza = nullptr;
  dump_definitions();
  if (e.definiciones > 0) trimPool(wanted ? findLoaded(wanted) : nullptr);
  return 0;
}

// A transaction's file is looked for only under its own name: a name that
// holds a path separator names no file of the definition directory.
bool fileName(const char *name) { return !std::strpbrk(name, "/\\"); }

}  // namespace

engine &eng() {
  static engine e;
  return e;
}

void upf_trn_clock(veq::kernel::clock *c) { eng().clk = c; }

void upf_trn_reset() {
  veq::kernel::clock *c = eng().clk;
  eng() = engine{};
  eng().clk = c;
}

int64_t now_seconds() {
  veq::kernel::clock &c = eng().clk ? *eng().clk : veq::kernel::system_clock();
  return std::chrono::duration_cast<std::chrono::seconds>(c.now()).count();
}

const std::string *valor(const std::string &name) {
  const auto &v = eng().valores;
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (it->first == name) return &it->second;
  return nullptr;
}

std::string item_name(const Campo &f, const Bloque &b, int j, bool brackets) {
  if (!b.repetido()) return f.nombre;
  return f.nombre + (brackets ? "[" + std::to_string(j) + "]" : "_" + std::to_string(j));
}

int CargaDefTran(const char *path) { return load(path, nullptr); }

int ExisteTransaccion(const char *name, const Transaccion **out) {
  engine &e = eng();
  const char *step = "ExisteTransaccion";
  if (out) *out = nullptr;
  const char *n = name ? name : "";
  if (const Transaccion *t = findLoaded(n)) {
    if (out) *out = t;
    return 1;
  }
  if (e.definiciones == 0 || !fileName(n)) {
    report(step, format(UPF_T("No se encontró la definición de transacción '%s'"), n));
    return 0;
  }
  const std::string path = TrnNomFich(n);
  upf_log(2, UPF_T("La transacción '%s' no se encontró en memoria. Buscando en el fichero '%s'...\n"), n, path.c_str());
  if (load(path.c_str(), n) != 0) return 0;
  if (const Transaccion *t = findLoaded(n)) {
    if (out) *out = t;
    return 1;
  }
  report(step, format(UPF_T("Se encontró el fichero '%s', pero no se pudo cargar de él la transacción '%s'"), path.c_str(), n));
  return 0;
}

void DescargaLRU() { dropEarliest(nullptr); }
void ControlaTamanyoPool() { trimPool(nullptr); }
int TamanyoPool() { return static_cast<int>(eng().pool.size()); }
int TamanyoMaximoPool() { return eng().definiciones; }
int PosicionesCabecera() { return eng().posiciones; }
const std::vector<std::unique_ptr<Transaccion>> &DefinicionesPool() { return eng().pool; }

std::string TrnNomFich(const char *name) {
  const std::string n = name ? name : "";
  const std::string &dir = eng().directorio;
  const char sep = dir.find('/') != std::string::npos ? '/' : '\\';
  return dir + sep + n.substr(0, n.find('_')) + ".DFT";
}

void DescargaDefiniciones() {
  engine &e = eng();
  e.pool.clear();
  e.lector.t = nullptr;
  e.lector.cabeza = nullptr;
}

}  // namespace veq::upf

using namespace veq::upf;

extern "C" {

int16_t cargadeftrn(int argc, char **, int, char **) {
  const char *path = argc == 3 ? upf_get_string(2) : nullptr;
  if (!path) {
    upf_log(1, "%s", UPF_T("Parámetros erróneos en llamada a CargaTran\n"));
    return 4;
  }
  eng().definiciones = 0;
  return static_cast<int16_t>(CargaDefTran(path));
}

int16_t inittrnpool(int argc, char **, int, char **) {
  const char *step = "inittrnpool";
  const char *dir = argc == 5 ? upf_get_string(2) : nullptr;
  const char *size = argc == 5 ? upf_get_string(3) : nullptr;
  const char *header = argc == 5 ? upf_get_string(4) : nullptr;
  if (!dir || !size || !header) {
    report(step, UPF_T("Número erróneo de parámetros"));
    return 4;
  }
  engine &e = eng();
  e.directorio = dir;
  if (e.directorio.size() > 1 && (e.directorio.back() == '\\' || e.directorio.back() == '/')) e.directorio.pop_back();
  const int n = std::atoi(size);
  if (n < 1 || n > kPoolMax) {
    report(step, format(UPF_T("Tamaño de pool=%d, no permitido. Valores válidos entre 1 y 50"), n));
    return 4;
  }
  const int h = std::atoi(header);
  if (h < kHeaderMin || h > kHeaderMax) {
    report(step, format(UPF_T("Tamaño de cabecera=%d, no permitido. Valores válidos entre 4 y 50"), h));
    return 4;
  }
  e.definiciones = n;
  e.posiciones = h;
  DescargaDefiniciones();
  upf_log(1, "%s", UPF_T("Inicialización pool de transacciones\n"));
  upf_log(1, UPF_T("Vía de acceso de ficheros de definición:'%s\\*.DFT'\n"), e.directorio.c_str());
  upf_log(1, UPF_T("El pool constará de %d definiciones de transacción\n"), n);
  upf_log(1, UPF_T("El multimensaje ficticio se controlará por una cabecera de  %d posiciones\n"), h);
  return 0;
}

int16_t descarga_transacciones(int, char **, int, char **) {
  engine &e = eng();
  DescargaDefiniciones();
  if (e.definiciones == 0) e.posiciones = 0;
  e.cabecera.clear();
  return 0;
}

}  // extern "C"
