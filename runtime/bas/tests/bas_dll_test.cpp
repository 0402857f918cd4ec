// Declared functions of the call builder's test library called from
// VEQ-Basic graph programs, against direct C calls of the same functions:
// every simple kind by value and by reference, in, out and in-out; texts;
// structures by value and by reference filled from buffer items; the
// failures of a call and of a declaration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "bas_run.h"
#include "dco_testlib.h"
#include "veq/bas_graph.h"
#include "veq/bpa.h"
#include "veq/ddc_dde.h"
#include "veq/dds.h"
#include "veq/pm.h"
#include "veq/tlv_levl.h"
#include "veq/stk_except.h"

namespace {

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

struct Param {
  const char *type, *access, *direction, *length = nullptr;
};

// A function-declaration node of the test library.
std::string decl(const std::string &name, const std::string &entry, const char *ret, const char *retAccess,
                 const std::vector<Param> &params, const std::string &dll = DCOTEST_LIB) {
  std::string s = "<7>\n<0>\n<201>" + name + "\n<203>" + dll + "\n<202>" + entry + "\n<207>cdecl\n";
  if (ret != nullptr) {
    s += std::string("<204>\n<401>") + ret + "\n";
    if (retAccess != nullptr) s += std::string("<400>") + retAccess + "\n";
    s += "</204>\n";
  }
  s += "<208>\n";
  for (const Param &p : params) {
    s += std::string("<1>\n<302>") + p.type + "\n<304>" + p.direction + "\n";
    if (p.access != nullptr) s += std::string("<301>") + p.access + "\n";
    if (p.length != nullptr) s += std::string("<303>") + p.length + "\n";
    s += "</1>\n";
  }
  return s + "</208>\n</0>\n</7>\n";
}

struct Member {
  const char *type, *access, *item = nullptr, *length = nullptr, *nested = nullptr, *buffer = nullptr;
};

std::string structDecl(const std::string &name, const std::vector<Member> &members) {
  std::string s = "<8>\n<0>\n<201>" + name + "\n<203>\n";
  for (const Member &m : members) {
    s += std::string("<1>\n<302>") + m.type + "\n<301>" + m.access + "\n";
    if (m.item != nullptr) s += std::string("<304>") + m.item + "\n";
    if (m.length != nullptr) s += std::string("<303>") + m.length + "\n";
    if (m.nested != nullptr) s += std::string("<305>") + m.nested + "\n";
    if (m.buffer != nullptr) s += std::string("<306>") + m.buffer + "\n";
    s += "</1>\n";
  }
  return s + "</203>\n</0>\n</8>\n";
}

std::string basic(const std::string &code) { return "<4>\n<0>\n<100 b>\n" + code + "\n</0>\n</4>\n"; }

// The text a double (15 significant digits) or float (6) comes back as.
std::string fixed(double v, int digits) {
  int e = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(v))));
  int dec = digits - e - 1;
  if (dec < 0) dec = 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%+.*f", dec, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}
std::string whole(long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+ld", v);
  return buf;
}

class Dll : public Interp {
 protected:
  int runGraph(const std::string &nodes) { return run(graph("<1024 A>\n" + nodes + "</1024>\n")); }
  std::string curr(const char *name) { return item(com_gbid("curr", 0, nullptr), name); }
};

