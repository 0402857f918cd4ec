// The X11 back end under a private Xvfb server: pmdemo's window, captured
// with xwd, shows the same pixels as the headless back end's PNG of the same
// window; X key, button, resize and close events reach the window as the
// system's messages. Skipped only when Xvfb is not installed.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "veq/pm.h"

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char **environ;

namespace {

// Upper bound for anything to happen (a failure, never a pace).
constexpr int kWaitMs = 20000;

std::string find_program(const char *name) {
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
std::vector<std::string> env_with(const std::string &display, const std::string &veq_display) {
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

std::vector<char *> c_strings(std::vector<std::string> &v) {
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
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      int st = 0;
      pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      ::usleep(10000);
    }
    return -1;
  }
  ~child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buf_;
};

int run(std::vector<std::string> argv, std::vector<std::string> env) {
  pid_t pid;
  auto args = c_strings(argv);
  auto envp = c_strings(env);
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// An RGB image (0xRRGGBB per pixel, rows from the top).
struct image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

uint32_t be32(const std::vector<uint8_t> &b, size_t off) {
  return static_cast<uint32_t>(b[off]) << 24 | static_cast<uint32_t>(b[off + 1]) << 16 |
         static_cast<uint32_t>(b[off + 2]) << 8 | b[off + 3];
}

int channel(uint32_t pixel, uint32_t mask) {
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
bool read_xwd(const std::string &path, image &img, std::string &err) {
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

bool read_png(const std::string &path, image &img, std::string &err) {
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
int differing(const image &a, const image &b, int tol, std::string *where) {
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

class PmX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xwd_ = find_program("xwd");
    ASSERT_FALSE(xwd_.empty()) << "xwd (x11-apps) is not installed";
    const char *rd = std::getenv("VEQ_RUNDIR");
    dir_ = rd ? rd : "/tmp";
    tag_ = dir_ + "/" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();

    // Xvfb picks a free display and writes its number to -displayfd.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    int as = fds[1] == 9 ? 10 : 9;
    bool started = xvfb_.start({xvfb, "-displayfd", std::to_string(as), "-screen", "0",
                                "640x480x24", "-nolisten", "tcp", "-noreset"},
                               env_with("", ""), fds[1], as);
    ::close(fds[1]);
    ASSERT_TRUE(started);
    std::string num;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, kWaitMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') num += c;
    ::close(fds[0]);
    ASSERT_FALSE(num.empty()) << "Xvfb did not report its display";
    display_ = ":" + num;
    dpy_ = XOpenDisplay(display_.c_str());
    ASSERT_NE(dpy_, nullptr);
    screen_h_ = DisplayHeight(dpy_, DefaultScreen(dpy_));
  }
  void TearDown() override {
    demo_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }

  std::vector<std::string> demo_args(std::vector<std::string> extra) {
    std::vector<std::string> a{PMDEMO_PATH};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The headless PNG of pmdemo's window at the given size.
  void headless_png(const std::string &size, image &img) {
    std::string path = tag_ + "_" + size + ".png";
    ASSERT_EQ(run(demo_args({"--size", size, "--png", path}), env_with("", "headless")), 0);
    std::string err;
    ASSERT_TRUE(read_png(path, img, err)) << err;
    ::unlink(path.c_str());
  }

  // Starts pmdemo on the X server and waits for its first paint; finds its
  // X window by the window handle it prints.
  void start_demo(std::vector<std::string> extra = {}) {
    demo_ = std::make_unique<child>();
    ASSERT_TRUE(demo_->start(demo_args(extra), env_with(display_, "x11")));
    std::string line;
    ASSERT_TRUE(demo_->wait_for("painted ", line)) << "pmdemo did not paint";
    unsigned hwnd = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "painted hwnd=0x%x", &hwnd), 1) << line;
    ASSERT_NE(line.find("backend=x11"), std::string::npos) << line;
    xid_ = find_window(hwnd);
    ASSERT_NE(xid_, 0u) << "no X window carries the handle " << std::hex << hwnd;
  }

  Window find_window(unsigned hwnd) {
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
          *reinterpret_cast<unsigned long *>(data) == hwnd)
        found = kids[i];
      if (data) XFree(data);
    }
    if (kids) XFree(kids);
    return found;
  }

  void screenshot(image &img) {
    std::string path = tag_ + ".xwd";
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(xid_));
    ASSERT_EQ(run({xwd_, "-display", display_, "-id", id, "-silent", "-out", path},
                  env_with(display_, "")),
              0);
    std::string err;
    ASSERT_TRUE(read_xwd(path, img, err)) << err;
    ::unlink(path.c_str());
  }

