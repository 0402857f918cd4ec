// Word wrap of plain paragraphs against an outside reference: the lines
// Python's textwrap makes of random paragraphs at widths 10 to 77
// (tests/data/wrap_cases.txt, made by make_wrap_cases.py with the seed in
// its first line), for the paragraph stored as one line and rewrapped, and
// for some of them typed key by key.
#include "tse_fixture.h"

#include <cctype>
#include <fstream>
#include <vector>

namespace tsetest {
namespace {

struct Wrap_Case {
  int width = 0;
  std::string text;
  std::vector<std::string> lines;
};

std::vector<Wrap_Case> wrap_cases() {
  std::vector<Wrap_Case> cases;
  std::ifstream f(std::string(VEQ_TEST_DATA) + "/wrap_cases.txt");
  for (std::string l; std::getline(f, l);) {
    if (l.rfind("W ", 0) == 0) cases.push_back({std::stoi(l.substr(2)), "", {}});
    else if (l.rfind("T ", 0) == 0 && !cases.empty()) cases.back().text = l.substr(2);
    else if (l.rfind("L ", 0) == 0 && !cases.empty()) cases.back().lines.push_back(l.substr(2));
  }
  return cases;
}

// The text's lines without their line ends, the closing line left out.
std::vector<std::string> text_lines() {
  std::vector<std::string> out;
  for (int l = 0; l + 1 < E->nlines; ++l) {
    std::string s;
    for (int32_t p = E->lines[l].start; p < E->lines[l + 1].start - 1; ++p) s += static_cast<char>(tse_code(p));
    out.push_back(s);
  }
  return out;
}

void rewrap(int32_t request, int16_t line = 0) {
  E->ww_request = request;
  E->ww_line = line;
  ww();
}

std::vector<std::pair<int, int>> g_typed;
size_t g_typed_at = 0;
int typed_key(uint8_t *type, uint8_t *value) {
  if (g_typed_at >= g_typed.size()) {
    *type = 8;
    *value = 5;
    return 0;
  }
  const auto [ch, t] = g_typed[g_typed_at++];
  *type = static_cast<uint8_t>(t);
  *value = 0;
  return ch;
}

TEST_F(TseTest, PlainParagraphsWrapAsTheOutsideReferenceDoes) {
  const std::vector<Wrap_Case> cases = wrap_cases();
  ASSERT_EQ(cases.size(), 68u);
  for (const Wrap_Case &c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    TearDown();
    SetUp();
    doc_.rulers[0].columns[0].col_width = static_cast<int16_t>(c.width);
    load(c.text + "\x1f" "i");
    E->ww_request = 4;
    E->ww_line = 0;
    ww();
    ASSERT_EQ(tse_check(), "");
    EXPECT_EQ(text_lines(), c.lines);
    // Rewrapping again changes no line; joined again, the text is as given.
    rewrap(4);
    EXPECT_EQ(text_lines(), c.lines);
    doc_.rulers[0].columns[0].col_width = 2000;
    rewrap(4);
    EXPECT_EQ(text_lines(), (std::vector<std::string>{c.text}));
  }
}

TEST_F(TseTest, ParagraphsTypedKeyByKeyWrapAsTheOutsideReferenceDoes) {
  const std::vector<Wrap_Case> cases = wrap_cases();
  ASSERT_FALSE(cases.empty());
  tse_key_source = typed_key;
  struct Reset {
    ~Reset() { tse_key_source = nullptr; }
  } reset;
  for (size_t k = 0; k < cases.size(); k += 11) {
    const Wrap_Case &c = cases[k];
    SCOPED_TRACE("width " + std::to_string(c.width));
    TearDown();
    SetUp();
    doc_.rulers[0].columns[0].col_width = static_cast<int16_t>(c.width);
    D->insert = 1;
    g_typed.clear();
    for (char ch : c.text) g_typed.emplace_back(static_cast<uint8_t>(ch), 0);
    g_typed_at = 0;
    edit();
    ASSERT_EQ(g_typed_at, g_typed.size());
    ASSERT_EQ(tse_check(), "");
    EXPECT_EQ(text_lines(), c.lines);
  }
}

TEST_F(TseTest, AWordLongerThanTheLineIsCutAndJoinedAgain) {
  doc_.rulers[0].columns[0].col_width = 10;
  load("abcdefghijklmnop qr\x1f" "i");
  E->ww_request = 4;
  E->ww_line = 0;
  ww();
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"abcdefghij", "klmnop qr"}));
  EXPECT_EQ(getatt(10) & 0x40000, 0x40000u);  // the line end word wrap made
  EXPECT_EQ(tse_code(10), TSE_SOFT_LE);
  // Wider again: the cut goes.
  doc_.rulers[0].columns[0].col_width = 40;
  rewrap(4);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"abcdefghijklmnop qr"}));
  EXPECT_EQ(tse_check(), "");
}


