// The service "vercal": check digits of the bank's account, folio and
// reference numbers by group (method). The weights come from the caller's
// buffer, item "PESO_<group as two digits>", one decimal digit per weighed
// position; group 6 reads them in pairs.
//
// Results in the request's reply buffer: "#status" ("+0", "+4" invalid
// number, length, check digit, mode or group, "+7" number zero, "+19" wrong
// parameter count), and on success "#cdv" (the check digit), "#cad" (the
// number as it should be keyed, empty where the group builds none) and
// "#folio" (account groups: the folio without leading zeros). Service
// result: 0, 1 a zero folio of an account group, -7 any other failure.
#include <cstring>
#include <optional>

#include "upf_int.h"
#include "veq/chkdig.h"
#include "veq/upf_svc.h"

namespace veq::upf {
namespace {

constexpr const char *kTag = "VERCAL";
constexpr std::size_t kShortMax = 9;    // bank and office, control code, folio
constexpr std::size_t kNumberMax = 29;  // number of the other groups

struct failure {
  const char *status;
  int rc;
};
constexpr failure kInvalid{"+4", -7}, kZero{"+7", -7}, kCount{"+19", -7};

bool digits(const std::string &s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool allZero(const std::string &s) { return s.find_first_not_of('0') == std::string::npos; }

std::string withoutPlus(const char *p) {
  std::string s = p ? p : "";
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  return s;
}

std::string padded(std::string s, std::size_t n) {
  if (s.size() < n) s.insert(0, n - s.size(), '0');
  return s;
}

std::string noLeadingZeros(const std::string &s) {
  const std::size_t i = s.find_first_not_of('0');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// A small decimal number text (group, mode, length), or none.
std::optional<int> smallNumber(const char *p) {
  const std::string s = withoutPlus(p);
  if (s.empty() || s.size() > 4 || !digits(s)) return std::nullopt;
  return std::atoi(s.c_str());
}

// The weights of the group from the buffer at parameter index (empty when
// missing).
std::string weights(int index, int group) {
  std::string w;
  const std::string item = format("PESO_%02d", group);
  if (upf_get_field(index, item.c_str(), w) != 0) w.clear();
  upf_log(4, "%s PESOS %s='%s'\n", kTag, item.c_str(), w.c_str());
  return w;
}

void traceStep(void *, char digit, int weight, int sum) {
  upf_log(4, "ACUMUL DIGIT=%c PESO=%d SUMA=%d\n", digit, weight, sum);
}

// Sum of digit times weight over the positions of s; none when the weights
// are fewer than the digits or not digits. pairs: the weight of position j
// is the second digit of pair j, but position 5 weighs ten times the first
// digit of its pair.
std::optional<int> weighted(const std::string &s, const std::string &w, bool pairs) {
  if (!pairs) return chkdig::chk_sum(s, w, false, traceStep);
  if (w.size() < s.size() * 2 || !digits(w)) return std::nullopt;
  int sum = 0;
  for (std::size_t j = 0; j < s.size(); ++j) {
    const int weight = j == 5 ? 10 * (w[2 * j] - '0') : w[2 * j + 1] - '0';
    sum += (s[j] - '0') * weight;
    traceStep(nullptr, s[j], weight, sum);
  }
  return sum;
}

// Products above 9 count as the sum of their two digits; the digit makes
// the total a multiple of ten (Luhn's method with weights 2 and 1).
std::optional<int> luhn(const std::string &s, const std::string &w) {
  const std::optional<int> sum = chkdig::chk_sum(s, w, true, traceStep);
  if (!sum) return std::nullopt;
  return chkdig::chk_complement(*sum);  // sum <= 16 * 9
}

// 11 - (sum mod 11), with the values 10 and 11 mapped by the group's rule.
int eleven(int sum, int ten, int elevenTo) {
  const int d = 11 - sum % 11;
  return d == 10 ? ten : d == 11 ? elevenTo : d;
}

struct reply {
  std::string cdv, cad, folio;
};

int16_t vcalFail(const failure &f) {
  upf_pack_item(f.status, "#status");
  return static_cast<int16_t>(f.rc);
}

int16_t succeed(const reply &r) {
  upf_pack_item("+0", "#status");
  upf_pack_item(r.cdv.c_str(), "#cdv");
  upf_pack_item(r.cad.c_str(), "#cad");
  upf_pack_item(r.folio.c_str(), "#folio");
  return 0;
}

// Groups 1, 2 and 5: bank and office code, control code and folio.
int16_t account(int group, char **argv) {
  const std::string byof = withoutPlus(argv[3]), ccc = withoutPlus(argv[4]), folio = withoutPlus(argv[5]);
  const std::optional<int> mode = smallNumber(argv[6]);
  for (const std::string *s : {&byof, &ccc, &folio})
    if (s->size() > kShortMax || !digits(*s)) return vcalFail(kInvalid);
  if (!mode || *mode > 1) return vcalFail(kInvalid);
  if (*mode == 1 && std::atoi(folio.c_str()) < 10) {
    upf_log(1, "ERROR FOLIO CERO %s \n", folio.c_str());
    upf_pack_item("+7", "#status");
    return 1;
  }
  const std::string byofFilled = padded(byof, 6);
  const std::string b6 = group == 1 ? byofFilled : "000000";
  const std::string k3 = padded(ccc, 3);
  std::string f6, plain, fn;
  char given = 0;
  if (*mode == 1) {
    const std::string f7 = padded(folio, 7);
    given = f7.back();
    f6 = f7.substr(0, f7.size() - 1);
    plain = noLeadingZeros(f7);
    fn = plain.empty() ? plain : plain.substr(0, plain.size() - 1);
  } else {
    f6 = padded(folio, 6);
    plain = noLeadingZeros(f6);
  }
  const std::string ccv = b6 + k3 + f6;
  upf_log(4, "%s BYOF='%s' CCC='%s' FOLIO='%s' CCV='%s'\n", kTag, b6.c_str(), k3.c_str(), f6.c_str(), ccv.c_str());
  if (ccv.size() > 16) return vcalFail(kInvalid);

  reply r;
  if (group == 5) {
    const std::string s = ccc + f6;
    if (s.size() > 7) return vcalFail(kInvalid);
    const std::optional<int> sum = weighted(s, weights(7, 5), false);
    if (!sum) return vcalFail(kInvalid);
    const int d = eleven(*sum, 0, 0);
    if (*mode == 1 && d != given - '0') return vcalFail(kInvalid);
    r.cdv = std::to_string(d);
    r.cad = byofFilled + k3 + (*mode == 1 ? f6 + r.cdv : plain);
    r.folio = plain;
    return succeed(r);
  }
  const std::optional<int> sum = weighted(ccv, weights(7, group), false);
  if (!sum) return vcalFail(kInvalid);
  const int d = *sum % 10;
  r.cdv = std::to_string(d);
  upf_log(4, "%s DCV=%d\n", kTag, d);
  if (*mode == 0) return succeed(r);
  if (d == given - '0') {
    r.cad = (group == 1 ? b6 : byofFilled) + k3 + fn + given;
  } else {
    if (!allZero(ccc)) return vcalFail(kInvalid);
    // Control code zero: the folio alone, by the rule of eleven.
    const std::optional<int> sum5 = weighted("0" + f6, weights(7, 5), false);
    if (!sum5) return vcalFail(kInvalid);
    const int d5 = eleven(*sum5, 0, 0);
    upf_log(4, "%s OTROS0 DCV=%d\n", kTag, d5);
    if (d5 != given - '0') return vcalFail(kInvalid);
    r.cad = b6 + k3 + fn + std::to_string(d5);
  }
  r.folio = fn;
  return succeed(r);
}

// The longest base each group accepts.
std::size_t baseMax(int group) {
  switch (group) {
    case 0: return 7;
    case 3: return 8;
    case 4: return 4;
    case 6: return 10;
    case 7: case 10: return 11;
    case 8: return 8;
    case 9: return 15;
    default: return 16;  // 13
  }
}

// Groups 0, 3, 4 and 6 to 10, 13: a number with or without its digit.
int16_t vcalNumber(int group, char **argv) {
  const int first = group == 0 ? 3 : 4;  // the number's position
  std::optional<int> length = 0;
  if (group != 0) length = smallNumber(argv[3]);
  const std::string num = withoutPlus(argv[first]);
  const std::optional<int> mode = smallNumber(argv[first + 1]);
  if (num.size() > kNumberMax || !digits(num) || !mode || *mode > 1 || !length) return vcalFail(kInvalid);
  if (allZero(num)) return vcalFail(kZero);
  std::string base = *mode == 1 ? num.substr(0, num.size() - 1) : num;
  const char given = *mode == 1 ? num.back() : 0;
  if (static_cast<std::size_t>(*length) > baseMax(group) || base.size() > baseMax(group)) return vcalFail(kInvalid);
  if (group != 0) base = padded(base, static_cast<std::size_t>(*length));
  upf_log(4, "%s BASE='%s'\n", kTag, base.c_str());

  int d = 0;
  if (group == 0) {
    d = static_cast<int>(std::stoll(base.empty() ? "0" : base) % 7);
  } else {
    const std::string w = weights(first + 2, group);
    std::optional<int> v = group == 9 || group == 13 ? luhn(base, w) : weighted(base, w, group == 6);
    if (!v) return vcalFail(kInvalid);
    switch (group) {
      case 3: case 4: d = *v % 10; break;
      case 6: d = eleven(*v, 1, 0); break;
      case 10: d = eleven(*v, 0, 1); break;
      case 7: d = *v % 11 == 10 ? 0 : *v % 11; break;
      case 8: d = *v % 11 <= 1 ? 0 : 11 - *v % 11; break;
      default: d = *v; break;  // 9, 13
    }
  }
  reply r;
  r.cdv = std::to_string(d);
  upf_log(4, "%s DCV=%d\n", kTag, d);
  if (*mode == 1) {
    if (d != given - '0') return vcalFail(kInvalid);
    r.cad = base + given;
  }
  return succeed(r);
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

extern "C" int16_t vercal(int argc, char **argv, int, char **) {
  for (int i = 0; i < argc; ++i) upf_log(4, "parv[%d]='%s'\n", i, is_image(argv[i]) ? "<buffer>" : argv[i]);
  const std::optional<int> group = argc > 2 && !is_image(argv[2]) ? smallNumber(argv[2]) : std::nullopt;
  if (!group || (*group > 10 && *group != 13)) return vcalFail(kInvalid);
  upf_log(4, "%s Grupo %d %s\n", kTag, *group, argv[2]);
  const bool isAccount = *group == 1 || *group == 2 || *group == 5;
  const int count = isAccount ? 8 : *group == 0 ? 6 : 7;
  if (argc != count) return vcalFail(kCount);
  // Every argument but the weights is a text.
  for (int i = 3; i < count - 1; ++i)
    if (is_image(argv[i])) return vcalFail(kInvalid);
  return isAccount ? account(*group, argv) : vcalNumber(*group, argv);
}
