// TRACE32 in real processes: levels and their limits, changing another
// process's level, the registry's slots (from 1, freed by an unload or the
// end of a process, a process without a slot), sign-on times.
#include <ctime>
#include <memory>
#include <regex>

#include "trc_proc.h"

using namespace trctest;

namespace trc_registry_test {

TEST(Trace32Levels, SetAndIncrementKeepTheRange) {
  const std::string dir = caseDir();
  Helper h(dir);
  struct Case {
    const char *cmd;
    int answer;
    int level;
  } cases[] = {
      {"set 9", 5, 5}, {"set -1", 5, 5}, {"set 3", 3, 3}, {"inc", 4, 4},
      {"inc", 5, 5},   {"inc", 0, 0},    {"change 0 4", 0, 4}, {"verbose 0", 4, 4},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(h.num(c.cmd), c.answer) << c.cmd;
    EXPECT_EQ(h.num("level"), c.level) << c.cmd;
  }
  EXPECT_EQ(h.num("change 41 3"), -1) << "no such slot";
  EXPECT_EQ(h.num("change -2 3"), -1);
  EXPECT_EQ(h.num("verbose 99"), 0);
}

TEST(Trace32Levels, AnotherProcessChangesTheTracing) {
  const std::string dir = caseDir();
  Helper a(dir), b(dir);
  const int slot = a.num("slot");
  ASSERT_GE(slot, 1) << "slot 0 is never given";
  ASSERT_EQ(a.num("init " + dir + "/a.trc 0"), 0);
  a.ask("tp silent");
  EXPECT_EQ(b.num("verbose " + std::to_string(slot)), 0);
  EXPECT_EQ(b.num("change " + std::to_string(slot) + " 5"), 0);
  a.ask("tp loud");
  const std::string t = readFile(dir + "/a.trc");
  EXPECT_EQ(t.find("silent"), std::string::npos);
  EXPECT_NE(t.find("\tloud\n"), std::string::npos) << t;

  // The same from the command line through the DLL caller.
  const std::string cmd = "VEQ_RUNDIR='" + dir + "' " + std::string(VEQBTOOL) + " call TRACE32 ChangeVerbose int int " +
                          std::to_string(slot) + " int 2 >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(a.num("level"), 2);
}

TEST(Trace32Registry, SlotsFromOneAndTheLowestFreeAgain) {
  const std::string dir = caseDir();
  auto a = std::make_unique<Helper>(dir);
  const int sa = a->num("slot");  // attached before b starts
  Helper b(dir);
  const int sb = b.num("slot");
  EXPECT_EQ(sa, 1);
  EXPECT_EQ(sb, 2);
  EXPECT_EQ(b.num("active"), 2);
  EXPECT_EQ(b.num("pid " + std::to_string(sa)), a->pid());
  EXPECT_EQ(a->quit(), 0);
  EXPECT_EQ(b.num("pid " + std::to_string(sa)), 0) << "an unload frees the slot";
  EXPECT_EQ(b.num("active"), 1);
  Helper c(dir);
  EXPECT_EQ(c.num("slot"), sa);

  // A killed process's slot is free for the next one.
  c.killNow();
  Helper d(dir);
  EXPECT_EQ(d.num("slot"), sa);
  EXPECT_EQ(d.num("active"), 2);
}

TEST(Trace32Registry, FullRegistryLeavesAProcessWithItsOwnCell) {
  const std::string dir = caseDir();
  std::vector<std::unique_ptr<Helper>> all;
  for (int i = 1; i <= 40; ++i) {
    all.push_back(std::make_unique<Helper>(dir));
    ASSERT_EQ(all.back()->num("slot"), i);
  }
  Helper extra(dir);
  EXPECT_EQ(extra.num("slot"), -1);
  EXPECT_EQ(extra.num("level"), 1);
  EXPECT_EQ(extra.num("init " + dir + "/x.trc 2"), 0);
  EXPECT_EQ(extra.num("level"), 2);
  EXPECT_EQ(extra.num("set 4"), 4);
  EXPECT_EQ(extra.num("level"), 4);
  // Nobody else reaches its cell: every other slot's change leaves it.
  EXPECT_EQ(all[0]->num("change 0 0"), 0);
  for (int s = 1; s <= 40; ++s) all[0]->ask("change " + std::to_string(s) + " 3");
  EXPECT_EQ(extra.num("level"), 4);
  EXPECT_EQ(all[5]->num("level"), 3);
}

TEST(Trace32Registry, SignOnTimeIsTheStandardTimeText) {
  const std::string dir = caseDir();
  const std::time_t before = std::time(nullptr);
  Helper h(dir);
  const int slot = h.num("slot");
  const std::string got = h.ask("signon " + std::to_string(slot));
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(got.size(), 26u) << got;  // [ + 24 characters + ]
  const std::string text = got.substr(1, 24);
  EXPECT_TRUE(std::regex_match(text, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d \\d{4}")))
      << text;
  bool same = false;
  for (std::time_t t = before; t <= after; ++t) {
    char buf[64];
    ctime_r(&t, buf);
    same = same || std::string(buf, 24) == text;
  }
  EXPECT_TRUE(same) << text;
  // The system's own scripting language prints the same text for that second.
  if (std::system("python3 -c 1 >/dev/null 2>&1") == 0) {
    const std::string py = "python3 -c \"import time,sys; t=int(sys.argv[1]); "
                           "print(any(time.ctime(x)=='" + text + "' for x in range(t, int(sys.argv[2])+1)))\" " +
                           std::to_string(before) + " " + std::to_string(after) + " > '" + dir + "/py.out'";
    ASSERT_EQ(std::system(py.c_str()), 0);
    EXPECT_EQ(readFile(dir + "/py.out"), "True\n");
  }
  EXPECT_EQ(h.ask("signon 0"), got) << "slot 0 is the caller";
}

}  // namespace trc_registry_test
