// pmdemo: opens one top-level window showing centred text, boxes and a
// small bitmap, and reports on standard output what the window receives, so
// that the back ends can be tried by hand and compared by tests.
//
//   pmdemo [--display x11|headless] [--size WxH] [--pos X,Y]
//          [--png FILE] [--exit-after MS] [--cursor steady|flash|gone]
//
// --display sets VEQ_DISPLAY (default: x11 when DISPLAY is set); --pos is
// the bottom-left corner on the desktop (origin bottom-left). --png writes
// the window as PNG after the first paint and ends; --exit-after ends MS
// milliseconds after the first paint. Closing the window ends it too.
// --cursor shows a text cursor after the first paint, steady or flashing;
// "gone" gives a steady one to a child window and destroys the child without
// destroying the cursor, which must leave nothing on the screen.
//
// Output lines (one per event, flushed at once):
//   painted hwnd=0x<8 hex> cx=<n> cy=<n> backend=<name>
//   WM_CHAR flags=0x<4 hex> repeat=<n> scan=0x<2 hex> ch=0x<2 hex> vk=0x<2 hex>
//   WM_BUTTON1DOWN x=<n> y=<n> kc=0x<4 hex>   (and the other mouse buttons)
//   WM_SIZE cx=<n> cy=<n>
//   WM_CLOSE
//   png <file>
//   cursor x=<n> y=<n> cx=<n> cy=<n>   (window coordinates, bottom-left)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/usage.h"

namespace {

struct options {
  const char *display = nullptr;
  const char *png = nullptr;
  long exit_after = -1;
  const char *cursor = nullptr;  // "steady", "flash" or "gone"
  int32_t x = 40, y = 40, cx = 320, cy = 200;
};

options g_opt;
PM_HAB g_hab = 0;
PM_HBM g_bitmap = 0;
bool g_painted = false;

void put_le16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_le32(std::vector<uint8_t> &b, uint32_t v) {
  put_le16(b, v & 0xFFFF);
  put_le16(b, v >> 16);
}

// A 16 x 16 24-bit bitmap file: four coloured quarters crossed by a black
// diagonal. Layout: 14-byte file header ("BM", u32 file size, u32 0, u32
// offset of the bits = 54), 40-byte information header, then the rows from
// the bottom up, 48 bytes each (blue, green, red per pixel), little-endian.
std::vector<uint8_t> make_bmp() {
  const uint32_t w = 16, h = 16, row = w * 3, bits = row * h;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put_le32(b, 54 + bits);
  put_le32(b, 0);
  put_le32(b, 54);
  put_le32(b, 40);
  put_le32(b, w);
  put_le32(b, h);
  put_le16(b, 1);
  put_le16(b, 24);
  put_le32(b, 0);
  put_le32(b, bits);
  put_le32(b, 2835);
  put_le32(b, 2835);
  put_le32(b, 0);
  put_le32(b, 0);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t rgb = x < 8 ? (y < 8 ? 0x00C000 : 0xE0E000) : (y < 8 ? 0x0000C0 : 0xC00000);
      if (x == y) rgb = 0;
      b.push_back(static_cast<uint8_t>(rgb));
      b.push_back(static_cast<uint8_t>(rgb >> 8));
      b.push_back(static_cast<uint8_t>(rgb >> 16));
    }
  }
  return b;
}

