// Fuzz target of the graph interpreter: arbitrary bytes run as a graph
// program (the graph flag makes any code one), and the same bytes behind a
// graph root, under a node budget and a statement budget: every input must
// end with an end state the interpreter defines and leave the graph level
// at 0 and no exception routine registered. Statements that reach files,
// programs, objects and servers are left out, and so are subroutine-call
// nodes (they would read objects).
#include <cstdint>
#include <cstring>
#include <vector>

#include "bas_fuzz_env.h"
#include "veq/bas_graph.h"
#include "veq/bas_ip.h"
#include "veq/stk_except.h"

namespace {

constexpr long kNodes = 500;
constexpr int kStatements = 500;
constexpr int kOverBudget = 98;

BAS_STMT g_original[50];
int g_left = 0;

int budgeted(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  if (--g_left < 0) return kOverBudget;
  const BAS_STMT h = opcode >= 0 && opcode < 50 ? g_original[opcode] : bas_ni;
  return h(state, stmt, opcode);
}

int noSubroutine(BasicParamBlock *, SDP_ADM *, int16_t *, DEC_NSK **) { return 0; }

BasEnv &env() {
  static BasEnv *e = [] {
    BasEnv *made = bas_fuzzEnv();
    for (int i = 0; i < 50; ++i) {
      g_original[i] = bas_st_tab[i];
      bas_st_tab[i] = budgeted;
    }
    for (int op : {13, 21, 31, 33, 34}) g_original[op] = bas_ni;
    bas_grtab[5] = noSubroutine;
    return made;
  }();
  return *e;
}

bool knownState(int state) { return state >= BAS_ST_END && state <= BAS_ST_RETRY; }

void run(BasEnv &e, const uint8_t *code, size_t size, bool flagged) {
  BasicParamBlock pb;
  uint8_t kt, kv;
  e.block(pb, &kt, &kv, code, size);
  g_left = kStatements;
  bas_graph_setBudget(kNodes);
  if (flagged) {
    pb.graphFlag = 1;
    bas_ip_exception(&pb);
  } else {
    bas_ip(&pb);
  }
  bas_graph_setBudget(-1);
  BAS_FUZZ_CHECK(knownState(pb.state));
  BAS_FUZZ_CHECK(bas_graph_level() == 0);
  BAS_FUZZ_CHECK(stk_except_topRoutine(nullptr) == nullptr);
  while (stk_except_popExcept(nullptr) != 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BasEnv &e = env();
  if (size == 0 || size > 8192) return 0;
  // An exact copy, so that a read past the input is seen.
  std::vector<uint8_t> code(data, data + size);
  run(e, code.data(), code.size(), true);
  // Behind a graph root of the input's length.
  std::vector<uint8_t> rooted = {0xD4, 0x04, 0x00, 0xFF, 0, 0, 0, 0};
  const uint32_t total = static_cast<uint32_t>(size + 8);
  rooted[4] = static_cast<uint8_t>(total >> 24);
  rooted[5] = static_cast<uint8_t>(total >> 16);
  rooted[6] = static_cast<uint8_t>(total >> 8);
  rooted[7] = static_cast<uint8_t>(total);
  rooted.insert(rooted.end(), data, data + size);
  run(e, rooted.data(), rooted.size(), false);
  return 0;
}