  void expect_same(const image &shot, const image &png) {
    ASSERT_EQ(shot.w, png.w);
    ASSERT_EQ(shot.h, png.h);
    std::string where;
    EXPECT_EQ(differing(shot, png, 2, &where), 0) << "first difference at " << where;
  }

  // Window origin (top-left) on the X screen.
  void origin(int &x, int &y) {
    Window child;
    XTranslateCoordinates(dpy_, xid_, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  }

  void send_key(KeySym sym, unsigned state, bool press, unsigned keycode = 0) {
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = dpy_;
    ev.xkey.window = xid_;
    ev.xkey.root = DefaultRootWindow(dpy_);
    ev.xkey.time = ++time_;
    ev.xkey.state = state;
    ev.xkey.keycode = keycode ? keycode : XKeysymToKeycode(dpy_, sym);
    ev.xkey.same_screen = True;
    XSendEvent(dpy_, xid_, False, press ? KeyPressMask : KeyReleaseMask, &ev);
    XFlush(dpy_);
  }

  void send_button(unsigned button, bool press, int wx, int wy, unsigned state, Time t) {
    int ox, oy;
    origin(ox, oy);
    XEvent ev{};
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.display = dpy_;
    ev.xbutton.window = xid_;
    ev.xbutton.root = DefaultRootWindow(dpy_);
    ev.xbutton.time = t;
    ev.xbutton.x = wx;
    ev.xbutton.y = wy;
    ev.xbutton.x_root = ox + wx;
    ev.xbutton.y_root = oy + wy;
    ev.xbutton.state = state;
    ev.xbutton.button = button;
    ev.xbutton.same_screen = True;
    XSendEvent(dpy_, xid_, False, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XFlush(dpy_);
  }

  // The modifier bit that Num_Lock sets.
  unsigned numlock_mask() {
    XModifierKeymap *m = XGetModifierMapping(dpy_);
    KeyCode nl = XKeysymToKeycode(dpy_, XK_Num_Lock);
    unsigned mask = 0;
    for (int mod = 0; mod < 8 && !mask; ++mod)
      for (int k = 0; k < m->max_keypermod; ++k)
        if (nl && m->modifiermap[mod * m->max_keypermod + k] == nl) mask = 1u << mod;
    XFreeModifiermap(m);
    return mask;
  }

  // Binds a key code that has no symbols to `sym`; 0 when none is free.
  unsigned bind_free_key(KeySym sym) {
    int lo, hi;
    XDisplayKeycodes(dpy_, &lo, &hi);
    for (int code = hi; code > 200; --code) {
      int per = 0;
      KeySym *syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(code), 1, &per);
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && syms[i] == NoSymbol;
      XFree(syms);
      if (empty && per > 0) {
        KeySym one[1] = {sym};
        XChangeKeyboardMapping(dpy_, code, 1, one, 1);
        XSync(dpy_, False);
        return static_cast<unsigned>(code);
      }
    }
    return 0;
  }

  struct wm_char {
    unsigned flags = 0, repeat = 0, scan = 0, ch = 0, vk = 0;
  };
  bool next_char(wm_char &k, std::string &line) {
    if (!demo_->wait_for("WM_CHAR ", line)) return false;
    return std::sscanf(line.c_str(), "WM_CHAR flags=0x%x repeat=%u scan=0x%x ch=0x%x vk=0x%x",
                       &k.flags, &k.repeat, &k.scan, &k.ch, &k.vk) == 5;
  }

  std::string xwd_, dir_, tag_, display_;
  child xvfb_;
  std::unique_ptr<child> demo_;
  Display *dpy_ = nullptr;
  int screen_h_ = 0;
  Window xid_ = 0;
  Time time_ = 1000;
};

// The window on the X screen equals the headless rendering, before and
// after the screen resizes it; the close button ends the program.
TEST_F(PmX11Test, ScreenshotEqualsHeadlessAndFollowsResizeAndClose) {
  image png, shot;
  headless_png("320x200", png);
  // The scene is there: not a blank window.
  int non_white = 0;
  for (uint32_t p : png.px) non_white += p != 0xFFFFFF;
  ASSERT_GT(non_white, 1000);

  start_demo({"--size", "320x200", "--pos", "40,40"});
  int ox, oy;
  origin(ox, oy);
  EXPECT_EQ(ox, 40);
  EXPECT_EQ(oy, screen_h_ - 40 - 200);  // bottom-left origin on the desktop
  screenshot(shot);
  expect_same(shot, png);

  // The screen moves and resizes the window: the program sees WM_SIZE and
  // repaints at the new size; a click then lands at the right place of the
  // moved window.
  XMoveResizeWindow(dpy_, xid_, 100, 50, 360, 240);
  XFlush(dpy_);
  std::string line;
  ASSERT_TRUE(demo_->wait_for("WM_SIZE cx=360 cy=240", line));
  ASSERT_TRUE(demo_->wait_for("painted ", line));
  EXPECT_NE(line.find("cx=360 cy=240"), std::string::npos) << line;
  image png2, shot2;
  headless_png("360x240", png2);
  screenshot(shot2);
  expect_same(shot2, png2);
  send_button(Button1, true, 5, 6, 0, 100);
  ASSERT_TRUE(demo_->wait_for("WM_BUTTON1DOWN", line));
  EXPECT_EQ(line, "WM_BUTTON1DOWN x=5 y=233 kc=0x0000");

  // The window manager's close button.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xid_;
  ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, xid_, False, NoEventMask, &ev);
  XFlush(dpy_);
  ASSERT_TRUE(demo_->wait_for("WM_CLOSE", line));
  EXPECT_EQ(demo_->wait_exit(), 0);
}

