// Byte-code emitter: line headers, statements and line padding.
//
// A compiled routine is a run of byte-code lines, each starting at an even
// offset from the routine's start:
//
//   offset 0  u8   line length L: header and statements, at most 255
//   offset 1  u8   indent column of the first statement (see bpa_indent)
//   offset 2  u16  line number, host byte order (label form: line index)
//   offset 4  ...  statements
//   [offset L u8   0, only when L is odd; not counted in L]
//
// A statement is [opcode u8][length u8, header included, >= 2][operands].
// Operands: postfix expression code (operand and operator codes of
// bpa_int.h); every operand of an operand list ends with byte 1, while the
// only operand of a statement runs to the statement's end without one; jump
// targets are 16-bit line numbers, most significant byte first; text inside
// operands is NUL-terminated. Readers (the interpreter, the unparser, the
// byte-order converter) rely on every number here.
#include "bpa_int.h"

void bpa_line_begin(uint8_t *line) {
  line[0] = 4;
  line[1] = 0;
  line[2] = 0;
  line[3] = 0;
}

void bpa_line_setno(uint8_t *line, uint16_t no) { std::memcpy(line + 2, &no, 2); }

uint16_t bpa_line_getno(const uint8_t *line) {
  uint16_t no;
  std::memcpy(&no, line + 2, 2);
  return no;
}

void bpa_line_setindent(uint8_t *line, uint8_t indent) { line[1] = indent; }

// Label form: the column itself. Numbered form: the column less the six
// columns of the number field and its blank, in 8 bits, and 127 for a
// column beyond 133.
uint8_t bpa_indent(int col, bool labelMode) {
  if (labelMode) return uint8_t(col);
  if (col > 133) return 127;
  return uint8_t(col - 6);
}

bool bpa_fits(const uint8_t *line, size_t n) { return n > 0 && line[0] + n <= size_t(BPA_LINE_MAX); }

int bpa_emit(BPA_CTX *ctx, uint8_t *line, uint8_t op, const uint8_t *operands, size_t n,
             const char *errpos) {
  if (!bpa_fits(line, n + 2)) return bpa_fail(ctx, errpos, BPA_E_LONG);
  uint8_t *p = line + line[0];
  p[0] = op;
  p[1] = uint8_t(n + 2);
  if (n) std::memcpy(p + 2, operands, n);
  line[0] = uint8_t(line[0] + n + 2);
  return BPA_OK;
}

size_t bpa_line_pad(uint8_t *line) {
  size_t len = line[0];
  if (len & 1) line[len++] = 0;
  return len;
}