TEST_F(Dll, SimpleKindsByValueAsTheDirectCallGivesThem) {
  struct Case {
    std::string decl, call, expect;
  };
  const Case cases[] = {
      {decl("tc", "t_char", "char", "ByVal", {{"char", "ByVal", "in"}, {"short", "ByVal", "in"}, {"int", "ByVal", "in"}}),
       "tc(\"A\", 2, 3)", std::string(1, t_char('A', 2, 3))},
      {decl("ts", "t_short", "short", "ByVal", {{"short", "ByVal", "in"}, {"char", "ByVal", "in"}, {"double", "ByVal", "in"}}),
       "ts(5, \"a\", 2.5)", whole(t_short(5, 'a', 2.5))},
      {decl("tl", "t_long", "long", "ByVal", {{"long", "ByVal", "in"}, {"char", "ByVal", "in"}, {"float", "ByVal", "in"}}),
       "tl(-7, \"b\", 1.25)", whole(t_long(-7, 'b', 1.25f))},
      {decl("tf", "t_float", "float", "ByVal", {{"float", "ByVal", "in"}, {"double", "ByVal", "in"}, {"char", "ByVal", "in"}}),
       "tf(1.25, 0, \"\")", "+2.5"},
      {decl("td", "t_cds", "double", "ByVal", {{"char", "ByVal", "in"}, {"double", "ByVal", "in"}, {"short", "ByVal", "in"}}),
       "td(\"\", 100, 0)", "+100"},
      {decl("td2", "t_cds", "double", "ByVal", {{"char", "ByVal", "in"}, {"double", "ByVal", "in"}, {"short", "ByVal", "in"}}),
       "td2(\"0\", 0.1, -3)", fixed(t_cds('0', 0.1, -3), 15)},
      {decl("ti", "t_int", "int", "ByVal",
            {{"int", "ByVal", "in"}, {"int", "ByVal", "in"}, {"int", "ByVal", "in"}, {"int", "ByVal", "in"},
             {"int", "ByVal", "in"}, {"int", "ByVal", "in"}, {"int", "ByVal", "in"}, {"int", "ByVal", "in"}}),
       "ti(1, 2, 3, 4, 5, 6, 7, -8)", whole(t_int(1, 2, 3, 4, 5, 6, 7, -8))},
      {decl("tn", "t_none", nullptr, nullptr, {}), "tn()", ""},
  };
  for (const Case &c : cases) {
    clear("r");
    EXPECT_EQ(runGraph(c.decl + basic("r = " + c.call + "\nrc = !retc")), BAS_ST_END) << c.call;
    EXPECT_EQ(var("r"), c.expect) << c.call;
    EXPECT_EQ(var("rc"), "+0") << c.call;
  }
}

TEST_F(Dll, ByReferenceInOutAndInOut) {
  const std::string d = decl("tout", "t_out", nullptr, nullptr,
                             {{"int", "ByRef", "inout"}, {"double", "ByRef", "inout"}, {"short", "ByRef", "inout"},
                              {"char", "ByRef", "inout"}, {"int", "ByVal", "in"}});
  int32_t n = 5;
  double x = 3;
  short s = 10;
  char ch = 'a';
  t_out(&n, &x, &s, &ch, 2);
  set("n", "5");
  set("x", "3");
  set("s", "10");
  set("c", "a");
  EXPECT_EQ(runGraph(d + basic("call tout(n, x, s, c, 2)")), BAS_ST_END);
  EXPECT_EQ(var("n"), whole(n));
  EXPECT_EQ(var("x"), fixed(x, 15));
  EXPECT_EQ(var("s"), whole(s));
  EXPECT_EQ(var("c"), std::string(1, ch));
  // An int out parameter: nothing goes in (0 * 3 + 5), +5 comes back; a
  // constant argument is passed but not written.
  const std::string o = decl("tout2", "t_out", nullptr, nullptr,
                             {{"int", "ByRef", "out"}, {"double", "ByRef", "inout"}, {"short", "ByRef", "inout"},
                              {"char", "ByRef", "out"}, {"int", "ByVal", "in"}});
  set("n", "100");
  EXPECT_EQ(runGraph(o + basic("call tout2(n, 1, 1, \"z\", 5)")), BAS_ST_END);
  EXPECT_EQ(var("n"), "+5");
}

TEST_F(Dll, Texts) {
  const std::string d = decl("up", "t_upper", nullptr, nullptr, {{"string", "ByRef", "inout", "10"}}) +
                        decl("len", "t_strlen", "int", "ByVal", {{"string", "ByRef", "in", "-"}}) +
                        decl("len10", "t_strlen", "int", "ByVal", {{"string", "ByRef", "inout", "10"}});
  set("t", "abcdefghijklmno");  // 15 characters: the first 10 pass
  EXPECT_EQ(runGraph(d + basic("call up(t)\na = len(\"hello\")\nb = len10(\"abcdefghijklmno\")\nu = len(unknown.x)")),
            BAS_ST_END);
  EXPECT_EQ(var("t"), "ABCDEFGHIJ");
  EXPECT_EQ(var("a"), "+5");
  EXPECT_EQ(var("b"), "+10");
  EXPECT_EQ(var("u"), "+0");  // an unresolved field passes ""
}

