// The key loop of a shown text section: keys queued in the window handler's
// key buffer are read by the receive operation's editing loop; what ends
// the input, the end and home keys by their presses, refused keys, the
// command-state stack, read-only input and the stroke keys.
#include "tse_ops_fixture.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "veq/hoi_cust.h"
#include "veq/mlh.h"
#include "veq/pm.h"
#include "veq/tlv.h"
#include "veq/vth_key.h"

namespace {

using namespace veq::tse;

class TseKeys : public tseops::TseOps {
 protected:
  void SetUp() override {
    TseOps::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(newText(5, 1, 0, 0x8000), 0);  // shown: keys are read in its window
    vth_kbclr();
  }
  void TearDown() override {
    vth_kbclr();
    TseOps::TearDown();
  }
  // Stored text inserted, then marked unchanged as after a send.
  void text(const std::string &stored) {
    // The text there is cut away first.
    hoi_pbput16(main_, HOI_CUR_ROW, 1);
    hoi_pbput16(main_, HOI_CUR_COL, 1);
    call(4, 0x10);
    ASSERT_EQ(insert(stored), 0);
    hoi_pbput16(main_, HOI_CUR_ROW, 1);
    hoi_pbput16(main_, HOI_CUR_COL, 1);
    ASSERT_EQ(call(5, 0x100), 0);
    ASSERT_EQ(E->modified, 0);
  }
  static void key(int type, int value) { ASSERT_NE(vth_keybuf(nullptr, type, value), 0); }
  static void chars(const char *s) { ASSERT_NE(vth_keybuf(s, 0, 0), 0); }
  std::pair<int, int> lastKey() const { return {main_->bytes[HOI_KEY_TYPE], main_->bytes[HOI_KEY_VAL]}; }
  std::pair<int, int> cursor() { return {pb16(HOI_CUR_ROW), pb16(HOI_CUR_COL)}; }
};

constexpr const char *kLines = "first line\x1f" "5\nsecond\x1f" "5\nthird one\x1f" "5\nfourth\x1f" "i";

// Keys handed to the key loop through its key seam, with a check of the
// window before every key.
std::vector<std::pair<int, int>> g_seam_keys;
size_t g_seam_next = 0;
std::function<void()> g_seam_check;
int seam_key(uint8_t *type, uint8_t *value) {
  if (g_seam_check) g_seam_check();
  if (g_seam_next >= g_seam_keys.size()) {
    *type = 8;
    *value = 5;
    return 0;
  }
  *type = static_cast<uint8_t>(g_seam_keys[g_seam_next].first);
  *value = static_cast<uint8_t>(g_seam_keys[g_seam_next].second);
  ++g_seam_next;
  return 0;
}

TEST_F(TseKeys, CancelEndsTheLoopWith41InEveryState) {
  text(kLines);
  for (int state : {0, 12, 15, 16}) {
    SCOPED_TRACE(state);
    D->cmd_mode = state;
    key(3, 0);
    key(8, 5);
    EXPECT_EQ(receive(2, 3), 41);
    EXPECT_EQ(cursor(), std::make_pair(2, 3));  // no command ran
    vth_kbclr();
  }
  D->cmd_mode = 0;
}

TEST_F(TseKeys, TheHelpKeyShowsTheHelpOfTheCurrentStateAndTheLoopGoesOn) {
  text(kLines);
  for (int state : {0, 16}) {
    SCOPED_TRACE(state);
    D->cmd_mode = state;
    // The help key through the key seam; the help section reads the next
    // key from the keyboard (a move, which it takes: the cursor stays).
    key(3, 1);
    int32_t mode_after = -1;
    g_seam_keys = {{8, 8}};
    g_seam_next = 0;
    g_seam_check = [&] {
      if (g_seam_next == 1) mode_after = D->cmd_mode;
    };
    tse_key_source = seam_key;
    EXPECT_EQ(receive(2, 3), 0);
    tse_key_source = nullptr;
    g_seam_check = nullptr;
    EXPECT_EQ(mode_after, state);  // the help key's row stays in its state
    EXPECT_EQ(vth_keybufCount(), 0);  // the help section read its key
    EXPECT_EQ(cursor(), std::make_pair(2, 3));
    EXPECT_EQ(copy(), kLines);
    vth_kbclr();
  }
  D->cmd_mode = 0;
}

TEST_F(TseKeys, TheKeysThatEndTheInput) {
  text(kLines);
  // (3, 24) ends the input while the text is unchanged: result 3.
  key(3, 24);
  EXPECT_EQ(receive(1, 1), 3);
  EXPECT_EQ(lastKey(), std::make_pair(3, 24));
  // After a change it only runs its command and the loop reads on.
  E->modified = 1;
  key(3, 24);
  key(3, 1);
  key(8, 5);
  EXPECT_EQ(receive(1, 1), 0);
  EXPECT_EQ(lastKey(), std::make_pair(8, 5));
  EXPECT_EQ(cursor(), std::make_pair(1, 2));  // the move behind it ran
  // The end keys of type 8 with their results.
  const struct {
    int type, value, result;
  } ends[] = {{8, 5, 0}, {8, 9, 3}, {8, 15, 3}};
  for (const auto &c : ends) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.value));
    key(c.type, c.value);
    key(3, 1);  // never read
    EXPECT_EQ(receive(2, 1), c.result);
    EXPECT_EQ(lastKey(), std::make_pair(c.type, c.value));
    EXPECT_EQ(cursor(), std::make_pair(2, 1));
    vth_kbclr();
  }
  // A key of type 12, which no key of the keyboard gives: the loop ends
  // after code 462, the text unchanged.
  g_seam_keys = {{12, 1}, {3, 1}};
  g_seam_next = 0;
  tse_key_source = seam_key;
  EXPECT_EQ(receive(2, 1), 3);
  tse_key_source = nullptr;
  EXPECT_EQ(g_seam_next, 1u);  // the key behind it was never read
  EXPECT_EQ(lastKey(), std::make_pair(12, 1));
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
  EXPECT_EQ(copy(), kLines);
}

