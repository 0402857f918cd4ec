// Jumps, program ends and subroutine calls: goto between and beyond lines,
// on-goto, gostep and gostate (with a stand-in for the section state), the
// forms of stop, err, warn, exit and endstep, gosub of routines in Basic
// objects and through the gosub-lookup hook, and the assignments into every
// target form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_run.h"
#include "veq/bas_stmt.h"
#include "veq/bind_env.h"
#include "veq/stk_veq.h"

namespace {

int g_sectionState = 0;

}  // namespace

extern "C" int ssm_state(void) { return g_sectionState; }

namespace {

using namespace bastest;

// The object-stack frame below the running routine's buffer set.
std::string g_frameName;
int seeFrame(BAS_STATE *, const uint8_t *, int) {
  STK_VEQ_FRAME *set = stk_veq_topBuffer(nullptr);
  g_frameName = stk_veq_text(stk_veq_next(nullptr, set)) != nullptr ? stk_veq_text(stk_veq_next(nullptr, set)) : "";
  return 0;
}

class Flow : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    g_sectionState = 0;
  }
};

TEST_F(Flow, GotoContinuesAtTheNextLineNotBelowItsTarget) {
  EXPECT_EQ(runLines("10 goto 20\n15 r = \"fifteen\"\n30 r = \"thirty\""), BAS_ST_END);
  EXPECT_EQ(var("r"), "thirty");
  // Backwards: from the first line on.
  EXPECT_EQ(runLines("10 n = n + 1\n20 if n < 3 then 5\n30 done = n"), BAS_ST_END);
  EXPECT_EQ(var("done"), "+3");
  // Beyond the last line the program ends.
  clear("r");
  EXPECT_EQ(runLines("10 goto 65535\n20 r = 1"), BAS_ST_END);
  EXPECT_EQ(var("r"), "(none)");
}

TEST_F(Flow, GotoBeyondTheEndOfACalledRoutineReturns) {
  g_local = {{"sub", lines("10 in = 1\n20 goto 900\n30 never = 1")}};
  pb.gosubHook = hook(lookupLocal);
  EXPECT_EQ(runLines("10 gosub sub\n20 back = 1"), BAS_ST_END);
  EXPECT_EQ(var("in"), "+1");
  EXPECT_EQ(var("never"), "(none)");
  EXPECT_EQ(var("back"), "+1");
}

TEST_F(Flow, OnGotoTakesTheNthTargetOrGoesOn) {
  const Bytes code = lines(
      "1 on v goto 10, 20, 30\n"
      "2 r = \"none\"\n"
      "3 goto 900\n"
      "10 r = \"ten\"\n"
      "11 goto 900\n"
      "25 r = \"twenty-five\"\n"
      "26 goto 900\n"
      "30 r = \"thirty\"\n");
  struct Case {
    const char *v, *r;
  } cases[] = {{"0", "none"},         {"4", "none"}, {"x", "none"}, {"-1", "none"}, {"1", "ten"},
               {"2", "twenty-five"}, {"+3", "thirty"}, {"2.9", "twenty-five"}};
  for (const Case &c : cases) {
    set("v", c.v);
    resetBlock();
    EXPECT_EQ(run(code), BAS_ST_END) << c.v;
    EXPECT_EQ(var("r"), c.r) << c.v;
  }
}

