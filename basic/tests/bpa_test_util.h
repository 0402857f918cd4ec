// Helpers of the compiler's tests: a compile context per test, and builders
// of golden byte sequences (statements and lines).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bpa_int.h"

using Bytes = std::vector<uint8_t>;

// Byte sequence from numbers and texts: a text item is written with its NUL.
struct B {
  Bytes b;
  B(std::initializer_list<int> v) { for (int x : v) b.push_back(uint8_t(x)); }
  B(const Bytes &bytes) : b(bytes) {}
  B(const char *text) { for (; *text; ++text) b.push_back(uint8_t(*text)); b.push_back(0); }
};
inline Bytes cat(std::initializer_list<B> parts) {
  Bytes out;
  for (const B &p : parts) out.insert(out.end(), p.b.begin(), p.b.end());
  return out;
}
// A statement: opcode, length, operands.
inline Bytes stm(int op, std::initializer_list<B> operands = {}) {
  Bytes ops = cat(operands);
  Bytes out;
  out.reserve(ops.size() + 2);
  out.push_back(uint8_t(op));
  out.push_back(uint8_t(ops.size() + 2));
  out.insert(out.end(), ops.begin(), ops.end());
  return out;
}
// A line: header (length, indent, number in host order) and statements.
inline Bytes line(int no, int indent, std::initializer_list<Bytes> stms) {
  Bytes out(4);
  for (const Bytes &s : stms) out.insert(out.end(), s.begin(), s.end());
  out[0] = uint8_t(out.size());
  out[1] = uint8_t(indent);
  uint16_t n = uint16_t(no);
  std::memcpy(&out[2], &n, 2);
  return out;
}

struct Compiler {
  uint16_t format = 0;
  BPA_CTX *ctx;
  const char *errpos = nullptr;
  uint8_t buf[512];
  explicit Compiler(int kind = BPA_KIND_SUBR, const BPA_FIELD *fields = nullptr, int fieldType = -1,
                    const BPA_HOOKS *hooks = nullptr)
      : ctx(bpa_open(hooks, kind, &format, fields, fieldType)) {}
  ~Compiler() { bpa_close(ctx); }
  Compiler(const Compiler &) = delete;
  Compiler &operator=(const Compiler &) = delete;

  // Compiles one source line; the result code, the line in out, and the
  // error position (column in src) in errcol.
  int compile(const std::string &src, Bytes *out = nullptr, int *errcol = nullptr) {
    std::memset(buf, 0xEE, sizeof buf);
    const char *cur = src.c_str();
    int rc = bpa_line(&cur, buf, ctx);
    if (out) out->assign(buf, buf + buf[0]);
    if (errcol) *errcol = int(cur - src.c_str());
    return rc;
  }
  // The compiled line of src, which must compile.
  Bytes ok(const std::string &src) {
    Bytes out;
    int rc = compile(src, &out);
    EXPECT_EQ(rc, 0) << src;
    return out;
  }
  // The error code of src and its column.
  std::pair<int, int> err(const std::string &src) {
    int col = -1;
    int rc = compile(src, nullptr, &col);
    return {rc, col};
  }
};
