// A runtime root with "customizing" and "curr" buffers and the window
// handler started on the headless window manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

// The runtime root alone: common-library context, parameter block, root
// record with "customizing" and "curr" (also the section manager's tests
// start from it).
class VthRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    unsetenv("VEQ_DEFFONT");
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    cust_ = tlv_openUsr("customizing", 0, 2048);
    curr_ = tlv_openUsr("curr", 0, 4096);
    ASSERT_NE(cust_, nullptr);
    ASSERT_NE(curr_, nullptr);
    hoi_cddr()->customizing = cust_;
    hoi_cddr()->curr = curr_;
  }
  void TearDown() override {
    hoi_cddr()->customizing = nullptr;
    hoi_cddr()->curr = nullptr;
    hoi_cddr()->globalCurr = nullptr;
    tlv_close(cust_);
    tlv_close(curr_);
    hoi_ddend();
    hoi_pbfree(&main_);
    comCloseDll();
  }

  HOI_DD *dd() { return hoi_cddr()->cur; }

  std::string currText(const char *name) {
    char text[128] = {};
    return tlv_ritem(curr_, TLV_BYTES, name, sizeof text - 1, text) > 0 ? std::string(text) : std::string();
  }

  KOZ_PB *main_ = nullptr;
  TLV_ADM *cust_ = nullptr;
  TLV_ADM *curr_ = nullptr;
};

// The root with the window handler started on the headless window manager.
class VthTest : public VthRootTest {
 protected:
  // Customizing items written before the handler's init.
  virtual void customize(TLV_ADM *) {}

  void SetUp() override {
    VthRootTest::SetUp();
    if (HasFatalFailure()) return;
    customize(cust_);
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(vth_init(dd()), 0);
  }
  void TearDown() override {
    vth_kill(dd());
    VthRootTest::TearDown();
  }

  static void setText(TLV_ADM *h, const char *name, const char *text) {
    tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(std::strlen(text) + 1), text);
  }

  // Every queued byte of the keyboard queue, oldest first (emptying it).
  static std::string drainQueue() {
    std::string bytes;
    for (int b; (b = vth_pmkb(0, nullptr, 0, 0)) >= 0;) bytes += static_cast<char>(b);
    return bytes;
  }
};
