// The X11 back end: each top-level window is an X window showing the core's
// image surface.
//
// Pixels: present() copies the dirty part of the surface with XPutImage
// into a server-side pixmap of the window's size and from there to the
// window, so the screen shows exactly the bytes the headless back end would
// write to PNG, and the reading thread repaints exposed parts from the pixmap
// without asking the core. present() waits until the server has drawn
// (XSync), so that whoever learns of a paint afterwards sees it on screen.
//
// Threads: every Xlib call is made under the connection's mutex. One thread
// reads the connection: it takes the events under the mutex, turns them into
// calls of the back_* functions and makes those calls after releasing it,
// so it never holds the mutex while it waits for the core's lock (the core
// calls the back end with its lock held in some places). Any call that
// reads or writes the socket may move events into Xlib's (or XCB's) queue,
// where poll() on the socket cannot see them: the reading thread checks the
// queue before it sleeps, and another thread that left events there wakes
// it through an eventfd.
//
// Clipboard: the process owns the CLIPBOARD selection through an unmapped
// window of its own. Owning, it answers TARGETS, UTF8_STRING and STRING
// (the code page 850 text converted, CR LF as LF) and each private format
// as a target of the same name, from a copy kept under the mutex; the
// reading thread answers the requests. Reading, the caller asks for a
// conversion and waits until the reading thread has stored the
// SelectionNotify's property. Transfers in pieces (INCR) are not made:
// data too large for one request is refused or read as absent.
//
// Coordinates: the desktop's origin is the bottom-left of the X screen, so a
// window at desktop (x, y) of height cy has its top row at screen row
// H - y - cy, and screen pixel (px, py) is desktop point (px, H - 1 - py).
#include "pm_internal.h"

// Xlib after the core's headers: it defines macros such as None and Bool.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "pm_x11.h"

namespace veq::pm {
namespace {

struct x_window;

// The display connection, shared by the back end and its windows.
struct x_conn {
  Display *dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Visual *visual = nullptr;
  int depth = 0;
  int screen_w = 0, screen_h = 0;
  // The image layout of the screen equals cairo's ARGB32 in memory (32 bits
  // per pixel, 0xRRGGBB masks, the host's byte order): surfaces go out as
  // they are; otherwise each pixel is converted.
  bool direct_pixels = false;
  // Keys are numbered as by the Linux input layer (gives scan codes).
  bool evdev = false;
  Atom wm_protocols = 0, wm_delete = 0, net_wm_name = 0, net_wm_icon_name = 0, utf8_string = 0, veq_hwnd = 0;
  Atom net_wm_pid = 0, net_client_list = 0, net_active_window = 0;

  std::mutex mu;
  int wake_fd = -1;
  std::unordered_map<Window, x_window *> windows;  // under mu

  // The clipboard (see the top of the file); the rest under mu.
  Window clip_win = 0;
  Atom clipboard = 0, targets = 0, incr = 0, veq_clip = 0;
  struct offered {
    Atom type;
    std::string bytes;
  };
  std::vector<std::pair<Atom, offered>> clip_offered;  // target -> data
  std::mutex clip_read_mu;  // one read at a time (taken before mu)
  std::condition_variable clip_cv;
  Atom clip_want = 0;       // target of the read in progress (0: none)
  bool clip_done = false, clip_ok = false;
  Atom clip_type = 0;
  int clip_format = 0;
  std::string clip_bytes;   // format 8: the bytes; format 32: longs

  // The text cursor, drawn inverted over its window on the screen only (the
  // pixmap keeps the core's pixels). Under mu. cur_on: the window shows it
  // inverted now; a flashing cursor turns over at cur_flip.
  Window cur_win = 0;
  PM_RECT cur_rect{};
  bool cur_flash = false, cur_on = false;
  std::chrono::steady_clock::time_point cur_flip{};
  GC cur_gc = nullptr;

  // The mouse pointer over every window of the process (None: the
  // server's default). Under mu.
  Cursor pointer = 0;

  // Keyboard state of the reading thread.
  bool key_down[256] = {};
  uint32_t last_pressed = 0;
  // Double-click detection of the reading thread (per button 1..3).
  Time last_click_time[4] = {};
  int last_click_x[4] = {}, last_click_y[4] = {};
  bool last_click_valid[4] = {};

  std::thread reader;
  std::thread::id reader_id;
  std::atomic<bool> stop{false};
  std::once_flag stopped;

  void wake() {
    uint64_t one = 1;
    ssize_t n = ::write(wake_fd, &one, sizeof one);
    (void)n;
  }
  // Ends the reading thread (idempotent; not from the thread itself).
  void stop_reader() {
    std::call_once(stopped, [this] {
      stop = true;
      wake();
      if (reader.joinable()) {
        if (std::this_thread::get_id() == reader_id)
          reader.detach();
        else
          reader.join();
      }
    });
  }
};

// Holds the connection's mutex; on release wakes the reading thread when a
// reply read under it left events in Xlib's queue.
class x_lock {
 public:
  explicit x_lock(x_conn &c) : c_(c), lk_(c.mu) {}
  ~x_lock() {
    // Xlib over XCB may keep events read with a reply in XCB's own queue,
    // out of QLength's sight: moving them over without blocking finds them.
    bool queued = XEventsQueued(c_.dpy, QueuedAfterReading) > 0;
    lk_.unlock();
    if (queued) c_.wake();
  }
  x_lock(const x_lock &) = delete;
  x_lock &operator=(const x_lock &) = delete;

