// Model objects checked in under tests/data/models, as the fixture writer
// makes them: regenerating them must give the same bytes, and the
// interpreter reads and runs them from that directory.
//
// To regenerate after a deliberate change of the writer, run this test with
// VEQ_REGEN_FIXTURES=1: the files are written into the source tree.
//
// What the files hold (checked by hand against the reader's requirements):
//   seq.DM   header ("fr" 7, "vn" 3); head "seq" (kind 0, "ui" Teller);
//            sequence "s" (depth 1, type 5) with the leaves "a" and "b"
//            (depth 2, type 13); "b" has pre-step code.
//   two.DM   no header; head "rulers" of kind 15 with step "r1", heads
//            "first" and "second" of kind 0, each with one leaf.
//   code.DM  head "code"; step "x" with guard, pre- and post-step code in
//            the stored byte order; step "helper" called by gosub.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dmi_fixture.h"

namespace {

using dmitest::Bytes;
using dmitest::Model;
using dmitest::Step;

struct Sample {
  const char *file;
  Model model;
};

std::vector<Sample> samples() {
  Model two{{{"rulers", 0, 15}, {"r1", 1, 13}, {"first", 0, 0}, {"a", 1, 13}, {"second", 0, 0}, {"b", 1, 13}}};
  two.header = false;
  return {
      {"seq", Model{{{"seq", 0, 0, {{"ui", "Teller"}}, "Fixture"},
                     {"s", 1, 5},
                     {"a", 2, 13},
                     {"b", 2, 13, {}, "", "", "dial.b = \"ran\""}}}},
      {"two", two},
      {"code", Model{{{"code", 0, 0},
                      {"x", 1, 13, {}, "", "dial.g = 1", "gosub helper", "dial.q = !steptype"},
                      {"helper", 1, 13, {}, "", "!guard = 1", "dial.p = \"helper\""}}}},
  };
}

const dmitest::fs::path kData = dmitest::fs::path(VEQ_TEST_DATA) / "models";

Bytes readFile(const dmitest::fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DmiFixtures : public DmiTest {
 protected:
  void SetUp() override {
    sysPath_ = veq_short_path(VEQ_TEST_DATA);
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
};

TEST_F(DmiFixtures, RegeneratedModelsMatchTheCheckedInFiles) {
  const bool regen = std::getenv("VEQ_REGEN_FIXTURES") != nullptr;
  for (const Sample &s : samples()) {
    const Bytes made = dmitest::modelObject(s.model);
    const dmitest::fs::path file = kData / (std::string(s.file) + ".DM");
    if (regen) {
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char *>(made.data()), static_cast<std::streamsize>(made.size()));
    }
    EXPECT_EQ(made, readFile(file)) << file << " differs from the fixture writer";
  }
}

TEST_F(DmiFixtures, TheCheckedInModelsRunFromTheirDirectory) {
  ASSERT_EQ(attachModel("seq", "models"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dialItem("b"), "ran");
  ASSERT_EQ(attachModel("two", "models"), 0);
  EXPECT_STREQ(state()->mName, "first");
  ASSERT_EQ(attachModel("code", "models"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("g"), "+1");
  EXPECT_EQ(dialItem("p"), "helper");
  EXPECT_EQ(dialItem("q"), "@");
}

}  // namespace
