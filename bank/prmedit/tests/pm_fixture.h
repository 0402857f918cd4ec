// Test helpers of PRMEDIT: the library loaded as the runtime loads a
// declared DLL, in a TMP directory of the test process, with its exports.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bf_fixture.h"
#include "veq/osd.h"

namespace pmtest {

namespace fs = std::filesystem;

using bftest::slurp;
using bftest::spill;

class Prmedit : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/pm_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    mod_ = osd_lib_load("PRMEDIT");
    ASSERT_NE(mod_, nullptr);
    load_ = fn<int32_t (*)(const char *)>("LoadPRMEDITParams");
    save_ = fn<int32_t (*)(const char *, int32_t)>("SavePRMEDITParams");
    changes_ = fn<int32_t (*)(int32_t *)>("HuboCambios");
    diag_ = fn<int32_t (*)(char *)>("Diagnostico");
    destroy_ = fn<int32_t (*)()>("DestroyPblocks");
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    fs::remove_all(dir_);
  }
  template <class F>
  F fn(const char *name) {
    void *p = osd_lib_getFunc(mod_, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
  }
  std::string diag() {
    char out[300];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(diag_(out), 0);
    return out;
  }
  int changes() {
    int32_t c = -1;
    EXPECT_EQ(changes_(&c), 0);
    return c;
  }

  std::string dir_;
  OSD_HMODULE mod_ = nullptr;
  int32_t (*load_)(const char *) = nullptr;
  int32_t (*save_)(const char *, int32_t) = nullptr;
  int32_t (*changes_)(int32_t *) = nullptr;
  int32_t (*diag_)(char *) = nullptr;
  int32_t (*destroy_)() = nullptr;
};

}  // namespace pmtest