TEST_F(Dll, StructuresFilledFromBufferItems) {
  // Structure parameters take the declaration the call's structure operand
  // names.
  const std::string structs =
      structDecl("point", {{"int", "ByVal", "x"}, {"int", "ByVal", "y"}}) +
      structDecl("inner", {{"short", "ByVal", "b"}, {"double", "ByVal", "c"}}) +
      structDecl("nest", {{"char", "ByVal", "a"}, {"struct", "ByVal", nullptr, nullptr, "inner", "nin"},
                          {"int", "ByVal", "d"}}) +
      structDecl("pair", {{"struct", "ByVal", nullptr, nullptr, "point", "p2"}, {"int", "ByVal", "k"}});
  const std::string funcs =
      decl("ptsum", "t_pt_sum", "int", "ByVal", {{"struct", "ByVal", "in"}, {"struct", "ByVal", "in"}}) +
      decl("nestsum", "t_nest4_sum", "double", "ByVal", {{"struct", "ByVal", "in"}}) +
      decl("nestscale", "t_nest4_scale", nullptr, nullptr, {{"struct", "ByRef", "inout"}, {"int", "ByVal", "in"}}) +
      decl("pairsum", "t_pair_sum", "int", "ByVal", {{"struct", "ByVal", "in"}});
  TLV_ADM *p1 = tlv_openUsr("p1", 0, 256), *p2 = tlv_openUsr("p2", 0, 256), *nb = tlv_openUsr("nb", 0, 256),
          *nin = tlv_openUsr("nin", 0, 256);
  ASSERT_TRUE(p1 != nullptr && p2 != nullptr && nb != nullptr && nin != nullptr);
  tlv_witem(p1, TLV_TEXT, "x", 0, "1");
  tlv_witem(p1, TLV_TEXT, "y", 0, "2");
  tlv_witem(p1, TLV_TEXT, "k", 0, "5");
  tlv_witem(p2, TLV_TEXT, "x", 0, "3");
  tlv_witem(p2, TLV_TEXT, "y", 0, "-4");
  tlv_witem(nb, TLV_TEXT, "a", 0, "A");
  tlv_witem(nb, TLV_TEXT, "d", 0, "7");
  tlv_witem(nin, TLV_TEXT, "b", 0, "3");
  tlv_witem(nin, TLV_TEXT, "c", 0, "0.25");
  t_nest4 n{};
  n.a = 'A';
  n.in.b = 3;
  n.in.c = 0.25;
  n.d = 7;
  EXPECT_EQ(runGraph(structs + funcs +
                     basic("s = ptsum(struct(point, buf_ref(p1)), struct(point, buf_ref(p2)))\n"
                           "t = nestsum(struct(nest, buf_ref(nb)))\ntrc = !retc\n"
                           "w = pairsum(struct(pair, buf_ref(p1)))\n"
                           "call nestscale(struct(nest, buf_ref(nb)), 2)\n"
                           "u = ptsum(struct(nothing, buf_ref(p1)), struct(point, buf_ref(p2)))\nurc = !retc")),
            BAS_ST_END);
  EXPECT_EQ(var("s"), whole(t_pt_sum({1, 2}, {3, -4})));
  // A structure whose packed layout the platform cannot pass by value (a
  // double in a structure aligned to 4): the call builder refuses it, the
  // call gives state 4.
  EXPECT_EQ(var("t"), "");
  EXPECT_EQ(var("trc"), "-6");
  tlv_witem(p1, TLV_TEXT, "k", 0, "5");
  EXPECT_EQ(var("w"), whole(t_pair_sum({{3, -4}, 5})));
  // By reference: the image comes back into the buffers' items, the nested
  // structure's into its own buffer.
  t_nest4_scale(&n, 2);
  EXPECT_EQ(item(nb, "a"), std::string(1, n.a));
  EXPECT_EQ(item(nin, "b"), whole(n.in.b));
  EXPECT_EQ(item(nin, "c"), fixed(n.in.c, 15));
  EXPECT_EQ(item(nb, "d"), whole(n.d));
  EXPECT_EQ(var("urc"), "-3");  // an undeclared structure: state 2
  for (TLV_ADM *h : {p1, p2, nb, nin}) tlv_close(h);
}

