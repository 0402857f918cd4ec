// Data statements: buf_op on buffers, files and customizing objects, the
// tagged texts, var_op, attr and color through the data-field operator,
// field_op through hook 8, and buf_op's hooks 3 and 12.
#include <fstream>
#include <string>
#include <vector>

#include "bas_run.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"
#include "veq/bind_tlv.h"
#include "veq/stk_except.h"

namespace bas_data_test {

namespace fs = std::filesystem;
using bastest::Bytes;
using bastest::hook;
using bastest::line;
using bastest::stmt;

class Data : public bastest::Interp {
 protected:
  void SetUp() override {
    bastest::Interp::SetUp();
    work = base / "work";
    fs::create_directories(work);
  }
  void TearDown() override {
    bas_proc(3, nullptr);
    bas_proc(8, nullptr);
    bas_proc(12, nullptr);
    bastest::Interp::TearDown();
  }
  // Runs numbered lines; the end state.
  int prog(const std::string &source) {
    runLines(source.c_str());
    return pb.state;
  }
  std::string basrc() { return item(env.curr, "!basrc"); }
  std::string path(const char *name) { return (work / name).string(); }
  void writeFile(const char *name, const std::string &bytes) {
    std::ofstream(work / name, std::ios::binary) << bytes;
  }
  TLV_ADM *buffer(const char *name) { return tlv_gbid(name, 0, 0); }

  fs::path work;
};

TEST_F(Data, CreateRoundsTheSizeDownToPagesOfAtLeast512) {
  prog("10 buf_op create, common, buf_ref(b1), 300\n"
       "20 buf_op create, common, buf_ref(b2), 1000\n"
       "30 buf_op create, common, buf_ref(b3)\n"
       "40 buf_op create, common, buf_ref(b3), 4096\n");
  ASSERT_NE(buffer("b1"), nullptr);
  EXPECT_EQ(tlv_admBufSize(buffer("b1")), 512u);
  EXPECT_EQ(tlv_admBufSize(buffer("b2")), 768u);
  EXPECT_EQ(tlv_admBufSize(buffer("b3")), 512u);
  EXPECT_EQ(basrc(), "+3");  // the name exists already
}

TEST_F(Data, StatOperationsLeaveTheReturnCodeAlone) {
  for (uint8_t code : {9, 14}) {
    tlv_witem(env.curr, BAS_IT_NUMBER, "!basrc", 0, "+42");
    EXPECT_EQ(run(line(10, {stmt(13, {code, 39, 'f', 0, 1})})), BAS_ST_END);
    EXPECT_EQ(basrc(), "+42") << int(code);
  }
}

TEST_F(Data, NotImplementedSubOperationsStopWithError7) {
  EXPECT_EQ(prog("10 buf_op create, common, buf_ref(b)\n20 buf_op wwrite_noopt, obj, buf_ref(b)\n"), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_NOTIMPL);
  EXPECT_EQ(run(line(10, {stmt(44, {9, 62, 'v', 0, 1})})), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_NOTIMPL);
}

TEST_F(Data, MalformedStatementsEndWithError2) {
  for (const Bytes &s : {stmt(13), stmt(44), stmt(34), stmt(43), stmt(16, {1})}) {
    resetBlock();
    EXPECT_EQ(run(line(10, {s})), BAS_ST_ERROR) << int(s[0]);
    EXPECT_EQ(pb.basicErr, BAS_E_CODE) << int(s[0]);
  }
}

TEST_F(Data, TaggedTextBothWays) {
  prog("10 buf_op create, common, buf_ref(s)\n"
       "20 s.A = \"x\"\n"
       "30 s.B = \"a<b\"\n"
       "40 buf_op buf2ascii, buf_ref(s), T\n"
       "50 buf_op create, common, buf_ref(r)\n"
       "60 buf_op ascii2buf, buf_ref(r), T\n"
       "70 buf_op ascii2buf, buf_ref(r), \"<N>[{a[{b}]c}]\"\n");
  EXPECT_EQ(var("T"), "<A>x<B>[{a<b}]");
  EXPECT_EQ(item(buffer("r"), "A"), "x");
  EXPECT_EQ(item(buffer("r"), "B"), "a<b");
  EXPECT_EQ(item(buffer("r"), "N"), "a[{b}]c");
  EXPECT_EQ(basrc(), "+0");
}

TEST_F(Data, TaggedTextEdges) {
  struct Case {
    const char *text;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"<A>1<B", {{"A", "1"}}},                   // '<' without '>' ends the walk
      {"<A>[{open<", {{"A", "open<"}}},          // unbalanced: the value runs to the end
      {"<A>[{x[{y}]", {{"A", "x[{y}]"}}},
      {"<A>line\r\n<B>two\n", {{"A", "line"}, {"B", "two"}}},
      {"<A>[{v\n}]<B>w", {{"A", "v"}, {"B", "w"}}},
      {"no tags at all", {}},
      {"<>", {{"", ""}}},
  };
  for (const Case &c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    bas_walkTagged(c.text, std::strlen(c.text),
                   [&](const std::string &n, const std::string &v) { got.emplace_back(n, v); });
    EXPECT_EQ(got, c.entries) << c.text;
  }
  set("T", "<A>kept<B");
  prog("10 buf_op create, common, buf_ref(r)\n20 buf_op ascii2buf, buf_ref(r), T\n");
  EXPECT_EQ(item(buffer("r"), "A"), "kept");
  EXPECT_EQ(basrc(), "+0");
}

