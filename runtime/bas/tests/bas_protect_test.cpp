// obj_op protect and protectdir against a real ASCII-converter server
// veqascii, started by a real ambassador from a capability entry of the
// test's own (servers/veqtam/tests/tam_fixture.h): the server's answer is
// what the statement publishes.
#include <fstream>
#include <memory>
#include <string>

#include "bas_run.h"
#include "tam_fixture.h"

namespace bas_protect_test {

namespace fs = std::filesystem;

class Protect : public bastest::Interp {
 protected:
  void SetUp() override {
    bastest::Interp::SetUp();
    fs::create_directories(base / "pdir");
    fs::copy_file(veq_tree_path("common/tests/data/objects/keys.SK"), base / "pdir" / "keys.SK");
    tam_ = std::make_unique<tamtest::Tam>("veqascii : fn=veqascii : us=multi : du=permanent\n");
    ASSERT_TRUE(tam_->ok()) << tam_->early();
    setenv("VEQ_DCTIMEOUT", ",30", 1);
  }
  void TearDown() override {
    tam_.reset();
    bastest::Interp::TearDown();
  }
  std::string basrc() { return item(env.curr, "!basrc"); }
  std::string head(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    char b[2] = {};
    in.read(b, 2);
    return std::string(b, 2);
  }
  std::unique_ptr<tamtest::Tam> tam_;
};

TEST_F(Protect, TheServersAnswerIsPublished) {
  runLines("10 obj_op protect, \"pdir\", \"keys\", \"SK\"\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(head(base / "pdir" / "keys.SK"), "\xBC\x55");  // the object is protected now
  runLines("10 obj_op protect, \"pdir\", \"keys\", \"Q\"\n");
  EXPECT_EQ(basrc(), "+4");  // the server refuses the type
  runLines("10 obj_op protectdir, \"nodir\"\n");
  EXPECT_EQ(basrc(), "+1");  // no such directory
}

}  // namespace bas_protect_test