// The layout word wrap makes: breaks, pulled-up lines, hyphenation points,
// tabs, decimal tabs, centring and closing lines.
class TseWrap : public TseTest {
 protected:
  void width(int w) { doc_.rulers[0].columns[0].col_width = static_cast<int16_t>(w); }
  static int fillers_at(int32_t p) {
    int n = 0;
    while (tse_code(p + n) == TSE_FILL) ++n;
    return n;
  }
};

TEST_F(TseWrap, ABreakMakesASpaceALineEndAndPullingUpMakesItASpaceAgain) {
  width(8);
  load("aaa bbb ccc\x1f" "i");
  rewrap(1);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_EQ(tse_code(7), TSE_SOFT_LE);
  EXPECT_EQ(getatt(7) & 0x40000, 0u);  // the space itself, not a code of word wrap's
  width(20);
  rewrap(4);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaa bbb ccc"}));
  EXPECT_EQ(tse_code(7), ' ');
  EXPECT_EQ(E->text_len, 13);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, AHyphenationPointInTheLastWordBreaksBehindIt) {
  width(10);
  load("aaa bbbbcccc\x1f" "i");
  ASSERT_TRUE(tse_set_att(7, 1, 0x20000));  // behind "bbbb"
  rewrap(1);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaa bbbb", "cccc"}));
  EXPECT_EQ(E->lines[0].flags & 0x0010, 0x0010);
  EXPECT_EQ(getatt(8) & 0x40000, 0x40000u);
  // Wide enough again: the inserted line end goes, the point stays.
  width(40);
  rewrap(4);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaa bbbbcccc"}));
  EXPECT_EQ(E->lines[0].flags & 0x0010, 0);
  EXPECT_EQ(getatt(7) & 0x20000, 0x20000u);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, ALineEndingAtTheWidthOnItsOldLineEndAnswersOneAndRequestFourGoesOn) {
  width(9);
  load("aaaa bbbb\ncc dd ee ff\x1f" "i");
  EXPECT_EQ(ww_1line(0), 1);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaaa bbbb", "cc dd ee ff"}));
  rewrap(4);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaaa bbbb", "cc dd ee", "ff"}));
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, RequestFourStopsAtTheParagraphEndAndRequestSixWrapsOneLine) {
  width(6);
  load("aa bb cc\x1fH\ndd ee ff\x1f" "i");
  rewrap(4);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aa bb", "cc", "dd ee ff"}));
  rewrap(6, 2);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aa bb", "cc", "dd ee", "ff"}));
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, ATabInACentredLineEndsItWithAHardLineEnd) {
  load("\x1f" "2Title\x1f" "9more\x1f" "i");
  rewrap(1);
  ASSERT_EQ(E->nlines, 3);
  const int32_t f = fillers_at(0);
  EXPECT_EQ(tse_code(f), TSE_CENTRE);
  EXPECT_EQ(tse_code(f + 6), TSE_HARD_LE);
  EXPECT_EQ(E->lines[1].start, f + 7);
  EXPECT_EQ(E->lines[0].flags & 0x0001, 0x0001);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, CentringPutsHalfTheRoomLeftInFrontAndIsStable) {
  load("\x1f" "a\n\x1f" "2ABCD\x1fH\n");
  rewrap(1);
  // Width 77: the centre mark, four letters and the paragraph end take 6
  // columns from the line's start; (77 - 5) / 2 fillers go in front.
  EXPECT_EQ(fillers_at(0), 36);
  EXPECT_EQ(tse_code(36), TSE_CENTRE);
  const std::string once = codes();
  rewrap(1);
  EXPECT_EQ(codes(), once);
  // A narrower ruler: fewer fillers.
  width(21);
  rewrap(1);
  EXPECT_EQ(fillers_at(0), 8);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, ANumberBehindADecimalTabHasItsSeparatorOnTheStop) {
  load("Sum\x1f" "81250.75\x1f" "5\nFee\x1f" "8" "3.5\x1f" "5\nTotal\x1f" "8" "1254\x1f" "i");
  rewrap(1);
  // Stops 4, 14, ...: "1250" in front of the separator from column 4 on
  // would put it at column 8; six fillers in front of the tab move it to 14.
  EXPECT_EQ(fillers_at(3), 6);
  EXPECT_EQ(tse_code(9), TSE_DECTAB);
  EXPECT_EQ(tse_code(14), TSE_DECPT);  // the separator on the stop, as the decimal point code
  EXPECT_EQ(E->lines[0].flags & 0x0002, 0x0002);
  for (int16_t l = 1; l < 3; ++l) {
    const int32_t s = E->lines[l].start;
    int32_t p = s;
    while (tse_code(p) != TSE_DECPT && !is_line_end(tse_code(p))) ++p;
    // Without a separator the number ends in front of the stop.
    EXPECT_EQ(p - s, 14) << l;
  }
  const std::string once = codes();
  rewrap(1);
  EXPECT_EQ(codes(), once);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, TabsReachTheNextStopAndTheLineBreaksInFrontOfATabWithoutOne) {
  load("ab\x1f" "9cd\x1f" "9ef\x1f" "i");
  rewrap(1);
  // "ab" then the tab: the text behind it starts at stop 4, the next at 14.
  EXPECT_EQ(fillers_at(2), 1);
  EXPECT_EQ(tse_code(3), TSE_TAB);
  EXPECT_EQ(tse_code(4), 'c');
  EXPECT_EQ(tse_code(13), TSE_TAB);
  EXPECT_EQ(tse_code(14), 'e');
  EXPECT_EQ(E->lines[0].flags & 0x1000, 0x1000);
  // A narrow ruler whose stops lie before the second tab's column: the
  // tab begins the next line.
  width(12);
  doc_.rulers[0].columns[0].ntabs = 1;
  doc_.rulers[0].columns[0].tabs[0] = 4;
  rewrap(1);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"ab\x01\x10" "cd", "\x01\x01\x01\x10" "ef"}));
  EXPECT_EQ(getatt(E->lines[1].start - 1) & 0x40000, 0x40000u);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, ClosingLinesAreNeverRewrapped) {
  load("abc\x1f" "i");
  const std::string before = codes();
  EXPECT_EQ(ww_1line(static_cast<int16_t>(E->nlines - 1)), 1);
  EXPECT_EQ(codes(), before);
  EXPECT_EQ(E->lines[E->nlines - 1].flags & 0x0100, 0x0100);
}

