// An object the codec builds goes through the object-file layer unchanged:
// the file holds its stored form (com_pcwr) byte for byte, and fih_Read gives
// back the memory form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dsc_text.h"
#include "veq/bind_fih.h"
#include "veq/pcconv.h"

namespace dsc {
namespace {

namespace fs = std::filesystem;

TEST(DscFile, BuiltObjectsWriteAndReadBackThroughTheObjectFileLayer) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  fs::path dir = fs::path(rd ? rd : "/tmp") / ("f" + std::to_string(getpid()));
  fs::create_directories(dir);
  ASSERT_NE(comOpenDll(), nullptr);
  int32_t *status = nullptr;
  fih_Open(&status);
  for (const char *name : {"payment", "prthdr", "big"}) {
    SCOPED_TRACE(name);
    std::ifstream f(fs::path(SAMPLES) / (std::string(name) + ".dsc.txt"));
    std::stringstream text;
    text << f.rdbuf();
    Object obj;
    ASSERT_FALSE(dsc_text_make(text.str(), obj));
    Object stored = obj;
    com_pcwr(stored.data());
    uint8_t *buf = nullptr;
    ASSERT_EQ(fih_BufAlloc(uint16_t(obj.size()), &buf), 0);
    memcpy(buf, stored.data(), stored.size());
    ASSERT_EQ(fih_Write(&status, 'S', name, dir.c_str(), &buf), 0);
    fih_BufFree(&buf);
    fs::path file = dir / (std::string(name) + ".DS");
    std::ifstream in(file, std::ios::binary);
    Object onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, stored);
    ASSERT_EQ(fih_BufAlloc(256, &buf), 0);
    ASSERT_EQ(fih_Read(&status, 'S', name, dir.c_str(), &buf), 0);
    Object back(buf, buf + rd16(buf, H_LENGTH));
    fih_BufFree(&buf);
    EXPECT_EQ(back, obj);
  }
  fih_Close();
  comCloseDll();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dsc
