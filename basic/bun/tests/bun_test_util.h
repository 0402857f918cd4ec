// Helpers of the unparser's tests: the compiler's entry points they use (in
// one place, so that a change of the compiler's interface is one edit
// here), an unparse context per test, and printing helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bpa_test_util.h"  // Bytes, B, cat, stm, line, Compiler
#include "veq/bun.h"
#include "veq/sdp.h"

// A numeric and an alpha field, as a data section would give them.
inline const BPA_FIELD kBunFields[] = {{"nf", 0}, {"af", 1}, {nullptr, 0}};

// ---------------------------------------------------------------------------
// The compiler, as the tests call it.
namespace cc {

// A compile context of a subroutine with the test fields; !inp and !fid alpha.
struct Ctx {
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, &format, kBunFields, 1);
  Ctx() = default;
  Ctx(const Ctx &) = delete;
  Ctx &operator=(const Ctx &) = delete;
  ~Ctx() { bpa_close(ctx); }
};

// A routine text in label form to byte code (3: nothing but blank lines).
inline int routine(const std::string &text, Bytes *code) {
  Ctx c;
  std::vector<uint8_t> out(65535);
  uint16_t size = uint16_t(out.size());
  const int rc = bpa_routine(text.c_str(), out.data(), &size, c.ctx);
  code->assign(out.begin(), out.begin() + (rc == 0 ? size : 0));
  return rc;
}

// A condition (flags 2) or a For Each head to expression code.
inline int expression(const std::string &text, Bytes *code) {
  Ctx c;
  uint8_t out[1024];
  uint16_t len = sizeof out;
  int type = -1;
  const char *cur = text.c_str();
  const int rc = bpa_expr(&cur, cur + text.size(), 2, &type, out, &len, c.ctx);
  code->assign(out, out + (rc == 0 ? len : 0));
  return rc;
}

// A graph text to its packet; *errpos the offset of an error (-1 none).
inline int graph(const std::string &text, Bytes *packet, long *errpos = nullptr) {
  Ctx c;
  uint8_t *out = nullptr;
  uint32_t len = 0;
  const int rc = bpa_graph(c.ctx, text.c_str(), &out, &len, 0, 0);
  packet->assign(out, out + (rc == 0 ? len : 0));
  if (errpos) {
    const char *at = bpa_graph_errpos(c.ctx);
    *errpos = at ? long(at - text.c_str()) : -1L;
  }
  bpa_free(out);
  return rc;
}

}  // namespace cc

// ---------------------------------------------------------------------------
// The unparser.

// Names of fields 1 and 2; other numbers have none.
inline const char *bunFieldName(int n) { return n == 1 ? "nf" : n == 2 ? "af" : nullptr; }

struct Unparser {
  BUN_CTX *ctx;
  explicit Unparser(const BUN_HOOKS *hooks = nullptr, BUN_FIELDNAME names = nullptr)
      : ctx(bun_open(hooks, names)) {}
  ~Unparser() { bun_close(ctx); }
  Unparser(const Unparser &) = delete;
  Unparser &operator=(const Unparser &) = delete;

  // The routine's text; rc holds the result.
  std::string routine(const Bytes &code, int *rc, size_t size = 65535) {
    std::vector<char> out(size ? size : 1, '\x7f');
    *rc = bun_routine(code.data(), code.data() + code.size(), out.data(), uint16_t(size), ctx);
    return size ? std::string(out.data()) : std::string();
  }
  // One line's text.
  std::string line(const Bytes &code, int *rc, size_t size = 400) {
    std::vector<char> out(size, '\x7f');
    *rc = bun_line(code.data(), out.data(), uint16_t(size), ctx);
    return std::string(out.data());
  }
  // One statement's text.
  std::string statement(const Bytes &code, int *rc) {
    char out[400] = "";
    *rc = bun_stm(code.data(), out, sizeof out, ctx);
    return out;
  }
  // One expression's text; *used the bytes consumed.
  std::string expression(const Bytes &code, int *rc, size_t *used = nullptr) {
    char out[400] = "";
    const uint8_t *p = code.data();
    *rc = bun_expr(&p, code.data() + code.size(), out, sizeof out, ctx);
    if (used) *used = size_t(p - code.data());
    return out;
  }
  // A graph's text (empty on failure).
  std::string graph(Bytes &packet, int *rc, int convert = 0) {
    char *out = reinterpret_cast<char *>(&packet);  // must be replaced
    *rc = bun_graph(ctx, packet.data(), &out, convert);
    std::string s = out ? out : "";
    if (*rc) {
      EXPECT_EQ(out, nullptr);
    }
    bun_free(out);
    return s;
  }
};

// Every hook report as {kind, code, text}.
using BunReport = std::tuple<int, int, std::string>;
struct BunHookLog {
  static std::vector<BunReport> &log() {
    static std::vector<BunReport> l;
    return l;
  }
  template <int K>
  static int hook(BUN_HOOKMSG *msg, BUN_CTX *) {
    log().emplace_back(K, msg->code, std::string(msg->text));
    return 0;
  }
  static BUN_HOOKS hooks() {
    BUN_HOOKS h{};
    h.statement = hook<BUN_HOOK_STATEMENT>;
    h.operand = hook<BUN_HOOK_OPERAND>;
    h.oper = hook<BUN_HOOK_OPERATOR>;
    h.bufref = hook<BUN_HOOK_BUFREF>;
    return h;
  }
};

// An SDP packet built item by item: open(...) enters a constructor,
// close() ends it, leaf(...) appends an item with data.
struct Packet {
  SDP_ADM *h = sdp_open(nullptr, 256);
  ~Packet() { sdp_close(h); }
  Packet(const Packet &) = delete;
  Packet &operator=(const Packet &) = delete;
  Packet() = default;
  Packet &open(int nid, int cls = 2, int expand = 1) {
    EXPECT_NE(sdp_naplev(h, expand, cls, 4, nid), nullptr);
    return *this;
  }
  Packet &close() {
    EXPECT_NE(sdp_eaplev(h), nullptr);
    return *this;
  }
  Packet &leaf(int nid, int type, const Bytes &data, int cls = 2, int expand = 1) {
    EXPECT_NE(sdp_append(h, expand, 0, cls, type, nid, uint32_t(data.size()), data.data()), nullptr);
    return *this;
  }
  Packet &text(int nid, const std::string &s, int type = 7) {
    Bytes d(s.begin(), s.end());
    d.push_back(0);
    return leaf(nid, type, d);
  }
  Bytes bytes() const { return Bytes(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h)); }
};
