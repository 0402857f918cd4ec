// The keyboard test window: the line shown for each key, and its end by a
// plain space or by the event 3, 0.
#include "vth_key_fixture.h"

namespace {

struct LineCase {
  std::vector<uint8_t> raw;
  int result, textKind;
  std::string text;
  std::string line;  // "" when the key ends the test
};

TEST(VthKblay, LineOfAKey) {
  const std::vector<LineCase> cases = {
      {{'a'}, 'a', 1, "a", "a -> C a"},
      {{27, 10, 32}, 8, 5, std::string("\x08\x15", 2), "ESC LF   -> F 8/21"},
      {{27, 2, 0xB5}, '5', 1, "5", "ESC 0x02 \xb5 -> C 5"},
      {{27, 10, 16}, 160, 1, "\xa0", "ESC LF 0x10 -> C \xa0"},
      {{27, 34, 32}, 'a', 2, "abc", "ESC \"   -> S abc"},
      {{27, 2, 99}, 0, 4, "[No match]", "ESC 0x02 c -> ? [No match]"},
      {{28, 3, 12}, 3, 5, std::string("\x03\x0c", 2), "0x1c 0x03 0x0c -> 0x3 0xc"},
      {{1}, 1, 1, "\x01", "0x01 -> D  0x01"},
      {{' '}, ' ', 1, " ", ""},
      {{28, 3, 0}, 3, 5, std::string("\x03\x00", 2), ""},
      {{}, 3, 0, "", ""},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.line);
    char line[256] = {};
    const int more = vth_kblayLine(c.raw.data(), static_cast<int32_t>(c.raw.size()), c.result, c.textKind,
                                   c.text.data(), static_cast<int32_t>(c.text.size()), line, sizeof line);
    EXPECT_EQ(more, c.line.empty() ? 0 : 1);
    if (more != 0) {
      EXPECT_EQ(std::string(line), c.line);
    }
  }
}

class VthKblayRun : public VthKeyTest {};

TEST_F(VthKblayRun, PlainSpaceEndsItShiftSpaceIsShown) {
  table("keys", "CTKBPM", "ESC 0x02 0x10 -> D 20\nESC 0x0a 0x10 -> D a0\nESC 0x0a 0x20 -> F 8/21\n");
  table("keys", "CTKBPMDB", "ESC 0x02 0x20 -> F 8/8\n");
  ASSERT_EQ(vth_ctget(nullptr, "keys"), 0);
  queue({'a', 27, 10, 16, 27, 10, 32, 27, 2, 32, 27, 2, 16, 'z'});
  vth_kblay("Keyboard test", nullptr);
  EXPECT_EQ(drainQueue(), "z") << "the test ends at the plain space";
  EXPECT_EQ(vth_lsTop(), nullptr) << "its window is closed";
  queue({'b', 28, 3, 0, 'y'});
  vth_kblay("Keyboard test", nullptr);
  EXPECT_EQ(drainQueue(), "y");
}

}  // namespace
