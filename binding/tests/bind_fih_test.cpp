// Forwarders of the object-file package: an object written and read back
// through them lands in the module's own context and its search lists.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "veq/bind_fih.h"

namespace {

namespace fs = std::filesystem;

TEST(BindFih, WriteAndReadThroughTheModuleContext) {
  const char *run = std::getenv("VEQ_RUNDIR");
  fs::path root = fs::path(run ? run : "/tmp") / ("bindfih-" + std::to_string(getpid()));
  fs::create_directories(root / "objs");
  std::string path = "VEQ_PATH=" + root.string(), sys = "VEQ_SYSPATH=" + root.string();
  char *env[] = {path.data(), sys.data(), nullptr};
  COM_DLL *ctx = comOpenDll();
  ASSERT_NE(ctx, nullptr);
  comSetenviron(ctx, env);
  EXPECT_EQ(fih_sperm(3), fihsperm(ctx, 3));
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Open(&st), 0);

  const uint8_t obj[] = {0xB4, 0x5E, 0x00, 0x0C, 0xCF, 0x00, 0x00, 0x08, 't', 'i', 0, 0};
  uint8_t *b = nullptr;
  ASSERT_EQ(fih_BufAlloc(0, &b), 0);
  std::copy(std::begin(obj), std::end(obj), b);
  ASSERT_EQ(fih_probj('I', &b), 0);
  ASSERT_EQ(fih_Write(&st, 'I', "m1", "objs", &b), 0);
  std::fill(b, b + 12, 0);
  ASSERT_EQ(fih_Read(&st, 'I', "m1", "objs", &b), 0);
  EXPECT_EQ(st[1], FIH_ST_PROTECTED);
  EXPECT_TRUE(std::equal(std::begin(obj), std::end(obj), b));
  char *dir = nullptr, *name = nullptr;
  EXPECT_EQ(fih_Names(&b, &dir, &name), 0);
  EXPECT_STREQ(name, fih_fname("m1 x"));
  EXPECT_STREQ(dir, fih_namew("objs"));
  EXPECT_EQ(fih_TestObject(&st, 'I', "m1", "objs"), 0);
  EXPECT_EQ(fih_Delete(&st, 'I', "m1", "objs"), 0);
  EXPECT_EQ(fih_BufFree(&b), 0);
  EXPECT_EQ(fih_Close(), 0);
  comCloseDll();
  fs::remove_all(root);
}

}  // namespace
