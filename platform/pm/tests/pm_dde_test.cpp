// DDE of the window manager: the segment layout and its checks, giving a
// segment with a post, the initiate and respond calls, and atoms.
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "veq/pm_ctl.h"
#include "veq/pm_dde.h"

namespace {

std::vector<uint8_t> bytesOf(PM_DDESEG seg) {
  PM_DDEINFO in;
  if (!pm_ddeRead(seg, &in)) return {};
  // The segment starts 12 bytes before the item (item offset 12).
  const uint8_t *start = reinterpret_cast<const uint8_t *>(in.item) - 12;
  size_t n = 12 + std::strlen(in.item) + 1 + (in.data ? in.cbData : 0) + 1;
  return std::vector<uint8_t>(start, start + n);
}

TEST_F(PmTest, DdeSegmentLayoutIsLittleEndianWithTheItemAt12) {
  PM_DDESEG s = pm_ddeAlloc("EUR", 0x0018, 0x1234, "ab", 3);
  ASSERT_NE(s, 0u);
  std::vector<uint8_t> want = {3, 0, 0, 0, 0x18, 0, 0x34, 0x12, 12, 0, 16, 0, 'E', 'U', 'R', 0, 'a', 'b', 0, 0};
  EXPECT_EQ(bytesOf(s), want);
  ASSERT_EQ(pm_ddeSetStatus(s, 0x0001), 1);
  PM_DDEINFO in;
  ASSERT_EQ(pm_ddeRead(s, &in), 1);
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.dataSize, 3u);
  pm_ddeFree(s);
  EXPECT_EQ(pm_ddeRead(s, &in), 0);

  PM_DDESEG none = pm_ddeAlloc(nullptr, 0, 1, nullptr, 0);  // no item, no data
  ASSERT_NE(none, 0u);
  ASSERT_EQ(pm_ddeRead(none, &in), 1);
  EXPECT_STREQ(in.item, "");
  EXPECT_EQ(in.data, nullptr);
  pm_ddeFree(none);
}

TEST(PmDde, ParseRefusesLayoutsOutsideTheSegment) {
  auto seg = [](uint16_t itemOff, uint16_t dataOff, uint32_t len, std::string tail) {
    std::vector<uint8_t> b = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), 0, 0, 0, 0, 1, 0,
                              static_cast<uint8_t>(itemOff), static_cast<uint8_t>(itemOff >> 8),
                              static_cast<uint8_t>(dataOff), static_cast<uint8_t>(dataOff >> 8)};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    int ok;
  } cases[] = {
      {"good", seg(12, 14, 2, std::string("A\0xy", 4)), 1},
      {"no data", seg(12, 0, 0, std::string("A\0", 2)), 1},
      {"item offset inside the header", seg(4, 0, 0, std::string("A\0", 2)), 0},
      {"item offset past the end", seg(200, 0, 0, std::string("A\0", 2)), 0},
      {"unterminated item", seg(12, 0, 0, "ABC"), 0},
      {"data offset past the end", seg(12, 300, 2, std::string("A\0", 2)), 0},
      {"data offset inside the header", seg(12, 3, 2, std::string("A\0", 2)), 0},
      {"shorter than a header", std::vector<uint8_t>(11, 0), 0},
  };
  for (const Case &c : cases) {
    PM_DDEINFO in;
    EXPECT_EQ(pm_ddeParse(c.bytes.data(), c.bytes.size(), &in), c.ok) << c.what;
  }
  // A data length beyond the segment is cut to what is there.
  std::vector<uint8_t> lying = seg(12, 14, 5000, std::string("A\0xy", 4));
  PM_DDEINFO in;
  ASSERT_EQ(pm_ddeParse(lying.data(), lying.size(), &in), 1);
  EXPECT_EQ(in.cbData, 5000u);
  EXPECT_EQ(in.dataSize, 2u);
}

std::vector<std::string> g_initiates;

PM_MR serverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_DDE_INITIATE) return pm_defWindowProc(h, msg, mp1, mp2);
  PM_DDEINFO in;
  if (pm_ddeRead(static_cast<PM_DDESEG>(mp2), &in)) {
    std::string topic(reinterpret_cast<const char *>(in.data));
    g_initiates.push_back(std::string(in.item) + "|" + topic);
    if (topic == "yes") pm_ddeRespond(static_cast<PM_HWND>(mp1), h, in.item, "yes");
  }
  return 0;
}