TEST_F(Flow, GostepAndGostateHandTheDialogueAKey) {
  struct Case {
    uint8_t op, sub;
    int section;
    uint8_t key;  // 0: no key, the program goes on
  } cases[] = {
      {25, 1, 0, 188}, {25, 2, 0, 189}, {25, 3, 0, 190}, {25, 4, 0, 131},   {25, 5, 0, 133},
      {25, 9, 0, 188}, {27, 3, 0, 190}, {27, 4, 'E', 131}, {27, 5, 'V', 133},
      {25, 4, 'V', 0}, {27, 4, 'V', 0}, {25, 5, 'E', 0},  {27, 5, 'E', 0},
  };
  for (const Case &c : cases) {
    g_sectionState = c.section;
    resetBlock();
    clear("after");
    const int state = run(cat({line(10, {stmt(c.op, {c.sub})}), lines("20 after = 1")}));
    const std::string what = std::to_string(c.op) + "/" + std::to_string(c.sub) + "/" + std::to_string(c.section);
    if (c.key != 0) {
      EXPECT_EQ(state, BAS_ST_KEY) << what;
      EXPECT_EQ(keyType, 12) << what;
      EXPECT_EQ(keyValue, c.key) << what;
      EXPECT_EQ(var("after"), "(none)") << what;
    } else {
      EXPECT_EQ(state, BAS_ST_END) << what;
      EXPECT_EQ(keyType, 0) << what;
      EXPECT_EQ(var("after"), "+1") << what;
    }
  }
}

TEST_F(Flow, StopFormsGiveTheirCodeAndData) {
  set("f", "field value");
  set("n", "12");
  struct Case {
    const char *what;
    Bytes operands;
    int state;
    uint32_t code;
    const char *data;  // null: none
  } cases[] = {
      {"bare", {}, BAS_ST_END, 0, nullptr},
      {"code", {'#', 7}, BAS_ST_END, 7, nullptr},
      {"field", cat({{'%'}, text("%f")}), BAS_ST_STOPDATA, 0, "field value"},
      {"missing field", cat({{'%'}, text("%missing")}), BAS_ST_STOPDATA, 0, ""},
      {"text", cat({{'%'}, text("plain")}), BAS_ST_STOPDATA, 0, "plain"},
      {"tagged number", cat({{'0'}, text("tag"), {38}, text("n"), {1}}), BAS_ST_STOPDATA, 0, "tag[12]"},
      {"tagged product", cat({{'4'}, text("t"), {38}, text("n"), {40}, text("+1"), {22, 1}}), BAS_ST_STOPDATA, 0,
       "t[12]"},
      {"tagged text", cat({{'4'}, text("t"), {39}, text("abc"), {1}}), BAS_ST_STOPDATA, 0, "t[abc]"},
      {"other", {'x', 0}, BAS_ST_STOPDATA, 0, ""},
  };
  for (const Case &c : cases) {
    resetBlock();
    clear("after");
    EXPECT_EQ(run(cat({line(10, {stmt(18, c.operands)}), lines("20 after = 1")})), c.state) << c.what;
    EXPECT_EQ(pb.stopCode, c.code) << c.what;
    if (c.data == nullptr)
      EXPECT_EQ(pb.stopData, nullptr) << c.what;
    else
      EXPECT_STREQ(pb.stopData, c.data) << c.what;
    EXPECT_EQ(var("after"), "(none)") << c.what;
  }
}

TEST_F(Flow, ErrWarnAndExitEndTheRunWithTheirResults) {
  const Bytes colour = cat({line(10, {stmt(22, cat({{0x84, 0x78, 0x56, 0x34, 0x12, 39}, text("in red"), {1}}))})});
  EXPECT_EQ(run(cat({colour, lines("20 after = 1")})), BAS_ST_ERR);
  EXPECT_EQ(pb.msgAttr, 0x84);
  EXPECT_EQ(pb.msgColor, 0x12345678u);
  EXPECT_STREQ(pb.msgText, "in red");
  EXPECT_EQ(var("after"), "(none)");

  resetBlock();
  EXPECT_EQ(runLines("10 warn \"look\"\n20 after = 1"), BAS_ST_WARN);
  EXPECT_EQ(pb.msgAttr, 0);
  EXPECT_STREQ(pb.msgText, "look");

  g_local = {{"sub", lines("10 exit 3 + 4\n20 never = 1")}};
  resetBlock();
  pb.gosubHook = hook(lookupLocal);
  EXPECT_EQ(runLines("10 gosub sub\n20 after = 1"), BAS_ST_EXIT) << "an exit in a routine ends the run";
  EXPECT_EQ(pb.exitCode, 7u);
  EXPECT_EQ(var("after"), "(none)");
  EXPECT_EQ(var("never"), "(none)");
}

