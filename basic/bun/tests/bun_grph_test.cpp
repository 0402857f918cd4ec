// Graph programs as text: the tag lines, data written on the tag's line or
// in brackets with escapes and continuation lines, code and conditions as
// source lines, declarations told to the operand hook, the byte order
// conversion, and the items and packets that cannot be printed.
#include <string>

#include "bun_test_util.h"
#include "veq/pcconv.h"

namespace {

std::string print(Bytes packet, int *rc, const BUN_HOOKS *hooks = nullptr) {
  Unparser u(hooks);
  return u.graph(packet, rc);
}

TEST(BunGrph, ItemTexts) {
  const std::string c300(300, 'c'), c100(100, 'c');
  struct Case {
    Bytes packet;
    std::string text;
  };
  const Case cases[] = {
      // A root holding one empty text item: its end tag right behind its
      // start tag.
      {Packet().open(1024, 1).text(5, "").close().bytes(), "<1024 A>\n\t<5></5>\n</1024>\n"},
      // A comment of 400 characters: bracketed, a continuation line after 300.
      {Packet().open(1024, 1).text(103, c300 + c100).close().bytes(),
       "<1024 A>\n\t<103>[\n" + c300 + "\\\n" + c100 + "]\n</1024>\n"},
      // A text holding a line end: bracketed over lines, the line end kept.
      {Packet().open(1, 3, 0).text(103, "ab\ncd", 6).close().bytes(), "<1 P+>\n\t<103 n>[\nab\ncd]\n</1>\n"},
      // Raw bytes outside the printable ones as escapes; a backslash doubled.
      {Packet().open(7).leaf(300, 4, {1, 'a', '\\', 0xA0, 0x7F, '\n'}).close().bytes(),
       "<7>\n\t<300 o>\\01a\\\\\xA0\\7f\\0a\n</7>\n"},
      // Data that begins with '[' or holds "</": bracketed on its line, a
      // ']' escaped.
      {Packet().open(7).text(103, "[x]").text(104, "a</b").close().bytes(),
       "<7>\n\t<103>[[x\\]]\n\t<104>[a</b]\n</7>\n"},
      // Empty items of every kind, an empty constructor, raw data of
      // length 0, letters of class, type and expand.
      {Packet().open(0, 0).open(4).close().leaf(9, 0, {}, 1, 0).leaf(100, 2, {}).close().bytes(),
       "<0 U>\n\t<4>\n\t</4>\n\t<9 As+></9>\n\t<100 b></100>\n</0>\n"},
      // A condition and a routine as source lines.
      {Packet().open(1).leaf(101, 2, {38, 'n', 0, 40, '+', '3', 0, 12})
           .leaf(100, 2, line(0, 2, {stm(0, {{40}, "+1", {1, 37}, "x"})})).close().bytes(),
       "<1>\n\t<101 b>\nn<3\n\t<100 b>\n  x=1\n</1>\n"},
  };
  for (const Case &c : cases) {
    int rc;
    EXPECT_EQ(print(c.packet, &rc), c.text);
    EXPECT_EQ(rc, 0);
  }
}

// A data item that starts beyond column 300 is refused.
TEST(BunGrph, DataBeyondTheLineLimit) {
  for (int depth : {37, 38}) {
    Packet deep;
    for (int i = 0; i < depth; ++i) deep.open(1);
    deep.text(5, "x");
    for (int i = 0; i < depth; ++i) deep.close();
    int rc;
    print(deep.bytes(), &rc);
    // 37 TABs and "<5>" end in column 299; 38 TABs alone reach 304.
    EXPECT_EQ(rc, depth == 37 ? 0 : 90);
  }
}

TEST(BunGrph, DeclarationsToTheOperandHook) {
  auto decl = [](Packet &p, int nid, const char *name) {
    p.open(nid).open(0).text(201, name).close().close();
  };
  const BUN_HOOKS hooks = BunHookLog::hooks();
  struct Case {
    int block;  // the Nid of the node around the declarations; 0 none
    std::vector<BunReport> reports;
  };
  const Case cases[] = {
      {1, {{3, 'H', "calc"}, {3, 'I', "rec"}}},  // inside a loop node
      {1024, {{3, 'H', "calc"}, {3, 'I', "rec"}}},
      {4, {}},  // a BASIC node is no block
      {0, {}},  // the top level
  };
  for (const Case &c : cases) {
    Packet p;
    if (c.block) p.open(c.block);
    decl(p, 7, "calc");
    decl(p, 8, "rec");
    if (c.block) p.close();
    Unparser u(&hooks);
    BunHookLog::log().clear();
    int rc;
    Bytes b = p.bytes();
    if (!c.block) b.resize(sdp_length(b.data()));  // the top level is the first item
    u.graph(b, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(BunHookLog::log(), c.reports) << c.block;
    EXPECT_EQ(bun_stmtype(u.ctx), c.reports.empty() ? 0 : 'I');
  }
}

TEST(BunGrph, ByteOrderConversion) {
  Bytes code;
  ASSERT_EQ(cc::routine("a:\nx = 1\ngoto a\n", &code), 0);
  Packet p;
  p.open(1024, 1).open(4).open(0).leaf(100, 2, code).close().close().close();
  const Bytes machine = p.bytes();
  int rc;
  const std::string text = print(machine, &rc);
  ASSERT_EQ(rc, 0);
  // Flag 0 leaves the caller's graph as it was, byte for byte.
  Bytes copy = machine;
  Unparser u;
  u.graph(copy, &rc, 0);
  EXPECT_EQ(copy, machine);
  // Flag 1 converts a graph in stored order first; it then prints as the
  // one in machine order and is left in machine order.
  Bytes stored = machine;
  ASSERT_EQ(com_pcbas(stored.data(), uint32_t(stored.size())), 0);
  ASSERT_NE(stored, machine);
  EXPECT_EQ(u.graph(stored, &rc, 1), text);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(stored, machine);
  // A packet that is no graph program is not converted: as plain lines its
  // headers would be turned over. Refused, left as it was.
  Bytes plain = Packet().open(4).leaf(100, 2, code).close().bytes();
  const Bytes before = plain;
  u.graph(plain, &rc, 1);
  EXPECT_EQ(rc, 90);
  EXPECT_EQ(plain, before);
}

// Items of data type 5 or above 7, and constructors that cannot be
// entered, are refused with 90; nothing is handed back.
TEST(BunGrph, UnprintableItems) {
  // 41 constructors one inside the other (the packet holds 39 levels),
  // built by hand: each is its header around the next.
  Bytes nested = {0x07, 0, 1, 4};  // innermost: a raw item without data
  for (int i = 0; i < 41; ++i) {
    Bytes outer = {0x84, 0, uint8_t(i), uint8_t(nested.size() + 4)};
    outer.insert(outer.end(), nested.begin(), nested.end());
    nested = outer;
  }
  // A constructor whose content runs past its own length.
  const Bytes overrun = {0xC4, 0, 1, 10, 0x87, 0, 2, 9, 'a', 'b'};
  const Bytes cases[] = {
      Packet().open(1).leaf(5, 5, {'x', 0}).close().bytes(),
      Packet().open(1).leaf(5, 9, {'x'}).close().bytes(),
      Packet().open(1).leaf(5, 15, {}).close().bytes(),
      nested,
      overrun,
  };
  for (const Bytes &c : cases) {
    int rc;
    print(c, &rc);
    EXPECT_EQ(rc, 90);
  }
}

// A routine whose text needs more than 65,535 bytes: the graph printer
// grows its area up to that bound and then gives 92 (it does not loop).
TEST(BunGrph, RoutineBeyondTheAreaBound) {
  // Lines of seven jumps to a label of 30 characters: 24 bytes of code,
  // 226 characters of text.
  const std::string label(30, 'l');
  std::string jumps = "on x goto " + label;
  for (int i = 1; i < 7; ++i) jumps += "," + label;
  std::string src = label + ":\n";
  for (int i = 0; i < 300; ++i) src += jumps + "\n";
  Bytes code;
  ASSERT_EQ(cc::routine(src, &code), 0);
  ASSERT_LT(code.size(), 8000u);
  Unparser u;
  int rc;
  u.routine(code, &rc);
  EXPECT_EQ(rc, 92);
  print(Packet().open(4).leaf(100, 2, code).close().bytes(), &rc);
  EXPECT_EQ(rc, 92);
  // Errors of the line printers are passed on.
  print(Packet().open(4).leaf(100, 2, {6, 0, 0, 0, 13, 2}).close().bytes(), &rc);
  EXPECT_EQ(rc, 27);
  print(Packet().open(4).leaf(101, 2, {36}).close().bytes(), &rc);
  EXPECT_EQ(rc, 27);
}

}  // namespace
