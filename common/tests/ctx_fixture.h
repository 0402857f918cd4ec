// A test with a common-library context of its own: opened with all its
// package states before each case and closed after it.
#pragma once

#include <gtest/gtest.h>

#include "veq/com.h"

namespace veqtest {

class CtxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = comxOpenDll();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(comOpenAll(ctx), nullptr);
  }
  void TearDown() override {
    if (!ctx) return;
    comCloseAll(ctx);
    comxCloseDll(ctx);
  }
  COM_DLL *ctx = nullptr;
};

}  // namespace veqtest
