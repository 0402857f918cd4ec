// The handler state and row 8: init from the customizing keys, receive and
// send with their sub-functions, the user key table, the session's items in
// "curr", the peek loop; the keyboard queue; the key FIFO, the wait
// pointer, the timer and the signal number.
#include <cstring>
#include <vector>

#include "veq/com_pool.h"
#include "veq/pm_ctl.h"
#include "veq/vth_evme.h"
#include "vth_fixture.h"

namespace {

class VthCustom : public VthTest {
 protected:
  void customize(TLV_ADM *cust) override {
    setText(cust, "vt1", "100");
    setText(cust, "vt2", "50");
  }
};

TEST_F(VthCustom, SmallKeyBufferGrowsTo256AndPoolIsCapped) {
  EXPECT_EQ(vth_glob()->keyBufSize, 256);
  EXPECT_EQ(vth_glob()->keyBufLimit, 254);
  EXPECT_EQ(vth_glob()->poolLimit, 40960);
}

TEST_F(VthCustom, TheObjectPoolIsMadeWithTheLimit) {
  ASSERT_NE(vth_glob()->pool, nullptr);
  ASSERT_NE(vth_glob()->pool->pool, nullptr);
  EXPECT_EQ(vth_glob()->pool->pool->kind, 'C');
  EXPECT_EQ(vth_glob()->pool->pool->max, 40960);
}

TEST_F(VthTest, MissingPoolSizeGivesZeroAndSessionItemsAreWritten) {
  EXPECT_EQ(vth_glob()->poolLimit, 0);
  ASSERT_NE(vth_glob()->pool, nullptr);
  EXPECT_EQ(vth_glob()->pool->pool->max, 0);
  EXPECT_EQ(currText("!WH"), "PM");
  EXPECT_EQ(currText("!OS_VE"), "2.45");
  EXPECT_EQ(vth_pmin_major(), 2);
  EXPECT_EQ(vth_pmin_minor(), 45);
  EXPECT_EQ(vth_glob()->sysMenuBitmap, 29);
  EXPECT_EQ(hoi_cddr()->psHeight, 20);
  EXPECT_EQ(hoi_cddr()->psWidth, 80);
  EXPECT_EQ(vth_pmin(), -1);  // once per process
}

TEST_F(VthTest, RowHoldsTheSixOperationsAndTheExtensionTable) {
  EXPECT_EQ(VTH_ROWVALUE, 6);
  EXPECT_EQ(vth_ext(3), reinterpret_cast<void *>(vth_shat));
  EXPECT_EQ(vth_ext(5), reinterpret_cast<void *>(vth_bpcu));
  EXPECT_EQ(vth_ext(9), reinterpret_cast<void *>(vth_ssig));
  EXPECT_EQ(vth_ext(11), nullptr);
}

TEST_F(VthTest, ReceiveSubFunctions) {
  KOZ_PB *pb = dd()->pb;
  hoi_pbput32(pb, HOI_RC, 77);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x20000000u);
  EXPECT_EQ(vth_receiv(dd()), 41);
  EXPECT_EQ(hoi_pbu32(pb, HOI_RC), 77u);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x10000000u);
  EXPECT_EQ(vth_receiv(dd()), 41);
  // Key reading of creator windows: without a window to read in, 28 goes
  // to rc; 0x40000000 returns 0, 0x80000000 the result.
  hoi_pbput32(pb, HOI_SUB_FUN, 0x40000000u);
  EXPECT_EQ(vth_receiv(dd()), 0);
  EXPECT_EQ(hoi_pbu32(pb, HOI_RC), 28u);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x80000000u);
  EXPECT_EQ(vth_receiv(dd()), 28);
}

// A user key table holding the given item bytes.
std::vector<uint8_t> item(uint8_t type, uint8_t nid, const std::vector<uint8_t> &value) {
  std::vector<uint8_t> b{type, nid, 0, 0};
  b.insert(b.end(), value.begin(), value.end());
  const size_t len = b.size();
  b[2] = static_cast<uint8_t>(len >> 8);
  b[3] = static_cast<uint8_t>(len);
  if (len % 2 != 0) b.push_back(0);
  return b;
}

