// ASCII-SDP, the tagged text of structured data packets: start tags and
// their letters, values, the declaration hook of the unparser and the
// subroutine hook of the compiler, and the texts and packets refused.
#include "asc_test_util.h"
#include "veq/bun.h"

namespace {

using namespace asct;

TEST(AscSdpText, ItemsAreWrittenAsTheirTagsAndReadBack) {
  const struct {
    const char *what;
    Bytes packet;
    std::string text;
  } cases[] = {
      {"text of Nid 5", [] { Packet p; return p.leaf(5, 7, text("abc")).bytes(); }(), "<5>abc\n"},
      {"not expanded", [] { Packet p; return p.leaf(5, 7, text("abc"), 2, 0).bytes(); }(), "<5 +>abc\n"},
      {"empty octets", [] { Packet p; return p.leaf(5, 4, {}).bytes(); }(), "<5 o></5>\n"},
      {"classes and types",
       [] {
         Packet p;
         return p.open(1024, 1)
             .leaf(1, 0, Bytes{0, 'a'}, 0)
             .leaf(2, 1, text("c"), 3)
             .leaf(3, 3, bytes("p"))
             .leaf(4, 5, bytes("f\tg"), 1)
             .leaf(5, 6, text("+1"))
             .leaf(65535, 7, text("x"), 2, 0)
             .open(7, 2, 0)
             .close()
             .close()
             .bytes();
       }(),
       "<1024 A>\n\t<1 Us>\\00a\n\t<2 Pc>c\n\t<3 p>p\n\t<4 Af>[\nf\tg]\n\t<5 n>+1\n\t<65535 +>x\n\t<7 +>\n\t</7>\n"
       "</1024>\n"},
  };
  for (const auto &c : cases) {
    const Result w = s2a(c.packet);
    ASSERT_EQ(w.rc, 0) << c.what << ": " << w.err.msg;
    EXPECT_EQ(w.text, c.text) << c.what;
    const Result r = a2s(c.text);
    ASSERT_EQ(r.rc, 0) << c.what << ": " << r.err.msg;
    EXPECT_EQ(r.data, c.packet) << c.what;
  }
}

TEST(AscSdpText, ReaderTakesHandWrittenTags) {
  const struct {
    const char *what;
    std::string text;
    int nid, cls, type, expand;
  } cases[] = {
      {"Nid -1", "<-1>abc\n", 0xFFFF, 2, 7, 1},
      {"Nid +7", "<+7>abc\n", 7, 2, 7, 1},
      {"no Nid", "< a>abc\n", 0, 2, 7, 1},
      {"low 16 bits", "<65537 o>a\n", 1, 2, 4, 1},
      {"letters in any order", "<9 x  P s>a\n", 9, 3, 0, 0},
      {"class D, type a", "<9 D a>a\n", 9, 2, 7, 1},
      {"nine characters", "<-12345678>a\n", (-12345678) & 0xFFFF, 2, 7, 1},
  };
  for (const auto &c : cases) {
    const Result r = a2s(c.text);
    ASSERT_EQ(r.rc, 0) << c.what << ": " << r.err.msg;
    const uint8_t *it = r.data.data();
    EXPECT_EQ(sdp_nid(it), c.nid) << c.what;
    EXPECT_EQ(sdp_class(it), c.cls) << c.what;
    EXPECT_EQ(sdp_type(it), c.type) << c.what;
    EXPECT_EQ(sdp_expand(it), c.expand) << c.what;
  }
  // The Nid -1 is written back unsigned.
  EXPECT_EQ(s2a(a2s("<-1>abc\n").data).text, "<65535>abc\n");
  // A text without items is an empty packet.
  const Result empty = a2s("#\n# Version Control id:= v1\n#\n");
  EXPECT_EQ(empty.rc, 0);
  EXPECT_TRUE(empty.data.empty());
}

// The unparser's operand hook hears the declared names of graph programs.
struct Heard {
  static inline std::vector<std::string> calls;
  static int hook(BUN_HOOKMSG *msg, BUN_CTX *ctx) {
    calls.push_back(std::string(1, char(msg->code)) + char(bun_stmtype(ctx)) + msg->text);
    return 0;
  }
};

TEST(AscSdpText, DeclarationsTellTheUnparserTheirNames) {
  auto decl = [](int block, int nid) {
    Packet p;
    return p.open(block, 1).open(nid).open(0).leaf(201, 7, text("abc")).close().close().close().bytes();
  };
  BUN_HOOKS hooks{};
  hooks.operand = Heard::hook;
  BUN_CTX *ctx = bun_open(&hooks, nullptr);
  const struct {
    Bytes packet;
    std::vector<std::string> calls;
  } cases[] = {
      {decl(1024, 7), {"HHabc"}},
      {decl(2, 8), {"IIabc"}},
      {decl(4, 7), {}},  // not inside a block
      {decl(1024, 9), {}},
  };
  for (const auto &c : cases) {
    Heard::calls.clear();
    ASSERT_EQ(s2a(c.packet, ctx).rc, 0);
    EXPECT_EQ(Heard::calls, c.calls);
  }
  Heard::calls.clear();
  ASSERT_EQ(s2a(decl(1024, 7)).rc, 0);  // no unparse context: no hook
  EXPECT_TRUE(Heard::calls.empty());
  bun_close(ctx);
}

// The compiler's object hook hears the subroutine named by an item 102.
struct Named {
  static inline std::vector<std::string> names;
  static int hook(BPA_HOOKREC *rec, BPA_CTX *) {
    names.push_back(std::to_string(rec->code) + ":" + std::string(rec->text, rec->end));
    return 0;
  }
};

TEST(AscSdpText, SubroutineNamesGoToTheCompilersHook) {
  BPA_HOOKS hooks{};
  hooks.object = Named::hook;
  BPA_CTX *ctx = cc::open(&hooks);
  Named::names.clear();
  const Result r = a2s("<1024 A>\n\t<102>calc_fee\n\t<103>other\n</1024>\n", 0, ctx);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(Named::names, std::vector<std::string>{"4:calc_fee"});
  bpa_close(ctx);
}

TEST(AscSdpText, ReaderRefusesWithMessageAndRow) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "<1>\n";
  const struct {
    const char *what;
    std::string text;
    int rc;
    std::string msg;
    int row;
  } cases[] = {
      {"no leading <", "x<5>a\n", 90, "First character must be stago", 1},
      {"header line without its end", "# x", 90, "", 0},
      {"letter outside the table", "<5>\n<6 q>a\n", 90, "illegal character inside start tag", 2},
      {"name instead of a Nid", "<a>x\n", 90, "illegal character inside start tag", 1},
      {"sign inside the Nid", "<5-1>x\n", 90, "illegal character inside start tag", 1},
      {"Nid of 10 characters", "<+123456789>x\n", 90, "nid too long", 1},
      {"tag of 90 characters", "<" + std::string(90, '1') + ">x\n", 90, "illegal tag", 1},
      {"zero byte in a text", "<5>\n\t<6>a\\00\n", 90, "illegal character in data", 2},
      {"zero byte in a text of type c", "<6 c>a\\00\n", 90, "illegal character in data", 1},
      {"value without its line end", "<5>\n\t<6>a", 90, "newline character requered", 2},
      {"value without its ]", "<6>[a\n", 90, "no matching prot close character", 1},
      {"< in the middle of a line", "<5>\n\t<6>a\nb<7>c\n", 90, "missing stago character", 3},
      {"nesting deeper than a packet holds", deep, 51, "sdp_naplev error", 40},
  };
  for (const auto &c : cases) {
    const Result r = a2s(c.text);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.err.msg, c.msg) << c.what;
    EXPECT_EQ(r.err.row, c.row) << c.what;
    EXPECT_TRUE(r.data.empty()) << c.what;
  }
  // Zero bytes are data in octets.
  EXPECT_EQ(a2s("<6 o>a\\00\n").data, [] { Packet p; return p.leaf(6, 4, Bytes{'a', 0}).bytes(); }());
}

