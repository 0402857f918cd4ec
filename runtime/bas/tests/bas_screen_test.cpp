// The message, status, key and tool-bar statements against a recording
// screen table (veq/bas_screen.h): what reaches the message line, the
// soft keys and the tool bar, and what the statements publish.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bas_run.h"
#include "veq/bas_screen.h"
#include "veq/bas_var.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_ddModQ.h"

namespace bas_screen_test {

using namespace bastest;

std::vector<std::string> g_calls;
struct Bar {
  bool present = false;
  std::string dir, obj, sub;
  int key = 0;
} g_bar;
uint8_t g_ackType = 0, g_ackValue = 0;

std::string hex(uintptr_t v) { return std::to_string(v); }

int rErase() { return g_calls.push_back("erase"), 0; }
int rWrite(uint32_t, const char *t, int kind) { return g_calls.push_back("write " + std::to_string(kind) + " " + t), 0; }
int rAck(int what, TLV_ADM *, uint8_t *type, uint8_t *value, int number, const char *obj, const char *dir) {
  g_calls.push_back("ack " + std::to_string(what) + " " + dir + "." + obj + "." + std::to_string(number));
  *type = g_ackType;
  *value = g_ackValue;
  return 0;
}
int rBox(const char *t, int a, int b, int c, int d) {
  return g_calls.push_back("box " + std::string(t) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                           std::to_string(c) + " " + std::to_string(d)),
         0;
}
int rSErase(int) { return g_calls.push_back("status erase"), 0; }
int rWrappl(uint32_t, const char *t) { return g_calls.push_back("status " + std::string(t)), 0; }
int rGcsk(char *dir, size_t ds, char *obj, size_t os, int *key, char *sub, size_t ss) {
  if (!g_bar.present) return 0;
  std::snprintf(dir, ds, "%s", g_bar.dir.c_str());
  std::snprintf(obj, os, "%s", g_bar.obj.c_str());
  std::snprintf(sub, ss, "%s", g_bar.sub.c_str());
  *key = g_bar.key;
  return 1;
}
int rSsk(const char *d, const char *o, int n) {
  return g_calls.push_back("ssk " + std::string(d) + " " + o + " " + std::to_string(n)), 0;
}
int rExec(void *) { return g_calls.push_back("execute"), 0; }
int rAttach(uintptr_t w, uintptr_t ref, int side, int kind, BAS_TBARDELETE, int32_t, void *, TLV_ADM *) {
  return g_calls.push_back("attach " + hex(w) + " ref " + hex(ref) + " side " + std::to_string(side) + " kind " +
                           std::to_string(kind)),
         0;
}
int rReplace(uintptr_t e, uintptr_t w, BAS_TBARDELETE, int32_t, void *, TLV_ADM *) {
  return g_calls.push_back("replace " + hex(e) + " by " + hex(w)), 0;
}
int rDetach(uintptr_t e) { return g_calls.push_back("detach " + hex(e)), 0; }
int rHide(uintptr_t e) { return g_calls.push_back("hide " + hex(e)), 0; }
int rShow(uintptr_t e) { return g_calls.push_back("show " + hex(e)), 0; }
int rSet(uintptr_t e, int what, const char *n) {
  return g_calls.push_back("set " + hex(e) + " " + std::to_string(what) + " " + n), 0;
}
int rRefresh() { return g_calls.push_back("refresh"), 0; }
uintptr_t rWindow(void *box) { return reinterpret_cast<uintptr_t>(box); }

const BAS_SCREEN kRecorder = {rErase, rWrite, rAck,    rBox,     rSErase, rWrappl, rGcsk, rSsk,    rExec,
                              rAttach, rReplace, rDetach, rHide, rShow,   rSet,    rRefresh, rWindow};

// Hooks 13 (make a box) and 14 (remove a box), hook 4 (key buffer).
std::vector<std::string> g_hooks;
uintptr_t g_nextBox = 100;
bool g_makeBoxes = true;
void *newBox(TLV_ADM *h, const char *dir, const char *obj) {
  g_hooks.push_back(std::string("new ") + tlv_admBufName(h) + " " + dir + "." + obj);
  return g_makeBoxes ? reinterpret_cast<void *>(g_nextBox++) : nullptr;
}
int removeBox(void *element) { return g_hooks.push_back("remove " + hex(reinterpret_cast<uintptr_t>(element))), 0; }
int keyBuffer(const char *text) { return g_hooks.push_back(std::string("keys ") + text), 0; }

BAS_HOOK asHook(void *f) { return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(f)); }

