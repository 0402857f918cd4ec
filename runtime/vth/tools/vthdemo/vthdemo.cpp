// vthdemo: shows a list window of the window handler: a fixed header, a
// scrolled body with every colour attribute and text attribute byte, cell
// frames around fields and every line-graphic character.
//
//   vthdemo                 on x11: runs until the window is closed; each
//                           click shows its key event in the guidance line
//                           (prints "painted hwnd=0x..." once it is shown)
//   vthdemo --png FILE      headless: writes the primary window as PNG
//   vthdemo --open          opens the handler as the runtime does: the
//                           primary window placed from VEQ_PWIN (prints
//                           "painted hwnd=0x... x=.. y=.. cx=.. cy=..")
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/pm_ctl.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/usage.h"
#include "veq/vth_pm.h"

namespace {

constexpr int32_t kLines = 34, kCols = 66;

// A display string under construction.
struct Line {
  std::vector<uint8_t> bytes;
  void at(int32_t row, int32_t col) {
    uint8_t b[5];
    vth_bpcu(b, row, col);
    bytes.insert(bytes.end(), b, b + 5);
  }
  void attr(uint32_t a) {
    bytes.push_back(27);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(a >> (8 * i)));
  }
  void text(const char *t) { bytes.insert(bytes.end(), t, t + std::strlen(t)); }
};

void drawRow(VTH_LS *ls, int32_t row) {
  static const char *const kNames[8] = {"blk", "red", "grn", "yel", "blu", "pnk", "cyn", "wht"};
  Line l;
  l.at(row, 0);
  l.attr(1);
  char label[32];
  switch (row) {
    case 0:
      l.attr(vth_xtat(2));
      l.text(" VEQ list window: attributes, frames, line graphics          ");
      break;
    case 1:
      l.attr(19);
      l.text(std::string(kCols, 'D').c_str());
      break;
    case 3:
    case 4:
      l.text(row == 3 ? "fore dark  " : "fore norm  ");
      for (uint32_t c = 0; c < 8; ++c) {
        l.attr((row == 3 ? 0x100u : 0x500u) | c << 16 | 1);
        std::snprintf(label, sizeof label, " %s ", kNames[c]);
        l.text(label);
      }
      break;
    case 5:
      l.text("background ");
      for (uint32_t c = 0; c < 8; ++c) {
        l.attr(0x200u | c << 19 | (c == 0 || c == 4 ? 0x100u : 0x107u << 0 | 7u << 16) | 1);
        std::snprintf(label, sizeof label, " b%u  ", c);
        l.text(label);
      }
      break;
    case 6:
      l.text("special    ");
      for (uint32_t b = 24; b < 32; ++b) {
        if (b == 27) continue;
        l.attr(1u << b | 1);
        std::snprintf(label, sizeof label, " b%u ", b);
        l.text(label);
      }
      break;
    case 7:
    case 8:
      l.text(row == 7 ? "text 0-7   " : "text 8-15  ");
      for (uint8_t b = 0; b < 8; ++b) {
        const uint8_t v = static_cast<uint8_t>(row == 7 ? b : b + 8);
        l.attr(vth_xtat(v));
        std::snprintf(label, sizeof label, " t%-2u ", v);
        l.text(label);
      }
      break;
    case 10:
      l.text("fields     ");
      l.attr(vth_xtat(0));
      l.text("[ name   ] [ amount ] [ date   ]");
      break;
    case 12:
    case 13: {
      l.text(row == 12 ? "graphics 1 " : "graphics 2 ");
      l.attr(19);
      std::string g;
      for (char c = row == 12 ? '3' : 'G'; c <= (row == 12 ? 'F' : 'Z'); ++c) {
        g += c;
        g += ' ';
      }
      l.text(g.c_str());
      break;
    }
    case 15:
      l.text("box        ");
      l.attr(19);
      l.text("?DDDDDDDD@");
      break;
    default:
      if (row >= 16 && row < kLines) {
        std::snprintf(label, sizeof label, "body line %2d", row);
        l.text(label);
      }
      break;
  }
  vth_geds(ls, 0, -1, -1, reinterpret_cast<const char *>(l.bytes.data()), static_cast<int32_t>(l.bytes.size()));
  if (row == 10) {
    vth_frame(ls, 0x1, 10, 11, 1, 10);
    vth_frame(ls, 0x1, 10, 22, 1, 10);
    vth_frame(ls, 0x0, 10, 33, 1, 10);
  }
}

