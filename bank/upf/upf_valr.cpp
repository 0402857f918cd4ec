// Small value services: the control characters of company tax codes (CIF)
// and identity numbers (NIF), the display form of an amount, the equivalent
// annual rate, a number in hexadecimal, and texts in upper case or between
// the VEQ character code and code page 850.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "upf_int.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr std::size_t kAmountMax = 99;

// The check-character services report only through "error_ups" and -7.
int16_t wrong(const char *status) {
  upf_pack_item(status, "error_ups");
  return -7;
}

bool digitsOnly(const std::string &s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A whole decimal integer (optional sign), or false.
bool valrInteger(const char *text, long long &out) {
  if (!text || !*text) return false;
  errno = 0;
  char *end = nullptr;
  out = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0' && end != text;
}

// A whole decimal number with '.' as decimal point, or false.
bool decimal(const char *text, double &out) {
  if (!text || !*text) return false;
  char *end = nullptr;
  out = std::strtod(text, &end);
  return *end == '\0' && end != text && std::isfinite(out);
}

// Converts the text parameter at position 2 in place by f and answers it
// as "campo"; the log names the step "mayus" for the three services.
int16_t convert(int argc, void (*f)(char *), bool question) {
  const char *text = argc == 3 ? upf_get_string(2) : nullptr;
  if (!text) {
    report("mayus", UPF_T("Número erróneo de parámetros"));
    return 4;
  }
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  f(copy.data());
  const std::string out = copy.data();
  const bool blanks = !out.empty() && out.find_first_not_of(' ') == std::string::npos;
  return static_cast<int16_t>(upf_pack_retd("campo", question && blanks ? "?" : out.c_str()) == 0 ? 0 : 11);
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

std::string FormateaImporte(const std::string &amount, int fewest, int most) {
  const char *step = "FormateaImporte";
  std::string s = amount;
  std::string sign;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = s.substr(0, 1);
    s.erase(0, 1);
  }
  const std::size_t sep = s.find_first_of(".,");
  std::string whole = s.substr(0, sep);
  const bool hasDecimals = sep != std::string::npos;
  std::string decimals = hasDecimals ? s.substr(sep + 1) : "";
  upf_log(4, "%s: Cadena1:'%s'\n", step, whole.c_str());
  for (long k = static_cast<long>(whole.size()) - 3; k > 0; k -= 3) whole.insert(static_cast<std::size_t>(k), 1, '.');
  upf_log(4, "%s: Cadena2:'%s'\n", step, whole.c_str());
  if (fewest < 0) {
    if (hasDecimals) {
      while (decimals.size() > 2 && decimals.back() == '0') decimals.pop_back();
      if (decimals == "0") decimals.clear();
    }
  } else {
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    upf_pad_decimals(decimals, fewest);
    if (decimals.size() > static_cast<std::size_t>(most)) decimals.resize(static_cast<std::size_t>(std::max(most, 0)));
  }
  upf_log(4, "%s: Cadena3:'%s'\n", step, decimals.c_str());
  std::string out = whole + (decimals.empty() ? "" : "," + decimals);
  upf_log(4, "%s: Cadena4:'%s'\n", step, out.c_str());
  return (sign == "-" ? sign : "") + out;
}

extern "C" {

int16_t cif_digito_control(int argc, char **, int, char **) {
  const char *tag = "CIF";
  const char *nat = argc == 4 ? upf_get_string(2) : nullptr;
  const char *code = nat ? upf_get_string(3) : nullptr;
  if (!code) return wrong("+19");
  const std::string cif = code;
  upf_log(4, "%s El C.I.F. es %s\n", tag, cif.c_str());
  if (cif.size() < 8 || cif.size() > 10) return wrong("+91");
  const std::string d = cif.substr(cif.size() - 8, 7);  // the seven before the last
  if (!digitsOnly(d)) return wrong("+91");
  const int nationality = std::atoi(nat);
  upf_log(4, "%s La nacionalidad es %d\n", tag, nationality);
  upf_log(4, "%s Posiciones de 2 a 8 %s\n", tag, d.c_str());
  const int even = (d[1] - '0') + (d[3] - '0') + (d[5] - '0');
  int odd = 0;
  for (int i : {0, 2, 4, 6}) {
    const int twice = 2 * (d[static_cast<std::size_t>(i)] - '0');
    odd += twice >= 10 ? twice / 10 + twice % 10 : twice;
  }
  upf_log(4, "%s Suma de Posiciones pares %d\n", tag, even);
  upf_log(4, "%s Suma de Posiciones impares %d\n", tag, odd);
  const int k = 10 - (even + odd) % 10;
  upf_log(4, "%s Complemento a 10 %d\n", tag, k);
  const int digit = k == 10 ? 0 : k;
  upf_log(4, UPF_T("%s Dígito de control %d\n"), tag, digit);
  const char control[2] = {nationality == 3 ? "ABCDEFGHIJ"[k - 1] : static_cast<char>('0' + digit), 0};
  upf_pack_item(control, "digito_cif");
  return 0;
}

int16_t check_nif(int argc, char **, int, char **) {
  const char *tag = "NIF";
  const char *p = argc == 3 ? upf_get_string(2) : nullptr;
  if (!p) return wrong("+19");
  std::string dni = p;
  if (!dni.empty() && dni[0] == '+') dni.erase(0, 1);
  upf_log(4, "%s El D.N.I. es %s\n", tag, dni.c_str());
  if (dni.size() > 10) return wrong("+91");
  // The number is its leading digits (a letter may follow them).
  long long n = 0;
  for (std::size_t i = 0; i < dni.size() && dni[i] >= '0' && dni[i] <= '9'; ++i) n = n * 10 + (dni[i] - '0');
  const int rest = static_cast<int>(n % 23);
  upf_log(4, "%s RESTO = %d\n", tag, rest);
  const char letter[2] = {"TRWAGMYFPDXBNJZSQVHLCKE"[rest], 0};
  upf_log(4, "%s LETRA %s\n", tag, letter);
  upf_pack_item(letter, "letra_nif");
  return 0;
}

int16_t formatea_importe(int argc, char **, int, char **) {
  const char *step = "formatea_importe";
  const char *amount = argc == 3 || argc == 5 ? upf_get_string(2) : nullptr;
  long long fewest = -1, most = -1;
  if (!amount || (argc == 5 && (!valrInteger(upf_get_string(3), fewest) || !valrInteger(upf_get_string(4), most)))) {
    report(step, UPF_T("Se necesitan uno o tres parámetros"));
    return 4;
  }
  if (std::strlen(amount) > kAmountMax) {
    report(step, format(UPF_T("El importe '%s' tiene más de %d caracteres"), amount, static_cast<int>(kAmountMax)));
    return 10;
  }
  const auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(std::max<long long>(v, 0), 99)); };
  const std::string out = FormateaImporte(amount, argc == 5 ? clamp(fewest) : -1, clamp(most));
  return static_cast<int16_t>(upf_pack_retd("imp", out.c_str()));
}

