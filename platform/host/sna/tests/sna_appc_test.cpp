// The APPC frames of the node stand-in: every kind both ways, and frames a
// partner may get wrong.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "veq/sna_appc.h"

using namespace veq::sna;

namespace {

appc_parse parse(const std::string &b, appc_frame &f, std::size_t &used) {
  return parse_appc(reinterpret_cast<const uint8_t *>(b.data()), b.size(), f, used);
}

std::string framed(const std::string &body) {
  std::string s;
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((body.size() >> sh) & 0xFF);
  return s + body;
}

}  // namespace

TEST(SnaAppcFrames, EveryKindBothWays) {
  appc_frame a;
  a.kind = appc_kind::attach;
  a.tp_name = "\xC2\xC1\xD5\xD2";  // BANK
  a.mode_name = "\xC9\xD5\xE3\xC5\xD9";
  a.sync_level = 1;
  a.conv_type = 0;
  a.security = 2;
  a.user_id = "\xC1\xD5\xC1";
  a.password = "\xE7\xE8";
  a.lu_name = "NET.LUA";
  a.pip = std::string("pip\0data", 8);
  const std::string b = encode_appc(a);
  ASSERT_EQ(b.size(), 4 + 1 + appc_attach_fixed + 8);
  appc_frame f;
  std::size_t used = 0;
  ASSERT_EQ(parse(b, f, used), appc_parse::ok);
  EXPECT_EQ(used, b.size());
  EXPECT_EQ(f.kind, appc_kind::attach);
  EXPECT_EQ(f.tp_name, "\xC2\xC1\xD5\xD2" + std::string(60, '\x40'));
  EXPECT_EQ(f.mode_name, "\xC9\xD5\xE3\xC5\xD9\x40\x40\x40");
  EXPECT_EQ(f.sync_level, 1);
  EXPECT_EQ(f.conv_type, 0);
  EXPECT_EQ(f.security, 2);
  EXPECT_EQ(f.password, "\xE7\xE8" + std::string(8, '\x40'));
  EXPECT_EQ(f.lu_name.substr(0, 7), "NET.LUA");
  EXPECT_EQ(f.pip, std::string("pip\0data", 8));

  const struct {
    appc_kind kind;
    uint8_t flag;
    std::string bytes;
    std::string wire;  // after the length
  } rows[] = {
      {appc_kind::data, 0, "ABC", std::string("\x03\x00" "ABC", 5)},
      {appc_kind::data, 1, "", std::string("\x03\x01", 2)},
      {appc_kind::turn, 0, "", "\x04"},
      {appc_kind::confirm, 0, "", "\x05"},
      {appc_kind::confirmed, 0, "", "\x06"},
      {appc_kind::deallocate, 2, "", "\x07\x02"},
      {appc_kind::send_error, 1, "", "\x08\x01"},
      {appc_kind::request_to_send, 0, "", "\x09"},
  };
  for (const auto &r : rows) {
    appc_frame o;
    o.kind = r.kind;
    o.flag = r.flag;
    o.bytes = r.bytes;
    const std::string w = encode_appc(o);
    EXPECT_EQ(w, framed(r.wire)) << static_cast<int>(r.kind);
    ASSERT_EQ(parse(w, f, used), appc_parse::ok);
    EXPECT_EQ(f.kind, r.kind);
    EXPECT_EQ(f.flag, r.flag);
    EXPECT_EQ(f.bytes, r.bytes);
  }
  appc_frame ans;
  ans.kind = appc_kind::answer;
  ans.primary = 0x0300;
  ans.secondary = 0x10086021;
  EXPECT_EQ(encode_appc(ans), framed(std::string("\x02\x03\x00\x10\x08\x60\x21", 7)));
  ASSERT_EQ(parse(encode_appc(ans), f, used), appc_parse::ok);
  EXPECT_EQ(f.primary, 0x0300);
  EXPECT_EQ(f.secondary, 0x10086021u);
}

TEST(SnaAppcFrames, BadAndPartialFrames) {
  std::string attach = encode_appc(appc_frame{appc_kind::attach, {}, {}, {}, {}, {}, {}, 0, 1, 0, 0, 0, 0, {}});
  std::string lying_pip = attach;
  lying_pip[lying_pip.size() - 1] = 5;  // PIP length 5, no bytes
  const struct {
    std::string bytes;
    appc_parse want;
  } rows[] = {
      {framed(""), appc_parse::bad},                                  // length 0
      {std::string("\x00\x01\x00\x02\x03", 5), appc_parse::bad},      // over the maximum
      {framed("\x0A"), appc_parse::bad},                              // unknown kind
      {framed(std::string("\x00", 1)), appc_parse::bad},              // kind 0
      {framed("\x04X"), appc_parse::bad},                             // turn with a field
      {framed("\x07"), appc_parse::bad},                              // deallocate without its type
      {framed(std::string("\x02\x00\x00", 3)), appc_parse::bad},      // short answer
      {framed("\x03"), appc_parse::bad},                              // data without its flag
      {framed("\x03\x02x"), appc_parse::bad},                         // data flag 2
      {framed("\x01" + std::string(10, '\x40')), appc_parse::bad},    // short attach
      {lying_pip, appc_parse::bad},
      {std::string("\x00\x00", 2), appc_parse::more},
      {std::string("\x00\x00\x00\x04\x03\x00", 6), appc_parse::more},
      {attach.substr(0, attach.size() - 1), appc_parse::more},
  };
  for (const auto &r : rows) {
    appc_frame f;
    std::size_t used = 0;
    EXPECT_EQ(parse(r.bytes, f, used), r.want) << ::testing::PrintToString(r.bytes);
  }
}

TEST(SnaAppcFrames, SocketReadsWholeFramesAndFailsMidFrame) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  appc_frame d;
  d.kind = appc_kind::data;
  d.bytes = std::string(40000, 'x');
  ASSERT_TRUE(write_appc(sv[0], d));
  appc_frame t;
  t.kind = appc_kind::turn;
  ASSERT_TRUE(write_appc(sv[0], t));
  appc_frame got;
  ASSERT_TRUE(read_appc(sv[1], got));
  EXPECT_EQ(got.bytes.size(), 40000u);
  ASSERT_TRUE(read_appc(sv[1], got));
  EXPECT_EQ(got.kind, appc_kind::turn);
  // A partner that closes mid-frame.
  const std::string part = encode_appc(d).substr(0, 100);
  ASSERT_EQ(::send(sv[0], part.data(), part.size(), 0), 100);
  ::close(sv[0]);
  EXPECT_FALSE(read_appc(sv[1], got));
  ::close(sv[1]);
}