TEST_F(VthTest, SendLoadsInlineUserKeyTableAndKeepsItOnBadInput) {
  KOZ_PB *pb = dd()->pb;
  hoi_pbput32(pb, HOI_SUB_FUN, 4);
  EXPECT_EQ(vth_send(dd()), 90);  // no item 0xD409
  EXPECT_EQ(vth_userKeys(), nullptr);
  const std::vector<uint8_t> good = item(0xC4, 1, {'F', '1', 0, 1});
  ASSERT_NE(tlv_wnid(dd()->level, 0xD409, static_cast<int32_t>(good.size()), good.data()), nullptr);
  EXPECT_EQ(vth_send(dd()), 99);
  TLV_ADM *table = vth_userKeys();
  ASSERT_NE(table, nullptr);

  struct Case {
    const char *what;
    std::vector<uint8_t> content;
    int rc;
  };
  std::vector<uint8_t> pastEnd = item(0xC4, 1, {1, 2, 3, 4});
  pastEnd[3] = 40;
  const Case cases[] = {
      {"cut short", {0xC4, 1, 0}, 90},
      {"runs past its buffer", pastEnd, 90},
      {"a nested constructor", item(0xD4, 2, {}), 27},
      {"a deleted item", item(0x85, 0xFF, {0}), 27},
  };
  for (const Case &c : cases) {
    tlv_sitem(dd()->level, 0xD409, nullptr);
    tlv_dcur(dd()->level);
    ASSERT_NE(tlv_wnid(dd()->level, 0xD409, static_cast<int32_t>(c.content.size()), c.content.data()), nullptr);
    EXPECT_EQ(vth_send(dd()), c.rc) << c.what;
    EXPECT_EQ(vth_userKeys(), table) << c.what;
  }
  hoi_pbput32(pb, HOI_SUB_FUN, 4 | 8);
  EXPECT_EQ(vth_send(dd()), 99);
  EXPECT_EQ(vth_userKeys(), nullptr);
}

TEST_F(VthTest, SendDirectoryChecksAndFlags) {
  KOZ_PB *pb = dd()->pb;
  hoi_pbput32(pb, HOI_SUB_FUN, 4 | 0x400);
  EXPECT_EQ(vth_send(dd()), 47);  // neither item 0xC704 nor a descriptor directory
  const std::string longDir(83, 'd');
  tlv_wnid(dd()->level, 0xC704, static_cast<int32_t>(longDir.size() + 1), longDir.c_str());
  EXPECT_EQ(vth_send(dd()), 90);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x40000000u);
  EXPECT_EQ(vth_send(dd()), 0);
  EXPECT_EQ(vth_glob()->sendFlag, 1);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x20000000u);
  EXPECT_EQ(vth_send(dd()), 0);
  EXPECT_EQ(vth_glob()->sendFlag, 0);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x10);
  EXPECT_EQ(vth_send(dd()), 99);
}

TEST_F(VthTest, PeekQueuesOneCloseRequestPerPeekAndLeavesQuit) {
  pm_postQueueMsg(vth_glob()->hab, WM_QUIT, 0, 0);
  vth_peek();
  vth_peek();
  EXPECT_EQ(drainQueue(), std::string("\x1c\x08\x0f\x1c\x08\x0f", 6));
  PM_QMSG msg{};
  EXPECT_EQ(pm_peekMsg(vth_glob()->hab, &msg, 0, 0, 0, PM_NOREMOVE), 1);
  EXPECT_EQ(msg.msg, WM_QUIT);
}

