// SCLUA32 without a host: code texts, conversion and the failure report.
#include <iconv.h>

#include <cstring>

#include "sl_fixture.h"

TEST(Sclua32Codes, ErrMessTexts) {
  struct {
    uint16_t prc;
    uint32_t src;
    const char *p, *s;
  } rows[] = {
      {0x0F00, 0x10000000, "LUA_SESSION_FAILURE          ", "LUA_NO_RUI_SESSION            "},
      {0x6300, 0x12345678, "SC_ERR_TIMEOUT", "12345678"},
      {0x7700, 0, "SC_ERR_SESSION_CLOSE", "00000000"},
      {0x1234, 0xABCDEF01, "1234", "abcdef01"},
  };
  for (const auto &r : rows) {
    char p[40], s[40];
    SC_ERR_MESS(r.prc, r.src, p, s);
    EXPECT_STREQ(p, r.p);
    EXPECT_STREQ(s, r.s);
  }
}

TEST(Sclua32Codes, ConvertMatchesIconvBothWays) {
  iconv_t a2e = iconv_open("IBM284", "CP850"), e2a = iconv_open("CP850", "IBM284");
  ASSERT_NE(a2e, reinterpret_cast<iconv_t>(-1));
  uint8_t all[256], out[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  uint32_t sec = 0;
  for (int dir = 0; dir < 2; ++dir) {
    ASSERT_EQ(dir == 0 ? SC_ASC2EB(all, out, 256, &sec) : SC_EB2ASC(all, out, 256, &sec), 0);
    for (int i = 0; i < 256; ++i) {
      char in = static_cast<char>(i), res[8];
      char *ip = &in, *op = res;
      std::size_t il = 1, ol = sizeof res;
      iconv_t cd = dir == 0 ? a2e : e2a;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && sizeof res - ol == 1;
      const uint8_t want = ok ? static_cast<uint8_t>(res[0]) : (dir == 0 ? 0x3F : 0x1A);
      EXPECT_EQ(out[i], want) << dir << " " << i;
    }
  }
  // The Spanish host's N with tilde.
  uint8_t n = 0xA5, e = 0;
  SC_ASC2EB(&n, &e, 1, &sec);
  EXPECT_EQ(e, 0x7B);
  EXPECT_EQ(SC_ASC2EB(nullptr, out, 1, &sec), SC_ERR_SECRC);
  EXPECT_EQ(SC_EB2ASC(all, nullptr, 1, &sec), SC_ERR_SECRC);
  iconv_close(a2e);
  iconv_close(e2a);
}

namespace {
void fixed_stamp(int *p) {
  const int v[7] = {18, 12, 2026, 9, 5, 7, 42};
  std::memcpy(p, v, sizeof v);
}
}  // namespace

TEST(Sclua32Codes, FailureReportAgainstFixture) {
  sclua32_set_stamp(fixed_stamp);
  uint32_t sd = 0, sid = 0, sec = 0;
  ASSERT_EQ(SC_OPEN(&sd, 0, "LU0A", "", 0, &sid, &sec), SC_ERR_HOSTAPP);
  void *diag[1] = {nullptr};
  ASSERT_EQ(SC_CONTROL(sd, 3, diag), 0);
  ASSERT_NE(diag[0], nullptr);
  EXPECT_STREQ(static_cast<char *>(diag[0]), "\r\n18/12/26 09:05:07 42   SC_OPEN\r\n** Erreur ** prc=5f00  src=00000000\r");
  std::free(diag[0]);
  SC_CLOSE(&sd, 0, &sec);
  sclua32_set_stamp(nullptr);
}
