// The key object: classification of keys into key types, conversion through
// the runtime's key table and soft keys, runtime keys and their command
// keys, and the null object.
#include <gtest/gtest.h>

#include <vector>

#include "veq/bind.h"
#include "veq/dbw.h"
#include "veq/pm.h"

namespace {

// The key table for a test: the answers of the next calls, in order; each
// call records its input.
struct table_script {
  std::vector<std::vector<uint8_t>> answers;  // {} answers 0 (refused)
  std::vector<std::vector<uint8_t>> inputs;
};
table_script g_table;

int table(const uint8_t *in, int length, uint8_t *out) {
  g_table.inputs.emplace_back(in, in + length);
  if (g_table.answers.empty()) return 3;  // three bytes: nothing converted
  std::vector<uint8_t> a = g_table.answers.front();
  g_table.answers.erase(g_table.answers.begin());
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i];
  return static_cast<int>(a.size());
}

class DbwKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    key = dbw_keyNew();
    ASSERT_NE(key, nullptr);
    g_table = table_script{};
  }
  void TearDown() override { dbw_keyDelete(key); }
  // A key message as the runtime's calling order stores it.
  void press(int code, int flags) {
    dbw_keySetCommandKey(key, code);
    dbw_keySetShiftKeys(key, flags);
    dbw_key_setExtendedKey(key, 0);
  }
  DbwKey *key = nullptr;
};

TEST_F(DbwKeyTest, KeyTypes) {
  struct type_case {
    const char *what;
    int code, flags, soft, type;
  };
  const type_case cases[] = {
      {"Alt+F4", VK_F4, KC_ALT, 0, DBW_KT_CLOSE},
      {"Alt+Shift+F4", VK_F4, KC_ALT | KC_SHIFT, 0, DBW_KT_COMMAND},
      {"Alt+A", 'A', KC_ALT, 0, DBW_KT_MNEMONIC},
      {"Alt+Shift+A", 'A', KC_ALT | KC_SHIFT, 0, DBW_KT_MNEMONIC},
      {"Shift+A", 'A', KC_SHIFT, 0, DBW_KT_DATA},
      {"Alt+Backspace", VK_BACKSPACE, KC_ALT, 0, DBW_KT_NOKEY},
      {"Ctrl+Tab", VK_TAB, KC_CTRL, 0, DBW_KT_TAB},
      {"Ctrl+x", 'x', KC_CTRL, 0, DBW_KT_COMMAND},
      {"Enter", VK_NEWLINE, 0, 0, DBW_KT_ENTER},
      {"keypad Enter", VK_ENTER, KC_SHIFT, 0, DBW_KT_ENTER},
      {"back tab", VK_BACKTAB, KC_SHIFT, 0, DBW_KT_TAB},
      {"Esc", VK_ESC, 0, 0, DBW_KT_ESC},
      {"Up", VK_UP, 0, 0, DBW_KT_UP},
      {"Down", VK_DOWN, 0, 0, DBW_KT_DOWN},
      {"Left", VK_LEFT, 0, 0, DBW_KT_LEFT},
      {"Right", VK_RIGHT, KC_ALT, 0, DBW_KT_RIGHT},
      {"Space", VK_SPACE, 0, 0, DBW_KT_SPACE},
      {"the runtime key's code", 0x3D, 0, 0, DBW_KT_RUNTIME},
      {"F2", VK_F2, 0, 0, DBW_KT_FUNCTION},
      {"Home", VK_HOME, 0, 0, DBW_KT_COMMAND},
      {"a", 'a', 0, 0, DBW_KT_DATA},
      {"Shift+Home", VK_HOME, KC_SHIFT, 0, DBW_KT_COMMAND},
      {"Shift+F2", VK_F2, KC_SHIFT, 0, DBW_KT_COMMAND},
      {"Shift+7", '7', KC_SHIFT, 0, DBW_KT_DATA},
      {"Shift+punctuation", '{', KC_SHIFT, 0, DBW_KT_NOKEY},
      {"Shift+'!': the byte of F2", '!', KC_SHIFT, 0, DBW_KT_COMMAND},
      {"Alt+Delete", VK_DELETE, KC_ALT, 0, DBW_KT_COMMAND},
      {"Alt+F5", VK_F5, KC_ALT, 0, DBW_KT_COMMAND},
      {"F3 with soft keys", VK_F3, 0, 1, DBW_KT_SOFTKEY},
      {"F9 with soft keys", VK_F9, 0, 1, DBW_KT_FUNCTION},
      {"Ctrl+F3 with soft keys", VK_F3, KC_CTRL, 1, DBW_KT_COMMAND},
  };
  for (const type_case &c : cases) {
    SCOPED_TRACE(c.what);
    press(c.code, c.flags);
    EXPECT_EQ(dbw_keyComputeKeyType(key, c.soft), c.type);
  }
  // Computing does not store: the caller does.
  EXPECT_EQ(dbw_keyType(key), 0);
  EXPECT_EQ(dbw_keySetKeyType(key, DBW_KT_TAB), 0);
  EXPECT_EQ(dbw_keyType(key), DBW_KT_TAB);
}