int16_t tae(int argc, char **, int, char **) {
  const char *step = "tae";
  const char *rate = argc == 4 ? upf_get_string(2) : nullptr;
  const char *periods = rate ? upf_get_string(3) : nullptr;
  if (!periods) {
    report(step, UPF_T("Número erróneo de parámetros"));
    return 4;
  }
  double r = 0, n = 0;
  if (!decimal(rate, r)) {
    report(step, format("'%s' no vale como tipo nominal", rate));
    return 10;
  }
  if (!decimal(periods, n) || n <= 0) {
    report(step, format(UPF_T("'%s' no vale como número de periodos"), periods));
    return 10;
  }
  const double v = (std::pow(1 + r / (100 * n), n) - 1) * 100;
  std::string rounded = format("%.03f", v);
  for (char &c : rounded)
    if (c == '.') c = ',';
  if (upf_pack_retd("tae_puro", format("%f", v).c_str()) != 0 || upf_pack_retd("tae", rounded.c_str()) != 0) return 11;
  return 0;
}

int16_t hexa(int argc, char **, int, char **) {
  const char *text = argc == 3 ? upf_get_string(2) : nullptr;
  if (!text) return 4;
  long long v = 0;
  if (!valrInteger(text, v) || v < INT32_MIN || v > UINT32_MAX) {
    report("hexa", format(UPF_T("'%s' no es un número de 32 bits"), text));
    return 10;
  }
  // Numbers are 32 bits wide: a negative one in two's complement.
  return static_cast<int16_t>(upf_pack_retd("hexa", format("%X", static_cast<uint32_t>(v)).c_str()) == 0 ? 0 : 11);
}

int16_t mayus(int argc, char **, int, char **) { return convert(argc, upf_mayus, true); }
int16_t veq_a_cp850(int argc, char **, int, char **) { return convert(argc, upf_veq_a_cp850, false); }
int16_t cp850_a_veq(int argc, char **, int, char **) { return convert(argc, upf_cp850_a_veq, false); }

}  // extern "C"
