// Event and mutex semaphores: private and named, across processes, names
// left by killed processes, and a named mutex whose owner was killed.
#include <unistd.h>

#include <atomic>
#include <thread>

#include "kn_test_util.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"

namespace k = veq::kernel;
using kn_test::helper;

namespace {

// A name of its own for each test (the run directory is shared by the
// tests of this program).
std::string sem_name(const char *what) {
  return std::string("\\SEM32\\KNTEST\\") + what + "\\" + std::to_string(getpid());
}

}  // namespace

TEST(KnEventSem, PostWakesWaitersAndStaysPostedUntilReset) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "private");
    k::event_sem ev;
    if (named) {
      ASSERT_EQ(k::event_sem::create(sem_name("post"), false, ev), k::err::ok);
    }
    EXPECT_EQ(ev.named(), named);

    std::atomic<bool> woke{false};
    std::thread t([&] {
      EXPECT_EQ(ev.wait(kn_test::patience), k::err::ok);
      woke = true;
    });
    EXPECT_EQ(ev.post(), k::err::ok);
    t.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(ev.post(), k::err::ok);  // posting a posted one is fine
    EXPECT_EQ(ev.wait(std::chrono::seconds(0)), k::err::ok);  // still posted
    uint32_t posts = 0;
    EXPECT_EQ(ev.reset(&posts), k::err::ok);
    EXPECT_EQ(posts, 2u);
    EXPECT_FALSE(ev.posted());
  }
}

TEST(KnEventSem, WaitTimesOutOnTheGivenClock) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "private");
    k::event_sem ev;
    if (named) {
      ASSERT_EQ(k::event_sem::create(sem_name("timeout"), false, ev), k::err::ok);
    }
    k::manual_clock fast;
    EXPECT_EQ(ev.wait(std::chrono::hours(2), fast), k::err::timeout);
    EXPECT_GE(fast.now(), std::chrono::hours(2));

    // A stepped clock: the wait ends once another thread moves time on.
    k::manual_clock stepped(false);
    std::atomic<bool> done{false};
    std::thread t([&] {
      EXPECT_EQ(ev.wait(std::chrono::minutes(5), stepped), k::err::timeout);
      done = true;
    });
    // The waiter may start before or after any advance: keep moving time
    // on until it has seen its deadline pass.
    for (int i = 0; i < 100000 && !done; ++i) {
      stepped.advance(std::chrono::minutes(1));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    t.join();
    EXPECT_TRUE(done);
  }
}

TEST(KnEventSem, NamedSemaphoreIsSharedWithAnotherProcess) {
  const std::string name = sem_name("cross");
  k::event_sem ev;
  ASSERT_EQ(k::event_sem::create(name, false, ev), k::err::ok);
  helper h = helper::start({"event", name});
  EXPECT_EQ(ev.wait(kn_test::patience), k::err::ok);
  EXPECT_TRUE(h.finish().exited);
}

TEST(KnEventSem, NamesInUseMissingAndLeftByAKilledProcess) {
  const std::string name = sem_name("names");
  k::event_sem a, b;
  EXPECT_EQ(k::event_sem::open(name, a), k::err::not_found);
  ASSERT_EQ(k::event_sem::create(name, true, a), k::err::ok);
  EXPECT_EQ(k::event_sem::create(name, false, b), k::err::exists);
  // Names compare without case and with either separator.
  std::string other = name;
  for (auto &ch : other) ch = ch == '\\' ? '/' : static_cast<char>(std::tolower(ch));
  ASSERT_EQ(k::event_sem::open(other, b), k::err::ok);
  EXPECT_TRUE(b.posted());
  // A mutex cannot take a name an event semaphore has.
  k::mutex_sem m;
  EXPECT_EQ(k::mutex_sem::create(name, m), k::err::exists);
  EXPECT_EQ(k::mutex_sem::open(name, m), k::err::invalid);

  // The only user of a name is killed: the name is free again.
  const std::string left = sem_name("left");
  helper h = helper::start({"event-create", left});
  ASSERT_EQ(h.line(), "made");
  k::event_sem c;
  EXPECT_EQ(k::event_sem::create(left, false, c), k::err::exists);
  h.kill();
  EXPECT_EQ(k::event_sem::open(left, c), k::err::not_found);
  EXPECT_EQ(k::event_sem::create(left, false, c), k::err::ok);
}

TEST(KnEventSem, BadNames) {
  k::event_sem ev;
  for (const char *n : {"\\SEM32\\", "\\SEM32\\a\\\\b", "\\SEM32\\..", "\\PIPE\\x", "SEM32\\x"})
    EXPECT_EQ(k::event_sem::create(n, false, ev), k::err::invalid) << n;
  std::string obj;
  ASSERT_EQ(k::sem_object_name("\\SEM32\\" + std::string(400, 'x'), obj), k::err::ok);
  EXPECT_LT(obj.size(), 255u);  // long names are hashed
}

TEST(KnMutexSem, OwnedByOneThreadReentrantAndReleasedOnlyByTheOwner) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "private");
    k::mutex_sem m;
    if (named) {
      ASSERT_EQ(k::mutex_sem::create(sem_name("own"), m), k::err::ok);
    }
    ASSERT_EQ(m.request(), k::err::ok);
    ASSERT_EQ(m.request(), k::err::ok);  // again by the owner
    std::thread t([&] {
      EXPECT_EQ(m.release(), k::err::denied);
      k::manual_clock fast;
      EXPECT_EQ(m.request(std::chrono::minutes(1), fast), k::err::timeout);
    });
    t.join();
    EXPECT_EQ(m.release(), k::err::ok);
    std::thread t2([&] {
      k::manual_clock fast;
      EXPECT_EQ(m.request(std::chrono::minutes(1), fast), k::err::timeout);  // still held once
    });
    t2.join();
    EXPECT_EQ(m.release(), k::err::ok);
    std::thread t3([&] {
      EXPECT_EQ(m.request(kn_test::patience), k::err::ok);
      EXPECT_EQ(m.release(), k::err::ok);
    });
    t3.join();
  }
}

TEST(KnMutexSem, NamedMutexOfAKilledOwnerIsRecovered) {
  const std::string name = sem_name("dead");
  k::mutex_sem m;
  ASSERT_EQ(k::mutex_sem::create(name, m), k::err::ok);
  helper h = helper::start({"mutex", name});
  ASSERT_EQ(h.line(), "held");
  k::manual_clock fast;
  EXPECT_EQ(m.request(std::chrono::seconds(30), fast), k::err::timeout);
  h.kill();
  bool died = false;
  ASSERT_EQ(m.request(kn_test::patience, k::system_clock(), &died), k::err::ok);
  EXPECT_TRUE(died);
  EXPECT_EQ(m.release(), k::err::ok);
  // Usable as usual afterwards.
  died = true;
  ASSERT_EQ(m.request(kn_test::patience, k::system_clock(), &died), k::err::ok);
  EXPECT_FALSE(died);
  EXPECT_EQ(m.release(), k::err::ok);
}
