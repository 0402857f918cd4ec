// The object scrambler and its key setting, and the names and file types of
// the object-file package.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../com_pkg.h"
#include "veq/fih.h"

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t *keyOf(const char *k) { return reinterpret_cast<const uint8_t *>(k); }

TEST(FihScramble, ZeroBlocksGiveTheKeyOncePerBlock) {
  for (const char *key : {FIH_DEFAULT_KEY, "ABCDEFGH"}) {
    Bytes eight(8, 0), sixteen(16, 0);
    fih_scramb(1, keyOf(key), eight.data(), 8);
    fih_scramb(1, keyOf(key), sixteen.data(), 16);
    EXPECT_EQ(std::string(eight.begin(), eight.end()), key);
    EXPECT_EQ(std::string(sixteen.begin(), sixteen.end()), std::string(key) + key);
  }
}

TEST(FihScramble, UnscrambleRestoresEveryLength) {
  for (int32_t len = 0; len <= 41; ++len) {
    Bytes plain(static_cast<size_t>(len));
    for (int32_t i = 0; i < len; ++i) plain[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
    Bytes data = plain;
    fih_scramb(1, keyOf("QWERTYUI"), data.data(), len);
    if (len >= 8) {
      EXPECT_NE(data, plain) << len;
    }
    fih_scramb(2, keyOf("QWERTYUI"), data.data(), len);
    EXPECT_EQ(data, plain) << len;
  }
}

TEST(FihScramble, ChainsOnThePlainBlockAndIgnoresOtherModes) {
  // Block 2 is mixed with plain block 1, so equal plain blocks scramble
  // differently, and a changed first block changes the second.
  Bytes a(16, 'x'), b(16, 'x');
  b[0] = 'y';
  fih_scramb(1, keyOf("KEYWORDS"), a.data(), 16);
  fih_scramb(1, keyOf("KEYWORDS"), b.data(), 16);
  EXPECT_NE(Bytes(a.begin(), a.begin() + 8), Bytes(a.begin() + 8, a.end()));
  EXPECT_NE(a[8], b[8]);
  Bytes c(16, 'x');
  fih_scramb(0, keyOf("KEYWORDS"), c.data(), 16);
  fih_scramb(3, keyOf("KEYWORDS"), c.data(), 16);
  EXPECT_EQ(c, Bytes(16, 'x'));
}

class FihKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = comxOpenDll();
    ASSERT_NE(comOpenAll(ctx), nullptr);
  }
  void TearDown() override {
    comCloseAll(ctx);
    comxCloseDll(ctx);
  }
  int key(const char *setting, std::string &out) {
    std::string entry = std::string("VEQ_SCRAMBLEKEY=") + (setting ? setting : "");
    char *env[] = {setting ? entry.data() : nullptr, nullptr};
    comSetenviron(ctx, env);
    uint8_t k[FIH_KEYLEN] = {};
    int rc = fihgkey(ctx, k);
    out.assign(k, k + FIH_KEYLEN);
    return rc;
  }
  COM_DLL *ctx = nullptr;
};

TEST_F(FihKey, SettingOrBuiltInDefault) {
  std::string k;
  EXPECT_EQ(key(nullptr, k), 0);
  EXPECT_EQ(k, FIH_DEFAULT_KEY);
  EXPECT_EQ(key("", k), 0);
  EXPECT_EQ(k, FIH_DEFAULT_KEY);
  EXPECT_EQ(key("BANKKEY1", k), 0);
  EXPECT_EQ(k, "BANKKEY1");
  for (const char *bad : {"SHORT", "NINECHARS", "WITH BLK", "TAB\tTABS"}) EXPECT_EQ(key(bad, k), 20) << bad;
}

TEST(FihNames, FileTypesBothWays) {
  const char *pairs[][2] = {{"C", "CT"}, {"F", "FD"}, {"I", "DM"}, {"K", "SK"}, {"M", "LM"},
                            {"S", "DS"}, {"U", "UK"}, {"V", "BS"}, {"X", "DX"}};
  char t[3];
  for (auto &p : pairs) {
    EXPECT_STREQ(fih_cwtyp(p[0][0], t), p[1]);
    EXPECT_EQ(fih_cftyp(p[1]), p[0][0]);
  }
  EXPECT_STREQ(fih_cwtyp('Q', t), "");
  EXPECT_EQ(fih_cftyp("dm"), 0);
  EXPECT_EQ(fih_cftyp("DMX"), 0);
  EXPECT_EQ(fih_cwtyp(83, t), t);
  EXPECT_STREQ(t, "DS");  // the object kind 83 is the letter S
}

TEST_F(FihKey, NameCopies) {
  EXPECT_STREQ(fihfname(ctx, "Model1 comment"), "Model1");
  EXPECT_STREQ(fihfname(ctx, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_STREQ(fihfname(ctx, ""), "");
  const char *plain = "apps\\bank";
  EXPECT_EQ(fihnamew(ctx, plain), plain);
  EXPECT_STREQ(fihnamew(ctx, "apps\\bank.koz"), "apps\\bank");
  char name[] = "abc";
  EXPECT_EQ(fih_padsp(name), 0);
  EXPECT_STREQ(name, "abc");
}

}  // namespace