// X key events become WM_CHAR with the system's flags, scan codes, virtual
// keys and code-page characters.
TEST_F(PmX11Test, KeysArriveAsWmChar) {
  start_demo();
  unsigned numlock = numlock_mask();
  ASSERT_NE(numlock, 0u);
  const unsigned C = KC_CHAR, V = KC_VIRTUALKEY, S = KC_SCANCODE;
  struct key_case {
    const char *what;
    KeySym sym;
    unsigned state;
    unsigned flags, scan, ch, vk;
  };
  const key_case cases[] = {
      {"a", XK_a, 0, C | S, 0x1E, 'a', 0},
      {"Shift+a", XK_a, ShiftMask, C | S | KC_SHIFT, 0x1E, 'A', 0},
      {"5", XK_5, 0, C | S, 0x06, '5', 0},
      {"Enter", XK_Return, 0, C | V | S, 0x1C, 0x0D, VK_NEWLINE},
      {"keypad Enter", XK_KP_Enter, 0, C | V | S, 0x5A, 0x0D, VK_ENTER},
      {"Esc", XK_Escape, 0, C | V | S, 0x01, 0x1B, VK_ESC},
      {"Tab", XK_Tab, 0, C | V | S, 0x0F, 0x09, VK_TAB},
      {"Shift+Tab", XK_Tab, ShiftMask, V | S | KC_SHIFT, 0x0F, 0, VK_BACKTAB},
      {"Backspace", XK_BackSpace, 0, C | V | S, 0x0E, 0x08, VK_BACKSPACE},
      {"Space", XK_space, 0, C | V | S, 0x39, ' ', VK_SPACE},
      {"F1", XK_F1, 0, V | S, 0x3B, 0, VK_F1},
      {"F12", XK_F12, 0, V | S, 0x58, 0, VK_F12},
      {"Up", XK_Up, 0, V | S, 0x61, 0, VK_UP},
      {"Home", XK_Home, 0, V | S, 0x60, 0, VK_HOME},
      {"PgDn", XK_Next, 0, V | S, 0x67, 0, VK_PAGEDOWN},
      {"Insert", XK_Insert, 0, V | S, 0x68, 0, VK_INSERT},
      {"Delete", XK_Delete, 0, V | S, 0x69, 0, VK_DELETE},
      {"keypad 7, NumLock off", XK_KP_Home, 0, V | S, 0x47, 0, VK_HOME},
      {"keypad 7, NumLock on", XK_KP_Home, numlock, C | S, 0x47, '7', 0},
      {"keypad +", XK_KP_Add, 0, C | S, 0x4E, '+', 0},
      {"Ctrl+c", XK_c, ControlMask, S | KC_CTRL, 0x2E, 'c', 0},
      {"Alt+x", XK_x, Mod1Mask, S | KC_ALT, 0x2D, 'x', 0},
      {"Shift key", XK_Shift_L, 0, V | S | KC_SHIFT, 0x2A, 0, VK_SHIFT},
  };
  std::string line;
  for (const key_case &k : cases) {
    SCOPED_TRACE(k.what);
    send_key(k.sym, k.state, true);
    send_key(k.sym, k.state, false);
    wm_char down, up;
    ASSERT_TRUE(next_char(down, line));
    EXPECT_EQ(down.flags, k.flags) << line;
    EXPECT_EQ(down.scan, k.scan) << line;
    EXPECT_EQ(down.ch, k.ch) << line;
    EXPECT_EQ(down.vk, k.vk) << line;
    EXPECT_EQ(down.repeat, 1u) << line;
    // The release: the same key, flagged as a release of the only key.
    ASSERT_TRUE(next_char(up, line));
    EXPECT_EQ(up.flags & (KC_KEYUP | KC_PREVDOWN | KC_LONEKEY),
              static_cast<unsigned>(KC_KEYUP | KC_PREVDOWN | KC_LONEKEY))
        << line;
    EXPECT_EQ(up.scan, k.scan) << line;
    EXPECT_EQ(up.vk, k.vk) << line;
  }

  // A held key repeats; another key in between makes the release not lone.
  send_key(XK_b, 0, true);
  send_key(XK_b, 0, true);
  send_key(XK_n, 0, true);
  send_key(XK_b, 0, false);
  send_key(XK_n, 0, false);
  wm_char k;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.flags, C | S) << line;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.flags, C | S | KC_PREVDOWN) << line;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.ch, static_cast<unsigned>('n')) << line;
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.ch, static_cast<unsigned>('b')) << line;
  EXPECT_EQ(k.flags & (KC_KEYUP | KC_LONEKEY), static_cast<unsigned>(KC_KEYUP)) << line;
  ASSERT_TRUE(next_char(k, line));

  // Characters outside ASCII come in code page 850; one the code page lacks
  // gives no message at all.
  unsigned eacute = bind_free_key(XK_eacute);
  unsigned euro = bind_free_key(XK_EuroSign);
  ASSERT_NE(eacute, 0u);
  ASSERT_NE(euro, 0u);
  send_key(NoSymbol, 0, true, euro);
  send_key(NoSymbol, 0, true, eacute);
  ASSERT_TRUE(next_char(k, line));
  EXPECT_EQ(k.ch, 0x82u) << line;  // é
  EXPECT_EQ(k.flags, static_cast<unsigned>(KC_CHAR)) << line;
}