class Screen : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    bas_screen_set(&kRecorder);
    g_calls.clear();
    g_hooks.clear();
    g_bar = Bar{};
    g_makeBoxes = true;
  }
  void TearDown() override {
    bas_screen_set(nullptr);
    bas_proc(4, nullptr);
    bas_proc(13, nullptr);
    bas_proc(14, nullptr);
    Interp::TearDown();
  }
  std::string deflt(const char *name) { return item(env.sect, name); }
  std::string curr(const char *name) { return item(com_gbid("curr", 0, nullptr), name); }
};

TEST_F(Screen, MessageLineAndStatusLine) {
  ASSERT_EQ(runLines("10 msg_op error, bz, \"alarm\"\n"
                     "20 msg_op error, \"\"\n"
                     "30 msg_op warning, \"w\"\n"
                     "40 msg_op clear\n"
                     "50 msg_op newbox, \"title\", 1, 2, 3, 4\n"
                     "60 sts_op write, \"s\"\n"
                     "70 sts_op clear\n"),
            BAS_ST_END);
  // The empty text writes nothing.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"write 8 alarm", "write 16 w", "erase", "box title 1 2 3 4",
                                                "status s", "status erase"}));
}

TEST_F(Screen, AckPublishesTheKey) {
  g_ackType = 8;
  g_ackValue = 0x80 | 15;  // bit 7 is cleared
  ASSERT_EQ(runLines("10 msg_op ack, DIR.OBJ.4\n"), BAS_ST_END);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ack 54 DIR.OBJ.4"}));
  EXPECT_EQ(curr("!keytype"), "+8");
  EXPECT_EQ(curr("!keyval"), "+15");
}

TEST_F(Screen, KeyOperations) {
  // set without key out-pointers changes nothing; with them it sets the key.
  pb.keyType = pb.keyValue = nullptr;
  ASSERT_EQ(runLines("10 key_op set, 3, 24\n"), BAS_ST_END);
  EXPECT_EQ(keyType, 0);
  resetBlock();
  ASSERT_EQ(runLines("10 key_op set, 3, 24\n"), BAS_ST_END);
  EXPECT_EQ(keyType, 3);
  EXPECT_EQ(keyValue, 24);
  // putbuf reaches the key buffer through hook 4.
  bas_proc(4, asHook(reinterpret_cast<void *>(keyBuffer)));
  resetBlock();
  ASSERT_EQ(runLines("10 key_op putbuf, \"abc\"\n"), BAS_ST_END);
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"keys abc"}));
  // get_sk: base names of directory and object, the key, the sub-object.
  g_bar = Bar{true, "C:\\APP\\DIR1.KOZ", "SK1.KOZ ", "", 3};
  resetBlock();
  ASSERT_EQ(runLines("10 key_op get_sk, SK\n"), BAS_ST_END);
  EXPECT_EQ(deflt("SK"), "DIR1.SK1.3");
  g_bar = Bar{true, "/app/dir2.koz", "bar", "SUB", 12};
  resetBlock();
  ASSERT_EQ(runLines("10 key_op get_sk, SK\n"), BAS_ST_END);
  EXPECT_EQ(deflt("SK"), "dir2.bar.12>SUB");
  resetBlock();
  ASSERT_EQ(runLines("10 key_op refresh_menu, D.O.2\n"), BAS_ST_END);
  EXPECT_EQ(g_calls.back(), "ssk D O 2");
}

TEST_F(Screen, ToolBarElements) {
  bas_proc(13, asHook(reinterpret_cast<void *>(newBox)));
  bas_proc(14, asHook(reinterpret_cast<void *>(removeBox)));
  ASSERT_EQ(runLines("10 tool_op AttachFirst, \"tb1\", BOX1, Upper\n20 a = !basrc\n"), BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+0");
  ASSERT_EQ(g_hooks.size(), 1u);
  EXPECT_EQ(g_hooks[0].substr(0, 8), "new tb1 ");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"attach 100 ref 0 side 0 kind 0", "refresh", "execute"}));
  g_calls.clear();
  resetBlock();
  ASSERT_EQ(runLines("10 tool_op AttachAfter, \"tb1\", \"tb2\", BOX2, Lower\n"
                     "20 tool_op Hide, \"tb2\"\n"
                     "30 tool_op SetStatus, \"tb2\"\n"
                     "40 tool_op Replace, \"tb2\", BOX3, \"Upper\"\n"
                     "50 tool_op Remove, \"tb1\"\n"),
            BAS_ST_END);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"attach 101 ref 100 side 3 kind 2", "refresh", "execute", "hide 101",
                                                "refresh", "set 101 1 tb2", "refresh", "replace 101 by 102",
                                                "refresh", "execute", "detach 100", "refresh"}));
  // The tool bar's deletion callback removes the box through hook 14.
  tbarDelete(reinterpret_cast<void *>(uintptr_t{100}));
  EXPECT_EQ(g_hooks.back(), "remove 100");
  for (const char *n : {"tb1", "tb2"})
    if (TLV_ADM *h = com_gbid(n, 0, nullptr)) tlv_close(h);
}

