// The batch-state index: busca_lote_sus_des, act_ind_lote, prim_act,
// mira_lote_sus_des and busca_lote_1001, and the mailbox notice.
//
// Index file: 11 entries of 20 bytes, no header. Offsets of an entry:
//   0  8 bytes  trn: transaction code, text ended by a zero byte; "nada"
//               marks a free entry
//   8  4 bytes  n_lote: batch number, signed 32-bit little-endian
//   12 4 bytes  tip_lot: batch type (written 0)
//   16 4 bytes  estado: 1 suspended, 2 unbalanced
// The table is emptied, then filled from the file's start; the end of the
// file (a part entry too) ends the filling, so a short file reads as free
// entries. The batch counter "lot" of the workstation record numbers the
// batches: a new batch takes the next number, a batch given up gives it
// back.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "bt_int.h"
#include "upf_int.h"
#include "veq/upx.h"

namespace bts {
namespace {

// The workstation record read last, kept for the life of the process.
upf_puesto &puesto() {
  static upf_puesto p;
  return p;
}

void pone32(std::string &out, std::size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

int32_t toma32(const char *p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return static_cast<int32_t>(u);
}

std::string libres() {
  std::string out;
  for (int i = 0; i < kEntradas; ++i) out += entrada_bytes(entrada{});
  return out;
}

bool escribe(std::FILE *f, const std::string &bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
}

// Opens the index for reading and writing. A missing file is created
// (busca_lote_sus_des writes 11 free entries into it at once); only while
// the file does not exist is its creation tried again. Any other failure
// (the file's mode, another program's lock) answers 300 and leaves it.
int abre_indice(const std::string &path, bool inicializa, file &f) {
  const std::string real = veq::upf::map_path(path);
  f.reset(std::fopen(real.c_str(), "rb+"));
  if (f) return 0;
  struct stat s{};
  if (errno != ENOENT || ::stat(real.c_str(), &s) == 0) {
    upf_log(1, "Error apertura del fichero de indices '%s': %s\n", path.c_str(), std::strerror(errno));
    return 300;
  }
  f.reset(std::fopen(real.c_str(), "wb+"));
  if (f) {
    if (inicializa && !escribe(f.get(), libres())) {
      f.reset();
      return 301;
    }
    return 0;
  }
  for (int intento = 1; intento <= 9; ++intento) {
    if (::stat(real.c_str(), &s) == 0) break;  // made meanwhile: not ours to delete
    std::remove(real.c_str());
    f.reset(std::fopen(real.c_str(), "wb+"));
    if (!f) continue;
    if (!escribe(f.get(), libres())) {
      upf_log(1, "Error inicializando fichero indices\n");
      f.reset();
      return 301;
    }
    return 0;
  }
  upf_log(1, "Error apertura del fichero de indices intentos = %d\n", 10);
  return 300;
}

// Opens and reads the index: 0, or the code of the failure.
int carga(const std::string &path, bool inicializa, file &f, indice &t) {
  if (int rc = abre_indice(path, inicializa, f)) return rc;
  return lee_indice(f.get(), t);
}

// Writes the table from the file's start: 0 or 301.
int reescribe(std::FILE *f, const indice &t) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return 301;
  for (const entrada &e : t)
    if (!escribe(f, entrada_bytes(e))) return 301;
  return 0;
}

int ocupadas(const indice &t) {
  int c = 0;
  for (const entrada &e : t) c += e.libre() ? 0 : 1;
  return c;
}

// The batch counter moved by delta and written back: 0, 303 the record
// cannot be read, 304 it cannot be written. A counter past its three
// digits is refused (its record could not be read again) and one at 0
// stays 0; the record in memory changes only with the file.
int mueve_contador(int delta) {
  upf_puesto p = puesto();
  if (lee_fichero_puesto(p) != 0) return 303;
  puesto() = p;
  const long antes = p.lot;
  long despues = antes + delta;
  if (despues < 0) despues = 0;
  if (delta < 0) {
    upf_log(4, "numero de lote antes=%ld\n", antes);
    upf_log(4, "numero de lote despues=%ld\n", despues);
  }
  if (despues > 999) {
    upf_log(1, "El contador de lotes no cabe en el registro PUESTO: %ld\n", despues);
    return 304;
  }
  p.lot = static_cast<unsigned>(despues);
  if (graba_fichero_puesto(p) != 0) return 304;
  puesto() = p;
  return 0;
}

// Tells the branch mailbox the number of occupied entries of workstation
// "pto"; the mailbox's answer is not examined. disc: end with a disconnect
// (the connection record stays), else with a close.
int aviso_buzon(const char *buffer, const std::string &cuenta, bool disc) {
  upf_log(1, "Entro\n");
  std::string pto;
  item(buffer, "pto", pto);
  if (pto.empty()) {
    upf_log(1, "No existe lotes.pto para actualizar flag\n");
    return 305;
  }
  const int n = entero(pto);
  if (n <= 0) {
    upf_log(1, UPF_T("Puesto='%s', valor='%d', no válido\n"), pto.c_str(), n);
    return 305;
  }
  upf_log(1, "Puesto='%s', valor='%d',max_lote_sus='%s'\n", pto.c_str(), n, cuenta.c_str());
  upf_log(1, "Voy a llamarr.......\n");
  const std::string name = veq::upf::format("lad%02d", n);
  upx_call("mailsrv", "write", name.c_str(), cuenta.c_str(), nullptr);
  if (disc) upx_disc("mailsrv");
  else upx_close("mailsrv");
  upf_log(1, "He llamao......\n");
  return 0;
}

bool peticion(int argc, char **argv, const char *missing, const char *&buffer, std::string &path) {
  if (argc != 3) {
    upf_log(1, "Falta el Buffer LOTES\n");
    return false;
  }
  buffer = param_buffer(argc, argv, 2);
  item(buffer, "PATH_LOTE_ESTADOS", path);
  if (path.empty()) {
    upf_log(1, "%s", missing);
    return false;
  }
  return true;
}

}  // namespace

void indice_reset() { puesto() = upf_puesto{}; }

std::string entrada_bytes(const entrada &e) {
  std::string out(kEntrada, '\0');
  std::memcpy(out.data(), e.trn.data(), std::min<std::size_t>(e.trn.size(), 7));
  pone32(out, 8, e.n_lote);
  pone32(out, 12, e.tip_lot);
  pone32(out, 16, e.estado);
  return out;
}

entrada entrada_de(const char *bytes) {
  entrada e;
  e.trn.assign(bytes, strnlen(bytes, 8));
  e.n_lote = toma32(bytes + 8);
  e.tip_lot = toma32(bytes + 12);
  e.estado = toma32(bytes + 16);
  return e;
}

int lee_indice(std::FILE *f, indice &t, int *leidas) {
  t.assign(kEntradas, entrada{});
  if (leidas) *leidas = 0;
  if (std::fseek(f, 0, SEEK_SET) != 0) return 302;
  char bytes[kEntrada];
  for (entrada &e : t) {
    const std::size_t got = std::fread(bytes, 1, kEntrada, f);
    if (got == kEntrada) {
      e = entrada_de(bytes);
      if (leidas) ++*leidas;
      continue;
    }
    if (std::ferror(f)) return 302;
    break;  // the end of the file
  }
  return 0;
}

int16_t busca_lote_sus_des(int argc, char **argv, int, char **) {
  const char *pre = "Bus.Lote: ";
  const char *buffer = nullptr;
  std::string path;
  if (!peticion(argc, argv, "Falta el path del fichero de indices\n", buffer, path)) return 10;
  std::string transa, num, modo;
  item(buffer, "transa", transa);
  transa = transa.substr(0, 4);  // the width of a transaction code
  item(buffer, "lote_inc", num);
  const int n = entero(num);
  if (item(buffer, "modolote", modo) != 0) upf_log(4, "Falta modolote no problema\n");
  upf_log(4, "%s transa='%s' lote_inc=%d modolote='%s'\n", pre, transa.c_str(), n, modo.c_str());
  file f;
  indice t;
  if (int rc = carga(path, true, f, t)) return static_cast<int16_t>(rc);
  const int c = ocupadas(t);
  bool found = false;
  for (const entrada &e : t) {
    if (e.trn != transa) continue;
    if (modo != "CORREGIR") {
      if (e.estado == 1) {
        upf_pack_buffer("lotes", "modolote", "ANADIR");
        modo = "ANADIR";
        upf_pack_format("lotes", "lote_inc", "%03d", e.n_lote);
        found = true;
      }
    } else if (e.n_lote == n && !found) {
      upf_pack_format("lotes", "estado_orig", "%d", e.estado);
      upf_pack_format("lotes", "lote_inc", "%03d", e.n_lote);
      found = true;
    }
  }
  if (c >= 10 && modo != "CORREGIR" && modo != "ANADIR") {
    upf_log(4, "%s Hay ( %d) lotes Suspendidos o Descuadrados\n", pre, c);
    return 11;
  }
  if (!found) {
    // A correction of a batch the index does not hold records nothing; a
    // new batch needs a free entry before it takes a number.
    if (modo == "CORREGIR") {
      upf_log(4, "%s <<<< NO Existe el Lote %03d de %s >>>>>\n", pre, n, transa.c_str());
      return 11;
    }
    if (c >= kEntradas) {
      upf_log(1, "%s no queda entrada libre para el lote de %s\n", pre, transa.c_str());
      return 11;
    }
    upf_log(4, "%s <<<< NO Existe el Lote %s >>>>>\n", pre, transa.c_str());
    if (int rc = mueve_contador(1)) return static_cast<int16_t>(rc);
    upf_pack_buffer("lotes", "modolote", "ENTRAR");
    upf_pack_format("lotes", "lote_inc", "%03u", puesto().lot);
    for (entrada &e : t) {
      if (!e.libre()) continue;
      e = entrada{transa, static_cast<int32_t>(puesto().lot), 0, 1};
      break;
    }
  }
  if (reescribe(f.get(), t) != 0) return 301;
  upf_pack_format("lotes", "max_lote_sus", "%02d", ocupadas(t));
  return 0;
}

int16_t act_ind_lote(int argc, char **argv, int, char **) {
  const char *pre = "Act_ind_lote: ";
  const char *buffer = nullptr;
  std::string path;
  if (!peticion(argc, argv, "Error falta el path del indice de lotes\n", buffer, path)) return 10;
  std::string transa, num, est, reslote, swcan;
  item(buffer, "transa", transa);
  transa = transa.substr(0, 4);
  item(buffer, "lote_inc", num);
  item(buffer, "estado", est);
  item(buffer, "reslote", reslote);
  item(buffer, "swcan", swcan);
  const int n = entero(num), e = entero(est);
  upf_log(4, "%s transa='%s' lote_inc=%d estado=%d reslote='%s' swcan='%s'\n", pre, transa.c_str(), n, e,
          reslote.c_str(), swcan.c_str());
  file f;
  indice t;
  if (int rc = carga(path, false, f, t)) return static_cast<int16_t>(rc);
  if (std::fseek(f.get(), 0, SEEK_SET) != 0) return 301;
  for (entrada &x : t) {
    if (x.trn == transa && x.n_lote == n) {
      if (e != 0) {
        x.estado = e;
      } else {
        x = entrada{};
        if (reslote != "CUADRADO")
          if (int rc = mueve_contador(-1)) return static_cast<int16_t>(rc);
      }
    }
    if (!escribe(f.get(), entrada_bytes(x))) return 301;
  }
  const std::string cuenta = std::to_string(ocupadas(t));
  upf_pack_buffer("lotes", "max_lote_sus", cuenta.c_str());
  if (swcan == "cab")
    if (int rc = mueve_contador(-1)) return static_cast<int16_t>(rc);
  f.reset();
  return static_cast<int16_t>(aviso_buzon(buffer, cuenta, true));
}

int16_t prim_act(int argc, char **argv, int, char **) {
  const char *buffer = nullptr;
  std::string path;
  if (!peticion(argc, argv, "Error falta el path del indice de lotes\n", buffer, path)) return 10;
  file f;
  indice t;
  if (int rc = carga(path, false, f, t)) return static_cast<int16_t>(rc);
  int c = 0;
  for (const entrada &e : t) c += strcasecmp(e.trn.c_str(), "nada") != 0 ? 1 : 0;
  const std::string cuenta = std::to_string(c);
  upf_pack_buffer("lotes", "max_lote_sus", cuenta.c_str());
  f.reset();
  return static_cast<int16_t>(aviso_buzon(buffer, cuenta, false));
}

int16_t mira_lote_sus_des(int argc, char **argv, int, char **) {
  const char *buffer = nullptr;
  std::string path;
  if (!peticion(argc, argv, "Error falta el path del indice de lotes\n", buffer, path)) return 10;
  std::string num;
  item(buffer, "lote_inc", num);
  const int n = entero(num);
  file f;
  indice t;
  if (int rc = carga(path, false, f, t)) return static_cast<int16_t>(rc);
  // A free entry holds no batch, whatever its number.
  for (const entrada &e : t) {
    if (e.libre() || e.n_lote != n) continue;
    upf_pack_buffer("lotes", "transa", e.trn.c_str());
    return 0;
  }
  upf_log(4, "Mira Lote :  lote %d no encontrado\n", n);
  return 200;
}

int16_t busca_lote_1001(int argc, char **argv, int, char **) {
  const char *pre = "Busca Lote : ";
  if (argc != 3) {
    upf_log(1, "%s Error Faltan parametros\n", pre);
    return 10;
  }
  const std::string path = param_text(argc, argv, 2);
  file f;
  if (int rc = abre_indice(path, false, f)) return static_cast<int16_t>(rc);
  indice t;
  int leidas = 0;
  if (int rc = lee_indice(f.get(), t, &leidas)) return static_cast<int16_t>(rc);
  std::string lista;
  int listed = 0;
  for (int i = 0; i < kEntradas; ++i) {
    const entrada &e = t[i];
    if (i < leidas) upf_log(1, "%s Leo TRN=%s LOTE=%d ESTADO=%d\n", pre, e.trn.c_str(), e.n_lote, e.estado);
    if (e.libre()) continue;
    const std::string num = veq::upf::format("%.3d", e.n_lote);
    lista += "<li>   " + num + std::string(10, ' ') + e.trn;
    if (e.estado == 1) lista += "       APARCADO";
    else if (e.estado == 2) lista += "       DESCUADRADO";
    lista += ",,n_lote=" + num + ";filtrn.trn=" + e.trn + ";estado=";
    if (e.estado == 1) lista += "A";
    else if (e.estado == 2) lista += "D";
    ++listed;
    upf_log(1, "%s Leo LISTA = %s\n", pre, lista.c_str());
  }
  f.reset();
  upf_pack_buffer("dial", "LIST", lista.c_str());
  return listed > 0 ? 0 : 11;
}

}  // namespace bts
