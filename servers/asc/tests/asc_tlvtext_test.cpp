// The tagged text of TLV buffers: what the writer writes for each kind of
// item and name, what the reader makes of hand-written texts, and the texts
// it refuses (message, code and row).
#include "asc_test_util.h"

namespace asc_tlvtext_test {

using namespace asct;

constexpr uint16_t kText = 0xCF00;     // named text, class 2
constexpr uint16_t kBytes = 0xCC00;    // named octets
constexpr uint16_t kCons = 0xDC00;     // named constructor

struct WriteCase {
  const char *what;
  Bytes obj;
  std::string text;
};

// Written texts and the items they read back as (every item read has the
// unprotect bit, which these items carry already).
TEST(AscTlvText, ItemsAreWrittenAsTheirTagsAndReadBack) {
  const std::string v300 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += char('a' + i % 26);
    return s;
  }();
  const WriteCase cases[] = {
      {"named text", item(kText, "nm", text("abc")), "<nm>abc\n"},
      {"unnamed text: its Nid", item(0xC705, "", text("abc")), "<5>abc\n"},
      {"name of digits", item(kText, "5", text("abc")), "<[5]>abc\n"},
      {"empty name", item(kText, "", text("abc")), "<->abc\n"},
      {"name -", item(kText, "-", text("abc")), "<[-]>abc\n"},
      {"name with blank, ] and \\", item(kText, "a b]\\", text("x")), "<[a b\\]\\\\]>x\n"},
      {"name beginning with /", item(kText, "/x", text("x")), "<[/x]>x\n"},
      {"name holding a line end and <", item(kText, "a\n\t<b", text("x")), "<[a\n\t<b]>x\n"},
      {"empty value of such a name", item(kBytes, "a\n\t<b", {}), "<[a\n\t<b] o>[]\n"},
      {"Nid of a named item", item(0xCF07, "nm", text("x")), "<nm 7>x\n"},
      {"classes and data types", item(0x8C09, "nm", bytes("x")), "<nm 9 Uo>x\n"},
      {"class A text", item(0xAF00, "nm", text("x")), "<nm A>x\n"},
      {"class P number", item(0xEE00, "nm", text("+1")), "<nm Pn>+1\n"},
      {"value beginning with [", item(kText, "nm", text("[x]y")), "<nm>[[x\\]y]\n"},
      {"value holding </", item(kText, "nm", text("a</b")), "<nm>[a</b]\n"},
      {"text with a line end", item(kText, "nm", text("ab\ncd")), "<nm>[\nab\ncd]\n"},
      {"text ending with a line end", item(kText, "nm", text("ab\n")), "<nm>[\nab\n]\n"},
      {"backslash", item(kText, "nm", text("a\\b")), "<nm>a\\\\b\n"},
      {"octets: 0x00, 0x7f, 0x9f, 0xa0", item(kBytes, "nm", Bytes{0, 0x7F, 0x9F, 0xA0, 'z'}),
       "<nm o>\\00\\7f\\9f\xA0z\n"},
      {"empty text", item(kText, "nm", text("")), "<nm></nm>\n"},
      {"empty octets", item(kBytes, "nm", {}), "<nm o></nm>\n"},
      {"empty unnamed octets", item(0xC405, "", {}), "<5 o></5>\n"},
      {"empty constructor", item(kCons, "nm", {}), "<nm>\n</nm>\n"},
      {"constructor", item(kCons, "c", cat({item(kText, "a", text("1")), item(0xD403, "", item(kText, "b", text("2")))})),
       "<c>\n\t<a>1\n\t<3>\n\t\t<b>2\n\t</3>\n</c>\n"},
      {"300 octets at width 78", item(kBytes, "nm", bytes(v300)),
       "<nm o>[\n" + v300.substr(0, 78) + "\\\n" + v300.substr(78, 78) + "\\\n" + v300.substr(156, 78) + "\\\n" +
           v300.substr(234) + "]\n"},
  };
  for (const WriteCase &c : cases) {
    const Result w = t2a(c.obj);
    ASSERT_EQ(w.rc, 0) << c.what << ": " << w.err.msg;
    EXPECT_EQ(w.text, c.text) << c.what;
    const Result r = a2t(c.text);
    ASSERT_EQ(r.rc, 0) << c.what << ": " << r.err.msg;
    EXPECT_EQ(r.data, c.obj) << c.what;
  }
}

