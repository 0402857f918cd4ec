// Window requests of creators: numbered creator windows with their line
// stores, display text and streams, block clears, key reading.
#include "veq/bind_tlv.h"
#include "veq/hoi_serv.h"
#include "veq/vth_evme.h"
#include "veq/vth_wh.h"
#include "vth_fixture.h"

namespace {

class VthWh : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(hoi_pball(&pb_, 512), 0);
    prim_ = vth_opls("prim", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
  }
  void TearDown() override {
    vth_whcloseAll();
    hoi_pbfree(&pb_);
    VthTest::TearDown();
  }
  // One request: code, window id and fields; the result.
  int request(int code, int id, int row = 0, int col = 0, int len = 0, int width = 0, uint32_t attr = 0,
              uint16_t mainFun = 0x4005) {
    hoi_pbput16(pb_, HOI_MAIN_FUN, mainFun);
    hoi_pbput32(pb_, HOI_SUB_FUN, 0x80000000u);
    hoi_pbput16(pb_, HOI_RC, static_cast<uint16_t>(code));
    hoi_pbput32(pb_, HOI_ZDL_TASK_ID, static_cast<uint32_t>(id));
    std::memcpy(pb_->bytes + HOI_ZDL_TASK_ID + 4, &attr, 4);
    hoi_pbput16(pb_, HOI_CUR_ROW, static_cast<uint16_t>(row));
    hoi_pbput16(pb_, HOI_CUR_COL, static_cast<uint16_t>(col));
    hoi_pbput16(pb_, HOI_SEC_LEN, static_cast<uint16_t>(len));
    hoi_pbput16(pb_, HOI_SEC_WIDTH, static_cast<uint16_t>(width));
    return vth_whacc(pb_, hoi_bopen(&pb_));
  }
  int open(int lines, int cols) {
    request(11, 0, 0, 0, lines, cols);
    return static_cast<int>(hoi_pbu32(pb_, HOI_EXT_RC));
  }
  // Display of bytes (mode 0: a stream) at (row, col).
  int display(int id, const std::string &bytes, int row = -1, int col = -1, int mode = 0) {
    hoi_sr(9, 0x10, &pb_);
    // As a whole item: the service routine takes the data of 0xC407 as a number.
    TLV_ADM *t = tlv_open(nullptr, 2048, 0, nullptr, 0, nullptr);
    TLV_ITEMREF *ref = tlv_wnid(t, mode ? 0xC715 : 0xC407, static_cast<int32_t>(bytes.size()), bytes.data());
    hoi_sr(3, 0xC0, &pb_, ref->item, 0, 0);
    tlv_close(t);
    hoi_pbput16(pb_, HOI_SEC_MLEN, static_cast<uint16_t>(bytes.size()));
    hoi_pbput16(pb_, HOI_EXIT_NO, static_cast<uint16_t>(mode));
    return request(41, id, row, col);
  }
  static std::string pos(int line, int col) {
    return std::string{char(28), char(line & 0xFF), char(line >> 8), char(col & 0xFF), char(col >> 8)};
  }
  std::string stored(int number, int line, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
      uint32_t ch = 0;
      vth_whcell(vth_whfind(number), line, c, &ch, nullptr);
      out += ch ? static_cast<char>(ch) : '.';
    }
    return out;
  }
  KOZ_PB *pb_ = nullptr;
  VTH_LS *prim_ = nullptr;
};

TEST_F(VthWh, WindowsTakeTheLowestFreeNumber) {
  EXPECT_EQ(open(10, 40), 1);
  EXPECT_EQ(open(10, 40), 2);
  EXPECT_EQ(open(10, 40), 3);
  EXPECT_EQ(request(12, 2), 1);
  EXPECT_EQ(vth_whfind(2), nullptr);
  EXPECT_EQ(open(10, 40), 2);
  EXPECT_EQ(request(12, 9), 28) << "an unknown window";
  EXPECT_EQ(currText("!rezModelling"), "no");
}

TEST_F(VthWh, LinesAndColumnsAreCapped) {
  ASSERT_EQ(open(250, 300), 1);
  EXPECT_EQ(vth_whlines(vth_whfind(1)), 201);
  EXPECT_EQ(vth_whls(vth_whfind(1))->virtCols, 256);
}

