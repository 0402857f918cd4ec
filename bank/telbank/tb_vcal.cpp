// The check digits of accounts and cards. vercal works by weight group:
// group 1 (accounts) joins the office part (6 digits), the product part (3)
// and the number part (6), each padded on the left with zeros, and takes
// the weighted sum modulo 10; group 9 (cards) pads the number to its length
// and takes the digit that brings the folded weighted sum to a multiple of
// ten. The weights are the group's slot of the call's weight table.
#include <cstdlib>
#include <optional>
#include <string>

#include "tb_int.h"
#include "veq/chkdig.h"
#include "veq/dllkit.h"

namespace telbank {

namespace {

constexpr const char *kTag = "VERCAL";
constexpr int kRefused = -7;
constexpr int kInvalid = 4, kZero = 7;  // status of a refused call

std::string without_plus(const char *p) {
  std::string s = p ? p : "";
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  return s;
}

std::string JustificaCerosIzquierda(std::string s, std::size_t n) {
  dll_log(3, kTag, ">JustificaCerosIzquierda(%s, %zu)\n", s.c_str(), n);
  if (s.size() < n) s.insert(0, n - s.size(), '0');
  dll_log(3, kTag, "<JustificaCerosIzquierda\n");
  return s;
}

void trace_step(void *, char digit, int weight, int) {
  dll_log(4, "ACUMUL", "ACUMUL entero de cta %d y de pesoc %d\n", digit - '0', weight);
}

// The weighted sum of the digits (folded for cards); none when the weights
// or the digits are not usable.
std::optional<int> ACUMUL(const std::string &digits, const std::string &weights, int group) {
  dll_log(4, "ACUMUL", " entro en ACUMUL con %s y %s %d\n", digits.c_str(), weights.c_str(), group);
  const std::optional<int> sum = veq::chkdig::chk_sum(digits, weights, group == 9, trace_step);
  if (sum) dll_log(4, "ACUMUL", "ACUMUL acum %d\n", *sum);
  return sum;
}

int refuse(int *status, int code) {
  *status = code;
  return kRefused;
}

}  // namespace

int vercal(int argc, const char *const *argv, int *status) {
  *status = 0;
  dll_log(4, kTag, " Entro en vercal\n");
  for (int i = 0; i < argc; ++i) dll_log(4, kTag, "parv[%d]='%s'\n", i, argv[i] ? argv[i] : "");
  if (argc < 7) return refuse(status, kInvalid);
  const int group = std::atoi(argv[2] ? argv[2] : "");
  dll_log(4, kTag, "%s Grupo %d %s\n", kTag, group, argv[2] ? argv[2] : "");
  const std::string weights = group_weights(group);
  std::optional<int> sum;
  int digit = 0;
  if (group == 1) {
    if (argc < 8) return refuse(status, kInvalid);
    const std::string byof = JustificaCerosIzquierda(without_plus(argv[3]), 6);
    const std::string ccc = JustificaCerosIzquierda(without_plus(argv[4]), 3);
    const std::string folio = JustificaCerosIzquierda(without_plus(argv[5]), 6);
    dll_log(4, kTag, "%s BYOF0 %s\n", kTag, byof.c_str());
    dll_log(4, kTag, "%s CCC0 %s\n", kTag, ccc.c_str());
    dll_log(4, kTag, "%s FOLIO0 %s\n", kTag, folio.c_str());
    const std::string all = byof + ccc + folio;
    dll_log(4, kTag, "%s CADAUX %s\n", kTag, all.c_str());
    sum = ACUMUL(all, weights, group);
    if (!sum) return refuse(status, kInvalid);
    digit = *sum % 10;
  } else if (group == 9) {
    const int length = std::atoi(argv[3] ? argv[3] : "");
    const std::string number = without_plus(argv[4]);
    // The number formed by the leading digits.
    const std::size_t lead = number.find_first_not_of("0123456789");
    const std::string head = number.substr(0, lead);
    if (head.find_first_not_of('0') == std::string::npos) {
      dll_log(4, kTag, " %s OTROS SIN SIG '%s'\n", kTag, number.c_str());
      return refuse(status, kZero);
    }
    if (length < 0 || static_cast<std::size_t>(length) > weight_digits) return refuse(status, kInvalid);
    dll_log(4, kTag, " %s rellena a un total de %d\n", kTag, length);
    sum = ACUMUL(JustificaCerosIzquierda(number, static_cast<std::size_t>(length)), weights, group);
    if (!sum) return refuse(status, kInvalid);
    digit = veq::chkdig::chk_complement(*sum);
  } else {
    return refuse(status, kInvalid);
  }
  dll_log(4, kTag, "%s dcv %d\n", kTag, digit);
  state().check_digit = std::to_string(digit);
  return 0;
}

int LlamaVercal(const char *group, const char *a3, const char *a4, const char *a5, const char *a6,
                const std::string &record) {
  dll_trace trace("LlamaVercal");
  const char *argv[8] = {"", "", group, a3, a4, a5, a6, ""};
  const int argc = a6 && *a6 ? 8 : 7;
  dll_log(5, "LlamaVercal", "Par\xA0metros de llamada a vercal:\n");
  dll_log(5, "LlamaVercal", "    NumParams:  %d\n", argc);
  for (int i = 2; i <= 6; ++i) dll_log(5, "LlamaVercal", "            %d: '%s'\n", i, argv[i] ? argv[i] : "");
  const char *stars = "**********************************************************************";
  dll_log(5, "LlamaVercal", "Llamando a vercal...%s\n", stars);
  call_state &s = state();
  const int rc = vercal(argc, argv, &s.status);
  dll_log(5, "LlamaVercal", "Recibido rc=%d, status=%d, folio=''%s\n", rc, s.status, stars);
  if (s.status != 0)
    dll_log(1, "LlamaVercal", "Error durante la llamada a vercal, retorno %d, status %d, cuenta %s\n", rc, s.status,
            record.c_str());
  dll_log(5, "LlamaVercal", "Saliendo de LlamaVercal\n");
  return rc;
}

}  // namespace telbank
