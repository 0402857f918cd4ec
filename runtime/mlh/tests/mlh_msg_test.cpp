// The message line as row 2 of the handler table: stacked boxes and their
// line split, the acknowledgement with its key list, the send and receive
// requests through hoi_func, and the tool bar's message buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../mlh_box.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/mlh.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pb.h"
#include "veq/vth_tbar.h"
#include "../../vth/tests/vth_fixture.h"

namespace {

constexpr uint16_t kReceive = (2 << 11) | 4;
constexpr uint16_t kSend = (2 << 11) | 5;

// The runtime root with the handlers up, a dialogue open and a primary
// window; a read past the keys given ends with 3/0.
class MlhTest : public VthRootTest {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = std::filesystem::path(run ? run : "/tmp") /
            ("mlh-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "D");
    setenv("VEQ_PATH", root_.c_str(), 1);
    setenv("VEQ_SYSPATH", root_.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_DIR");
    setenv("VEQ_OPT", "W", 1);
    VthRootTest::SetUp();
    if (HasFatalFailure()) return;
    hoi_cddr()->globalCurr = curr_;
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(hoi_func(0, 0, &main_), 0);
    ASSERT_EQ(hoi_func(2, 0, &main_), 0);
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    placePrimary();
    if (HasFatalFailure()) return;
    hoi_cddr()->background = 1;
    vth_pmkb(1, nullptr, 0, 0);
  }
  void TearDown() override {
    while (mlh_count() > 0 && mlh_erase() == 0) {
    }
    hoi_cddr()->background = 0;
    hoi_func(1, 0, &main_);
    fih_Close();
    VthRootTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  // The primary window as a grid window of 30 rows and 100 columns.
  virtual void placePrimary() { ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr); }

  static std::vector<std::string> lines(const MLH_BOX *box) {
    std::vector<std::string> out;
    for (int i = 0; i < mlh_lineCount(box); ++i) {
      const char *l = mlh_line(box, i);
      if (l != nullptr) out.emplace_back(l);
    }
    return out;
  }
  TLV_ADM *args() { return hoi_fpbd(main_)->level; }
  int request(uint16_t op, uint32_t sub) { return hoi_func(op, sub, &main_); }
  std::pair<int, int> key() const { return {main_->bytes[HOI_KEY_TYPE], main_->bytes[HOI_KEY_VAL]}; }

  std::filesystem::path root_;
  VTH_LS *prim_ = nullptr;
};

TEST_F(MlhTest, WritingReplacesTheNewestTextAndABoxStacksAnother) {
  EXPECT_EQ(mlh_write(1, "first", 0x10), 1);
  EXPECT_EQ(mlh_write(1, "second", 0x08), 1);
  ASSERT_EQ(mlh_count(), 1);
  EXPECT_STREQ(mlh_text(), "second");
  EXPECT_NE(mlh_boxWindow(mlh_boxAt(0)), nullptr);

  MLH_BOX *older = mlh_boxAt(0);
  MLH_BOX *top = mlh_box(nullptr, "Title", 1, "on top", 0, 2, 3, 20, 6);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(mlh_count(), 2);
  EXPECT_EQ(mlh_boxAt(0), top);
  EXPECT_EQ(mlh_boxAt(1), older);
  int32_t col = 0, row = 0, width = 0, height = 0;
  mlh_boxPlace(top, &col, &row, &width, &height);
  EXPECT_EQ(std::vector<int32_t>({col, row, width, height}), std::vector<int32_t>({2, 3, 20, 6}));
  mlh_boxPlace(older, &col, &row, &width, &height);
  EXPECT_EQ(std::vector<int32_t>({col, row, width, height}), std::vector<int32_t>({26, 8, 43, 9}));

  // A write goes to the newest box; erasing brings the older one back.
  EXPECT_EQ(mlh_write(1, "again", 0), 1);
  EXPECT_STREQ(mlh_boxText(top), "again");
  EXPECT_EQ(mlh_erase(), 0);
  EXPECT_STREQ(mlh_text(), "second");
  EXPECT_EQ(mlh_umera(), 0);
  EXPECT_EQ(mlh_count(), 0);
  EXPECT_STREQ(mlh_text(), "");
  EXPECT_EQ(mlh_erase(), 1) << "nothing left to remove";
}

TEST_F(MlhTest, DefaultsOfPositionAndSize) {
  struct Case {
    int32_t col, row, width, height;
    std::vector<int32_t> want;
  } cases[] = {
      {5, 6, -1, 4, {26, 8, 43, 9}},  // a negative size: all four default
      {5, 6, 30, -1, {26, 8, 43, 9}},
      {-1, 6, 30, 4, {26, 6, 30, 4}},  // only the negative column
      {5, -3, 0, 4, {5, 8, 43, 4}},    // negative row, zero width
      {5, 6, 30, 0, {5, 6, 30, 9}},
      {0, 0, 0xFFFF, 0xFFFF, {0, 0, 0x7FFF, 0x7FFF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.col << "," << c.row << "," << c.width << "," << c.height);
    MLH_BOX *box = mlh_box(nullptr, nullptr, 1, "x", 0, c.col, c.row, c.width, c.height);
    ASSERT_NE(box, nullptr);
    int32_t col = 0, row = 0, width = 0, height = 0;
    mlh_boxPlace(box, &col, &row, &width, &height);
    EXPECT_EQ(std::vector<int32_t>({col, row, width, height}), c.want);
    EXPECT_EQ(mlh_erase(), 0);
  }
}

TEST_F(MlhTest, LineSplit) {
  std::string many;
  for (int i = 0; i < 35; ++i) many += "line " + std::to_string(i) + "\n";
  const struct {
    std::string text;
    std::vector<std::string> want;
    int count;
  } cases[] = {
      {std::string(70, 'x'), {std::string(32, 'x'), std::string(32, 'x'), std::string(6, 'x')}, 3},
      {"", {}, 1},
      {"one\ntwo\n", {"one", "two"}, 2},
      {"\n\nend", {"", "", "end"}, 3},
      {"The amount is larger than the account allows today",
       {"The amount is larger than the", "account allows today"}, 2},
      {std::string(32, 'y') + " tail", {std::string(32, 'y'), "tail"}, 2},
      {std::string(32, 'z') + "\nnext", {std::string(32, 'z'), "next"}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(mlh_write(1, c.text.c_str(), 0), 1);
    EXPECT_EQ(lines(mlh_boxAt(0)), c.want);
    EXPECT_EQ(mlh_lineCount(mlh_boxAt(0)), c.count);
  }
  ASSERT_EQ(mlh_write(1, many.c_str(), 0), 1);
  const std::vector<std::string> got = lines(mlh_boxAt(0));
  ASSERT_EQ(got.size(), 31u);
  EXPECT_EQ(got[29], "line 29");
  EXPECT_EQ(got[30], "...");
}

TEST_F(MlhTest, LongAndControlTextsStayInsideTheirLines) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += static_cast<char>(1 + (i * 37) % 255);
  ASSERT_EQ(mlh_write(1, text.c_str(), 0), 1);
  const std::vector<std::string> got = lines(mlh_boxAt(0));
  ASSERT_EQ(got.size(), 31u);
  for (const std::string &l : got) EXPECT_LE(l.size(), 32u);
  EXPECT_EQ(got.back(), "...");
  EXPECT_STREQ(mlh_text(), text.c_str()) << "the box keeps the whole text";
}

TEST_F(MlhTest, AcknowledgingWithoutMessage) {
  uint8_t type = 0, value = 0;
  EXPECT_EQ(mlh_ack(MLH_ACKLEN, mlh_acklist(), &type, &value, 0, nullptr, nullptr), 28);
  EXPECT_EQ(std::make_pair(int{type}, int{value}), std::make_pair(1, 1));
}

TEST_F(MlhTest, EveryKeyOfTheListEndsTheAcknowledgement) {
  const std::vector<std::pair<int, int>> keys = {{8, 5},  {8, 15}, {8, 7},  {8, 8},  {8, 18}, {8, 9},  {3, 24},
                                                 {28, 0}, {29, 0}, {30, 0}, {31, 0}, {26, 0}, {27, 0}, {23, 0},
                                                 {25, 0}, {24, 0}};
  const int bars = skh_qcount();
  for (const auto &k : keys) {
    SCOPED_TRACE(::testing::Message() << k.first << "/" << k.second);
    ASSERT_EQ(mlh_write(1, "Answer me", 0x10), 1);
    vth_keybuf(nullptr, k.first, k.second);
    uint8_t type = 0, value = 0;
    EXPECT_EQ(mlh_ack(MLH_ACKLEN, mlh_acklist(), &type, &value, 0, nullptr, nullptr), 0);
    EXPECT_EQ(std::make_pair(int{type}, value & 0x7F), k);
    EXPECT_EQ(mlh_count(), 1) << "the acknowledgement leaves the message";
    EXPECT_EQ(mlh_boxBar(mlh_boxAt(0)), nullptr);
    EXPECT_EQ(skh_qcount(), bars) << "the box's bar goes with the acknowledgement";
    EXPECT_EQ(mlh_erase(), 0);
  }
}

TEST_F(MlhTest, TypeThreeCommandKeysAreReadOver) {
  ASSERT_EQ(mlh_write(1, "Answer me", 0x10), 1);
  int32_t v = 7;
  vth_fifo(2, nullptr);
  vth_fifo(1, &v);
  vth_fifo(1, &v);
  vth_fifo(1, &v);
  vth_keybuf(nullptr, 3, 16);
  vth_keybuf(nullptr, 3, 50);
  vth_keybuf(nullptr, 3, 7);
  vth_keybuf(nullptr, 8, 15);
  uint8_t type = 0, value = 0;
  EXPECT_EQ(mlh_ack(MLH_ACKLEN, mlh_acklist(), &type, &value, 0, nullptr, nullptr), 0);
  EXPECT_EQ(std::make_pair(int{type}, value & 0x7F), std::make_pair(8, 15));
  int32_t left = 0;
  EXPECT_EQ(vth_fifo(0, &left), 1) << "3/50 took two of the three entries";
  EXPECT_EQ(vth_fifo(0, &left), -1);
}

TEST_F(MlhTest, ErasingDuringTheBoxsAcknowledgementLeavesIt) {
  ASSERT_EQ(mlh_write(1, "busy", 0), 1);
  mlh_boxAt(0)->ackCount = 1;  // as while mlh_ack waits on it
  EXPECT_EQ(mlh_erase(), 0);
  EXPECT_EQ(mlh_count(), 1);
  EXPECT_EQ(mlh_otab()->row.op[3](dd()), 0) << "closing stops at the box being acknowledged";
  EXPECT_EQ(mlh_count(), 1);
  mlh_boxAt(0)->ackCount = 0;
  EXPECT_EQ(mlh_erase(), 0);
  EXPECT_EQ(mlh_count(), 0);
}

// The runtime's object directory "veq" holding the message line's own
// soft-key set "MLH_SK" as it is staged.
class MlhButtons : public MlhTest {
 protected:
  void SetUp() override {
    MlhTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(root_ / "veq");
    std::filesystem::copy_file(std::filesystem::path(MLH_SETS_DIR) / "MLH_SK.SK", root_ / "veq" / "MLH_SK.SK");
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = strdup("veq");
    previous_ = mlh_ackHook(onAck);
  }
  void TearDown() override {
    mlh_ackHook(previous_);
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = nullptr;
    MlhTest::TearDown();
  }
  // The buttons the box has when it is reported waiting.
  static void onAck(MLH_BOX *box) { shown_ = vth_pbCount(box->ls); }
  static inline int shown_ = -1;
  MLH_ACKHOOK previous_ = nullptr;
};

TEST_F(MlhButtons, AnErrorWaitsWithAllThreeButtonsOfItsSet) {
  ASSERT_EQ(mlh_write(1, "Wrong check digit in the account", 0x08), 1);
  vth_keybuf(nullptr, 8, 7);
  uint8_t type = 0, value = 0;
  shown_ = -1;
  EXPECT_EQ(mlh_ack(MLH_ACKLEN, mlh_acklist(), &type, &value, 0, nullptr, nullptr), 0);
  EXPECT_EQ(shown_, 3) << "OK, Retry and Cancel of \"MLH_SK\" level 3";
  EXPECT_EQ(std::make_pair(int{type}, value & 0x7F), std::make_pair(8, 7));
  EXPECT_EQ(vth_pbCount(mlh_boxAt(0)->ls), 0) << "the buttons go with the acknowledgement";
}

TEST_F(MlhButtons, TheFocusStaysOnTheFormThroughAnAnsweredBox) {
  pm_setFocus(prim_->client);
  ASSERT_EQ(pm_queryFocus(), prim_->client);
  ASSERT_EQ(mlh_write(1, "Do you want to exit?", 0x02), 1);
  vth_keybuf(nullptr, 8, 5);
  uint8_t type = 0, value = 0;
  shown_ = -1;
  EXPECT_EQ(mlh_ack(MLH_ACKLEN, mlh_acklist(), &type, &value, 0, nullptr, nullptr), 0);
  EXPECT_GT(shown_, 0);
  EXPECT_EQ(pm_queryFocus(), prim_->client) << "the box's buttons going leave the focus where it was";
  EXPECT_EQ(mlh_erase(), 0);
  EXPECT_EQ(pm_queryFocus(), prim_->client) << "the next key reaches the form";
}

// The primary window placed by its frame alone, as the runtime's is.
class MlhFramePlaced : public MlhTest {
 protected:
  void placePrimary() override {
    ASSERT_NE(pm_setWindowPos(prim_->frame, PM_HWND_TOP, 0, 0, 800, 600, SWP_MOVE | SWP_SIZE | SWP_SHOW), 0);
  }
};

TEST_F(MlhFramePlaced, AnErasedBoxLeavesNothingOnThePrimaryWindow) {
  pm_updateWindow(prim_->frame);
  const uint32_t background = pm_headlessPixel(prim_->client, 700, 500) & 0xFFFFFF;
  ASSERT_EQ(mlh_write(1, "The value date is no valid day", 0x08), 1);
  const VTH_LS *box = mlh_boxWindow(mlh_boxAt(0));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(pm_queryWindow(box->frame, QW_PARENT), prim_->client);
  pm_updateWindow(prim_->frame);
  PM_SWP at{};
  ASSERT_EQ(pm_queryWindowPos(box->frame, &at), 1);
  // A point of the box's title bar, in the primary client.
  const int32_t x = at.x + at.cx / 2, y = at.y + at.cy - 6;
  ASSERT_NE(pm_headlessPixel(prim_->client, x, y) & 0xFFFFFF, background);
  ASSERT_EQ(mlh_erase(), 0);
  pm_updateWindow(prim_->frame);
  EXPECT_EQ(pm_headlessPixel(prim_->client, x, y) & 0xFFFFFF, background);
}

TEST_F(MlhTest, ClosingRemovesEveryMessage) {
  for (const char *t : {"one", "two", "three"}) ASSERT_NE(mlh_box(nullptr, nullptr, 1, t, 0, -1, -1, -1, -1), nullptr);
  EXPECT_EQ(mlh_otab()->count, 6);
  EXPECT_EQ(mlh_otab()->umera, &mlh_umera);
  EXPECT_EQ(mlh_otab()->row.op[3](dd()), 0);
  EXPECT_EQ(mlh_count(), 0);
}

TEST_F(MlhTest, SendRequests) {
  // Text and attribute from the request's items; the items are used up.
  const std::string text = "Account closed";
  ASSERT_NE(tlv_wnid(args(), 0xC706, static_cast<int32_t>(text.size() + 1), text.c_str()), nullptr);
  const uint8_t attr[4] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_NE(tlv_wnid(args(), 0xC407, 4, attr), nullptr);
  EXPECT_EQ(request(kSend, 0x08), 0);
  ASSERT_EQ(mlh_count(), 1);
  EXPECT_STREQ(mlh_text(), "Account closed");
  EXPECT_EQ(mlh_boxAt(0)->attr, 0x12345678u);
  EXPECT_EQ(mlh_boxAt(0)->icon, 0x08u);
  EXPECT_EQ(tlv_snval(args(), 0xC706), nullptr) << "the request's items are used up";

  // Redraw only: no text item needed, nothing changes.
  EXPECT_EQ(request(kSend, 0x80000000u), 0);
  EXPECT_EQ(mlh_count(), 1);
  EXPECT_STREQ(mlh_text(), "Account closed");
  // Without a text: 95.
  EXPECT_EQ(request(kSend, 0x10), 95);
  // Attribute defaults to 1; flag 0x4 sounds the alarm.
  const int alarms = pm_headlessAlarms();
  ASSERT_NE(tlv_wnid(args(), 0xC706, 3, "hi"), nullptr);
  EXPECT_EQ(request(kSend, 0x14), 0);
  EXPECT_EQ(mlh_boxAt(0)->attr, 1u);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);
  // Flag 0x1 removes the message.
  EXPECT_EQ(request(kSend, 0x1), 0);
  EXPECT_EQ(mlh_count(), 0);
}

TEST_F(MlhTest, ReceiveRequests) {
  ASSERT_EQ(mlh_write(1, "Really?", 0x02), 1);
  EXPECT_EQ(request(kReceive, 0), 0) << "without flag 0x2 nothing is read";
  EXPECT_EQ(mlh_count(), 1);

  vth_keybuf(nullptr, 8, 15);
  EXPECT_EQ(request(kReceive, 0x2), 0);
  EXPECT_EQ(key(), std::make_pair(8, 15));
  EXPECT_EQ(mlh_count(), 0) << "the answered message is removed";

  // Set and directory named by the request: an overlong directory 90, none 47.
  ASSERT_EQ(mlh_write(1, "Again", 0), 1);
  std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(main_->bytes + HOI_SEC, "MLH_SK", 6);
  const std::string longDir(83, 'd');
  ASSERT_NE(tlv_wnid(args(), 0xC704, static_cast<int32_t>(longDir.size()), longDir.c_str()), nullptr);
  EXPECT_EQ(request(kReceive, 0x402), 90);
  tlv_wall(args(), 0, nullptr);
  HOI_DD *dd = hoi_cddr()->cur;
  char *dir = dd->dirPath;
  dd->dirPath = nullptr;
  EXPECT_EQ(request(kReceive, 0x402), 47);
  dd->dirPath = dir;
  EXPECT_EQ(mlh_count(), 1) << "a refused request leaves the message";

  // The keys run out (an ended terminal answers 3/0): 41.
  EXPECT_EQ(request(kReceive, 0x2), 41);
  EXPECT_EQ(key(), std::make_pair(3, 0));
  EXPECT_EQ(mlh_count(), 0);

  // Acknowledging with no message: 28 and key 1/1 through the request.
  EXPECT_EQ(request(kReceive, 0x2), 0);
  EXPECT_EQ(key(), std::make_pair(1, 1));
}

TEST_F(MlhTest, ToolBarShowingMessagesGetsTheText) {
  VTH_TBAR *saved = vth_tbar_setCurrent(vth_tbar_new());
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  ASSERT_EQ(vth_tbar_attach(w, 0, 0, 3, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
  ASSERT_EQ(vth_tbar_set(w, VTH_TBAR_MESSAGE, "mlhmsg"), 1);
  ASSERT_EQ(vth_tbar_set(w, VTH_TBAR_GUIDANCE, "mlhguid"), 1);
  TLV_ADM *msg = tlv_openUsr("mlhmsg", 0, 1024);
  TLV_ADM *guid = tlv_openUsr("mlhguid", 0, 1024);
  ASSERT_NE(msg, nullptr);
  ASSERT_NE(guid, nullptr);
  auto item = [](TLV_ADM *h) {
    char text[128] = {};
    return tlv_ritem(h, TLV_TEXT, "guidance", sizeof text - 1, text) > 0 ? std::string(text) : "<none>";
  };

  EXPECT_EQ(mlh_write(1, "In the tool bar", 0), 1);
  EXPECT_EQ(item(msg), "In the tool bar");
  EXPECT_EQ(mlh_boxAt(0)->window, nullptr) << "the box is not shown";
  EXPECT_EQ(mlh_erase(), 0);
  EXPECT_EQ(item(msg), "");

  EXPECT_EQ(mlh_guid("Enter the amount"), 0);
  EXPECT_EQ(item(guid), "Enter the amount");
  EXPECT_EQ(mlh_guid(nullptr), 0);
  EXPECT_EQ(item(guid), "");

  tlv_close(msg);
  tlv_close(guid);
  vth_tbar_detach(w);
  vth_tbar_delete(vth_tbar_setCurrent(saved));
  pm_destroyWindow(w);
}

}  // namespace
