// Word wrap of plain paragraphs against an outside reference: the lines
// Python's textwrap makes of random paragraphs at widths 10 to 77
// (tests/data/wrap_cases.txt, made by make_wrap_cases.py with the seed in
// its first line), for the paragraph stored as one line and rewrapped, and
// for some of them typed key by key.
#include "tse_fixture.h"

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
    tse_rewrap_paragraph(0);
    EXPECT_EQ(text_lines(), c.lines);
    doc_.rulers[0].columns[0].col_width = 2000;
    tse_rewrap_paragraph(0);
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
  EXPECT_TRUE(tse_rewrap_paragraph(0));
  EXPECT_EQ(text_lines(), (std::vector<std::string>{"abcdefghijklmnop qr"}));
  EXPECT_EQ(tse_check(), "");
}

}  // namespace
}  // namespace tsetest
