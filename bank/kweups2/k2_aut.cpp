// cla_autoriz: the authorisation key of a terminal, an authorisation level
// and the workstation's bank, office and movement date. The weights and
// factors decide who may authorise an operation, so they come from the
// installation: the environment variable VEQ_CLAAUTORIZ names a sectioned
// configuration file whose section CLA_AUTORIZ holds
//   PESOS1       ten digits, the weights of bank, office, year and month
//   PESOS2       four digits, the weights of the day and the day times the
//                level factor
//   FACTOR_G, FACTOR_A, FACTOR_OTRO
//                1 to 3, the factor of the level letters 'g', 'a' and any
//                other
//   FACTOR_DIA   four digits: the factor for the tens digit 0, 1, 2 and 3
//                of the day
// Without them there is no key.
#include <algorithm>
#include <cstdlib>

#include "k2_int.h"
#include "upf_int.h"
#include "veq/upf_conf.h"

namespace kw2 {
namespace {

bool digits(const std::string &s, std::size_t n) {
  return s.size() == n && s.find_first_not_of("0123456789") == std::string::npos;
}

int digit(char c) { return c - '0'; }

}  // namespace

bool load_weights(auth_weights &w, std::string &why) {
  const char *path = std::getenv("VEQ_CLAAUTORIZ");
  if (!path || !*path) {
    why = "falta la variable de entorno VEQ_CLAAUTORIZ";
    return false;
  }
  const int rc = openconf(path, "CLA_AUTORIZ", 0);
  if (rc != 0) {
    why = rc == -3 ? veq::upf::format("no se puede abrir '%s'", path)
                   : veq::upf::format("no hay seccion CLA_AUTORIZ en '%s'", path);
    return false;
  }
  const auto get = [](const char *key) {
    const char *v = getconf(key, "");
    return std::string(v);
  };
  w.pesos1 = get("PESOS1");
  w.pesos2 = get("PESOS2");
  const std::string g = get("FACTOR_G"), a = get("FACTOR_A"), o = get("FACTOR_OTRO");
  w.factor_dia = get("FACTOR_DIA");
  closeconf();
  const auto factor = [](const std::string &f, int &out) {
    if (f.size() != 1 || f[0] < '1' || f[0] > '3') return false;
    out = digit(f[0]);
    return true;
  };
  if (!digits(w.pesos1, 10) || !digits(w.pesos2, 4) || !digits(w.factor_dia, 4) || !factor(g, w.factor_g) ||
      !factor(a, w.factor_a) || !factor(o, w.factor_otro)) {
    why = veq::upf::format("valores incorrectos en la seccion CLA_AUTORIZ de '%s'", path);
    return false;
  }
  return true;
}

bool auth_key(const auth_weights &w, const std::string &terminal, const std::string &level, const std::string &bco,
              const std::string &ofi, const std::string &mvto, std::string &key, std::string &why) {
  std::string term = terminal.compare(0, 1, "+") == 0 ? terminal.substr(1) : terminal;
  const std::string bank = bco.size() == 1 ? "0" + bco : bco;
  if (term.size() < 5 || !digits(term, term.size())) why = "terminal incorrecto";
  else if (!digits(bank, 2)) why = "banco incorrecto";
  else if (!digits(ofi, 4)) why = "oficina incorrecta";
  else if (!digits(mvto, 6)) why = "fecha de movimiento incorrecta";
  else if (level.size() < 5) why = "nivel incorrecto";
  if (!why.empty()) return false;
  const int day = std::atoi(mvto.substr(0, 2).c_str()), month = std::atoi(mvto.substr(2, 2).c_str());
  if (day < 1 || day > 31 || month < 1 || month > 12) {
    why = "fecha de movimiento incorrecta";
    return false;
  }
  // A terminal of more digits than a 64-bit number holds has no value.
  const std::size_t first = std::min(term.find_first_not_of('0'), term.size());
  if (term.size() - first > 18) {
    why = "terminal incorrecto";
    return false;
  }

  const std::string datum1 = bank + ofi + mvto.substr(4, 2) + mvto.substr(2, 2);
  long long v1 = 0;
  for (int p = 0; p < 10; ++p) v1 += digit(datum1[p]) * digit(w.pesos1[p]);

  term[2] = static_cast<char>('0' + (digit(term[4]) * (day % 10) + digit(term[2])) % 10);
  const long long v2 = std::strtoll(term.c_str(), nullptr, 10);

  const int factor = level[4] == 'g' ? w.factor_g : level[4] == 'a' ? w.factor_a : w.factor_otro;
  const std::string datum3 = veq::upf::format("%02d%02d", day, day * factor);
  long long v3 = 0;
  for (int p = 0; p < 4; ++p) v3 += digit(datum3[p]) * digit(w.pesos2[p]);

  const std::string number = std::to_string(v1 + v2 + v3 * digit(w.factor_dia[day / 10]));
  key = number.size() > 4 ? number.substr(number.size() - 4) : number;
  return true;
}

int16_t cla_autoriz(int, char **, int, char **) {
  upf_log(3, " ENTRO EN LA FUNCION \n");
  const char *t = upf_get_string(2), *l = upf_get_string(3);
  const char *buffer = upf_get_buffer(4);
  std::string bco, ofi, mvto, key, why;
  upf_unpack_item(buffer, "bco", bco);
  upf_unpack_item(buffer, "ofi", ofi);
  upf_unpack_item(buffer, "mvto", mvto);
  auth_weights w;
  if (!t || !l || !buffer) why = "faltan parametros";
  else if (load_weights(w, why)) auth_key(w, t, l, bco, ofi, mvto, key, why);
  if (!why.empty()) {
    upf_log(1, "cla_autoriz: %s\n", why.c_str());
    return 10;
  }
  // Into the request's reply buffer as upf_pack_item does, but without its
  // level-5 line: the key is never written to the log.
  return static_cast<int16_t>(upf_pack_buffer(upf_reply_buffer(), "#aut_niv_cpt", key.c_str()));
}

}  // namespace kw2
