// Bitmaps (of modules, of the bitmap library's pool, or empty) and the
// dragging of a captured picture over a window.
#include <cstring>

#include "veq/bam.h"
#include "veq/bind.h"
#include "osc_int.h"
#include "veq/osc.h"

namespace {

char *copyName(const char *s) {
  size_t n = std::strlen(s);
  auto *p = static_cast<char *>(bclObject::operator new[](n + 1));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

}  // namespace

oscBitmap::oscBitmap(BMPTYPE, const char *) {}

oscBitmap::oscBitmap(const oscDll *module, const char *name) {
  if (module)
    fromModule(*module, name);
  else
    error_ = 1;
}

oscBitmap::oscBitmap(const char *module, const char *name) {
  oscDll m(module);
  fromModule(m, name);
}

oscBitmap::oscBitmap(const char *name, void *key) : key_(key) {
  if (!name) return;
  name_ = copyName(name);
  if (!name_) return;
  hbm_ = pooled_ = bam_getBitmapHandle(name_, 0, static_cast<COM_DLL *>(key));
  FetchSize();
}

oscBitmap::~oscBitmap() {
  if (pooled_)
    bam_freeBitmapHandle(name_, pooled_, 0, static_cast<COM_DLL *>(key_));
  else if (hbm_)
    pm_gpiDeleteBitmap(hbm_);
  bclObject::operator delete[](name_);
}

void oscBitmap::fromModule(const oscDll &module, const char *name) {
  hbm_ = name ? module.GetBitmap(name) : 0;
  if (hbm_)
    FetchSize();
  else
    error_ = 1;
}

void oscBitmap::FetchSize() {
  PM_SIZE size{};
  if (!hbm_ || !pm_gpiQueryBitmapSize(hbm_, &size, nullptr)) {
    error_ = 1;
    return;
  }
  cx_ = static_cast<int16_t>(size.cx);
  cy_ = static_cast<int16_t>(size.cy);
}

int oscBitmap::Draw(PM_HWND window, oscPS &ps, long x, long y, long rop) const {
  if (!hbm_ || !ps.Handle()) return 1;
  oscMemoryPS mem(osc_windowHeight(window));
  PM_HBM previous = pm_gpiSetBitmap(mem.Handle(), hbm_);
  auto h = static_cast<int32_t>(ps.Height());
  PM_RECT target{static_cast<int32_t>(x), static_cast<int32_t>(h - y - cy_), static_cast<int32_t>(x + cx_),
                 static_cast<int32_t>(h - y)};
  PM_RECT source{0, 0, cx_, cy_};
  pm_gpiBitBlt(ps.Handle(), mem.Handle(), &target, &source, static_cast<uint32_t>(rop));
  pm_gpiSetBitmap(mem.Handle(), previous == PM_HBM_ERROR ? 0 : previous);
  return 0;
}

// ---- Dragging a picture ----
//
// The picture (cx x cy, its top-left corner at x, y of the window) is
// captured when the object is made. The first Move saves what the window
// shows under the picture's place; every Move puts the saved background
// back, saves the background at the new place and draws the picture there.

oscBitmapMove::oscBitmapMove(PM_HWND window, long x, long y, long cx, long cy, long dx, long dy)
    : cx_(static_cast<int16_t>(cx)),
      cy_(static_cast<int16_t>(cy)),
      x_(static_cast<int32_t>(x)),
      y_(static_cast<int32_t>(y)),
      dx_(static_cast<int32_t>(dx)),
      dy_(static_cast<int32_t>(dy)) {
  oscStandardPS win(window);
  oscColor back(win);
  // Drawn over a light, coloured window as P and S, else S and D.
  rop_ = !back.GrayTone(win) && back.LightColor(win) ? ROP_MERGECOPY : ROP_SRCAND;
  picture_ = new oscMemoryPS(cy_);
  if (!picture_) return;
  back.Background(*picture_);
  pictureBmp_ = pm_gpiCreateBitmapSized(cx_, cy_);
  if (!pictureBmp_) return;
  pm_gpiSetBitmap(picture_->Handle(), pictureBmp_);
  save(window, win, *picture_);
}

oscBitmapMove::~oscBitmapMove() {
  delete background_;
  delete picture_;
  if (pictureBmp_) pm_gpiDeleteBitmap(pictureBmp_);
  if (backgroundBmp_) pm_gpiDeleteBitmap(backgroundBmp_);
}

void oscBitmapMove::save(PM_HWND, oscPS &win, oscMemoryPS &into) const {
  auto h = static_cast<int32_t>(win.Height());
  PM_RECT target{0, 0, cx_, cy_};
  PM_RECT source{x_, h - y_ - cy_, x_ + cx_, h - y_};
  pm_gpiBitBlt(into.Handle(), win.Handle(), &target, &source, ROP_SRCCOPY);
}

void oscBitmapMove::put(oscPS &win, oscMemoryPS &from, uint32_t rop) const {
  auto h = static_cast<int32_t>(win.Height());
  PM_RECT target{x_, h - y_ - cy_, x_ + cx_, h - y_};
  PM_RECT source{0, 0, cx_, cy_};
  pm_gpiBitBlt(win.Handle(), from.Handle(), &target, &source, rop);
}

void oscBitmapMove::Move(PM_HWND window, long x, long y) {
  oscStandardPS win(window);
  if (background_) {
    if (shown_)
      put(win, *background_, ROP_SRCCOPY);
    else
      shown_ = 1;
  } else {
    background_ = new oscMemoryPS(cy_);
    if (background_) {
      oscColor(win).Background(*background_);
      backgroundBmp_ = pm_gpiCreateBitmapSized(cx_, cy_);
      if (backgroundBmp_) {
        pm_gpiSetBitmap(background_->Handle(), backgroundBmp_);
        save(window, win, *background_);
        shown_ = 1;
      }
    }
  }
  x_ = static_cast<int32_t>(x - dx_);
  y_ = static_cast<int32_t>(y - dy_);
  if (background_ && backgroundBmp_) save(window, win, *background_);
  if (picture_ && pictureBmp_) put(win, *picture_, rop_);
}

void oscBitmapMove::Restore(PM_HWND window) {
  if (!background_ || !backgroundBmp_ || !shown_) return;
  oscStandardPS win(window);
  put(win, *background_, ROP_SRCCOPY);
  shown_ = 0;
}

int LibHook() { return 1; }
