// Clipboard transfer on the headless back end: the clipboard forms of text
// and private data, several formats between open and close, and the calls
// that must leave the clipboard alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/ddc.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace ddc_clip_test {

class Clip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("VEQ_DISPLAY", "headless", 1);
    const PM_HAB h = pm_initialize();
    ASSERT_NE(h, 0u);
    pm_createMsgQueue(h, 0);
  }
  void SetUp() override {
    ddc_CloseClip();
    hab = pm_queryThreadHab();
    ASSERT_EQ(pm_clipOpen(hab), 1);
    pm_clipEmpty(hab);
    pm_clipClose(hab);
    priv = pm_clipRegisterFormat("TLVBuffer");
  }
  // The raw bytes the clipboard holds under format; "(none)" without.
  std::string raw(uint32_t format) {
    pm_clipOpen(hab);
    const int64_t n = pm_clipQueryData(hab, format, nullptr, 0);
    std::string out = "(none)";
    if (n >= 0) {
      std::vector<char> buf(static_cast<size_t>(n) + 1);
      const int64_t got = pm_clipQueryData(hab, format, buf.data(), buf.size());
      out.assign(buf.data(), static_cast<size_t>(format == CF_TEXT ? std::strlen(buf.data()) : got));
    }
    pm_clipClose(hab);
    return out;
  }
  std::string paste(uint32_t format, size_t *size = nullptr) {
    size_t n = 0;
    void *p = ddc_PasteClip(format, &n);
    if (size != nullptr) *size = n;
    if (p == nullptr) return "(null)";
    std::string s(static_cast<char *>(p), format == CF_TEXT ? n - 1 : n);
    std::free(p);
    return s;
  }
  void putRaw(uint32_t format, const std::string &bytes) {
    pm_clipOpen(hab);
    pm_clipEmpty(hab);
    pm_clipSetData(hab, format, bytes.data(), bytes.size());
    pm_clipClose(hab);
  }
  PM_HAB hab = 0;
  uint32_t priv = 0;
};

TEST_F(Clip, TextTravelsWithCrLfAndComesBackWithLf) {
  ASSERT_NE(ddc_CopyClip(CF_TEXT, "a\nb", 4), 0);
  EXPECT_EQ(raw(CF_TEXT), "a\r\nb");
  size_t n = 0;
  EXPECT_EQ(paste(CF_TEXT, &n), "a\nb");
  EXPECT_EQ(n, 4u);
}

TEST_F(Clip, PastedTextLosesEveryTrailingLineEnd) {
  putRaw(CF_TEXT, "x\r\ny\r\n\r\n");
  EXPECT_EQ(paste(CF_TEXT), "x\ny");
}

TEST_F(Clip, PrivateBlockCarriesItsLengthHighByteFirst) {
  std::string data(300, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_NE(ddc_CopyClip(priv, data.data(), data.size()), 0);
  const std::string r = raw(priv);
  ASSERT_EQ(r.size(), 302u);
  EXPECT_EQ(static_cast<uint8_t>(r[0]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(r[1]), 0x2C);
  EXPECT_EQ(r.substr(2), data);
  size_t n = 0;
  EXPECT_EQ(paste(priv, &n), data);
  EXPECT_EQ(n, 300u);
}

TEST_F(Clip, OpenedClipboardTakesSeveralFormatsAndPasteClosesIt) {
  ASSERT_EQ(ddc_OpenClip(), 1);
  ASSERT_EQ(ddc_EmptyClip(), 1);
  ASSERT_NE(ddc_CopyClip(CF_TEXT, "t", 2), 0);
  ASSERT_NE(ddc_CopyClip(priv, "\xB4\x56\x00\x04", 4), 0);
  EXPECT_EQ(paste(CF_TEXT), "t");  // closes the clipboard
  EXPECT_EQ(ddc_EmptyClip(), 0);   // no longer open by the program
  EXPECT_EQ(raw(CF_TEXT), "t");
  EXPECT_EQ(raw(priv).size(), 6u);
}

TEST_F(Clip, EmptyWithoutOpenLeavesTheClipboard) {
  ASSERT_NE(ddc_CopyClip(CF_TEXT, "keep", 5), 0);
  EXPECT_EQ(ddc_EmptyClip(), 0);
  EXPECT_EQ(raw(CF_TEXT), "keep");
}

TEST_F(Clip, MissingFormatOrDamagedBlockGivesNothing) {
  ASSERT_NE(ddc_CopyClip(CF_TEXT, "only text", 10), 0);
  EXPECT_EQ(paste(priv), "(null)");
  EXPECT_EQ(raw(CF_TEXT), "only text");
  putRaw(priv, std::string("\x00\x09" "abc", 5));  // states 9 bytes, holds 3
  EXPECT_EQ(paste(priv), "(null)");
  putRaw(priv, std::string("\x01", 1));
  EXPECT_EQ(paste(priv), "(null)");
}

}  // namespace ddc_clip_test
