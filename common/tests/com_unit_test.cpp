// Text units: one line of a unit to a plain or print line (comstunit), a
// screen of cells to a unit (comwnts).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ctx_fixture.h"
#include "veq/com_unit.h"
#include "veq/osd.h"

namespace {

class TextUnit : public veqtest::CtxTest {
 protected:

  // All lines of unit converted with mode and an output of size bytes. The
  // output area is guarded behind size: nothing may be written there.
  std::vector<std::string> lines(int mode, const std::string &unit, uint16_t size = 200) {
    std::vector<std::string> got;
    const char *pos = unit.data();
    const char *last = unit.data() + unit.size() - 1;
    std::vector<char> out(size + 16, '#');
    while ((pos = comstunit(ctx, mode, pos, last, out.data(), size))) {
      for (size_t i = size; i < out.size(); ++i) EXPECT_EQ(out[i], '#') << "written past the output";
      got.emplace_back(out.data());
      if (got.size() > 50) break;
    }
    return got;
  }
};

using Lines = std::vector<std::string>;

TEST_F(TextUnit, LinesByMode) {
  struct Case {
    int mode;
    std::string unit;
    Lines want;
  } cases[] = {
      {1, "\x1e" "1ab\x1d" "1 c", {"a\b_b\b_ c\n"}},  // underline by overstrike
      {0, "\x1e" "1ab\x1d" "1 c", {"ab c"}},          // plain: no underline
      {1, "ab\x1f;\ncd", {"ab\n", "\f", "cd\n"}},      // a page break ends the line
      {3, "ab\x1f;\ncd", {"ab\n", "\f\n", "cd\n"}},    // mode 3: line feed after it too
      {1, "\x1f;\ncd", {"\f", "cd\n"}},
      {0, "ab\x1f;\ncd", {"abcd"}},                    // plain: page breaks skipped
      {0, "\x1fS005|", {"     |"}},
      {1, "\x1e" "1\x1fS003", {"___\n"}},
      {0, "\x81\x85\x82", {"   "}},                    // plain: line drawing as blanks
      {1, "\x81\x85\x82\x9c", {"|-++\n"}},
      {1, "\x1e" "8\x81\x85\x1d" "8\x81", {"\"=|\n"}},  // double line drawing
      {1, "\x1e" "8\n\x81\x1d" "8", {"\n", "\"\n"}},  // the double mode carries over
      {0, "ab\ncd\x1f" "5\nef", {"ab", "cd", "ef"}},
      {0, "\x1f" "Fxyzq\x1f" "Jxyzr", {"qr"}},
      {0, "\x1f" "3xyzq\x1f" "4r\x1f" "9s", {" q r s"}},
      {0, "a\x1f" "1hidden\x1f" "4b", {"a b"}},
      {0, "a\x1f" "Zb\x07" "c\x1e" "3d", {"abcd"}},       // unknown codes and controls skipped
      {0, "ab\x1f", {"ab"}},                            // a code cut off by the end
      {0, "\x1fS0", {""}},
      {0, std::string("ab\0cd", 5), {"ab"}},            // a zero byte ends the text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(lines(c.mode, c.unit), c.want) << "mode " << c.mode;
  }
}

TEST_F(TextUnit, OutputLimitAndTextEnd) {
  EXPECT_EQ(lines(0, "abcdef", 4), Lines{"abc"});
  EXPECT_EQ(lines(1, "abcdef", 4), Lines{"ab\n"});
  EXPECT_EQ(lines(0, "\x1fS099", 6), Lines{"     "});
  // Underline needs three places; with fewer the character comes alone.
  EXPECT_EQ(lines(1, "\x1e" "1abc", 6), Lines{"a\b_b\n"});
  EXPECT_EQ(lines(1, "abc", 1), Lines{""});

  const std::string unit = "abcdef";
  char out[16];
  const char *next = comstunit(ctx, 0, unit.data(), unit.data() + 2, out, sizeof out);
  EXPECT_STREQ(out, "abc");  // last names the text's last byte
  EXPECT_EQ(next, unit.data() + 3);
  EXPECT_EQ(comstunit(ctx, 0, next, unit.data() + 2, out, sizeof out), nullptr);
  EXPECT_EQ(comstunit(ctx, 0, nullptr, unit.data(), out, sizeof out), nullptr);
}

TEST_F(TextUnit, AnsiToPcConversion) {
  const std::string unit = "a\xe9\x81";
  std::string want = {'a', static_cast<char>(osd_char_ansiToPc(0xe9)), '|', '\n'};
  EXPECT_EQ(lines(1 | COM_SU_TOPC, unit), Lines{want});
}

COM_CELL cell(uint8_t ch, uint32_t attr = 0) { return COM_CELL{attr, 0, ch, {0, 0}}; }

std::string unitOf(COM_DLL *ctx, const std::vector<COM_CELL> &cells) {
  int32_t len = -1;
  char *u = comwnts(ctx, cells.data(), static_cast<int32_t>(cells.size() * sizeof(COM_CELL)), &len);
  if (!u) return "<null>";
  std::string s(u, static_cast<size_t>(len));
  EXPECT_EQ(u[len], 0);
  comfree(ctx, u);
  return s;
}

constexpr uint32_t kUnder = 1u << 29;

TEST_F(TextUnit, ScreenToUnit) {
  struct Case {
    std::vector<COM_CELL> cells;
    std::string want;
  } cases[] = {
      {{cell('a'), cell('b')}, "ab\x1f" "5\n"},  // attribute 0: no codes
      {{cell('a'), cell('b', kUnder), cell('c')}, "a\x1e" "1b\x1d" "1c\x1f" "5\n"},
      {{cell('a', 0xFFFFFFE0u), cell('b')},
       "\x1e" "3\x1e\"\x1e" "1\x1e \x1e:\x1e;a\x1d" "3\x1d\"\x1d" "1\x1d \x1d:\x1d;b\x1f" "5\n"},
      {{cell(148), cell(146), cell('x'), cell(148)},
       "\x1e" "8\x85\x1d" "8\x8dx\x1e" "8\x85\x1d" "8\x1f" "5\n"},
      {{cell(':', 18), cell(';', 18), cell(' ', 18), cell('a', 18)}, "><\x20@\x1f" "5\n"},
      {{cell(' ', 19), cell('3', 19), cell('@', 19), cell('C', 19), cell('D', 19), cell('z', 19)},
       " \x81\x80\x83\x85?\x1f" "5\n"},
      {{cell('a'), cell('\n'), cell('b')}, "a\x1f" "5\nb\x1f" "5\n"},
      {{cell('a'), cell(0), cell('b')}, "a\x1f" "5\n"},
      {{}, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(unitOf(ctx, c.cells), c.want);
    unitOf(ctx, {cell(' ')});  // back to attribute 0
  }
}

TEST_F(TextUnit, AttributeWordCarriesOverCalls) {
  EXPECT_EQ(unitOf(ctx, {cell('a', kUnder)}), "\x1e" "1a\x1f" "5\n");
  EXPECT_EQ(unitOf(ctx, {cell('b', kUnder), cell('c')}), "b\x1d" "1c\x1f" "5\n");
}

// A line of many attribute changes is far longer than the first area: the
// unit grows. One too long for a block of the context is refused, and the
// attribute word stays as it was.
TEST_F(TextUnit, LongLinesGrowOrAreRefused) {
  std::vector<COM_CELL> cells;
  for (int i = 0; i < 3000; ++i) cells.push_back(cell('x', (i & 1) ? kUnder : 0));
  std::string want;
  for (int i = 0; i < 3000; ++i) want += (i & 1) ? "\x1e" "1x" : (i ? "\x1d" "1x" : "x");
  want += "\x1f" "5\n";
  EXPECT_EQ(unitOf(ctx, cells), want);

  unitOf(ctx, {cell(' ')});
  std::vector<COM_CELL> huge;
  for (int i = 0; i < 20000; ++i) huge.push_back(cell('y', (i & 1) ? 0xFFFFFFE0u : 0));
  int32_t len = -1;
  EXPECT_EQ(comwnts(ctx, huge.data(), static_cast<int32_t>(huge.size() * sizeof(COM_CELL)), &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(unitOf(ctx, {cell('z')}), "z\x1f" "5\n");
}

}  // namespace