TEST_F(Flow, EndstepEndsTheProgramItStandsIn) {
  g_local = {{"sub", cat({lines("10 in = 1"), line(20, {stmt(47)}), lines("30 never = 1")})}};
  pb.gosubHook = hook(lookupLocal);
  EXPECT_EQ(run(cat({lines("10 gosub sub\n20 back = 1"), line(30, {stmt(47)}), lines("40 never2 = 1")})),
            BAS_ST_END);
  EXPECT_EQ(var("in"), "+1");
  EXPECT_EQ(var("never"), "(none)");
  EXPECT_EQ(var("back"), "+1");
  EXPECT_EQ(var("never2"), "(none)");
}

TEST_F(Flow, GosubReadsTheObjectFromTheDirectoryOfItsReference) {
  // The routine lets the sect hook look at the object stack.
  std::vector<uint8_t> obj;
  ASSERT_EQ(bas_mkobj({{"sub", cat({lines("10 where = \"lib.obj\""), line(20, {hookStmt()})})}}, "", "7", obj), 0);
  writeObject("lib", "obj", obj);
  object("other", "obj", "[sub]\n  where = \"other.obj\"\n");
  // The routine runs under a frame named by its reference.
  pb.sectHook = hook(seeFrame);
  EXPECT_EQ(runLines("10 gosub lib.obj.sub\n20 back = 1"), BAS_ST_END);
  EXPECT_EQ(pb.basicErr, 0);
  EXPECT_EQ(var("where"), "lib.obj");
  EXPECT_EQ(var("back"), "+1");
  EXPECT_EQ(g_frameName, "lib.obj.sub");
  // object.routine takes the program's directory; a reference through '%'.
  resetBlock();
  pb.progName = "other.koz";
  set("ref", "obj.sub");
  EXPECT_EQ(runLines("10 gosub %ref"), BAS_ST_END);
  EXPECT_EQ(var("where"), "other.obj");
}

TEST_F(Flow, APlainNameInTheMainProgramGoesToTheLookupHook) {
  g_local = {{"local", lines("10 ran = \"local\"")}};
  pb.gosubHook = hook(lookupLocal);
  EXPECT_EQ(runLines("10 gosub local\n20 gosub unknown\n30 back = 1"), BAS_ST_END);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"local", "unknown"}));
  EXPECT_EQ(var("ran"), "local");
  EXPECT_EQ(var("back"), "+1") << "an unknown local routine runs nothing";
  resetBlock();
  EXPECT_EQ(runLines("10 gosub local\n20 back2 = 1"), BAS_ST_END) << "without a hook";
  EXPECT_EQ(var("back2"), "+1");
}

TEST_F(Flow, RoutinesThatCannotBeFoundGiveError4) {
  auto compiled = [](const char *src) { return std::vector<std::pair<std::string, Bytes>>{{"sub", routine(src)}}; };
  std::vector<uint8_t> obj;
  ASSERT_EQ(bas_mkobj(compiled("  ok = 1\n"), "", "9", obj), 0);
  writeObject("lib", "fr9", obj);
  ASSERT_EQ(bas_mkobj(compiled("  ok = 1\n"), "", "x7", obj), 0);
  writeObject("lib", "frtext", obj);
  ASSERT_EQ(bas_mkobj(compiled("  ok = 1\n"), "", "8", obj), 0);
  writeObject("lib", "fr8", obj);
  // A routine item without "r", and an object of another kind's tag.
  std::vector<uint8_t> noR = obj;
  for (size_t i = 0; i + 5 < noR.size(); ++i)
    if (noR[i] == 0xCC && noR[i + 1] == 0 && noR[i + 4] == 'r' && noR[i + 5] == 0) noR[i + 4] = 'q';
  writeObject("lib", "nor", noR);
  std::vector<uint8_t> tag = obj;
  tag[1] = 0x56;
  writeObject("lib", "tag", tag);
  const std::string longObj(33, 'o'), longRoutine(300, 'r'), longDir(200, 'd');
  struct Case {
    std::string ref;
    int error;
  } cases[] = {
      {"lib.fr8.sub", 0},
      {"lib.fr9.sub", 4},
      {"lib.frtext.sub", 4},
      {"lib.nor.sub", 4},
      {"lib.tag.sub", 4},
      {"lib.fr8.missing", 4},
      {"lib.absent.sub", 4},
      {"absent.fr8.sub", 4},
      {"lib." + longObj + ".sub", 4},
      {"lib.fr8." + longRoutine, 4},
      {longDir + ".fr8.sub", 4},
      {"lib..sub", 4},
      {"lib.fr8.", 4},
  };
  for (const Case &c : cases) {
    resetBlock();
    clear("ok");
    set("ref", c.ref.c_str());
    EXPECT_EQ(runLines("10 gosub %ref"), c.error == 0 ? BAS_ST_END : BAS_ST_ERROR) << c.ref;
    EXPECT_EQ(pb.basicErr, c.error) << c.ref;
    EXPECT_EQ(var("ok"), c.error == 0 ? "+1" : "(none)") << c.ref;
  }
}