TEST_F(TseKeys, CursorUpOrToTheFirstLineOnLineZeroEndsTheInputAfterTheMove) {
  text(kLines);
  key(8, 1);  // line 1 to line 0: the loop goes on
  key(8, 1);  // on line 0 now: ends
  key(3, 1);
  EXPECT_EQ(receive(2, 4), 3);
  EXPECT_EQ(cursor(), std::make_pair(1, 4));
  EXPECT_EQ(lastKey(), std::make_pair(8, 1));
  vth_kbclr();
  key(8, 12);  // to the first line, from line 0: ends after the move
  key(3, 1);
  EXPECT_EQ(receive(1, 5), 3);
  EXPECT_EQ(cursor(), std::make_pair(1, 5));
  vth_kbclr();
  key(8, 13);  // to the last line
  key(8, 12);  // to the first: the loop goes on
  key(8, 5);
  EXPECT_EQ(receive(2, 3), 0);
  EXPECT_EQ(cursor(), std::make_pair(1, 3));
}

TEST_F(TseKeys, TheEndAndHomeKeysActByTheirPresses) {
  text(kLines);
  E->rows = 2;  // the window shows lines 0 and 1
  const struct {
    int value, presses, row, col;
  } cases[] = {
      {8, 1, 2, 7},  {8, 2, 2, 7},  {8, 3, 4, 7}, {8, 4, 4, 7},  // end: line, window, text, line
      {9, 1, 2, 1},  {9, 2, 1, 1},  {9, 3, 1, 1}, {9, 4, 1, 1},  // home: line, window, text, line
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " x" + std::to_string(c.presses));
    E->top_line = 0;
    for (int k = 0; k < c.presses; ++k) key(3, c.value);
    key(8, 5);
    EXPECT_EQ(receive(2, 3), 0);
    EXPECT_EQ(cursor(), std::make_pair(c.row, c.col));
  }
  // Another key between the presses starts the count again (end, then
  // home): the second press acts as a first.
  const struct {
    int power, between, row, col, end_row, end_col;
  } restarts[] = {
      {8, 2, 1, 1, 1, 11},  // the end of line 0, not of the window
      {9, 1, 2, 3, 2, 1},   // the start of line 1, not of the window
  };
  for (const auto &c : restarts) {
    SCOPED_TRACE(c.power);
    E->top_line = 0;
    key(3, c.power);
    key(3, c.between);
    key(3, c.power);
    key(8, 5);
    EXPECT_EQ(receive(static_cast<uint16_t>(c.row), static_cast<uint16_t>(c.col)), 0);
    EXPECT_EQ(cursor(), std::make_pair(c.end_row, c.end_col));
  }
}

