// Opening and closing the window handler: the primary frame placed from
// VEQ_PWIN, the items open writes, the preset function keys, the rewritten
// accelerator table, the pop-up bars, the interpreter hooks and the start
// and end subroutines of "stdsub" (written in VEQ-Basic).
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "veq/dec.h"
#include "veq/bas.h"
#include "veq/hoi_dd.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_open.h"
#include "veq/vth_pm.h"
#include "veq/vth_twin.h"
#include "vth_basfixture.h"
#include "vth_ctw.h"
#include "../../skh/tests/skh_setfile.h"

namespace {

using namespace bastest;

TEST(VthPwin, PlacesTheFrameAsTheTextSays) {
  constexpr int32_t W = 1024, H = 768, icon = 32;
  const struct {
    const char *text;
    VTH_PWIN want;
  } cases[] = {
      {nullptr, {0, 0, W, H, 0, 0, 0, 0}},
      {"A[640,480][10,0]", {10, H - 480, 640, 480, 0, 0, 0, 0}},
      {"a[640,480][10,-25]", {10, H - 480 - 25, 640, 480, 0, 0, 0, 0}},
      {"A(300,200)(5,0)", {5, H - 200, 300, 200, 0, 0, 0, 0}},
      {"A{300,200}{5,0}", {5, H - 200, 300, 200, 0, 0, 0, 0}},
      {"A[0,480][10,0]", {0, 0, W, H, 0, 0, 0, 0}},  // no size: the whole screen
      {"E[-24,-40][12,0]", {12, H - (H - 40), W - 24, H - 40, 0, 0, 0, 0}},
      {"I[0,0][0,0]", {0, H - (H - 2 * icon - 2), W, H - 2 * icon - 2, 0, 0, 0, 0}},
      {"M[800,600][1,0]", {1, H - 600, 800, 600, 0, 0, 1, 0}},
      {"M", {0, 0, W, H, 0, 0, 1, 0}},
      {"S{mn}", {0, 0, W, H, 0, 1, 0, 1}},
      {"S{me,mx}", {0, 0, W, H, 0, 0, 1, 0}},
      {"S{in,me}", {0, 0, W, H, 1, 0, 0, 0}},
      {"X{mn}", {0, 0, W, H, 0, 0, 0, 0}},  // options only after S
      {"A640,480", {0, 0, W, H, 0, 0, 0, 0}},  // no brackets
      {"A[six,four][x,y]", {0, 0, W, H, 0, 0, 0, 0}},
      {"A[640,480][10,0][7][8][9]", {10, H - 480, 640, 480, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
    VTH_PWIN got{};
    vth_pwin(c.text, W, H, icon, &got);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.cx, c.want.cx);
    EXPECT_EQ(got.cy, c.want.cy);
    EXPECT_EQ(got.hidden, c.want.hidden);
    EXPECT_EQ(got.menusOff, c.want.menusOff);
    EXPECT_EQ(got.maximise, c.want.maximise);
    EXPECT_EQ(got.minimise, c.want.minimise);
  }
  // Only the first 511 characters count: a size behind them is not read.
  std::string longText = "A" + std::string(600, ' ') + "[640,480][10,0]";
  VTH_PWIN got{};
  vth_pwin(longText.c_str(), W, H, icon, &got);
  EXPECT_EQ(got.cx, W);
  longText = "A[640,480][10,0]" + std::string(100000, '[');
  vth_pwin(longText.c_str(), W, H, icon, &got);
  EXPECT_EQ(got.cx, 640);
}

TEST(VthPwin, FrameFlagsComeFromTheWordsInTheBraces) {
  const uint32_t kind = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_NOBYTEALIGN | FCF_ICON;
  EXPECT_EQ(vth_pwinFrameFlags(nullptr, kind), kind);
  EXPECT_EQ(vth_pwinFrameFlags("A[640,480][0,0]", kind), kind);
  EXPECT_EQ(vth_pwinFrameFlags("S[640,480]", kind), kind) << "no braces";
  EXPECT_EQ(vth_pwinFrameFlags("S{mn}", kind), FCF_NOBYTEALIGN | FCF_ICON) << "a bare frame";
  EXPECT_EQ(vth_pwinFrameFlags("S{cb,sm,sf,mi,ma,me}", kind), kind | FCF_MENU);
  EXPECT_EQ(vth_pwinFrameFlags("S{cb,df}", kind), FCF_NOBYTEALIGN | FCF_ICON | FCF_TITLEBAR | FCF_DLGBORDER);
}

class VthOpen : public VthBasic {
 protected:
  void SetUp() override {
    unsetenv("VEQ_PWIN");
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
    VthBasic::SetUp();
    object("lib", "stdsub", "[init]\n  dial.started = \"yes\"\n[kill]\n  dial.killed = veqevent.event\n");
    // The pop-up sets: "VEQ_PM" levels 1 to 4 and the debugger's "VEQDEB".
    const skhtest::Bytes level = skhtest::key(0, "Go", "k", "8/5");
    skhtest::writeSet(base, "lib", "VEQ_PM", skhtest::levels({level, level, level, level}));
    skhtest::writeSet(base, "lib", "VEQDEB", skhtest::levels({level}));
    ASSERT_EQ(skh_init(nullptr), 0);
  }
  void TearDown() override {
    skh_kill(nullptr);
    VthBasic::TearDown();
    unsetenv("VEQ_PWIN");
    unsetenv("VEQ_OPT");
    com_fwopt(nullptr);
  }
  std::string curr(const char *name) { return item(env.curr, name); }
  PM_HWND frame() { return vth_glob()->primary->frame; }
};

TEST_F(VthOpen, VeqPwinPlacesThePrimaryFrame) {
  setenv("VEQ_PWIN", "A[640,480][10,0]", 1);
  ASSERT_EQ(vth_open(root_->cur), 0);
  PM_SWP swp{};
  ASSERT_NE(pm_queryWindowPos(frame(), &swp), 0);
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.cx, 640);
  EXPECT_EQ(swp.cy, 480);
  EXPECT_EQ(swp.y + swp.cy, pm_querySysValue(SV_CYSCREEN)) << "its top edge at the top of the screen";
  EXPECT_NE(pm_queryWindowStyle(frame()) & WS_VISIBLE, 0u);
  EXPECT_EQ(pm_queryWindowStyle(frame()) & (WS_MINIMIZED | WS_MAXIMIZED), 0u);
}

TEST_F(VthOpen, MinimisedWithoutMenusOrMaximisedWithThem) {
  setenv("VEQ_PWIN", "S{mn}", 1);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_NE(pm_queryWindowStyle(frame()) & WS_MINIMIZED, 0u);
  EXPECT_EQ(pm_windowFromId(frame(), FID_TITLEBAR), 0u) << "the braces name no title bar";
  EXPECT_EQ(root_->background, 1);
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(vth_popupBar(n), nullptr) << n;
  ASSERT_EQ(vth_close(root_->cur), 0);
  root_->background = 0;

  setenv("VEQ_PWIN", "S{me,mx,cb}", 1);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_NE(pm_windowFromId(frame(), FID_TITLEBAR), 0u);
  EXPECT_NE(pm_queryWindowStyle(frame()) & WS_MAXIMIZED, 0u);
  EXPECT_EQ(pm_queryWindowStyle(frame()) & WS_MINIMIZED, 0u);
  // Without VEQ_PMSK (the root record names no set) the bars come from "VEQ_PM".
  for (int n = 1; n <= 4; ++n) {
    ASSERT_NE(vth_popupBar(n), nullptr) << n;
    EXPECT_STREQ(skh_qsetn(vth_popupBar(n)), "VEQ_PM");
    EXPECT_EQ(skh_qlevel(vth_popupBar(n)), n);
    EXPECT_EQ(skh_qmark(vth_popupBar(n)), 1) << "shown in all dialogues";
  }
  EXPECT_EQ(vth_popupBar(0), nullptr) << "no debugger bar without debugging";
  const int bars = skh_qcount();
  ASSERT_EQ(vth_close(root_->cur), 0);
  EXPECT_EQ(skh_qcount(), bars - 4);
}

TEST_F(VthOpen, OpenWritesItsItemsKeysAndTablesAndCloseTakesThemDown) {
  ASSERT_EQ(vth_open(root_->cur), 0);
  VTH_GLOB *g = vth_glob();
  ASSERT_NE(g->primary, nullptr);
  EXPECT_EQ(curr("!pw_hwnd"), "+" + std::to_string(g->primary->client));
  EXPECT_EQ(curr("!screensize"),
            std::to_string(pm_querySysValue(SV_CXSCREEN)) + "@" + std::to_string(pm_querySysValue(SV_CYSCREEN)));
  EXPECT_EQ(g->parent, g->primary->client);
  EXPECT_NE(pm_queryWindowStyle(frame()) & WS_VISIBLE, 0u) << "shown, as no shell position says otherwise";

  // The preset function keys.
  TLV_ADM *ufkt = vth_ufktTable();
  ASSERT_NE(ufkt, nullptr);
  uint8_t keys[64] = {};
  ASSERT_EQ(tlv_rnid(ufkt, 0xC403, sizeof keys, keys), 53);
  const uint8_t want[53] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18,
                            19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                            37, 38, 39, 40, 41, 43, 44, 42, 50, 51, 52, 53, 54, 55, 56, 93, 94};
  EXPECT_EQ(std::memcmp(keys, want, sizeof want), 0);
  for (uint16_t t : {0xC411, 0xC412, 0xC41F, 0xC41A, 0xC417}) {
    SCOPED_TRACE(t);
    EXPECT_NE(tlv_sitem(ufkt, t, nullptr), nullptr);
    EXPECT_EQ(tlv_rnid(ufkt, t, sizeof keys, keys), 0);
  }

