// In-process tests of KWEUPS2: its own service table reached through the
// framework's dispatcher, the reply kept in memory, a directory of the
// test for the files, and the framework's log captured for a call.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "k2_int.h"
#include "upf_server_fixture.h"
#include "veq/upf_conf.h"

namespace k2test {

using upflocal::image;

class Kweups2 : public upflocal::Server {
 protected:
  void SetUp() override {
    openFramework();
    makeDir("k2");
  }
  void TearDown() override {
    closeFramework();
    unsetenv("VEQ_CLAAUTORIZ");
  }
};

}  // namespace k2test
