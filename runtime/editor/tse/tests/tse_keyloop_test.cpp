// Random keys through the key loop on a text of every structure, the model
// checker before every key (the keys come through the loop's key seam).
#include "tse_fixture.h"

#include <vector>

#include "veq/vth_clip.h"

namespace tsetest {
namespace {

struct Key {
  int ch, type, value;
};
std::vector<Key> g_keys;
size_t g_next = 0;
std::string g_fault;
int32_t g_mode_at_end = -1, g_depth_at_end = -1;  // before the closing transmit key

int scripted(uint8_t *type, uint8_t *value) {
  if (g_fault.empty()) g_fault = tse_check();
  if (g_next >= g_keys.size()) {
    g_mode_at_end = D->cmd_mode;
    g_depth_at_end = D->mode_depth;
    *type = 8;
    *value = 5;
    return 0;
  }
  const Key k = g_keys[g_next++];
  *type = static_cast<uint8_t>(k.type);
  *value = static_cast<uint8_t>(k.value);
  return k.ch;
}

TEST_F(TseTest, RandomKeysKeepTheModelSoundAndTheStoredTextReadable) {
  const std::string stored =
      "\x1f" "2Head\x1fH\nab\x1f" "5\ncd \x1e ef\x1d gh\x1fH\n\x1f" "3004ind\x1f" "9x\x1fH\n"
      "xy\x1f" "3002mark\x1fH\nv \x1f" "1Name\x1f= w \x1fM\x1f" "1N\x1f=val\x1f" "1N\x1f=\x1fQ z\x1fS003\x1fH\n"
      "a \x81\x82x\x1fH\n\x1f" "2Centre\x1fH\nlast\x1f" "i";
  // The keys of the tables, characters among them.
  const std::vector<Key> pool = {
      {'a', 0, 0}, {' ', 0, 0}, {'.', 0, 0}, {0, 3, 1},  {0, 3, 2},  {0, 3, 3},   {0, 3, 4},   {0, 3, 5},
      {0, 3, 7},   {0, 3, 8},   {0, 3, 9},   {0, 8, 2},  {0, 8, 2},  {0, 8, 3},   {0, 8, 4},   {0, 8, 1},
      {0, 8, 13},  {0, 8, 17},  {0, 9, 1},   {0, 9, 3},  {0, 10, 1}, {0, 10, 3},  {0, 10, 4},  {0, 10, 6},
      {0, 10, 11}, {0, 10, 12}, {0, 10, 13}, {0, 10, 14}, {0, 10, 15}, {0, 10, 16}, {0, 10, 17}, {0, 10, 35},
      {0, 10, 21}, {0, 10, 81}, {0, 10, 90}, {0, 9, 40}, {0, 8, 8}, {0, 3, 24}, {0, 10, 5}, {0, 10, 2},
      // Blocks, the clipboard, line drawing, indents and hyphenation.
      {0, 10, 22}, {0, 10, 23}, {0, 10, 27}, {0, 10, 24}, {0, 9, 18}, {0, 9, 17}, {0, 9, 6}, {0, 10, 42},
      {0, 10, 43}, {0, 10, 36}, {0, 10, 7}, {0, 10, 31}, {0, 9, 20}, {0, 9, 19}, {0, 9, 16}, {0, 10, 33},
      {0, 10, 34}, {0, 10, 32}};
  uint32_t seed = 4711;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  tse_key_source = scripted;
  struct Reset {
    ~Reset() { tse_key_source = nullptr; }
  } reset;
  size_t used = 0;
  // The clipboard goes over from round to round, so that pastes and
  // undeletes meet what other rounds cut; the trace names what it held.
  vth_cbput(VTH_CB_TEXT, nullptr, 0, nullptr);
  for (int round = 0; round < 3000; ++round) {
    TearDown();
    SetUp();
    load(stored);
    D->insert = 1;
    g_keys.clear();
    std::string trace;
    {
      std::vector<char> held(8192, '\0');
      int format = VTH_CB_TSE;
      int32_t need = 0;
      if (vth_cbget(&format, held.data(), static_cast<int32_t>(held.size()) - 1, &need) == 1)
        trace = " clipboard [" + std::string(held.data()) + "] keys";
    }
    for (int k = 0; k < 60; ++k) {
      // A quarter of the keys are any pair at all, as the fuzz target sends.
      if (next(4) == 0) g_keys.push_back({0, static_cast<int>(next(32)), static_cast<int>(next(128))});
      else g_keys.push_back(pool[next(static_cast<uint32_t>(pool.size()))]);
      trace += " " + std::to_string(g_keys.back().ch) + ":" + std::to_string(g_keys.back().type) + "/" +
               std::to_string(g_keys.back().value);
    }
    g_next = 0;
    g_fault.clear();
    E->cur_line = 4;  // away from the first line, where cursor up ends the input
    E->cur_col = E->cur_scol = 1;
    edit();
    used += g_next;
    ASSERT_EQ(g_fault, "") << "round " << round << trace;
    ASSERT_EQ(tse_check(), "") << "round " << round << trace;
    const std::string once = whole();
    TearDown();
    SetUp();
    ASSERT_EQ(tse_read_text(0, once), 0) << "round " << round << trace;
    ASSERT_EQ(tse_check(), "") << "round " << round << trace;
  }
  tse_key_source = nullptr;
  EXPECT_GT(used, 3000u * 3u);  // keys were read (a key of a type above 11 ends the loop)
}

}  // namespace
}  // namespace tsetest

namespace tsetest {
namespace {

TEST_F(TseTest, KeysBeyondTheirTablesAndRowsOfTheCurrentStateLeaveEverythingAsItWas) {
  load("abc\x1f" "i");
  tse_key_source = scripted;
  struct Reset {
    ~Reset() { tse_key_source = nullptr; }
  } reset;
  // Values beyond their table's rows are refused like a row (0, 0).
  g_keys = {{0, 9, 25}, {0, 10, 44}, {0, 3, 26}, {0, 8, 29 + 1}};
  g_next = 0;
  g_fault.clear();
  const int alarms = pm_headlessAlarms();
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 4);
  EXPECT_EQ(codes(), std::string("abc\n\x15"));
  EXPECT_EQ(g_fault, "");
  // A row whose next state is the current one leaves the stack alone.
  D->cmd_mode = 12;
  D->mode_depth = 1;
  D->mode_stack[0] = 0;
  g_keys = {{0, 10, 33}};
  g_next = 0;
  edit();
  EXPECT_EQ(g_mode_at_end, 12);
  EXPECT_EQ(g_depth_at_end, 1);
  D->cmd_mode = 0;
  D->mode_depth = 0;
}

}  // namespace
}  // namespace tsetest