  // Alt+F4 became Ctrl+F4; Ctrl+Shift+F6 gives command 2.
  const PM_HACCEL accel = pm_queryAccelTable(g->hab, frame());
  ASSERT_NE(accel, 0u);
  const int32_t n = pm_copyAccelTable(accel, nullptr, 0);
  std::vector<PM_ACCEL> table(static_cast<size_t>(n));
  pm_copyAccelTable(accel, table.data(), n);
  bool ctrlF4 = false, altF4 = false;
  for (const PM_ACCEL &e : table) {
    if (e.key == VK_F4 && (e.fs & AF_CONTROL) != 0 && (e.fs & AF_SYSCOMMAND) == 0) ctrlF4 = e.cmd == SC_CLOSE;
    if (e.key == VK_F4 && (e.fs & AF_ALT) != 0) altF4 = true;
  }
  EXPECT_TRUE(ctrlF4);
  EXPECT_FALSE(altF4);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back().key, VK_F6);
  EXPECT_EQ(table.back().fs, AF_VIRTUALKEY | AF_CONTROL | AF_SHIFT);
  EXPECT_EQ(table.back().cmd, VTH_CMD_PREVDIAL);

  // The graph debuggers' session.
  auto *session = static_cast<dec_ses_Adm *>(hoi_cddr()->decSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(dec_ses_window(session), 0u) << "its window object is never made";

  // The interpreter's hooks and the start subroutine.
  EXPECT_NE(bas_hook(4), nullptr);
  EXPECT_EQ(bas_hook(7), reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(vth_twin)));
  EXPECT_EQ(item(env.dial, "started"), "yes");

  ASSERT_EQ(vth_close(root_->cur), 0);
  EXPECT_EQ(hoi_cddr()->decSession, nullptr) << "the session went with the windows";
  EXPECT_EQ(item(env.dial, "killed"), "kill") << "the end subroutine sees the event";
  EXPECT_EQ(bas_hook(7), nullptr);
  EXPECT_EQ(g->primary, nullptr);
  EXPECT_EQ(vth_ufktTable(), nullptr);
  EXPECT_EQ(g->accel, 0u);
}

