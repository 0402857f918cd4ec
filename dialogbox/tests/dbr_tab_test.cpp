// Tab controls in running boxes: the page list, the page chosen by the
// tab's saved value, the page boxes the interpreter makes on activation,
// the page buffers, the notifications turned into box messages, and the
// end of the pages with their box.
#include <cstring>
#include <map>

#include "dbox_samples.h"
#include "veq/bind_tlv.h"
#include "veq/tbi.h"
#include "veq/tlv_bid.h"

namespace dbr_tab_test {

using namespace dbxtest;

constexpr int kTab = DBR_TAB << 8 | 0, kField = DBR_EDIT << 8 | 1;

// The interpreter's part for the page boxes: each made from the packed
// page box, with the page buffer as its data buffer.
struct page_record {
  std::vector<uint8_t> packed;
  SDP_ADM *h = nullptr;
  TLV_ACCE *acc = nullptr;
  TLV_ADM *data = nullptr;
  DbrBox *box = nullptr;
  std::string object;
};
struct interp {
  std::vector<std::string> created, exited;
  bool refuse = false;
  std::vector<std::unique_ptr<page_record>> pages;
  DbrInitBlock model{};
};
interp &in() {
  static interp i;
  return i;
}

std::vector<uint8_t> page_box() {
  fx_box b(fx_frame("Page", 150, 60, 0));
  b.controls.push_back(fx_entry("remark", 8, 8));
  return fx_pack(b);
}

int tab_create(void *, PM_HWND tab, TLV_ADM *data, const char *object) {
  interp &i = in();
  i.created.push_back(object ? object : "");
  if (i.refuse) return 0;
  auto rec = std::make_unique<page_record>();
  rec->packed = page_box();
  rec->object = object ? object : "";
  rec->h = sdp_oprdl(nullptr, rec->packed.data(), static_cast<uint32_t>(rec->packed.size()));
  rec->data = data;
  rec->acc = data ? tlv_acce_newAccessProc(data, dbr_tlv_update, 0) : nullptr;
  DbrInitBlock b = i.model;
  b.packed = rec->h;
  b.data = data;
  b.access = rec->acc;
  b.type = DBR_TABPAGE;
  b.tab = tab;
  b.dmiContext = rec.get();
  rec->box = dbr_init(&b);
  if (!rec->box) return 0;
  if (rec->acc) tlv_acce_setData(rec->acc, reinterpret_cast<intptr_t>(rec->box));
  i.pages.push_back(std::move(rec));
  return 1;
}

void tab_exit(void *dmi) {
  auto *rec = static_cast<page_record *>(dmi);
  in().exited.push_back(rec->object);
  if (rec->acc) tlv_acce_deleteAccessProc(rec->data, rec->acc);
  rec->acc = nullptr;
  rec->box = nullptr;
}

void with_pages(DbrInitBlock &b) {
  b.tabCreateBox = tab_create;
  b.tabExit = tab_exit;
  in().model = b;
}

class DbrTab : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    in().created.clear();
    in().exited.clear();
    in().refuse = false;
  }
  void TearDown() override {
    for (auto &b : boxes) end(b.box);
    for (auto &p : in().pages) sdp_close(p->h);
    in().pages.clear();
    DbxTest::TearDown();
  }
  // A box with a tab control whose page list is the reference "PAGES" and
  // an entry field beside it.
  DbrBox *tab_box(const char *list, const char *saved = nullptr) {
    if (list) calls().data["PAGES"] = list;
    fx_box b(fx_frame("Tabs", 220, 140));
    fx_control t(DBR_TAB, {0, "", WS_VISIBLE | WS_TABSTOP, 4, 30, 200, 100, 0},
                 {fx_text(107, "pages"), fx_text(DBR_I_BOXLIST, "PAGES"), fx_proc(DBR_I_ACTIVATION, "a = 1"),
                  fx_proc(DBR_I_DEACTIVATION, "a = 2"), fx_proc(DBR_I_SEL, "a = 3")});
    t.item.name = "VeqIndexedTab";
    b.controls.push_back(t);
    b.controls.push_back(fx_entry("name", 4, 8));
    if (!list) b.controls[0].attrs.erase(b.controls[0].attrs.begin() + 1);
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    int rc = 0;
    DbrBox *box = make(fx_pack(b), &rc, nullptr, with_pages);
    EXPECT_NE(box, nullptr) << rc;
    if (box && saved) tlv_witem(data, TLV_TEXT, "pages", 0, saved);
    return box;
  }
  dbr_item *tab(DbrBox *box) { return dbr_item_of(control(box, kTab)); }
  PM_MR send(DbrBox *box, uint32_t msg, PM_MP mp1 = 0, PM_MP mp2 = 0) {
    return pm_sendMsg(control(box, kTab), msg, mp1, mp2);
  }
  static PM_MP ids(int set, int t) { return static_cast<PM_MP>(set) << 16 | static_cast<PM_MP>(t); }
  std::string selected(DbrBox *box) {
    char *s = dbr_tab_getSelected(tab(box));
    std::string out = s ? s : "<none>";
    delete[] s;
    return out;
  }
};

