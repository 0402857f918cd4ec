// Weighted digit sums behind the bank's check digits: every digit of a
// number times the weight digit at the same position, added up. The weight
// strings come from the caller (one decimal digit per weighted position);
// the schemes that use the sum (modulo 10, the rule of eleven, the digit
// that completes a folded sum to a multiple of ten) stay with their callers.
#pragma once

#include <optional>
#include <string_view>

namespace veq::chkdig {

// Called after each position with the digit, its weight and the sum so far
// (for the callers' traces).
using chk_step = void (*)(void *ctx, char digit, int weight, int sum);

// The sum over the positions of `digits` of digit times weight. fold: a
// product above 9 counts as the sum of its two digits (9 x 2 = 18 counts
// 9). None when the weights are fewer than the digits, or either string
// holds a character other than a decimal digit.
std::optional<int> chk_sum(std::string_view digits, std::string_view weights, bool fold,
                           chk_step step = nullptr, void *ctx = nullptr);

// The digit that brings a folded sum up to a multiple of ten (with weights
// alternating 2 and 1: the card check digit of the Luhn scheme).
inline int chk_complement(int sum) { return (200 - sum) % 10; }

}  // namespace veq::chkdig
