// Hyphenation: the word rules, checked against the points of the system's
// hyphenation patterns; the point key; the proposals of the hyphenation
// mode through the key loop.
#include <hyphen.h>

#include <cstring>
#include <string>
#include <vector>

#include "tse_keys_fixture.h"

namespace tsetest {
namespace {

int split(const char *w) {
  return hyph_split(reinterpret_cast<const uint8_t *>(w), static_cast<int32_t>(std::strlen(w)));
}

TEST(TseHyphSplit, TheWordRules) {
  struct Case {
    const char *word;
    int want;
  } cases[] = {
      {"running", 3}, {"something", 4}, {"table", 2},   {"quickly", 5},  {"monster", 3},
      {"RUNNING", 3}, {"stopped", 4},   {"tackled", 4}, {"buckled", 4},  {"handled", 3},
      {"bottle", 3},  {"tickle", 4},    {"sparkle", 4}, {"sister", 3},   {"poster", 3},
      {"finally", 5}, {"humbly", 3},    {"wx", 1},      {"aaaa", 4},     {"dispatch", 6},
      {"paymentt", 6}, {"x", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(split(c.word), c.want) << c.word;
  // Only "A" to "Z" are lowered: other bytes keep a word from its rules.
  EXPECT_EQ(hyph_split(reinterpret_cast<const uint8_t *>("RUNN\xC9NG"), 7), split("runn\xC9ng"));
  EXPECT_EQ(hyph_split(nullptr, 3), 0);
  EXPECT_EQ(hyph_split(reinterpret_cast<const uint8_t *>("a"), 0), 0);
  // Words of any length and bytes end.
  std::string any;
  for (int i = 0; i < 600; ++i) any += static_cast<char>(i * 37 % 256);
  const int s = hyph_split(reinterpret_cast<const uint8_t *>(any.data()), static_cast<int32_t>(any.size()));
  EXPECT_GE(s, -2);
  EXPECT_LE(s, 600);
}

// The rules split a word at one place; the patterns allow several. A word
// differs when the rules' place is none of the pattern points.
TEST(TseHyphSplit, AgainstTheSystemsEnglishPatterns) {
  HyphenDict *dict = hnj_hyphen_load(HYPH_EN_US);
  ASSERT_NE(dict, nullptr) << HYPH_EN_US;
  const char *words[] = {"running", "something", "table",  "monster", "printing", "banking",  "simple",
                         "bottle",  "handle",    "tackled", "settled", "fiddled", "nibbling", "startled",
                         "buckled", "computer",  "manager", "picnic",  "window",  "quickly",  "payment",
                         "account"};
  std::vector<std::string> differ, words_differing;
  for (const char *w : words) {
    const int n = static_cast<int>(std::strlen(w));
    std::vector<char> hyphens(static_cast<size_t>(n) + 5, '0');
    char **rep = nullptr;
    int *pos = nullptr, *cut = nullptr;
    ASSERT_EQ(hnj_hyphen_hyphenate2(dict, w, n, hyphens.data(), nullptr, &rep, &pos, &cut), 0) << w;
    const int s = split(w);
    const bool agrees = s > 0 && s < n && (hyphens[static_cast<size_t>(s) - 1] & 1) != 0;
    if (!agrees) {
      words_differing.push_back(w);
      std::string points;
      for (int i = 0; i < n; ++i) {
        points += w[i];
        if ((hyphens[static_cast<size_t>(i)] & 1) != 0 && i + 1 < n) points += '-';
      }
      differ.push_back(std::string(w) + ": " + std::string(w, static_cast<size_t>(s)) + "-" + (w + s) +
                       " (patterns " + points + ")");
    }
  }
  hnj_hyphen_free(dict);
  std::string list;
  for (const std::string &d : differ) list += d + "\n";
  RecordProperty("differing", list);
  std::printf("words where the rules and the patterns differ:\n%s", list.c_str());
  // The nineteen words agree; the patterns' right minimum of three forbids
  // "quick-ly", and they split "pay-ment" and "ac-count" where the rules'
  // consonant rules give "paymen-t" and "accoun-t".
  EXPECT_EQ(words_differing, (std::vector<std::string>{"quickly", "payment", "account"})) << list;
}

class TseHyph : public TseRoad {};

TEST_F(TseHyph, ThePointKeyTogglesAndRefusesBlanksAndVariables) {
  text("word more \x1e" "7\x1f" "1V\x1f=\x1d" "7 end\x1f" "i", 2);
  keys({kHyphPoint});
  EXPECT_EQ(getatt(2) & 0x20000, 0x20000u);
  EXPECT_EQ(E->modified, 1);
  keys({kHyphPoint});
  EXPECT_EQ(getatt(2) & 0x20000, 0u);
  const int alarms = pm_headlessAlarms();
  E->cur_col = 4;  // a blank
  keys({kHyphPoint});
  E->cur_col = 11;  // the reference
  keys({kHyphPoint});
  EXPECT_EQ(pm_headlessAlarms(), alarms + 2);
  EXPECT_EQ(getatt(4) & 0x20000, 0u);
}

TEST_F(TseHyph, TheModeProposesASplitOfTheFirstWordOfALine) {
  text("short line\nrunning on\x1f" "i", 0);
  keys({kHyph, kHyphAll});
  EXPECT_EQ(at_end_.mode, 12);
  EXPECT_EQ(at_end_.hyph_line, 1);
  EXPECT_EQ(at_end_.line, 1);
  EXPECT_EQ(at_end_.col, 2);  // run-ning
  EXPECT_EQ(at_end_.range[2], 1);
  EXPECT_EQ(at_end_.range[3], 3);  // three letters stay below
  EXPECT_EQ(at_end_.range[0], -1);
  // Left to the range's first column, then the alarm; right to its last.
  const int alarms = pm_headlessAlarms();
  keys({kHyph, kHyphAll, kLeft, kLeft, kRight, kRight, kRight});
  EXPECT_EQ(at_end_.col, 3);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 2);
  keys({kHyph, kHyphAll, kRight, kHyphPut});
  EXPECT_EQ(getatt(14) & 0x20000, 0x20000u);  // runn-ing
  EXPECT_EQ(E->hyph_line, -1);  // the transmit key ended the mode
  EXPECT_EQ(D->cmd_mode, 0);
}

// The text of a line as the codes in front of its line end.
std::string line_text(int16_t l) {
  std::string t;
  for (int32_t p = E->lines[l].start; p < E->lines[l + 1].start - 1; ++p) t += static_cast<char>(tse_code(p));
  return t;
}

TEST_F(TseHyph, AProposalMovedAndAcceptedSetsThePointAndTheRewrapMovesThePieceUp) {
  // Fourteen columns: "running" does not fit behind "short line", three
  // columns are left there.
  D->rulers[0].columns[0].col_width = 14;
  text("short line running on\x1f" "i", 0);
  E->ww_request = 1;
  E->ww_line = 0;
  ww();
  ASSERT_EQ(line_text(0), "short line");
  ASSERT_EQ(line_text(1), "running on");
  // The proposal run-ning, moved left and back right, accepted.
  keys({kHyph, kHyphAll});
  EXPECT_EQ(at_end_.line, 1);
  EXPECT_EQ(at_end_.col, 2);
  EXPECT_EQ(at_end_.range[3], 2);  // no more than the room above
  const int alarms = pm_headlessAlarms();
  keys({kHyph, kHyphAll, kLeft, kRight, kHyphPut});
  EXPECT_EQ(pm_headlessAlarms(), alarms);
  // The point behind "run", and "run" moved up behind a line end that word
  // wrap made, the line flagged hyphenated.
  EXPECT_EQ(line_text(0), "short line run");
  EXPECT_EQ(line_text(1), "ning on");
  const int32_t n = E->lines[1].start - 2;
  EXPECT_EQ(tse_code(n), 'n');
  EXPECT_EQ(getatt(n) & 0x20000, 0x20000u);
  EXPECT_EQ(getatt(n + 1) & 0x40000, 0x40000u);
  EXPECT_EQ(E->lines[0].flags & 0x0010, 0x0010);
  // The proposal then shown stands where the rewrap left the word: on the
  // upper line at its last letter.
  EXPECT_EQ(at_end_.line, 0);
  EXPECT_EQ(at_end_.col, 13);
  EXPECT_EQ(tse_check(), "");
}

TEST_F(TseHyph, ShortWordsAndLongRunsOfHyphenatedLinesAreNotProposed) {
  text("short line\ntable on\x1f" "i", 0);  // five letters
  keys({kHyph, kHyphAll});
  EXPECT_EQ(at_end_.mode, 0);
  EXPECT_EQ(at_end_.hyph_line, -1);
  // Two hyphenated lines before: no third one.
  text("aaaa b\x1e" "2c\x1d" "2\nd x\x1e" "2y\x1d" "2\nz eeee fff\nrunning x\x1f" "i", 0);
  keys({kHyph, kHyphAll});
  EXPECT_EQ(at_end_.hyph_line, -1);
  text("aaaa b c\nd x\x1e" "2y\x1d" "2\nz eeee fff\nrunning x\x1f" "i", 0);
  keys({kHyph, kHyphAll});
  EXPECT_EQ(at_end_.hyph_line, 3);
  keys({kHyph, kHyphAll, kHyphNext});
  EXPECT_EQ(at_end_.mode, 0);  // nothing more
}

TEST_F(TseHyph, TheRangeOfABlockAndFromTheCursor) {
  text("aa bb\nrunning cc\nxx yy\nmanager zz\x1f" "i", 0);
  // From the cursor on the third line: only the fourth line's word.
  E->cur_line = 2;
  E->cur_col = 0;
  keys({kHyph, kHyphCursor});
  EXPECT_EQ(at_end_.hyph_line, 3);
  // A block over the first two lines.
  E->cur_line = 0;
  E->cur_col = 0;
  keys({kHyph, kHyphBlock, kDown, kRight, kRight, kEndDef});
  EXPECT_EQ(at_end_.mode, 12);
  EXPECT_EQ(at_end_.hyph_line, 1);
  E->cur_line = 0;
  E->cur_col = 0;
  keys({kHyph, kHyphBlock, kDown, kRight, kRight, kEndDef, kHyphNext});
  EXPECT_EQ(at_end_.mode, 0);
}

}  // namespace
}  // namespace tsetest
