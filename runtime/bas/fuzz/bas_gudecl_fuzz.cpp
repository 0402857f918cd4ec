// Fuzz target of bas_gu_decl: random function-declaration nodes of the
// three kinds (type, direction and name texts of any bytes, any number of
// parameter entries), entered through a graph program and then called with
// two arguments; a node is either declared or refused (-13), and a call
// ends in the outcome table, never past its texts.
#include <cstdint>
#include <string>
#include <vector>

#include "bas_fuzz_env.h"
#include "veq/bas_func.h"
#include "veq/bas_graph.h"
#include "veq/bas_ip.h"
#include "veq/bas_scope.h"
#include "veq/bpa.h"
#include "veq/stk_except.h"

namespace {

// A text of the node from the input: printable, without '<' and line ends.
std::string word(const uint8_t *&p, const uint8_t *end) {
  std::string w;
  if (p >= end) return w;
  size_t n = *p++ % 24;
  while (n-- > 0 && p < end) {
    char c = static_cast<char>(*p++);
    if (c < 32 || c == '<' || c == 127) c = '_';
    w += c;
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static BasEnv *env = bas_fuzzEnv();
  const uint8_t *p = data, *end = data + size;
  static const char *const kinds[] = {"nusk", "nuskField", "ups"};
  static const char *const types[] = {"string", "ustring", "num", "buffer", "NUM"};
  static const char *const dirs[] = {"in", "out", "inout", "InOut"};
  const char *kind = kinds[(p < end ? *p++ : 0) % 3];
  // ups functions would reach a server: their target names none that runs.
  std::string text = "<1024 A>\n<7>\n<0>\n<201>fz\n<202>" +
                     (std::string(kind) == "ups" ? std::string("nosuchserver") : word(p, end)) + "\n<209>" + kind +
                     "\n<204>" + word(p, end) + "\n<208>\n";
  for (int i = 0; i < 6 && p < end; ++i) {
    const uint8_t f = *p++;
    text += "<1>\n";
    if (f & 1) text += "<302>" + ((f & 8) ? word(p, end) : std::string(types[(f >> 4) % 5])) + "\n";
    if (f & 2) text += "<304>" + ((f & 8) ? word(p, end) : std::string(dirs[(f >> 4) % 4])) + "\n";
    if (f & 4) text += "<307>" + word(p, end) + "\n";
    text += "</1>\n";
  }
  text += "</208>\n</0>\n</7>\n<4>\n<0>\n<100 b>\nr = fz(\"-1\", x)\ncall fz(\"a\")\n</0>\n</4>\n</1024>\n";
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  if (bpa_graph(ctx, text.c_str(), &out, &len, 0, 0) == 0 && out != nullptr) {
    BasicParamBlock pb;
    uint8_t kt, kv;
    env->block(pb, &kt, &kv, out, len);
    bas_graph_setBudget(200);
    bas_ip(&pb);
    bas_graph_setBudget(-1);
    BAS_FUZZ_CHECK(pb.state == BAS_ST_END || pb.state == BAS_ST_ERROR);
    while (stk_except_popExcept(nullptr) != 0) {
    }
  }
  bpa_free(out);
  bpa_close(ctx);
  // The next input declares anew.
  bas_scope_kill();
  bas_scope_init();
  return 0;
}
