// The window handler's clipboard on the headless window layer: texts put
// up to their zero, text sections and TLV buffers in their private formats
// with a plain rendering beside them, and the fall-back of a text-section
// read to plain text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/tlv.h"
#include "veq/vth_clip.h"

namespace {

struct Got {
  int rc, type;
  int32_t length;
  std::string data;
};

Got get(int type, int32_t size = 4096) {
  std::vector<char> buf(static_cast<size_t>(size) + 1, '\0');
  Got g{0, type, -1, {}};
  g.rc = vth_cbget(&g.type, buf.data(), size, &g.length);
  if (g.rc == 1) g.data.assign(buf.data(), static_cast<size_t>(g.length));
  return g;
}

// The bytes of a format as the window layer holds them.
std::string raw(const char *format) {
  const PM_HAB h = pm_queryThreadHab();
  const PM_ATOM f = std::string(format) == "TEXT" ? CF_TEXT : pm_clipRegisterFormat(format);
  if (h == 0 || pm_clipOpen(h) == 0) return "<closed>";
  const int64_t n = pm_clipQueryData(h, f, nullptr, 0);
  std::string s;
  if (n >= 0) {
    s.assign(static_cast<size_t>(n) + 1, '\0');
    pm_clipQueryData(h, f, s.data(), s.size());
    s.resize(static_cast<size_t>(n));
  } else {
    s = "<none>";
  }
  pm_clipClose(h);
  return s;
}

class VthClip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(vth_cbput(VTH_CB_TEXT, nullptr, 0, nullptr), 1);
  }
};

TEST_F(VthClip, ATextPutWithLengthZeroIsCopiedUpToItsZero) {
  const char text[] = "0123456789\0after";
  for (int type : {VTH_CB_TEXT, VTH_CB_TSE}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(vth_cbput(type, text, 0, nullptr), 1);
    const Got g = get(type);
    EXPECT_EQ(g.rc, 1);
    EXPECT_EQ(g.data, "0123456789");
    EXPECT_EQ(g.length, 10);
    EXPECT_EQ(g.type, type);
  }
  // A given length is taken as it is.
  ASSERT_EQ(vth_cbput(VTH_CB_TEXT, "abcdef", 3, nullptr), 1);
  EXPECT_EQ(get(VTH_CB_TEXT).data, "abc");
}

TEST_F(VthClip, ATextSectionTravelsWithItsCodesAndAPlainRendering) {
  const std::string stored = "bold \x1e ab\x1d \x1fH\nnext line\x1f" "i";
  ASSERT_EQ(vth_cbput(VTH_CB_TSE, stored.c_str(), 0, nullptr), 1);
  EXPECT_EQ(get(VTH_CB_TSE).data, stored);
  const std::string priv = raw("VEQTSE");
  EXPECT_EQ(priv, stored + std::string(2, '\0'));
  const std::string plain = raw("TEXT");
  EXPECT_NE(plain.find("bold"), std::string::npos) << plain;
  EXPECT_NE(plain.find("next line"), std::string::npos) << plain;
  EXPECT_LE(plain.size(), stored.size() + 1);
  // Asked for plain text, the rendering comes.
  const Got t = get(VTH_CB_TEXT);
  EXPECT_EQ(t.type, VTH_CB_TEXT);
  EXPECT_EQ(t.data, plain.substr(0, plain.find('\0')));
}

TEST_F(VthClip, ATextSectionReadWithOnlyTextThereGivesTheTextAsTypeZero) {
  ASSERT_EQ(vth_cbput(VTH_CB_TEXT, "plain words", 0, nullptr), 1);
  const Got g = get(VTH_CB_TSE);
  EXPECT_EQ(g.rc, 1);
  EXPECT_EQ(g.type, VTH_CB_TEXT);
  EXPECT_EQ(g.data, "plain words");
  // Only the TLV format answers a TLV read.
  EXPECT_EQ(get(VTH_CB_TLV).rc, -1);
}

TEST_F(VthClip, ATlvBufferComesBackCompactedBehindItsLength) {
  TLV_ADM *h = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "name", 6, "Smith"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "gone", 4, "xyz"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "amount", 7, "120.50"), nullptr);
  ASSERT_EQ(tlv_ditem(h, TLV_TEXT, "gone"), 0);
  const std::string before(reinterpret_cast<const char *>(tlv_admBufStart(h)),
                           static_cast<size_t>(tlv_admEffSize(h)));
  ASSERT_EQ(vth_cbput(VTH_CB_TLV, before.data(), static_cast<int32_t>(before.size()), nullptr), 1);
  tlv_opt(h);
  const std::string compact(reinterpret_cast<const char *>(tlv_admBufStart(h)),
                            static_cast<size_t>(tlv_admEffSize(h)));
  tlv_close(h);
  const Got g = get(VTH_CB_TLV);
  EXPECT_EQ(g.rc, 1);
  EXPECT_EQ(g.type, VTH_CB_TLV);
  EXPECT_EQ(g.length, static_cast<int32_t>(compact.size()));
  EXPECT_EQ(g.data, compact);
  // Stored: the big-endian length, then the content.
  const std::string priv = raw("VEQTLV");
  ASSERT_GE(priv.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(priv[0]) << 8 | static_cast<uint8_t>(priv[1]), static_cast<int>(compact.size()));
  EXPECT_EQ(raw("TEXT"), "<name>Smith<amount>120.50");
  // Put back what came out: the same bytes again.
  ASSERT_EQ(vth_cbput(VTH_CB_TLV, g.data.data(), g.length, nullptr), 1);
  EXPECT_EQ(get(VTH_CB_TLV).data, compact);
  // A buffer too small gets nothing and learns the length.
  const Got small = get(VTH_CB_TLV, 3);
  EXPECT_EQ(small.rc, -1);
  EXPECT_EQ(small.length, static_cast<int32_t>(compact.size()));
}

TEST_F(VthClip, BytesThatAreNoBufferAndOversizedDataAreHandled) {
  const std::string junk = "\xff\xff\x00\x01junk";
  ASSERT_EQ(vth_cbput(VTH_CB_TLV, junk.data(), static_cast<int32_t>(junk.size()), nullptr), 1);
  const Got g = get(VTH_CB_TLV);
  EXPECT_EQ(g.rc, 1);
  EXPECT_LE(g.data.size(), junk.size());
  const std::string big(70000, 'x');
  EXPECT_EQ(vth_cbput(VTH_CB_TLV, big.data(), static_cast<int32_t>(big.size()), nullptr), -1);
  EXPECT_EQ(vth_cbput(VTH_CB_TEXT, "x", -1, nullptr), -1);
  EXPECT_EQ(vth_cbput(VTH_CB_TSE, big.c_str(), 0, nullptr), 1);
  EXPECT_EQ(get(VTH_CB_TSE, 70000).data, big);
}

}  // namespace