TEST_F(DbwKeyTest, SoftKeysBecomeRuntimeKeysWithoutTheTable) {
  press(VK_F3, KC_SHIFT);
  EXPECT_EQ(dbw_keyConvert(key, table, 1), 0);
  EXPECT_EQ(dbw_key_keyTypeVEQ(key), 4);
  EXPECT_EQ(dbw_key_keyValueVEQ(key), 'C');
  EXPECT_EQ(dbw_keyComputeKeyType(key, 1), DBW_KT_SOFTKEY);
  EXPECT_TRUE(g_table.inputs.empty());
  press(VK_F1, 0);
  EXPECT_EQ(dbw_keyConvert(key, table, 1), 0);
  EXPECT_EQ(dbw_key_keyValueVEQ(key), 'a');
  // With Ctrl the key table decides.
  press(VK_F3, KC_CTRL);
  g_table.answers = {{4, 'z'}};
  EXPECT_EQ(dbw_keyConvert(key, table, 1), 0);
  ASSERT_EQ(g_table.inputs.size(), 1u);
  EXPECT_EQ(g_table.inputs[0], (std::vector<uint8_t>{0x1B, 0x12, VK_F3}));
  EXPECT_EQ(dbw_key_keyValueVEQ(key), 'z');
}

TEST_F(DbwKeyTest, ConversionThroughTheKeyTable) {
  struct conv_case {
    const char *what;
    int code, flags;
    std::vector<std::vector<uint8_t>> answers;
    int result;
    int commandKey, keyType;    // after the conversion and classification
    int veqType, veqValue;      // runtime key fields afterwards
    size_t calls;               // calls of the table
    int alarms;                 // warning beeps
  };
  const conv_case cases[] = {
      // Refused as itself and as key 0: swallowed.
      {"refused twice", VK_F5, 0, {{}, {}}, 0, VK_F5, DBW_KT_SWALLOW, 0, 0, 2, 0},
      // Refused as itself, a runtime key as key 0.
      {"key 0 names a runtime key", VK_F5, 0, {{}, {8, 1}}, 0, VK_UP, DBW_KT_UP, 8, 1, 2, 0},
      // Refused, then a character for key 0: counts as refused.
      {"key 0 gives a character", VK_F5, 0, {{}, {'x'}}, 0, VK_F5, DBW_KT_SWALLOW, 0, 0, 2, 0},
      {"three bytes leave the key", VK_F5, 0, {{1, 2, 3}}, 0, VK_F5, DBW_KT_FUNCTION, 0, 0, 1, 0},
      {"a character", 'q', KC_CTRL, {{'Q'}}, 1, 'Q', DBW_KT_COMMAND, 0, 0, 1, 0},
      {"the unmapped runtime key beeps once", VK_F5, 0, {{1, 1}}, 0, VK_F5, DBW_KT_SWALLOW, 1, 1, 1, 1},
      {"(8, 8) makes F1 the command key", VK_F5, 0, {{8, 8}}, 0, VK_F1, DBW_KT_FUNCTION, 8, 8, 1, 0},
      {"a runtime key without mapping", VK_F5, 0, {{3, 7}}, 0, VK_F5, DBW_KT_FUNCTION, 3, 7, 1, 0},
      {"not convertible: a plain letter", 'a', 0, {}, 0, 'a', DBW_KT_DATA, 0, 0, 0, 0},
      {"not convertible: back tab", VK_BACKTAB, 0, {}, 0, VK_BACKTAB, DBW_KT_TAB, 0, 0, 0, 0},
      {"a digit with Shift converts", '5', KC_SHIFT, {{'{'}}, 1, '{', DBW_KT_NOKEY, 0, 0, 1, 0},
  };
  for (const conv_case &c : cases) {
    SCOPED_TRACE(c.what);
    DbwKey *k = dbw_keyNew();
    ASSERT_NE(k, nullptr);
    std::swap(k, key);
    g_table = table_script{c.answers, {}};
    int32_t alarms = pm_headlessAlarms();
    press(c.code, c.flags);
    EXPECT_EQ(dbw_keyConvert(key, table, 0), c.result);
    EXPECT_EQ(dbw_keyComputeKeyType(key, 0), c.keyType);
    EXPECT_EQ(dbw_keyCommandKey(key), c.commandKey);
    EXPECT_EQ(dbw_key_keyTypeVEQ(key), c.veqType);
    EXPECT_EQ(dbw_key_keyValueVEQ(key), c.veqValue);
    EXPECT_EQ(g_table.inputs.size(), c.calls);
    EXPECT_EQ(pm_headlessAlarms() - alarms, c.alarms);
    EXPECT_EQ(dbw_keyPerformAction(key), 0);  // the classification took the swallow flag
    std::swap(k, key);
    dbw_keyDelete(k);
  }
}