TEST_F(Dll, FailuresOfTheCall) {
  struct Case {
    std::string decl, code;
    const char *retc;
    const char *name;
    const char *number;
  };
  const Case cases[] = {
      {decl("two", "t_strlen", "int", "ByVal", {{"int", "ByVal", "in"}, {"int", "ByVal", "in"}}), "call two(1)", "-5",
       "dll", "1003"},
      {decl("nodll", "t_none", nullptr, nullptr, {}, "libveq_no_such_library.so.9"), "call nodll()", "-1", "dll", "2000"},
      {decl("noentry", "t_no_such_entry", nullptr, nullptr, {}), "call noentry()", "-2", "dll", "2001"},
      {decl("divs", "div", "struct", "ByVal", {{"int", "ByVal", "in"}, {"int", "ByVal", "in"}}, "libc.so.6"),
       "x = divs(7, 2)", "-6", "veqsys", "4"},
      {"", "call undeclared(1)", "-3", "nusk", "1002"},
  };
  for (const Case &c : cases) {
    TLV_ADM *curr = com_gbid("curr", 0, nullptr);
    // The routine of "curr" shows the exception it was given.
    object("lib", "h", "[h]\ndial.seen = name & \" \" & category & \" \" & exceptno\nresume next\n");
    tlv_witem(curr, TLV_TEXT, "EXCEPTSUB", 0, "lib.h.h");
    tlv_witem(curr, TLV_TEXT, "EXCEPTMASK", 0, "dll=1000,veqsys=1000,nusk=1000");
    tlv_ditem(env.dial, TLV_BYTES, "seen");
    EXPECT_EQ(runGraph(c.decl + basic(c.code + "\nrc = !retc")), BAS_ST_END) << c.code;
    EXPECT_EQ(var("rc"), c.retc) << c.code;
    EXPECT_EQ(item(env.dial, "seen"), std::string(c.name) + " fatal " + c.number) << c.code;
  }
}

TEST_F(Dll, DeclarationDefaultsAndWords) {
  const std::string d =
      // No access: an int by value, a text by reference; a text result
      // without access comes through a pointer. Words in any case.
      decl("chr", "strchr", "String", nullptr, {{"STRING", nullptr, "in", "-"}, {"int", nullptr, "IN"}}, "libc.so.6") +
      decl("lenv", "t_strlen", "int", "BYVAL", {{"string", "byref", "in", "-"}}) +
      // Declared twice: the second declaration is the one called.
      decl("tw", "t_strlen", "int", "ByVal", {{"string", "ByRef", "in", "-"}}) +
      decl("tw", "t_char", "char", "ByVal", {{"char", "ByVal", "in"}, {"short", "ByVal", "in"}, {"int", "ByVal", "in"}}) +
      // A sub-level without a type word is skipped.
      "<7>\n<0>\n<201>none\n<203>" + std::string(DCOTEST_LIB) +
      "\n<202>t_none\n<207>cdecl\n<208>\n<1>\n<301>ByVal\n</1>\n</208>\n</0>\n</7>\n";
  EXPECT_EQ(runGraph(d + basic("a = chr(\"hello\", 108)\nb = lenv(\"four\")\nc = tw(\"A\", 0, 0)\ncall none()\nrc = !retc")),
            BAS_ST_END);
  EXPECT_EQ(var("a"), "llo");
  EXPECT_EQ(var("b"), "+4");
  EXPECT_EQ(var("c"), "A");
  EXPECT_EQ(var("rc"), "+0");
}

