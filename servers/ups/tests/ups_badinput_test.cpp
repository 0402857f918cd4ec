// Broken and unexpected requests: the server answers or drops the client,
// never crashes, and keeps serving.
#include <gtest/gtest.h>

#include <cstring>

#include "ups_raw.h"
#include "veq/dnp.h"

using namespace upstest;

namespace {

// The server must still answer a proper request.
void expectServing(Client &cl) {
  Reply r = cl.call("echo", {"alive"});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd["a1"], "alive");
}

// Address of the header of the item named `name` in the message bytes.
uint8_t *findItem(DIH_CB *cb, const char *name) {
  // The message level is open: its items end the message.
  const std::size_t n = std::strlen(name) + 1;
  for (uint8_t *p = cb->bid->start + 4; p + n <= cb->bid->end; ++p)
    if (std::memcmp(p, name, n) == 0) return p - 4;
  return nullptr;
}

}  // namespace

TEST(UpsBadInput, MissingAndOddlyTypedControlItems) {
  const std::string port = uniquePort("ctl");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  // No control block and no parameters: a function request whose vector is
  // the empty server name; echosrv answers an unknown function with 1.
  cl.build({}, {}, true);
  Reply r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.ctl["sr"], "1");
  EXPECT_EQ(r.ctl.count("fu"), 0u);

  // Numbers stop at the first non-digit; texts where numbers belong read
  // as their leading digits.
  cl.build({{"fu", "0abc"}, {"pi", "12ab"}, {"sn", "echosrv"}}, {"echosrv", "echo", "v"});
  r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd["a1"], "v");
  EXPECT_EQ(r.ctl["pi"], "12");

  // A constructor where a number or text belongs.
  cl.build({{"sn", "echosrv"}}, {"echosrv", "echo", Param::buf({{"x", "1"}})});
  {
    TLV_ADM *c = tlvlow(comGetDllHandle(), cl.cb()->bid, 0xD400, nullptr, nullptr);
    TLV_ADM *b = tlvloa(comGetDllHandle(), c, TLV_NAMEDCONS, "fu", nullptr);
    tlv_wapp(b, TLV_TEXT, "z", 0, "9");
    tlv_lcl(b);
    TLV_ADM *t = tlvloa(comGetDllHandle(), c, TLV_NAMEDCONS, "tn", nullptr);
    tlv_lcl(t);
    tlv_lcl(c);
  }
  r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd["x"], "1");
  // A number item as a parameter reaches the program as its text.
  cl.build({{"sn", "echosrv"}}, {"echosrv", "echo"});
  {
    TLV_ADM *p = tlvlow(comGetDllHandle(), cl.cb()->bid, 0xD401, nullptr, nullptr);
    tlv_wapp(p, TLV_NUMBER, "p2", 0, "+17");
    tlv_lcl(p);
  }
  r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd["a1"], "+17");
  expectServing(cl);
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsBadInput, ParametersEndAtAGapOrAnItemPastItsLevel) {
  const std::string port = uniquePort("gap");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  // p0, p1, p2 and p4: the item behind the gap is not a parameter.
  cl.build({{"sn", "echosrv"}}, {"echosrv", "echo", "a"});
  {
    TLV_ADM *p = tlvlow(comGetDllHandle(), cl.cb()->bid, 0xD401, nullptr, nullptr);
    tlv_wapp(p, TLV_TEXT, "p4", 0, "behind");
    tlv_lcl(p);
  }
  Reply r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd, (Items{{"a1", "a"}, {"n", "1"}}));

  // p3 claims a length that runs past its level and the message.
  cl.build({{"sn", "echosrv"}}, {"echosrv", "echo", "a", "bbbb"});
  uint8_t *item = findItem(cl.cb(), "p3");
  ASSERT_NE(item, nullptr);
  item[2] = 0x7F;
  item[3] = 0xF0;
  r = cl.exchange();
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.retd["n"], "1");
  expectServing(cl);
  EXPECT_EQ(srv.stop(), 0);
}

TEST(UpsBadInput, BrokenMessagesDropOnlyTheirSender) {
  const std::string port = uniquePort("trunc");
  Server srv({{"UPS_PORT", port}});
  Client cl(port);
  expectServing(cl);
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short piece", {0xD4}},
      {"header promising more than is sent", {0xD4, 0x03, 0x00, 0x40, 0xD4, 0x00, 0x00, 0x04}},
      {"not a constructor", {0xCF, 0x00, 0x00, 0x06, 0x41, 0x00}},
      {"another message type", {0xD4, 0x02, 0x00, 0x04}},
      {"length below its header", {0xD4, 0x03, 0x00, 0x02}},
  };
  for (const auto &c : cases) {
    DNP_CONN *raw = dnp_connect(port.c_str());
    ASSERT_NE(raw, nullptr) << c.what;
    ASSERT_GE(dnp_write(raw, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), 0) << c.what;
    dnp_disconnect(&raw);
    expectServing(cl);
  }
  EXPECT_EQ(srv.stop(), 0);
}
