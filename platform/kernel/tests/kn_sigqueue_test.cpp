// Signal queues: numbers reach the reading thread of the target process,
// a missing queue is an error, SIGTERM and SIGINT become numbers.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "kn_test_util.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sigqueue.h"

namespace k = veq::kernel;
using kn_test::helper;

namespace {

// What the reading thread delivered.
struct inbox {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int32_t> numbers;
  std::vector<pid_t> threads;
  std::vector<std::vector<uint8_t>> messages;
  std::vector<pid_t> senders;

  k::signal_queue::signal_fn on_signal() {
    return [this](int32_t n) {
      std::lock_guard<std::mutex> lk(mu);
      numbers.push_back(n);
      threads.push_back(k::thread_id());
      cv.notify_all();
    };
  }
  k::signal_queue::message_fn on_message() {
    return [this](std::span<const uint8_t> b, pid_t from) {
      std::lock_guard<std::mutex> lk(mu);
      messages.emplace_back(b.begin(), b.end());
      senders.push_back(from);
      cv.notify_all();
    };
  }
  bool wait_for(std::size_t signals, std::size_t msgs = 0) {
    std::unique_lock<std::mutex> lk(mu);
    return cv.wait_for(lk, kn_test::patience, [&] {
      return numbers.size() >= signals && messages.size() >= msgs;
    });
  }
};

}  // namespace

TEST(KnSignalQueue, NumbersReachTheReadingThreadInOrder) {
  inbox in;
  k::signal_queue q;
  ASSERT_EQ(k::signal_queue::create(in.on_signal(), q, in.on_message()), k::err::ok);
  std::string path;
  ASSERT_EQ(k::signal_queue_path(getpid(), path), k::err::ok);
  EXPECT_EQ(path.substr(path.rfind('/')), "/SIGNAL_" + std::to_string(getpid()));

  for (int32_t n : {15, 4214, -1, 0x7fffffff, -2147483647 - 1})
    EXPECT_EQ(k::signal_send(getpid(), n), k::err::ok);
  const uint8_t msg[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(k::queue_send(getpid(), msg), k::err::ok);
  ASSERT_TRUE(in.wait_for(5, 1));
  EXPECT_EQ(in.numbers, (std::vector<int32_t>{15, 4214, -1, 0x7fffffff, -2147483647 - 1}));
  for (pid_t t : in.threads) EXPECT_EQ(t, q.reader_tid());
  EXPECT_EQ(in.messages[0], std::vector<uint8_t>(msg, msg + 6));
  EXPECT_EQ(in.senders[0], getpid());
}

TEST(KnSignalQueue, ASignalReachesAnotherProcessOnItsReadingThread) {
  helper h = helper::start({"sigwait"});
  ASSERT_EQ(h.line(), "ready");
  EXPECT_EQ(k::signal_send(h.proc.pid(), 4214), k::err::ok);
  EXPECT_EQ(h.line(), "4214 1");
  EXPECT_TRUE(h.finish().exited);
}

TEST(KnSignalQueue, SendingToAProcessWithoutAQueueFails) {
  helper h = helper::start({"exit", "0"});
  pid_t gone = h.proc.pid();
  h.finish();
  EXPECT_EQ(k::signal_send(gone, 15), k::err::not_found);

  // A queue whose process ended without removing it.
  std::string path;
  ASSERT_EQ(k::signal_queue_path(gone, path), k::err::ok);
  {
    k::unique_fd s(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  }
  EXPECT_EQ(k::signal_send(gone, 15), k::err::not_found);
  unlink(path.c_str());

  const uint8_t four[4] = {};
  EXPECT_EQ(k::queue_send(getpid(), four), k::err::invalid);  // that is a signal
}

TEST(KnSignalQueue, OneQueuePerProcessAndLeftoversAreReplaced) {
  inbox in;
  // A socket left by an ended process that had our pid.
  std::string path;
  ASSERT_EQ(k::signal_queue_path(getpid(), path), k::err::ok);
  {
    k::unique_fd s(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  }
  k::signal_queue q, second;
  ASSERT_EQ(k::signal_queue::create(in.on_signal(), q), k::err::ok);
  EXPECT_EQ(k::signal_queue::create(in.on_signal(), second), k::err::exists);
  EXPECT_EQ(k::signal_send(getpid(), 9), k::err::ok);
  ASSERT_TRUE(in.wait_for(1));
  q = k::signal_queue();  // destroyed: the queue is gone
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(k::signal_send(getpid(), 9), k::err::not_found);
}

TEST(KnSignalQueue, TerminationSignalsBecomeNumbers) {
  inbox in;
  k::signal_queue q;
  ASSERT_EQ(k::signal_queue::create(in.on_signal(), q), k::err::ok);
  ASSERT_EQ(q.catch_termination(), k::err::ok);
  raise(SIGTERM);
  raise(SIGINT);
  ASSERT_TRUE(in.wait_for(2));
  EXPECT_EQ(in.numbers, (std::vector<int32_t>{15, 2}));
  EXPECT_EQ(in.threads[0], q.reader_tid());
  q = k::signal_queue();
  // The previous handlers are back.
  struct sigaction sa{};
  sigaction(SIGTERM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
}

TEST(KnSignalQueue, AFullQueueTimesOutAsBusy) {
  // A queue nobody reads: a bare socket bound at our own queue name.
  std::string path;
  ASSERT_EQ(k::signal_queue_path(getpid(), path), k::err::ok);
  unlink(path.c_str());
  k::unique_fd s(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(bind(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  k::manual_clock fast;
  k::err e = k::err::ok;
  for (int i = 0; i < 100000 && e == k::err::ok; ++i)
    e = k::signal_send(getpid(), i, std::chrono::seconds(2), fast);
  EXPECT_EQ(e, k::err::busy);
  unlink(path.c_str());
}
