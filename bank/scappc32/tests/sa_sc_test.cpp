// The host session interface over APPC against a partner node: opening,
// sending, receiving and the commands; the folding of APPC codes.
#include "sa_peer.h"
#include "veq/sc.h"

using namespace veq::sna;
using Scappc32Session = SaPeer;

extern "C" uint16_t SC_SESS_INIT(uint32_t *, int32_t);
extern "C" uint16_t SC_OPEN(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *);
extern "C" uint16_t SC_CLOSE(uint32_t *, int32_t, uint32_t *);
extern "C" uint16_t SC_CONTROL(uint32_t, int32_t, void **);
extern "C" uint16_t SC_SET(uint32_t, int32_t, void **);
extern "C" uint16_t SC_SEND(uint32_t, int32_t, void *, int32_t, uint32_t *);
extern "C" uint16_t SC_RECEIVE(uint32_t, void *, int32_t *, int32_t, uint32_t *);
extern "C" uint16_t SC_ASC2EB(void *, void *, int32_t, uint32_t *);
extern "C" uint16_t SC_EB2ASC(void *, void *, int32_t, uint32_t *);

TEST(Scappc32Folding, EveryRow) {
  const struct {
    uint16_t prim;
    uint16_t want;
  } rows[] = {
      {0x0200, 0x5200}, {0x02F0, 0x5200}, {0x0C00, 0x5200}, {0x0D00, 0x5200}, {0x0E00, 0x5200}, {0x1100, 0x5200},
      {0x1200, 0x5200}, {0x1300, 0x5200}, {0x1400, 0x5200}, {0x1700, 0x5200}, {0x1800, 0x5200},
      {0x0500, 0x7700}, {0x0600, 0x7700}, {0x0700, 0x7700}, {0x0800, 0x7700}, {0x0900, 0x7700}, {0x2100, 0x7700},
      {0x5F00, 0x5F00}, {0x6300, 0x6300}, {0x7700, 0x7700}, {0x7E00, 0x7E00}, {0x0100, 0x0100}, {0x0300, 0x0300},
      {0x1000, 0x1000}, {0xFFFF, 0xFFFF},
  };
  for (const auto &r : rows) {
    uint32_t sec = 0;
    const uint32_t e = ERROR_new(r.prim, 0xABCD, "x");
    EXPECT_EQ(scappc::handle_rc(e, &sec), r.want) << std::hex << r.prim;
    EXPECT_EQ(sec, 0xABCDu);
    EXPECT_EQ(HANDLE_isValid(e, 0), 0);  // always deleted
  }
  uint32_t sec = 9;
  EXPECT_EQ(scappc::handle_rc(0, &sec), 0);
  EXPECT_EQ(sec, 0u);
}

TEST_F(Scappc32Session, OneExchange) {
  start([this](int fd) {
    appc_frame f;
    in(fd, f);  // the request
    in(fd, f);  // the turn (TXN)
    write_appc(fd, pf(appc_kind::data, 0, "\xC1\xC2"));
    write_appc(fd, pf(appc_kind::turn));
    drain(fd);
  });
  uint32_t sd = 0, sid = 0, sec = 7;
  // SC_OPEN initialises the library itself.
  ASSERT_EQ(SC_OPEN(&sd, 6, "LTP=TELLER,LLU=LOCAL1", "PLU=HOSTP,PTP=BANKTP,MODENAME=#INTER", 0, &sid, &sec), 0);
  EXPECT_EQ(sec, 0u);
  EXPECT_EQ(SC_CONTROL(sd, 23, nullptr), 11);
  char two[] = "x";
  EXPECT_EQ(SC_SEND(sd, 2, two, 1, &sec), 0);  // sends nothing
  EXPECT_EQ(SC_SEND(sd, 1, nullptr, 5, &sec), 0x6000);
  char req[] = "\xC8\xC9";
  ASSERT_EQ(SC_SEND(sd, 1, req, 2, &sec), 0);
  char buf[16];
  int32_t len = sizeof buf;
  ASSERT_EQ(SC_RECEIVE(sd, buf, &len, 10000, &sec), 0);
  EXPECT_EQ(std::string(buf, len), "\xC1\xC2");
  EXPECT_EQ(sec & 0x01, 0x01u);
  if (!(sec & 0x200000)) {
    len = sizeof buf;
    EXPECT_EQ(SC_RECEIVE(sd, buf, &len, 10000, &sec), SC_ERR_STATE);  // the turn alone
  }
  EXPECT_EQ(SC_CONTROL(sd, 23, nullptr), 11);
  const char *names[] = {"CONFIRM", nullptr};
  EXPECT_EQ(SC_CONTROL(sd, 14, const_cast<void **>(reinterpret_cast<const void *const *>(names))), 0);
  const char *bad[] = {"SOMETIMES", nullptr};
  EXPECT_EQ(SC_CONTROL(sd, 14, const_cast<void **>(reinterpret_cast<const void *const *>(bad))), 1);
  EXPECT_EQ(SC_CONTROL(sd, 99, nullptr), 0);
  EXPECT_EQ(SC_SET(sd, 2, nullptr), 0);
  const uint32_t old = sd;
  EXPECT_EQ(SC_CLOSE(&sd, 0, &sec), 0);
  EXPECT_EQ(sd, 0u);
  // A closed descriptor.
  EXPECT_EQ(SC_SEND(old, 1, req, 2, &sec), 0x7D00);
  EXPECT_EQ(SC_RECEIVE(old, buf, &len, 0, &sec), 0x7D00);
  EXPECT_EQ(SC_CONTROL(old, 23, nullptr), 0x7D00);
  uint32_t none = 0;
  EXPECT_EQ(SC_CLOSE(&none, 0, &sec), 0x7D00);
  join();
  // Closed in send state and confirm mode: a deallocation after confirmation.
  EXPECT_EQ(got_.back().kind, appc_kind::deallocate);
  EXPECT_EQ(got_.back().flag, 1);
}

TEST_F(Scappc32Session, RefusedAllocationAndConversion) {
  start([](int) {}, 0x0300, 0x12);
  uint32_t sd = 0, sid = 0, sec = 0;
  EXPECT_EQ(SC_SESS_INIT(&sd, 0), 0);
  EXPECT_EQ(SC_OPEN(&sd, 0, "LTP=TELLER,LLU=LOCAL1", "PLU=HOSTP,PTP=BANKTP", 0, &sid, &sec), 0x0300);
  EXPECT_EQ(sec, 0x12u);
  EXPECT_EQ(sd, 0u);
  char e[3];
  EXPECT_EQ(SC_ASC2EB(const_cast<char *>("AB1"), e, 3, &sec), 0);
  EXPECT_EQ(std::string(e, 3), "\xC1\xC2\xF1");
  char a[3];
  EXPECT_EQ(SC_EB2ASC(e, a, 3, &sec), 0);
  EXPECT_EQ(std::string(a, 3), "AB1");
  EXPECT_EQ(SC_ASC2EB(nullptr, e, 3, &sec), 0x6000);
}
