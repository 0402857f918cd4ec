// Expression source to evaluator code, through the VEQ-Basic compiler: the
// one place outside the compiler that calls it, shared by basrun, the
// evaluator's tests and its benchmark.
#pragma once

#include <cstdint>
#include <vector>

// Compiles an expression as a value, or, when that fails, as a condition
// (comparisons, not, and, or, xor). 0 with the code in code, else the
// compiler's result code of the value form.
int bas_cexp(const char *source, std::vector<uint8_t> &code);
