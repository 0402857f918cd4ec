// The demonstration's printed bars and tool-bar places.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include <filesystem>

#include "../../../platform/pm/tests/pm_refpng.h"

namespace {

std::string run(const std::string &args) {
  const std::string cmd = std::string(SKHDEMO_PATH) + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), p.get()) != nullptr) out += buf.data();
  return out;
}

TEST(SkhDemo, PrintsTheBarsOfAnActionList) {
  EXPECT_EQ(run("--actions 'HTH_SK>pb,D.N.2>dl,,N.2,D.N' --dir OBJ --lists"),
            "first dir=OBJ      set=HTH_SK     level=1 kind=4\n"
            "sub   dir=D        set=N          level=2 kind=8\n"
            "sub   dir=OBJ      set=N          level=2 kind=1\n"
            "sub   dir=D        set=N          level=1 kind=1\n");
  EXPECT_EQ(run("--actions 'N>dl' --toolbar-keys"), "first dir=         set=N          level=1 kind=64\n");
  EXPECT_EQ(run("--actions ',,>pb'"), "no bar: no element of the list is good\n");
}

TEST(SkhDemo, PressesTheSampleSetsKeys) {
  EXPECT_EQ(run("--press A,a,B,C,A,d,Z"),
            "level 1 key 0 \"Pay\"      T pay / t cash\n"
            "level 1 key 1 \"Transfer\" k 8/5 / -\n"
            "level 1 key 2 \"More\"     s 2 / -\n"
            "level 1 key 3 \"Cancel\"   - / k 3/24\n"
            "level 2 key 0 \"Back\"     T back / -\n"
            "press A: rc=0 text=\"pay\" key=0/0 level=1\n"
            "press a: rc=0 text=\"cash\" key=3/99 level=1\n"
            "press B: rc=0 text=\"\" key=8/5 level=1\n"
            "press C: rc=0 text=\"\" key=0/0 level=2\n"
            "press A: rc=0 text=\"back\" key=0/0 level=1\n"
            "press d: rc=0 text=\"\" key=3/24 level=1\n"
            "press Z: rc=-1 text=\"\" key=0/0 level=1\n");
}

// The sample set TELLER on the screen, headless: its menu, buttons,
// drop-down list and tool-bar labels, the key script's outcomes and the
// pictures of the primary and the list window.
TEST(SkhDemo, ShowsTheSampleSetAndAnswersTheKeyScript) {
  const char *run0 = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path dir =
      std::filesystem::path(run0 != nullptr ? run0 : "/tmp") / ("skhdemo-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = run("--keys " + std::string(SKH_KEYS) + " --png " + dir.string());
  EXPECT_EQ(out,
            "send TELLER: rc=0 bar number 1\n"
            "TELLER2 level 1 key 0 \"Pay\"      T pay / t cash\n"
            "TELLER2 level 1 key 1 \"Transfer\" k 8/5 / -\n"
            "TELLER2 level 1 key 2 \"More\"     s 2 / -\n"
            "TELLER2 level 1 key 3 \"Cancel\"   - / k 3/24\n"
            "TELLER2 level 2 key 0 \"Back\"     T back / -\n"
            "action bar:\n"
            "  Teller\n"
            "    ~Pay\tF5 value=a\n"
            "    Cash value=b\n"
            "    Cash value=B\n"
            "    Locked value=c (disabled)\n"
            "    ---- value=-\n"
            "    Account value=e\n"
            "    Transfer value=f\n"
            "    More > value=g\n"
            "      Back > value=a\n"
            "      Deep value=b\n"
            "    Light value=h\n"
            "    Model value=i\n"
            "    Routine value=j\n"
            "push buttons: [F5=~Pay] [Cash] [Locked disabled] [Account] [Transfer] [More] [Light] [Model] [Routine]\n"
            "tool bar: key[1]=\"Back\" key[2]=\"Deep\" swsk=\"<>\"\n"
            "drop-down list: \"~Pay\tF5\"=key 0 \"Cash\"=key 1 \"_Locked\"=key 2 \"Account\"=key 4 "
            "\"Transfer\"=key 5 \"More\"=key 6 \"Light\"=key 7 \"Model\"=key 8 \"Routine\"=key 9\n"
            "menu a: event 4/'a' rc=0 text=\"pay\" key=0/0\n"
            "menu B: event 4/'B' rc=0 text=\"cash\" key=3/99\n"
            "button P: event 4/'a' rc=0 text=\"pay\" key=0/0\n"
            "line 1: event 4/'b' rc=0 text=\"cash-out\" key=3/99\n"
            "key f: event 4/'f' rc=0 text=\"\" key=8/5\n"
            "key h: event 4/'h' rc=0 text=\"\" key=0/0\n"
            "key g: event 4/'g' rc=0 text=\"\" key=0/0\n"
            "key b: event 4/'b' rc=0 text=\"deep\" key=0/0\n"
            "switch : rc=0\n"
            "key b: event 4/'b' rc=0 text=\"cash-out\" key=3/99\n");
  for (const char *png : {"skh-primary.png", "skh-list.png", "skh-dropdown.png"}) {
    SCOPED_TRACE(png);
    pm_checkReference((dir / png).string(), std::string(VEQ_TEST_DATA) + "/ref/" + png);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(SkhDemo, PrintsWhereTheToolBarsElementsGo) {
  EXPECT_EQ(run("--toolbar"),
            "frame  x=100 y=50 cx=400 cy=300 (origin bottom-left)\n"
            "top    x=100 y=326 cx=400 cy=24\n"
            "left   x=100 y=206 cx=32 cy=120\n"
            "right  x=460 y=246 cx=40 cy=80\n"
            "bottom x=132 y=50 cx=300 cy=20\n"
            "top2   x=132 y=310 cx=200 cy=16\n"
            "soft keys on the tool bar: 1, buffer \"skey\"\n");
}

}  // namespace