 private:
  x_conn &c_;
  std::unique_lock<std::mutex> lk_;
};

struct x_window final : back_window {
  std::shared_ptr<x_conn> c;
  PM_HWND hwnd = 0;
  Window xid = 0;
  Window parent = 0;  // the X parent (root, or a window manager's frame)
  Pixmap pix = 0;
  int pix_w = 0, pix_h = 0;
  GC gc = nullptr;
  // Desktop rectangles the core asked for with move() whose ConfigureNotify
  // has not come yet: those notifications are the echo of the core's own
  // change and are not reported back. Under c->mu.
  std::deque<PM_RECT> pending;

  ~x_window() override {
    x_lock lk(*c);
    c->windows.erase(xid);
    if (c->cur_win == xid) {
      c->cur_win = 0;
      c->cur_on = false;
    }
    if (pix) XFreePixmap(c->dpy, pix);
    if (gc) XFreeGC(c->dpy, gc);
    XDestroyWindow(c->dpy, xid);
    XFlush(c->dpy);
  }
};

// Half the period of a flashing text cursor.
constexpr std::chrono::milliseconds kCursorFlip{500};

// Turns the text cursor's pixels over on the screen (under c.mu): it shows
// when it was hidden and the other way round.
void cursor_turn(x_conn &c) {
  auto it = c.windows.find(c.cur_win);
  if (it == c.windows.end()) return;
  x_window &xw = *it->second;
  if (!c.cur_gc) {
    XGCValues gv{};
    gv.function = GXinvert;
    gv.graphics_exposures = False;
    c.cur_gc = XCreateGC(c.dpy, xw.xid, GCFunction | GCGraphicsExposures, &gv);
  }
  const PM_RECT &r = c.cur_rect;
  if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
  XFillRectangle(c.dpy, xw.xid, c.cur_gc, r.xLeft, xw.pix_h - r.yTop, static_cast<unsigned>(r.xRight - r.xLeft),
                 static_cast<unsigned>(r.yTop - r.yBottom));
  c.cur_on = !c.cur_on;
}

// Copies an area of the pixmap to window xw (under c.mu), keeping a shown
// cursor shown over the new pixels.
void copy_to_window(x_conn &c, x_window &xw, int x, int y, int w, int h) {
  const bool cursor = c.cur_on && c.cur_win == xw.xid;
  if (cursor) cursor_turn(c);
  XCopyArea(c.dpy, xw.pix, xw.xid, xw.gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), x, y);
  if (cursor) cursor_turn(c);
}

// The process's connection, for the exit handler (see x11_open).
x_conn *g_exit_conn = nullptr;
std::mutex g_exit_mu;

void stop_at_exit() {
  std::lock_guard lk(g_exit_mu);
  if (g_exit_conn) g_exit_conn->stop_reader();
}

// An X protocol error must not end the process (Xlib's default handler
// exits): a window that went away between two calls is normal.
int on_x_error(Display *dpy, XErrorEvent *e) {
  char text[128] = "";
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "veqpm x11: X error %d (%s) on request %d\n", e->error_code, text,
               e->request_code);
  return 0;
}

// The double-click time, as pm_querySysValue(SV_DBLCLKTIME) answers (the
// reading thread must not wait for the core's lock while it holds the
// connection's).
constexpr Time kDoubleClickMs = 500;

int clamp_size(int32_t v) { return std::clamp(v, 1, 32767); }

