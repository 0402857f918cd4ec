// Graph-program functions in the process, without a server: declaration
// nodes that are refused, subroutine functions whose parameters, code in a
// buffer item and failures are checked where the program cannot see them
// (the parameter buffer and the aliases after the call), the mapping of the
// outcomes, and the reply buffers of a server call (upd_buffers) into plain
// and field buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_run.h"
#include "veq/bas_func.h"
#include "veq/bas_graph.h"
#include "veq/bas_srv.h"
#include "veq/bas_var.h"
#include "veq/bind_tlv.h"
#include "veq/bpa.h"
#include "veq/stk_except.h"

namespace bas_gu_test {

using namespace bastest;

Bytes graph(const std::string &text) {
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  EXPECT_EQ(bpa_graph(ctx, text.c_str(), &out, &len, 0, 0), 0) << text;
  Bytes b(out, out + len);
  bpa_free(out);
  bpa_close(ctx);
  return b;
}

std::string basic(const std::string &code) { return "<4>\n<0>\n<100 b>\n" + code + "\n</0>\n</4>\n"; }

// A declaration node: name, kind, target and parameter entries (each the
// inner records of one entry).
std::string decl(const std::string &name, const std::string &kind, const std::string &target,
                 const std::vector<std::string> &params = {}, const std::string &result = "") {
  std::string d = "<7>\n<0>\n<201>" + name + "\n<202>" + target + "\n<209>" + kind + "\n";
  if (!result.empty()) d += "<204>" + result + "\n";
  if (!params.empty()) {
    d += "<208>\n";
    for (const std::string &p : params) d += "<1>\n" + p + "</1>\n";
    d += "</208>\n";
  }
  return d + "</0>\n</7>\n";
}

std::string param(const std::string &type, const std::string &dir, const std::string &name) {
  std::string p;
  if (!type.empty()) p += "<302>" + type + "\n";
  if (!dir.empty()) p += "<304>" + dir + "\n";
  if (!name.empty()) p += "<307>" + name + "\n";
  return p;
}

class Gu : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    object("gdir", "subs",
           "[copy]\n"
           "dial.a = ##a\n"
           "dial.b = ##b\n"
           "dial.fix = ##fix\n"
           "dial.alias = alias1.k\n"
           "##o = \"back\"\n"
           "return \"result\"\n"
           "[fails]\n"
           "A = 1 / 0\n"
           "[handler]\n"
           "dial.seen = name & \" \" & exceptno & \" \" & category\n"
           "resume next\n");
  }
  int runGraph(const std::string &nodes) { return run(graph("<1024 A>\n" + nodes + "</1024>\n")); }
  // The exception routine records what it sees in dial.seen.
  void handler() {
    TLV_ADM *c = com_gbid("curr", 0, nullptr);
    tlv_witem(c, TLV_TEXT, "EXCEPTSUB", 0, "gdir.subs.handler");
    tlv_witem(c, TLV_TEXT, "EXCEPTMASK", 0, "nusk=FFFF,ups=FFFF,veqdata=FFFF,veqsys=FFFF");
    tlv_witem(env.dial, TLV_TEXT, "seen", 0, "none");
  }
  std::string dial(const char *name) { return item(env.dial, name); }
  // Plain names of the graph's code are items of the default buffer.
  std::string deflt(const char *name) { return item(env.sect, name); }
  std::string curr(const char *name) { return item(com_gbid("curr", 0, nullptr), name); }
};

TEST_F(Gu, RefusedDeclarationNodesEndTheGraph) {
  // Words other than the listed ones and a fixed value without its two
  // quotation marks make a bad node; nothing is guessed.
  const std::vector<std::string> bad = {
      decl("f", "nusk", "gdir.subs.copy", {param("integer", "in", "a")}),
      decl("f", "nusk", "gdir.subs.copy", {param("string", "both", "a")}),
      decl("f", "nusk", "gdir.subs.copy", {param("string", "in", "a=plain")}),
      decl("f", "nusk", "gdir.subs.copy", {param("string", "in", "a=\"open")}),
      "<7>\n<0>\n<201>f\n<209>nusk\n</0>\n</7>\n",  // no target
      "<7>\n<0>\n<202>t\n<209>ups\n</0>\n</7>\n",   // no name
  };
  for (const std::string &d : bad) {
    resetBlock();
    EXPECT_EQ(runGraph(d + basic("x = 1")), BAS_ST_ERROR) << d;
  }
}

