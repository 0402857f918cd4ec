// Graph programs run node by node: loops over lists, collections that are
// not there, subroutine-call nodes, exception nodes (registered routines
// before the routine of "curr", a BASIC node run again on resume retry),
// the nesting bound, malformed graph programs and declaration nodes; the
// declaration scopes; the resume stop statement with its operand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_run.h"
#include "veq/bas_graph.h"
#include "veq/bas_scope.h"
#include "veq/bpa.h"
#include "veq/dci.h"
#include "veq/stk_except.h"

namespace {

using namespace bastest;

// Compiles a graph text into its packet.
Bytes graph(const std::string &text) {
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  const int rc = bpa_graph(ctx, text.c_str(), &out, &len, 0, 0);
  EXPECT_EQ(rc, 0) << text;
  Bytes b(out, out + len);
  bpa_free(out);
  bpa_close(ctx);
  return b;
}

// A node of type t with attribute records (id, leaf text) and children.
std::string node(int t, const std::vector<std::pair<int, std::string>> &attrs, const std::string &children = "") {
  std::string s = "<" + std::to_string(t) + ">\n<0>\n";
  for (const auto &[id, v] : attrs) {
    if (id == 100 || id == 101)
      s += "<" + std::to_string(id) + " b>\n" + v + "\n";
    else
      s += "<" + std::to_string(id) + ">" + v + "\n";
  }
  return s + "</0>\n" + children + "</" + std::to_string(t) + ">\n";
}
std::string basic(const std::string &code) { return node(4, {{100, code}}); }
std::string mainNode(const std::string &children) { return "<1024 A>\n" + children + "</1024>\n"; }

class Graph : public Interp {
 protected:
  int runGraph(const std::string &children) { return run(graph(mainNode(children))); }
};

TEST_F(Graph, ListLoopsWriteTheLoopVariable) {
  struct Case {
    const char *list;
    const char *expect;  // the values seen, joined by '/'
  };
  const Case cases[] = {
      {"a,b,c", "/a/b/c"},
      {"", ""},
      {"x", "/x"},
  };
  for (const Case &c : cases) {
    set("seen", "");
    set("items", c.list);
    EXPECT_EQ(runGraph(node(1, {{101, "v inL items"}}, basic("seen = seen & \"/\" & v"))), BAS_ST_END) << c.list;
    EXPECT_EQ(var("seen"), c.expect) << c.list;
  }
  // A tagged list text: the three fields under v, v[1] and v[2].
  set("seen", "");
  set("items", "<li>a1,a2,a3<li>b1,b2,b3");
  EXPECT_EQ(runGraph(node(1, {{101, "v inL items"}}, basic("seen = seen & v & v[1] & v[2] & \";\""))), BAS_ST_END);
  EXPECT_EQ(var("seen"), "a1a2a3;b1b2b3;");
}

TEST_F(Graph, CollectionLoopsFindNoCollection) {
  EXPECT_EQ(runGraph(node(1, {{101, "v inC coll"}}, basic("reached = 1"))), 1);
  EXPECT_EQ(var("reached"), "(none)");
}

TEST_F(Graph, NodeTypesOfTenAndAboveRunNothing) {
  EXPECT_EQ(runGraph(node(12, {}, basic("a = 1")) + basic("b = 2")), BAS_ST_END);
  EXPECT_EQ(var("a"), "(none)");
  EXPECT_EQ(var("b"), "+2");
}

TEST_F(Graph, MalformedNodesEndWithStateFourAndError2) {
  const std::string cases[] = {
      "<4>\n<7>x\n</4>\n",                   // a BASIC node without record 0
      node(2, {}, basic("a = 1")),           // a condition without its code
      node(1, {}, basic("a = 1")),           // a loop without its condition
      node(5, {}),                           // a subroutine call without reference
      node(7, {{201, "f"}, {203, "libc.so.6"}}),  // a declaration without entry and convention
      node(8, {{202, "S"}}),                 // a structure declaration without its name
  };
  for (const std::string &c : cases) {
    EXPECT_EQ(runGraph(c), BAS_ST_ERROR) << c;
    EXPECT_EQ(pb.basicErr, BAS_E_CODE) << c;
  }
}

TEST_F(Graph, SubroutineCallNodeRunsTheRoutineOfAnObject) {
  object("lib", "obj", "[sub]\ndial.called = \"yes\"\n");
  EXPECT_EQ(runGraph(node(5, {{102, "lib.obj.sub"}})), BAS_ST_END);
  EXPECT_EQ(item(env.dial, "called"), "yes");
}

TEST_F(Graph, SelfCallingGraphRoutineStopsAtTheNestingBound) {
  const Bytes g = graph(mainNode(basic("dial.depth = dial.depth + 1") + node(5, {{102, "lib.rec.main"}})));
  std::vector<uint8_t> obj;
  ASSERT_EQ(bas_mkobj({{"main", g}}, "test", "8", obj), 0);
  writeObject("lib", "rec", obj);
  EXPECT_EQ(call("lib.rec.main"), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_DEPTH);
  EXPECT_EQ(bas_graph_level(), 0);
}

TEST_F(Graph, RegisteredRoutineComesFirstAndDoesNotHandleItsOwnRaise) {
  TLV_ADM *curr = com_gbid("curr", 0, nullptr);
  ASSERT_NE(curr, nullptr);
  object("lib", "obj", "[h]\ndial.who = dial.who & \"+curr\"\nresume next\n");
  tlv_witem(curr, TLV_TEXT, "EXCEPTSUB", 0, "lib.obj.h");
  tlv_witem(curr, TLV_TEXT, "EXCEPTMASK", 0, "x=FFFF");
  // The graph routine raises again while it runs: it is off the stack, so
  // the routine of "curr" takes that one.
  const std::string handler = node(
      9, {{200, "x=100"}},
      basic("dial.who = dial.who & \"graph \" & name\nraise \"x\", error, 2, \"again\"\nresume next"));
  EXPECT_EQ(runGraph(handler + basic("raise \"x\", error, 1, \"first\"\nafter = 1")), BAS_ST_END);
  EXPECT_EQ(item(env.dial, "who"), "graph x+curr");
  EXPECT_EQ(var("after"), "+1");
  // The routine lives as long as the level that registered it.
  EXPECT_EQ(stk_except_topRoutine(nullptr), nullptr);
}

TEST_F(Graph, ResumeRetryRunsTheWholeBasicNodeAgain) {
  const std::string handler = node(9, {{200, "x=FFFF"}},
                                   basic("dial.tries = dial.tries + 1\nif dial.tries < 3 then resume retry\nresume next"));
  tlv_witem(env.dial, TLV_TEXT, "tries", 0, "0");
  EXPECT_EQ(runGraph(handler + basic("runs = runs + 1\nraise \"x\", error, 1, \"c\"\nafter = runs")), BAS_ST_END);
  EXPECT_EQ(var("runs"), "+3");
  EXPECT_EQ(var("after"), "+3");
}

TEST_F(Graph, ExceptionNodeWithReferenceDeclaresTheRoutineOfCurr) {
  EXPECT_EQ(runGraph(node(9, {{200, "dll=1000"}, {201, "lib.obj.h"}})), BAS_ST_END);
  TLV_ADM *curr = com_gbid("curr", 0, nullptr);
  EXPECT_EQ(item(curr, "EXCEPTSUB"), "lib.obj.h");
  EXPECT_EQ(item(curr, "EXCEPTMASK"), "dll=1000");
}

TEST_F(Graph, ResumeStopWithOperandEndsTheFailingProgramWithStopData) {
  // The routine: resume stop with the text operand '%' "halted".
  const Bytes routine = line(10, {stmt(46, cat({{2, '%'}, text("halted")}))});
  std::vector<uint8_t> obj;
  ASSERT_EQ(bas_mkobj({{"h", routine}}, "test", "8", obj), 0);
  writeObject("lib", "stop", obj);
  TLV_ADM *curr = com_gbid("curr", 0, nullptr);
  tlv_witem(curr, TLV_TEXT, "EXCEPTSUB", 0, "lib.stop.h");
  tlv_witem(curr, TLV_TEXT, "EXCEPTMASK", 0, "x=1000");
  EXPECT_EQ(runLines("10 raise \"x\", fatal, 1, \"c\"\n20 after = 1"), BAS_ST_STOPDATA);
  ASSERT_NE(pb.stopData, nullptr);
  EXPECT_STREQ(pb.stopData, "halted");
  EXPECT_EQ(var("after"), "(none)");
}

TEST(Scope, RedeclarationsReplaceAndNamesAreExact) {
  ASSERT_EQ(bas_scope_init(), 1);
  DCI_FUDECL *f = dci_fuDecl_new("F", 0, 3, 1, "libc.so.6", "abs");
  ASSERT_EQ(bas_scope_cFunc(f), 1);
  EXPECT_EQ(bas_scope_getCFunc("F"), f);
  EXPECT_EQ(bas_scope_getCFunc("f"), nullptr);
  int graphDecl = 0;
  ASSERT_EQ(bas_scope_nusk_ups(&graphDecl, "F"), 1);
  EXPECT_EQ(bas_scope_getCFunc("F"), nullptr);
  EXPECT_EQ(bas_scope_get_nusk_ups("F"), &graphDecl);
  DCI_STDECL *s1 = dci_stDecl_new("S", nullptr), *s2 = dci_stDecl_new("S", nullptr);
  ASSERT_EQ(bas_scope_cStruct(s1), 1);
  ASSERT_EQ(bas_scope_cStruct(s2), 1);
  EXPECT_EQ(bas_scope_getCStruct("S"), s2);
  bas_scope_kill();
  EXPECT_EQ(bas_scope_getCStruct("S"), nullptr);
}

}  // namespace