TEST_F(TseWrap, IndentedLinesBeginWithFillersUpToTheirLevel) {
  width(20);
  load("\x1f" "3004aaa bbb ccc ddd eee fff ggg\x1fH\n");
  rewrap(1);
  // The mark's run begins the paragraph's first line, its following lines
  // begin with fillers up to the level.
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"\x01\x01\x01\x1a" "aaa bbb ccc ddd",
                                                    "\x01\x01\x01\x01" "eee fff ggg", ""}));
  EXPECT_EQ(E->lines[0].flags & 0x0020, 0x0020);
  EXPECT_EQ(E->lines[1].flags & 0x0040, 0x0040);
  const std::string once = codes();
  rewrap(1);
  EXPECT_EQ(codes(), once);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrap, AnIndentAsWideAsTheLineLeavesTheFollowingLinesAtTheMargin) {
  width(10);
  load("\x1f" "3040aaa bbb ccc ddd\x1fH\n");
  rewrap(1);
  ASSERT_EQ(tse_check(), "");
  // Every line keeps text; no line is made of fillers alone.
  for (const std::string &l : text_lines()) EXPECT_EQ(l.find_first_not_of('\x01') == std::string::npos, l.empty()) << l;
  EXPECT_LT(E->nlines, 12);
}

// Random texts of words, tabs, decimal tabs, amounts, centred and indented
// paragraphs rewrapped at random widths: the model stays sound, a second
// rewrap changes nothing, and the words survive any width.
TEST_F(TseWrap, RandomTextsRewrapSoundlyAndStably) {
  uint32_t seed = 2026;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // The letters and digits of the text in their order (a tab that cannot
  // reach a stop is taken out, and words around it may join).
  auto words = [] {
    std::string w;
    for (int32_t p = 0; p < E->text_len; ++p) {
      const uint8_t c = tse_code(p);
      if (std::isalnum(c) != 0) w += static_cast<char>(c);
    }
    return w;
  };
  for (int round = 0; round < 400; ++round) {
    std::string t;
    const int paras = 1 + static_cast<int>(next(4));
    for (int p = 0; p < paras; ++p) {
      const uint32_t kind = next(5);
      if (kind == 0) t += "\x1f" "2";
      if (kind == 1) t += "\x1f" "3004";
      const int tokens = 1 + static_cast<int>(next(14));
      for (int k = 0; k < tokens; ++k) {
        switch (next(8)) {
          case 0: t += "\x1f" "9"; break;
          case 1: t += "\x1f" "8" + std::to_string(next(100000)) + "." + std::to_string(next(100)); break;
          case 2: t += std::string(1 + next(30), 'w'); break;
          case 3: t += "\x1f" "5\n"; break;
          default: t += std::string(1 + next(8), static_cast<char>('a' + next(26))) + " "; break;
        }
      }
      t += p + 1 < paras ? "\x1fH\n" : "\x1f" "i";
    }
    const int w = 5 + static_cast<int>(next(73));
    SCOPED_TRACE("round " + std::to_string(round) + " width " + std::to_string(w));
    TearDown();
    SetUp();
    width(w);
    load(t);
    const std::string before = words();
    rewrap(1);
    ASSERT_EQ(tse_check(), "");
    const std::string once = codes();
    EXPECT_EQ(words(), before);
    rewrap(1);
    // (On a line narrower than the second tab stop a tab that reaches no
    // stop is taken out behind the break it asked for, and the next
    // rewrap joins that break again.)
    if (w > 14) {
      EXPECT_EQ(codes(), once);
    }
    width(77);
    rewrap(3);
    ASSERT_EQ(tse_check(), "");
    EXPECT_EQ(words(), before);
  }
}

