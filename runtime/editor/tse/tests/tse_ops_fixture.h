// A text section in a dialogue, driven through hoi_func as a caller drives
// it: attach, insert and copy of stored text, receive at a cursor place.
#pragma once

#include "../../../ssm/tests/ssm_fixture.h"

#include <string>

#include "veq/hoi_serv.h"
#include "veq/tse.h"
#include "veq/vth_key.h"

namespace tseops {

using namespace veq::tse;

class TseOps : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_TEXT, nullptr);  // the text section editor itself
    tse_init();
    openDialogue();
  }

  // Attaches a new text section of rows rows (exp 1: it may grow).
  int newText(int rows = 1, int exp = 1, int maxRows = 0, uint32_t more = 0) {
    exp_ = exp;
    return attach(1, SSM_TEXT, rows, 17, 1, more, 0, maxRows);
  }
  // Inserts stored text at the cursor (row, col): the send result.
  int insert(const std::string &stored, uint32_t more = 0x03, uint16_t row = 1, uint16_t col = 1) {
    hoi_pbclr(main_, 0x10);
    EXPECT_EQ(hoi_bfput(main_, stored.c_str(), 0xC715, static_cast<int>(stored.size()) + 1), 0);
    hoi_pbput16(main_, HOI_CUR_ROW, row);
    hoi_pbput16(main_, HOI_CUR_COL, col);
    return call(5, 0x80 | more);
  }
  // The whole text copied out as stored text.
  std::string copy(uint32_t sub = 0x4001) {
    hoi_pbclr(main_, 0x10);
    lastRc_ = call(4, sub);
    return item(0xC715);
  }
  std::string item(uint16_t type) {
    void *data = nullptr;
    int len = 0;
    if (hoi_bfsrch(main_, &data, type, &len) != 0) return "<none>";
    std::string s(static_cast<const char *>(data), static_cast<size_t>(len));
    while (!s.empty() && s.back() == '\0' && type == 0xC715) s.pop_back();
    return s;
  }
  int receive(uint16_t row, uint16_t col, uint32_t sub = 0) {
    hoi_pbput16(main_, HOI_CUR_ROW, row);
    hoi_pbput16(main_, HOI_CUR_COL, col);
    return call(4, sub);
  }
  // An editing loop that the transmit key ends.
  int transmit(uint16_t row, uint16_t col) {
    vth_keybuf(nullptr, 8, 5);
    return receive(row, col);
  }
  uint16_t pb16(uint32_t off) { return hoi_pbu16(main_, off); }
  int lastRc_ = 0;
};

}  // namespace tseops
