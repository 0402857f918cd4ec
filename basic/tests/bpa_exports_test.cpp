// The shared library exports the compiler's interface and nothing of its
// inside: the statement, expression and scanner routines stay hidden.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BpaExports, InterfaceOnly) {
  void *h = dlopen((std::string(VEQ_STAGE_DIR) + "/lib/libveqbpap2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char *name : {"bpa_open", "bpa_close", "bpa_line", "bpa_expr", "bpa_gosub", "bpa_forEach",
                           "bpa_symbol", "bpa_routine", "bpa_remrem", "bpa_bld_label_list",
                           "bpa_remove_label_list", "bpa_formatNo", "bpa_call_hook", "bpa_graph",
                           "bpa_free", "bpa_expr_isForEach"})
    EXPECT_NE(dlsym(h, name), nullptr) << name;
  for (const char *name : {"bpa_stm", "bpa_p00_pack", "bpa_p21_statement_to_obj", "bpa_p84_get_symbol",
                           "bpa_p80_expression_to_obj", "bpa_p31_goto_to_obj", "bpa_chg_label",
                           "bpa_no_to_label", "bpa_step"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  dlclose(h);
}

}  // namespace