constexpr const char kTwo[] = "<0,0>~First,DIR.PAGE1,pagebuf1<0,1>~Second,DIR.PAGE2,pagebuf2";

TEST_F(DbrTab, TheSavedValueChoosesThePageAndItsBoxIsMadeAtOnce) {
  DbrBox *box = tab_box(kTwo, "pagebuf2");
  ASSERT_NE(box, nullptr);
  // Shown; the first focus is the tab control (the kind of the call before
  // stays); the tab's activation procedure; the switch to the page box.
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 8", "kind 8", "kind 2 proc 157 ev 13", "kind 12"}));
  EXPECT_EQ(send(box, TBM_QUERYSETS), 1u);
  send(box, TBM_SETQUERYIDS, 0, ids(0, 0));
  EXPECT_EQ(send(box, TBM_QUERYTABS), 2u);
  EXPECT_EQ(send(box, TBM_QUERYACTIVEIDS), ids(0, 1));
  EXPECT_EQ(in().created, (std::vector<std::string>{"DIR.PAGE2"}));
  ASSERT_EQ(in().pages.size(), 1u);
  DbrBox *page = in().pages[0]->box;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(dbr_ext_dboxGetType(page), DBR_TABPAGE);
  EXPECT_EQ(pm_queryWindow(dbr_ext_dboxGetHandle(page), QW_PARENT), control(box, kTab));
  // Both page buffers are registered and locked; the page box's data
  // buffer is its page's, which names the owning box's data buffer. They
  // carry the dialogue number: found while dialogue 1 runs.
  auto *ctx = static_cast<COM_DLL *>(comGetDllHandle());
  tlvadmSetOtherNum(ctx, 1);
  TLV_ADM *b1 = tlvgbid(ctx, "pagebuf1", 0, 0), *b2 = tlvgbid(ctx, "pagebuf2", 0, 0);
  ASSERT_TRUE(b1 && b2);
  EXPECT_EQ(in().pages[0]->data, b2);
  EXPECT_EQ(tlv_adm_lockCount(b1), 1);
  EXPECT_EQ(tlv_admBufNum(b2), 1);
  EXPECT_NE(dbr_buf_text(b2, "!mainBuffer"), nullptr);
  EXPECT_EQ(text(data, "pages"), "pagebuf2");
  EXPECT_EQ(selected(box), "<0,1>~Second,DIR.PAGE2,pagebuf2");
  // The box's end ends the page boxes (the interpreter is told) and gives
  // back the buffers that the pages opened.
  end(box);
  EXPECT_EQ(in().exited, (std::vector<std::string>{"DIR.PAGE2"}));
  EXPECT_EQ(tlvgbid(ctx, "pagebuf1", 0, 0), nullptr);
  EXPECT_EQ(tlvgbid(ctx, "pagebuf2", 0, 0), nullptr);
  tlvadmSetOtherNum(ctx, 0);
}

