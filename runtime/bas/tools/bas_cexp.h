// VEQ-Basic source to byte code, through the VEQ-Basic compiler: the one
// place outside the compiler that calls it, shared by basrun, the
// interpreter's tests, fuzz targets and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

// Compiles an expression as a value, or, when that fails, as a condition
// (comparisons, not, and, or, xor). 0 with the code in code, else the
// compiler's result code of the value form.
int bas_cexp(const char *source, std::vector<uint8_t> &code);
// Compiles a routine in label form (lines separated by '\n', labels instead
// of line numbers) as a subroutine: 0 with the code (lines in processor
// order), else the compiler's result code.
int bas_croutine(const char *source, std::vector<uint8_t> &code);
// Compiles numbered lines ("100 goto 200"), one per text line, blank lines
// skipped: 0, else the compiler's result code; *failed (when given) is the
// index of the line that did not compile.
int bas_clines(const char *source, std::vector<uint8_t> &code, int *failed = nullptr);
// The format number the routines compiled since the last bas_cformatReset
// (or since the start) need (1 to 8).
int bas_cformat();
// Starts counting the routines' format number afresh: each object gets the
// format its own routines need, not that of every routine compiled before.
void bas_cformatReset();
