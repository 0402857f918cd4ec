// Node texts and syntax checks as the dialogues call them by name: code,
// condition, comment and call texts fetched and stored, the format number
// settled, the step buffer's compiler items, marked lines, and routines too
// big for the 16-bit areas.
#include <cstdlib>
#include <cstring>

#include "bfh_host.h"

namespace {

class BfhText : public BfhHost {
 protected:
  // Runs a syntax check on text; the result, and the checked text and the
  // error count in the buffer.
  int check(const char *entry, BFH_FORM *f, const std::string &text, TLV_ADM **out = nullptr) {
    TLV_ADM *b = step({{"textToEdit", text}});
    if (out) *out = b;
    return call(entry, f, b);
  }
};

TEST_F(BfhText, BlankCodeLeavesTheNodeWithout) {
  BFH_FORM *f = create(BFH_BASIC);
  ASSERT_EQ(call("putBasic", f, step({{"basicsource", "let a = 1\n"}})), 0);
  ASSERT_NE(f->code, nullptr);
  ASSERT_EQ(call("putBasic", f, step({{"basicsource", "  \n \t\n"}})), 0);
  EXPECT_EQ(f->code, nullptr);
  TLV_ADM *b = step({{"basicsource", "stale"}});
  EXPECT_EQ(call("getBasic", f, b), 0);
  EXPECT_EQ(get(b, "basicsource"), "");
}

TEST_F(BfhText, CodeComesBackAsSource) {
  BFH_FORM *f = create(BFH_BASIC);
  ASSERT_EQ(call("putBasic", f, step({{"basicsource", "start:\nlet a = 1\ngoto start"}})), 0);
  TLV_ADM *b = step();
  ASSERT_EQ(call("getBasic", f, b), 0);
  EXPECT_EQ(get(b, "basicsource"), "start:\nlet a=1\ngoto start\n");
  // A text that does not compile leaves the node without code.
  EXPECT_EQ(call("putBasic", f, step({{"basicsource", "let a = 1\ngo x\n"}})), 6);
  EXPECT_EQ(f->code, nullptr);
}

TEST_F(BfhText, FormatNumberIsRaisedNeverLowered) {
  struct Case { const char *stored, *source, *after; };
  const Case cases[] = {
      {"+1", "let a = !retc\n", "+3"},
      {"+5", "let a = !retc\n", "+5"},
      {"+1", "let a = 1\n", "+1"},
  };
  for (const Case &k : cases) {
    TLV_ADM *b = step({{"basicsource", k.source}});
    tlv_witem(b, TLV_NUMBER, "formatno", 0, k.stored);
    EXPECT_EQ(call("putBasic", create(BFH_BASIC), b), 0);
    EXPECT_EQ(get(b, "formatno"), k.after) << k.stored << " " << k.source;
  }
  TLV_ADM *b = step({{"textToEdit", "let a = !retc\n"}});
  EXPECT_EQ(call("syntaxBasic", nullptr, b), 0);
  EXPECT_EQ(get(b, "formatno"), "+3");
}

TEST_F(BfhText, CompilerItemsAndFieldTable) {
  const std::string name31(31, 'n'), name30(30, 'n');
  std::string pairs127, pairs128;
  for (int i = 0; i < 128; ++i) (i < 127 ? pairs127 : pairs128) += "f" + std::to_string(i) + ";1;";
  pairs128 = pairs127 + pairs128;
  struct Case {
    const char *missing;  // item left out, or null
    std::string table;
    int rc;
  };
  const Case cases[] = {
      {nullptr, "", 0},
      {nullptr, "amount;0,name;1", 0},
      {nullptr, name30 + ";1", 0},
      {nullptr, pairs127, 0},
      {nullptr, name31 + ";1", 5},
      {nullptr, pairs128, 5},
      {nullptr, "amount;0;name", 5},
      {nullptr, "amount;zero", 5},
      {"syntax", "", 5},
      {"formatno", "", 5},
      {"fieldtable", "", 5},
      {"fieldtype", "", 5},
  };
  for (const Case &k : cases) {
    TLV_ADM *b = step({{"basicsource", "let a = 1\n"}, {"fieldtable", k.table}});
    if (k.missing) tlv_ditem(b, TLV_BYTES, k.missing);
    EXPECT_EQ(call("putBasic", create(BFH_BASIC), b), k.rc) << (k.missing ? k.missing : k.table);
  }
  EXPECT_EQ(call("putBasic", nullptr, step({{"basicsource", "let a = 1"}})), 5);
  EXPECT_EQ(call("putBasic", create(BFH_BASIC), step()), 5);  // no basicsource
}

TEST_F(BfhText, SyntaxBasicMarksTheFaultyLine) {
  const std::string text = "let a = 1\ngo x\nlet b = 2\n";
  const std::string marked = "let a = 1\ngo x\n>> ^    Illegal statement\nlet b = 2\n";
  TLV_ADM *b;
  ASSERT_EQ(check("syntaxBasic", nullptr, text, &b), 0);
  EXPECT_EQ(get(b, "numberOfErrors"), "+1");
  EXPECT_EQ(get(b, "textToEdit"), marked);
  // Checked again: the old mark is dropped first.
  ASSERT_EQ(call("syntaxBasic", nullptr, b), 0);
  EXPECT_EQ(get(b, "textToEdit"), marked);
  EXPECT_EQ(get(b, "numberOfErrors"), "+1");

  struct Case { std::string text, checked, errors; };
  const std::string longLine = "let a = \"" + std::string(300, 'x') + "\"";
  const Case cases[] = {
      {"start:\nlet a = 1\ngoto start\n", "start:\nlet a = 1\ngoto start\n", "+0"},
      // A fault at the first character: '^' right behind ">>".
      {")\n", ")\n>>^    Incomplete statement\n", "+1"},
      {"foo bar\n", "foo bar\n>>  ^    Illegal operator\n", "+1"},
      // A line of any length gets its mark; labels behind it stay known.
      {"goto done\n" + longLine + "\ndone:\n",
       "goto done\n" + longLine + "\n>>" + std::string(253, ' ') + "^    Line overflow\ndone:\n", "+1"},
      {"", "", "+0"},
  };
  for (const Case &k : cases) {
    ASSERT_EQ(check("syntaxBasic", nullptr, k.text, &b), 0) << k.text;
    EXPECT_EQ(get(b, "textToEdit"), k.checked) << k.text;
    EXPECT_EQ(get(b, "numberOfErrors"), k.errors) << k.text;
  }
  EXPECT_EQ(call("syntaxBasic", nullptr, step()), 5);
}

TEST_F(BfhText, SyntaxOfConditionAndCall) {
  struct Case {
    const char *entry;
    uint16_t type;
    std::string text, checked, errors;
  };
  const Case cases[] = {
      {"syntaxExpression", BFH_CONDITION, "a > 1\nignored", "a > 1", "+0"},
      {"syntaxExpression", BFH_LOOP, "x inC list\n", "x inC list", "+0"},
      {"syntaxExpression", BFH_CONDITION, ")", ")\n>>^    Illegal operand\n", "+1"},
      {"syntaxCall", BFH_CALL, "lib.sub\n", "lib.sub", "+0"},
      // Text behind the reference: '^' at the first character behind it.
      {"syntaxCall", BFH_CALL, "lib.sub extra", "lib.sub extra\n>>     ^    Illegal statement\n", "+1"},
  };
  for (const Case &k : cases) {
    TLV_ADM *b;
    ASSERT_EQ(check(k.entry, create(k.type), k.text, &b), 0) << k.text;
    EXPECT_EQ(get(b, "textToEdit"), k.checked) << k.text;
    EXPECT_EQ(get(b, "numberOfErrors"), k.errors) << k.text;
  }
  EXPECT_EQ(check("syntaxExpression", nullptr, "a > 1"), 5);
  EXPECT_EQ(call("syntaxCall", nullptr, step()), 5);
}

TEST_F(BfhText, ConditionCommentAndCallTexts) {
  BFH_FORM *f = create(BFH_SWITCH);
  TLV_ADM *b = step();
  ASSERT_EQ(call("getExpression", f, b), 0);
  EXPECT_EQ(get(b, "basicsource"), "");
  ASSERT_EQ(call("putExpression", f, step({{"basicsource", "a + 1 > 2"}})), 0);
  ASSERT_EQ(call("getExpression", f, b), 0);
  EXPECT_EQ(get(b, "basicsource"), "a+1>2");
  EXPECT_EQ(call("putExpression", f, step({{"basicsource", "a + "}})), 6);
  EXPECT_EQ(f->condition, nullptr);

  for (const char *kind : {"Comment", "Call"}) {
    const std::string put = std::string("put") + kind, fetch = std::string("get") + kind;
    ASSERT_EQ(call(put.c_str(), f, step({{"basicsource", "some text"}})), 0);
    ASSERT_EQ(call(fetch.c_str(), f, b), 0);
    EXPECT_EQ(get(b, "basicsource"), "some text");
    ASSERT_EQ(call(put.c_str(), f, step({{"basicsource", "  "}})), 0);
    ASSERT_EQ(call(fetch.c_str(), f, b), 0);
    EXPECT_EQ(get(b, "basicsource"), "");
    EXPECT_EQ(call(put.c_str(), f, step()), 5);
    EXPECT_EQ(call(fetch.c_str(), nullptr, b), 5);
  }
}

TEST_F(BfhText, TypeNames) {
  struct Case { uint16_t type; const char *name; };
  const Case cases[] = {{1, "loop"}, {2, "condition"}, {3, "switch"}, {4, "BASIC"}, {5, "call"}, {6, "break"},
                        {7, "function declaration"}, {8, "structure declaration"}, {9, "exception"},
                        {1024, ""}, {0, "0"}, {77, "77"}};
  for (const Case &k : cases) {
    TLV_ADM *b = step();
    EXPECT_EQ(call("getType", create(k.type), b), 0);
    EXPECT_EQ(get(b, "steptype"), k.name) << k.type;
  }
  EXPECT_EQ(call("getType", nullptr, step()), 5);
}

// Routines whose text or code outgrows the 16-bit areas end with 6 instead
// of growing their area for ever.
TEST_F(BfhText, AreasStopAtTheirBound) {
  // Code of lines that print far longer than they are: a compiled line
  // indented by 120 columns, some 4,000 times.
  BFH_FORM *one = create(BFH_BASIC);
  ASSERT_EQ(call("putBasic", one, step({{"basicsource", "let a = 1\n"}})), 0);
  uint16_t len;
  std::memcpy(&len, one->code, 2);
  const uint8_t *line = one->code + 2;
  const size_t lineLen = size_t(line[0] + (line[0] & 1));
  const size_t copies = 60000 / lineLen;
  std::vector<uint8_t> code;
  for (size_t i = 0; i < copies; ++i) {
    code.insert(code.end(), line, line + lineLen);
    code[code.size() - lineLen + 1] = 120;  // the indent column
  }
  auto withCode = [&](size_t bytes) {
    BFH_FORM *f = create(BFH_BASIC);
    f->code = static_cast<uint8_t *>(std::malloc(bytes + 2));
    const uint16_t n = uint16_t(bytes);
    std::memcpy(f->code, &n, 2);
    std::memcpy(f->code + 2, code.data(), bytes);
    return f;
  };
  EXPECT_EQ(call("getBasic", withCode(code.size()), step()), 6);
  // A hundred such lines print, each with its indent.
  TLV_ADM *b = step();
  ASSERT_EQ(call("getBasic", withCode(100 * lineLen), b), 0);
  const std::string text = get(b, "basicsource");
  EXPECT_EQ(text.size(), 100 * (120 + std::strlen("let a=1\n")));

  // Source whose code passes 65,535 bytes.
  std::string source;
  while (source.size() < 50000) source += "let a=1\n";
  EXPECT_EQ(call("putBasic", create(BFH_BASIC), step({{"basicsource", source}})), 6);
  source.resize(20000);  // some 35,000 bytes of code: compiled
  EXPECT_EQ(call("putBasic", create(BFH_BASIC), step({{"basicsource", source}})), 0);
}

}  // namespace
