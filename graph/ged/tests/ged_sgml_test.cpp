// The tagged text form of graph contents: the written layout, the reader's
// grammar, the values the writer brackets so that they read back, random
// packets read back identical, and malformed texts that end the reading.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "veq/ged.h"
#include "veq/sdp.h"

namespace {

// One packet item as the tests compare them.
struct Item {
  bool constr;
  int expand, cls, type, nid;
  std::string data;
  std::vector<Item> items;
  bool operator==(const Item &o) const {
    return constr == o.constr && expand == o.expand && cls == o.cls && type == o.type && nid == o.nid &&
           data == o.data && items == o.items;
  }
};

std::vector<Item> level(SDP_ADM *h) {
  std::vector<Item> out;
  for (const SDP_ITEM *it = sdp_current(h); it; it = sdp_next(h, SDP_ANY)) {
    Item i{bool(sdp_constr(it)), sdp_expand(it), sdp_class(it), sdp_type(it), sdp_nid(it), {}, {}};
    if (i.constr) {
      if (sdp_dlength(it) && sdp_nrdlev(h)) {
        i.items = level(h);
        sdp_erdlev(h);
      }
    } else {
      i.data.assign(reinterpret_cast<const char *>(sdp_data(it)), sdp_dlength(it));
    }
    out.push_back(i);
  }
  return out;
}

// The items of a packet as read from text.
std::vector<Item> read(const std::string &text) {
  gedSgml s(text.c_str());
  std::vector<Item> out;
  if (!s.Packet()) return out;
  // A read handle sees one outer item: each is read on its own.
  const SDP_ITEM *b = sdp_buffer(s.Packet());
  for (uint32_t at = 0, used = sdp_bufused(s.Packet()); at < used; at += sdp_length(b + at)) {
    SDP_ADM *h = sdp_oprdl(nullptr, b + at, used - at);
    if (!h) break;
    for (const Item &i : level(h)) out.push_back(i);
    sdp_close(h);
  }
  return out;
}

// Packets built for the tests.
struct Packet {
  SDP_ADM *h = sdp_open(nullptr, 256);
  ~Packet() { sdp_close(h); }
  Packet &open(int nid, int cls = 2, int expand = 1) {
    sdp_naplev(h, expand, cls, 4, nid);
    return *this;
  }
  Packet &close() {
    sdp_eaplev(h);
    return *this;
  }
  Packet &put(int nid, int type, const std::string &data, int cls = 2, int expand = 1) {
    sdp_append(h, expand, 0, cls, type, nid, uint32_t(data.size()), data.data());
    return *this;
  }
  Packet &text(int nid, const std::string &s, int cls = 2, int type = 7) { return put(nid, type, s + '\0', cls); }
  const SDP_ITEM *item() const { return sdp_buffer(h); }
  std::string write() const {
    gedSgml s(item());
    return s.Text() ? std::string(s.Text(), size_t(s.Length())) : std::string("<none>");
  }
  std::vector<Item> items() const {
    SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(h), sdp_bufused(h));
    std::vector<Item> out = level(r);
    sdp_close(r);
    return out;
  }
};

TEST(GedSgml, TheLoopExampleBothWays) {
  Packet p;
  p.open(1024).text(3, "Loop", 1).close();
  const std::string text = p.write();
  EXPECT_EQ(text, "<1024>\n\t<3 A>Loop\n</1024>\n");
  EXPECT_EQ(read(text), p.items());
  gedSgml s(text.c_str());
  EXPECT_EQ(s.Length(), long(text.size()) + 1);
  EXPECT_STREQ(s.Text(), text.c_str());
}

TEST(GedSgml, ALongValueIsBrokenIntoLinesOf78) {
  // 200 characters at depth 1 behind a tag of 6 characters ("<12 A>").
  std::string value;
  for (int i = 0; i < 200; ++i) value += char('a' + i % 26);
  Packet p;
  p.open(1024).text(12, value, 1).close();
  const std::string text = p.write();
  const std::string want = "<1024>\n\t<12 A>[\n" + value.substr(0, 78) + "\\\n" + value.substr(78, 78) + "\\\n" +
                           value.substr(156) + "]\n</1024>\n";
  EXPECT_EQ(text, want);
  EXPECT_EQ(value.substr(156).size(), 44u);
  EXPECT_EQ(read(text), p.items());
}

