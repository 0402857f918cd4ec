// Soft-key sets: the header check, level reading (level 0 is level 1), the
// old format's conversion and damaged sets that must end without overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/skh_set.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One unnamed item with its header and pad byte.
Bytes skhItem(uint16_t type, const Bytes &value) {
  Bytes out{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 0};
  const size_t len = value.size() + 4;
  out[2] = static_cast<uint8_t>(len >> 8);
  out[3] = static_cast<uint8_t>(len);
  out.insert(out.end(), value.begin(), value.end());
  if ((len & 1) != 0) out.push_back(0);
  return out;
}
Bytes skhText(const std::string &s) { return Bytes(s.c_str(), s.c_str() + s.size() + 1); }
Bytes skhCat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes skhHeader(uint8_t version) { return skhItem(0xC400, {1, 2, 3, version, 4, 5, 6, 7, 8, 9}); }

int keysOf(const Bytes &set, int level, std::vector<SKH_KEY> &keys, std::string *label = nullptr) {
  return skh_skeys(set.data(), static_cast<int32_t>(set.size()), level, keys, label);
}

TEST(SkhSet, LevelsAndKeysOfACurrentSet) {
  const Bytes key0 = skhItem(0xD401, skhCat({skhItem(0xC700, skhText("~Pay")), skhItem(0xC702, skhText("T")),
                                             skhItem(0xC704, skhText("pay")), skhItem(0xC703, skhText("k")),
                                             skhItem(0xC705, skhText("8/5"))}));
  const Bytes key2 = skhItem(0xD403, skhCat({skhItem(0xC700, skhText("_Off")), skhItem(0xC701, skhText("g"))}));
  const Bytes set = skhCat({skhHeader(3), skhItem(0xD401, skhCat({skhItem(0xC700, skhText("Teller")), key0, key2})),
                            skhItem(0xD402, skhItem(0xD401, skhItem(0xC700, skhText("Back"))))});
  std::vector<SKH_KEY> keys;
  std::string label;
  ASSERT_EQ(keysOf(set, 0, keys, &label), 0) << "level 0 is level 1";
  EXPECT_EQ(label, "Teller");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].index, 0);
  EXPECT_EQ(keys[0].label, "~Pay");
  EXPECT_EQ(keys[0].action[0], "T");
  EXPECT_EQ(keys[0].argument[0], "pay");
  EXPECT_EQ(keys[0].action[1], "k");
  EXPECT_EQ(keys[0].argument[1], "8/5");
  EXPECT_EQ(keys[1].index, 2);
  EXPECT_EQ(keys[1].group, "g");
  ASSERT_EQ(keysOf(set, 2, keys), 0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].label, "Back");
  EXPECT_EQ(keysOf(set, 3, keys), 90);
  EXPECT_EQ(keysOf(set, 300, keys), 90);

  // A current set is copied as it is.
  Bytes out;
  ASSERT_EQ(skh_conv(set.data(), static_cast<int32_t>(set.size()), out), 0);
  EXPECT_EQ(out, set);
  EXPECT_EQ(skh_sversion(set.data(), static_cast<int32_t>(set.size())), 3);
}

TEST(SkhSet, ASetWithoutHeaderIsRefusedWith27) {
  const Bytes set = skhItem(0xD401, skhItem(0xD401, skhItem(0xC700, skhText("x"))));
  std::vector<SKH_KEY> keys;
  Bytes out;
  EXPECT_EQ(keysOf(set, 1, keys), 27);
  EXPECT_EQ(skh_conv(set.data(), static_cast<int32_t>(set.size()), out), 27);
  EXPECT_EQ(skh_conv(nullptr, 0, out), 27);
  EXPECT_EQ(skh_sversion(set.data(), static_cast<int32_t>(set.size())), -1);
}

