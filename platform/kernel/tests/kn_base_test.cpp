// The run directory, private temporary files, clocks, threads and the
// connect that a signal does not end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gtest/gtest.h"
#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace k = veq::kernel;

namespace {

mode_t mode_of(const std::string &p) {
  struct stat st{};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Restores the run-directory settings a test changes.
class KnRunDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *r = std::getenv("VEQ_RUNDIR");
    ASSERT_NE(r, nullptr) << "the tests run with VEQ_RUNDIR set";
    given_ = r;
    if (const char *x = std::getenv("XDG_RUNTIME_DIR")) xdg_ = x, had_xdg_ = true;
  }
  void TearDown() override {
    setenv("VEQ_RUNDIR", given_.c_str(), 1);
    if (had_xdg_) setenv("XDG_RUNTIME_DIR", xdg_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  std::string given_, xdg_;
  bool had_xdg_ = false;
};

}  // namespace

TEST_F(KnRunDir, TakenFromTheSettingsAndMadePrivate) {
  std::string dir;
  ASSERT_EQ(k::rundir(dir), k::err::ok);
  EXPECT_EQ(dir, given_);
  EXPECT_EQ(mode_of(dir), 0700u);

  // Missing parents are made too.
  std::string nested = given_ + "/nest/" + std::to_string(getpid()) + "/run";
  setenv("VEQ_RUNDIR", (nested + "/").c_str(), 1);
  ASSERT_EQ(k::rundir(dir), k::err::ok);
  EXPECT_EQ(dir, nested);
  EXPECT_EQ(mode_of(nested), 0700u);
  std::string sub;
  ASSERT_EQ(k::rundir_sub("pipe", sub), k::err::ok);
  EXPECT_EQ(sub, nested + "/pipe");
  EXPECT_EQ(mode_of(sub), 0700u);
  EXPECT_EQ(k::rundir_sub("../x", sub), k::err::invalid);

  // Without VEQ_RUNDIR: $XDG_RUNTIME_DIR/veq.
  unsetenv("VEQ_RUNDIR");
  setenv("XDG_RUNTIME_DIR", nested.c_str(), 1);
  ASSERT_EQ(k::rundir(dir), k::err::ok);
  EXPECT_EQ(dir, nested + "/veq");
  EXPECT_EQ(mode_of(dir), 0700u);
}

TEST_F(KnRunDir, AnExistingDirectoryMustBePrivate) {
  std::string base;  // the cases run as separate processes: make the parent here
  ASSERT_EQ(k::rundir(base), k::err::ok);
  std::string dir = given_ + "/open-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  setenv("VEQ_RUNDIR", dir.c_str(), 1);
  chmod(dir.c_str(), 0777);  // writable by anyone: refused
  std::string got;
  EXPECT_EQ(k::rundir(got), k::err::denied);
  chmod(dir.c_str(), 0755);  // ours, only readable by others: made private
  ASSERT_EQ(k::rundir(got), k::err::ok);
  EXPECT_EQ(mode_of(dir), 0700u);
}

TEST_F(KnRunDir, TemporaryFilesAreMadeInThePrivateDirectory) {
  k::unique_fd a, b;
  std::string pa, pb;
  ASSERT_EQ(k::temp_file("osd", a, pa), k::err::ok);
  ASSERT_EQ(k::temp_file("../../etc/x y", b, pb), k::err::ok);
  EXPECT_EQ(pa.rfind(given_ + "/tmp/osd", 0), 0u) << pa;
  EXPECT_EQ(pb.rfind(given_ + "/tmp/.._.._etc_x_y", 0), 0u) << pb;
  EXPECT_NE(pa, pb);
  EXPECT_EQ(mode_of(pa), 0600u);
  EXPECT_EQ(write(a.get(), "x", 1), 1);
  unlink(pa.c_str());
  unlink(pb.c_str());
}

TEST(KnClock, ManualClockRunsLongWaitsAtOnce) {
  k::manual_clock fast;
  k::sleep_for(std::chrono::hours(3), fast);
  EXPECT_EQ(fast.now(), std::chrono::hours(3));
  k::deadline d(std::chrono::minutes(1), fast);
  EXPECT_FALSE(d.passed());
  EXPECT_EQ(d.next_slice(), k::nanos::zero());  // look, then time has passed
  EXPECT_TRUE(d.passed());

  k::deadline never(k::forever, fast);
  EXPECT_TRUE(never.infinite());
  EXPECT_EQ(never.next_poll_ms(), -1);
  EXPECT_FALSE(never.passed());

  k::deadline now(k::nanos::zero(), k::system_clock());
  EXPECT_TRUE(now.passed());
  EXPECT_EQ(now.next_poll_ms(), 0);
  k::deadline later(std::chrono::milliseconds(1500), k::system_clock());
  EXPECT_GT(later.next_poll_ms(), 0);
  EXPECT_LE(later.next_poll_ms(), 1500);
}

TEST(KnThread, StacksOfAtLeast256KiB) {
  for (std::size_t asked : {std::size_t{0}, std::size_t{61440}, std::size_t{1} << 20}) {
    SCOPED_TRACE(asked);
    k::thread t;
    std::size_t seen = 0;
    pid_t inside = 0;
    ASSERT_EQ(t.start(
                  [&] {
                    pthread_attr_t a;
                    pthread_getattr_np(pthread_self(), &a);
                    pthread_attr_getstacksize(&a, &seen);
                    pthread_attr_destroy(&a);
                    inside = k::thread_id();
                  },
                  asked),
              k::err::ok);
    pid_t tid = t.tid();
    EXPECT_EQ(t.start([] {}), k::err::invalid);  // one thread per object
    t.join();
    EXPECT_GE(seen, k::min_stack);
    EXPECT_GE(seen, asked);
    EXPECT_EQ(inside, tid);
    EXPECT_FALSE(t.joinable());
  }
}

namespace {

// Binds the socket to a free loopback port; its address.
sockaddr_in bound_loopback(int fd) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
  return a;
}

}  // namespace

// A connect that waits (the listener's queue is full, so its first SYN is
// dropped and sent again after a second) is interrupted by a signal whose
// handler does not restart calls; it still ends connected once the queue
// has room.
TEST(KnSocket, ASignalDuringTheConnectDoesNotEndIt) {
  k::unique_fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a = bound_loopback(listener.get());
  ASSERT_EQ(listen(listener.get(), 0), 0);
  k::unique_fd first(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(connect(first.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);  // fills the queue

  struct sigaction act{}, old{};
  act.sa_handler = [](int) {};
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART
  ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);
  const pthread_t self = pthread_self();
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pthread_kill(self, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    k::unique_fd taken(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));  // room for the second
  });
  k::unique_fd second(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int rc = k::connect_socket(second.get(), reinterpret_cast<sockaddr *>(&a), sizeof a);
  const int error = errno;
  helper.join();
  sigaction(SIGUSR1, &old, nullptr);
  ASSERT_EQ(rc, 0) << std::strerror(error);
  k::unique_fd served(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(served);
  ASSERT_EQ(write(second.get(), "x", 1), 1);
  char c = 0;
  EXPECT_EQ(read(served.get(), &c, 1), 1);
  EXPECT_EQ(c, 'x');
}

// A refused connect still reports its error.
TEST(KnSocket, ARefusedConnectReportsItsError) {
  sockaddr_in a{};
  {
    k::unique_fd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    a = bound_loopback(probe.get());
  }  // a port nobody listens on
  k::unique_fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(k::connect_socket(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
}