TEST_F(TseKeys, RefusedKeysSoundTheAlarmAndChangeNothing) {
  text(kLines);
  const struct {
    int type, value;
  } refused[] = {
      {9, 11},   // a command no state has
      {8, 40},   // not accepted: the window handler refuses it
      {8, 10},   // a row (0, 0)
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.value));
    const int alarms = pm_headlessAlarms();
    key(c.type, c.value);
    key(8, 5);
    EXPECT_EQ(receive(2, 3), 0);
    EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
    EXPECT_EQ(cursor(), std::make_pair(2, 3));
    EXPECT_EQ(D->cmd_mode, 0);
    EXPECT_EQ(copy(), kLines);
  }
  // Ignored keys and the no-operation key: silent.
  const int alarms = pm_headlessAlarms();
  key(3, 6);
  key(10, 29);
  key(8, 5);
  EXPECT_EQ(receive(2, 3), 0);
  EXPECT_EQ(pm_headlessAlarms(), alarms);
}

TEST_F(TseKeys, ReadOnlyInputRefusesCharactersAndIgnoresEditingKeys) {
  text(kLines);
  main_->bytes[HOI_INPUT_PROT] = 1;
  const int alarms = pm_headlessAlarms();
  chars("xy");  // two characters: two alarms, the loop reads on
  key(3, 4);    // delete: ignored without a sound
  key(3, 5);    // backspace: ignored
  key(3, 1);    // a move still moves
  key(8, 5);
  EXPECT_EQ(receive(2, 3), 0);
  main_->bytes[HOI_INPUT_PROT] = 0;
  EXPECT_EQ(pm_headlessAlarms(), alarms + 2);
  EXPECT_EQ(cursor(), std::make_pair(2, 4));
  EXPECT_EQ(copy(), kLines);
  EXPECT_EQ(E->inp_mode, 4);  // normal input again
}

TEST_F(TseKeys, TheStateStackSkipsTheBlockDefinitionOnReturnAndRefusesAPushWhenFull) {
  text(kLines);
  TLV_ADM *skey = tlv_openUsr("skey", 0, 1024);
  ASSERT_NE(skey, nullptr);
  hoi_cddr()->skey = skey;
  char item[64] = {};
  go_state(16);  // range choice: its guidance
  EXPECT_EQ(D->cmd_mode, 16);
  EXPECT_STREQ(mlh_guidText(), hoi_custom("ts201"));
  go_state(15);  // block definition: the menu follows
  EXPECT_EQ(D->cmd_mode, 15);
  ASSERT_GT(tlv_ritem(skey, TLV_TEXT, "_edit7", sizeof item, item), 0);
  EXPECT_EQ(item[0], '_');
  ASSERT_GT(tlv_ritem(skey, TLV_TEXT, "ts261", sizeof item, item), 0);
  EXPECT_NE(item[0], '_');
  go_state(12);
  EXPECT_EQ(D->mode_depth, 3);
  go_state(-9);  // stay
  EXPECT_EQ(D->cmd_mode, 12);
  EXPECT_EQ(D->mode_depth, 3);
  go_state(-1);  // back: the saved 15 is passed over, 16 is reached
  EXPECT_EQ(D->cmd_mode, 16);
  EXPECT_EQ(D->mode_depth, 1);
  ASSERT_GT(tlv_ritem(skey, TLV_TEXT, "_edit7", sizeof item, item), 0);
  EXPECT_NE(item[0], '_');
  ASSERT_GT(tlv_ritem(skey, TLV_TEXT, "ts261", sizeof item, item), 0);
  EXPECT_EQ(item[0], '_');
  go_state(0);
  EXPECT_EQ(D->cmd_mode, 0);
  EXPECT_EQ(D->mode_depth, 0);
  EXPECT_STREQ(mlh_guidText(), "");
  go_state(-1);  // nothing in the base state
  EXPECT_EQ(D->cmd_mode, 0);
  // Sixteen saved states fill the stack; the next push is refused.
  for (int k = 0; k < 16; ++k) go_state(k % 2 == 0 ? 16 : 12);
  EXPECT_EQ(D->mode_depth, 16);
  const int32_t state = D->cmd_mode;
  const int alarms = pm_headlessAlarms();
  go_state(16);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(D->mode_depth, 16);
  EXPECT_EQ(D->cmd_mode, state);
  go_state(0);
  hoi_cddr()->skey = nullptr;
  tlv_close(skey);
}