TEST_F(DbrTab, ABufferOfTheApplicationIsUsedAndKept) {
  auto *ctx = static_cast<COM_DLL *>(comGetDllHandle());
  TLV_ADM *mine = tlvopen(ctx, nullptr, 0, 0, "pagebuf1", 0, nullptr);
  ASSERT_NE(mine, nullptr);
  tlv_witem(mine, TLV_TEXT, "remark", 0, "kept");
  DbrBox *box = tab_box(kTwo);
  ASSERT_NE(box, nullptr);
  run(box);
  EXPECT_EQ(send(box, TBM_QUERYACTIVEIDS), ids(0, 0));  // no saved value: the first tab
  EXPECT_EQ(in().pages.at(0)->data, mine);
  EXPECT_EQ(dbr_buf_text(mine, "!mainBuffer"), nullptr);  // not the item's own buffer
  EXPECT_EQ(tlv_adm_lockCount(mine), 1);
  end(box);
  EXPECT_EQ(tlvgbid(ctx, "pagebuf1", 0, 0), mine);
  EXPECT_EQ(tlv_adm_lockCount(mine), 0);
  EXPECT_EQ(text(mine, "remark"), "kept");
  tlv_close(mine);
}

TEST_F(DbrTab, ChangingThePageHidesTheOldBoxAndQueuesTheTabMessages) {
  DbrBox *box = tab_box(kTwo);
  ASSERT_NE(box, nullptr);
  run(box);
  ASSERT_EQ(in().pages.size(), 1u);
  PM_HWND first = dbr_ext_dboxGetHandle(in().pages[0]->box);
  forget_queue();
  send(box, TBM_SELECTTAB, 0, ids(0, 1));
  auto q = queued();
  ASSERT_GE(q.size(), 4u);
  EXPECT_EQ(q[0], std::make_pair(DBR_M_SELCHANGED, kTab));
  EXPECT_EQ(q[1], std::make_pair(DBR_M_DEACTIVATION, kTab));
  EXPECT_EQ(q[2], std::make_pair(DBR_M_ACTIVATION, kTab));
  EXPECT_FALSE(pm_isWindowVisible(first));
  EXPECT_EQ(in().created, (std::vector<std::string>{"DIR.PAGE1", "DIR.PAGE2"}));
  EXPECT_EQ(text(data, "pages"), "pagebuf2");
  // Back to the first page: its box is shown again, not made anew.
  send(box, TBM_SELECTTAB, 0, ids(0, 0));
  EXPECT_TRUE(pm_isWindowVisible(first));
  EXPECT_EQ(in().created.size(), 2u);
  EXPECT_EQ(text(data, "pages"), "pagebuf1");
  // The result kinds of the tab's procedures: selection, deactivation,
  // activation; the switch to the page box.
  std::vector<std::string> got = run(box);
  EXPECT_NE(std::find(got.begin(), got.end(), "kind 2 proc 157 ev 13"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "kind 2 proc 158 ev 14"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "kind 12"), got.end());
}

TEST_F(DbrTab, ARefusedPageBoxIsTriedAgainAtTheNextActivation) {
  in().refuse = true;
  DbrBox *box = tab_box(kTwo);
  ASSERT_NE(box, nullptr);
  run(box);
  EXPECT_EQ(in().created, (std::vector<std::string>{"DIR.PAGE1"}));
  in().refuse = false;
  send(box, TBM_SELECTTAB, 0, ids(0, 1));
  send(box, TBM_SELECTTAB, 0, ids(0, 0));
  EXPECT_EQ(in().created, (std::vector<std::string>{"DIR.PAGE1", "DIR.PAGE2", "DIR.PAGE1"}));
  EXPECT_EQ(in().pages.size(), 2u);
}

