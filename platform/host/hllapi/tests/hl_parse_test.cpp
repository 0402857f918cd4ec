// The readers of the provider: Send Key's '@' mnemonics and s3270's
// replies, good and bad.
#include <gtest/gtest.h>

#include "hl_int.h"

namespace hl_parse_test {

using veq::hllapi::hl_parse_keys;
using veq::hllapi::hl_step;

std::string show(const std::vector<hl_step> &s) {
  std::string out;
  for (const auto &x : s) out += (x.text ? "'" + x.value + "'" : x.value) + " ";
  return out;
}

struct KeyCase {
  const char *keys;
  int rc;
  const char *steps;
};

TEST(HllapiKeys, MnemonicsTable) {
  const KeyCase cases[] = {
      {"TELLER@E", 0, "'TELLER' Enter "},
      {"@C@T@B@0@R@F", 0, "Clear Tab BackTab Home Reset EraseEOF "},
      {"@1@9@a@c@o", 0, "PF(1) PF(9) PF(10) PF(12) PF(24) "},
      {"@x@y@z", 0, "PA(1) PA(2) PA(3) "},
      {"a@@b", 0, "'a@b' "},
      {"", 0, ""},
      {"ab@", 2, ""},        // a lone '@' at the end
      {"@Q", 2, ""},         // unknown mnemonic
      {"@p", 2, ""},         // past PF24
      {"x\ny", 2, ""},       // a control character
      {"\"q\\", 0, "'\"q\\' "},
  };
  for (const auto &c : cases) {
    std::vector<hl_step> s;
    EXPECT_EQ(hl_parse_keys(c.keys, s), c.rc) << c.keys;
    if (c.rc == 0) {
      EXPECT_EQ(show(s), c.steps) << c.keys;
    }
  }
  std::vector<hl_step> s;
  EXPECT_EQ(hl_parse_keys(std::string(10000, 'k') + "@", s), 2);
}

TEST(HllapiKeys, StringCommandKeepsItsQuotes) {
  EXPECT_EQ(veq::hllapi::hl_string_command("a\"b\\c"), "String(\"a\\\"b\\\\c\")");
  EXPECT_EQ(veq::hllapi::hl_string_command("\xf1"), "String(\"\xc3\xb1\")");
  EXPECT_EQ(veq::hllapi::hl_latin1("\xc3\xb1x\xe2\x82\xac"), "\xf1x?");
}

struct ReplyCase {
  const char *text;
  bool good;
  bool ok;
};

TEST(HllapiReply, ReaderTable) {
  const ReplyCase cases[] = {
      {"data: 2 9\nU F U C(127.0.0.1) I 2 24 80 2 9 0x0 0.000\nok\n", true, true},
      {"data: Keyboard locked\nL F P C(h) I 2 24 80 0 79 0x0 0.000\nerror\n", true, false},
      {"data:\nU U U N N 2 24 80 0 0 0x0 0.000\nok\n", true, true},
      {"data: 2 9\nU F U C(127.0.0.1) I 2 24 80 2 9 0x0 0.000\n", false, false},  // cut
      {"data: 2 9\nU F U C(127.0.0.1) I 2 24 80 2 9\nok\n", false, false},        // short status
      {"garbage\nU F U N N 2 24 80 2 9 0x0 0.000\nok\n", false, false},           // stray line
      {"U F U N N 2 43 80 2 9 0x0 0.000\nok\n", false, false},                    // not 24 x 80
      {"U F U N N 2 24 80 24 9 0x0 0.000\nok\n", false, false},                   // cursor off screen
      {"X F U N N 2 24 80 2 9 0x0 0.000\nok\n", false, false},                    // keyboard state
      {"ok\n", false, false},
  };
  for (const auto &c : cases) {
    veq::hllapi::hl_reply r;
    EXPECT_EQ(veq::hllapi::hl_parse_reply(c.text, r), c.good) << c.text;
    if (c.good) {
      EXPECT_EQ(r.ok, c.ok) << c.text;
    }
  }
  veq::hllapi::hl_reply r;
  ASSERT_TRUE(veq::hllapi::hl_parse_reply("data: 2 9\nU F U C(127.0.0.1) I 2 24 80 2 9 0x0 0.000\nok\n", r));
  EXPECT_EQ(r.data.size(), 1u);
  EXPECT_EQ(r.status.row * 80 + r.status.col + 1, 170);
  EXPECT_EQ(veq::hllapi::hl_reply_end("data: x\nok\nmore"), 11u);
  EXPECT_EQ(veq::hllapi::hl_reply_end("data: ok\nU"), 0u);
}

}  // namespace hl_parse_test
