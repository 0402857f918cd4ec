// Shared by the tests that run programs under a private X server: finding
// programs, a child process whose output is read line by line, XWD window
// dumps and PNG files as RGB images, and counting the pixels that differ.
#pragma once

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "proc_stop.h"
#include "veq/pm.h"

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char **environ;

namespace x11test {

// Upper bound for anything to happen (a failure, never a pace).
inline constexpr int kWaitMs = 20000;

inline std::string find_program(const char *name) {
  const char *path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string cand = p.substr(start, end - start) + "/" + name;
    if (::access(cand.c_str(), X_OK) == 0) return cand;
    start = end + 1;
  }
  return "";
}

// The environment with DISPLAY and VEQ_DISPLAY replaced (empty: removed).
inline std::vector<std::string> env_with(const std::string &display, const std::string &veq_display) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "VEQ_DISPLAY=", 12) == 0)
      continue;
    env.emplace_back(*e);
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  if (!veq_display.empty()) env.push_back("VEQ_DISPLAY=" + veq_display);
  return env;
}

inline std::vector<char *> c_strings(std::vector<std::string> &v) {
  std::vector<char *> out;
  for (auto &s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A child process whose standard output is read line by line; `pass_fd`
// (when >= 0) is handed to it as descriptor `pass_as`.
class child {
 public:
  bool start(std::vector<std::string> argv, std::vector<std::string> env, int pass_fd = -1,
             int pass_as = -1) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&fa, pass_fd, pass_as);
    auto args = c_strings(argv);
    auto envp = c_strings(env);
    int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      pid_ = -1;
      return false;
    }
    fd_ = out[0];
    return true;
  }
  // The next line of output (without the newline); false at the end of the
  // output or after kWaitMs.
  bool read_line(std::string &line) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      until - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0 || fd_ < 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char b[4096];
      ssize_t n = ::read(fd_, b, sizeof b);
      if (n <= 0) return false;
      buf_.append(b, static_cast<size_t>(n));
    }
  }
  // Reads lines until one starts with `prefix`; false when none comes.
  bool wait_for(const std::string &prefix, std::string &line) {
    while (read_line(line))
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  // Exit status after the process ended by itself; -1 after kWaitMs.
  int wait_exit() {
    int st = 0;
    if (!wait_within(pid_, std::chrono::milliseconds(kWaitMs), &st)) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  pid_t pid() const { return pid_; }
  // Ends the process (stop_process) and closes its output.
  void stop() {
    stop_process(pid_);
    pid_ = -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
  }
  ~child() { stop(); }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buf_;
};

inline int run(std::vector<std::string> argv, std::vector<std::string> env) {
  pid_t pid;
  auto args = c_strings(argv);
  auto envp = c_strings(env);
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  // A tool that hangs (an X server that stopped answering) is killed
  // after kWaitMs: the case fails instead of waiting for ever.
  int st = 0;
  if (!wait_within(pid, std::chrono::milliseconds(kWaitMs), &st)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// An RGB image (0xRRGGBB per pixel, rows from the top).
struct image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

inline uint32_t be32(const std::vector<uint8_t> &b, size_t off) {
  return static_cast<uint32_t>(b[off]) << 24 | static_cast<uint32_t>(b[off + 1]) << 16 |
         static_cast<uint32_t>(b[off + 2]) << 8 | b[off + 3];
}

inline int channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t span = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / span);
}

// Reads an XWD file (xwd's window dump). Layout, every field a big-endian
// 32-bit number: header_size, file_version (7), pixmap_format (2 = ZPixmap),
// pixmap_depth, pixmap_width, pixmap_height, xoffset, byte_order (0 LSB
// first, 1 MSB first), bitmap_unit, bitmap_bit_order, bitmap_pad,
// bits_per_pixel, bytes_per_line, visual_class, red_mask, green_mask,
// blue_mask, bits_per_rgb, colormap_entries, ncolors, window_width,
// window_height, window_x, window_y, window_bdrwidth (100 bytes), then the
// window name up to header_size; then ncolors 12-byte colour entries; then
// the pixels, bytes_per_line per row, rows from the top.
inline bool read_xwd(const std::string &path, image &img, std::string &err) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return err = "short XWD file", false;
  uint32_t hsize = be32(b, 0), version = be32(b, 4), format = be32(b, 8);
  uint32_t w = be32(b, 16), h = be32(b, 20), order = be32(b, 28), bpp = be32(b, 44);
  uint32_t bpl = be32(b, 48), rmask = be32(b, 56), gmask = be32(b, 60), bmask = be32(b, 64);
  uint32_t ncolors = be32(b, 76);
  if (version != 7 || format != 2 || hsize < 100 || (bpp != 24 && bpp != 32) || w > 10000 ||
      h > 10000)
    return err = "unexpected XWD header", false;
  size_t data = hsize + static_cast<size_t>(ncolors) * 12;
  if (b.size() < data + static_cast<size_t>(bpl) * h || bpl < w * (bpp / 8))
    return err = "XWD file cut short", false;
  img.w = static_cast<int>(w);
  img.h = static_cast<int>(h);
  img.px.resize(static_cast<size_t>(w) * h);
  size_t bytes = bpp / 8;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t *p = &b[data + static_cast<size_t>(y) * bpl + x * bytes];
      uint32_t v = 0;
      for (size_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[order == 1 ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
      img.px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(channel(v, rmask)) << 16 |
                                               static_cast<uint32_t>(channel(v, gmask)) << 8 |
                                               static_cast<uint32_t>(channel(v, bmask));
    }
  }
  return true;
}