TEST_F(VthWh, StreamPositionsAreGridLinesBelowTheTopLine) {
  ASSERT_EQ(open(10, 40), 1);
  EXPECT_EQ(display(0, pos(2, 5) + "abc"), 0);
  EXPECT_EQ(stored(1, 3, 5, 3), "abc");
  VTH_LS *ls = vth_whls(vth_whfind(1));
  EXPECT_EQ(ls->curRow, 3);
  EXPECT_EQ(ls->curCol, 8);
  // 27 sets the attribute of what follows.
  EXPECT_EQ(display(1, pos(0, 0) + std::string{char(27), char(0x13), 0, 0, 0} + "D"), 0);
  uint32_t attr = 0;
  vth_whcell(vth_whfind(1), 1, 0, nullptr, &attr);
  EXPECT_EQ(attr, 0x13u);
  EXPECT_EQ(display(1, "plain", 0, 10, 1), 0) << "text without codes at the cursor";
  EXPECT_EQ(stored(1, 1, 1, 5), "plain");
}

TEST_F(VthWh, TheStatusViewWritesTheTopLineAtColumn38WithItsOwnCursorAndAttribute) {
  ASSERT_EQ(open(10, 80), 1);
  VTH_LS *ls = vth_whls(vth_whfind(1));
  ls->curRow = 5;
  EXPECT_EQ(request(31, -3, 0, 0, 0, 0, 0x700), 0) << "only remembered";
  EXPECT_EQ(display(-3, pos(0, 2) + "ST"), 0);
  EXPECT_EQ(stored(1, 0, 40, 2), "ST");
  uint32_t attr = 0;
  vth_whcell(vth_whfind(1), 0, 40, nullptr, &attr);
  EXPECT_EQ(attr, 0x700u);
  EXPECT_EQ(ls->curRow, 5) << "the window's cursor is restored";
}

TEST_F(VthWh, BlockClearIsClampedToTheLines) {
  ASSERT_EQ(open(4, 20), 1);
  display(1, pos(3, 0) + "last");
  EXPECT_EQ(stored(1, 4, 0, 4), "last");
  request(42, 1, 0, 0, 900, 900);
  EXPECT_EQ(stored(1, 4, 0, 4), "....");
}

TEST_F(VthWh, TextOutsideTheLineStoreIsNotStored) {
  ASSERT_EQ(open(4, 20), 1);
  EXPECT_EQ(display(1, pos(5000, 0) + "far" + pos(0, 254) + "edge"), 0);
  EXPECT_EQ(stored(1, 1, 254, 2), "ed") << "cut at 256 columns";
  EXPECT_EQ(vth_whge(vth_whfind(1), 400, 0, "x", 1), 1);
  EXPECT_EQ(vth_whge(vth_whfind(1), 1, -300 + 0, "x", 1), 1);
  EXPECT_EQ(display(1, std::string{char(28), 1}), 0) << "a cut code ends the stream";
  hoi_sr(9, 0x10, &pb_);
  EXPECT_EQ(request(41, 1), 95) << "no text item";
}

TEST_F(VthWh, ADoubleClickComesBackRelativeToTheOffsets) {
  ASSERT_EQ(open(10, 40), 1);
  request(21, 1, 2, 2, 10, 40);
  vth_evme_keyOp(3, 52);
  int32_t line = 4, col = 7;
  vth_fifo(1, &line);
  vth_fifo(1, &col);
  const int rc = request(61, 1, 0, 0, 0, 0, 0, 0x4004);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(pb_->bytes[HOI_KEY_TYPE], 3);
  EXPECT_EQ(pb_->bytes[HOI_KEY_VAL], 52);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb_, HOI_CUR_ROW)), 3);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb_, HOI_CUR_COL)), 7);
}

TEST_F(VthWh, RedisplayRestoresTheCells) {
  ASSERT_EQ(open(10, 40), 1);
  ASSERT_NE(request(21, 1, 1, 1, 12, 42), 0);
  display(1, pos(1, 3) + "form");
  VTH_LS *ls = vth_whls(vth_whfind(1));
  char text[8] = {};
  int32_t r = 2, c = 3;
  ASSERT_EQ(vth_ltor(ls, &r, &c), 1);
  ASSERT_EQ(pm_cellGridRead(ls->client, r, c, 4, text, nullptr), 4);
  EXPECT_STREQ(text, "form");
  vth_blcl(ls, 2, 0, 2, 39);
  pm_cellGridRead(ls->client, r, c, 4, text, nullptr);
  EXPECT_STREQ(text, "    ");
  vth_whre(ls, 0, 10, 0, 39, reinterpret_cast<intptr_t>(vth_whfind(1)), 0, 0);
  pm_cellGridRead(ls->client, r, c, 4, text, nullptr);
  EXPECT_STREQ(text, "form");
}

}  // namespace