TEST_F(TseWrap, ALineDrawingLineEndsItsParagraph) {
  load("\x80\x81\x82\x1f" "5\nabc\x1f" "i");
  rewrap(1);
  EXPECT_EQ(E->lines[0].flags & 0x0080, 0x0080);
  EXPECT_EQ(tse_code(E->lines[1].start - 1), TSE_PARA_END);
  EXPECT_EQ(tse_check(), "");
}

// Editing commands and word wrap together: keys through the key loop.
struct Key_Event {
  int ch, type, value;
};
std::vector<Key_Event> g_events;
size_t g_event_at = 0;
int event_key(uint8_t *type, uint8_t *value) {
  const Key_Event k = g_event_at < g_events.size() ? g_events[g_event_at++] : Key_Event{0, 8, 5};
  *type = static_cast<uint8_t>(k.type);
  *value = static_cast<uint8_t>(k.value);
  return k.ch;
}

class TseWrapKeys : public TseWrap {
 protected:
  // The text laid out at width 10, the keys run at a line and column.
  void edit_at(const std::string &stored, int16_t line, int16_t col, std::vector<Key_Event> keys, int w = 10) {
    width(w);
    load(stored);
    rewrap(1);
    D->insert = 1;
    E->cur_line = line;
    E->cur_col = E->cur_scol = col;
    g_events = std::move(keys);
    g_event_at = 0;
    tse_key_source = event_key;
    edit();
    tse_key_source = nullptr;
    ASSERT_EQ(tse_check(), "");
  }
};

TEST_F(TseWrapKeys, ASpaceNearALinesStartLetsItsFirstWordMoveUp) {
  edit_at("aaaa bbbbcc\x1f" "i", 1, 4, {{' ', 0, 0}});
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaaa bbbb", "cc"}));
}

TEST_F(TseWrapKeys, DeletingAContinuedLinesFirstCharacterLetsItsFirstWordMoveUp) {
  edit_at("aaaa bbbbbb cc\x1f" "i", 1, 0, {{0, 3, 4}});
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaaa bbbbb", "cc"}));
}