// A frame item is written with the frame name given, or its Nid, and the
// letter F; the reader hands the frame name back ("retd" without a name).
TEST(AscTlvText, FrameItems) {
  const Bytes frame = item(0xB456, "", item(kText, "a", text("1")));
  EXPECT_EQ(t2a(frame, 0, "out").text, "<out F>\n\t<a>1\n</out>\n");
  EXPECT_EQ(t2a(frame).text, "<86 F>\n\t<a>1\n</86>\n");
  const struct {
    std::string text, frame;
  } reads[] = {{"<out F>\n\t<a>1\n</out>\n", "out"}, {"<86 F>\n\t<a>1\n</86>\n", "retd"}, {"<- F>\n</->\n", ""}};
  for (const auto &c : reads) {
    std::string name = "unset";
    const Result r = a2t(c.text, 0, 0, &name);
    ASSERT_EQ(r.rc, 0) << c.text;
    EXPECT_EQ(name, c.frame) << c.text;
    EXPECT_EQ(r.data[0], 0xB4) << c.text;
    EXPECT_EQ(r.data[1], 0x56) << c.text;
  }
  // Only a frame item is one: other items of Nid 0x56 keep their kind.
  const Bytes named = item(0xCF56, "nm", text("x"));
  const Result w = t2a(named, 0, "out");
  EXPECT_EQ(w.text, "<nm 86>x\n");
  EXPECT_EQ(a2t(w.text).data, named);
}

// An end tag brackets its name as the start tag does: neither the name's
// '>' nor a '<' behind a line end in it ends or starts a tag.
TEST(AscTlvText, BracketedNamesInEndTags) {
  const std::string name = "[\"<\n#\v>\n<< ttt\x92\x8b\x96\xcc>]";
  const std::string text = "<" + name + ">\n</" + name + ">\n";
  const Result r = a2t(text, 'U');
  ASSERT_EQ(r.rc, 0) << r.err.msg;
  const Result w = t2a(r.data, 'U');
  ASSERT_EQ(w.rc, 0) << w.err.msg;
  const Result again = a2t(w.text, 'U');
  ASSERT_EQ(again.rc, 0) << again.err.msg;
  EXPECT_EQ(again.data, r.data);
}

// Hand-written texts.
TEST(AscTlvText, ReaderTakesHandWrittenForms) {
  const struct {
    const char *what;
    std::string text;
    Bytes obj;
  } cases[] = {
      {"value cut at its end tag", "<x>abc</x>\n", item(kText, "x", text("abc"))},
      {"bracketed value ends at its first ]", "<x>[a]b]\n", item(kText, "x", text("a"))},
      {"the unprotect bit is set", "<x U>a\n", item(0x8700 | 0x0800, "x", text("a"))},
      {"data type 2, which cannot be written", "<x i>ab\n", item(0xCA00, "x", text("ab"))},
      {"letters in any order with blanks", "<x 3 o  A>a\n", item(0xAC03, "x", bytes("a"))},
      {"escapes", "<x o>\\41\\\\\\]\\7e\n", item(kBytes, "x", Bytes{0x41, '\\', ']', 0x7E})},
      {"an escaped line end continues the value", "<x>[\nab\\\ncd]\n", item(kText, "x", text("abcd"))},
      {"header lines", "#\n# any comment\n<x>a\n", item(kText, "x", text("a"))},
      {"missing end tags at the end", "<c>\n\t<a>1\n", item(kCons, "c", item(kText, "a", text("1")))},
      {"text behind an end tag at the top", "<c>\n</c>\n</x>\n<d>x\n", item(kCons, "c", {})},
      {"items at the top", "<c>\n</c>\n<d>x\n", cat({item(kCons, "c", {}), item(kText, "d", text("x"))})},
      {"tags indented with blanks", "<c>\n \t <a>1\n  </c>\n", item(kCons, "c", item(kText, "a", text("1")))},
      {"text behind a bracketed value", "<a>[1] ignored\n", item(kText, "a", text("1"))},
      // Data type 5 marks a deleted item, which the buffer drops.
      {"deleted data type", "<c>\n<a z>1\n<b>2\n</c>\n", item(kCons, "c", item(kText, "b", text("2")))},
  };
  for (const auto &c : cases) {
    const Result r = a2t(c.text);
    ASSERT_EQ(r.rc, 0) << c.what << ": " << r.err.msg;
    EXPECT_EQ(r.data, c.obj) << c.what;
  }
}

