// carga_imp_tot: the totals a transaction feeds. The totals file holds one
// rule per line (read in pieces of at most 79 characters):
//
//   code=NAME SREF:NAME SREF:NAME SREF¡
//
// the code compared with the key by decimal value; one to three totals,
// each a name, a reference and ':' (another follows) or '¡' (byte 0xAD,
// the last). A name ends at the first blank of the rest of the line; only
// when the rest holds no blank does it end at the first '/', which halves
// the amount (a third name must end at a blank). A reference is a sign
// character ('-' negates) and the name of an item of the request's
// reference buffer, whose decimal value is the amount. The six items
// "tot1".."tot3" and "impt1".."impt3" go into "fillst", "00" for a total
// the rule leaves out.
#include <cstdlib>

#include "kw_int.h"
#include "upf_int.h"

namespace kwe {
namespace {

constexpr char kFin = '\xAD';  // '¡'
const char *kTag = "TOTALIZ";

struct closer {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

}  // namespace

int evalua_regla(const std::string &regla, const std::function<int(const std::string &, std::string &)> &item,
                 totales &out) {
  const std::string path = cfg().totaliza;
  std::size_t pos = 0;
  for (int t = 0; t < 3; ++t) {
    const std::string rest = regla.substr(pos);
    // The name: up to a blank, or (no blank at all) up to a '/'.
    std::size_t end = rest.find(' ');
    bool half = false;
    if (end == std::string::npos && t < 2) {
      end = rest.find('/');
      half = end != std::string::npos;
    }
    if (end == std::string::npos) {
      upf_log(1, "%s - %s con registro mal configurado\n", kTag, path.c_str());
      return 2;
    }
    const std::string name = rest.substr(0, end);
    upf_log(2, "%s TOT%d %s\n", kTag, t + 1, name.c_str());
    // The reference: a sign and an item name, up to ':' or '¡' (the third
    // up to '¡' only).
    const std::string after = rest.substr(end + 1);
    const std::size_t stop = t < 2 ? after.find_first_of(std::string(":") + kFin) : after.find(kFin);
    if (stop == std::string::npos || stop == 0) {
      upf_log(1, t < 2 ? "%s - %s con registro mal configurado\n" : "%s - %s con registro mal config. \n", kTag,
              path.c_str());
      return 2;
    }
    const std::string ref = after.substr(0, stop);
    upf_log(2, "%s AUX %s\n", kTag, ref.c_str());
    const std::string var = ref.substr(1);
    std::string value;
    if (int rc = item(var, value)) {
      if (rc == 95)
        upf_log(1, "%s - %s: No se encuentra la variable %s en el buffer de referencia\n", upf_timestamp(), kTag,
                var.c_str());
      else
        upf_log(1, "%s - %s: Error %d al recuperar la variable %s del buffer de referencia\n", upf_timestamp(), kTag,
                rc, var.c_str());
      return 2;
    }
    upf_log(2, "%s IM %s\n", kTag, value.c_str());
    long double amount = std::strtold(value.c_str(), nullptr);
    if (half) amount /= 2;
    if (ref[0] == '-') amount = -amount;
    upf_log(2, " %s  AUXIMPT %Lf\n", kTag, amount);
    out.tot[t] = name;
    out.impt[t] = veq::upf::format("%Lf", amount);
    upf_log(2, "%s IM%d %s\n", kTag, t + 1, out.impt[t].c_str());
    if (after[stop] == kFin) break;
    pos += end + 1 + stop + 1;
  }
  return 0;
}

int16_t carga_imp_tot(int argc, char **, int, char **) {
  const std::string path = cfg().totaliza;
  upf_log(2, "Entro en %s\n", kTag);
  upf_log(2, "Path_totaliza='%s'\n", path.c_str());
  upf_log(2, "%s parametros enviados %d\n", kTag, argc);
  if (argc != 4) {
    upf_pack_item("+19", "#status");
    upf_log(2, UPF_T(" %s Número de parametros erróneo %d\n"), kTag, argc);
    return -7;
  }
  const char *k = upf_get_string(2);
  const long key = std::atol(k ? k : "");
  std::unique_ptr<std::FILE, closer> f(veq::upf::open_read(path.c_str()));
  if (!f) {
    upf_log(1, "%s Error apertura fichero-%s\n", kTag, path.c_str());
    return 2;
  }
  std::string line;
  for (;;) {
    if (veq::upf::read_line(f.get(), line, 79) <= 0) {
      upf_log(1, "%s: CLAVE NO ENCONTRADA\n", kTag);
      return -7;
    }
    upf_log(2, "%s linea '%s'\n", kTag, line.c_str());
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      upf_log(1, "%s - %s con registro mal configurado\n", kTag, path.c_str());
      return 2;
    }
    upf_log(2, "%s codigo '%s'\n", kTag, line.substr(0, eq).c_str());
    if (std::atol(line.substr(0, eq).c_str()) == key) break;
  }
  const char *reference = upf_get_buffer(3);
  totales t;
  const int rc = evalua_regla(line.substr(line.find('=') + 1),
                              [reference](const std::string &name, std::string &value) {
                                return upf_unpack_item(reference, name.c_str(), value);
                              },
                              t);
  if (rc != 0) return static_cast<int16_t>(rc);
  for (int i = 0; i < 3; ++i) upf_pack_buffer("fillst", ("tot" + std::to_string(i + 1)).c_str(), t.tot[i].c_str());
  for (int i = 0; i < 3; ++i) upf_pack_buffer("fillst", ("impt" + std::to_string(i + 1)).c_str(), t.impt[i].c_str());
  return 0;
}

}  // namespace kwe