TEST_F(TseKeys, AStrokeQueuesItsThreeKeysTogetherOrNone) {
  text(kLines);
  D->section = attached();
  tse_xfkt(attached(), 4);  // the keys the editor accepts
  E->cur_line = 1;
  // Room: line drawing on, one line up, line drawing off.
  key(10, 81);
  ASSERT_EQ(gettkey(), 0);
  EXPECT_EQ(D->cmd_code, 464);  // the key itself does nothing
  EXPECT_EQ(vth_keybufCount(), 6);
  vth_kbclr();
  // No room for all three: none is queued, the alarm sounds.
  int limit = 0;
  while (vth_keybuf("x", 0, 0) != 0) ++limit;
  vth_kbclr();
  key(10, 81);
  std::string fill(static_cast<size_t>(limit - 2 - 5), 'x');
  chars(fill.c_str());
  const int32_t queued = vth_keybufCount();
  const int alarms = pm_headlessAlarms();
  ASSERT_EQ(gettkey(), 0);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(vth_keybufCount(), queued - 2);
  EXPECT_EQ(D->line_mode, 0);
}

TEST_F(TseKeys, TheCharacterClassTableMarksThePrintableCharacters) {
  const Keytab_Row *t = tse_keytab();
  int data = 0;
  for (int c = 0; c < 256; ++c)
    if (t[c][2] == 2002) ++data;
  EXPECT_EQ(data, 95 + 9 + 6 + 1);
  EXPECT_EQ(t[static_cast<unsigned char>('a')][2], 2002);
  EXPECT_EQ(t[169][2] == 2002, false);
  EXPECT_EQ(t[227][2], 2002);
  EXPECT_EQ(t[31][2] == 2002, false);
}

}  // namespace

namespace {

// The items of types 8, 9 and 10 of the user key table, header and all.
std::string keyItems() {
  TLV_ADM *t = vth_ufktTable();
  if (t == nullptr) return "";
  const uint8_t *b = tlv_admBufStart(t);
  const int32_t n = tlv_admEffSize(t);
  std::string out;
  for (int32_t at = 0; at + 4 <= n;) {
    const int32_t len = b[at + 2] << 8 | b[at + 3];
    if (len < 4) break;
    if (b[at] == 0xC4 && (b[at + 1] == 8 || b[at + 1] == 9 || b[at + 1] == 10))
      out.append(reinterpret_cast<const char *>(b + at), static_cast<size_t>(len + (len & 1)));
    at += len + (len & 1);
  }
  return out;
}

std::string keyItem(int type, std::initializer_list<std::pair<int, int>> spans) {
  std::string v;
  for (auto [a, b] : spans)
    for (int k = a; k <= b; ++k) v += static_cast<char>(k);
  if (v.size() % 2 != 0) v += '\0';
  const size_t len = v.size() + 4;
  return std::string{'\xC4', static_cast<char>(type), static_cast<char>(len >> 8), static_cast<char>(len & 0xFF)} + v;
}

TEST_F(TseKeys, TheAcceptedKeyListsReachTheUserKeyTableByteForByte) {
  const std::string normal =
      keyItem(8, {{1, 5}, {7, 9}, {12, 13}, {15, 15}, {17, 17}, {26, 26}}) +
      keyItem(9, {{1, 4}, {6, 6}, {10, 20}}) +
      keyItem(10, {{1, 7}, {11, 18}, {21, 25}, {27, 29}, {31, 43}, {81, 92}});
  const std::string readonly = keyItem(8, {{1, 2}, {4, 5}, {7, 9}, {12, 13}, {15, 15}}) + keyItem(9, {{10, 11}}) +
                               keyItem(10, {{11, 18}, {29, 29}, {35, 36}, {81, 92}});
  ASSERT_EQ(normal.size(), 90u);
  ASSERT_EQ(readonly.size(), 48u);
  tse_xfkt(attached(), 4);
  EXPECT_EQ(keyItems(), normal);
  tse_xfkt(attached(), 8);
  EXPECT_EQ(keyItems(), readonly);
}

}  // namespace