// The static text "sf" of a data section: one line a row, the row end 0x9E
// written as a line end and read back from one.
TEST(AscTlvText, StaticTextOfADataSection) {
  const Bytes sf = item(kBytes, "sf", Bytes{'a', ' ', 'b', 0x9E, 0x9C, 'f', ';', 0x9E, 0x9F});
  const Result w = t2a(sf, 'S');
  ASSERT_EQ(w.rc, 0) << w.err.msg;
  EXPECT_EQ(w.text, "<sf o>[\na b\n\\9cf;\n\\9f]\n");
  EXPECT_EQ(a2t(w.text, 'S').data, sf);
  // In any other object, or under another name, it is a plain octet value.
  EXPECT_EQ(t2a(sf, 'K').text, "<sf o>a b\\9e\\9cf;\\9e\\9f\n");
  EXPECT_EQ(a2t("<sf o>[\na\nb]\n", 'K').data, item(kBytes, "sf", Bytes{'a', '\n', 'b'}));
}

TEST(AscTlvText, VersionControlIdInTheHeader) {
  const Result w = t2a(item(kText, "a", text("1")), 0, nullptr, "abc 1.2");
  EXPECT_EQ(w.text, "#\n# Version Control id:= abc 1.2\n#\n<a>1\n");
  std::string id;
  ASSERT_EQ(a2t(w.text, 0, 0, nullptr, &id).rc, 0);
  EXPECT_EQ(id, "abc 1.2");
  // Rows count from the first line behind the header.
  EXPECT_EQ(a2t("#\n# x\n<a>1\n<b q>2\n").err.row, 2);
}

// Line and tab widths come from the environment, with their bounds.
TEST(AscTlvText, LineAndTabWidths) {
  const Bytes wide = item(kText, "a", text(std::string(90, 'x')));
  {
    Env line("ASC_LINE_LEN", "5000");  // above 1000: 1000
    EXPECT_EQ(t2a(wide).text, "<a>" + std::string(90, 'x') + "\n");
    EXPECT_EQ(t2a(item(kText, "a", text(std::string(997, 'x')))).text.find('['), std::string::npos);
    EXPECT_NE(t2a(item(kText, "a", text(std::string(998, 'x')))).text.find('['), std::string::npos);
  }
  {
    Env line("ASC_LINE_LEN", "10");
    EXPECT_EQ(t2a(item(kText, "a", text("0123456789abc"))).text, "<a>[\n0123456789\\\nabc]\n");
  }
  // A TAB counts the tab width: 25 at most, so 3 levels take 75 columns
  // and a value of 4 characters passes the default width of 78.
  const Bytes deep = item(kCons, "c", item(kCons, "d", item(kCons, "e", item(kText, "a", text("1234")))));
  {
    Env tab("ASC_TAB_LEN", "99");
    EXPECT_NE(t2a(deep).text.find("<a>[\n1234]"), std::string::npos);
  }
  EXPECT_NE(t2a(deep).text.find("<a>1234\n"), std::string::npos);
}

struct RefusedWrite {
  const char *what;
  Bytes obj;
  int type;
  int rc;
  std::string msg;
};

TEST(AscTlvText, WriterRefuses) {
  const Bytes good = item(kText, "a", text("1"));
  Bytes truncated = item(kCons, "c", item(kText, "a", text("12345")));
  truncated[2] = 0;
  truncated[3] = 40;  // longer than the area
  Bytes inner = item(kCons, "c", item(kText, "a", text("12345")));
  inner[9] = 60;  // the nested item runs past its constructor
  Bytes noName = item(kText, "abc", text(""));
  noName.resize(7);  // the name has no NUL inside the item
  noName[3] = 7;
  const RefusedWrite cases[] = {
      {"data type 2", item(0xCA00, "a", bytes("x")), 0, 90, ""},
      {"data type 0", item(0xC800, "a", bytes("x")), 0, 90, ""},
      {"data type 3", item(0xCB00, "a", bytes("x")), 0, 90, ""},
      {"unknown object type", good, 'Q', 90, "objecttype unknown"},
      {"type X is a packet", good, 'X', 90, "objecttype unknown"},
      {"name of 60 characters", item(kText, std::string(60, 'n'), text("1")), 0, 90, "name too long"},
      {"quoted name of 60 characters", item(kText, std::string(58, '1'), text("1")), 0, 90, "name too long"},
      {"area shorter than its item", truncated, 0, 51, "tlv_open error"},
      {"nested item past its constructor", inner, 0, 51, "tlv_open error"},
      {"name without its NUL", noName, 0, 51, "tlv_open error"},
      {"area of 3 bytes", Bytes{0xCF, 0, 0}, 0, 51, "tlv_open error"},
  };
  for (const RefusedWrite &c : cases) {
    const Result r = t2a(c.obj, c.type);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.err.msg, c.msg) << c.what;
    EXPECT_TRUE(r.text.empty()) << c.what;
  }
  // 59 characters after quoting are written.
  EXPECT_EQ(t2a(item(kText, std::string(57, '1'), text("1"))).rc, 0);
}