void paint(PM_HWND hwnd) {
  PM_RECT win{};
  pm_queryWindowRect(hwnd, &win);
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  int32_t cx = win.xRight, cy = win.yTop;
  pm_gpiFillRect(ps, &win, CLR_WHITE);
  // A blue frame 8 pixels inside the border.
  pm_gpiSetColor(ps, CLR_BLUE);
  PM_POINT p{8, 8}, q{cx - 9, cy - 9};
  pm_gpiMove(ps, &p);
  pm_gpiBox(ps, DRO_OUTLINE, &q, 0, 0);
  // A red box in the top-right corner.
  pm_gpiSetColor(ps, CLR_RED);
  p = PM_POINT{cx - 60, cy - 50};
  q = PM_POINT{cx - 21, cy - 21};
  pm_gpiMove(ps, &p);
  pm_gpiBox(ps, DRO_FILL, &q, 0, 0);
  // The bitmap twice its size in the bottom-left corner.
  PM_RECT target{20, 20, 52, 52};
  if (g_bitmap) pm_gpiDrawBitmap(ps, g_bitmap, &target, ROP_SRCCOPY);
  // Text centred in the window, and a line with a character of code page
  // 850 under it.
  pm_gpiDrawText(ps, "VEQ window manager", -1, &win, CLR_BLACK, CLR_WHITE,
                 DT_CENTER | DT_VCENTER);
  PM_RECT below{0, 0, cx, cy / 2 - 10};
  pm_gpiDrawText(ps, "Fen\x88tre \x82t\x82", -1, &below, CLR_DARKGREEN, CLR_WHITE,
                 DT_CENTER | DT_VCENTER);
  pm_endPaint(hwnd, ps);
  std::printf("painted hwnd=0x%08x cx=%d cy=%d backend=%s\n", hwnd, cx, cy, pm_backendName());
  if (!g_painted) {
    g_painted = true;
    if (g_opt.png) {
      if (!pm_headlessWritePng(hwnd, g_opt.png)) {
        std::fprintf(stderr, "pmdemo: cannot write %s\n", g_opt.png);
        std::exit(1);
      }
      std::printf("png %s\n", g_opt.png);
      pm_postQueueMsg(g_hab, WM_QUIT, 0, 0);
    } else if (g_opt.exit_after >= 0) {
      pm_startTimer(g_hab, hwnd, 1, static_cast<uint32_t>(g_opt.exit_after > 0 ? g_opt.exit_after : 1));
    }
    if (g_opt.cursor) {
      const bool flash = std::strcmp(g_opt.cursor, "flash") == 0;
      const bool gone = std::strcmp(g_opt.cursor, "gone") == 0;
      // The child sits at the window's origin, so the cursor's place is the
      // same in both.
      const PM_HWND owner = gone ? pm_createWindow(hwnd, WC_STATIC, "", 0, 0, 0, 1, 1, hwnd, PM_HWND_TOP, 1,
                                                   nullptr, nullptr)
                                 : hwnd;
      pm_createCursor(owner, 20, 20, 3, 18, flash ? CURSOR_FLASH : CURSOR_SOLID);
      pm_showCursor(owner, 1);
      if (gone) pm_destroyWindow(owner);
      std::printf("cursor x=20 y=20 cx=3 cy=18\n");
    }
  }
}

const char *mouse_name(uint32_t msg) {
  switch (msg) {
    case WM_BUTTON1DOWN: return "WM_BUTTON1DOWN";
    case WM_BUTTON1UP: return "WM_BUTTON1UP";
    case WM_BUTTON1DBLCLK: return "WM_BUTTON1DBLCLK";
    case WM_BUTTON2DOWN: return "WM_BUTTON2DOWN";
    case WM_BUTTON2UP: return "WM_BUTTON2UP";
    case WM_BUTTON2DBLCLK: return "WM_BUTTON2DBLCLK";
    case WM_BUTTON3DOWN: return "WM_BUTTON3DOWN";
    case WM_BUTTON3UP: return "WM_BUTTON3UP";
    case WM_BUTTON3DBLCLK: return "WM_BUTTON3DBLCLK";
  }
  return nullptr;
}

