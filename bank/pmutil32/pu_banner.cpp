// RotarTexto: running banners. Each banner is a thread with its own anchor
// block and queue that writes a window's text step by step until its stop
// semaphore, a named event semaphore, is posted (by this process or another
// one that knows the banner's number).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <list>
#include <mutex>
#include <random>
#include <string>
#include <cstring>
#include <atomic>
#include <memory>

#include "pu_int.h"
#include "veq/dllkit.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/pm.h"
#include "veq/pmutil32.h"

namespace pmutil32 {

namespace {

namespace kn = veq::kernel;

constexpr size_t kMaxText = 255;
constexpr int32_t kMaxWidth = 255;
constexpr auto kTakeWait = std::chrono::milliseconds(5000);

std::string sem_name(uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, "\\SEM32\\PMUTIL32\\BANNER\\%u", number);
  return name;
}

struct banner_args {
  PM_HWND hwnd = 0;
  std::string text;
  int32_t delay = 0;
  int32_t width = 0;
  kn::event_sem stop;
  std::promise<void> taken;
};

// The banners of this process: their threads, joined at the library's end
// and when a later banner starts after they ended.
struct registry {
  std::mutex mu;
  struct entry {
    uint32_t number;
    kn::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<entry> banners;
};

// Made at the first use and freed by the library's end (banners_stop_all
// from dll_term), which runs from the template's own static destructor,
// after function-local statics would be gone.
registry *g_registry = nullptr;

registry &reg() {
  if (g_registry == nullptr) g_registry = new registry;
  return *g_registry;
}

void banner_thread(banner_args *in, std::shared_ptr<std::atomic<bool>> done) {
  // Own copies of everything; the caller's block goes away once `taken`.
  const PM_HWND hwnd = in->hwnd;
  const auto step = std::chrono::milliseconds(in->delay);
  const size_t width = static_cast<size_t>(std::min(in->width, kMaxWidth));
  const std::string kept = in->text.substr(0, std::min(in->text.size(), width));
  kn::event_sem stop = std::move(in->stop);
  in->taken.set_value();
  PM_HAB hab = pm_initialize();
  const bool own_queue = hab != 0 && pm_createMsgQueue(hab, 0) != 0;
  std::string shown = kept;
  shown.resize(width, ' ');
  for (;;) {
    if (!pm_setWindowText(hwnd, shown.c_str())) break;
    std::rotate(shown.begin(), shown.begin() + 1, shown.end());
    if (stop.wait(step) != kn::err::timeout) {
      pm_setWindowText(hwnd, kept.c_str());
      break;
    }
  }
  if (own_queue) pm_destroyMsgQueue(hab);
  *done = true;
}

}  // namespace

void banners_stop_all() {
  if (g_registry == nullptr) return;
  registry &r = *g_registry;
  std::unique_lock lk(r.mu);
  for (auto &b : r.banners) {
    kn::event_sem s;
    if (!*b.done && kn::event_sem::open(sem_name(b.number), s) == kn::err::ok) s.post();
  }
  // A banner thread may be writing a window of the calling thread, which
  // then has to run that message for the thread to end.
  const PM_HAB hab = pm_queryThreadHab();
  for (auto &b : r.banners) {
    const auto until = std::chrono::steady_clock::now() + kTakeWait;
    while (!*b.done && std::chrono::steady_clock::now() < until) {
      PM_QMSG m{};
      if (hab != 0) pm_peekMsg(hab, &m, 0, 0, 0, PM_NOREMOVE);
      kn::sleep_for(std::chrono::milliseconds(1));
    }
    if (*b.done) {
      b.thread.join();
    } else {
      // Still stuck in the window system: leave the thread running rather
      // than wait for ever.
      new kn::thread(std::move(b.thread));
    }
  }
  r.banners.clear();
  lk.unlock();
  delete g_registry;
  g_registry = nullptr;
}

}  // namespace pmutil32

extern "C" VEQ_API int32_t RotarTexto(int32_t window, const char *text, int32_t delay, int32_t width, int32_t mode,
                                      int32_t *handle) {
  using namespace pmutil32;
  dll_trace trace("RotarTexto");
  if (mode != 1) {
    // Stop: post the semaphore of that number, if there is one.
    if (handle != nullptr && *handle > 0) {
      kn::event_sem s;
      if (kn::event_sem::open(sem_name(static_cast<uint32_t>(*handle)), s) == kn::err::ok) s.post();
    }
    return 0;
  }
  if (text == nullptr || *text == '\0' || delay <= 0 || width <= 0 || handle == nullptr) return 4;
  banner_args args;
  args.hwnd = static_cast<PM_HWND>(window);
  args.text.assign(text, strnlen(text, kMaxText));
  args.delay = delay;
  args.width = width;
  // A number of its own, free among the user's processes.
  static std::mt19937 gen{std::random_device{}()};
  uint32_t number = 0;
  registry &r = reg();
  std::lock_guard lk(r.mu);
  for (int tries = 0; tries < 64 && number == 0; ++tries) {
    const uint32_t n = std::uniform_int_distribution<uint32_t>(1, 0x7FFFFFFF)(gen);
    if (kn::event_sem::create(sem_name(n), false, args.stop) == kn::err::ok) number = n;
  }
  if (number == 0) {
    *handle = 0;
    return 1;
  }
  // Banners that ended give their threads back.
  r.banners.remove_if([](registry::entry &e) {
    if (!*e.done) return false;
    if (e.thread.joinable()) e.thread.join();
    return true;
  });
  auto taken = args.taken.get_future();
  auto done = std::make_shared<std::atomic<bool>>(false);
  kn::thread t;
  if (t.start([&args, done] { banner_thread(&args, done); }) != kn::err::ok) {
    *handle = 0;
    return 1;
  }
  if (taken.wait_for(kTakeWait) != std::future_status::ready) {
    // The thread still holds the arguments: wait until it took them.
    taken.wait();
  }
  r.banners.push_back({number, std::move(t), done});
  *handle = static_cast<int32_t>(number);
  return 0;
}