TEST_F(Dll, MalformedDeclarationsEndTheGraphWithStateFour) {
  const std::string cases[] = {
      decl("f", "t_none", nullptr, nullptr, {{"string", "ByVal", "in", "-"}}),  // a text by value needs a length
      decl("f", "t_none", nullptr, nullptr, {{"string", "ByRef", "in", "ten"}}),
      decl("f", "t_none", nullptr, nullptr, {{"string", "ByRef", "in"}}),
      decl("f", "t_none", nullptr, nullptr, {{"quad", "ByVal", "in"}}),
      decl("f", "t_none", "quad", "ByVal", {}),
      "<7>\n<0>\n<201>f\n<202>t_none\n<207>cdecl\n</0>\n</7>\n",  // no DLL
      "<7>\n<0>\n<201>f\n<203>x\n<202>t_none\n<207>cdecl\n<208>\n<5>x\n</208>\n</0>\n</7>\n",  // a parameter that is no level
      // Members: an int without its item, a struct without its structure.
      "<8>\n<0>\n<201>S\n<203>\n<1>\n<302>int\n</1>\n</203>\n</0>\n</8>\n",
      "<8>\n<0>\n<201>S\n<203>\n<1>\n<302>struct\n<304>b\n</1>\n</203>\n</0>\n</8>\n",
  };
  for (const std::string &c : cases) EXPECT_EQ(runGraph(c), BAS_ST_ERROR) << c;
}

}  // namespace

namespace bas_dll_poke {

using namespace bastest;

// The layout a structure of the DDE partner has when it is built with
// 4-byte packing.
#pragma pack(push, 4)
struct t_poke4 {
  char a;
  double b;
  short c;
  int d;
  char e;
};
#pragma pack(pop)

class DdePoke : public Interp {
 protected:
  int runGraph(const std::string &nodes) { return run(graph("<1024 A>\n" + nodes + "</1024>\n")); }
};

// A DDE server of this process (topic "PokeApp_T") takes the poke; the
// structure image is what its topic buffer then holds.
TEST_F(DdePoke, StructureImageHasTheFourBytePackedLayout) {
  setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  ASSERT_NE(hab, 0u);
  ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
  TLV_ADM *decl = tlv_openUsr("declmsg", 0, 512);
  TLV_ADM *outer = tlv_loa(decl, 0xD408, nullptr, nullptr);
  TLV_ADM *app = tlv_loa(outer, 0xDC06, "PokeApp", nullptr);
  tlv_witem(app, TLV_TEXT, "dn", 0, "declare");
  tlv_witem(app, TLV_TEXT, "sc", 0, "local");
  tlv_lcl(tlv_loa(app, 0xDC07, "T", nullptr));
  tlv_lcl(app);
  tlv_lcl(outer);
  ASSERT_EQ(dds_topic(decl), 0);
  tlv_close(decl);
  char channel[50] = {};
  ASSERT_EQ(ddc_initiate("PokeApp", "T", channel), 0);

  TLV_ADM *rb = tlv_openUsr("rb", 0, 256);
  ASSERT_NE(rb, nullptr);
  tlv_witem(rb, TLV_TEXT, "a", 0, "Q");
  tlv_witem(rb, TLV_TEXT, "b", 0, "2.5");
  tlv_witem(rb, TLV_TEXT, "c", 0, "-3");
  tlv_witem(rb, TLV_TEXT, "d", 0, "70000");
  tlv_witem(rb, TLV_TEXT, "e", 0, "z");
  EXPECT_EQ(runGraph(structDecl("rec", {{"char", "ByVal", "a"},
                                        {"double", "ByVal", "b"},
                                        {"short", "ByVal", "c"},
                                        {"int", "ByVal", "d"},
                                        {"char", "ByVal", "e"}}) +
                     basic(std::string("dde_op poke, \"") + channel +
                           "\", \"ITEM\", struct(rec, buf_ref(rb))\nprc = !basrc")),
            BAS_ST_END);
  EXPECT_EQ(var("prc"), "+0");
  PM_QMSG m;
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  t_poke4 want;
  std::memset(&want, 0, sizeof want);
  want.a = 'Q';
  want.b = 2.5;
  want.c = -3;
  want.d = 70000;
  want.e = 'z';
  static_assert(sizeof(t_poke4) == 24);
  TLV_ITEMREF *r = tlv_sitem(tlv_gbid("PokeApp_T", 0, 0), TLV_BYTES, "ITEM");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r->value), tlv_length(r->item) - (r->value - reinterpret_cast<uint8_t *>(r->item))),
            std::string(reinterpret_cast<const char *>(&want), sizeof want));
  tlv_close(rb);
  ddc_exit();
  dds_exit();
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
}

}  // namespace bas_dll_poke
