// The window handler started on the headless window manager inside a
// runtime that runs VEQ-Basic (bastool's environment): the root record's
// "curr", "dial" and "veqevent" buffers and the object directory "lib".
#pragma once

#include <cstdlib>
#include <cstring>

#include "../../bas/tests/bas_run.h"
#include "veq/hoi_dd.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

class VthBasic : public bastest::Interp {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    Interp::SetUp();
    root_ = hoi_cddr();
    veqevent_ = tlv_openUsr("veqevent", 0, 1024);
    ASSERT_NE(veqevent_, nullptr);
    root_->curr = env.curr;
    root_->dial = env.dial;
    root_->veqevent = veqevent_;
    root_->objBase = strdup("lib");
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(vth_init(root_->cur), 0);
  }
  void TearDown() override {
    if (vth_glob() != nullptr && vth_glob()->primary != nullptr) vth_close(root_->cur);
    vth_kill(root_->cur);
    std::free(root_->objBase);
    root_->objBase = nullptr;
    root_->background = 0;
    root_->curr = root_->dial = root_->veqevent = nullptr;
    tlv_close(veqevent_);
    Interp::TearDown();
  }

  HOI_ROOT *root_ = nullptr;
  TLV_ADM *veqevent_ = nullptr;
};
