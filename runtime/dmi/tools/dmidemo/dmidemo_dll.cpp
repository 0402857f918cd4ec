// dmidemo --dll: the runtime's DLL main in this process, headless, on a
// creator library loaded by name as `veqrun -end NAME ARG...` loads it.
// The key script is played whenever the runtime waits for input (the
// driver's timer comes only while no other message waits); --png writes
// the windows before each key.
#include "dmidemo_dll.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/hoi_main.h"
#include "veq/hoi_start.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"

namespace {

struct DllRun {
  DmidemoFeed feed;
  std::string pngDir;
  int pictures = 0;
  int idle = 0;
  int untaken = 0;  // ticks since the last key was sent and not yet taken
  int quits = 0;
};
DllRun g_run;

// Ticks without input before the exit key is given, and exit keys given
// before the run is given up.
constexpr int kIdleTicks = 50;
constexpr int kMaxQuits = 3;
// Ticks of waits that leave a sent key untaken before the run is given up.
constexpr int kStuckTicks = 20000;

// The primary window, then every other visible list window from the top,
// as DIR/NN-M.png.
void picture() {
  if (g_run.pngDir.empty()) return;
  VTH_GLOB *glob = vth_glob();
  if (glob == nullptr) return;
  std::vector<PM_HWND> windows;
  if (glob->primary != nullptr) windows.push_back(glob->primary->frame);
  for (VTH_LS *ls = glob->head.next; ls != nullptr && ls != &glob->head; ls = ls->next) {
    const PM_HWND frame = vth_lsHwndFrame(ls);
    bool seen = frame == 0;
    for (PM_HWND w : windows) seen = seen || w == frame;
    if (!seen) windows.push_back(frame);
  }
  vth_peek();
  ++g_run.pictures;
  int n = 0;
  for (PM_HWND w : windows) {
    if (w == 0 || pm_isWindowVisible(w) == 0) continue;
    pm_updateWindow(w);
    char name[40];
    std::snprintf(name, sizeof name, "/%02d-%d.png", g_run.pictures, ++n);
    const std::string path = g_run.pngDir + name;
    if (pm_headlessWritePng(w, path.c_str()) == 0) std::fprintf(stderr, "dmidemo: cannot write %s\n", path.c_str());
  }
}

PM_MR dllDriverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(h, msg, mp1, mp2);
  // A picture dispatches waiting messages, this timer's among them: a tick
  // that comes in while another is served is dropped, so one key is not
  // sent twice past the script's end.
  static bool serving = false;
  if (serving) return 0;
  serving = true;
  struct Done {
    ~Done() { serving = false; }
  } done;
  if (g_run.feed.more()) {
    picture();
    g_run.feed.send();
    g_run.idle = 0;
    g_run.untaken = 0;
    return 0;
  }
  if (!g_run.feed.done()) {
    // A key still waits for its reader. A run whose waits never take it
    // is given up rather than left hanging.
    if (++g_run.untaken < kStuckTicks) return 0;
    std::fprintf(stderr, "dmidemo: a key of the script is not taken\n");
    std::fflush(nullptr);
    std::_Exit(3);
  }
  if (++g_run.idle == 1) picture();
  if (g_run.idle < kIdleTicks) return 0;
  // The script is done and the creator still waits: the exit key, a few
  // times, then the run is given up.
  g_run.idle = 0;
  if (++g_run.quits > kMaxQuits) {
    std::fprintf(stderr, "dmidemo: the library does not end after its key script\n");
    std::fflush(nullptr);
    std::_Exit(3);
  }
  vth_evme_keyOp(8, 15);
  return 0;
}

}  // namespace

int dmidemo_dll(const std::vector<std::string> &nameAndArgs, const DmidemoFeed &feed, const std::string &pngDir) {
  g_run.feed = feed;
  g_run.pngDir = pngDir;
  setenv("VEQ_DISPLAY", "headless", 1);
  const char *opt = std::getenv("VEQ_OPT");
  std::string options = opt != nullptr ? opt : "";
  for (const char *letter : {"D", "W"})
    if (options.find(letter) == std::string::npos) options += letter;
  setenv("VEQ_OPT", options.c_str(), 1);

  const PM_HAB hab = pm_initialize();
  if (hab == 0 || pm_createMsgQueue(hab, 64) == 0) {
    std::fprintf(stderr, "dmidemo: no window system\n");
    return 1;
  }
  pm_registerClass(hab, "DmiDemoDllDriver", dllDriverProc, 0, 0);
  const PM_HWND driver =
      pm_createWindow(PM_HWND_OBJECT, "DmiDemoDllDriver", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);

  // The runtime's own command line: "-end NAME ARG...".
  std::vector<std::string> words = {"dmidemo", "-end"};
  words.insert(words.end(), nameAndArgs.begin(), nameAndArgs.end());
  std::vector<char *> args;
  for (std::string &w : words) args.push_back(w.data());
  args.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  int rc = hoi_mstart(argc, args.data(), nullptr);
  if (rc >= 0) return rc;
  HOI_DD *first = hoi_cddr()->cur;
  if (hoi_mpx() == 1) hoi_wopen(first);
  hoi_cddr()->interactive = 0;
  pm_startTimer(hab, driver, 1, 1);
  const int mainRc = hoi_dmain(first, argc, args.data());
  pm_stopTimer(hab, driver, 1);
  std::printf("dmidemo: the library ended with %d\n", mainRc);
  std::fflush(stdout);
  rc = hoi_mend();
  return mainRc != 0 ? mainRc : rc;
}