PM_MR demo_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_CHAR:
      std::printf("WM_CHAR flags=0x%04x repeat=%u scan=0x%02x ch=0x%02x vk=0x%02x\n",
                  static_cast<unsigned>(mp1 & 0xFFFF), static_cast<unsigned>((mp1 >> 16) & 0xFF),
                  static_cast<unsigned>((mp1 >> 24) & 0xFF), static_cast<unsigned>(mp2 & 0xFFFF),
                  static_cast<unsigned>((mp2 >> 16) & 0xFFFF));
      return 1;
    case WM_SIZE:
      std::printf("WM_SIZE cx=%u cy=%u\n", static_cast<unsigned>(mp2 & 0xFFFF),
                  static_cast<unsigned>((mp2 >> 16) & 0xFFFF));
      return 0;
    case WM_TIMER:
      if (mp1 == 1) pm_postQueueMsg(g_hab, WM_QUIT, 0, 0);
      return 0;
    case WM_CLOSE:
      std::printf("WM_CLOSE\n");
      break;  // the default procedure ends the loop
    default:
      if (const char *name = mouse_name(msg)) {
        std::printf("%s x=%d y=%d kc=0x%04x\n", name, static_cast<int16_t>(mp1 & 0xFFFF),
                    static_cast<int16_t>((mp1 >> 16) & 0xFFFF),
                    static_cast<unsigned>((mp2 >> 16) & 0xFFFF));
        return 1;
      }
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const char *const kUsage[] = {
    "usage: pmdemo [--display x11|headless] [--size WxH] [--pos X,Y] [--png FILE]",
    "              [--exit-after MS] [--cursor steady|flash|gone]",
    "    opens a small window of the window manager to try a back end by hand",
    nullptr,
};

[[noreturn]] void usage() { std::exit(veq_usageFail(kUsage, 2)); }

bool parse_pair(const char *s, char sep, int32_t &a, int32_t &b) {
  char *end = nullptr;
  long x = std::strtol(s, &end, 10);
  if (end == s || *end != sep) return false;
  const char *t = end + 1;
  long y = std::strtol(t, &end, 10);
  if (end == t || *end) return false;
  if (x < -30000 || x > 30000 || y < -30000 || y > 30000) return false;
  a = static_cast<int32_t>(x);
  b = static_cast<int32_t>(y);
  return true;
}

void parse(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) usage();
    const char *v = argv[++i];
    if (a == "--display") {
      g_opt.display = v;
    } else if (a == "--png") {
      g_opt.png = v;
    } else if (a == "--exit-after") {
      char *end = nullptr;
      g_opt.exit_after = std::strtol(v, &end, 10);
      if (end == v || *end || g_opt.exit_after < 0) usage();
    } else if (a == "--cursor") {
      if (std::strcmp(v, "steady") != 0 && std::strcmp(v, "flash") != 0 && std::strcmp(v, "gone") != 0)
        usage();
      g_opt.cursor = v;
    } else if (a == "--size") {
      if (!parse_pair(v, 'x', g_opt.cx, g_opt.cy) || g_opt.cx <= 0 || g_opt.cy <= 0) usage();
    } else if (a == "--pos") {
      if (!parse_pair(v, ',', g_opt.x, g_opt.y)) usage();
    } else {
      usage();
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "pmdemo")) return 0;
  parse(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (g_opt.display) setenv("VEQ_DISPLAY", g_opt.display, 1);
  g_hab = pm_initialize();
  if (!g_hab || !pm_createMsgQueue(g_hab, 0)) {
    std::fprintf(stderr, "pmdemo: the window system cannot start (VEQ_DISPLAY=%s, DISPLAY=%s)\n",
                 std::getenv("VEQ_DISPLAY") ? std::getenv("VEQ_DISPLAY") : "",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  std::vector<uint8_t> bmp = make_bmp();
  g_bitmap = pm_gpiLoadBitmapBmp(bmp.data(), bmp.size());
  pm_registerClass(g_hab, "PmDemo", demo_proc, 0, 0);
  PM_HWND hwnd = pm_createWindow(PM_HWND_DESKTOP, "PmDemo", "pmdemo", WS_VISIBLE, g_opt.x,
                                 g_opt.y, g_opt.cx, g_opt.cy, 0, PM_HWND_TOP, 1, nullptr,
                                 nullptr);
  if (!hwnd) {
    std::fprintf(stderr, "pmdemo: cannot create the window\n");
    return 1;
  }
  pm_setFocus(hwnd);
  PM_QMSG m;
  while (pm_getMsg(g_hab, &m, 0, 0, 0)) pm_dispatchMsg(g_hab, &m);
  pm_destroyWindow(hwnd);
  if (g_bitmap) pm_gpiDeleteBitmap(g_bitmap);
  pm_destroyMsgQueue(g_hab);
  pm_terminate(g_hab);
  return 0;
}
