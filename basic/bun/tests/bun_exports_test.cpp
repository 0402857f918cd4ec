// The shared library exports the unparser's interface and the ident record,
// and nothing of its inside: the printers, the text appender and the tag
// writer it links stay hidden. It loads alone, needing no other library of
// the system but the common library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BunExports, InterfaceOnly) {
  void *h = dlopen((std::string(VEQ_STAGE_DIR) + "/lib/libveqbunp2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char *name : {"bun_open", "bun_close", "bun_line", "bun_stm", "bun_expr", "bun_forEach",
                           "bun_routine", "bun_stmtype", "bun_graph", "bun_free", "bun_call_hook",
                           "veq_ident"})
    EXPECT_NE(dlsym(h, name), nullptr) << name;
  for (const char *name : {"bun_s_stm", "bun_x_expr", "bun_l_routine", "bun_l_line", "bun_hook",
                           "bpa_txt_append", "asc_sdptag", "asc_ccat", "com_mem", "comOpenDll"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  dlclose(h);
}

}  // namespace
