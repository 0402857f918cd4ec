// The section sequence table over two dialogues (one an event dialogue
// without forms) with a data, a ruler and a separator section: the tree, a
// detail window and the saved table with every descriptor's fields.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../ssm/tests/ssm_fixture.h"
#include "veq/slh.h"
#include "../../vth/vth_keys.h"
#include "veq/tdb.h"
#include "veq/vth_key.h"

namespace fs = std::filesystem;

namespace tdb_sst_test {

std::vector<std::string> g_written;

void watch(PM_HWND, int32_t, int32_t, const char *text, int32_t length, uint32_t, void *) {
  g_written.emplace_back(text, static_cast<size_t>(length));
}

class TdbSst : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    hoi_cddr()->background = 1;
    slh_switch(SLH_OFF, 2);
    openDialogue();
    ASSERT_EQ(attach(1, SSM_DATA, 2, 17, 1, 0, 0, 0, "PAYM"), 0);
    ASSERT_EQ(attach(1, SSM_RULER, 1, 17, 1, 0, 20), 0);
    ASSERT_EQ(attach(1, SSM_BAR, 1), 0);
    SSM_SD *data = sect(1);
    ASSERT_NE(data, nullptr);
    tlv_witem(ssm_infb(data, 1), TLV_TEXT, "se", 5, "paym");
    // A second dialogue, an event dialogue of the first, without forms.
    main_dd_ = dd();
    ASSERT_EQ(call(2, 0x40000001u), 0);  // a new dialogue on top of the current group
    for (COM_LINK *l = hoi_cddr()->ddList.next; l != &hoi_cddr()->ddList; l = l->next)
      if (reinterpret_cast<HOI_DD *>(l) != main_dd_) event_ = reinterpret_cast<HOI_DD *>(l);
    ASSERT_NE(event_, nullptr);
    ASSERT_EQ(event_->base, main_dd_);
  }
  void TearDown() override {
    pm_cellGridWatch(nullptr, nullptr);
    SsmTest::TearDown();
  }
  HOI_DD *main_dd_ = nullptr, *event_ = nullptr;
};

TEST_F(TdbSst, TheTreeTheDetailsAndTheSavedTable) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path out = fs::path(run != nullptr ? run : "/tmp") / ("tdbsst-" + std::to_string(getpid()) + ".txt");
  // Line 7 (the ruler) in a detail window, then the table saved.
  pm_cellGridWatch(watch, nullptr);
  for (int i = 0; i < 7; ++i) vth_altbuf(nullptr, 8, 2);
  vth_altbuf(nullptr, 8, 17);
  vth_altbuf(nullptr, 8, 15);  // leaves the detail window
  vth_altbuf(nullptr, 28, 2);
  vth_keybuf(nullptr, 3, 9);
  vth_keybuf(out.c_str(), 0, 0);
  vth_keybuf(nullptr, 8, 5);
  vth_altbuf(nullptr, 8, 15);
  EXPECT_EQ(tdb_sst(), 1);
  pm_cellGridWatch(nullptr, nullptr);
  EXPECT_NE(std::find(g_written.begin(), g_written.end(), "Section type       :  Ruler"), g_written.end());

  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
  }
  fs::remove(out);
  ASSERT_GE(lines.size(), 8u);
  const int d1 = main_dd_->dialNo, d2 = event_->dialNo;
  // The dialogue addressed last comes first; the ruler after the page's
  // other sections.
  const std::string tree[] = {
      "R            System dir:",
      "+-D          Dialog ref: " + std::string(event_->refName) + " no: " + std::to_string(d2) + " type: event  Dir:",
      "+-D          Dialog ref: " + std::string(main_dd_->refName) + " no: " + std::to_string(d1) + " type: main  Dir:",
      "  +-F        Form no: 1  Window title:",
      "    +-P",
      "      +-S    Data section no: 1  Obj name: PAYM  Ref name: paym",
      "      +-S    Break page section no: 3",
      "      +-S    Ruler section no: 2",
  };
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[i], tree[i]) << i;
  // The tree, then each line framed by blank lines with its fields.
  std::string all;
  for (const std::string &l : lines) all += l + "\n";
  EXPECT_NE(all.find("\n\n" + lines[7] + "\n\nS_D:="), std::string::npos);
  EXPECT_NE(all.find("Section type       :  Ruler\nSection object name:\nSection ref name   :\n"), std::string::npos)
      << "a ruler has no object and reference names";
  EXPECT_NE(all.find("Section object name:  PAYM\nSection ref name   :  paym\n"), std::string::npos);
  EXPECT_NE(all.find("Font name          :  None\n"), std::string::npos);
  EXPECT_NE(all.find("Father D_D        :  0x"), std::string::npos);
  EXPECT_NE(all.find("Nr of forms       :  0\n"), std::string::npos) << "the event dialogue has no forms";
  EXPECT_NE(all.find("Screen height     :  "), std::string::npos);
}

}  // namespace tdb_sst_test
