// The README's run of the creator: rezdemo on a copy of the built sample
// sections; the stored section as text and the picture against their
// references.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../platform/pm/tests/pm_refpng.h"

namespace fs = std::filesystem;

namespace {

// The keys of the README: a field, a decoration, a frame, an undone
// change, replace and quit.
const char *const kKeys =
    "<At:8,2>Ref: <Field>XXXXXXXX<Field><At:8,2><Cmd:4><At:11,1><Cmd:T><Cmd:T><Cmd:T><Cmd:T><Cmd:T><Cmd:T>"
    "<Cmd:T><Cmd:T><Cmd:T><Cmd:T><Cmd:R><Cmd:R><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S><Cmd:S>"
    "<Cmd:S><Cmd:S><Cmd:Q><Cmd:Q><Cmd:T><At:12,3>Notes<At:13,30>oops<Undo><Replace><Quit>";

std::string output(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(RezDemo, StoredSectionAndPictureMatchTheirReferences) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path root = fs::path(run != nullptr ? run : "/tmp") / "rezdemo";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(SAMPLE_SECTIONS, root / "sections", fs::copy_options::recursive);
  const std::string png = (root / "edit.png").string();
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/rezdemo.png";
  const std::string cmd = std::string("VEQ_PATH=") + REZ_OBJECTS + " " + REZDEMO + " --png " +
                          (pm_refUpdate() ? ref : png) + " --keys '" + kKeys + "' " + (root / "sections").string() +
                          " payment";
  const std::string said = output(cmd + " 2>&1");
  EXPECT_NE(said.find("creator ended with 0"), std::string::npos) << said;
  std::string grid = output(std::string(DSCTOOL) + " grid " + (root / "sections").string() + " payment");
  std::string text;
  std::istringstream lines(grid);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("date ", 0) != 0) text += line + "\n";  // the day it was written
  }
  std::ifstream want(std::string(VEQ_TEST_DATA) + "/demo.grid.txt");
  std::stringstream expect;
  expect << want.rdbuf();
  EXPECT_EQ(text, expect.str());
  if (!pm_refUpdate()) pm_expectLikeReference(png, ref, png + ".diff.png");
  if (!HasFailure()) fs::remove_all(root);  // else the pictures stay to be looked at
}

}  // namespace
