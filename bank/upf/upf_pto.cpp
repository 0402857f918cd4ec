// Workstation record file and batch file (layouts in veq/upf_pto.h).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "upf_int.h"
#include "veq/upf_pto.h"

namespace veq::upf {
namespace {

std::string &recordPath() {
  static std::string path;
  return path;
}

unsigned ptoNumber(const std::string &line, std::size_t at, std::size_t width) {
  unsigned v = 0;
  for (std::size_t i = at; i < at + width && line[i] >= '0' && line[i] <= '9'; ++i)
    v = v * 10 + static_cast<unsigned>(line[i] - '0');
  return v;
}

// A text item must fill its width exactly and hold no line end or NUL.
bool fits(const std::string &s, std::size_t width) {
  return s.size() == width && s.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

void upf_set_fichero_puesto(const std::string &path) { recordPath() = path; }
const std::string &upf_fichero_puesto() { return recordPath(); }

int lee_fichero_puesto(upf_puesto &p) {
  const std::string &path = recordPath();
  std::FILE *f = open_read(path.c_str());
  if (!f) {
    upf_log(1, "varios:Error apertura fichero PUESTO '%s'\n", path.c_str());
    return 1;
  }
  // The first line, at most 511 characters with its line end; a NUL ends
  // it as it would a C text.
  std::string line;
  int c = 0;
  while (line.size() < 511 && (c = std::fgetc(f)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  const bool failed = std::ferror(f) || line.empty();
  std::fclose(f);
  if (failed) {
    upf_log(1, "varios:Error de lectura fichero PUESTO\n");
    return 1;
  }
  line.erase(std::min(line.size(), std::strlen(line.c_str())));
  // Its last character is the line end (a CR before it too, as a text
  // read drops); a last line without one loses a character all the same.
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.pop_back();
  if (!line.empty()) line.pop_back();
  if (line.size() != kPtoLinea) {
    upf_log(1, "varios:Longitud de registro PUESTO incorrecta: %d\n", static_cast<int>(line.size()));
    return 2;
  }
  p.bco = line.substr(0, 2);
  p.ofi = line.substr(2, 4);
  p.contro = ptoNumber(line, 6, 1);
  p.pto = line.substr(7, 2);
  p.nomofi = line.substr(9, 30);
  p.mvto = line.substr(39, 6);
  p.fmv = line.substr(45, 6);
  p.ntrn = ptoNumber(line, 51, 4);
  p.lot = ptoNumber(line, 55, 3);
  p.ntrnp = ptoNumber(line, 58, 4);
  p.region = line[62];
  p.timer = line.substr(63, 12);
  return 0;
}

std::string upf_linea_puesto(const upf_puesto &p, std::string &bad) {
  bad.clear();
  std::string nomofi = p.nomofi;
  upf_pad_right(nomofi, 30);
  nomofi.resize(30);
  const struct {
    const char *name;
    bool ok;
  } checks[] = {
      {"bco", fits(p.bco, 2)},          {"ofi", fits(p.ofi, 4)},
      {"contro", p.contro <= 9},        {"pto", fits(p.pto, 2)},
      {"nomofi", fits(nomofi, 30)},     {"mvto", fits(p.mvto, 6)},
      {"fmv", fits(p.fmv, 6)},          {"ntrn", p.ntrn <= 9999},
      {"lot", p.lot <= 999},            {"ntrnp", p.ntrnp <= 9999},
      {"region", p.region != '\0' && p.region != '\n' && p.region != '\r'},
      {"timer", fits(p.timer, 12)},
  };
  for (const auto &c : checks) {
    if (!c.ok) {
      bad = c.name;
      return {};
    }
  }
  return format("%s%s%01u%s%s%s%s%04u%03u%04u%c%s", p.bco.c_str(), p.ofi.c_str(), p.contro, p.pto.c_str(),
                nomofi.c_str(), p.mvto.c_str(), p.fmv.c_str(), p.ntrn, p.lot, p.ntrnp, p.region, p.timer.c_str());
}

int graba_fichero_puesto(const upf_puesto &p) {
  const std::string &path = recordPath();
  std::string bad;
  const std::string line = upf_linea_puesto(p, bad);
  if (line.size() != kPtoLinea) {
    upf_log(1, "varios: El campo '%s' no cabe en el registro PUESTO '%s'\n", bad.c_str(), path.c_str());
    return 1;
  }
  std::FILE *f = std::fopen(map_path(path).c_str(), "w");
  if (!f) {
    const int e = errno;
    upf_log(1, "varios: Error en apertura para escritura de fichero PUESTO '%s'\n", path.c_str());
    upf_log(1, "        ERROR: %d, ERROR OS/2: %d\n", e, e);
    return 1;
  }
  const bool written = std::fputs((line + "\n").c_str(), f) >= 0;
  if (std::fclose(f) != 0 || !written) {
    const int e = errno;
    upf_log(1, "varios: Error en escritura de fichero PUESTO '%s'\n", path.c_str());
    upf_log(1, "        ERROR: %d, ERROR OS/2: %d\n", e, e);
    return 1;
  }
  return 0;
}

void upf_registro_vacio(char *area) {
  std::memset(area, 0, kLoteReg);
  for (int i = 0; i < 3; ++i) std::memcpy(area + i * kLoteCampo, "vacio", 5);
}

int OpFilLote(std::FILE *f, char *area, int op, int mode, int numdet) {
  std::vector<char> vacio(kLoteReg);
  upf_registro_vacio(vacio.data());
  struct stat st{};
  const long long length = f && fstat(fileno(f), &st) == 0 ? st.st_size : 0;
  long long offset = 0;
  switch (mode) {
    case 0: offset = 0; break;
    case 1: offset = (static_cast<long long>(numdet) + 1) * kLoteReg; break;
    // The last whole record (a file of another length ends in a part
    // record, which is not one).
    case 2: offset = std::max((length / kLoteReg - 1) * kLoteReg, 2LL * kLoteReg); break;
    default: return 303;
  }
  upf_log(3, "OpFilLote: offset=%lu, length=%lu, op=%d, modo=%d,numdet=%d\n", static_cast<unsigned long>(offset),
          static_cast<unsigned long>(length), op, mode, numdet);
  if (op == 2) return static_cast<int>(std::max(length / kLoteReg - 2, 0LL));
  if (!f) return op == 1 ? 301 : 302;
  if (op == 1) {
    // Record 1 is padding and never a detail.
    if (mode == 1 && numdet < 1) {
      upf_log(1, "OpFilLote:Error al escribir registro\n");
      return 301;
    }
    if (offset >= length) {
      const long long due = (offset - length) / kLoteReg + 1;
      upf_log(3, "OpFilLote: %lld registros de relleno\n", due);
      long long done = 0;
      if (std::fseek(f, 0, SEEK_END) == 0)
        while (done < due && std::fwrite(vacio.data(), kLoteReg, 1, f) == 1) ++done;
      if (done < due || std::fflush(f) != 0) {
        upf_log(1, "OpFilLote: Error: Se escribieron %d regs. de %d \n", static_cast<int>(done), static_cast<int>(due));
        return 301;
      }
      upf_log(3, "OpFilLote: Escritura de relleno correcta\n");
    }
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
      upf_log(1, "OpFilLote:Error posicionamiento fichero en escritura, offset=%lu\n", static_cast<unsigned long>(offset));
      return 301;
    }
    if (std::fwrite(area, kLoteReg, 1, f) != 1 || std::fflush(f) != 0) {
      upf_log(1, "OpFilLote:Error al escribir registro\n");
      return 301;
    }
    return 0;
  }
  if (offset < 0 || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
    upf_log(1, "OpFilLote:Error posicionamiento fichero en lectura, offset=%lu\n", static_cast<unsigned long>(offset));
    return 302;
  }
  if (std::fread(area, kLoteReg, 1, f) != 1) {
    upf_log(1, "OpFilLote:Error al leer registro\n");
    return 302;
  }
  for (int i = 1; i <= 3; ++i) area[i * kLoteCampo - 1] = '\0';
  upf_log(3, UPF_T("OpFilLote:Registro leido con éxito:'%s','%s','%s'\n"), area, area + kLoteCampo, area + 2 * kLoteCampo);
  return 0;
}