TEST_F(VthTest, FullKeyboardQueueDropsOldestWholeEntriesAndSounds) {
  const int32_t alarms = pm_headlessAlarms();
  // 256 bytes: 85 key events and one character fill 256 bytes exactly.
  for (int i = 0; i < 85; ++i) ASSERT_EQ(vth_evme_keyOp(4, 'A' + i % 26), 1);
  const uint8_t ch = 'x';
  vth_pmkb(1, &ch, 1, 1);
  EXPECT_EQ(pm_headlessAlarms(), alarms);
  ASSERT_EQ(vth_evme_keyOp(8, 24), 1);  // needs 3 bytes: the oldest entry goes
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  int type = 0, value = 0;
  ASSERT_EQ(vth_evme_takeKey(&type, &value), 1);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(value, 'B');  // 'A' was dropped whole
  // The rest reads as whole entries to the end.
  int n = 1;
  while (vth_evme_takeKey(&type, &value) != 0) ++n;
  EXPECT_EQ(n, 85);
  EXPECT_EQ(type, 8);
  EXPECT_EQ(value, 24);
}

TEST_F(VthTest, RepeatedWriteAndPeekOfTheQueue) {
  EXPECT_EQ(vth_pmkb(0, nullptr, 0, 0), -1);
  const uint8_t raw[3] = {27, 10, 32};
  vth_pmkb(1, raw, 3, 2);
  EXPECT_EQ(vth_pmkb(-1, nullptr, 0, 0), 27);
  EXPECT_EQ(drainQueue(), std::string("\x1b\x0a\x20\x1b\x0a\x20"));
  vth_pmkb(1, raw, 3, 1);
  vth_pmkb(1, nullptr, 0, 0);
  EXPECT_EQ(vth_pmkb(0, nullptr, 0, 0), -1);
}

TEST(VthFifo, GrowsOncePopsInOrderAndPeeks) {
  int32_t v = 0;
  for (int32_t i = 0; i < 21; ++i) {
    v = i * 7;
    ASSERT_EQ(vth_fifo(1, &v), 1);
  }
  EXPECT_EQ(vth_fifoCapacity(), 40u);
  for (int32_t i = 0; i < 21; ++i) {
    ASSERT_EQ(vth_fifo(0, &v), 1);
    EXPECT_EQ(v, i * 7);
  }
  EXPECT_EQ(vth_fifo(0, &v), -1);
  v = 5;
  vth_fifo(1, &v);
  EXPECT_EQ(vth_fifo(4, &v), -1);
  v = 6;
  vth_fifo(1, &v);
  ASSERT_EQ(vth_fifo(4, &v), 1);
  EXPECT_EQ(v, 6);
  ASSERT_EQ(vth_fifo(3, &v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(vth_fifo(1, nullptr), 1);  // no value pointer: cleared
  EXPECT_EQ(vth_fifo(3, &v), -1);
  EXPECT_EQ(vth_fifo(5, nullptr), 1);
}

TEST_F(VthTest, WaitPointerKeepsThePointerSavedFirst) {
  VTH_LS *prim = vth_opls("Desk", 20, 80, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  ASSERT_NE(prim, nullptr);
  const PM_HPTR arrow = pm_queryPointer();
  vth_wait(1);
  EXPECT_EQ(pm_queryPointer(), pm_querySysPointer(SPTR_WAIT));
  EXPECT_EQ(prim->pointerShape, 3);
  vth_wait(1);
  vth_wait(0);
  EXPECT_EQ(pm_queryPointer(), arrow);
  EXPECT_EQ(prim->pointerShape, 0);
}

TEST_F(VthTest, TimerOperationsAndSignalWithoutWindow) {
  EXPECT_EQ(vth_timer(2, 1, 100), -1);
  EXPECT_EQ(vth_timer(1, 1, 100), 0);
  vth_ssig(1);
  EXPECT_EQ(vth_ssig_get(), 1);
  PM_QMSG msg{};
  EXPECT_EQ(pm_peekMsg(vth_glob()->hab, &msg, 0, 0, 0, PM_NOREMOVE), 0);
}

TEST_F(VthTest, SignalWakesTheCurrentWindow) {
  VTH_LS *ls = vth_opls("Desk", 20, 80, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  ASSERT_NE(ls, nullptr);
  vth_ssig(1);
  vth_peek();
  EXPECT_EQ(drainQueue(), "\x1c");
  EXPECT_EQ(vth_glob()->eventPending, 1);
}

}  // namespace
