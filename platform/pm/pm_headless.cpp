// The headless back end: no screen. Top-level windows exist only as the
// core's image surfaces; input comes from pm_headless* calls; the screen
// size is fixed at 1280 x 1024 so that layouts are the same everywhere.
#include "pm_internal.h"

namespace veq::pm {
namespace {

struct headless_window : back_window {};

class headless final : public backend {
 public:
  const char *name() const override { return "headless"; }
  PM_SIZE screen_size() override { return PM_SIZE{1280, 1024}; }
  std::unique_ptr<back_window> create(PM_HWND, const PM_RECT &, const std::string &) override {
    return std::make_unique<headless_window>();
  }
  void show(back_window &, bool) override {}
  void move(back_window &, const PM_RECT &) override {}
  void restack(back_window &, back_window *) override {}
  void set_title(back_window &, const std::string &) override {}
  void present(back_window &, cairo_surface_t *, const PM_RECT &) override {}
  void capture(back_window *) override {}
  // The pointer is where the last injected input put it.
  bool pointer_pos(PM_POINT &) override { return false; }
  void set_pointer_pos(const PM_POINT &) override {}
  void beep() override {}
};

}  // namespace

std::unique_ptr<backend> headless_open() { return std::make_unique<headless>(); }

}  // namespace veq::pm
