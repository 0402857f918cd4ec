// The demonstration's printed bars and tool-bar places.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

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
