// The object-file handler row: receive and send between object files and
// the data area of a dialogue's parameter block. The descriptor and its
// block are test doubles reached through the runtime bridge; the object
// files are real, in a private object directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"

namespace {

namespace fs = std::filesystem;

// The double of a dialogue descriptor with its parameter block.
struct FakeDesc {
  TLV_ADM *data = nullptr;
  const char *dirPath = nullptr;
  std::string sec;
  uint16_t secType = 0;
  uint32_t subFun = 0;
  int32_t extRc = -1;
};

COM_RTBRIDGE descBridge() {
  COM_RTBRIDGE b{};
  b.ddDataLevel = [](void *dd) { return static_cast<FakeDesc *>(dd)->data; };
  b.ddDirPath = [](void *dd) { return static_cast<FakeDesc *>(dd)->dirPath; };
  b.pbSec = [](void *dd) { return static_cast<FakeDesc *>(dd)->sec.c_str(); };
  b.pbSecType = [](void *dd) { return static_cast<FakeDesc *>(dd)->secType; };
  b.pbSubFun = [](void *dd) { return static_cast<FakeDesc *>(dd)->subFun; };
  b.pbSetExtRc = [](void *dd, int32_t rc) { static_cast<FakeDesc *>(dd)->extRc = rc; };
  return b;
}

class BindFihRow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("bindfihr-" + std::to_string(getpid()));
    fs::create_directories(root / "objs");
    path = "VEQ_PATH=" + root.string();
    sys = "VEQ_SYSPATH=" + root.string();
    env[0] = path.data(), env[1] = sys.data(), env[2] = nullptr;
    COM_DLL *ctx = comOpenDll();
    ASSERT_NE(ctx, nullptr);
    comSetenviron(ctx, env);
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    bridge = descBridge();
    comSetRtBridge(&bridge);
    desc.data = tlv_open(nullptr, 4096, 0, nullptr, 0, nullptr);
    ASSERT_NE(desc.data, nullptr);
    desc.dirPath = "objs";
  }
  void TearDown() override {
    comSetRtBridge(nullptr);
    if (desc.data) tlv_close(desc.data);
    fih_Close();
    comCloseDll();
    fs::remove_all(root);
  }
  // The items of the data area as (type, value bytes).
  std::vector<std::pair<uint16_t, std::string>> items() {
    std::vector<std::pair<uint16_t, std::string>> out;
    for (TLV_ITEMREF *r = tlv_sstart(desc.data); r; r = tlv_snext(desc.data)) {
      const int32_t head = static_cast<int32_t>(r->value - r->item);
      out.emplace_back(tlv_typeGet(r->item),
                       std::string(reinterpret_cast<char *>(r->value), tlv_length(r->item) - head));
    }
    return out;
  }
  // Writes an object file as the bytes stand.
  void writeObject(int letter, const char *name, const std::vector<uint8_t> &bytes) {
    uint8_t *b = nullptr;
    ASSERT_EQ(fih_BufAlloc(static_cast<uint16_t>(bytes.size()), &b), 0);
    std::memcpy(b, bytes.data(), bytes.size());
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Write(&st, letter, name, "objs", &b), 0);
    fih_BufFree(&b);
  }

  fs::path root;
  std::string path, sys;
  char *env[3];
  COM_RTBRIDGE bridge{};
  FakeDesc desc;
};

const std::string kModelBody("\xCF\x00\x00\x08ti\x00\x00", 8);

TEST_F(BindFihRow, SendThenReceiveCarriesAModelThroughItsFile) {
  ASSERT_NE(tlv_witem(desc.data, 0xB45E, nullptr, 8, kModelBody.data()), nullptr);
  ASSERT_NE(tlv_witem(desc.data, 0xCF00, "other", 2, "x"), nullptr);
  desc.sec = "model1";
  desc.secType = 0xB45E;
  ASSERT_EQ(fih_send(&desc), 0);
  EXPECT_TRUE(items().empty()) << "the data area is emptied after the write";
  ASSERT_TRUE(fs::exists(root / "objs" / "model1.DM"));

  ASSERT_NE(tlv_witem(desc.data, 0xCF00, "stale", 2, "y"), nullptr);
  ASSERT_EQ(fih_receiv(&desc), 0);
  const auto got = items();
  ASSERT_EQ(got.size(), 1u) << "earlier items are gone";
  EXPECT_EQ(got[0].first, 0xB45E);
  EXPECT_EQ(got[0].second, kModelBody);
}