TEST_F(DbwKeyTest, RuntimeKeysKeepTheirValuesAcrossKeys) {
  press(VK_F5, 0);
  g_table.answers = {{3, 24}};
  dbw_keyConvert(key, table, 0);
  EXPECT_EQ(dbw_keyCommandKey(key), VK_ESC);
  // (1, 2) changes nothing: the previous runtime key stays.
  press(VK_F6, 0);
  g_table.answers = {{1, 2}};
  EXPECT_EQ(dbw_keyConvert(key, table, 0), 0);
  EXPECT_EQ(dbw_keyCommandKey(key), VK_F6);
  EXPECT_EQ(dbw_key_keyTypeVEQ(key), 3);
  EXPECT_EQ(dbw_key_keyValueVEQ(key), 24);
  // The shift-state byte: 0x02 and the modifiers.
  press(VK_F6, KC_SHIFT | KC_CTRL | KC_ALT);
  dbw_keyConvert(key, table, 0);
  EXPECT_EQ(g_table.inputs.back(), (std::vector<uint8_t>{0x1B, 0x3A, VK_F6}));
}

TEST_F(DbwKeyTest, ProcessVEQKeyMapsRuntimeKeys) {
  struct map_case {
    int type, value, result, code;
  };
  const map_case cases[] = {{3, 1, 0, VK_RIGHT}, {3, 50, 0, 0x3D},   {8, 4, 0, VK_BACKTAB},
                            {8, 17, 0, VK_NEWLINE}, {3, 24, 0, VK_ESC}, {3, 7, 4, 'z'},
                            {8, 9, 4, 'z'},       {0x81, 1, 4, 'z'}};
  for (const map_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.value));
    dbw_keySetCommandKey(key, 'z');
    EXPECT_EQ(dbw_keyProcessVEQKey(key, c.type, c.value), c.result);
    EXPECT_EQ(dbw_keyCommandKey(key), c.code);
  }
}

TEST_F(DbwKeyTest, FlagsAndTheNullObject) {
  dbw_keySetShiftKeys(key, KC_SHIFT | KC_ALT);
  EXPECT_NE(dbw_keyIsShiftPressed(key), 0);
  EXPECT_EQ(dbw_keyIsCtrlPressed(key), 0);
  EXPECT_NE(dbw_keyIsAltPressed(key), 0);
  EXPECT_EQ(dbw_keyIsAltGraphics(key), 0);
  EXPECT_EQ(dbw_key_isExtendedKey(key), 0);
  dbw_keySetIsKeyProcessed(key, 7);
  EXPECT_EQ(dbw_keyIsKeyProcessed(key), 7);
  EXPECT_EQ(dbw_keyType(nullptr), DBW_KT_NOKEY);
  EXPECT_EQ(dbw_keyCommandKey(nullptr), 0);
  EXPECT_EQ(dbw_keyIsShiftPressed(nullptr), 0);
  for (int rc : {dbw_keySetKeyType(nullptr, 1), dbw_keySetShiftKeys(nullptr, 0), dbw_key_setExtendedKey(nullptr, 0),
                 dbw_keySetIsKeyProcessed(nullptr, 1), dbw_keySetCommandKey(nullptr, 1),
                 dbw_keyConvert(nullptr, table, 0), dbw_keyProcessVEQKey(nullptr, 3, 1)})
    EXPECT_EQ(rc, 2);
  EXPECT_EQ(dbw_keyComputeKeyType(nullptr, 0), 0);
  dbw_keyDelete(nullptr);
}

}  // namespace
