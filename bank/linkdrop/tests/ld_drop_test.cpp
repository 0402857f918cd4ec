// LinkDrop against the node stand-in: no links, links of this process and
// of another process, each with its printed codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "snahost_sim.h"
#include "veq/sna.h"

extern "C" int LinkDrop(void);

namespace {

uint32_t open_lu(const char *lu) {
  lua_verb_record v{};
  veq::kernel::event_sem sem;
  v.verb = LUA_VERB_RUI;
  v.opcode = LUA_OPCODE_RUI_INIT;
  v.post_handle = &sem;
  std::memset(v.luname, ' ', 8);
  std::memcpy(v.luname, lu, std::strlen(lu));
  RUI(&v);
  if (v.prim_rc == LUA_IN_PROGRESS) sem.wait(std::chrono::seconds(10));
  return v.prim_rc == LUA_OK ? v.sid : 0;
}

// Reads until the session ends; its primary code.
uint16_t read_end(uint32_t sid) {
  uint8_t b[64];
  lua_verb_record v{};
  veq::kernel::event_sem sem;
  v.verb = LUA_VERB_RUI;
  v.opcode = LUA_OPCODE_RUI_READ;
  v.sid = sid;
  v.flag1 = LUA_FLAG_LU_NORM;
  v.data_ptr = b;
  v.max_length = sizeof b;
  v.post_handle = &sem;
  RUI(&v);
  if (v.prim_rc == LUA_IN_PROGRESS) sem.wait(std::chrono::seconds(20));
  return v.prim_rc;
}

class LinkdropNode : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare();
    startHost();
  }
  // The case's folder; the link table is the run folder's: each case has
  // its own.
  void prepare() {
    char t[] = "/tmp/linkdrop_XXXXXX";
    dir_ = ::mkdtemp(t);
    ::mkdir((dir_ + "/run").c_str(), 0700);
    ::setenv("VEQ_RUNDIR", (dir_ + "/run").c_str(), 1);
    ::setenv("VEQ_SNANODE", (dir_ + "/node.txt").c_str(), 1);
  }
  // The host on loopback, and the node table that sends both links to it.
  void startHost() {
    host_ = std::make_unique<veq::sna::host_sim>("");
    const int port = host_->start(0);
    std::ofstream(dir_ + "/node.txt") << "link LINKA 127.0.0.1 " << port << "\nlink LINKB 127.0.0.1 " << port
                                      << "\nlu LUA1 LINKA\nlu LUB1 LINKB\n";
    sna_node_reload();
  }
  void TearDown() override {
    if (host_) host_->stop();
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string dir_;
  std::unique_ptr<veq::sna::host_sim> host_;
};

}  // namespace

TEST_F(LinkdropNode, NoLinks) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(LinkDrop(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DISPLAY: 0000, 00000000\nDISPLAY found no active links.\n");
}

// The other process is forked before the host's threads start: the child
// of a process whose threads run may inherit a lock one of them held (the
// sanitizers' allocator), and its own threads would then wait for ever.
class LinkdropNodeForked : public LinkdropNode {
 protected:
  void SetUp() override { prepare(); }
};

TEST_F(LinkdropNodeForked, LinksOfAnotherProcessAreDropped) {
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    char g = 0;
    if (::read(go[0], &g, 1) != 1) ::_exit(2);  // the host listens, the node table is written
    sna_node_reload();
    const uint32_t a = open_lu("LUA1"), b = open_lu("LUB1");
    char c = (a && b) ? 'y' : 'n';
    [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
    const bool fa = read_end(a) == LUA_SESSION_FAILURE, fb = read_end(b) == LUA_SESSION_FAILURE;
    ::_exit(fa && fb ? 0 : 1);
  }
  startHost();
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  testing::internal::CaptureStdout();
  EXPECT_EQ(LinkDrop(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DISPLAY: 0000, 00000000\n"
            "DEACTIVATE_LOGICAL_LINK: 0000, 00000000\nEnlace desactivado, modo ABNORMAL\n"
            "DEACTIVATE_LOGICAL_LINK: 0000, 00000000\nEnlace desactivado, modo ABNORMAL\n");
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  testing::internal::CaptureStdout();
  LinkDrop();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DISPLAY: 0000, 00000000\nDISPLAY found no active links.\n");
}