TEST(SkhSet, TheOldFormatIsConverted) {
  // Item 0: eight labels, each behind three bytes; blanks in front dropped.
  Bytes labels;
  const char *names[8] = {"  Pay", "Cash", "Transfer", "Account-Overview", "E", "F", "G", "H"};
  for (const char *n : names) {
    labels.insert(labels.end(), {9, 9, 9});
    const Bytes t = skhText(n);
    labels.insert(labels.end(), t.begin(), t.end());
  }
  const Bytes level = skhCat({
      skhItem(0xC400, labels),                       // number 0: the labels
      skhItem(0xC441, skhCat({{40}, skhText("pay")})),  // 'A' primary: T
      skhItem(0xC463, {53, 2, 7}),                   // 'c' secondary of key 2: k 2/7
      skhItem(0xC443, {52, 3}),                      // 'C' primary of key 2: s 3
      skhItem(0xC444, {99, 1}),                      // 'D': a code not listed
      skhItem(0xC445, {0, 1}),                       // first byte 0: no key
      skhItem(0xC446, {}),                           // no data: no key
  });
  const Bytes old = skhCat({skhHeader(1), skhItem(0xD402, level)});
  Bytes out;
  ASSERT_EQ(skh_conv(old.data(), static_cast<int32_t>(old.size()), out), 0);
  EXPECT_EQ(skh_sversion(out.data(), static_cast<int32_t>(out.size())), 3);
  // Header: bytes 0-2 and 4-7 kept, 8 and 9 cleared.
  ASSERT_GE(out.size(), 14u);
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 14), (Bytes{1, 2, 3, 3, 4, 5, 6, 7, 0, 0}));

  std::vector<SKH_KEY> keys;
  EXPECT_EQ(keysOf(out, 1, keys), 90);
  ASSERT_EQ(keysOf(out, 2, keys), 0);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].index, 0);
  EXPECT_EQ(keys[0].label, "Pay");
  EXPECT_EQ(keys[0].action[0], "T");
  EXPECT_EQ(keys[0].argument[0], "pay");
  EXPECT_EQ(keys[1].index, 2);
  EXPECT_EQ(keys[1].label, "Transfer");
  EXPECT_EQ(keys[1].action[0], "s");
  EXPECT_EQ(keys[1].argument[0], "3");
  EXPECT_EQ(keys[1].action[1], "k");
  EXPECT_EQ(keys[1].argument[1], "2/7");
  EXPECT_EQ(keys[2].index, 3);
  EXPECT_EQ(keys[2].label, "Account-Ov") << "kept to 10 characters";
  EXPECT_EQ(keys[2].action[0], "") << "a code not listed: a key without action";
}

TEST(SkhSet, DamagedSetsEndWithoutOverrun) {
  const Bytes good = skhCat({skhHeader(3), skhItem(0xD401, skhItem(0xD401, skhItem(0xC700, skhText("Label"))))});
  std::vector<SKH_KEY> keys;
  Bytes out;
  // Every cut of the set: a code, never a read past the cut.
  for (size_t cut = 0; cut <= good.size(); ++cut) {
    const Bytes part(good.begin(), good.begin() + static_cast<long>(cut));
    const int rc = keysOf(part, 1, keys);
    EXPECT_TRUE(rc == 0 || rc == 27 || rc == 90) << cut;
    for (const SKH_KEY &k : keys) EXPECT_LE(k.label.size(), 5u);
    const int conv = skh_conv(part.data(), static_cast<int32_t>(part.size()), out);
    EXPECT_TRUE(conv == 0 || conv == 27) << cut;
  }
  // A label without its NUL ends at its item's end.
  const Bytes noNul = skhCat({skhHeader(3), skhItem(0xD401, skhItem(0xD401, skhItem(0xC700, {'A', 'B', 'C'})))});
  ASSERT_EQ(keysOf(noNul, 1, keys), 0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].label, "ABC");
  // An item whose length claims more than is there stops the walk.
  Bytes lying = good;
  lying[good.size() - 1 - 8] = 0xFF;
  EXPECT_NE(keysOf(lying, 1, keys), 51);
}

}  // namespace