struct RefusedRead {
  const char *what;
  std::string text;
  int rc;
  std::string msg;
  int row;
  int type = 0;
};

TEST(AscTlvText, ReaderRefusesWithMessageAndRow) {
  std::string deep;
  for (int i = 0; i < 12000; ++i) deep += "<a>\n";
  const RefusedRead cases[] = {
      {"no leading <", "abc\n", 90, "First character must be stago", 1},
      {"empty text", "", 90, "First character must be stago", 1},
      {"header line without its end", "# x", 90, "", 0},
      {"unknown object type", "<a>1\n", 90, "Illegal object type", 0, 'Q'},
      {"tag of 90 characters", "<a>\n<" + std::string(90, 'x') + ">1\n", 90, "illegal tag", 2},
      {"< in the middle of a line", "<c>\n\t<a>1\n\tx<b>2\n", 90, "missing stago character", 3},
      {"value without its ]", "<c>\n<a>[abc\n", 90, "no matching prot close character", 2},
      {"name without its ]", "<c>\n<[abc>1\n", 90, "no matching prot close character", 2},
      {"tag without >", "<c>\n<abc\n", 90, "missing stago  character", 2},
      {"last value without its line end", "<c>\n<a>abc", 90, "newline character requered", 2},
      {"zero byte in a text", "<c>\n\n<a>x\\00y\n", 90, "illegal character in data", 3},
      {"letter outside the table", "<a q>1\n", 90, "illegal character inside start tag", 1},
      {"name of 35 characters", "<" + std::string(35, 'n') + ">1\n", 90, "name too long", 1},
      {"bracketed name of 35 characters", "<[" + std::string(35, 'n') + "]>1\n", 90, "name too long", 1},
      {"Nid of 10 digits", "<1234567890>1\n", 90, "nid too long", 1},
      {"Nid of a name of 10 digits", "<a 1234567890>1\n", 90, "nid too long", 1},
      {"value ending with a backslash", "<a>abc\\\n", 90, "illegal escape in data", 1},
      {"escape of a digit and no hex digit", "<c>\n<a o>\\5z\n", 90, "illegal escape in data", 2},
      {"escape cut by the value's end", "<a o>[x\\5]\n", 90, "illegal escape in data", 1},
      {"frame tag with a value", "<x F>abc\n", 90, "illegal tag", 1},
      {"text without items", "# only a header\n", 90, "First character must be stago", 1},
      {"no item", "</x>\n", 90, "Incorrect object length", 0},
      {"nesting deeper than a buffer holds", deep, 51, "tlv_loa_error", 10921},
      {"value larger than a buffer", "<a o>[" + std::string(70000, 'x') + "]\n", 51, "tlv_wapp_error", 1},
  };
  for (const RefusedRead &c : cases) {
    const Result r = a2t(c.text, c.type);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.err.msg, c.msg) << c.what;
    EXPECT_EQ(r.err.row, c.row) << c.what;
    EXPECT_TRUE(r.data.empty()) << c.what;
  }
}

// Names of 34 characters and Nids of 9 digits are read.
TEST(AscTlvText, ReaderBoundsAreInclusive) {
  EXPECT_EQ(a2t("<" + std::string(34, 'n') + ">1\n").data, item(kText, std::string(34, 'n'), text("1")));
  EXPECT_EQ(a2t("<123456789>1\n").data, item(0xC700 | (123456789 & 0xFF), "", text("1")));
  EXPECT_EQ(a2t("<a 000000007>1\n").data, item(0xCF07, "a", text("1")));
}

}  // namespace asc_tlvtext_test