// A word longer than the line, cut by a line end of word wrap's own.
constexpr const char *kLong = "xxxxxxxxxxyyyy\x1f" "i";

TEST_F(TseWrapKeys, BackspaceAtAWordWrapLineEndDeletesTheLastCharacterOfTheLineBefore) {
  edit_at(kLong, 1, 0, {{0, 3, 5}});
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"xxxxxxxxxy", "yyy"}));
}

TEST_F(TseWrapKeys, DeleteOnAWordWrapLineEndDoesNothing) {
  edit_at(kLong, 0, 10, {{0, 3, 4}});
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"xxxxxxxxxx", "yyyy"}));
}

TEST_F(TseWrapKeys, DeleteOnAHyphenatedLinesWordWrapLineEndSwitchesThePointOff) {
  width(10);
  load("aaa bbbbcccc\x1f" "i");
  ASSERT_TRUE(tse_set_att(7, 1, 0x20000));  // behind "bbbb"
  rewrap(1);
  ASSERT_EQ(text_lines(), (std::vector<std::string>{"aaa bbbb", "cccc"}));
  D->insert = 1;
  E->modified = 0;
  E->cur_line = 0;
  E->cur_col = E->cur_scol = 8;  // on the line end word wrap made
  g_events = {{0, 3, 4}};
  g_event_at = 0;
  tse_key_source = event_key;
  edit();
  tse_key_source = nullptr;
  EXPECT_EQ(getatt(7) & 0x20000, 0u);
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaa", "bbbbcccc"}));
  EXPECT_EQ(E->modified, 1);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseWrapKeys, ASpaceThatLeavesTheCursorAtColumnZeroOfAnIndentedLineMovesItToTheIndent) {
  // Seventeen columns: the word behind the tab is cut at the width, its
  // rest begins the next line behind the paragraph's indent of four.
  edit_at("\x1f" "3004aaaa\x1f" "9bbbbbbbb\x1f" "i", 0, 16, {{' ', 0, 0}}, 17);
  const std::vector<std::string> lines = text_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "bb");  // broken at the space typed
  EXPECT_EQ(lines[1], std::string(4, '\x01') + "bbbbbb");
  EXPECT_EQ(E->cur_line, 1);
  EXPECT_EQ(E->cur_col, 4);  // on the indent, not in front of the fillers
  EXPECT_EQ(E->cur_scol, 4);
}

TEST_F(TseWrapKeys, TypingBehindTheWidthBreaksAtTheSpace) {
  edit_at("aaaa bbbb\x1f" "i", 0, 9, {{' ', 0, 0}, {'c', 0, 0}, {'c', 0, 0}});
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"aaaa bbbb", "cc"}));
}

TEST_F(TseWrapKeys, AnAmountTypedBehindADecimalTabStandsOnItsSeparatorAsItIsTyped) {
  std::vector<Key_Event> keys = {{'S', 0, 0}, {'u', 0, 0}, {'m', 0, 0}, {0, 10, 4}};
  for (char c : std::string("1250.5")) keys.push_back({c, 0, 0});
  edit_at("\x1f" "i", 0, 0, keys, 77);
  // Stop 14: "1250" in front of it, the separator on it, the cursor behind.
  EXPECT_EQ(tse_code(14), TSE_DECPT);
  EXPECT_EQ(codes(10, 13), "1250");
  EXPECT_EQ(E->cur_col, 16);
}

TEST_F(TseWrapKeys, TypingInFrontOfADecimalTabLeavesTheAmountWhereItIs) {
  edit_at("Sum\x1f" "81250.5\x1f" "i", 0, 3, {{'s', 0, 0}, {'!', 0, 0}}, 77);
  EXPECT_EQ(codes(0, 4), "Sums!");
  EXPECT_EQ(tse_code(14), TSE_DECPT);
  EXPECT_EQ(codes(10, 13), "1250");
}

TEST_F(TseWrapKeys, AWordTypedLongerThanTheLineIsCutAtTheWidth) {
  edit_at("\x1f" "i", 0, 0, std::vector<Key_Event>(14, Key_Event{'x', 0, 0}));
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"xxxxxxxxxx", "xxxx"}));
  EXPECT_EQ(E->cur_line, 1);
  EXPECT_EQ(E->cur_col, 4);
}

}  // namespace
}  // namespace tsetest