inline bool read_png(const std::string &path, image &img, std::string &err) {
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return err = "cannot read " + path, false;
  }
  img.w = cairo_image_surface_get_width(s);
  img.h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char *d = cairo_image_surface_get_data(s);
  img.px.resize(static_cast<size_t>(img.w) * img.h);
  bool opaque = true;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      uint32_t v = reinterpret_cast<const uint32_t *>(d + y * stride)[x];
      if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && (v >> 24) != 0xFF)
        opaque = false;
      img.px[static_cast<size_t>(y) * img.w + x] = v & 0xFFFFFF;
    }
  cairo_surface_destroy(s);
  if (!opaque) return err = "the window's PNG is not opaque", false;
  return true;
}

// Pixels that differ by more than `tol` in a channel; the first in *where.
inline int differing(const image &a, const image &b, int tol, std::string *where) {
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      uint32_t p = a.at(x, y), q = b.at(x, y);
      for (int sh = 0; sh <= 16; sh += 8) {
        if (std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((q >> sh) & 0xFF)) >
            tol) {
          if (n == 0 && where) {
            char t[96];
            std::snprintf(t, sizeof t, "(%d, %d): %06x vs %06x", x, y, p, q);
            *where = t;
          }
          ++n;
          break;
        }
      }
    }
  return n;
}


// A private Xvfb server (640 x 480, 24 bits) for one test, with a
// connection to it: the test's windows found by the handle the window
// manager stores on them, their dumps, and key events sent to them.
// Skipped when Xvfb is not installed.
class XServerTest : public ::testing::Test {
 protected:
  // The screen Xvfb makes; a fixture whose windows are wider says so.
  virtual const char *screenSize() const { return "640x480x24"; }
  void SetUp() override {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xwd_ = find_program("xwd");
    ASSERT_FALSE(xwd_.empty()) << "xwd (x11-apps) is not installed";
    const char *rd = std::getenv("VEQ_RUNDIR");
    dir_ = rd ? rd : "/tmp";
    tag_ = dir_ + "/" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();

    // Xvfb picks a free display and writes its number to -displayfd. A
    // server that reports no display or never answers the connection is
    // killed and another started.
    for (int attempt = 0; attempt < 3 && !dpy_; ++attempt) {
      xvfb_.stop();
      display_ = start_xvfb(xvfb);
      if (!display_.empty()) dpy_ = open_bounded(display_);
    }
    ASSERT_NE(dpy_, nullptr) << "no Xvfb answered (last display " << display_ << ")";
    // Windows of the programs under test come and go between a tree query
    // and the next request about them: Xlib's default handler would end the
    // test process on that error, without its tear-down, and leave Xvfb and
    // the servers running. The requests' own results say what went wrong.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    screen_h_ = DisplayHeight(dpy_, DefaultScreen(dpy_));
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }

  // Starts Xvfb; its display (":N"), or "" when it reported none in time.
  std::string start_xvfb(const std::string &xvfb) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "";
    int as = fds[1] == 9 ? 10 : 9;
    bool started = xvfb_.start({xvfb, "-displayfd", std::to_string(as), "-screen", "0",
                                screenSize(), "-nolisten", "tcp", "-noreset"},
                               env_with("", ""), fds[1], as);
    ::close(fds[1]);
    std::string num;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (started && ::poll(&p, 1, kWaitMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
      num += c;
    ::close(fds[0]);
    return num.empty() ? "" : ":" + num;
  }

  // XOpenDisplay waits for the server's answer without a limit: a guard
  // kills a server that has not answered after kWaitMs, which makes the
  // open fail instead of hanging.
  Display *open_bounded(const std::string &name) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    const pid_t server = xvfb_.pid();
    std::thread guard([&] {
      std::unique_lock<std::mutex> l(m);
      if (!cv.wait_for(l, std::chrono::milliseconds(kWaitMs), [&] { return done; }))
        ::kill(server, SIGKILL);
    });
    Display *d = XOpenDisplay(name.c_str());
    {
      std::lock_guard<std::mutex> l(m);
      done = true;
    }
    cv.notify_one();
    guard.join();
    return d;
  }

  // The first top-level X window that carries a window handle and for
  // which match(xid, hwnd) holds; 0 when none does.
  template <class Match>
  Window find_top(Match match) {
    Atom prop = XInternAtom(dpy_, "_VEQ_HWND", False);
    Window root = DefaultRootWindow(dpy_), r, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy_, root, &r, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char *data = nullptr;
      if (XGetWindowProperty(dpy_, kids[i], prop, 0, 1, False, XA_CARDINAL, &type, &format,
                             &count, &after, &data) == Success &&
          data && count == 1 && format == 32 &&
          match(kids[i], static_cast<unsigned>(*reinterpret_cast<unsigned long *>(data))))
        found = kids[i];
      if (data) XFree(data);
    }
    if (kids) XFree(kids);
    return found;
  }

  // The top-level X window that carries the window handle.
  Window find_window(unsigned hwnd) {
    return find_top([hwnd](Window, unsigned h) { return h == hwnd; });
  }

  // What the X window shows.
  void screenshot(Window xid, image &img) {
    std::string path = tag_ + ".xwd";
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(xid));
    ASSERT_EQ(run({xwd_, "-display", display_, "-id", id, "-silent", "-out", path},
                  env_with(display_, "")),
              0);
    std::string err;
    ASSERT_TRUE(read_xwd(path, img, err)) << err;
    ::unlink(path.c_str());
  }

  // A key press or release sent to the X window, as the keyboard makes it.
  void send_key(Window xid, KeySym sym, unsigned state, bool press, Time time, unsigned keycode = 0) {
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = dpy_;
    ev.xkey.window = xid;
    ev.xkey.root = DefaultRootWindow(dpy_);
    ev.xkey.time = time;
    ev.xkey.state = state;
    ev.xkey.keycode = keycode ? keycode : XKeysymToKeycode(dpy_, sym);
    ev.xkey.same_screen = True;
    XSendEvent(dpy_, xid, False, press ? KeyPressMask : KeyReleaseMask, &ev);
    XFlush(dpy_);
  }

  // A key typed on the X keyboard: pressed and released, with Shift held
  // when the keysym is the key's shifted one; t counts the events' times.
  void type_key(Window xid, KeySym sym, Time &t) {
    const KeyCode code = XKeysymToKeycode(dpy_, sym);
    const unsigned state = XkbKeycodeToKeysym(dpy_, code, 0, 0) == sym ? 0 : ShiftMask;
    send_key(xid, sym, state, true, ++t);
    send_key(xid, sym, state, false, ++t);
  }

  // The window manager's close button: WM_DELETE_WINDOW sent to the X window.
  void send_close(Window xid) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, xid, False, NoEventMask, &ev);
    XFlush(dpy_);
  }

  std::string xwd_, dir_, tag_, display_;
  child xvfb_;
  Display *dpy_ = nullptr;
  int screen_h_ = 0;
};

}  // namespace x11test