TEST(GedSgml, EscapingByDataType) {
  struct {
    int type;
    std::string data;
    std::string written;  // behind the tag "<5 x>" of the type letter x
  } cases[] = {
      {7, std::string("a\tb") + '\0', "[\na\tb]\n"},  // text: a tab stays, bracketed
      {0, "a\tb", "a\\09b\n"},                        // strict: escaped
      {4, std::string("\x01\xff\\", 3), "\\01\xff\\\\\n"},
      {2, "x\ny", "[\nx\ny]\n"},                      // code items as text bytes, never compiled
      {5, "[x]", "[[x\\]]\n"},
  };
  const char letters[] = "scbpofn";
  for (const auto &c : cases) {
    Packet p;
    p.put(5, c.type, c.data);
    const std::string tag = c.type < 7 ? std::string("<5 ") + letters[c.type] + ">" : "<5>";
    EXPECT_EQ(p.write(), tag + c.written) << c.type;
    EXPECT_EQ(read(p.write()), p.items()) << c.type;
  }
}

TEST(GedSgml, ValuesItsReaderWouldTakeOtherwiseAreBracketed) {
  // Each reads back unchanged; the plain form would lose or change it.
  struct {
    std::string value;
    std::string written;
  } cases[] = {
      {"", "[]"},                      // plain: the end tag, read as a constructor
      {"  two blanks", "[  two blanks]"},  // plain: blanks skipped
      {"a<b", "[a<b]"},                // plain: ends at '<'
      {"\"quoted\" rest", "[\"quoted\" rest]"},  // plain: both quotes kept, the rest lost
      {"<b> bold", "[\n<b> bold]"},    // plain: opens a constructor; '[' '<' loses the '<'
      {"a</b", "[a</b]"},
      {"plain", "plain"},
  };
  for (const auto &c : cases) {
    Packet p;
    p.text(3, c.value);
    EXPECT_EQ(p.write(), "<3>" + c.written + "\n") << c.value;
    EXPECT_EQ(read(p.write()), p.items()) << c.value;
  }
}

TEST(GedSgml, TheReaderGrammar) {
  using V = std::vector<Item>;
  auto text = [](int nid, const std::string &s, int cls = 2) {
    return Item{false, 1, cls, 7, nid, s + '\0', {}};
  };
  auto constr = [](int nid, V items, int expand = 1) { return Item{true, expand, 2, 4, nid, {}, items}; };
  struct {
    const char *text;
    V want;
  } cases[] = {
      // The written form of an empty text: an empty constructor.
      {"<1024>\n\t<3 A></3>\n</1024>\n", {constr(1024, {Item{true, 1, 1, 4, 3, {}, {}}})}},
      // Tags anywhere on a line; the end tag behind a value is passed over.
      {"<1><2>x</2><3 +>y</3></1>", {constr(1, {text(2, "x"), Item{false, 0, 2, 7, 3, std::string("y\0", 2), {}}})}},
      // A start tag after blanks opens a constructor.
      {"<1>  <2>v\n</1>", {constr(1, {text(2, "v")})}},
      // Quoted values keep their quotes; brackets drop a line end behind '['.
      {"<2>\"a b\"</2>\n<3>[\nq\\]r]\n", {text(2, "\"a b\""), text(3, "q]r")}},
      // Of a run of '<' only the last ends a plain value; the tag it
      // begins is passed over as the value's end tag.
      {"<2>a<<b</2>\n<3>c\n", {text(2, "a<"), text(3, "c")}},
      // Minus one is Nid 65535; '+' and 'x' clear the expand bit; D is class 2.
      {"<-1 Dx>v\n", {Item{false, 0, 2, 7, 65535, std::string("v\0", 2), {}}}},
      // An end tag at the outermost level ends the reading.
      {"<2>a\n</9>\n<3>b\n", {text(2, "a")}},
      // Escapes: '\' line end and '\' '<' stand for nothing.
      {"<2>[a\\\nb\\<c\\41]\n", {text(2, "abcA")}},
      // Type 2 ('b') keeps an empty value behind its tag.
      {"<2 b></2>\n", {Item{false, 1, 2, 2, 2, {}, {}}}},
  };
  for (const auto &c : cases) EXPECT_EQ(read(c.text), c.want) << c.text;
}