TEST_F(Data, TaggedTextTooLongStoresNothing) {
  TLV_ADM *b = tlv_openUsr("big", 0, 1024);
  const std::string value(25000, 'v');
  tlv_witem(b, TLV_TEXT, "a", 0, value.c_str());
  tlv_witem(b, TLV_TEXT, "b", 0, value.c_str());
  tlv_witem(b, TLV_TEXT, "c", 0, std::string(9990, 'v').c_str());  // 59,999 in all
  set("T", "old");
  prog("10 buf_op buf2ascii, buf_ref(big), T\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(var("T").size(), 59999u);
  tlv_witem(b, TLV_TEXT, "c", 0, std::string(9991, 'v').c_str());  // one more
  set("T", "old");
  prog("10 buf_op buf2ascii, buf_ref(big), T\n");
  EXPECT_EQ(basrc(), "-5");
  EXPECT_TRUE(var("T") == "old");
}

TEST_F(Data, TaggedTextThatOverflowsTheBufferRaisesAndPublishes5) {
  TLV_ADM *b = tlv_openUsr("full", 0, 1024);
  tlv_witem(b, TLV_TEXT, "filler", 0, std::string(40000, 'f').c_str());
  set("T", ("<a>" + std::string(30000, 'x')).c_str());
  EXPECT_EQ(prog("10 buf_op ascii2buf, buf_ref(full), T\n20 R = !basrc\n"), BAS_ST_END);
  EXPECT_EQ(var("R"), "+5");
  EXPECT_TRUE(item(b, "a") == "(none)");
}

TEST_F(Data, ItemListsIndexAndUnindex) {
  prog("10 buf_op create, common, buf_ref(b)\n"
       "20 b.A1 = \"1\"\n30 b.B1 = \"2\"\n40 b.A2 = \"3\"\n"
       "50 buf_op fidlist, buf_ref(b), \"A*\", L\n"
       "60 buf_op fidveqlist, buf_ref(b), \"A*\", V\n"
       "70 buf_op create, common, buf_ref(t)\n"
       "80 buf_op index, buf_ref(t), buf_ref(b), 3, \"B1\"\n"
       "90 buf_op create, common, buf_ref(u)\n"
       "100 t.B1[4] = \"four\"\n"
       "110 buf_op unindex, buf_ref(u), buf_ref(t), 3\n");
  EXPECT_EQ(var("L"), "A1,A2");
  EXPECT_EQ(var("V"), "<li>A1<li>A2");
  EXPECT_EQ(item(buffer("t"), "B1[3]"), "2");
  EXPECT_EQ(item(buffer("u"), "B1"), "2");
  EXPECT_EQ(item(buffer("u"), "B1[4]"), "(none)");
}

TEST_F(Data, BufferFileRoundTripAndDamagedFiles) {
  const std::string f = path("saved.buf");
  prog("10 buf_op create, common, buf_ref(b)\n20 b.name = \"Smith\"\n30 b.n = 40 + 2\n"
       "40 buf_op fwrite, \"" + f + "\", buf_ref(b)\n"
       "50 buf_op create, common, buf_ref(c)\n"
       "60 buf_op fread, \"" + f + "\", buf_ref(c)\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(item(buffer("c"), "name"), "Smith");
  EXPECT_EQ(itemType(buffer("c"), "n"), BAS_IT_NUMBER);
  std::ifstream in(f, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(uint8_t(bytes[0]), 0xB4);
  EXPECT_EQ(uint8_t(bytes[1]), 0x56);
  EXPECT_EQ(size_t(uint8_t(bytes[2]) << 8 | uint8_t(bytes[3])), bytes.size());

  struct Case {
    std::string bytes;
    const char *rc;
  } cases[] = {
      {std::string("\xB4\x56\x00\x40", 4) + bytes.substr(4), "+2"},  // length passes the file
      {std::string("\xB4\x56\x00\x02", 4) + bytes.substr(4), "+2"},  // below the header
      {std::string("\xB4\x56", 2), "+2"},
      {"plain text", "+2"},
  };
  for (const Case &c : cases) {
    writeFile("bad.buf", c.bytes);
    prog("10 buf_op fread, \"" + path("bad.buf") + "\", buf_ref(c)\n");
    EXPECT_EQ(basrc(), c.rc);
  }
  prog("10 buf_op ftest, \"" + path("bad.buf") + "\"\n");
  EXPECT_EQ(basrc(), "+2");
  prog("10 buf_op ftest, \"" + path("none.buf") + "\"\n");
  EXPECT_EQ(basrc(), "+1");
  prog("10 buf_op fread, \"" + path("none.buf") + "\", buf_ref(c)\n");
  EXPECT_EQ(basrc(), "+1");
  prog("10 buf_op fread, \"" + f + "\", buf_ref(nobuffer)\n");
  EXPECT_EQ(basrc(), "+3");
}

TEST_F(Data, FwriteReplacesALongerFile) {
  writeFile("old.buf", std::string(5000, 'z'));
  prog("10 buf_op create, common, buf_ref(b)\n20 b.k = \"v\"\n"
       "30 buf_op fwrite, \"" + path("old.buf") + "\", buf_ref(b)\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_LT(fs::file_size(work / "old.buf"), 100u);
  prog("10 buf_op create, common, buf_ref(e)\n20 buf_op fwrite, \"" + path("e.buf") + "\", buf_ref(e)\n");
  EXPECT_EQ(basrc(), "+2");  // an empty buffer is not written
}

TEST_F(Data, CustomizingObjectsInAnObjectDirectory) {
  fs::create_directories(base / "tobj");
  prog("10 buf_op create, common, buf_ref(b)\n20 b.key = \"value\"\n"
       "30 buf_op wwrite, tobj.cust, buf_ref(b)\n40 W = !basrc\n"
       "50 buf_op wtest, tobj.cust\n60 T = !basrc\n"
       "70 buf_op create, common, buf_ref(c)\n"
       "80 buf_op wread, tobj.cust, buf_ref(c)\n90 R = !basrc\n"
       "100 buf_op wremove, tobj.cust\n110 D = !basrc\n"
       "120 buf_op wtest, tobj.cust\n130 T2 = !basrc\n");
  EXPECT_EQ(var("W"), "+0");
  EXPECT_EQ(var("T"), "+0");
  EXPECT_EQ(var("R"), "+0");
  EXPECT_EQ(item(buffer("c"), "key"), "value");
  EXPECT_EQ(var("D"), "+0");
  EXPECT_EQ(var("T2"), "+1");
  // An object whose item states more bytes than it holds.
  std::ofstream(base / "tobj" / "bad.FD", std::ios::binary) << std::string("\xB4\x56\x01\x00\xCF\x00", 6);
  prog("10 buf_op wread, tobj.bad, buf_ref(c)\n");
  EXPECT_EQ(basrc(), "+2");
}

TEST_F(Data, VarOpKeepsKindAndLength) {
  tlv_witem(env.sect, BAS_IT_OCTETS, "oct", 5, "a\0b\0c");
  prog("10 N = 5 + 2\n"
       "20 var_op copy, N2, N\n"
       "30 var_op copy, O2, oct\n"
       "40 D = \"kept\"\n"
       "50 var_op move, D, missing\n"
       "60 M = !basrc\n"
       "70 S = \"s\"\n"
       "80 var_op move, S2, S\n");
  EXPECT_EQ(itemType(env.sect, "N2"), BAS_IT_NUMBER);
  EXPECT_EQ(var("N2"), "+7");
  TLV_ITEMREF *r = tlv_hsitem(env.sect, TLV_BYTES, "O2", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tlv_typeGet(r->item), BAS_IT_OCTETS);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(r->value), 5), std::string("a\0b\0c", 5));
  EXPECT_EQ(tlv_length(r->item) - (r->value - r->item), 5);
  EXPECT_EQ(var("D"), "kept");
  EXPECT_EQ(var("M"), "+3");
  EXPECT_EQ(var("S2"), "s");
  EXPECT_EQ(var("S"), "(none)");
}

// The field hook of the call block, as the data-field operator: records the
// kind, flags and value bytes of attr and color.
struct FieldCall {
  int kind, flags;
  std::vector<uint8_t> bytes;
};
std::vector<FieldCall> g_field;
int recordField(const uint8_t **cursor, BAS_VALUE *, int kind, int flags, const uint8_t *bytes) {
  g_field.push_back({kind, flags, (flags & 0x80) != 0 ? std::vector<uint8_t>(bytes, bytes + 4) : std::vector<uint8_t>{}});
  *cursor += 2;  // the field by number: opcode and its code byte
  return 0;
}

TEST_F(Data, AttrAndColorHandTheirBytesToTheDataFieldOperator) {
  g_field.clear();
  pb.fieldHook = hook(recordField);
  run(line(10, {stmt(16, {1, 0x05, 35, 7}), stmt(32, {5, 0x80, 0x11, 0x22, 0x33, 0x44, 35, 7}),
                stmt(16, {2, 0xA0, 1, 2, 3, 4, 35, 9})}));
  EXPECT_EQ(pb.state, BAS_ST_END);
  ASSERT_EQ(g_field.size(), 3u);
  EXPECT_EQ(g_field[0].kind, 1);
  EXPECT_EQ(g_field[0].flags, 0x05);
  EXPECT_EQ(g_field[1].kind, 5);
  EXPECT_EQ(g_field[1].bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(g_field[2].flags, 0xA0);
  EXPECT_EQ(g_field[2].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
}

std::vector<std::string> g_fop;
const char *fieldOp(int op, const char *field, const char *attribute, const char *value) {
  g_fop.push_back(std::to_string(op) + "|" + (field != nullptr ? field : "(current)") + "|" + attribute + "|" +
                  (value != nullptr ? value : "(none)"));
  return op == 2 ? "bold" : nullptr;
}

TEST_F(Data, FieldOpGoesToHook8AndIsSkippedWithout) {
  g_fop.clear();
  EXPECT_EQ(prog("10 field_op setattr, fld, colour, \"red\"\n20 A = \"after\"\n"), BAS_ST_END);
  EXPECT_EQ(var("A"), "after");
  bas_proc(8, hook(fieldOp));
  prog("10 field_op setattr, fld, colour, \"red\"\n"
       "20 field_op getattr, !inp, style, V\n"
       "30 field_op defattr, fld, colour\n");
  EXPECT_EQ(g_fop, (std::vector<std::string>{"1|fld|colour|red", "2|(current)|style|(none)", "3|fld|colour|(none)"}));
  EXPECT_EQ(var("V"), "bold");
}

std::vector<std::string> g_removed;
int removeHook(const char *name) {
  g_removed.emplace_back(name);
  return std::string(name) == "section" ? 0 : 1;
}
std::vector<std::pair<TLV_ADM *, int>> g_inserted;
int insertHook(TLV_ADM *h, int scope) {
  g_inserted.emplace_back(h, scope);
  return 1;
}

TEST_F(Data, RemoveAsksHook3ForBuffersItDoesNotHold) {
  g_removed.clear();
  prog("10 buf_op remove, buf_ref(section)\n");
  EXPECT_EQ(basrc(), "+3");  // no hook
  bas_proc(3, hook(removeHook));
  prog("10 buf_op remove, buf_ref(section)\n20 R = !basrc\n30 buf_op remove, buf_ref(other)\n");
  EXPECT_EQ(g_removed, (std::vector<std::string>{"section", "other"}));
  EXPECT_EQ(var("R"), "+0");
  EXPECT_EQ(basrc(), "+3");
  prog("10 buf_op create, common, buf_ref(gone)\n20 buf_op remove, buf_ref(gone)\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(buffer("gone"), nullptr);
  TLV_ADM *kept = tlv_openUsr("kept", 0, 512);
  tlv_admSetBufType(kept, 2);  // must not be removed
  prog("10 buf_op remove, buf_ref(kept)\n");
  EXPECT_EQ(basrc(), "+3");
  EXPECT_EQ(buffer("kept"), kept);
}

TEST_F(Data, AccessMakesAnAliasAndTellsHook12) {
  g_inserted.clear();
  bas_proc(12, hook(insertHook));
  TLV_ADM *other = tlv_openUsr("theirs", 0, 512);
  tlv_witem(other, TLV_TEXT, "x", 0, "through");
  prog("10 buf_op access, \"+1\", buf_ref(theirs), buf_ref(mine)\n20 V = mine.x\n");
  ASSERT_EQ(g_inserted.size(), 1u);
  EXPECT_NE(g_inserted[0].first, nullptr);
  EXPECT_EQ(var("V"), "through");
  tlv_witem(env.curr, BAS_IT_NUMBER, "!basrc", 0, "+9");
  prog("10 buf_op access, \"+1\", buf_ref(theirs), buf_ref(mine)\n");
  EXPECT_EQ(basrc(), "+3");  // the alias exists
  prog("10 buf_op access, \"+77\", buf_ref(theirs), buf_ref(mine2)\n");
  EXPECT_EQ(basrc(), "+3");  // no such dialogue
}

TEST_F(Data, CopyUpdateClearAndDefaultBuffer) {
  prog("10 buf_op create, common, buf_ref(s)\n20 s.a1 = \"1\"\n30 s.b1 = \"2\"\n"
       "40 buf_op create, common, buf_ref(t)\n50 t.old = \"o\"\n"
       "60 buf_op copy, buf_ref(t), buf_ref(s), \"a*\"\n"
       "70 buf_op create, common, buf_ref(u)\n80 u.keep = \"k\"\n"
       "90 buf_op update, buf_ref(u), buf_ref(s)\n"
       "100 buf_op clear, buf_ref(s), \"b*\"\n"
       "110 buf_op setDefault, buf_ref(u)\n120 D = keep\n130 buf_op resetDefault\n140 E = \"back\"\n");
  EXPECT_EQ(item(buffer("t"), "old"), "(none)");
  EXPECT_EQ(item(buffer("t"), "a1"), "1");
  EXPECT_EQ(item(buffer("t"), "b1"), "(none)");
  EXPECT_EQ(item(buffer("u"), "keep"), "k");
  EXPECT_EQ(item(buffer("u"), "b1"), "2");
  EXPECT_EQ(item(buffer("s"), "b1"), "(none)");
  EXPECT_EQ(item(buffer("u"), "D"), "k");
  EXPECT_EQ(var("E"), "back");
  EXPECT_EQ(item(buffer("u"), "E"), "(none)");
}

}  // namespace bas_data_test
