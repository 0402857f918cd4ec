// Chart windows and requests: each chart's window on a thread of its own,
// the list of charts, and the orders.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "veq/bgl.h"
#include "veq/bind_mbox.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/tbg.h"

namespace {

using Chart = std::shared_ptr<TBG_CHART>;

constexpr int kWaitMs = 5000;
constexpr int kControlDelayMs = 250;  // a control paints itself first
constexpr size_t kStack = 512 * 1024;

// Shared by the request thread and the windows' threads.
struct Glob {
  std::mutex m;
  std::condition_variable cv;
  bool posted = false;                 // the event semaphore
  std::atomic<bool> returnFlag{false}; // answer after the first paint
  std::atomic<int> retc{0};            // what the request answers
  std::vector<Chart> charts;           // guarded by m
};
// Never destroyed: a window thread still running at exit is not joined by
// a destructor.
Glob &glob = *new Glob;

thread_local TBG_CHART *creating = nullptr;

void post() {
  {
    std::lock_guard<std::mutex> g(glob.m);
    glob.posted = true;
  }
  glob.cv.notify_all();
}

void pmFailure(const char *step) {
  char text[128];
  std::snprintf(text, sizeof text, "%x/%x/%d/%s %s\n", 0, 0, 0, "", step);
  com_msgbox(text, "Error/Severity/OS2RC/ErrMsg", MB_OK | MB_SYSTEMMODAL);
}

PM_MR MainWindowProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CREATE:
      if (!pm_setWindowPtr(hwnd, 0, creating)) pmFailure("WinSetWindowPtr failed");
      return 0;
    case WM_PAINT: {
      auto *c = static_cast<TBG_CHART *>(pm_queryWindowPtr(hwnd, 0));
      if (!c) {
        pmFailure("WinQueryWindowPtr failed");
        return pm_defWindowProc(hwnd, msg, mp1, mp2);
      }
      if (c->control) std::this_thread::sleep_for(std::chrono::milliseconds(kControlDelayMs));
      PM_HPS ps = pm_beginPaint(hwnd, nullptr);
      if (!ps) {
        pmFailure("WinBeginPaint failed");
        return 0;
      }
      PM_RECT r{};
      if (!pm_queryWindowRect(hwnd, &r)) com_msgbox("Error in WinQueryWindowRect", "TBG Error", MB_OK);
      if (!pm_gpiFillRect(ps, &r, CLR_WHITE)) pmFailure("WinFillRect failed");
      glob.retc = TbgDrawGraph(ps, *c, r.xRight - r.xLeft, r.yTop - r.yBottom);
      pm_endPaint(hwnd, ps);
      ++c->paints;
      if (glob.returnFlag) post();
      return 0;
    }
    default: return pm_defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Position and size: -1 takes the default; values that do not fit the
// parent make all four the defaults (a 5-pixel margin inside the parent).
void place(const TBG_CHART &c, PM_HWND parent, int32_t &x, int32_t &y, int32_t &cx, int32_t &cy) {
  int32_t pw = pm_querySysValue(SV_CXSCREEN), ph = pm_querySysValue(SV_CYSCREEN);
  PM_RECT pr{};
  if (parent != PM_HWND_DESKTOP && pm_queryWindowRect(parent, &pr)) pw = pr.xRight, ph = pr.yTop;
  x = c.x == -1 ? 5 : c.x;
  y = c.y == -1 ? 5 : c.y;
  cx = c.cx == -1 ? pw - 10 : c.cx;
  cy = c.cy == -1 ? ph - 10 : c.cy;
  if (x < 0 || y < 0 || cx < 0 || cy < 0 || cx > pw || cy > ph || int64_t{x} + cx > pw || int64_t{y} + cy > ph) {
    x = y = 5;
    cx = pw - 10;
    cy = ph - 10;
  }
}

// The thread of a chart's window. The chart outlives it: it is dropped
// only after its thread has been joined.
void tbg_msg_loop(TBG_CHART *c) {
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0)) {
    pmFailure(!hab ? "WinInitialize failed" : "WinCreateMsgQueue failed");
    c->ended = true;
    post();
    return;
  }
  c->hab = hab;
  if (c->quit) {  // ended before its window was made
    c->ended = true;
    post();
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
    return;
  }
  const char *cls = c->header.c_str();
  if (!pm_registerClass(hab, cls, MainWindowProc, 0, 8)) pmFailure("WinRegisterClass failed");
  const PM_HWND parent = c->owner && pm_isWindow(0, c->owner) ? c->owner : PM_HWND_DESKTOP;
  uint32_t flags = c->control ? FCF_SIZEBORDER
                              : FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                                    FCF_TASKLIST;
  PM_HWND client = 0;
  creating = c;
  const PM_HWND frame = pm_createStdWindow(parent, 0, &flags, cls, cls, 0, 0, &client);
  creating = nullptr;
  if (!frame) {
    pmFailure("WinCreateStdWindow failed");
  } else {
    c->client = client;
    c->frame = frame;
    int32_t x, y, cx, cy;
    place(*c, parent, x, y, cx, cy);
    // A chart inside a control does not take the focus: activating it would
    // wait on the control's thread, which is waiting for this chart's paint.
    const uint32_t swp = SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER | (c->control ? 0u : uint32_t{SWP_ACTIVATE});
    pm_setWindowPos(frame, PM_HWND_TOP, x, y, cx, cy, swp);
    PM_QMSG m;
    while (pm_getMsg(hab, &m, 0, 0, 0)) pm_dispatchMsg(hab, &m);
  }
  // Answer a request still waiting: it waited for the window to close, or
  // for a window that never came. The chart counts as ended first, so the
  // caller that wakes up no longer finds it.
  c->frame = 0;
  c->ended = true;
  if (!glob.returnFlag || !frame) post();
  if (frame) pm_destroyWindow(frame);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
}