namespace {

// Typing, deleting and the format keys through the key loop.
class TseTyping : public TseKeys {
 protected:
  // Keys (a string of characters, or type/value pairs) then the transmit
  // key; the text copied out afterwards.
  std::string edit(uint16_t row, uint16_t col, const std::vector<std::pair<int, int>> &keys, const char *text = nullptr) {
    if (text != nullptr && text[0] != '\0') chars(text);
    for (auto [t, v] : keys) key(t, v);
    key(8, 5);
    EXPECT_EQ(receive(row, col), 0);
    return copy();
  }
};

TEST_F(TseTyping, InsertAndReplaceMode) {
  text("ab\x1f" "5\nline two\x1f" "i");
  // Behind the line's text spaces come first.
  EXPECT_EQ(edit(1, 5, {}, "x"), "ab  x\x1f" "5\nline two\x1f" "i");
  EXPECT_EQ(cursor(), std::make_pair(1, 6));
  // Replace mode (3, 7): characters overwrite.
  EXPECT_EQ(edit(2, 1, {{3, 7}}, ""), "ab  x\x1f" "5\nline two\x1f" "i");
  EXPECT_EQ(D->insert, 0);
  EXPECT_EQ(edit(2, 1, {}, "LI"), "ab  x\x1f" "5\nLIne two\x1f" "i");
  // On the hard line end the character takes its place and the next line
  // joins.
  EXPECT_EQ(edit(1, 6, {}, "!"), "ab  x!LIne two\x1f" "i");
  // On the closing codes it is inserted.
  EXPECT_EQ(edit(1, 15, {}, "?"), "ab  x!LIne two?\x1f" "i");
  EXPECT_EQ(edit(1, 1, {{3, 7}}, ""), "ab  x!LIne two?\x1f" "i");
  EXPECT_EQ(D->insert, 1);
}

TEST_F(TseTyping, AVariablesCodesTakeNoTyping) {
  text("ab\x1f" "1Name\x1f=cd\x1f" "i");
  const std::string before = copy();
  const int alarms = pm_headlessAlarms();
  EXPECT_EQ(edit(1, 4, {}, "x"), before);  // inside: the alarm
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(edit(1, 3, {}, "x"), "abx" + before.substr(2));  // in front of its first code
}

TEST_F(TseTyping, DeleteAndBackspace) {
  // A filler: the next real code goes (and word wrap takes out the
  // fillers that no tab, indent or centring needs).
  text("x\x1fS002yz\x1f" "i");
  EXPECT_EQ(edit(1, 2, {{3, 4}}), "xz\x1f" "i");
  // The hard line end of an empty line removes the line.
  text("a\x1f" "5\n\x1f" "5\nb\x1f" "i");
  EXPECT_EQ(edit(2, 1, {{3, 4}}), "a\x1f" "5\nb\x1f" "i");
  // A paragraph end: of an empty paragraph in front of a centred line it
  // goes, of a non-empty one the alarm.
  // ((77 - 6) / 2 fillers centre the title behind its mark.)
  text("a\x1fH\n\x1fS035\x1f" "2Title\x1fH\nb\x1f" "i");
  const int alarms = pm_headlessAlarms();
  EXPECT_EQ(edit(1, 2, {{3, 4}}), "a\x1fH\n\x1fS035\x1f" "2Title\x1fH\nb\x1f" "i");
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  text("a\x1fH\n\x1fH\n\x1fS035\x1f" "2Title\x1fH\nb\x1f" "i");
  EXPECT_EQ(edit(2, 1, {{3, 4}}), "a\x1fH\n\x1fS035\x1f" "2Title\x1fH\nb\x1f" "i");
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  // A paragraph end in front of the closing codes goes and the cursor stays
  // in front of them: what is typed next goes before them.
  text("ab\x1fH\n");
  EXPECT_EQ(edit(1, 3, {{3, 4}}), "ab\x1f" "i");
  EXPECT_EQ(cursor(), std::make_pair(1, 3));
  EXPECT_EQ(edit(1, 3, {}, "x"), "abx\x1f" "i");
  // Backspace deletes the code in front of the cursor.
  text("abc\x1f" "i");
  EXPECT_EQ(edit(1, 3, {{3, 5}}), "ac\x1f" "i");
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
}

TEST_F(TseTyping, FormatKeys) {
  // Enter on a soft line end makes it hard, no code is added (a line of
  // three columns breaks "ab cd" there).
  D->rulers[0].columns[0].col_width = 3;
  text("ab\ncd\x1f" "i");
  EXPECT_EQ(edit(1, 3, {{8, 17}}), "ab\x1f" "5\ncd\x1f" "i");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
  // A paragraph end splits the indent run: the indent of the mark stays
  // in front (word wrap puts fillers in front of the mark, so that the
  // text behind it starts at its level).
  D->rulers[0].columns[0].col_width = 77;
  text("\x1fS003\x1f" "3004ab cd\x1f" "i");
  EXPECT_EQ(edit(1, 7, {{10, 1}}), "\x1f" "a\n\x1fS003\x1f" "3004ab\x1fH\n\x1fJ004 cd\x1f" "i");
  const Element *r = get_element(E->ind, 3);
  EXPECT_EQ(r->ind_kind, 1);
  EXPECT_EQ(r->para_end, 1);
  EXPECT_EQ(get_element(E->ind, r->end + 1)->ind_kind, 0);
  EXPECT_EQ(tse_check(), "");
  // Tab without tab stops: the alarm.
  text("ab\x1f" "i");
  D->rulers[0].columns[0].ntabs = 0;
  int alarms = pm_headlessAlarms();
  EXPECT_EQ(edit(1, 2, {{8, 3}}), "ab\x1f" "i");
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  D->rulers[0].columns[0].ntabs = 8;
  EXPECT_EQ(edit(1, 2, {{8, 3}}), "a\x1fS002\x1f" "9b\x1f" "h");  // b at stop 4
  // Centring: the line before ends in a paragraph end; un-centring an
  // uncentred line: the alarm.
  text("ab\x1f" "5\ncd\x1f" "i");
  // (77 - 3) / 2 fillers centre the line.
  EXPECT_EQ(edit(2, 1, {{10, 3}}), "ab\x1fH\n\x1fS037\x1f" "2cd\x1f" "d");
  alarms = pm_headlessAlarms();
  D->cmd_code = 6;
  E->cur_line = 0;
  frmt_key();
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  E->cur_line = 1;
  E->cur_col = 37;
  frmt_key();
  ww();
  EXPECT_EQ(copy(), "ab\x1fH\ncd\x1f" "i");
}

TEST_F(TseTyping, TypingIntoAFullTextIsRefusedWithNothingInserted) {
  text("ab\x1f" "i");
  // A text that reaches the largest buffer's reserve.
  const int32_t before = E->text_len;
  std::vector<uint8_t> codes(static_cast<size_t>(TSE_BUF_MAX - TSE_RESERVE - before), 'y');
  for (size_t k = 70; k < codes.size(); k += 71) codes[k] = TSE_HARD_LE;
  std::vector<uint32_t> atts(codes.size(), 0);
  ASSERT_EQ(tse_insert(0, codes.data(), atts.data(), static_cast<int32_t>(codes.size())), static_cast<int32_t>(codes.size()));
  const int32_t full = E->text_len;
  const int alarms = pm_headlessAlarms();
  EXPECT_FALSE(_inschar('z', 1, 0, 0, 0));
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(E->text_len, full);
  EXPECT_EQ(tse_check(), "");
}

}  // namespace

