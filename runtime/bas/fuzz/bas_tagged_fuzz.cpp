// Fuzz target of the tagged-text reader of ascii2buf: any text, of any
// length, with unbalanced "[{" and '<' without '>'. Every name and value
// the walk hands out must be a piece of the text, and loading the text
// into a buffer through the statement must end with a defined "!basrc".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_fuzz_env.h"
#include "veq/bas_data.h"
#include "veq/bas_ip.h"

namespace {

BasEnv &env() {
  static BasEnv *e = bas_fuzzEnv();
  return *e;
}

const std::vector<uint8_t> &program() {
  static const std::vector<uint8_t> code = [] {
    std::vector<uint8_t> c;
    BAS_FUZZ_CHECK(bas_clines("10 buf_op clear, buf_ref(b)\n20 buf_op ascii2buf, buf_ref(b), t\n", c) == 0);
    return c;
  }();
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BasEnv &e = env();
  const std::string text(reinterpret_cast<const char *>(data), size);
  size_t total = 0;
  bas_walkTagged(text.data(), text.size(), [&](const std::string &name, const std::string &value) {
    BAS_FUZZ_CHECK(name.size() <= size && value.size() <= size);
    BAS_FUZZ_CHECK(text.find(name) != std::string::npos && text.find(value) != std::string::npos);
    total += name.size() + value.size();
  });
  BAS_FUZZ_CHECK(total <= size);
  // The statement reads the text from an item: up to its first zero byte.
  tlv_witem(e.sect, TLV_TEXT, "t", 0, text.c_str());
  BasicParamBlock pb;
  uint8_t keyType, keyValue;
  e.block(pb, &keyType, &keyValue, program().data(), program().size());
  bas_ip(&pb);
  BAS_FUZZ_CHECK(pb.state == BAS_ST_END);
  TLV_ITEMREF *rc = tlv_hsitem(e.curr, TLV_BYTES, "!basrc", 0);
  BAS_FUZZ_CHECK(rc != nullptr);
  const std::string v(reinterpret_cast<const char *>(rc->value));
  BAS_FUZZ_CHECK(v == "+0" || v == "+5" || v == "-5");
  return 0;
}
