// A text section's records made and freed around a test, with the model
// checked after every step the test asks for.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "veq/tse.h"

namespace tsetest {

using namespace veq::tse;

class TseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tse_alloc_fails = nullptr;
    tse_messages.clear();
    ASSERT_EQ(i_free(), 0);
    env_ = i_e_environment(TSE_BUF_FIRST, TSE_LIN_FIRST, 5);
    ASSERT_NE(env_, nullptr);
    sw_ = std::make_unique<Tse_Switch>(&doc_, env_);
    ASSERT_EQ(i_lists(), 0);
  }
  void TearDown() override {
    tse_free_env(env_);
    tse_free_doc(&doc_);
    sw_.reset();
    delete env_;
    tse_release();
    tse_alloc_fails = nullptr;
  }
  // The text's codes from first to last.
  static std::string codes(int32_t first = 0, int32_t last = -1) {
    if (last < 0) last = E->text_len - 1;
    std::string s;
    for (int32_t i = first; i <= last; ++i) s += static_cast<char>(tse_code(i));
    return s;
  }
  // Reads stored text into the empty text and checks the model.
  void load(const std::string &stored) {
    ASSERT_EQ(tse_read_text(0, stored), 0);
    ASSERT_EQ(tse_check(), "");
  }
  static std::string whole() { return tse_write_text(0, E->text_len - 3); }

  Doc_Descr doc_;
  Edit_Env *env_ = nullptr;
  std::unique_ptr<Tse_Switch> sw_;
};

}  // namespace tsetest
