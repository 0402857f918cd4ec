// The sample objects checked in under tests/data/objects, for later tools
// and tests to read: regenerating them with the object-file package must
// give the same bytes, and the protected ones must read as the plain ones.
//
// To regenerate after a deliberate format change, run this test with
// VEQ_REGEN_FIXTURES=1: the files are written into the source tree.
#include <cstdlib>

#include "fih_fixture.h"
#include "veq/pcconv.h"

namespace {

using namespace fihtest;

struct Sample {
  int letter;
  const char *name;
  const char *file;
  Bytes obj;
  bool protect;
};

std::vector<Sample> samples() {
  return {
      {'I', "model", "model.DM", dialogueModel("Account opening", 400), false},
      {'I', "modelp", "modelp.DM", dialogueModel("Account opening", 400), true},
      {'K', "keys", "keys.SK", softKeys(), false},
      {'K', "keysp", "keysp.SK", softKeys(), true},
      {'X', "graph", "graph.DX", graphPacket(), false},
      {'X', "graphp", "graphp.DX", graphPacket(), true},
      {'S', "section", "section.DS", dataSection(), false},
      {'S', "sectionp", "sectionp.DS", dataSection(), true},
  };
}

const fs::path kData = fs::path(VEQ_TEST_DATA) / "objects";

TEST_F(Objects, RegeneratedSamplesMatchTheCheckedInFiles) {
  const bool regen = std::getenv("VEQ_REGEN_FIXTURES") != nullptr;
  fs::create_directories(root / "app" / "objects");
  for (const Sample &s : samples()) {
    ASSERT_EQ(put(s.letter, s.name, "objects", s.obj, s.protect), 0) << s.file;
    Bytes made = readFile(root / "app" / "objects" / s.file);
    if (regen) writeFile(kData / s.file, made);
    EXPECT_EQ(made, readFile(kData / s.file)) << s.file << " differs from the checked-in sample";
  }
}

TEST_F(Objects, CheckedInSamplesReadAsTheirObjects) {
  setLists(false, {"VEQ_SYSPATH=" + std::string(veq_short_path(VEQ_TEST_DATA))});
  for (const Sample &s : samples()) {
    Got g = get(s.letter, s.name, "objects", s.obj.size());
    ASSERT_EQ(g.rc, 0) << s.file;
    EXPECT_EQ(g.status, s.protect ? FIH_ST_PROTECTED : 0) << s.file;
    if (s.letter == 'S') com_pcwr(g.bytes.data());  // read in processor order
    EXPECT_EQ(g.bytes, s.obj) << s.file;
  }
}

}  // namespace
