// fechas: a date against the workstation's movement date. DDMMYY dates
// (a two-digit year above 49 is 19YY, else 20YY) in the Gregorian ("NAT")
// or the commercial ("COM", twelve 31-day months) calendar: the distance
// from the movement date ("DIF"), both dates shifted by a number of days
// ("INC"), or a YYYYDDD date as a calendar date ("J2G"). Every result goes
// into "retd", whatever buffer the request named.
#include <cerrno>
#include <cstdlib>

#include "kw_int.h"
#include "upf_int.h"
#include "veq/upf_pto.h"

namespace kwe {
namespace {

struct fecha {
  int d = 0, m = 0, y = 0;
};

// Six digits DDMMYY; false when a character is not a digit.
bool split(const std::string &s, fecha &f) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  f.d = std::atoi(s.substr(0, 2).c_str());
  f.m = std::atoi(s.substr(2, 2).c_str());
  const int yy = std::atoi(s.substr(4, 2).c_str());
  f.y = yy > 49 ? 1900 + yy : 2000 + yy;
  return true;
}

// The number in the characters present of first..first+n-1 (digits up to
// the first other character).
int digitsAt(const std::string &s, std::size_t first, std::size_t n) {
  int v = 0;
  for (std::size_t i = first; i < first + n && i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

void packRetd(const char *item, const std::string &value) { upf_pack_buffer("retd", item, value.c_str()); }

std::string dma(const fecha &f) { return veq::upf::format("%02d%02d%02d", f.d, f.m, f.y % 100); }
std::string amd(const fecha &f) { return veq::upf::format("%02d%02d%02d", f.y % 100, f.m, f.d); }

}  // namespace

int16_t fechas(int argc, char **argv, int, char **) {
  upf_log(4, "------------ FECHAS -----------\n");
  for (int i = 0; i < argc && argv; ++i)
    upf_log(4, "fechas:parv[%d]='%s'\n", i, veq::upf::is_image(argv[i]) ? "<buffer>" : argv[i]);
  if (argc != 5 && argc != 6) {
    upf_log(1, UPF_T("fechas: Hay %d parámetros, incorrecto\n"), argc);
    return 2;
  }
  auto text = [](int i) {
    const char *s = upf_get_string(i);
    return std::string(s ? s : "");
  };
  std::string date = text(2);
  const std::string proc = text(3), modo = text(4);
  using veq::upf::ieq;
  if (!ieq(proc, "DIF") && !ieq(proc, "INC") && !ieq(proc, "J2G")) {
    upf_log(1, UPF_T("fechas: '%s' no es procedimiento válido\n"), proc.c_str());
    return 2;
  }
  if (!ieq(modo, "NAT") && !ieq(modo, "COM")) {
    upf_log(1, UPF_T("fechas: '%s' no es modo válido\n"), modo.c_str());
    return 2;
  }
  const int flag = ieq(modo, "COM") ? 1 : 0;
  if (ieq(proc, "J2G")) {
    int d = 0, m = 0, y = 0;
    upf_date_from_yday(digitsAt(date, 0, 4), digitsAt(date, 4, 3), &d, &m, &y, flag);
    packRetd("amafec", veq::upf::format("%02d%02d%04d", d, m, y));
    return 0;
  }
  while (date.size() < 6) date.insert(date.begin(), '0');
  if (date.size() > 6) {
    upf_log(1, "fechas:fecha DDMMAA demasiado larga\n");
    return 2;
  }
  fecha f;
  if (!split(date, f) || !upf_valid_date(f.d, f.m, f.y, flag)) {
    upf_log(4, "%s", UPF_T("fechas:fecha no válida\n"));
    return 1;
  }
  upf_puesto p;
  if (lee_fichero_puesto(p) != 0) {
    upf_log(1, "fechas: Error lectura de PUESTO\n");
    return 3;
  }
  upf_log(4, "fechas: fecha de movto. '%s'\n", p.mvto.c_str());
  fecha mov;
  if (!split(p.mvto, mov) || !upf_valid_date(mov.d, mov.m, mov.y, 0)) {
    upf_log(1, "%s", UPF_T("fechas: ¡Fecha del movimiento no válida!\n"));
    return 3;
  }
  if (ieq(proc, "DIF")) {
    if (argc != 5) {
      upf_log(1, "%s", UPF_T("fechas: Número de parámetros incorrecto para calcular diferencia\n"));
      return 2;
    }
    const long dif = upf_days_between(mov.d, mov.m, mov.y, f.d, f.m, f.y, flag);
    packRetd("dif", dif > 0 ? "+" + std::to_string(dif) : std::to_string(dif));
  } else {
    if (argc != 6) {
      upf_log(1, "%s", UPF_T("fechas: Número de parámetros incorrecto para calcular incremento\n"));
      return 2;
    }
    const std::string days = text(5);
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(days.c_str(), &end, 10);
    if (days.empty() || *end != '\0' || errno == ERANGE) {
      upf_log(1, UPF_T("fechas: '%s' no es un número de días válido\n"), days.c_str());
      return 2;
    }
    fecha a, b;
    upf_add_days(mov.d, mov.m, mov.y, &a.d, &a.m, &a.y, n, flag);
    upf_add_days(f.d, f.m, f.y, &b.d, &b.m, &b.y, n, flag);
    packRetd("dmamovinc", dma(a));
    packRetd("amdmovinc", amd(a));
    packRetd("dmafecinc", dma(b));
    packRetd("amdfecinc", amd(b));
  }
  packRetd("dmafec", dma(f));
  packRetd("amdfec", amd(f));
  packRetd("julfec", veq::upf::format("%02d%03d", f.y, upf_day_of_year(f.d, f.m, f.y, flag)));
  return 0;
}

}  // namespace kwe