TEST_F(Gu, SubroutineFunctionParametersAndResult) {
    TLV_ADM *src = tlv_openUsr("src", 0, 256);
  tlv_witem(src, TLV_TEXT, "k", 0, "aliased");
  const std::string d = decl("copy", "nusk", "gdir.subs.copy",
                             {param("USTRING", "In", "a"), param("num", "", "b"), param("", "", "fix=\"x\"y\""),
                              param("buffer", "", "alias1"), param("string", "OUT", "o")});
  ASSERT_EQ(runGraph(d + basic("r = copy(\"-12\", 7, \"src\", got)\nrc = !retc")), BAS_ST_END);
  EXPECT_EQ(dial("a"), "12");           // ustring drops the sign
  EXPECT_EQ(dial("b"), "+7");           // num is written in number form
  EXPECT_EQ(dial("fix"), "x\"y");       // up to the last quotation mark
  EXPECT_EQ(dial("alias"), "aliased");  // the buffer under the parameter's name
  EXPECT_EQ(deflt("got"), "back");       // the out parameter
  EXPECT_EQ(deflt("r"), "result");
  EXPECT_EQ(deflt("rc"), "+0");
  // The parameter buffer and the alias are gone.
  EXPECT_EQ(com_gbid("##ParamL0001", 0, nullptr), nullptr);
  EXPECT_EQ(com_gbid("##ParamL0002", 0, nullptr), nullptr);
  EXPECT_EQ(com_gbid("alias1", 0, nullptr), nullptr);
  tlv_close(src);
}

TEST_F(Gu, OutcomesOfFailingCalls) {
  TLV_ADM *src = tlv_openUsr("src", 0, 256);
  TLV_ADM *code = tlv_openUsr("code", 0, 256);
  tlv_witem(code, TLV_TEXT, "junk", 0, "\x04\x00\x64\x00\xFF\xFF\xFF");
  const std::string decls =
      decl("one", "nusk", "gdir.subs.copy", {param("string", "in", "a"), param("", "", "fix=\"v\"")}) +
      decl("buf", "nusk", "gdir.subs.copy", {param("buffer", "", "src")}) +
      decl("nobuf", "nusk", "gdir.subs.copy", {param("buffer", "", "alias1")}) +
      decl("fails", "nusk", "gdir.subs.fails") + decl("junk", "nuskField", "code.junk") +
      decl("gone", "nuskField", "code.gone") + decl("nocode", "nuskField", "nobuffer.x");
  struct Case {
    const char *call;
    const char *retc;
    const char *exception;  // name and number of the exception raised
  };
  const Case cases[] = {
      {"call one(\"a\", \"b\")", "-5", "nusk 1003"},  // the fixed value takes no argument
      {"call one()", "-5", "nusk 1003"},
      {"call buf(\"src\")", "-8", "veqdata 1503"},     // a buffer of the parameter's name exists
      {"call nobuf(\"missing\")", "-8", "veqdata 1502"},
      {"call fails()", "-7", "nusk -7"},
      {"call junk()", "-7", "nusk -7"},               // no valid byte code
      {"call gone()", "-8", "veqdata 1500"},
      {"call nocode()", "-8", "veqdata 1502"},
      {"call undeclared(1)", "-3", "nusk 1002"},
  };
  for (const Case &c : cases) {
    resetBlock();
    handler();
    EXPECT_EQ(runGraph(decls + basic(std::string(c.call) + "\nrc = !retc")), BAS_ST_END) << c.call;
    EXPECT_EQ(deflt("rc"), c.retc) << c.call;
    EXPECT_EQ(dial("seen"), std::string(c.exception) + " fatal") << c.call;
    EXPECT_EQ(com_gbid("##ParamL0001", 0, nullptr), nullptr) << c.call;
    EXPECT_EQ(com_gbid("##ParamL0002", 0, nullptr), nullptr) << c.call;
    EXPECT_EQ(com_gbid("alias1", 0, nullptr), nullptr) << c.call;
  }
  tlv_close(code);
  tlv_close(src);
}

