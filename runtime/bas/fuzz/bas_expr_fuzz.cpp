// Fuzz target of the evaluator: arbitrary expression code through bas_expr,
// also with the first operand run as an assignment target or for attr.
// Every input must end with 0 or one of the evaluator's error codes, a
// value within its length, and a value stack that stays usable.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bas_fuzz_env.h"

namespace {

bool knownError(int e) { return e == 0 || e == 1 || e == 2 || e == 4 || e == 5 || e == 7; }

BasEnv &env() {
  static BasEnv *e = bas_fuzzEnv();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  BasEnv &e = env();
  const int mode = data[0] % 3;
  // An exact copy, so that any read beyond the code is seen.
  std::vector<uint8_t> code(data + 1, data + size);
  code.shrink_to_fit();
  int err;
  if (mode == 0 || code.empty()) {
    err = e.eval(code.data(), code.size());
  } else {
    // A value to store, then the code's first operand as the target.
    static const uint8_t value[] = {40, '+', '4', '2', 0};
    BAS_FUZZ_CHECK(e.eval(value, sizeof value) == 0);
    BAS_STATE &st = e.state;
    BAS_STATE *prev = bas_xpbSetErr(&st);
    st.kind = mode == 1 ? 0 : BAS_KIND_ATTR;
    st.cursor = code.data();
    st.end = code.data() + code.size();
    const uint8_t *p = code.data();
    if (code[0] < BAS_OPCOUNT) bas_bo_tab[code[0]](&p, st.result, 1, 0, nullptr);
    BAS_FUZZ_CHECK(p >= code.data() && p <= code.data() + code.size());
    err = st.error;
    st.kind = BAS_KIND_EVAL;
    bas_xpbSetPB(prev);
  }
  BAS_FUZZ_CHECK(knownError(err));
  if (mode == 0 && err == 0) {
    const BAS_VALUE *v = e.state.result;
    BAS_FUZZ_CHECK(v != nullptr && v->text != nullptr);
    BAS_FUZZ_CHECK(std::memchr(v->text, 0, v->length + 1u) == v->text + v->length);
    BAS_FUZZ_CHECK(e.state.cursor >= code.data() && e.state.cursor <= code.data() + code.size());
  }
  bs_sres();
  return 0;
}