TEST(AscSdpText, WriterRefuses) {
  Packet nine;
  nine.leaf(5, 9, bytes("x"));
  Bytes truncated = [] { Packet p; return p.open(1).leaf(2, 7, text("abcdef")).close().bytes(); }();
  truncated.resize(truncated.size() - 2);
  Bytes overrun = [] { Packet p; return p.open(1).leaf(2, 7, text("abcdef")).close().bytes(); }();
  overrun[8 + 3] = 200;  // the leaf behind the level's 8-byte header runs past it
  // Forty constructors, one inside the other: deeper than a packet reads.
  Bytes deep = {0x47, 0, 5, 6, 'x', 0};
  for (int i = 0; i < 41; ++i) {
    Bytes outer = {0xC4, 0, 1, uint8_t(deep.size() + 4)};
    outer.insert(outer.end(), deep.begin(), deep.end());
    deep = outer;
  }
  const struct {
    const char *what;
    Bytes packet;
    int rc;
    std::string msg;
  } cases[] = {
      {"type 9", nine.bytes(), 90, ""},
      {"packet shorter than its item", truncated, 51, "sdp_oprd error"},
      {"nesting deeper than a packet reads", deep, 51, "sdp_oprd error"},
      {"three bytes", Bytes{0x47, 0, 5}, 51, "sdp_oprd error"},
      {"nested item past its constructor", overrun, 51, "sdp_oprd error"},
  };
  for (const auto &c : cases) {
    const Result r = s2a(c.packet);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.err.msg, c.msg) << c.what;
    EXPECT_TRUE(r.text.empty()) << c.what;
  }
}

}  // namespace
