// VEQ-Basic code in the tagged text: code items of TLV objects (newer and
// older stored form, byte order per object type), code items of packets
// (routines and conditions), the compile settings, syntax errors and the
// bounds of the compile and unparse areas.
#include "asc_test_util.h"
#include "veq/bun.h"

namespace {

using namespace asct;

constexpr uint16_t kCons = 0xDC00;
constexpr uint16_t kBytes = 0xCC00;
constexpr uint16_t kText = 0xCF00;

const std::string kSource =
    "rem pay out\n"
    "start:\n"
    "  let amount=100000\n"
    "  if amount>balance then goto refuse\n"
    "  goto done\n"
    "refuse:\n"
    "  let amount=0\n"
    "done:\n"
    "  return amount\n";

Bytes compiled(const std::string &src, int kind = BPA_KIND_SUBR, int protect = 0) {
  Bytes code;
  EXPECT_EQ(cc::routine(src, &code, kind, protect), 0) << src;
  return code;
}

// The source text the unparser gives for code.
std::string unparsed(const Bytes &code) {
  BUN_CTX *ctx = bun_open(nullptr, nullptr);
  std::vector<char> out(65535);
  EXPECT_LE(bun_routine(code.data(), code.data() + code.size(), out.data(), uint16_t(out.size()), ctx), 3);
  bun_close(ctx);
  return out.data();
}

// A dialogue model whose step "start" holds the code item "g".
Bytes model(const Bytes &g) { return item(0xB45E, "", item(kCons, "start", item(kBytes, "g", g))); }

// A dialogue model's code of the older form (stored byte order) is written
// as the four levels of a graph program and reads back in the newer form.
TEST(AscCode, OlderFormOfADialogueModel) {
  const Bytes code = compiled(kSource, BPA_KIND_GUARD);
  const Result w = t2a(model(turned(code)), 'I');
  ASSERT_EQ(w.rc, 0) << w.err.msg;
  EXPECT_EQ(w.text, "<94 A>\n"
                    "\t<start>\n"
                    "\t\t<g g>\n"
                    "\t\t\t<1024 A>\n"
                    "\t\t\t\t<4>\n"
                    "\t\t\t\t\t<0 +>\n"
                    "\t\t\t\t\t\t<100 b>\n" +
                        unparsed(code) +
                        "\t\t\t\t\t</0>\n"
                        "\t\t\t\t</4>\n"
                        "\t\t\t</1024>\n"
                        "\t\t</g>\n"
                        "\t</start>\n"
                        "</94>\n");
  EXPECT_NE(w.text.find("amount=100000"), std::string::npos);
  const Result r = a2t(w.text, 'I');
  ASSERT_EQ(r.rc, 0) << r.err.msg;
  EXPECT_EQ(r.data, model(turned(newer(code))));
  // The newer form is written the same way and reads back byte for byte.
  const Result again = t2a(r.data, 'I');
  EXPECT_EQ(again.text, w.text);
}

// Which code is turned between the stored and the processor's byte order:
// dialogue models and forms (not a form's procedures) are stored turned;
// subroutine sets arrive turned already from the object-file handler, and
// their text reads back into stored order.
TEST(AscCode, ByteOrderPerObjectType) {
  const Bytes code = newer(compiled(kSource));
  const struct {
    int type;
    const char *name;
    Bytes inObject;   // as the writer is given the object
    Bytes readBack;   // as the reader stores the text
  } cases[] = {
      {'I', "s", turned(code), turned(code)},
      {'F', "p", turned(code), turned(code)},
      {'F', "gf_proc", code, code},
      {'F', "drag_drop__proc", code, code},
      {'V', "r", code, turned(code)},
  };
  for (const auto &c : cases) {
    const Bytes obj = item(0xB400, "", item(kBytes, c.name, c.inObject));
    const Result w = t2a(obj, c.type);
    ASSERT_EQ(w.rc, 0) << c.name << ": " << w.err.msg;
    EXPECT_NE(w.text.find("amount=100000"), std::string::npos) << c.name << "\n" << w.text;
    const Result r = a2t(w.text, c.type);
    ASSERT_EQ(r.rc, 0) << c.name << ": " << r.err.msg;
    EXPECT_EQ(r.data, item(0xB400, "", item(kBytes, c.name, c.readBack))) << c.name;
  }
}

// Code items by object type and name; any other octet item is a value.
TEST(AscCode, CodeItemsByTypeAndName) {
  const Bytes code = turned(newer(compiled("let a=1\n")));
  const struct {
    int type;
    const char *name;
    bool code;
  } cases[] = {
      {'I', "g", true}, {'I', "p", true}, {'I', "s", true},    {'I', "q", true},   {'I', "r", false},
      {'V', "r", true}, {'V', "g", false}, {'F', "q", true},   {'F', "ml_proc", true}, {'F', "s", false},
      {'K', "g", false}, {0, "g", false},  {'C', "r", false},
  };
  for (const auto &c : cases) {
    const Result w = t2a(item(0xB400, "", item(kBytes, c.name, code)), c.type);
    ASSERT_EQ(w.rc, 0) << c.name;
    EXPECT_EQ(w.text.find(std::string("<") + c.name + " g>") != std::string::npos, c.code)
        << char(c.type) << " " << c.name << "\n" << w.text;
  }
  // A code item without data is not written at all.
  EXPECT_EQ(t2a(model({}), 'I').text, "<94 A>\n\t<start>\n\t</start>\n</94>\n");
  // Unless it is the object's only item: an empty text would not read back.
  const Bytes alone = item(kBytes, "p", {});
  const Result w = t2a(alone, 'I');
  ASSERT_EQ(w.rc, 0);
  EXPECT_EQ(w.text, "<p g>\n</p>\n");
  const Result r = a2t(w.text, 'I');
  ASSERT_EQ(r.rc, 0) << r.err.msg;
  EXPECT_EQ(r.data, alone);
}

// 'b': source lines up to the next tag at a line start, compiled as a
// routine (comments left out for a protected object).
TEST(AscCode, SourceLinesOfACodeItem) {
  const std::string src = "rem note\nlet x=1\n";
  const std::string txt = "<94 A>\n\t<r b>\n" + src + "\t</r>\n\t<t>after\n</94>\n";
  const Result plain = a2t(txt, 'V');
  ASSERT_EQ(plain.rc, 0) << plain.err.msg;
  EXPECT_EQ(plain.data, item(0xB45E, "", cat({item(kBytes, "r", turned(compiled(src))), item(kText, "t", text("after"))})));
  const Result prot = a2t(txt, 'V', 1);
  ASSERT_EQ(prot.rc, 0);
  EXPECT_EQ(prot.data,
            item(0xB45E, "", cat({item(kBytes, "r", turned(compiled(src, BPA_KIND_SUBR, 1))), item(kText, "t", text("after"))})));
  EXPECT_LT(prot.data.size(), plain.data.size());
  // A line that begins with '<' ends the source: it is the next tag.
  const Result early = a2t("<94 A>\n\t<r b>\nlet x=1\n  <y>2\nlet z=2\n</94>\n", 'V');
  EXPECT_EQ(early.rc, 0);
  EXPECT_EQ(early.data,
            item(0xB45E, "", cat({item(kBytes, "r", turned(compiled("let x=1\n"))), item(kText, "y", text("2"))})));
}

// Code items of packets: routines, and conditions (Nid 101) on one line.
TEST(AscCode, CodeItemsOfPackets) {
  Bytes cond;
  ASSERT_EQ(cc::expression("a>1 and b<2", &cond), 0);
  const Bytes routine = compiled(kSource);
  Packet p;
  const Bytes graph = p.open(1024, 1).leaf(101, 2, cond).open(4).leaf(100, 2, routine).close().close().bytes();
  const Result w = s2a(graph);
  ASSERT_EQ(w.rc, 0) << w.err.msg;
  EXPECT_EQ(w.text, "<1024 A>\n\t<101 b>\na>1 and b<2\n\t<4>\n\t\t<100 b>\n" + unparsed(routine) + "\t</4>\n</1024>\n");
  const Result r = a2s(w.text);
  ASSERT_EQ(r.rc, 0) << r.err.msg;
  EXPECT_EQ(r.data, graph);
  // An empty condition compiles to an item of length 0; an empty routine too.
  Packet e;
  const Bytes empty = e.open(1024, 1).leaf(101, 2, {}).leaf(100, 2, {}).close().bytes();
  EXPECT_EQ(s2a(empty).text, "<1024 A>\n\t<101 b></101>\n\t<100 b></100>\n</1024>\n");
  EXPECT_EQ(a2s("<1024 A>\n\t<101 b></101>\n\t<100 b></100>\n</1024>\n").data, empty);
  // Comments are left out with the protect flag.
  const std::string withRem = "rem x\nlet a=1\n";
  const Result prot = a2s("<1024 A>\n<100 b>\n" + withRem + "</1024>\n", 1);
  Packet q;
  EXPECT_EQ(prot.data, q.open(1024, 1).leaf(100, 2, compiled(withRem, BPA_KIND_SUBR, 1)).close().bytes());
  EXPECT_NE(compiled(withRem, BPA_KIND_SUBR, 1), compiled(withRem));
}

// A syntax error is reported with the code item's whole source and the row
// of its first source line.
TEST(AscCode, SyntaxErrorsReportTheFirstSourceLine) {
  const std::string src = "let a=1\nlet b=2\nlet = =\n";
  const Result tlv = a2t("<94 A>\n\t<x>1\n\t<r b>\n" + src + "\t</r>\n</94>\n", 'V');
  EXPECT_GT(tlv.rc, 3);
  EXPECT_NE(tlv.rc, 51);
  EXPECT_EQ(tlv.err.msg, "basic syntax error : \n" + src);
  EXPECT_EQ(tlv.err.row, 4);
  const Result sdp = a2s("<1024 A>\n\t<4>\n\t\t<100 b>\n" + src + "\t</4>\n</1024>\n");
  EXPECT_EQ(sdp.rc, tlv.rc);
  EXPECT_EQ(sdp.err.row, 4);
  // A zero byte would end the source for the compiler: refused.
  const Result nul = a2s(std::string("<1024 A>\n\t<100 b>\nlet a=1\nrem \0x\n</1024>\n", 41));
  EXPECT_EQ(nul.rc, 90);
  EXPECT_EQ(nul.err.msg, "illegal character in data");
  EXPECT_EQ(nul.err.row, 4);
  const Result cond = a2s("<1024 A>\n\t<101 b>\na>>1\n</1024>\n");
  EXPECT_GT(cond.rc, 3);
  EXPECT_EQ(cond.err.msg, "basic syntax error : a>>1");
  EXPECT_EQ(cond.err.row, 3);
  // In a 'g' item of a TLV object the row is the packet's code line too.
  const Result g = a2t("<94 A>\n\t<s g>\n\t\t<1024 A>\n\t\t\t<100 b>\n" + src + "\t\t</1024>\n\t</s>\n</94>\n", 'I');
  EXPECT_EQ(g.err.row, 5);
}

// The unparse area stops growing at 65,535 bytes, the compile area too:
// both end with 92 instead of looping.
TEST(AscCode, AreaBounds) {
  // Lines of seven jumps to a label of 30 characters: 24 bytes of code,
  // 226 characters of text.
  const std::string label(30, 'l');
  std::string jumps = "on x goto " + label;
  for (int i = 1; i < 7; ++i) jumps += "," + label;
  std::string src = label + ":\n";
  for (int i = 0; i < 300; ++i) src += jumps + "\n";
  const Bytes code = compiled(src);
  ASSERT_LT(code.size(), 8000u);
  Packet p;
  const Result w = s2a(p.open(1024, 1).leaf(100, 2, code).close().bytes());
  EXPECT_EQ(w.rc, 92);
  EXPECT_EQ(w.err.msg, "basic unpack error");
  // A source of 26,400 bytes whose code needs 72,000: the area grows from
  // 28,448 bytes in steps up to the bound.
  std::string big;
  for (int i = 0; i < 1200; ++i) big += "a=1+1+1+1+1+1+1+1+1+1\n";
  const Result r = a2s("<1024 A>\n<100 b>\n" + big + "</1024>\n");
  EXPECT_EQ(r.rc, 92);
  EXPECT_EQ(r.err.msg, "basic syntax error : \n" + big);
  EXPECT_EQ(r.err.row, 3);
}

// Code that cannot be printed back is refused with the unparser's answer.
TEST(AscCode, UnprintableCode) {
  Packet p;
  const Result bad = s2a(p.open(1024, 1).leaf(100, 2, Bytes{6, 0, 0, 0, 13, 2}).close().bytes());
  EXPECT_EQ(bad.rc, 27);
  EXPECT_EQ(bad.err.msg, "basic unpack error");
  Bytes cond;
  ASSERT_EQ(cc::expression("a>1", &cond), 0);
  cond = cat({cond, cond});  // the second would not come back
  Packet q;
  const Result tail = s2a(q.open(1024, 1).leaf(101, 2, cond).close().bytes());
  EXPECT_EQ(tail.rc, 27);
  // In a TLV object the code item's failure ends the conversion.
  EXPECT_EQ(t2a(model(Bytes{6, 0, 0, 0, 13, 2}), 'I').rc, 27);
}

}  // namespace

// A code item given as ASCII-SDP ('g') keeps the class and Nid of its tag,
// as one given as source lines ('b') does, so that the text written of a
// 'b' item (which the writer gives as 'g') reads back into the same text.
TEST(AscCode, AnSdpCodeItemKeepsItsClassAndNid) {
  const std::string body = "\n\t<1024 A>\n\t\t<100 b>\nlet a=1\n\t</1024>\n</me_proc>\n";
  const struct {
    const char *tag, *written;
  } cases[] = {
      {"<me_proc g>", "<me_proc g>"},
      {"<me_proc A g>", "<me_proc Ag>"},
      {"<me_proc 7 Ag>", "<me_proc 7 Ag>"},
      {"<me_proc Ab>", "<me_proc Ag>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tag);
    const Result r = a2t(c.tag + body, 'F');
    ASSERT_EQ(r.rc, 0) << r.err.msg;
    const Result w = t2a(r.data, 'F');
    ASSERT_EQ(w.rc, 0);
    EXPECT_EQ(w.text.substr(0, w.text.find('\n')), c.written);
    const Result again = a2t(w.text, 'F');
    ASSERT_EQ(again.rc, 0) << again.err.msg;
    EXPECT_EQ(t2a(again.data, 'F').text, w.text);
  }
}
