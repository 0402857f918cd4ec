// Fuzz target of the statement loop: arbitrary byte code run as a program,
// or as a subroutine that the gosub-lookup hook finds for every name (so
// that the code may call itself), under a statement budget of its own:
// every statement handler is wrapped by one that counts, and a program
// that uses up the budget stops with a Basic error. Statements that reach
// files, programs, objects and servers are left out. Every input must end
// with an end state the interpreter defines, a Basic error with state 4,
// and an interpreter that runs the next program.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bas_fuzz_env.h"
#include "veq/bas_data.h"
#include "veq/bas_func.h"
#include "veq/bas_ip.h"
#include "veq/hoi_ddModQ.h"

namespace {

constexpr int kBudget = 2000;
constexpr int kOverBudget = 99;

BAS_STMT g_original[50];
int g_left = 0;

int budgeted(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  if (--g_left < 0) return kOverBudget;
  const BAS_STMT h = opcode >= 0 && opcode < 50 ? g_original[opcode] : bas_ni;
  return h(state, stmt, opcode);
}

// buf_op without its file and object operations (fread, fwrite, fremove,
// ftest, wread, wwrite, wremove, wtest).
int bufferOperations(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  const uint8_t *sub = state->cursor;
  if (sub < state->end && *sub >= 5 && *sub <= 13) return bas_ni(state, stmt, opcode);
  return bas_bufop(state, stmt, opcode);
}

// call without its server calls (sub-operations 0 ups and 2 tups): a
// server's name read from fuzzed code would make the client wait for it
// to answer. Functions (3) and the object calls stay.
int callsInProcess(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  const uint8_t *sub = state->cursor;
  if (sub < state->end && (*sub == 0 || *sub == 2)) return bas_ni(state, stmt, opcode);
  return bas_call(state, stmt, opcode);
}

std::vector<uint8_t> g_code;  // the input, an exact copy

int lookup(const char *, const uint8_t **code, int32_t *length) {
  *code = g_code.data();
  *length = static_cast<int32_t>(g_code.size());
  return 0;
}

BasEnv &env() {
  static BasEnv *e = [] {
    BasEnv *made = bas_fuzzEnv();
    for (int i = 0; i < 50; ++i) {
      g_original[i] = bas_st_tab[i];
      bas_st_tab[i] = budgeted;
    }
    // Statements that reach the workstation (command lines, files and
    // trees, objects and servers, signals) never run on fuzzed code: a
    // random path or server name could name anything, and a server that
    // is not there is waited for. ups_op (15) only manages servers; buf_op
    // keeps its operations on buffers and loses those on files and
    // objects; call keeps its functions.
    for (int op : {15, 31, 33, 34}) g_original[op] = bas_ni;
    g_original[12] = callsInProcess;
    g_original[13] = bufferOperations;
    return made;
  }();
  return *e;
}

bool knownState(int state) {
  switch (state) {
    case BAS_ST_END: case BAS_ST_ERR: case BAS_ST_WARN: case BAS_ST_ERROR:
    case BAS_ST_EXIT: case BAS_ST_STOPDATA: case BAS_ST_KEY: return true;
    default: return false;
  }
}

int run(BasEnv &e, const uint8_t *code, size_t size, bool subroutine, uint8_t *kt, uint8_t *kv) {
  static const uint8_t kCall[] = {9, 0, 100, 0, 21, 5, 60, 'x', 0, 0};  // 100 gosub x
  BasicParamBlock pb{};
  pb.dial = e.dial;
  pb.sect = e.sect;
  pb.step = e.local;
  pb.keyType = kt;
  pb.keyValue = kv;
  pb.gosubHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(lookup));
  pb.codeStart = subroutine ? kCall : code;
  pb.codeEnd = subroutine ? kCall + sizeof kCall : code + size;
  g_left = kBudget;
  const int state = bas_ip(&pb);
  BAS_FUZZ_CHECK(state == pb.state && knownState(state));
  BAS_FUZZ_CHECK((state == BAS_ST_ERROR) == (pb.basicErr != 0));
  return state;
}

// dial_op queues model requests that the dialogue-model interpreter serves
// after the run; here they are dropped, so that one input's requests do not
// turn the next program's end into an exit.
void dropModelRequests() {
  for (HOI_MODQ *queue : {hoi_ddModQ_cur(), hoi_ddModQ_para()}) {
    while (hoi_ddModQ_pullInfo(queue, nullptr, nullptr, nullptr, nullptr, nullptr) == 1) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  BasEnv &e = env();
  g_code.assign(data + 1, data + size);
  g_code.shrink_to_fit();
  uint8_t kt = 0, kv = 0;
  run(e, g_code.data(), g_code.size(), (data[0] & 1) != 0, &kt, &kv);
  dropModelRequests();
  BAS_FUZZ_CHECK(bas_ip_nCalls() == 0 && bas_root->run == nullptr && bas_root->ipstDepth == 0);
  // The interpreter still runs a program.
  static const uint8_t kProgram[] = {14, 0, 1, 0, 0, 10, 40, '+', '5', 0, 1, 37, 'z', 0};  // 1 z = 5
  BAS_FUZZ_CHECK(run(e, kProgram, sizeof kProgram, false, &kt, &kv) == BAS_ST_END);
  TLV_ITEMREF *z = tlv_hsitem(e.sect, TLV_BYTES, "z", 0);
  BAS_FUZZ_CHECK(z != nullptr && std::strcmp(reinterpret_cast<const char *>(z->value), "+5") == 0);
  tlv_ditem(e.sect, TLV_BYTES, "z");
  return 0;
}
