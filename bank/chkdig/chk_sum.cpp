// The weighted digit sum of the check-digit schemes (veq/chkdig.h).
#include "veq/chkdig.h"

namespace veq::chkdig {

namespace {

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<int> chk_sum(std::string_view digits, std::string_view weights, bool fold, chk_step step,
                           void *ctx) {
  if (weights.size() < digits.size() || !all_digits(weights) || !all_digits(digits)) return std::nullopt;
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int weight = weights[i] - '0';
    int p = (digits[i] - '0') * weight;
    if (fold && p > 9) p = p / 10 + p % 10;
    sum += p;
    if (step) step(ctx, digits[i], weight, sum);
  }
  return sum;
}

}  // namespace veq::chkdig