TEST_F(BindFihRow, DataSectionArrivesWholeAsItemA461) {
  // A data section of version 17 in stored order: its length (42)
  // big-endian at 6, the version in bits 3-7 of the word at 10.
  std::vector<uint8_t> ds(42, 0);
  ds[7] = 42;
  ds[10] = 17 << 3;
  ds[40] = 0x5A;
  writeObject('S', "sect1", ds);
  desc.sec = "sect1";
  for (uint16_t type : {uint16_t(0), uint16_t(0xA461)}) {
    desc.secType = type;
    ASSERT_EQ(fih_receiv(&desc), 0) << type;
    const auto got = items();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 0xA461);
    ASSERT_EQ(got[0].second.size(), 42u);
    EXPECT_EQ(static_cast<uint8_t>(got[0].second[40]), 0x5A);
  }
}

TEST_F(BindFihRow, DirectoryComesFromItemC704BeforeTheDialogues) {
  fs::create_directories(root / "other");
  ASSERT_NE(tlv_witem(desc.data, 0xB45E, nullptr, 8, kModelBody.data()), nullptr);
  ASSERT_NE(tlv_witem(desc.data, 0xC704, nullptr, 6, "other"), nullptr);
  desc.sec = "m2";
  desc.secType = 0xB45E;
  ASSERT_EQ(fih_send(&desc), 0);
  EXPECT_TRUE(fs::exists(root / "other" / "m2.DM"));
  EXPECT_FALSE(fs::exists(root / "objs" / "m2.DM"));

  // 82 bytes of directory are taken, 83 are refused.
  const std::string dir82(82, 'd'), dir83(83, 'd');
  ASSERT_NE(tlv_witem(desc.data, 0xC704, nullptr, 82, dir82.data()), nullptr);
  EXPECT_EQ(fih_receiv(&desc), 20) << "taken, but no such directory";
  tlv_dall(desc.data);
  ASSERT_NE(tlv_witem(desc.data, 0xC704, nullptr, 83, dir83.data()), nullptr);
  EXPECT_EQ(fih_receiv(&desc), 90);
  EXPECT_EQ(fih_send(&desc), 90);

  tlv_dall(desc.data);
  desc.dirPath = nullptr;
  EXPECT_EQ(fih_receiv(&desc), 47) << "no directory at all";
}

TEST_F(BindFihRow, RefusalsAndFailures) {
  desc.sec = "absent";
  desc.secType = 0xB45E;
  EXPECT_EQ(fih_receiv(&desc), 20);
  EXPECT_EQ(desc.extRc, FIH_ST_NOTFOUND) << "the handler's status goes to ext_rc";

  desc.secType = 0x1234;
  EXPECT_EQ(fih_receiv(&desc), 90);
  EXPECT_EQ(fih_send(&desc), 90);

  desc.secType = 0xB463;
  ASSERT_NE(tlv_witem(desc.data, 0xCF00, "keep", 2, "k"), nullptr);
  EXPECT_EQ(fih_send(&desc), 95) << "no item of the section type";
  EXPECT_EQ(items().size(), 1u);

  // A write that fails keeps the data area: nothing is lost.
  ASSERT_NE(tlv_witem(desc.data, 0xB463, nullptr, 8, kModelBody.data()), nullptr);
  desc.dirPath = "no-such-dir";
  EXPECT_NE(fih_send(&desc), 0);
  EXPECT_EQ(items().size(), 2u);
}

TEST_F(BindFihRow, SendWithSubFunctionBitOneFlushesThePool) {
  ASSERT_NE(tlv_witem(desc.data, 0xB45E, nullptr, 8, kModelBody.data()), nullptr);
  desc.sec = "m3";
  desc.secType = 0xB45E;
  desc.subFun = 0x1;
  EXPECT_EQ(fih_send(&desc), 0);
  EXPECT_FALSE(fs::exists(root / "objs" / "m3.DM")) << "nothing written";
  EXPECT_EQ(items().size(), 1u);
}

}  // namespace
