// Inside TELBANK: the state of one call (the weight table and the last
// check digit), the record formatting and the check-digit calculator.
#pragma once

#include <array>
#include <string>

#include "veq/telbank.h"

namespace telbank {

inline constexpr int weight_groups = 14;
inline constexpr std::size_t weight_digits = 15;  // the digits of both schemes

// What a call of ProcesaCuentas keeps while it runs.
struct call_state {
  // Group 00 to 13: the weight digits, pointing into the caller's text;
  // null when the text gave none.
  std::array<const char *, weight_groups> weights{};
  std::string check_digit;  // the last digit computed, as text
  int status = 0;           // of the last vercal
};

call_state &state();

// The weights of `group` when it has at least fifteen digits; else empty.
std::string group_weights(int group);

// The part of s from pos, at most n characters ("%n.ns" of s + pos, with
// nothing past the end of s).
std::string cut(const std::string &s, std::size_t pos, std::size_t n);

// Fills the weight table from the weights text (line feeds become string
// ends). 0, or 1 for a line that does not begin with a group 00 to 13.
int FormateaPesos(char *pesos);
// Sorts the records of `cuentas` (`ancho` characters each) into display
// order. 0, or 1 for a width of 0 or a length not a multiple of it.
int ordena_cuentas(char *cuentas, unsigned ancho);
// Formats one record (without its separator) into the output buffers. 0;
// 1 not in "CUENTAS"; 2 its weights missing; else the last write's error.
int FormateaCuentas(const std::string &record, int detalles);

// The check digit: vercal with entries 2 to 6 of its argument vector
// (group, its arguments, empty texts for the unused). The result code (0,
// -7); the digit in state().check_digit.
int LlamaVercal(const char *group, const char *a3, const char *a4, const char *a5, const char *a6,
                const std::string &record);
// The calculator: argc entries of argv, entry 2 the group (1 accounts: the
// office, product and number parts and the flag; 9 cards: the length, the
// number and the flag). 0, or -7 with *status 7 (card number zero) or 4
// (not digits, or too few weights).
int vercal(int argc, const char *const *argv, int *status);

}  // namespace telbank