TEST(GedSgml, MalformedTextsEndTheReadingAndKeepWhatWasRead) {
  using V = std::vector<Item>;
  const Item a{false, 1, 2, 7, 2, std::string("a\0", 2), {}};
  const Item open1{true, 1, 2, 4, 1, {}, {a}};
  struct {
    std::string text;
    V want;
  } cases[] = {
      {"<1>\n<2>a\n<3 q>b\n", {open1}},                   // a letter not listed
      {"<1>\n<2>a\n<1234567890>b\n", {open1}},            // a number of ten characters
      {"<1>\n<2>a\n<3>[never closed\n", {open1}},         // bracket without ']'
      {"<1>\n<2>a\n<3>\"never closed\n", {open1}},        // quote without its mate
      {"<1>\n<2>a\n<3>no line end", {open1}},
      {"<1>\n<2>a\n<" + std::string(600, '1') + ">b\n", {open1}},  // a tag of 602 characters
      {"<1>\n<2>a\n<3>[x\\4]\n", {open1}},                 // broken escape
      {"<1>\n<2>a\n<3>[x\\]\n", {open1}},                  // escaped ']' only
      {"<1>\n<2>a\n<3>\\", {open1}},                       // backslash at the end
      {"<1>\n<2>a\n<3 c>[a\\00b]\n", {open1}},             // NUL inside a text
  };
  for (const auto &c : cases) EXPECT_EQ(read(c.text), c.want) << c.text.substr(0, 40);
  // Texts that are no tagged text at all.
  EXPECT_EQ(gedSgml("no tag").Packet(), nullptr);
  EXPECT_EQ(gedSgml("").Packet(), nullptr);
  EXPECT_EQ(gedSgml(static_cast<const char *>(nullptr)).Packet(), nullptr);
  EXPECT_EQ(gedSgml(static_cast<const SDP_ITEM *>(nullptr)).Text(), nullptr);
}

TEST(GedSgml, FortyLevelsStopAtThePacketsDepth) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "<" + std::to_string(i + 1) + ">\n";
  text += "<99>deep\n";
  std::vector<Item> items = read(text);
  int depth = 0;
  for (const std::vector<Item> *l = &items; !l->empty(); l = &l->front().items) ++depth;
  EXPECT_EQ(depth, SDP_MAXLEVEL);
}

TEST(GedSgml, AGraphTextBeyond128KBIsHeldWhole) {
  // Larger than the biggest block of the module's memory manager.
  Packet p;
  p.open(1024, 1);
  for (int i = 0; i < 3000; ++i) p.open(4).text(103, "Step " + std::to_string(i) + ": books the entry").close();
  p.close();
  const std::string text = p.write();
  EXPECT_GT(text.size(), 131056u);
  gedSgml back(text.c_str());
  ASSERT_NE(back.Packet(), nullptr);
  EXPECT_EQ(sdp_bufused(back.Packet()), sdp_bufused(p.h));
  EXPECT_EQ(read(text), p.items());
}

TEST(GedSgml, DataTypesAbove7EndTheWriting) {
  Packet p;
  p.open(1).text(2, "kept").put(3, 9, "x").text(4, "lost").close();
  EXPECT_EQ(p.write(), "<1>\n\t<2>kept\n\t<3>");
}

// Random packets: constructors (type 4) to a few levels, primitives of
// every writable type with random bytes (texts without NUL, NUL-ended).
void randomLevel(Packet &p, std::mt19937 &rng, int depth) {
  std::uniform_int_distribution<int> count(0, 5), kind(0, 9), nid(0, 65535), cls(0, 3), bit(0, 1), len(0, 120),
      byte(0, 255), type(0, 7), pick(0, 5);
  const char *awkward[] = {"", " ", "<", "\"", "[", "\\"};
  for (int n = count(rng); n > 0; --n) {
    if (depth < 6 && kind(rng) < 2) {
      sdp_naplev(p.h, bit(rng), cls(rng), 4, nid(rng));
      randomLevel(p, rng, depth + 1);
      sdp_eaplev(p.h);
      continue;
    }
    const int t = type(rng);
    std::string data = awkward[pick(rng)];
    for (int k = len(rng); k > 0; --k) data += char(byte(rng));
    if (t == 1 || t == 6 || t == 7) {
      for (char &ch : data)
        if (!ch) ch = 'z';
      data += '\0';
    }
    sdp_append(p.h, bit(rng), 0, cls(rng), t, nid(rng), uint32_t(data.size()), data.data());
  }
}

TEST(GedSgml, RandomPacketsReadBackIdentical) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 400; ++round) {
    Packet p;
    sdp_naplev(p.h, 1, 1, 4, 1024);
    randomLevel(p, rng, 1);
    sdp_eaplev(p.h);
    const std::string text = p.write();
    gedSgml back(text.c_str());
    ASSERT_NE(back.Packet(), nullptr);
    ASSERT_EQ(std::string(reinterpret_cast<const char *>(sdp_buffer(back.Packet())), sdp_bufused(back.Packet())),
              std::string(reinterpret_cast<const char *>(sdp_buffer(p.h)), sdp_bufused(p.h)))
        << "round " << round << "\n"
        << text;
  }
}

}  // namespace