TEST_F(Gu, CodeInABufferItemRuns) {
  const Bytes sub = routine("dial.ran = ##p & \"!\"\n##o = \"out\"");
  TLV_ADM *code = tlv_openUsr("code", 0, 1024);
  tlv_witem(code, BAS_IT_OCTETS, "run", static_cast<int32_t>(sub.size()), sub.data());
  const std::string d = decl("fld", "nuskField", "code.run", {param("string", "in", "p"), param("", "out", "o")});
  ASSERT_EQ(runGraph(d + basic("call fld(\"hi\", x)\nrc = !retc")), BAS_ST_END);
  EXPECT_EQ(dial("ran"), "hi!");
  EXPECT_EQ(deflt("x"), "out");
  EXPECT_EQ(deflt("rc"), "+0");
  tlv_close(code);
}

// upd_buffers on a reply built by hand.
std::vector<std::string> g_hookCalls;
int recordingHook(const char *index, TLV_ADM *buffer, const char *item, const char *value) {
  std::string items;
  if (buffer != nullptr)
    for (TLV_ITEMREF *r = tlv_sstart(buffer); r != nullptr; r = tlv_snext(buffer))
      items += std::string(tlv_dataFid(r->item)) + "=" + reinterpret_cast<const char *>(r->value) + ";";
  g_hookCalls.push_back(std::string(index ? index : "-") + "|" + items + "|" + (item ? item : "-") + "|" +
                        (value ? value : "-"));
  return 0;
}

TEST_F(Gu, ReplyBuffersReachPlainAndFieldBuffers) {
  TLV_ADM *reply = tlv_openUsr("reply", 0, 1024);
  for (const char *name : {"plain", "fields", "fresh"}) {
    TLV_ADM *l = tlv_low(reply, TLV_NAMEDCONS, name, nullptr);
    ASSERT_NE(l, nullptr);
    tlv_witem(l, TLV_TEXT, "k", 0, name);
    tlv_lcl(l);
  }
  TLV_ADM *plain = tlv_openUsr("plain", 0, 256);
  tlv_witem(plain, TLV_TEXT, "k", 0, "old");
  tlv_witem(plain, TLV_TEXT, "other", 0, "kept");
  TLV_ADM *fields = tlv_openUsr("fields", 0, 256);
  tlv_admSetBufType(fields, 0x0100 | 0x0010);
  BAS_STATE st = env.state;
  st.hook[1] = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(recordingHook));
  g_hookCalls.clear();
  ASSERT_EQ(upd_buffers(&st, reply), 0);
  EXPECT_EQ(item(plain, "k"), "plain");
  EXPECT_EQ(item(plain, "other"), "kept");
  EXPECT_EQ(item(fields, "k"), "(none)");  // the hook has it
  EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"fields|k=fields;|-|fields"}));
  TLV_ADM *fresh = com_gbid("fresh", 0, nullptr);
  ASSERT_NE(fresh, nullptr);  // made for the reply
  EXPECT_EQ(item(fresh, "k"), "fresh");
  for (TLV_ADM *h : {reply, plain, fields, fresh}) tlv_close(h);
}

TEST_F(Gu, ServerStatementsWithoutTheirClientBlock) {
  // The request record cannot be made: "!retc" -4, "veqsys" 1100 fatal.
  bas_ups_testNoBlock(1);
  resetBlock();
  handler();
  EXPECT_EQ(runLines("10 call ups(\"echosrv\", \"echo\")\n20 a = !retc\n30 b = !basrc\n"), BAS_ST_END);
  bas_ups_testNoBlock(0);
  EXPECT_EQ(deflt("a"), "-4");
  EXPECT_EQ(deflt("b"), "+4");
  EXPECT_EQ(dial("seen"), "veqsys 1100 fatal");
  // ups_op the same: "!basrc" -4 and "veqsys" 1100 fatal.
  bas_ups_testNoBlock(1);
  resetBlock();
  handler();
  EXPECT_EQ(runLines("10 ups_op test, \"echosrv\"\n20 b = !basrc\n"), BAS_ST_END);
  bas_ups_testNoBlock(0);
  EXPECT_EQ(deflt("b"), "-4");
  EXPECT_EQ(dial("seen"), "veqsys 1100 fatal");
}

}  // namespace bas_gu_test
