// The plug-in loads alone and exports its entries under both names (with
// and without a leading underscore) and the ident record, and nothing of
// its inside.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BfhExports, EntriesUnderBothNames) {
  void *h = dlopen((std::string(VEQ_STAGE_DIR) + "/lib/libveqbfhp2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char *name :
       {"frmCreate", "frmCopy", "frmPack", "frmUnpack", "frmRemove", "frmConsist", "frmExchange", "getBasic",
        "putBasic", "getExpression", "putExpression", "getComment", "putComment", "getCall", "putCall",
        "getType", "syntaxBasic", "syntaxExpression", "syntaxCall", "getFuncDecl", "putFuncDecl",
        "getStructDecl", "putStructDecl", "getException", "putException", "syntaxFdecl", "syntaxSdecl"}) {
    void *plain = dlsym(h, name);
    EXPECT_NE(plain, nullptr) << name;
    EXPECT_EQ(dlsym(h, ("_" + std::string(name)).c_str()), plain) << name;
  }
  EXPECT_NE(dlsym(h, "veq_ident"), nullptr);
  for (const char *name : {"bfhDllParam", "bfhMember", "bfhCommon", "comOpenDll", "com_mem", "tlv_open"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  dlclose(h);
}

}  // namespace
