// HKR's codecs and code tables in this process: the send decoding, the
// receive escaping, the send buffer's sizes and the answers to the session
// library's codes for allocate, send and receive.
#include <string>
#include <vector>

#include "hkr_int.h"

namespace hkr_codes_test {

using bytes = std::vector<unsigned char>;

std::vector<std::pair<std::size_t, std::size_t>> reported;
void note(std::size_t remaining, std::size_t position) { reported.push_back({remaining, position}); }

TEST(HkrCodes, SendDecoding) {
  struct Case {
    bytes in, out;
    std::vector<std::pair<std::size_t, std::size_t>> bad;
  } cases[] = {
      {{0x1F, 0xFF, 0x41}, {0x00, 0x41}, {}},
      {{0x41, 0x1F, 0x1F, 0x42}, {0x41, 0x1F, 0x42}, {}},
      {{0x41, 0x1F, 0x41}, {0x41, 0x1F, 0x41}, {{2, 1}}},
      {{0x41, 0x1F}, {0x41, 0x1F}, {{1, 1}}},  // a lone 0x1F at the end
      {{0x1F, 0x1F, 0x1F, 0xFF, 0x1F}, {0x1F, 0x00, 0x1F}, {{1, 2}}},
      {{}, {}, {}},
  };
  for (Case &c : cases) {
    reported.clear();
    bytes d = c.in;
    const std::size_t n = hkr::send_decode(d.data(), d.size(), note);
    d.resize(n);
    EXPECT_EQ(d, c.out);
    EXPECT_EQ(reported, c.bad);
  }
}

TEST(HkrCodes, ReceiveEscaping) {
  bool zero = false;
  const bytes in{0x41, 0x00, 0x1F};
  EXPECT_EQ(hkr::receive_escape(in.data(), in.size(), zero), std::string("\x41\x1F\xFF\x1F\x1F", 5));
  EXPECT_TRUE(zero);
  const bytes plain{0x41, 0xFF};
  EXPECT_EQ(hkr::receive_escape(plain.data(), plain.size(), zero), std::string("\x41\xFF", 2));
  EXPECT_FALSE(zero);
  // Escaping and decoding are each other's mirror over every byte.
  bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
  std::string e = hkr::receive_escape(all.data(), all.size(), zero);
  bytes back(e.begin(), e.end());
  back.resize(hkr::send_decode(back.data(), back.size()));
  EXPECT_EQ(back, all);
}

TEST(HkrCodes, SendBufferSizes) {
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 512},    {511, 512},   {512, 1024},
                                                       {1000, 1024}, {1100, 1536}, {1536, 2048}};
  for (auto [len, size] : cases) EXPECT_EQ(hkr::send_buffer_size(len), size) << len;
}

TEST(HkrCodes, AllocateAnswers) {
  struct Case {
    uint16_t p;
    uint32_t s;
    int16_t a;
  } cases[] = {{0x6300, 0, 100},         {0x5300, 0, 102},         {0x5C00, 0, 102},   {0x5A00, 0x08210000, 110},
               {0x5A00, 0x08220000, 102}, {0x5500, 0x01060400, 140}, {0x5500, 0x01060500, 110},
               {0x5E00, 0, 110},         {0x5F00, 0, 110},         {0x5400, 0, 110},   {0xFFFF, 0, 101},
               {0x0200, 0, 101}};
  for (const Case &c : cases) EXPECT_EQ(hkr::open_answer(c.p, c.s), c.a) << std::hex << c.p << " " << c.s;
}

TEST(HkrCodes, SendAnswers) {
  struct Case {
    uint16_t p;
    uint32_t s;
    int16_t a;
  } cases[] = {{0, 0, 0},           {0x6300, 0, 100},          {0x7A00, 0, 103},          {0x7A01, 0, 103},
               {0x5500, 0, 101},    {0x5501, 0, 101},          {0x7700, 0, 110},          {0x0F00, 0, 110},
               {0x0200, 0x81000000, 110}, {0x0200, 0x00000a20, 103}, {0x0200, 0x00000908, 103},
               {0x0200, 0x00000420, 103}, {0x0200, 0x1, 101},    {0x1400, 0x00000a20, 103}, {0x1400, 0x0420, 101},
               {0x1234, 0, 101}};
  for (const Case &c : cases) EXPECT_EQ(hkr::send_answer(c.p, c.s), c.a) << std::hex << c.p << " " << c.s;
}

TEST(HkrCodes, ReceiveAnswers) {
  struct Case {
    uint16_t p;
    uint32_t s;
    int16_t a;
    bool clear;
  } cases[] = {
      {0, 0, 0, false},           {0x6300, 0, 100, false},          {0x5100, 0, 121, false},
      {0x5600, 0, 120, false},    {0x5400, 0, 110, false},          {0x7700, 0, 110, false},
      {0x0F00, 0, 110, false},    {0x5200, 0, 102, false},          {0x5300, 0, 102, false},
      {0x5700, 0, 102, false},    {0x5501, 0, 102, false},          {0x7B00, 0, 102, false},
      {0x7C00, 0, 102, false},    {0x7E00, 0, 102, false},          {0x5A00, 0x08130000, 102, false},
      {0x5A00, 0x08140000, 101, false}, {0x6200, 0, 101, false},    {0x5500, 0, 101, false},
      {0x5C00, 0, 101, false},    {0x6000, 0, 101, false},          {0x1400, 0x00000420, 102, true},
      {0x1400, 0x11000000, 121, false}, {0x1400, 0, 101, false},    {0x0200, 0x81000000, 110, false},
      {0x0200, 0, 101, false},    {0x4242, 0, 101, false},
  };
  for (const Case &c : cases) {
    bool clear = false;
    EXPECT_EQ(hkr::receive_answer(c.p, c.s, clear), c.a) << std::hex << c.p << " " << c.s;
    EXPECT_EQ(clear, c.clear) << std::hex << c.p;
  }
}

TEST(HkrCodes, PasswordsAreMasked) {
  const std::pair<std::string, std::string> cases[] = {
      {"PLU=NET.CICS PASSWD=secret TP=X", "PLU=NET.CICS PASSWD=******** TP=X"},
      {"passwd=a,passwd=b", "passwd=********,passwd=********"},
      {"PASSWD=", "PASSWD=********"},
      {"HOSTAPP", "HOSTAPP"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(hkr::mask_secret(in), out);
}

}  // namespace hkr_codes_test