int redisplay(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  for (int32_t r = first; r <= last; ++r) drawRow(ls, r);
  return 1;
}

const char *const kUsage[] = {
    "usage: vthdemo [--png FILE | --open]",
    "    shows a list window of the window handler; on x11 a click shows its key",
    "    event, closing the window ends it. --png FILE writes the picture headless",
    "    and ends; --open opens the handler as the runtime does (VEQ_PWIN places the",
    "    frame). On the headless back end without --png it waits until SIGTERM or",
    "    Ctrl+C.",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "vthdemo")) return 0;
  const char *png = nullptr;
  bool open = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
    else if (std::strcmp(argv[i], "--open") == 0) open = true;
    else return usage();
  }
  if (png != nullptr) setenv("VEQ_DISPLAY", "headless", 1);
  // The common-library context the runtime opens first: the handler's
  // object pool lives in it.
  if (comOpenDll() == nullptr || vth_pmin() < 0 || vth_init(nullptr) != 0) {
    std::fprintf(stderr, "vthdemo: the window system cannot start\n");
    return 1;
  }
  slh_switch(SLH_ON, SLH_FRAME);
  VTH_LS *prim = nullptr;
  if (open) {
    // The handler's own open places the primary frame.
    if (vth_open(nullptr) != 0) return 1;
    prim = vth_glob()->primary;
    vth_ptit("vthdemo");
  } else {
    prim = vth_opls("vthdemo", 27, 76, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 27, 76) == nullptr) return 1;
  }
  VTH_LS *ls = vth_opls("Accounts", kLines, kCols, 0, 0, VTH_KIND_TEXT, redisplay, 0, 0, 0);
  if (ls == nullptr) return 1;
  vth_bowi(ls, 2, 0, 0, 0);
  if (vth_opwi(ls, -1, 0, 0, 1, 2, 20, kCols) == nullptr) return 1;
  pm_updateWindow(prim->frame);
  if (png != nullptr) {
    if (pm_headlessWritePng(prim->frame, png) == 0) {
      std::fprintf(stderr, "vthdemo: cannot write %s\n", png);
      return 1;
    }
    return 0;
  }
  // Tests find the window by its handle once it is painted.
  PM_SWP swp{};
  pm_queryWindowPos(prim->frame, &swp);
  std::printf("painted hwnd=0x%x backend=%s x=%d y=%d cx=%d cy=%d\n", static_cast<unsigned>(prim->frame),
              pm_backendName(), swp.x, swp.y, swp.cx, swp.cy);
  std::fflush(stdout);
  if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("vthdemo");
  PM_QMSG msg{};
  while (pm_getMsg(vth_glob()->hab, &msg, 0, 0, 0) != 0) {
    pm_dispatchMsg(vth_glob()->hab, &msg);
    int type = 0, value = 0;
    while (vth_evme_takeKey(&type, &value) != 0) {
      int32_t line = -1, col = -1;
      vth_fifo(0, &line);
      vth_fifo(0, &col);
      char text[80];
      std::snprintf(text, sizeof text, "key event %d %d  line %d column %d", type, value, line, col);
      vth_guid(text, 0);
      if (type == 1 && (value == 5 || value == 6)) {
        if (open) vth_close(nullptr);
        return 0;
      }
    }
  }
  return 0;
}
