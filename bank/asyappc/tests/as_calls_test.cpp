// ASYAPPC loaded by module name as the runtime loads it: allocations with a
// time limit against a partner that answers, never answers or answers late;
// stale handles refused; tpEnding without a limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "veq/osd.h"
#include "veq/scappc.h"
#include "veq/sna.h"
#include "veq/sna_appc.h"

namespace as_calls_test {

using namespace veq::sna;

int listen_any(int &port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) return -1;
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
  port = ntohs(a.sin_port);
  return fd;
}

using alloc_fn = int32_t (*)(uint32_t *, const char *, const char *, uint32_t *, int32_t);
using ending_fn = int32_t (*)(uint32_t, uint32_t *, int32_t);
using delete_fn = int32_t (*)(uint32_t, int32_t);

class Asyappc : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/asyappc_XXXXXX";
    dir_ = ::mkdtemp(t);
    ::mkdir((dir_ + "/run").c_str(), 0700);
    ::setenv("VEQ_RUNDIR", (dir_ + "/run").c_str(), 1);
    ::setenv("TMP", dir_.c_str(), 1);
    lfd_ = listen_any(port_);
    ASSERT_GE(lfd_, 0);
    std::ofstream(dir_ + "/node.txt") << "link LINKP 127.0.0.1 " << port_ << "\nplu HOSTP LINKP\n";
    ::setenv("VEQ_SNANODE", (dir_ + "/node.txt").c_str(), 1);
    sna_node_reload();
    // Loaded once and kept, as the runtime keeps it: threads given up on
    // may still run in it.
    static void *const mod = osd_lib_load("ASYAPPC");
    mod_ = mod;
    ASSERT_NE(mod_, nullptr);
    alloc_ = reinterpret_cast<alloc_fn>(osd_lib_getFunc(mod_, "as_CONV_allocate"));
    ending_ = reinterpret_cast<ending_fn>(osd_lib_getFunc(mod_, "as_CONV_tpEnding"));
    delete_ = reinterpret_cast<delete_fn>(osd_lib_getFunc(mod_, "as_HANDLE_delete"));
    auto pause = reinterpret_cast<void (*)(int32_t)>(osd_lib_getFunc(mod_, "asyappc_set_pause"));
    ASSERT_TRUE(alloc_ && ending_ && delete_ && pause);
    pause(0);
  }
  void TearDown() override {
    if (lfd_ >= 0) ::shutdown(lfd_, SHUT_RDWR);
    if (peer_.joinable()) peer_.join();
    if (lfd_ >= 0) ::close(lfd_);
    std::system(("rm -rf " + dir_).c_str());
  }
  // A partner that answers the attach once `go` is set, then records the
  // frames it gets.
  void partner(bool answer_at_once) {
    go_ = answer_at_once;
    peer_ = std::thread([this] {
      const int fd = ::accept(lfd_, nullptr, nullptr);
      if (fd < 0) return;
      appc_frame a;
      if (read_appc(fd, a)) {
        while (!go_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        appc_frame ans;
        ans.kind = appc_kind::answer;
        write_appc(fd, ans);
        appc_frame f;
        while (read_appc(fd, f)) {
          kinds_.push_back(f.kind);
          if (f.kind == appc_kind::deallocate) break;
        }
      }
      ended_ = true;
      ::close(fd);
    });
  }
  std::string dir_;
  int lfd_ = -1, port_ = 0;
  void *mod_ = nullptr;
  alloc_fn alloc_ = nullptr;
  ending_fn ending_ = nullptr;
  delete_fn delete_ = nullptr;
  std::thread peer_;
  std::atomic<bool> go_{false}, stop_{false}, ended_{false};
  std::vector<appc_kind> kinds_;
};

const char *kLocal = "LTP=TELLER,LLU=LOCAL1";
const char *kPartner = "PLU=HOSTP,PTP=BANKTP";

TEST_F(Asyappc, AllocateEndAndDeleteWithinTheirLimits) {
  partner(true);
  uint32_t conv = 0, status = 99;
  ASSERT_EQ(alloc_(&conv, kLocal, kPartner, &status, 10000), 0);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(HANDLE_isValid(conv, SA_CONV), 1);
  status = 99;
  EXPECT_EQ(ending_(conv, &status, -1), 0);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(delete_(conv, -1), 0);
  EXPECT_EQ(HANDLE_isValid(conv, 0), 0);
  peer_.join();
  ASSERT_FALSE(kinds_.empty());
  EXPECT_EQ(kinds_.back(), appc_kind::deallocate);
  // The log of the process.
  EXPECT_TRUE(std::ifstream(dir_ + "/ASYAPPC.LOG").good());
}

TEST_F(Asyappc, StaleHandlesAreRefusedWithoutEndingTheProcess) {
  uint32_t status = 7;
  EXPECT_EQ(ending_(4000, &status, 1000), 1);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(delete_(4000, 1000), 1);
  const uint32_t b = BUFFER_new(SA_HEAP, "x", 0, 0, 0);
  EXPECT_EQ(ending_(b, &status, 1000), 1);  // not a conversation
  EXPECT_EQ(delete_(b, -1), 0);             // any type may be deleted
  EXPECT_EQ(HANDLE_isValid(b, 0), 0);
}

TEST_F(Asyappc, TimedOutAllocationAnswersTwoThenThreeAndCleansUpAfterItself) {
  partner(false);  // the partner holds its answer
  uint32_t conv = 0, status = 0;
  EXPECT_EQ(alloc_(&conv, kLocal, kPartner, &status, 0), 2);
  EXPECT_EQ(alloc_(&conv, kLocal, kPartner, &status, 0), 3);  // the first thread still runs
  go_ = true;
  // The discarded allocation succeeded: it ends its conversation itself.
  peer_.join();
  EXPECT_TRUE(ended_.load());
  ASSERT_FALSE(kinds_.empty());
  EXPECT_EQ(kinds_.back(), appc_kind::deallocate);
  // Once its thread is done, a new allocation may start (bounded wait).
  int32_t rc = 3;
  for (int i = 0; i < 1000 && rc == 3; ++i) {
    rc = alloc_(&conv, kLocal, "PLU=NOBODY,PTP=X", &status, -1);
    if (rc == 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(status, 0x0100u);  // the unknown partner: PARAMETER_CHECK
}

}  // namespace as_calls_test
