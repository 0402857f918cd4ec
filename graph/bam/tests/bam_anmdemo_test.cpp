// anmdemo on the welcome sample: a picture shown at once, a second one
// moving 230 pels in steps of 8 (29 ticks and the end of its leg), a third
// growing above the first (15 ticks and the end): the ticks it counts, the
// windows' places at the end, and the pictures at tick 10 and at the end
// against the checked-in ones (VEQ_REF_UPDATE=1 writes them anew).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pm_refpng.h"

namespace {

std::vector<std::string> lines(const std::string &cmd, int &status) {
  std::vector<std::string> out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string l = buf;
    if (!l.empty() && l.back() == '\n') l.pop_back();
    out.push_back(l);
  }
  status = pclose(p);
  return out;
}

TEST(AnmDemo, TheWelcomeSampleAndItsPictures) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  std::string stem = std::string(rd ? rd : "/tmp") + "/anmdemo." + std::to_string(::getpid());
  std::string tool = std::string(VEQ_STAGE_DIR) + "/../tools/anmdemo";
  std::string sample = veq_tree_path("samples/anim/welcome.anm");
  int status = -1;
  std::vector<std::string> out = lines(tool + " --png " + stem + " --at 10 " + sample, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, (std::vector<std::string>{"load 0", "png " + stem + "-10.png tick 10", "display 0 ticks 46",
                                           "window x 240 y 120 cx 48 cy 36 shown",
                                           "window x 200 y 10 cx 100 cy 75 shown",
                                           "window x 10 y 10 cx 96 cy 64 shown", "png " + stem + "-end.png tick 46"}));
  for (const char *n : {"10", "end"})
    pm_checkReference(stem + "-" + n + ".png", std::string(VEQ_TEST_DATA) + "/anim-" + n + ".png");
}

}  // namespace
