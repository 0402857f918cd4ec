// Plug-in controls with the sample note pair: loading by name, entry points
// by either name, the callbacks and forwarders, contents saved after a run,
// nested controls and hook 9, application object names, and the note
// control's window: its picture and its editing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bas.h"
#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/gtc_rt.h"
#include "veq/pm.h"
#include "../../../platform/pm/tests/pm_refpng.h"

namespace {

const char *const kCtl[GTC_NCTL] = {"_ctlCurrent", "_ctlEvent",  "_ctlExecute",    "_ctlExit", "_ctlInit",
                                    "_ctlPack",    "_ctlUnpack", "_ctlObjectType", "_ctlError"};

class Gtc : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_LIBPATH", GTC_TEST_LIBDIR, 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(bas_init(), 0);  // the interpreter's hook table
  }
  void TearDown() override {
    while (GTC_OBJ *o = gtc_current()) gtc_exit(o);
    bas_kill();
    comCloseDll();
  }
  GTC_START start(const char *current, const char *ctl = "gtcnote$$") {
    GTC_START s{};
    s.ctlDll = ctl;
    s.frmDll = "gtcnotef$$";
    s.current = current;
    s.x = s.y = s.cx = s.cy = -1;
    return s;
  }
};

TEST_F(Gtc, DllNamesTakeThePlatformCodeAndEntriesEitherName) {
  struct Case {
    const char *name;
    int rc;
  } cases[] = {{"gtcnote$$", 0}, {"gtcnotep2", 0}, {"gtcunder$$", 0}, {"gtcmiss$$", 3}, {"nosuch$$", 2},
               {"", 2}};
  for (const Case &c : cases) {
    OSD_HMODULE m = nullptr;
    void *e[GTC_NCTL] = {};
    EXPECT_EQ(gtc_ldll(c.name, &m, kCtl, GTC_NCTL, e), c.rc) << c.name;
    EXPECT_EQ(m != nullptr, c.rc == 0) << c.name;  // a refused DLL is not kept
    for (void *p : e) EXPECT_EQ(p != nullptr, c.rc == 0) << c.name;
    gtc_fdll(&m);
    EXPECT_EQ(m, nullptr);
  }
  std::string longName(256, 'x');
  OSD_HMODULE m = nullptr;
  void *e[GTC_NCTL] = {};
  EXPECT_EQ(gtc_ldll(longName.c_str(), &m, kCtl, GTC_NCTL, e), 2);
}

TEST_F(Gtc, ControlRunsWithItsCallbacksAndForwarders) {
  GTC_START s = start("note");
  s.bufferId = 1;
  GTC_OBJ *o = gtc_init(&s);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gtc_current(), o);
  EXPECT_EQ(gtc_event(o, 41), 42);
  EXPECT_EQ(gtc_error(o), 17);
  EXPECT_EQ(gtc_objtype(o), 'X');
  // The form entry points through the callback block, with the buffer id.
  GTC_HOST host = reinterpret_cast<GTC_HOST>(o);
  EXPECT_EQ(o->callbacks.consist(host, 5), 1105);
  EXPECT_EQ(o->callbacks.create(host, 9), 1309);
  EXPECT_EQ(o->callbacks.exchange(host, nullptr), reinterpret_cast<intptr_t>(comGetDllHandle()));
  EXPECT_EQ(o->callbacks.exit(host), 1);
  EXPECT_EQ(o->callbacks.help(host), 15);
  void *p = nullptr;
  EXPECT_EQ(gtc_proc(o, 0, "noteSet", &p), 0);
  EXPECT_EQ(gtc_proc(o, 1, "_noteForm", &p), 0);
  EXPECT_EQ(gtc_proc(o, 1, "noteSet", &p), 3);
  EXPECT_EQ(p, nullptr);
  intptr_t reason = -9;
  EXPECT_EQ(gtc_execute(o, &reason, 1), 1);
  EXPECT_EQ(reason, 0);
  EXPECT_EQ(gtc_exit(o), 0);
  EXPECT_EQ(gtc_current(), nullptr);
}

TEST_F(Gtc, ClickIsReportedUnlessSuppressedAndFailureGives7) {
  for (int suppress : {0, 1}) {
    GTC_START s = start("click");
    s.suppressClick = suppress;
    GTC_OBJ *o = gtc_init(&s);
    ASSERT_NE(o, nullptr);
    intptr_t reason = -9;
    EXPECT_EQ(gtc_execute(o, &reason, 0), 1);
    EXPECT_EQ(reason, suppress ? 0 : 4);
    gtc_exit(o);
  }
  GTC_START s = start("fail");
  GTC_OBJ *o = gtc_init(&s);
  intptr_t reason = 0;
  EXPECT_EQ(gtc_execute(o, &reason, 0), 7);
  EXPECT_EQ(reason, -1);
  gtc_exit(o);
  EXPECT_EQ(gtc_execute(nullptr, &reason, 0), 2);
  EXPECT_EQ(gtc_event(nullptr, 1), 2);
  EXPECT_EQ(gtc_error(nullptr), 0);
  EXPECT_EQ(gtc_objtype(nullptr), 2);
}

