// A runtime started through hoi_func on the headless window manager (the
// section manager's fixture) with an object base of its own, in which the
// tests write model objects (dmi_writer.h) and run them as the host does.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../ssm/tests/ssm_fixture.h"
#include "dmi_writer.h"
#include "veq/bind_fih.h"
#include "veq/dmi.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/stk_veq.h"



// The runtime with the interpreter reached as the host reaches it, and the
// object directory "models" under the test's own object base.
class DmiTest : public SsmTest {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    base_ = dmitest::fs::path(run != nullptr ? run : "/tmp") / ("dmibase-" + std::to_string(getpid()));
    dmitest::fs::create_directories(base_ / "models");
    setenv("VEQ_PATH", base_.c_str(), 1);
    setenv("VEQ_SYSPATH", sysPath_.empty() ? base_.c_str() : sysPath_.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_PMSK");
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    dial_ = tlv_openUsr("dial", 0, 2048);
    ASSERT_NE(dial_, nullptr);
    hoi_cddr()->dial = dial_;
  }
  void TearDown() override {
    call(1, 0);  // the interpreter's kill closes its buffers while the context lives
    hoi_cddr()->dial = nullptr;
    tlv_close(dial_);
    fih_Close();
    SsmTest::TearDown();
    std::error_code ec;
    dmitest::fs::remove_all(base_, ec);
  }

  // Writes a model object as models/<name>.DM.
  void write(const std::string &name, const dmitest::Bytes &obj, const char *dir = "models") {
    dmitest::fs::create_directories(base_ / dir);
    std::ofstream out(base_ / dir / (name + ".DM"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(obj.data()), static_cast<std::streamsize>(obj.size()));
  }
  void write(const std::string &name, const dmitest::Model &m) { write(name, dmitest::modelObject(m)); }

  // Opens a dialogue driven by a model.
  void openModelDialogue() {
    ASSERT_EQ(call(2, 0x80), 0);
    dd()->mode = HOI_DD_MODEL;
    ASSERT_NE(state(), nullptr);
  }
  // Attaches a model (0x4007 with sub_fun 0x4000, the directory as item
  // 0xC704); the result.
  int attachModel(const char *object, const char *dir = "models") {
    std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(main_->bytes + HOI_SEC, object, std::min<size_t>(std::strlen(object), 33));
    TLV_ADM *level = hoi_fpbd(main_)->level;
    tlv_dall(level);
    if (dir != nullptr) tlv_wnid(level, 0xC704, static_cast<int32_t>(std::strlen(dir) + 1), dir);
    return call(0x4007, 0x4000);
  }
  // Runs the model through the section manager's forwarder (main_fun
  // 0x400A), as the host's operation 10 does: the interpreter's result.
  int run(uint32_t sub = 0) {
    hoi_pbput16(main_, HOI_MAIN_FUN, 0x400A);
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    return ssm_dmi(dd());
  }

  DMI_STATE *state() { return dmi::state(dd()); }
  std::string curr(const char *name) { return text(curr_, name); }
  std::string dialItem(const char *name) { return text(dial_, name); }
  static std::string text(TLV_ADM *h, const char *name) {
    const char *t = hoi_itext(h, name);
    return t != nullptr ? t : "(none)";
  }
  uint32_t extRc() { return hoi_pbu32(main_, HOI_EXT_RC); }

  dmitest::fs::path base_;
  std::string sysPath_;  // the system object path; the test's own base when empty
  TLV_ADM *dial_ = nullptr;
};
