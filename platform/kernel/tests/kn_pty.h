// A pty standing in for a serial device in tests: `master` is the device's
// side, `slave` the path that a port opens (port n finds it when
// name_port(n) has set VEQ_COM<n>).
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "veq/kernel/base.h"

struct kn_pty {
  veq::kernel::unique_fd master;
  std::string slave;
  kn_pty() {
    int m = -1, s = -1;
    char name[128];
    EXPECT_EQ(openpty(&m, &s, name, nullptr, nullptr), 0);
    master.reset(m);
    close(s);
    slave = name;
  }
  void name_port(int n) const { setenv(("VEQ_COM" + std::to_string(n)).c_str(), slave.c_str(), 1); }
};
