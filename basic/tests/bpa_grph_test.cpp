// Graph programs: the text form compiled into an SDP packet, the Basic and
// condition leaves compiled on the way, data leaves with their escapes, and
// malformed texts refused with the position of the fault.
#include <string>
#include <vector>

#include "bpa_test_util.h"
#include "veq/sdp.h"

namespace {

// One item of a packet, in the order of the packet.
struct Item {
  int depth, nid, constr, expand, cls, type;
  Bytes data;  // leaves only
  bool operator==(const Item &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Item &i) {
  o << "{" << i.depth << ", " << i.nid << ", c" << i.constr << " e" << i.expand << " k" << i.cls
    << " t" << i.type << ", [";
  for (uint8_t b : i.data) o << int(b) << " ";
  return o << "]}";
}

void walk(SDP_ADM *h, int depth, std::vector<Item> &v) {
  const SDP_ITEM *it = sdp_current(h);
  Item i{depth, sdp_nid(it), sdp_constr(it), sdp_expand(it), sdp_class(it), sdp_type(it), {}};
  if (!i.constr) i.data.assign(sdp_data(it), sdp_data(it) + sdp_dlength(it));
  v.push_back(i);
  if (i.constr && sdp_dlength(it) && sdp_nrdlev(h)) {
    do walk(h, depth + 1, v);
    while (sdp_next(h, SDP_ANY));
    sdp_erdlev(h);
  }
}

std::vector<Item> items(const Bytes &packet) {
  std::vector<Item> v;
  for (uint32_t off = 0; off < packet.size();) {
    SDP_ADM *h = sdp_oprdl(nullptr, packet.data() + off, uint32_t(packet.size() - off));
    if (!h) {
      ADD_FAILURE() << "unreadable item at " << off;
      break;
    }
    walk(h, 0, v);
    off += sdp_length(packet.data() + off);
    sdp_close(h);
  }
  return v;
}

struct Graph {
  Compiler c;
  explicit Graph(const BPA_HOOKS *hooks = nullptr) : c(BPA_KIND_SUBR, nullptr, -1, hooks) {}
  int rc = -1;
  // The packet of text; rc holds the result.
  Bytes compile(const std::string &text, int dropRem = 0, int convert = 0) {
    uint8_t *out = reinterpret_cast<uint8_t *>(&rc);  // must be replaced
    uint32_t len = 77;
    rc = bpa_graph(c.ctx, text.c_str(), &out, &len, dropRem, convert);
    Bytes b;
    if (rc == 0 && out) b.assign(out, out + len);
    if (rc != 0) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(len, 0u);
    }
    bpa_free(rc == 0 ? out : nullptr);
    return b;
  }
  // The error code and its offset in text (-1 without a position).
  std::pair<int, long> err(const std::string &text) {
    compile(text);
    const char *at = bpa_graph_errpos(c.ctx);
    return {rc, at ? long(at - text.c_str()) : -1L};
  }
};

// x = 1 as the only line of a routine in label form: line 0, indent 0.
const Bytes kX1 = line(0, 0, {stm(0, {{40}, "+1", {1, 37}, "x"})});

TEST(BpaGrph, GoldenPacket) {
  Graph g;
  const Bytes p = g.compile("# a graph\n#\n<1024 A>\n\t<4>\n\t\t<100 b>\nx = 1\n\t</4>\n</1024>\n");
  ASSERT_EQ(g.rc, 0);
  // Level constructors keep the 4-byte length form; the Basic leaf's data
  // starts at an even offset, its filler byte behind it.
  const Bytes expect = cat({{0xD4, 0x04, 0x00, 0xFF, 0, 0, 0, 35},
                            {0xE4, 0x00, 0x04, 0xFF, 0, 0, 0, 27},
                            {0x62, 0x00, 100, 19},
                            kX1,
                            {0}});
  EXPECT_EQ(p, expect);
}

// A main node holding one step of each type 1 to 9, with the leaves that
// the graph interpreter reads.
TEST(BpaGrph, EveryNodeType) {
  const char *text =
      "<1024 A>\n"
      "\t<1 P>\n\t\t<101 b>\nn < 3\n\t\t<100 b>\nx = 1\n\t</1>\n"
      "\t<2>\n\t\t<101 b>\nn = 1\n\t</2>\n"
      "\t<3 +>\n\t\t<10 n>sel</10>\n\t</3>\n"
      "\t<4>\n\t\t<100 b>\nx = 1\n\t</4>\n"
      "\t<5>\n\t\t<102 c>lib.sub\n\t</5>\n"
      "\t<6 U>\n\t\t<7 s></7>\n\t</6>\n"
      "\t<7>\n\t\t<20 c>f\n\t\t<21 o>[\nab\\]\\5c]\n\t</7>\n"
      "\t<8 n>\n\t\t<30 a>s.t</30>\n\t</8>\n"  // a newline behind the tag: a constructor
      "\t<9 x>\n\t\t<100 b></100>\n\t</9>\n"
      "</1024>\n";
  Graph g;
  const Bytes p = g.compile(text);
  ASSERT_EQ(g.rc, 0) << bpa_graph_errpos(g.c.ctx);
  auto txt = [](const char *s) { return B(s).b; };
  const Bytes cond3 = {38, 'n', 0, 40, '+', '3', 0, 12};
  const Bytes cond1 = {38, 'n', 0, 40, '+', '1', 0, 8};
  const std::vector<Item> expect = {
      {0, 1024, 1, 1, 1, 4, {}},
      {1, 1, 1, 1, 3, 4, {}}, {2, 101, 0, 1, 2, 2, cond3}, {2, 100, 0, 1, 2, 2, kX1},
      {1, 2, 1, 1, 2, 4, {}}, {2, 101, 0, 1, 2, 2, cond1},
      {1, 3, 1, 0, 2, 4, {}}, {2, 10, 0, 1, 2, 6, txt("sel")},
      {1, 4, 1, 1, 2, 4, {}}, {2, 100, 0, 1, 2, 2, kX1},
      {1, 5, 1, 1, 2, 4, {}}, {2, 102, 0, 1, 2, 1, txt("lib.sub")},
      {1, 6, 1, 1, 0, 4, {}}, {2, 7, 0, 1, 2, 0, {}},
      {1, 7, 1, 1, 2, 4, {}}, {2, 20, 0, 1, 2, 1, txt("f")}, {2, 21, 0, 1, 2, 4, {'a', 'b', ']', 0x5c}},
      {1, 8, 1, 1, 2, 4, {}}, {2, 30, 0, 1, 2, 7, txt("s.t")},
      {1, 9, 1, 0, 2, 4, {}}, {2, 100, 0, 1, 2, 2, {}},
  };
  EXPECT_EQ(items(p), expect);
}

TEST(BpaGrph, DataLeaves) {
  struct Case {
    const char *leaf;  // one leaf line inside a main node
    Bytes data;
  };
  const Case cases[] = {
      {"<5 c>text", B("text").b},
      {"<5 c>text</5>", B("text").b},              // cut at "</"
      {"<5 c>a\\,b\\\\c", B("a,b\\c").b},
      {"<5 s>\\00", {0}},                           // one 0 byte, no NUL behind
      {"<5 s>\\1fA\\0a", {0x1f, 'A', 0x0a}},
      {"<5 p>[line 1\\\nstill\n2]", {'l', 'i', 'n', 'e', ' ', '1', 's', 't', 'i', 'l', 'l', '\n', '2'}},
      {"<5 f>[\nx]</5>", {'x'}},                   // the newline behind '[' is skipped
      {"<5 n></5>", {0}},
      {"<5 b x></5>", {}},                         // an empty Basic leaf
  };
  for (const Case &c : cases) {
    Graph g;
    const Bytes p = g.compile(std::string("<1024 A>\n") + c.leaf + "\n</1024>\n");
    ASSERT_EQ(g.rc, 0) << c.leaf;
    const std::vector<Item> v = items(p);
    ASSERT_EQ(v.size(), 2u) << c.leaf;
    EXPECT_EQ(v[1].data, c.data) << c.leaf;
  }
}

TEST(BpaGrph, MalformedTexts) {
  struct Case {
    std::string text;
    int rc;
    long at;  // offset of the fault
  };
  const std::string deep = [] {
    std::string t;
    for (int i = 0; i < 40; ++i) t += "<" + std::to_string(i + 1) + ">\n";
    for (int i = 40; i > 0; --i) t += "</" + std::to_string(i) + ">\n";
    return t;
  }();
  const Case cases[] = {
      {"", 90, 0},
      {" <1024 A>\n</1024>\n", 90, 0},                   // a blank before the first tag
      {"# no newline", 90, 0},
      {"#c\nx\n", 90, 3},
      {"<1024 A>\n<5 c>x\n", 90, 0},                      // the closing tag is missing
      {"<1024 A>\n</1024>\n</7>\n", 90, 17},               // a closing tag that closes nothing
      {"<1024 A>\n<5 Q>x\n</1024>\n", 90, 12},             // unknown flag
      {"<1024 A>\n<5 cz>x\n</1024>\n", 90, 13},            // unknown data type
      {"<1024 A>\n<5c>x\n</1024>\n", 90, 11},              // a letter in the number
      {"<1024 A>\n<65536 c>x\n</1024>\n", 90, 10},         // above 16 bits
      {"<1024 A>\n<5 c\n</1024>\n", 90, 9},                // no '>' on the tag
      {"<1024" + std::string(86, ' ') + ">\n</1024>\n", 90, 0},  // 92 characters
      {"<1024 A>\nx <5>\n", 90, 11},                      // no '<' begins a line
      {"<1024 A>\n<100 b>\nx = 1\n", 90, 9},               // no tag ends the Basic
      {"<1024 A>\n<5 c>[abc\n</1024>\n", 90, 14},          // no ']'
      {"<1024 A>\n<5 c>x\\0", 90, 9},                     // no newline behind the data
      {"<1024 A>\n<5 s>\\0g\n</1024>\n", 90, 14},          // no hex digit
      {"<1024 A>\n<5 c>a\\00b\n</1024>\n", 90, 9},         // NUL in a text leaf
      {"<[1>\n", 90, 0},                                 // no ']' behind "<["
      {"<[1]>\n", 90, 1},
      {deep, 90, long(deep.find("<40>"))},
      // Basic: 51 with the position in the line; a condition: its own code.
      {"<1024 A>\n<100 b>\nx = 1\ny = = 2\n</1024>\n", 51, 27},
      {"<1024 A>\n<100 b>\n" + std::string(256, 'x') + "\n</1024>\n", 51, 17 + 255},
      {"<1024 A>\n<101 b>\nx +\n</1024>\n", 9, 20},
      {"<1024 A>\n<101 b>\n\"a\" & b\n</1024>\n", 14, 17},
  };
  for (const Case &c : cases) {
    Graph g;
    EXPECT_EQ(g.err(c.text), std::make_pair(c.rc, c.at)) << c.text;
  }
  // 39 levels are what a packet holds.
  std::string ok;
  for (int i = 0; i < 39; ++i) ok += "<" + std::to_string(i + 1) + ">\n";
  for (int i = 39; i > 0; --i) ok += "</" + std::to_string(i) + ">\n";
  Graph g;
  EXPECT_EQ(items(g.compile(ok)).size(), 39u);
  EXPECT_EQ(bpa_graph_errpos(g.c.ctx), nullptr);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  EXPECT_EQ(bpa_graph(g.c.ctx, nullptr, &out, &len, 0, 0), 90);
}

std::vector<std::string> reported;
int objectHook(BPA_HOOKREC *rec, BPA_CTX *) {
  reported.emplace_back(rec->text, rec->end);
  EXPECT_EQ(rec->code, 4);
  return 0;
}

TEST(BpaGrph, HooksRemsAndByteOrder) {
  // The subroutine of node 102 goes to the object hook.
  BPA_HOOKS hooks{};
  hooks.object = objectHook;
  reported.clear();
  Graph h(&hooks);
  h.compile("<1024 A>\n<102 c>lib.sub</102>\n<103 c>other\n</1024>\n");
  EXPECT_EQ(h.rc, 0);
  EXPECT_EQ(reported, std::vector<std::string>{"lib.sub"});

  // dropRem 1 drops the comments of the Basic leaves.
  const std::string text = "<1024 A>\n<100 b>\nrem note\nx = 1\n</1024>\n";
  Graph a, b;
  const std::vector<Item> kept = items(a.compile(text, 0)), dropped = items(b.compile(text, 1));
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(kept[1].data, cat({line(0, 0, {stm(26, {"note"})}), {0}, line(1, 0, {stm(0, {{40}, "+1", {1, 37}, "x"})})}));
  EXPECT_EQ(dropped[1].data, cat({{4, 0, 0, 0}, line(1, 0, {stm(0, {{40}, "+1", {1, 37}, "x"})})}));

  // convert 1: the code in the other byte order (here the colour word of
  // color; the line number 0 reads the same either way).
  const std::string colour = "<1024 A>\n<100 b>\ncolor bg, red, f\n</1024>\n";
  Graph n, s;
  const std::vector<Item> native = items(n.compile(colour)), swapped = items(s.compile(colour, 0, 1));
  ASSERT_EQ(s.rc, 0);
  ASSERT_EQ(native.size(), 2u);
  ASSERT_EQ(swapped.size(), 2u);
  EXPECT_EQ(native[1].data, cat({line(0, 0, {stm(32, {{6, 128, 0x00, 0x02, 0x30, 0x00, 37}, "f"})}), {0}}));
  EXPECT_EQ(swapped[1].data, cat({line(0, 0, {stm(32, {{6, 128, 0x00, 0x30, 0x02, 0x00, 37}, "f"})}), {0}}));
  // A packet that is no graph program in stored form gives no byte order.
  Graph o;
  EXPECT_EQ(o.compile("<5 A>\n<100 b>\nx = 1\n</5>\n", 0, 1), Bytes{});
  EXPECT_EQ(o.rc, 90);
}

}  // namespace
