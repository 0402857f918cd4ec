// The shared library exports the call builder's interface and the ident
// record, and nothing of its inside.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DcoExports, InterfaceOnly) {
  void *h = dlopen((std::string(VEQ_STAGE_DIR) + "/lib/libveqdcop2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char *name : {"dco_dll_open", "dco_func", "dco_stru_size", "dco_stru_fillMem",
                           "dco_stru_fillParam", "veq_ident"})
    EXPECT_NE(dlsym(h, name), nullptr) << name;
  for (const char *name : {"paramListSize", "paramListWrite"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  dlclose(h);
}

}  // namespace
