// Shared segments (zero-filled, shared across processes, offsets, robust
// lock, registered users) and lifetime locks.
#include <unistd.h>

#include <algorithm>

#include "kn_test_util.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/shm.h"

namespace k = veq::kernel;
using kn_test::helper;
using kn_test::patience;

namespace {

std::string module_name(const char *what) {
  return std::string("kntest_") + what + "_" + std::to_string(getpid());
}

}  // namespace

TEST(KnSharedSegment, SharedByProcessesThroughOffsets) {
  const std::string mod = module_name("share");
  k::shared_segment a, b;
  ASSERT_EQ(k::shared_segment::open(mod, 4096, a), k::err::ok);
  EXPECT_TRUE(a.created());
  EXPECT_TRUE(std::all_of(a.at<uint8_t>(0), a.at<uint8_t>(4096), [](uint8_t x) { return x == 0; }));
  ASSERT_EQ(k::shared_segment::open(mod, 4096, b), k::err::ok);
  EXPECT_FALSE(b.created());
  // Another mapping of the same bytes: an offset means the same in both.
  *a.at<uint32_t>(128) = 0xfeedbeef;
  EXPECT_EQ(b.offset_of(b.at<uint32_t>(128)), 128u);
  EXPECT_EQ(*b.at<uint32_t>(128), 0xfeedbeefu);

  helper h = helper::start({"segment", mod, "4096"});
  ASSERT_EQ(h.line(), "ready");
  EXPECT_EQ(*a.at<uint32_t>(0), 1u);  // the helper counted itself in
  auto users = a.users();
  EXPECT_NE(std::find(users.begin(), users.end(), h.proc.pid()), users.end());
  EXPECT_NE(std::find(users.begin(), users.end(), getpid()), users.end());

  k::shared_segment wrong;
  EXPECT_EQ(k::shared_segment::open(mod, 8192, wrong), k::err::invalid);
  EXPECT_EQ(k::shared_segment::open("bad/name", 16, wrong), k::err::invalid);
  EXPECT_EQ(k::shared_segment::open(mod, 0, wrong), k::err::invalid);
  h.finish();
}

TEST(KnSharedSegment, EndedUsersAreSweptAndTheirLockRecovered) {
  const std::string mod = module_name("sweep");
  k::shared_segment s;
  ASSERT_EQ(k::shared_segment::open(mod, 64, s), k::err::ok);
  helper h = helper::start({"segment-lock", mod, "64"});
  ASSERT_EQ(h.line(), "held");
  k::manual_clock fast;
  EXPECT_EQ(s.lock(std::chrono::seconds(10), fast), k::err::timeout);
  pid_t gone = h.proc.pid();
  h.kill();

  bool died = false;
  ASSERT_EQ(s.lock(patience, k::system_clock(), &died), k::err::ok);
  EXPECT_TRUE(died);
  EXPECT_EQ(*s.at<uint32_t>(0), 1u);  // what it wrote before it died stays
  s.unlock();
  std::vector<pid_t> dead;
  ASSERT_EQ(s.sweep(dead), k::err::ok);
  EXPECT_EQ(dead, std::vector<pid_t>{gone});
  EXPECT_EQ(s.users(), std::vector<pid_t>{getpid()});
}

TEST(KnSharedSegment, MadeAfreshWhenEveryUserHasEnded) {
  const std::string mod = module_name("fresh");
  helper h = helper::start({"segment", mod, "64"});
  ASSERT_EQ(h.line(), "ready");
  h.kill();
  k::shared_segment s;
  ASSERT_EQ(k::shared_segment::open(mod, 128, s), k::err::ok);  // any size now
  EXPECT_TRUE(s.created());
  EXPECT_EQ(*s.at<uint32_t>(0), 0u);
}

TEST(KnLifetimeLock, HeldUntilReleasedOrTheHolderEnds) {
  const std::string log = "kntest-" + std::to_string(getpid()) + ".";
  const std::string one = log + "1", two = log + "2", three = log + "3";
  k::lifetime_lock a, b;
  ASSERT_EQ(k::lifetime_lock::acquire(one, a), k::err::ok);
  EXPECT_TRUE(a.held());
  EXPECT_EQ(k::lifetime_lock::acquire(one, b), k::err::busy);  // even in-process
  k::manual_clock fast;
  EXPECT_EQ(k::lifetime_lock::acquire(one, b, std::chrono::minutes(10), fast),
            k::err::busy);
  EXPECT_GE(fast.now(), std::chrono::minutes(10));
  EXPECT_EQ(k::lifetime_lock::acquire(two, b), k::err::ok);
  a.release();
  EXPECT_EQ(k::lifetime_lock::acquire(one, a), k::err::ok);
  a.release();

  helper h = helper::start({"lock", three});
  ASSERT_EQ(h.line(), "held");
  EXPECT_EQ(k::lifetime_lock::acquire(three, a), k::err::busy);
  h.kill();
  EXPECT_EQ(k::lifetime_lock::acquire(three, a), k::err::ok);

  for (const char *bad : {"", ".", "..", "a/b", "a\\b", "x y"})
    EXPECT_EQ(k::lifetime_lock::acquire(bad, b), k::err::invalid) << bad;
}

TEST(KnNamedSharedMem, MadeOnceOpenedByNameAndGoneWithItsLastUser) {
  const std::string name = "\\SHAREMEM\\KNTEST" + std::to_string(getpid()) + ".DAT";
  k::named_shared_mem none;
  EXPECT_EQ(k::named_shared_mem::open(name, none), k::err::not_found);
  {
    k::named_shared_mem a, b, again;
    ASSERT_EQ(k::named_shared_mem::create(name, 4096, a), k::err::ok);
    EXPECT_EQ(a.size(), 4096u);
    EXPECT_TRUE(std::all_of(static_cast<uint8_t *>(a.data()), static_cast<uint8_t *>(a.data()) + 4096,
                            [](uint8_t x) { return x == 0; }));
    EXPECT_EQ(k::named_shared_mem::create(name, 4096, again), k::err::exists);
    // Reached by name, case and separators aside, at its own size.
    std::string lower = "/sharemem/kntest" + std::to_string(getpid()) + ".dat";
    ASSERT_EQ(k::named_shared_mem::open(lower, b), k::err::ok);
    EXPECT_EQ(b.size(), 4096u);
    static_cast<char *>(a.data())[100] = 'x';
    EXPECT_EQ(static_cast<char *>(b.data())[100], 'x');
  }
  EXPECT_EQ(k::named_shared_mem::open(name, none), k::err::not_found);
  k::named_shared_mem bad;
  EXPECT_EQ(k::named_shared_mem::create("\\SEM32\\X", 16, bad), k::err::invalid);
  EXPECT_EQ(k::named_shared_mem::create(name, 0, bad), k::err::invalid);
}