namespace {

TEST_F(TseTyping, OnALineDrawingLineNoCellMoves) {
  const std::string drawn = "a \x81x\x1fH\nend\x1f" "i";
  text(drawn);
  // Typing in front of a cell removes the code in front of the cell.
  EXPECT_EQ(edit(1, 2, {}, "Z"), "aZ\x81x\x1fH\nend\x1f" "i");
  // Delete: a blank goes in front of the cell for the code removed.
  EXPECT_EQ(edit(1, 1, {{3, 4}}), "Z \x81x\x1fH\nend\x1f" "i");
  // Enter makes a paragraph end, at the line's start only.
  const int alarms = pm_headlessAlarms();
  EXPECT_EQ(edit(1, 2, {{8, 17}}), "Z \x81x\x1fH\nend\x1f" "i");
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(edit(1, 1, {{8, 17}}), "\x1fH\nZ \x81x\x1fH\nend\x1f" "i");
  // Stored text is not inserted into a line-drawing line.
  EXPECT_EQ(insert("new\x1f" "i", 0x03, 2, 1), 90);
  EXPECT_EQ(tse_check(), "");
}

// The window's own cells: those of the block being defined, and only
// they, carry the reverse attribute after every move, also once the window
// has repainted itself.
TEST_F(TseKeys, TheWindowShowsExactlyTheBlockReversedAlsoAfterARepaint) {
  text(kLines);
  VTH_LS *ls = form()->lwin;
  ASSERT_NE(ls, nullptr);
  // The window cells (line, column) of a section row and column.
  auto window_cell = [&](int row, int col) {
    int32_t r = ssm_vtr(0, nullptr, nullptr, attached(), row), c = col;
    if (r < 0 || vth_ltor(ls, &r, &c) < 0) return std::pair<int, int>{-1, -1};
    return std::pair<int, int>{r, c};
  };
  auto reversed = [&] {
    std::set<std::pair<int, int>> cells;
    for (int r = 0; r < ls->visLines; ++r) {
      std::vector<char> text(static_cast<size_t>(ls->visCols) + 1);
      std::vector<uint32_t> attrs(static_cast<size_t>(ls->visCols) + 1);
      pm_cellGridRead(ls->client, r, 0, ls->visCols, text.data(), attrs.data());
      for (int c = 0; c < ls->visCols; ++c)
        if ((attrs[static_cast<size_t>(c)] & 0x10000000u) != 0) cells.insert({r, c});
    }
    return cells;
  };
  int checks = 0;
  g_seam_check = [&] {
    if (E->block_shown != 1) return;
    int32_t a = tse_pos(static_cast<int16_t>(D->blk1_line), D->blk1_pos);
    int32_t b = tse_pos(static_cast<int16_t>(D->blk2_line), D->blk2_pos);
    if (a > b) std::swap(a, b);
    std::set<std::pair<int, int>> want;
    for (int32_t p = a; p <= b; ++p) {
      int16_t l = 0, c = 0, sc = 0;
      ret_pos(p, &l, &c, &sc);
      want.insert(window_cell(E->header_rows + E->lines[l].row - E->lines[E->top_line].row, sc));
    }
    EXPECT_EQ(reversed(), want) << "after key " << g_seam_next;
    // The window system asks for a paint of the whole window.
    pm_invalidateRect(ls->client, nullptr, 0);
    pm_updateWindow(ls->client);
    EXPECT_EQ(reversed(), want) << "repainted after key " << g_seam_next;
    ++checks;
  };
  g_seam_keys = {{10, 22}, {3, 1}, {3, 1}, {8, 2}, {3, 2}, {8, 1}, {8, 1}, {10, 11}, {3, 5}};
  g_seam_next = 0;
  tse_key_source = seam_key;
  EXPECT_EQ(receive(2, 3), 0);
  tse_key_source = nullptr;
  g_seam_check = nullptr;
  EXPECT_GE(checks, 7);
  EXPECT_TRUE(reversed().empty());  // backspace left the definition
}

// The menu's undelete item "_edit9": usable after a delete, not after the
// undelete that used it.
TEST_F(TseKeys, TheUndeleteItemIsEnabledAfterADeleteAndDisabledAfterTheUndelete) {
  TLV_ADM *skey = tlv_openUsr("skey", 0, 1024);
  ASSERT_NE(skey, nullptr);
  hoi_cddr()->skey = skey;
  text("one two three\x1f" "i");
  auto item = [&] {
    char text[64] = {};
    EXPECT_GT(tlv_ritem(skey, TLV_TEXT, "_edit9", sizeof text, text), 0);
    return std::string(text);
  };
  auto run = [&](std::vector<std::pair<int, int>> keys) {
    g_seam_keys = std::move(keys);
    g_seam_next = 0;
    tse_key_source = seam_key;
    EXPECT_EQ(receive(1, 5), 0);
    tse_key_source = nullptr;
  };
  run({});
  EXPECT_EQ(item()[0], '_');  // nothing to undelete yet
  run({{10, 23}, {3, 1}, {3, 1}, {3, 1}, {9, 18}});  // delete "two "
  EXPECT_EQ(copy(), "one three\x1f" "i");
  EXPECT_NE(item()[0], '_');
  run({{10, 24}});  // undelete
  EXPECT_EQ(copy(), "one two three\x1f" "i");
  EXPECT_EQ(item()[0], '_');
  hoi_cddr()->skey = nullptr;
  tlv_close(skey);
}

}  // namespace