TEST_F(PmTest, InitiateReachesTopLevelWindowsAndAnswersArriveBeforeItReturns) {
  ASSERT_EQ(pm_registerClass(hab, "DdeServer", serverProc, 0, 0), 1);
  uint32_t flags = 0;
  PM_HWND client = 0;
  PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, "DdeServer", "", 0, 0, &client);
  ASSERT_NE(frame, 0u);
  PM_HWND plain = pm_createWindow(PM_HWND_DESKTOP, "DdeServer", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0,
                                  nullptr, nullptr);
  PM_HWND asker = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0, nullptr,
                                  nullptr);
  g_initiates.clear();
  {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  ASSERT_EQ(pm_ddeInitiate(asker, "App", "yes"), 1);
  // The frame's client answers for the frame, the plain window for itself.
  EXPECT_EQ(g_initiates, (std::vector<std::string>{"App|yes", "App|yes"}));
  std::vector<pm_seen> acks = pm_seen_of(WM_DDE_INITIATEACK);
  ASSERT_EQ(acks.size(), 2u);
  std::vector<PM_HWND> from = {static_cast<PM_HWND>(acks[0].mp1), static_cast<PM_HWND>(acks[1].mp1)};
  std::sort(from.begin(), from.end());
  std::vector<PM_HWND> want = {client, plain};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(from, want);
  for (const pm_seen &a : acks) pm_ddeFree(static_cast<PM_DDESEG>(a.mp2));

  g_initiates.clear();
  ASSERT_EQ(pm_ddeInitiate(asker, "App", "no"), 1);
  EXPECT_EQ(g_initiates.size(), 2u);
  EXPECT_EQ(pm_seen_of(WM_DDE_INITIATEACK).size(), 2u);  // nothing new
  EXPECT_EQ(pm_ddeInitiate(0x7F000001, "App", "x"), 0);
}

TEST_F(PmTest, PostGivesTheSegmentAndRefusesOtherMessages) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0, nullptr, nullptr);
  PM_DDESEG s = pm_ddeAlloc("i", DDE_FACKREQ, DDEFMT_TEXT, "v", 2);
  EXPECT_EQ(pm_ddePost(w, w, WM_USER, s), 0);
  EXPECT_EQ(pm_ddePost(0x7F000001, w, WM_DDE_DATA, s), 0);  // no such window: still the sender's
  PM_DDEINFO in;
  EXPECT_EQ(pm_ddeRead(s, &in), 1);
  EXPECT_EQ(pm_ddePost(w, w, WM_DDE_DATA, s), 1);
  drain();
  std::vector<pm_seen> data = pm_seen_of(WM_DDE_DATA);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].mp1, w);
  EXPECT_EQ(static_cast<PM_DDESEG>(data[0].mp2), s);
  ASSERT_EQ(pm_ddeRead(s, &in), 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(in.data), "v");
  pm_ddeFree(s);
}

TEST(PmDde, AtomsAreSharedWithTheRegisteredFormats) {
  PM_ATOM a = pm_addAtom("VEQ_DATASTRUCT_TEST");
  ASSERT_NE(a, 0u);
  EXPECT_EQ(pm_addAtom("VEQ_DATASTRUCT_TEST"), a);
  EXPECT_EQ(pm_findAtom("VEQ_DATASTRUCT_TEST"), a);
  EXPECT_EQ(pm_clipRegisterFormat("VEQ_DATASTRUCT_TEST"), a);
  EXPECT_EQ(pm_findAtom("never-added-name"), 0u);
  EXPECT_EQ(pm_addAtom(""), 0u);
  char name[64];
  EXPECT_EQ(pm_queryAtomName(a, name, sizeof name), 19);
  EXPECT_STREQ(name, "VEQ_DATASTRUCT_TEST");
  EXPECT_EQ(pm_deleteAtom(a), 1);
  EXPECT_EQ(pm_findAtom("VEQ_DATASTRUCT_TEST"), a);  // atoms stay for the table's life
  EXPECT_EQ(pm_deleteAtom(0xFFFF), 0);
}

}  // namespace
