// The window handler started headless with a primary window of 30 x 100
// cells, no operator (a read with nothing queued ends at once), and helpers
// that read the cells of a window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "veq/bind_fih.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "../../vth/tests/vth_fixture.h"

class TdbWinTest : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
    hoi_cddr()->background = 1;
    vth_pmkb(1, nullptr, 0, 0);
  }
  void TearDown() override {
    hoi_cddr()->background = 0;
    fih_Close();
    VthTest::TearDown();
  }
  // The visible cells of a window's row, trailing blanks removed.
  static std::string row(VTH_LS *ls, int32_t r, int32_t n = 120) {
    char text[300] = {};
    pm_cellGridRead(ls->client, r, 0, n, text, nullptr);
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }
  VTH_LS *prim_ = nullptr;
};