TEST_F(Flow, AssignmentsReachEveryTargetForm) {
  TLV_ADM *buf = tlv_openUsr("buf", 0, 512);
  ASSERT_NE(buf, nullptr);
  set("i", "2");
  set("r", "target");
  struct Case {
    const char *source;
    TLV_ADM *buffer;  // null: the environment
    const char *name, *value;
    uint16_t type;
  } cases[] = {
      {"t = \"abc\"", env.sect, "t", "abc", TLV_TEXT},
      {"let t = 1 + 2", env.sect, "t", "+3", TLV_NUMBER},
      {"buf.item = \"in buf\"", buf, "item", "in buf", TLV_TEXT},
      {"buf.item = 10 / 4", buf, "item", "+2.5", TLV_NUMBER},
      {"a[i] = \"second\"", env.sect, "a[2]", "second", TLV_TEXT},
      {"a[i + 1] = 3 * 3", env.sect, "a[3]", "+9", TLV_NUMBER},
      {"#l = \"local\"", env.local, "#l", "local", TLV_TEXT},
      {"#l = 2 * 2", env.local, "#l", "+4", TLV_NUMBER},
      {"##p = \"param\"", stk_veq_paramId(nullptr), "p", "param", TLV_TEXT},
      {"##p = 1 / 8", stk_veq_paramId(nullptr), "p", "+0.125", TLV_NUMBER},
      {"!c = \"in curr\"", env.curr, "!c", "in curr", TLV_TEXT},
      {"!c = 7 - 8", env.curr, "!c", "-1", TLV_NUMBER},
      {"%r = \"through r\"", env.sect, "target", "through r", TLV_TEXT},
      {"%r = 5 + 5", env.sect, "target", "+10", TLV_NUMBER},
      {"$BASTEST = \"env\"", nullptr, "BASTEST", "env", 0},
  };
  for (const Case &c : cases) {
    resetBlock();
    const std::string src = std::string("10 ") + c.source;
    ASSERT_EQ(runLines(src.c_str()), BAS_ST_END) << c.source;
    if (c.buffer == nullptr) {
      const char *v = com_genv(c.name);
      EXPECT_STREQ(v != nullptr ? v : "(none)", c.value) << c.source;
      continue;
    }
    EXPECT_EQ(item(c.buffer, c.name), c.value) << c.source;
    EXPECT_EQ(itemType(c.buffer, c.name), c.type) << c.source;
  }
  // The compiler takes only texts for '$' names; a numeric assignment made
  // by hand stores the number's text.
  resetBlock();
  ASSERT_EQ(run(line(10, {stmt(2, cat({{40}, text("+42"), {1, 37}, text("$BASTEST")}))})), BAS_ST_END);
  EXPECT_STREQ(com_genv("BASTEST"), "+42");
  tlv_close(buf);
}

}  // namespace