TEST_F(Gtc, InitFailsWithoutBothDllsOrWhenTheControlRefuses) {
  for (const char *ctl : {"gtcmiss$$", "nosuch$$", static_cast<const char *>(nullptr)}) {
    GTC_START s = start("x", ctl);
    EXPECT_EQ(gtc_init(&s), nullptr) << (ctl ? ctl : "null");
  }
  GTC_START refused = start("refuse");
  EXPECT_EQ(gtc_init(&refused), nullptr);
  GTC_START noForm = start("x");
  noForm.frmDll = "nosuch$$";
  EXPECT_EQ(gtc_init(&noForm), nullptr);
  EXPECT_EQ(gtc_current(), nullptr);
  EXPECT_EQ(bas_hook(9), nullptr);
}

TEST_F(Gtc, NestedControlsStackAndTheLastEndRemovesHook9) {
  GTC_START a = start("outer"), b = start("inner");
  GTC_OBJ *outer = gtc_init(&a);
  GTC_OBJ *inner = gtc_init(&b);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->previous, outer);
  EXPECT_NE(bas_hook(9), nullptr);
  gtc_exit(inner);
  EXPECT_EQ(gtc_current(), outer);
  EXPECT_NE(bas_hook(9), nullptr);
  gtc_exit(outer);
  EXPECT_EQ(gtc_current(), nullptr);
  EXPECT_EQ(bas_hook(9), nullptr);
}

TEST_F(Gtc, ContentsArePackedIntoTheirItemAfterARun) {
  TLV_ADM *b = tlv_openUsr("notes", 0, 512);
  GTC_START s = start("hello");
  s.contentsBuffer = "notes";
  s.contentsItem = "memo";
  GTC_OBJ *o = gtc_init(&s);
  ASSERT_NE(o, nullptr);
  intptr_t reason = 0;
  EXPECT_EQ(gtc_execute(o, &reason, 0), 1);
  TLV_ITEMREF *r = tlv_sitem(b, TLV_BYTES, "memo");
  ASSERT_NE(r, nullptr);
  std::string v(reinterpret_cast<const char *>(r->value),
                reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item) - r->value);
  EXPECT_NE(v.find("hello"), std::string::npos);
  gtc_exit(o);
  tlv_close(b);
}

TEST_F(Gtc, ObjectNames) {
  struct Case {
    const char *name;
    int rc;
    const char *part, *object;
  } cases[] = {{"\\dir\\file.ext", 0, "\\dir", "file"},
               {"c:\\a\\b\\graph.obj", 0, "c:\\a\\b", "graph"},
               {"noperiod", 4, "", ""},
               {"file.object", 0, "file", "object"},
               {"\\dir\\", 4, "", ""}};
  for (const Case &c : cases) {
    char part[256] = {}, object[256] = {};
    EXPECT_EQ(gtc_objname(c.name, part, object, sizeof part), c.rc) << c.name;
    if (c.rc == 0) {
      EXPECT_STREQ(part, c.part) << c.name;
      EXPECT_STREQ(object, c.object) << c.name;
    }
  }
  GTC_START s = start("noobj");
  GTC_OBJ *o = gtc_init(&s);
  EXPECT_EQ(gtc_objread(o, "any.thing"), 1);
  EXPECT_EQ(gtc_objread(o, nullptr), 1);
  EXPECT_EQ(o->pool, nullptr);  // no pool request was made
  gtc_exit(o);
  GTC_START t = start("objects");
  o = gtc_init(&t);
  EXPECT_EQ(gtc_objread(o, "noperiod"), 4);
  gtc_exit(o);
}

// The note control shows its text in a window of its own; characters typed
// there are added to the note and Backspace takes the last one away; what
// the operator left is what the control packs.
TEST_F(Gtc, TheNoteControlShowsAndEditsItsText) {
  PM_HAB hab = pm_initialize();
  ASSERT_NE(hab, 0u);
  ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
  GTC_START s = start("Savings note");
  GTC_OBJ *o = gtc_init(&s);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->window, 0u);  // reported through the window callback
  pm_headlessChars(": paid!");
  pm_headlessKey(KC_VIRTUALKEY, 0, 0, VK_BACKSPACE);
  PM_QMSG m;
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  SDP_ADM *p = sdp_open(nullptr, 4096);
  ASSERT_EQ(reinterpret_cast<intptr_t (*)(GTC_CTL, SDP_ADM *)>(o->ctl[5])(o->control, p), 0);
  SDP_ITEM *first = sdp_first(p);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(sdp_data(first)), sdp_dlength(first)), "Savings note: paid");
  sdp_close(p);
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string got = std::string(run ? run : "/tmp") + "/note_ctl-" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(pm_headlessWritePng(o->window, got.c_str()), 1);
  pm_checkReference(got, std::string(VEQ_TEST_DATA) + "/ref/note_ctl.png");
  gtc_exit(o);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
}

}  // namespace