// Ends a chart's window and its thread.
void end(const Chart &c) {
  c->quit = true;
  if (PM_HAB hab = c->hab) pm_postQueueMsg(hab, WM_QUIT, 0, 0);
  c->thread.join();
}

// Takes the chart of that name (any case) out of the list; null when none.
Chart take(const std::string &name) {
  std::lock_guard<std::mutex> g(glob.m);
  for (auto it = glob.charts.begin(); it != glob.charts.end(); ++it)
    if (strcasecmp((*it)->name.c_str(), name.c_str()) == 0) {
      Chart c = *it;
      glob.charts.erase(it);
      return c;
    }
  return nullptr;
}

// Charts whose window was closed by the user: their threads joined.
void reap() {
  std::vector<Chart> done;
  {
    std::lock_guard<std::mutex> g(glob.m);
    auto mid = std::stable_partition(glob.charts.begin(), glob.charts.end(), [](const Chart &c) { return !c->ended; });
    done.assign(mid, glob.charts.end());
    glob.charts.erase(mid, glob.charts.end());
  }
  for (const Chart &c : done) c->thread.join();
}

std::string upper(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A window of another process (or none at all) counts as none.
PM_HWND ownWindow(PM_HWND h, const char *what) {
  if (!h || pm_isWindow(0, h)) return h;
  std::fprintf(stderr, "veqchart: %s %u is no window of this process; the chart is a free window\n", what, h);
  return 0;
}

int createChart(const std::string &name, const char *image) {
  if (name.empty()) {
    TbgError(TBG_E_NAME);
    return TBG_FAILED;
  }
  if (!image) {
    TbgError(TBG_E_BUFFER);
    return TBG_FAILED;
  }
  auto c = std::make_shared<TBG_CHART>();
  c->name = name;
  if (TbgReadData(image, *c) != 0) return TBG_FAILED;
  c->owner = ownWindow(c->owner, "owner");
  c->control = ownWindow(c->control, "control_handle");
  if (Chart old = take(name)) {
    // A free window keeps its place for the chart that replaces it.
    PM_SWP swp{};
    if (!old->control && old->frame && pm_queryWindowPos(old->frame, &swp)) {
      c->x = swp.x, c->y = swp.y, c->cx = swp.cx, c->cy = swp.cy;
    }
    end(old);
  }
  if (c->control) {
    c->owner = c->control;
    c->x = c->y = c->cx = c->cy = -1;
    glob.returnFlag = true;
  }
  {
    std::lock_guard<std::mutex> g(glob.m);
    glob.charts.push_back(c);
    glob.posted = false;
  }
  glob.retc = 0;
  TBG_CHART *raw = c.get();
  if (c->thread.start([raw] { tbg_msg_loop(raw); }, kStack) != veq::kernel::err::ok) {
    take(name);
    com_msgbox("DosCreateThread failed", "TBG Error", MB_OK);
    return TBG_FAILED;
  }
  std::unique_lock<std::mutex> g(glob.m);
  glob.cv.wait_for(g, std::chrono::milliseconds(kWaitMs), [] { return glob.posted; });
  return glob.retc;
}

}  // namespace

std::shared_ptr<TBG_CHART> tbg_find(const std::string &name) {
  std::lock_guard<std::mutex> g(glob.m);
  for (const Chart &c : glob.charts)
    if (!c->ended && strcasecmp(c->name.c_str(), name.c_str()) == 0) return c;
  return nullptr;
}

void tbg_closeAll(void) {
  std::vector<Chart> all;
  {
    std::lock_guard<std::mutex> g(glob.m);
    all.swap(glob.charts);
  }
  for (const Chart &c : all) end(c);
}

int tbg_request(const char *order, const char *name, const char *image) {
  reap();
  const std::string text = order ? order : "";
  const size_t colon = text.find(':');
  const std::string word = upper(text.substr(0, colon));
  glob.returnFlag = colon != std::string::npos && upper(text.substr(colon + 1)) == "RETURN";
  static const char *const orders[] = {"CREATE", "UPDATE", "CLOSE_WINDOW", "PRINT", "PRINT_TO_FILE"};
  int code = 0;
  for (int i = 0; i < 5 && !code; ++i)
    if (std::strncmp(word.c_str(), orders[i], 6) == 0) code = i + 1;
  const std::string window = upper(name ? name : "");
  switch (code) {
    case 1:
    case 2: return createChart(window, image);
    case 3:
      if (window.empty()) {
        TbgError(TBG_E_NAME);
        return TBG_FAILED;
      }
      if (Chart c = take(window)) end(c);
      return 0;
    case 4:
    case 5: return 0;
    default: TbgError(TBG_E_ORDER); return TBG_FAILED;
  }
}

extern "C" {

void tbg_init(int, char **) {
  if (!pm_initialize()) return;
  // No operator can close a box of a server on the headless back end.
  if (std::strcmp(pm_backendName(), "headless") == 0) com_boxtext(1);
}

// A client that closes takes its charts with it; every window's thread is
// ended before its chart goes.
void tbg_close(UPS_CLNT *) { tbg_closeAll(); }

int16_t tbg_func(int argc, char **argv, int, char **) {
  const char *image = argc > 3 && usk_isimage(argv[3]) ? argv[3] : nullptr;
  const char *name = argc > 2 && !usk_isimage(argv[2]) ? argv[2] : "";
  return static_cast<int16_t>(tbg_request(argc > 1 ? argv[1] : "", name, image));
}

}  // extern "C"
