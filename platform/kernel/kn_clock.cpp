// Clocks, deadlines and threads with a minimum stack.
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "kn_internal.h"
#include "veq/kernel/clock.h"

namespace veq::kernel {

namespace {

class monotonic_clock final : public clock {
 public:
  nanos now() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + nanos(ts.tv_nsec);
  }
  nanos slice(nanos remaining) override { return remaining; }
};

// Real slice of a stepped manual clock: short enough that an advance by
// another thread is seen at once, long enough not to spin.
constexpr nanos stepped_slice = std::chrono::milliseconds(1);

}  // namespace

clock::~clock() = default;

clock &system_clock() {
  static monotonic_clock c;
  return c;
}

manual_clock::manual_clock(bool auto_advance) : auto_(auto_advance) {}

nanos manual_clock::now() const { return nanos(now_ns_.load()); }

nanos manual_clock::slice(nanos remaining) {
  if (auto_) {
    now_ns_.fetch_add(remaining.count());
    return nanos::zero();
  }
  return std::min(remaining, stepped_slice);
}

void manual_clock::advance(nanos d) { now_ns_.fetch_add(d.count()); }

deadline::deadline(nanos timeout, clock &c) : c_(&c), infinite_(timeout == forever) {
  if (!infinite_) end_ = c.now() + std::max(timeout, nanos::zero());
}

bool deadline::passed() const { return !infinite_ && c_->now() >= end_; }

nanos deadline::next_slice() const {
  if (infinite_) return forever;
  nanos rem = end_ - c_->now();
  if (rem <= nanos::zero()) return nanos::zero();
  return c_->slice(rem);
}

int deadline::next_poll_ms() const {
  nanos s = next_slice();
  if (s == forever) return -1;
  auto ms = (s.count() + 999999) / 1000000;
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

void sleep_for(nanos d, clock &c) {
  deadline dl(d, c);
  while (!dl.passed()) {
    nanos s = dl.next_slice();
    if (s == forever) s = std::chrono::hours(24);
    if (s <= nanos::zero()) continue;
    timespec ts{static_cast<time_t>(s.count() / 1000000000),
                static_cast<long>(s.count() % 1000000000)};
    nanosleep(&ts, nullptr);
  }
}

pid_t thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

namespace {

struct start_block {
  std::function<void()> fn;
  std::mutex mu;
  std::condition_variable cv;
  pid_t tid = 0;
};

void *trampoline(void *arg) {
  std::shared_ptr<start_block> b(*static_cast<std::shared_ptr<start_block> *>(arg));
  delete static_cast<std::shared_ptr<start_block> *>(arg);
  std::function<void()> fn = std::move(b->fn);
  {
    std::lock_guard<std::mutex> lk(b->mu);
    b->tid = thread_id();
  }
  b->cv.notify_all();
  b.reset();
  fn();
  return nullptr;
}

}  // namespace

thread::~thread() { join(); }

thread::thread(thread &&o) noexcept
    : handle_(std::exchange(o.handle_, 0)), started_(std::exchange(o.started_, false)),
      tid_(std::exchange(o.tid_, 0)), stack_(std::exchange(o.stack_, 0)) {}

thread &thread::operator=(thread &&o) noexcept {
  if (this != &o) {
    join();
    handle_ = std::exchange(o.handle_, 0);
    started_ = std::exchange(o.started_, false);
    tid_ = std::exchange(o.tid_, 0);
    stack_ = std::exchange(o.stack_, 0);
  }
  return *this;
}

err thread::start(std::function<void()> fn, std::size_t stack_bytes) {
  if (started_ || !fn) return detail::fail(err::invalid);
  std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t stack = std::max(stack_bytes, min_stack);
  stack = (stack + page - 1) / page * page;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return detail::fail(err::no_resources);
  int rc = pthread_attr_setstacksize(&attr, stack);
  auto b = std::make_shared<start_block>();
  b->fn = std::move(fn);
  auto *arg = new std::shared_ptr<start_block>(b);
  pthread_t h{};
  if (rc == 0) rc = pthread_create(&h, &attr, trampoline, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    return detail::from_errno(rc);
  }
  {
    std::unique_lock<std::mutex> lk(b->mu);
    b->cv.wait(lk, [&] { return b->tid != 0; });
    tid_ = b->tid;
  }
  handle_ = static_cast<unsigned long>(h);
  started_ = true;
  stack_ = stack;
  return err::ok;
}

void thread::join() {
  if (!started_) return;
  pthread_join(static_cast<pthread_t>(handle_), nullptr);
  started_ = false;
  handle_ = 0;
}

}  // namespace veq::kernel