TEST_F(Screen, ToolBarRefusals) {
  bas_proc(13, asHook(reinterpret_cast<void *>(newBox)));
  // A side that is none of the four words: 4, nothing attached.
  const Bytes middle = line(10, {stmt(48, cat({{0, 62}, text("tb9"), {1, 62}, text("BOX1"), {1, 62},
                                               text("Middle"), {1}}))});
  ASSERT_EQ(run(middle), BAS_ST_END);
  EXPECT_EQ(curr("!basrc"), "+4");
  EXPECT_TRUE(g_calls.empty());
  // No box made: 2; a buffer that was there stays open (only one the
  // statement opened is closed), also for Replace.
  g_makeBoxes = false;
  TLV_ADM *own = tlv_openUsr("own", 0, 256);
  tlv_witem(own, 0xCF00, "k", 0, "v");
  resetBlock();
  ASSERT_EQ(runLines("10 tool_op AttachLast, \"own\", BOX1, Left\n20 a = !basrc\n"
                     "30 tool_op AttachLast, \"fresh\", BOX1, Left\n"),
            BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+2");
  EXPECT_EQ(com_gbid("own", 0, nullptr), own);
  EXPECT_EQ(item(own, "k"), "v");
  EXPECT_EQ(com_gbid("fresh", 0, nullptr), nullptr);
  tlv_admSetBoxId(own, 55);
  resetBlock();
  ASSERT_EQ(runLines("10 tool_op Replace, \"own\", BOX2, \"Upper\"\n20 a = !basrc\n"), BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+2");
  EXPECT_EQ(com_gbid("own", 0, nullptr), own);
  tlv_close(own);
  // Without an element: 1.
  resetBlock();
  ASSERT_EQ(runLines("10 tool_op Show, \"nothing\"\n20 a = !basrc\n"), BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+1");
}

TEST_F(Screen, DialogueRequests) {
  // A model name without '.' is qualified with the program's directory
  // without ".koz".
  pb.progName = "APPL.koz";
  runLines("10 dial_op applyEvent, MODEL1\n20 a = !basrc\n");
  EXPECT_EQ(deflt("a"), "+0");
  char dir[82] = {}, model[33] = {}, caller[33] = {};
  TLV_ADM *param = nullptr;
  ASSERT_EQ(hoi_ddModQ_pullInfo(hoi_ddModQ_cur(), dir, model, caller, &param, nullptr), 1);
  EXPECT_STREQ(dir, "APPL");
  EXPECT_STREQ(model, "MODEL1");
  if (param != nullptr) tlv_close(param);
  // Unknown dialogues: 1.
  resetBlock();
  ASSERT_EQ(runLines("10 dial_op applyActivation, \"nope\"\n20 a = !basrc\n"
                     "30 dial_op applyTerminate, \"nope\"\n40 b = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+1");
  EXPECT_EQ(deflt("b"), "+1");
}

TEST_F(Screen, ScreenCopyPublishesTheWindowHandlersAnswer) {
  // The window handler answers 0: "!basrc" 0 replaces the 1 before it.
  ASSERT_EQ(runLines("10 dial_op applyActivation, \"nope\"\n20 a = !basrc\n"
                     "30 screencopy \"C:\\SHOTS\\screen.bmp\"\n40 b = !basrc\n"),
            BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+1");
  EXPECT_EQ(deflt("b"), "+0");
}

TEST_F(Screen, DialogBoxOperationsWithoutTheirHook) {
  ASSERT_EQ(bas_hook(11), nullptr);
  ASSERT_EQ(runLines("10 dbox_op setfocus, \"!controlID\"\n20 a = !basrc\n"), BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+99");
}

}  // namespace bas_screen_test
