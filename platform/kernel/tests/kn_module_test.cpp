// Modules by name: the "$$" and extension rules, the library path, entry
// points with and without '_', ordinals, and veq_module_init.
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "veq/kernel/module.h"

namespace k = veq::kernel;

namespace {

struct name_case {
  const char *name;
  const char *file;
};

class KnModule : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VEQ_LIBPATH", (std::string("/nonexistent;") + KN_MODDIR).c_str(), 1); }
  void TearDown() override { unsetenv("VEQ_LIBPATH"); }
};

}  // namespace

TEST(KnModuleName, PlatformCodeAndExtensionRules) {
  const name_case cases[] = {
      {"veqged$$", "libveqgedp2.so"},
      {"VEQTBI$$.DLL", "libveqtbip2.so"},      // "$$" before the extension
      {"a$$b", "liba$$b.so"},                  // "$$" inside stays
      {"a$b$$", "liba$b$$.so"},                // only the first '$' counts
      {"x$$.y$$", "libxp2.so"},                // only the first "$$" is replaced
      {"NAME", "libname.so"},
      {"NAME.DLL", "libname.so"},
      {"my.mod.dll", "libmy.mod.so"},          // the last '.' starts the extension
      {"/opt/lib/A$$.DLL", "/opt/lib/Ap2.DLL"},  // a path is that very file
      {"libz.so.1", "libz.so.1"},
      {"libfoo.so", "libfoo.so"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn$$",
       "libabcdefghijklmnopqrstuvwxyzabcdefghijklmnp2.so"},  // longer than 32
  };
  for (const auto &c : cases) EXPECT_EQ(k::module_file_name(c.name), c.file) << c.name;
}

TEST(KnModuleDirs, TheLibraryPathInOrder) {
  const struct {
    const char *list;
    std::vector<std::string> dirs;
  } cases[] = {
      {"/a;/b", {"/a", "/b"}},
      {"/a:/b", {"/a", "/b"}},
      {";/a;;", {"/a"}},
  };
  for (const auto &c : cases) {
    setenv("VEQ_LIBPATH", c.list, 1);
    EXPECT_EQ(k::module_search_dirs(), c.dirs) << c.list;
  }
  unsetenv("VEQ_LIBPATH");
  setenv("VEQROOT", "/opt/veq", 1);
  EXPECT_EQ(k::module_search_dirs(), std::vector<std::string>{"/opt/veq/lib"});
  unsetenv("VEQROOT");
}

TEST_F(KnModule, LoadsAlongTheLibraryPathAndFindsEntryPoints) {
  k::module m;
  ASSERT_EQ(k::module::load("KNTEST$$.DLL", m), k::err::ok) << k::module_last_error();
  EXPECT_EQ(m.path(), std::string(KN_MODDIR) + "/libkntestp2.so");

  auto probe = reinterpret_cast<int (*)()>(m.symbol("kn_probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe(), 42);
  // Not exported under that name, but with a leading '_'.
  auto hidden = reinterpret_cast<int (*)()>(m.symbol("kn_hidden_name"));
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden(), 7);
  EXPECT_EQ(m.symbol("kn_not_there"), nullptr);
  // An export of a library the module depends on is not the module's.
  EXPECT_EQ(m.symbol("_ZN3veq6kernel8err_textENS0_3errE"), nullptr);

  EXPECT_EQ(m.symbol(uint32_t{1}), reinterpret_cast<void *>(probe));
  EXPECT_EQ(m.symbol(uint32_t{5}), reinterpret_cast<void *>(hidden));
  EXPECT_EQ(m.symbol(uint32_t{2}), nullptr);
}

TEST_F(KnModule, InitRunsOnceWhenTheLibraryComesIn) {
  k::module a, b;
  ASSERT_EQ(k::module::load("kntest$$", a), k::err::ok);
  ASSERT_EQ(k::module::load("kntestp2", b), k::err::ok);
  auto count = reinterpret_cast<int (*)()>(a.symbol("kn_init_count"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);
}

TEST_F(KnModule, InitMayRefuseTheLoad) {
  k::module m;
  EXPECT_EQ(k::module::load("knrefuse", m), k::err::refused);
  EXPECT_FALSE(m.loaded());
  EXPECT_NE(k::module_last_error().find("refused"), std::string::npos);
}

TEST_F(KnModule, MissingModulesAndTheSystemSearchPath) {
  k::module m;
  EXPECT_EQ(k::module::load("kn-no-such-module", m), k::err::not_found);
  EXPECT_EQ(k::module::load("/nonexistent/libx.so", m), k::err::not_found);
  EXPECT_EQ(k::module::load("", m), k::err::invalid);
  // Not in VEQ_LIBPATH: found along the system's search path.
  ASSERT_EQ(k::module::load("libm.so.6", m), k::err::ok) << k::module_last_error();
  EXPECT_NE(m.symbol("cos"), nullptr);
  EXPECT_EQ(m.unload(), k::err::ok);
  EXPECT_FALSE(m.loaded());
}