// X buttons become the system's mouse messages at window coordinates with
// the origin at the bottom-left; the right button is the second one; two
// quick presses make a double click.
TEST_F(PmX11Test, ButtonsArriveAtBottomLeftCoordinates) {
  start_demo({"--size", "320x200"});
  send_button(Button1, true, 10, 20, 0, 1000);
  send_button(Button1, false, 10, 20, 0, 1050);
  send_button(Button3, true, 0, 0, ShiftMask, 5000);
  send_button(Button3, false, 0, 0, ShiftMask, 5050);
  send_button(Button2, true, 319, 199, ControlMask, 7000);
  send_button(Button1, true, 30, 40, 0, 10000);
  send_button(Button1, false, 30, 40, 0, 10050);
  send_button(Button1, true, 31, 40, 0, 10200);
  const char *expected[] = {
      "WM_BUTTON1DOWN x=10 y=179 kc=0x0000", "WM_BUTTON1UP x=10 y=179 kc=0x0000",
      "WM_BUTTON2DOWN x=0 y=199 kc=0x0008",  "WM_BUTTON2UP x=0 y=199 kc=0x0008",
      "WM_BUTTON3DOWN x=319 y=0 kc=0x0010",  "WM_BUTTON1DOWN x=30 y=159 kc=0x0000",
      "WM_BUTTON1UP x=30 y=159 kc=0x0000",   "WM_BUTTON1DBLCLK x=31 y=159 kc=0x0000",
  };
  std::string line;
  for (const char *e : expected) {
    ASSERT_TRUE(demo_->wait_for("WM_BUTTON", line)) << "waiting for " << e;
    EXPECT_EQ(line, e);
  }
}

}  // namespace
