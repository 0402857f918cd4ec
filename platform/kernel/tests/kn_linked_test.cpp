// A library the program is linked with is initialised at its first load
// by name, once: it came in before any load, so the loader cannot tell by
// the library arriving.
#include <stdlib.h>

#include <string>

#include "gtest/gtest.h"
#include "veq/kernel/module.h"

namespace k = veq::kernel;

extern "C" int kn_init_count(void);

TEST(KnLinkedModule, InitRunsAtTheFirstLoadByNameOnly) {
  setenv("VEQ_LIBPATH", KN_MODDIR, 1);
  // Linked, not yet loaded by name: nothing has initialised it.
  EXPECT_EQ(kn_init_count(), 0);
  {
    k::module a, b;
    ASSERT_EQ(k::module::load("knlink$$", a), k::err::ok) << k::module_last_error();
    EXPECT_EQ(kn_init_count(), 1);
    ASSERT_EQ(k::module::load("KNLINKP2.DLL", b), k::err::ok);
    EXPECT_EQ(kn_init_count(), 1);
    // Both handles reach the same, linked copy.
    EXPECT_EQ(a.symbol("kn_init_count"), reinterpret_cast<void *>(&kn_init_count));
  }
  // Unloading by name does not take a linked library out of the process:
  // a later load finds it initialised.
  k::module c;
  ASSERT_EQ(k::module::load("knlinkp2", c), k::err::ok);
  EXPECT_EQ(kn_init_count(), 1);
  unsetenv("VEQ_LIBPATH");
}