TEST_F(VthOpen, DebuggingWritesTheDebuggerKeysAndBuildsItsBar) {
  setenv("VEQ_OPT", "dT", 1);
  com_fwopt(nullptr);
  tlv_witem(env.customizing, TLV_TEXT, "vt3", 0, "Step");
  setenv("VEQ_PWIN", "S{me}", 1);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_EQ(item(env.dial, "_deb1"), "Step");
  EXPECT_EQ(vth_glob()->optT, 1);
  ASSERT_NE(vth_popupBar(0), nullptr);
  EXPECT_STREQ(skh_qsetn(vth_popupBar(0)), "VEQDEB");

  // Option n keeps debugging off.
  ASSERT_EQ(vth_close(root_->cur), 0);
  tlv_ditem(env.dial, TLV_BYTES, "_deb1");
  setenv("VEQ_OPT", "dn", 1);
  com_fwopt(nullptr);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_EQ(item(env.dial, "_deb1"), "(none)");
  EXPECT_EQ(vth_popupBar(0), nullptr);
}

TEST_F(VthOpen, OnlyTheFirstOpenLoadsTheKeyConversionTables) {
  auto table = [&](const char *name, const char *keys) {
    std::vector<uint8_t> obj;
    std::string error;
    ASSERT_TRUE(vth_ctwrite(keys, obj, error)) << error;
    fs::create_directories(base / "keys");
    std::ofstream out(base / "keys" / (std::string(name) + ".CT"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(obj.data()), static_cast<std::streamsize>(obj.size()));
  };
  table("FIRST", "ESC 0x02 0x20 -> F 8/1\n");
  table("SECOND", "ESC 0x02 0x20 -> F 8/2\n");
  table("CTKBPMDB", "ESC 0x02 0x20 -> F 8/3\n");
  auto f1 = [] {
    const uint8_t raw[3] = {27, 2, 32};
    uint8_t out[8] = {};
    return vth_bfconv(raw, 3, out) == 2 ? out[0] << 8 | out[1] : -1;
  };
  setenv("VEQ_CTAB", "keys.FIRST", 1);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_EQ(f1(), 8 << 8 | 1);
  ASSERT_EQ(vth_close(root_->cur), 0);
  setenv("VEQ_CTAB", "keys.SECOND", 1);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_EQ(f1(), 8 << 8 | 1) << "the second open keeps the tables of the first";
  ASSERT_EQ(vth_close(root_->cur), 0);
  unsetenv("VEQ_CTAB");
}

TEST_F(VthOpen, OptionHStartsHidden) {
  setenv("VEQ_OPT", "h", 1);
  com_fwopt(nullptr);
  ASSERT_EQ(vth_open(root_->cur), 0);
  EXPECT_EQ(pm_queryWindowStyle(frame()) & WS_VISIBLE, 0u);
}

}  // namespace
