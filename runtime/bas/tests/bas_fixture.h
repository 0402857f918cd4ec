// A runtime set up for the evaluator's tests (BasEnv), with expressions
// compiled from source or written as bytes, and the values they give.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_env.h"
#include "veq/bas_expr.h"
#include "veq/bind_tbid.h"

namespace bastest {

// A source expression and the value it gives ("!error N" for an error).
struct Case {
  const char *source;
  const char *value;
};

class Bas : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(env.open()); }
  void TearDown() override { env.close(); }

  // The code of an expression; an empty vector when it does not compile.
  static std::vector<uint8_t> code(const char *source) {
    std::vector<uint8_t> c;
    EXPECT_EQ(bas_cexp(source, c), 0) << source;
    return c;
  }
  // The value of code, or "!error N".
  std::string run(const std::vector<uint8_t> &c) {
    const int err = env.eval(c.data(), c.size());
    if (err != 0) return "!error " + std::to_string(err);
    return std::string(env.state.result->text, env.state.result->length);
  }
  std::string value(const char *source) { return run(code(source)); }
  void expectValues(std::initializer_list<Case> cases) {
    for (const Case &c : cases) EXPECT_EQ(value(c.source), c.value) << c.source;
  }
  // Sets a text item in the default buffer.
  void set(const char *name, const char *text) { tlv_witem(env.sect, TLV_TEXT, name, 0, text); }
  // The text of an item, or "(none)".
  static std::string item(TLV_ADM *h, const char *name) {
    TLV_ITEMREF *r = h != nullptr ? tlv_hsitem(h, TLV_BYTES, name, 0) : nullptr;
    return r != nullptr ? std::string(reinterpret_cast<const char *>(r->value)) : "(none)";
  }
  static uint16_t itemType(TLV_ADM *h, const char *name) {
    TLV_ITEMREF *r = h != nullptr ? tlv_hsitem(h, TLV_BYTES, name, 0) : nullptr;
    return r != nullptr ? tlv_typeGet(r->item) : 0;
  }
  // Stores the value of source into the target reference through the
  // target's operator in store mode, as the assignment statement does.
  int store(const char *target, const char *source) {
    const std::vector<uint8_t> v = code(source), t = code(target);
    if (env.eval(v.data(), v.size()) != 0) return -1;
    BAS_STATE &st = env.state;
    BAS_STATE *prev = bas_xpbSetErr(&st);
    st.kind = 0;
    st.cursor = t.data();
    st.end = t.data() + t.size();
    const uint8_t *p = t.data();
    bas_bo_tab[p[0]](&p, st.result, 0, 0, nullptr);
    const int err = st.error;
    st.kind = BAS_KIND_EVAL;
    bas_xpbSetPB(prev);
    return err;
  }

  BasEnv env;
};

// Bytes of hand-made code: texts are written with their NUL.
inline std::vector<uint8_t> bytes(std::initializer_list<int> b) { return std::vector<uint8_t>(b.begin(), b.end()); }
inline void append(std::vector<uint8_t> &c, const char *text) {
  c.insert(c.end(), text, text + std::strlen(text) + 1);
}

}  // namespace bastest