bool rect_equal(const PM_RECT &a, const PM_RECT &b) {
  return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// Replaces the window's pixmap by one of w x h (mu held), white until the
// next present.
void make_pixmap(x_conn &c, x_window &xw, int w, int h) {
  if (xw.pix) XFreePixmap(c.dpy, xw.pix);
  xw.pix = XCreatePixmap(c.dpy, xw.xid, static_cast<unsigned>(clamp_size(w)),
                         static_cast<unsigned>(clamp_size(h)), static_cast<unsigned>(c.depth));
  xw.pix_w = w;
  xw.pix_h = h;
  XSetForeground(c.dpy, xw.gc, WhitePixel(c.dpy, c.screen));
  XFillRectangle(c.dpy, xw.pix, xw.gc, 0, 0, static_cast<unsigned>(clamp_size(w)),
                 static_cast<unsigned>(clamp_size(h)));
}

// Pixel value of an RGB colour for a TrueColor visual of any masks.
unsigned long pixel_of(const Visual *v, uint32_t rgb) {
  auto put = [](unsigned long mask, uint32_t c8) -> unsigned long {
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long span = mask >> shift;
    return ((static_cast<unsigned long>(c8) * span + 127) / 255) << shift;
  };
  return put(v->red_mask, (rgb >> 16) & 0xFF) | put(v->green_mask, (rgb >> 8) & 0xFF) |
         put(v->blue_mask, rgb & 0xFF);
}

// Sends the rows [sy, sy + h) and columns [sx, sx + w) of the surface to
// the window's pixmap at the same place (mu held).
void put_area(x_conn &c, x_window &xw, cairo_surface_t *s, int sx, int sy, int w, int h) {
  unsigned char *data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  int sw = cairo_image_surface_get_width(s);
  int sh = cairo_image_surface_get_height(s);
  if (!data || w <= 0 || h <= 0) return;
  if (c.direct_pixels) {
    XImage *img = XCreateImage(c.dpy, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0,
                               reinterpret_cast<char *>(data), static_cast<unsigned>(sw),
                               static_cast<unsigned>(sh), 32, stride);
    if (!img) return;
    XPutImage(c.dpy, xw.pix, xw.gc, img, sx, sy, sx, sy, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    img->data = nullptr;  // the surface's memory stays the surface's
    XDestroyImage(img);
    return;
  }
  XImage *img = XCreateImage(c.dpy, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0,
                             nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (!img) return;
  img->data = static_cast<char *>(std::malloc(static_cast<size_t>(img->bytes_per_line) * h));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t *row = reinterpret_cast<const uint32_t *>(data + (sy + y) * stride) + sx;
    for (int x = 0; x < w; ++x) XPutPixel(img, x, y, pixel_of(c.visual, row[x] & 0xFFFFFF));
  }
  XPutImage(c.dpy, xw.pix, xw.gc, img, 0, 0, sx, sy, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  XDestroyImage(img);  // frees the converted pixels
}

uint16_t kc_of_state(unsigned state) {
  uint16_t kc = 0;
  if (state & ShiftMask) kc |= KC_SHIFT;
  if (state & ControlMask) kc |= KC_CTRL;
  if (state & Mod1Mask) kc |= KC_ALT;
  return kc;
}

class x11_backend final : public backend {
 public:
  explicit x11_backend(std::shared_ptr<x_conn> c) : c_(std::move(c)) {
    c_->reader = std::thread([conn = c_] { read_loop(*conn); });
    c_->reader_id = c_->reader.get_id();
  }
  ~x11_backend() override {
    {
      std::lock_guard lk(g_exit_mu);
      if (g_exit_conn == c_.get()) g_exit_conn = nullptr;
    }
    c_->stop_reader();
    // Windows still alive keep the connection; the last one closes it.
  }

  const char *name() const override { return "x11"; }

  PM_SIZE screen_size() override { return PM_SIZE{c_->screen_w, c_->screen_h}; }

  std::unique_ptr<back_window> create(PM_HWND hwnd, const PM_RECT &rect,
                                      const std::string &title) override {
    auto xw = std::make_unique<x_window>();
    xw->c = c_;
    xw->hwnd = hwnd;
    x_conn &c = *c_;
    x_lock lk(c);
    int w = clamp_size(rect.xRight - rect.xLeft), h = clamp_size(rect.yTop - rect.yBottom);
    XSetWindowAttributes a{};
    a.background_pixmap = None;  // the pixmap repaints; no flash of background
    a.border_pixel = 0;
    a.colormap = DefaultColormap(c.dpy, c.screen);
    a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
    xw->xid = XCreateWindow(c.dpy, c.root, rect.xLeft, c.screen_h - rect.yTop,
                            static_cast<unsigned>(w), static_cast<unsigned>(h), 0, c.depth,
                            InputOutput, c.visual,
                            CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &a);
    if (!xw->xid) return nullptr;
    xw->parent = c.root;
    XGCValues gv{};
    gv.graphics_exposures = False;
    xw->gc = XCreateGC(c.dpy, xw->xid, GCGraphicsExposures, &gv);
    make_pixmap(c, *xw, rect.xRight - rect.xLeft, rect.yTop - rect.yBottom);

    XSetWMProtocols(c.dpy, xw->xid, &c.wm_delete, 1);
    XSizeHints *sh = XAllocSizeHints();
    if (sh) {
      // The program placed the window: a window manager keeps the place.
      sh->flags = USPosition | PPosition | PSize;
      sh->x = rect.xLeft;
      sh->y = c.screen_h - rect.yTop;
      sh->width = w;
      sh->height = h;
      XSetWMNormalHints(c.dpy, xw->xid, sh);
      XFree(sh);
    }
    XWMHints *wh = XAllocWMHints();
    if (wh) {
      wh->flags = InputHint;
      wh->input = True;
      XSetWMHints(c.dpy, xw->xid, wh);
      XFree(wh);
    }
    XClassHint *ch = XAllocClassHint();
    if (ch) {
      char res_name[] = "veq", res_class[] = "Veq";
      ch->res_name = res_name;
      ch->res_class = res_class;
      XSetClassHint(c.dpy, xw->xid, ch);
      XFree(ch);
    }
    // The window handle, so that tools (and the screenshot test) can find
    // the X window of a window of the system.
    unsigned long h32 = hwnd;
    XChangeProperty(c.dpy, xw->xid, c.veq_hwnd, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&h32), 1);
    // The process, so that the desktop's window list (and other programs
    // of the system) can find the windows of a process.
    unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(c.dpy, xw->xid, c.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&pid), 1);
    set_title_locked(*xw, title);
    if (c.pointer) XDefineCursor(c.dpy, xw->xid, c.pointer);
    c.windows[xw->xid] = xw.get();
    XFlush(c.dpy);
    return xw;
  }

  void show(back_window &bw, bool visible) override {
    auto &xw = static_cast<x_window &>(bw);
    x_lock lk(*c_);
    if (visible)
      XMapWindow(c_->dpy, xw.xid);
    else
      XUnmapWindow(c_->dpy, xw.xid);
    XFlush(c_->dpy);
  }

  void move(back_window &bw, const PM_RECT &rect) override {
    auto &xw = static_cast<x_window &>(bw);
    x_lock lk(*c_);
    xw.pending.push_back(rect);
    if (xw.pending.size() > 64) xw.pending.pop_front();
    XMoveResizeWindow(c_->dpy, xw.xid, rect.xLeft, c_->screen_h - rect.yTop,
                      static_cast<unsigned>(clamp_size(rect.xRight - rect.xLeft)),
                      static_cast<unsigned>(clamp_size(rect.yTop - rect.yBottom)));
    XFlush(c_->dpy);
  }

  void restack(back_window &bw, back_window *above) override {
    auto &xw = static_cast<x_window &>(bw);
    x_lock lk(*c_);
    if (!above) {
      XRaiseWindow(c_->dpy, xw.xid);
    } else {
      XWindowChanges ch{};
      ch.sibling = static_cast<x_window *>(above)->xid;
      ch.stack_mode = Below;
      // Goes through the window manager when there is one (the windows are
      // then not siblings).
      XReconfigureWMWindow(c_->dpy, xw.xid, c_->screen, CWSibling | CWStackMode, &ch);
    }
    XFlush(c_->dpy);
  }

  // A top-level window of process `pid` in the window manager's list of
  // managed windows (without one, the screen's top-level windows), found by
  // its _NET_WM_PID; None when there is none. The caller holds the lock.
  Window pid_window(uint32_t pid) {
    x_conn &c = *c_;
    std::vector<Window> list;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(c.dpy, c.root, c.net_client_list, 0, 65536, False, XA_WINDOW, &type, &format,
                           &n, &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto *w = reinterpret_cast<const unsigned long *>(data);
      list.assign(w, w + n);
    }
    if (data != nullptr) XFree(data);
    if (list.empty()) {
      Window root_ret = 0, parent_ret = 0, *kids = nullptr;
      unsigned int count = 0;
      if (XQueryTree(c.dpy, c.root, &root_ret, &parent_ret, &kids, &count) && kids != nullptr) {
        list.assign(kids, kids + count);
        XFree(kids);
      }
    }
    for (Window w : list) {
      unsigned char *p = nullptr;
      if (XGetWindowProperty(c.dpy, w, c.net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                             &after, &p) != Success || p == nullptr) {
        if (p != nullptr) XFree(p);
        continue;
      }
      const bool match = format == 32 && n == 1 && *reinterpret_cast<const unsigned long *>(p) == pid;
      XFree(p);
      if (match) return w;
    }
    return None;
  }

  bool activate_process(uint32_t pid) override {
    x_conn &c = *c_;
    x_lock lk(c);
    const Window w = pid_window(pid);
    if (w == None) return false;
    XMapRaised(c.dpy, w);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = c.net_active_window;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  // asked for by a pager / task list
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(c.dpy, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(c.dpy);
    return true;
  }

  uint64_t process_window(uint32_t pid) override {
    x_lock lk(*c_);
    return static_cast<uint64_t>(pid_window(pid));
  }

  void set_icon_name(back_window &bw, const std::string &name) override {
    auto &xw = static_cast<x_window &>(bw);
    x_lock lk(*c_);
    if (name.empty()) {
      XDeleteProperty(c_->dpy, xw.xid, XA_WM_ICON_NAME);
      XDeleteProperty(c_->dpy, xw.xid, c_->net_wm_icon_name);
    } else {
      const std::string latin1 = x11::pc850_to_latin1(name), utf8 = x11::pc850_to_utf8(name);
      XChangeProperty(c_->dpy, xw.xid, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(latin1.data()), static_cast<int>(latin1.size()));
      XChangeProperty(c_->dpy, xw.xid, c_->net_wm_icon_name, c_->utf8_string, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(utf8.data()), static_cast<int>(utf8.size()));
    }
    XFlush(c_->dpy);
  }

  void set_title(back_window &bw, const std::string &title) override {
    auto &xw = static_cast<x_window &>(bw);
    x_lock lk(*c_);
    set_title_locked(xw, title);
    XFlush(c_->dpy);
  }

  void present(back_window &bw, cairo_surface_t *s, const PM_RECT &dirty) override {
    auto &xw = static_cast<x_window &>(bw);
    int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    x_lock lk(*c_);
    PM_RECT d = dirty;
    if (xw.pix_w != sw || xw.pix_h != sh) {
      make_pixmap(*c_, xw, sw, sh);
      d = PM_RECT{0, 0, sw, sh};  // a new pixmap holds nothing yet
    }
    // Window coordinates (bottom-left origin) to surface rows.
    int x0 = std::max(d.xLeft, 0), x1 = std::min(d.xRight, sw);
    int y0 = std::max(sh - d.yTop, 0), y1 = std::min(sh - d.yBottom, sh);
    if (x1 <= x0 || y1 <= y0) return;
    put_area(*c_, xw, s, x0, y0, x1 - x0, y1 - y0);
    copy_to_window(*c_, xw, x0, y0, x1 - x0, y1 - y0);
    XSync(c_->dpy, False);
  }

  void cursor(back_window *bw, const PM_RECT &rect, bool flash) override {
    {
      x_lock lk(*c_);
      if (c_->cur_on) cursor_turn(*c_);  // off the screen where it was
      c_->cur_on = false;
      c_->cur_win = bw ? static_cast<x_window *>(bw)->xid : 0;
      c_->cur_rect = rect;
      c_->cur_flash = flash;
      if (c_->cur_win) {
        cursor_turn(*c_);
        c_->cur_flip = std::chrono::steady_clock::now() + kCursorFlip;
      }
      XFlush(c_->dpy);
    }
    c_->wake();  // the reading thread times the flashing
  }

  void capture(back_window *bw) override {
    x_lock lk(*c_);
    if (bw)
      XGrabPointer(c_->dpy, static_cast<x_window *>(bw)->xid, False,
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime);
    else
      XUngrabPointer(c_->dpy, CurrentTime);
    XFlush(c_->dpy);
  }

  bool pointer_pos(PM_POINT &pt) override {
    x_lock lk(*c_);
    Window r, ch;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(c_->dpy, c_->root, &r, &ch, &rx, &ry, &wx, &wy, &mask)) return false;
    pt = PM_POINT{rx, c_->screen_h - 1 - ry};
    return true;
  }

  void set_pointer_pos(const PM_POINT &pt) override {
    x_lock lk(*c_);
    XWarpPointer(c_->dpy, None, c_->root, 0, 0, 0, 0, pt.x, c_->screen_h - 1 - pt.y);
    XFlush(c_->dpy);
  }

  void pointer_shape(int32_t id) override {
    // The X font's cursors closest to the system pointers.
    unsigned shape = XC_left_ptr;
    if (id == SPTR_WAIT) shape = XC_watch;
    else if (id == SPTR_TEXT) shape = XC_xterm;
    else if (id == SPTR_ICONQUESTION) shape = XC_question_arrow;
    x_conn &c = *c_;
    x_lock lk(c);
    Cursor old = c.pointer;
    c.pointer = XCreateFontCursor(c.dpy, shape);
    for (auto &[xid, xw] : c.windows) XDefineCursor(c.dpy, xid, c.pointer);
    if (old) XFreeCursor(c.dpy, old);
    XFlush(c.dpy);
  }

  void beep() override {
    x_lock lk(*c_);
    XBell(c_->dpy, 0);
    XFlush(c_->dpy);
  }

  void clip_offer(const std::map<std::string, std::string> &formats) override {
    x_conn &c = *c_;
    x_lock lk(c);
    c.clip_offered.clear();
    auto text = formats.find("");
    if (text != formats.end()) {
      std::string lf = crlf_to_lf(text->second);
      c.clip_offered.push_back({c.utf8_string, {c.utf8_string, x11::pc850_to_utf8(lf)}});
      c.clip_offered.push_back({XA_STRING, {XA_STRING, x11::pc850_to_latin1(lf)}});
    }
    for (auto &[name, bytes] : formats) {
      if (name.empty()) continue;
      Atom a = XInternAtom(c.dpy, name.c_str(), False);
      bool taken = a == c.targets;  // a private name may not hide the standard targets
      for (auto &o : c.clip_offered) taken = taken || o.first == a;
      if (!taken) c.clip_offered.push_back({a, {a, bytes}});
    }
    XSetSelectionOwner(c.dpy, c.clipboard, c.clip_win, CurrentTime);
    if (XGetSelectionOwner(c.dpy, c.clipboard) != c.clip_win) c.clip_offered.clear();
    XFlush(c.dpy);
  }

  bool clip_foreign() override {
    x_lock lk(*c_);
    return XGetSelectionOwner(c_->dpy, c_->clipboard) != c_->clip_win;
  }

  bool clip_fetch(const std::string &name, std::string &out) override {
    if (!name.empty()) {
      Atom type = None;
      return convert(intern(name), out, type);
    }
    // Text only as text: some holders answer every target with their data.
    Atom type = None;
    std::string raw;
    if (convert(c_->utf8_string, raw, type) && type == c_->utf8_string) {
      out = lf_to_crlf(utf8_to_pc850(raw));
      return true;
    }
    if (convert(XA_STRING, raw, type) && type == XA_STRING) {
      std::string pc;
      for (unsigned char ch : raw) {
        int b = x11::unicode_to_pc850(ch);
        pc += b < 0 ? '?' : static_cast<char>(b);
      }
      out = lf_to_crlf(pc);
      return true;
    }
    return false;
  }

  bool clip_names(std::vector<std::string> &names) override {
    std::string raw;
    Atom type = None;
    if (!convert(c_->targets, raw, type) || type != XA_ATOM) return false;
    std::vector<Atom> atoms(raw.size() / sizeof(long));
    for (size_t i = 0; i < atoms.size(); ++i) {
      long v;
      std::memcpy(&v, raw.data() + i * sizeof(long), sizeof v);
      atoms[i] = static_cast<Atom>(v);
    }
    names.clear();
    bool text = false;
    x_lock lk(*c_);
    for (Atom a : atoms) {
      if (a == c_->utf8_string || a == XA_STRING) {
        if (!text) names.emplace_back();
        text = true;
        continue;
      }
      char *n = XGetAtomName(c_->dpy, a);
      if (n) {
        names.emplace_back(n);
        XFree(n);
      }
    }
    return true;
  }

 private:
  void set_title_locked(x_window &xw, const std::string &title) {
    std::string latin1 = x11::pc850_to_latin1(title);
    std::string utf8 = x11::pc850_to_utf8(title);
    XChangeProperty(c_->dpy, xw.xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XChangeProperty(c_->dpy, xw.xid, c_->net_wm_name, c_->utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(utf8.data()),
                    static_cast<int>(utf8.size()));
  }

  Atom intern(const std::string &name) {
    x_lock lk(*c_);
    return XInternAtom(c_->dpy, name.c_str(), False);
  }

  // Asks the clipboard's holder for `target` and waits for the answer.
  // Not on the reading thread (it delivers the answer).
  bool convert(Atom target, std::string &out, Atom &type) {
    x_conn &c = *c_;
    if (std::this_thread::get_id() == c.reader_id) return false;
    std::lock_guard serial(c.clip_read_mu);
    {
      x_lock lk(c);
      Window owner = XGetSelectionOwner(c.dpy, c.clipboard);
      if (owner == None) return false;
      if (owner == c.clip_win) {  // our own offer (another thread took it back meanwhile)
        for (auto &o : c.clip_offered)
          if (o.first == target) {
            out = o.second.bytes;
            type = o.second.type;
            return true;
          }
        return false;
      }
      c.clip_want = target;
      c.clip_done = false;
      XDeleteProperty(c.dpy, c.clip_win, c.veq_clip);
      XConvertSelection(c.dpy, c.clipboard, target, c.veq_clip, c.clip_win, CurrentTime);
      XFlush(c.dpy);
    }
    c.wake();
    std::unique_lock lk(c.mu);
    // A holder that never answers must not hang the caller.
    bool done = c.clip_cv.wait_for(lk, std::chrono::seconds(5), [&] { return c.clip_done; });
    c.clip_want = 0;
    if (!done || !c.clip_ok) return false;
    out = std::move(c.clip_bytes);
    type = c.clip_type;
    return true;
  }

  static std::string crlf_to_lf(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
  }
  static std::string lf_to_crlf(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
      out += s[i];
    }
    return out;
  }
  // UTF-8 to code page 850: '?' for characters it lacks and for malformed
  // sequences; the text ends at a NUL.
  static std::string utf8_to_pc850(const std::string &s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0) break;
      uint32_t u;
      size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
                                 : (b & 0xF8) == 0xF0 ? 4 : 0;
      bool ok = len > 0 && i + len <= s.size();
      u = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
      for (size_t k = 1; ok && k < len; ++k) {
        unsigned char cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) ok = false;
        u = u << 6 | (cb & 0x3F);
      }
      static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (!ok || u < least[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        out += '?';
        ++i;
        continue;
      }
      int pc = x11::unicode_to_pc850(u);
      out += pc < 0 ? '?' : static_cast<char>(pc);
      i += len;
    }
    return out;
  }

  // Turns one event into work for after the lock (mu held).
  static void handle(x_conn &c, XEvent &ev, std::vector<std::function<void()>> &out) {
    if (ev.type == MappingNotify) {
      XRefreshKeyboardMapping(&ev.xmapping);
      return;
    }
    if (c.clip_win && ev.xany.window == c.clip_win) {
      handle_clip(c, ev);
      return;
    }
    auto it = c.windows.find(ev.xany.window);
    if (it == c.windows.end()) return;
    x_window &xw = *it->second;
    PM_HWND hwnd = xw.hwnd;
    switch (ev.type) {
      case Expose: {
        const XExposeEvent &e = ev.xexpose;
        copy_to_window(c, xw, e.x, e.y, e.width, e.height);
        break;
      }
      case ReparentNotify:
        xw.parent = ev.xreparent.parent;
        break;
      case ConfigureNotify: {
        const XConfigureEvent &e = ev.xconfigure;
        int rx = e.x, ry = e.y;
        if (!e.send_event && xw.parent != c.root) {
          // Relative to a window manager's frame: ask where that is.
          Window child;
          if (!XTranslateCoordinates(c.dpy, xw.xid, c.root, 0, 0, &rx, &ry, &child)) break;
        }
        PM_RECT r{rx, c.screen_h - (ry + e.height), rx + e.width, c.screen_h - ry};
        auto p = std::find_if(xw.pending.begin(), xw.pending.end(),
                              [&](const PM_RECT &q) { return rect_equal(q, r); });
        if (p != xw.pending.end()) {
          xw.pending.erase(xw.pending.begin(), p + 1);
          break;  // the echo of the core's own move
        }
        out.push_back([hwnd, r] { back_configure(hwnd, r); });
        break;
      }
      case FocusIn:
      case FocusOut: {
        const XFocusChangeEvent &e = ev.xfocus;
        if (e.mode == NotifyGrab || e.mode == NotifyUngrab) break;
        if (e.detail == NotifyPointer || e.detail == NotifyInferior) break;
        bool active = ev.type == FocusIn;
        out.push_back([hwnd, active] { back_activate(hwnd, active); });
        break;
      }
      case ClientMessage:
        if (ev.xclient.message_type == c.wm_protocols && ev.xclient.format == 32 &&
            static_cast<Atom>(ev.xclient.data.l[0]) == c.wm_delete)
          out.push_back([hwnd] { back_close(hwnd); });
        break;
      case KeyPress:
      case KeyRelease: {
        XKeyEvent &e = ev.xkey;
        KeySym sym = NoSymbol;
        char buf[16];
        XLookupString(&e, buf, sizeof buf, &sym, nullptr);
        bool release = ev.type == KeyRelease;
        uint32_t code = e.keycode & 0xFF;
        bool repeat = !release && c.key_down[code];
        bool lone = release && c.last_pressed == code;
        c.key_down[code] = !release;
        if (!release) c.last_pressed = code;
        // The modifiers after this transition.
        x11::key_mods m;
        m.shift = (e.state & ShiftMask) != 0;
        m.ctrl = (e.state & ControlMask) != 0;
        m.alt = (e.state & Mod1Mask) != 0;
        if (sym == XK_Shift_L || sym == XK_Shift_R) m.shift = !release;
        if (sym == XK_Control_L || sym == XK_Control_R) m.ctrl = !release;
        if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
          m.alt = !release;
        x11::key_msg k = x11::translate_key(static_cast<uint32_t>(sym), code, c.evdev, m,
                                            release, repeat, lone);
        // A key that is neither a character of the code page, nor a virtual
        // key, nor a key of the PC keyboard tells the program nothing.
        if (!(k.flags & (KC_VIRTUALKEY | KC_SCANCODE)) && !k.ch) break;
        out.push_back([k] { back_key(k.flags, 1, k.scan, k.ch, k.vk); });
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        const XButtonEvent &e = ev.xbutton;
        // The system's second button is the right one, the third the middle.
        int b = e.button == Button1 ? 1 : e.button == Button3 ? 2 : e.button == Button2 ? 3 : 0;
        if (!b) break;  // wheel and extra buttons
        static const uint32_t down[4] = {0, WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
        static const uint32_t up[4] = {0, WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
        static const uint32_t dbl[4] = {0, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
        uint32_t msg;
        if (ev.type == ButtonRelease) {
          msg = up[b];
        } else if (c.last_click_valid[b] && e.time - c.last_click_time[b] <= kDoubleClickMs &&
                   std::abs(e.x_root - c.last_click_x[b]) <= 4 &&
                   std::abs(e.y_root - c.last_click_y[b]) <= 4) {
          msg = dbl[b];
          c.last_click_valid[b] = false;  // a third click starts anew
        } else {
          msg = down[b];
          c.last_click_valid[b] = true;
          c.last_click_time[b] = e.time;
          c.last_click_x[b] = e.x_root;
          c.last_click_y[b] = e.y_root;
        }
        int32_t x = e.x_root, y = c.screen_h - 1 - e.y_root;
        uint16_t kc = kc_of_state(e.state);
        out.push_back([msg, x, y, kc] { back_mouse(msg, x, y, kc); });
        break;
      }
      case MotionNotify: {
        const XMotionEvent &e = ev.xmotion;
        int32_t x = e.x_root, y = c.screen_h - 1 - e.y_root;
        uint16_t kc = kc_of_state(e.state);
        out.push_back([x, y, kc] { back_mouse(WM_MOUSEMOVE, x, y, kc); });
        break;
      }
      default:
        break;
    }
  }

  // Largest property the server takes in one request, in bytes.
  static size_t max_property(Display *dpy) {
    long units = std::max(XExtendedMaxRequestSize(dpy), XMaxRequestSize(dpy));
    return static_cast<size_t>(units) * 4 - 1024;
  }

  // Selection events of the clipboard window (mu held).
  static void handle_clip(x_conn &c, XEvent &ev) {
    switch (ev.type) {
      case SelectionRequest: {
        const XSelectionRequestEvent &r = ev.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = r.display;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        // Clients of old conventions give no property: the target names it.
        Atom prop = r.property == None ? r.target : r.property;
        if (r.selection == c.clipboard && !c.clip_offered.empty()) {
          if (r.target == c.targets) {
            std::vector<Atom> list{c.targets};
            for (auto &o : c.clip_offered) list.push_back(o.first);
            XChangeProperty(c.dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(list.data()),
                            static_cast<int>(list.size()));
            reply.property = prop;
          } else {
            for (auto &o : c.clip_offered) {
              if (o.first != r.target || o.second.bytes.size() > max_property(c.dpy)) continue;
              XChangeProperty(c.dpy, r.requestor, prop, o.second.type, 8, PropModeReplace,
                              reinterpret_cast<const unsigned char *>(o.second.bytes.data()),
                              static_cast<int>(o.second.bytes.size()));
              reply.property = prop;
              break;
            }
          }
        }
        XSendEvent(c.dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
        break;
      }
      case SelectionClear:
        if (ev.xselectionclear.selection == c.clipboard) c.clip_offered.clear();
        break;
      case SelectionNotify: {
        const XSelectionEvent &e = ev.xselection;
        if (!c.clip_want || e.selection != c.clipboard || e.target != c.clip_want) break;
        c.clip_ok = false;
        c.clip_bytes.clear();
        if (e.property != None) {
          Atom type = None;
          int format = 0;
          unsigned long n = 0, after = 0;
          unsigned char *data = nullptr;
          if (XGetWindowProperty(c.dpy, c.clip_win, e.property, 0, 0x1FFFFFFF, True,
                                 AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
              type != None && type != c.incr) {
            size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
            if (data) c.clip_bytes.assign(reinterpret_cast<const char *>(data), n * unit);
            c.clip_type = type;
            c.clip_format = format;
            c.clip_ok = true;
          }
          if (data) XFree(data);
        }
        c.clip_done = true;
        c.clip_cv.notify_all();
        break;
      }
      default:
        break;
    }
  }

  static void read_loop(x_conn &c) {
    std::vector<std::function<void()>> work;
    while (!c.stop) {
      work.clear();
      bool more;
      {
        std::lock_guard lk(c.mu);
        while (XPending(c.dpy) > 0) {
          XEvent ev;
          XNextEvent(c.dpy, &ev);
          // Only the last of a run of pointer motions counts.
          if (ev.type == MotionNotify && XPending(c.dpy) > 0) {
            XEvent next;
            XPeekEvent(c.dpy, &next);
            if (next.type == MotionNotify && next.xmotion.window == ev.xmotion.window) continue;
          }
          handle(c, ev, work);
        }
        XFlush(c.dpy);
        // Writing may have read events too (XCB reads while it writes):
        // those are no longer on the socket for poll() to see.
        more = XEventsQueued(c.dpy, QueuedAfterReading) > 0;
      }
      for (auto &fn : work) fn();
      if (more || !work.empty()) continue;
      int timeout = -1;
      {
        std::lock_guard lk(c.mu);
        if (c.cur_win && c.cur_flash) {
          const auto now = std::chrono::steady_clock::now();
          if (now >= c.cur_flip) {
            cursor_turn(c);
            c.cur_flip = now + kCursorFlip;
            XFlush(c.dpy);
          }
          timeout = static_cast<int>(
              std::chrono::ceil<std::chrono::milliseconds>(c.cur_flip - now).count());
          timeout = std::clamp(timeout, 0, static_cast<int>(kCursorFlip.count()));
        }
      }
      pollfd fds[2] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {c.wake_fd, POLLIN, 0}};
      if (::poll(fds, 2, timeout) < 0) continue;
      if (fds[1].revents & POLLIN) {
        uint64_t n;
        ssize_t r = ::read(c.wake_fd, &n, sizeof n);
        (void)r;
      }
      if (fds[0].revents & (POLLHUP | POLLERR)) {
        // The server went away: Xlib's I/O error handler ends the process
        // on the next read, as for any X program.
        std::lock_guard lk(c.mu);
        XPending(c.dpy);
      }
    }
  }

  std::shared_ptr<x_conn> c_;
};

// Closes the display when the last user of the connection goes.
struct x_conn_closer {
  void operator()(x_conn *c) const {
    c->stop_reader();
    if (c->cur_gc && c->dpy) XFreeGC(c->dpy, c->cur_gc);
    if (c->dpy) XCloseDisplay(c->dpy);
    if (c->wake_fd >= 0) ::close(c->wake_fd);
    delete c;
  }
};

}  // namespace

std::unique_ptr<backend> x11_open(std::string &error) {
  XSetErrorHandler(on_x_error);
  std::shared_ptr<x_conn> c(new x_conn, x_conn_closer{});
  c->dpy = XOpenDisplay(nullptr);
  if (!c->dpy) {
    const char *d = std::getenv("DISPLAY");
    error = std::string("cannot open the X display ") + (d ? d : "(DISPLAY not set)");
    return nullptr;
  }
  c->screen = DefaultScreen(c->dpy);
  c->root = RootWindow(c->dpy, c->screen);
  c->screen_w = DisplayWidth(c->dpy, c->screen);
  c->screen_h = DisplayHeight(c->dpy, c->screen);
  c->visual = DefaultVisual(c->dpy, c->screen);
  c->depth = DefaultDepth(c->dpy, c->screen);
  if (c->visual->c_class != TrueColor) {
    error = "the X display has no TrueColor visual";
    return nullptr;
  }
  int bpp = 0, count = 0;
  if (XPixmapFormatValues *f = XListPixmapFormats(c->dpy, &count)) {
    for (int i = 0; i < count; ++i)
      if (f[i].depth == c->depth) bpp = f[i].bits_per_pixel;
    XFree(f);
  }
  const int host_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  c->direct_pixels = bpp == 32 && (c->depth == 24 || c->depth == 32) &&
                     c->visual->red_mask == 0xFF0000 && c->visual->green_mask == 0xFF00 &&
                     c->visual->blue_mask == 0xFF && ImageByteOrder(c->dpy) == host_order;
  c->evdev = XKeysymToKeycode(c->dpy, XK_Escape) == 9 && XKeysymToKeycode(c->dpy, XK_a) == 38;
  c->wm_protocols = XInternAtom(c->dpy, "WM_PROTOCOLS", False);
  c->wm_delete = XInternAtom(c->dpy, "WM_DELETE_WINDOW", False);
  c->net_wm_name = XInternAtom(c->dpy, "_NET_WM_NAME", False);
  c->net_wm_icon_name = XInternAtom(c->dpy, "_NET_WM_ICON_NAME", False);
  c->utf8_string = XInternAtom(c->dpy, "UTF8_STRING", False);
  c->veq_hwnd = XInternAtom(c->dpy, "_VEQ_HWND", False);
  c->net_wm_pid = XInternAtom(c->dpy, "_NET_WM_PID", False);
  c->net_client_list = XInternAtom(c->dpy, "_NET_CLIENT_LIST", False);
  c->net_active_window = XInternAtom(c->dpy, "_NET_ACTIVE_WINDOW", False);
  c->clipboard = XInternAtom(c->dpy, "CLIPBOARD", False);
  c->targets = XInternAtom(c->dpy, "TARGETS", False);
  c->incr = XInternAtom(c->dpy, "INCR", False);
  c->veq_clip = XInternAtom(c->dpy, "_VEQ_CLIP", False);
  // Never mapped: it owns the selection and receives the conversions.
  c->clip_win = XCreateSimpleWindow(c->dpy, c->root, -10, -10, 1, 1, 0, 0, 0);
  // A held key repeats as presses without releases in between.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(c->dpy, True, &supported);
  c->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (c->wake_fd < 0) {
    error = "cannot make the wake-up descriptor of the X reader";
    return nullptr;
  }
  auto b = std::make_unique<x11_backend>(c);
  // The reading thread calls into the core; it stops before the core's
  // state is destroyed at exit (handlers run before the destructors of
  // statics made earlier, and the core exists before its back end).
  {
    std::lock_guard lk(g_exit_mu);
    static bool registered = false;
    g_exit_conn = c.get();
    if (!registered) {
      registered = true;
      std::atexit(stop_at_exit);
    }
  }
  return b;
}

}  // namespace veq::pm