TEST_F(DbrTab, BadPageListsEndAtTheFaultyEntry) {
  struct list_case {
    const char *list;
    size_t tabs;
    int rc;
  };
  const list_case cases[] = {
      {"0,0>A,o,b", 0, 3},                       // does not start with '<'
      {"<0,0>A,DIR.A,ba< 1,0>B,DIR.B,bb", 1, 3},  // a blank in the set number
      {"<0,x>A,DIR.A,ba", 0, 3},                 // a letter in the tab number
      {"<0,0>A", 0, 3},                          // no object
      {"<,>A,DIR.A,ba<0,1>B,DIR.B,bb", 2, 0},    // empty numbers count as 0
      {"<0,0>A,DIR.A,", 0, 3},                   // no buffer name: none can be opened
  };
  for (const list_case &c : cases) {
    SCOPED_TRACE(c.list);
    in().refuse = true;
    DbrBox *box = tab_box(c.list);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dbr_tab_refresh(tab(box)), c.rc);
    int tabs = 0;
    for (int s = 0; s < static_cast<int>(send(box, TBM_QUERYSETS)); ++s) {
      send(box, TBM_SETQUERYINDEXES, 0, ids(s, 0));
      tabs += static_cast<int>(send(box, TBM_QUERYTABS));
    }
    EXPECT_EQ(static_cast<size_t>(tabs), c.tabs);
    end(box);
  }
}

TEST_F(DbrTab, WithoutAPageListOneDisabledTabWithoutBuffer) {
  DbrBox *box = tab_box(nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(dbr_tab_refresh(tab(box)), 0);
  EXPECT_EQ(tab(box)->defaultList, 1);
  ASSERT_EQ(tab(box)->pages.size(), 1u);
  EXPECT_EQ(tab(box)->pages.front()->buffer, nullptr);
  EXPECT_EQ(tab(box)->pages.front()->object, "");
  send(box, TBM_SETQUERYINDEXES, 0, ids(0, 0));
  EXPECT_EQ(send(box, TBM_SETQUERYINDEXES, 0, ids(0, 0)), 1u);  // "_": disabled
  EXPECT_TRUE(in().created.empty());
}

TEST_F(DbrTab, ABoxWhoseFirstFocusIsTheTabControlKeepsThePreviousResultKind) {
  DbrBox *box = tab_box(kTwo);
  ASSERT_NE(box, nullptr);
  DbrExecRequest r{};
  r.box = box;
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, DBR_SHOWN);
  r.kind = 99;  // what the call before left
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, 99);
}

TEST_F(DbrTab, TheFocusIntoTheTabControlSwitchesToItsPage) {
  DbrBox *box = tab_box(kTwo);
  ASSERT_NE(box, nullptr);
  run(box);
  calls().current = box;
  osd_win_setFocus(control(box, kField));
  drain();
  forget_queue();
  osd_win_setFocus(control(box, kTab));
  auto q = queued();
  EXPECT_NE(std::find(q.begin(), q.end(), std::make_pair(DBR_M_GOTFOCUS, kTab)), q.end());
  EXPECT_NE(std::find(q.begin(), q.end(), std::make_pair(DBR_M_SWITCH, -1)), q.end());
  forget_queue();
  osd_win_setFocus(control(box, kField));
  q = queued();
  EXPECT_NE(std::find(q.begin(), q.end(), std::make_pair(DBR_M_LOSTFOCUS, kTab)), q.end());
}

// Stands behind the tab control's own procedure: records the system
// commands that reach it.
PM_WNDPROC g_tabProc = nullptr;
std::vector<PM_MP> &system_commands() {
  static std::vector<PM_MP> v;
  return v;
}
PM_MR record_syscommand(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_SYSCOMMAND) system_commands().push_back(mp1);
  return osd_win_callWindowProc(g_tabProc, h, msg, mp1, mp2);
}

TEST_F(DbrTab, SystemCommandsGoOnToTheControl) {
  DbrBox *box = tab_box(kTwo);
  ASSERT_NE(box, nullptr);
  run(box);
  dbr_item *t = tab(box);
  ASSERT_NE(t, nullptr);
  g_tabProc = t->oldProc;
  t->oldProc = record_syscommand;
  system_commands().clear();
  forget_queue();
  send(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  send(box, WM_SYSCOMMAND, SC_APPMENU, 0);
  t->oldProc = g_tabProc;
  // The box takes no system command: both reach the control, and the box
  // queues nothing for them.
  EXPECT_EQ(system_commands(), (std::vector<PM_MP>{SC_CLOSE, SC_APPMENU}));
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{}));
}

}  // namespace dbr_tab_test
