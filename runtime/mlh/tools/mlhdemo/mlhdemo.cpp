// mlhdemo: the message line, the status line and help on the headless
// window manager, as the runtime calls them through its handler rows.
//
//   mlhdemo [--keys FILE] [--png DIR] [--objects DIR]
//
// Shows a warning and, stacked over it, an error message; answers the
// newest messages through the push buttons of the sample set "MLH_SK"
// (a key script names their mnemonics, one a line: "button O"); switches
// status indicators and prints the items of the runtime buffer "@"; shows
// a help text and answers it; shows a tooltip and a list window too small
// for its virtual screen with both scroll bars, scrolled through them. With
// --png the message boxes (with their buttons), the help window and the
// list window go to DIR as PNGs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/hth.h"
#include "veq/mlh.h"
#include "veq/pm.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/tlv.h"
#include "veq/usage.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"
#include "veq/vth_pb.h"
#include "veq/pm_ctl.h"
#include "veq/vth_pm.h"
#include "veq/vth_ttip.h"

namespace {

const char *const kUsage[] = {
    "usage: mlhdemo [--keys FILE] [--png DIR] [--objects DIR]",
    "  Shows a warning and an error message stacked, answers them through the",
    "  push buttons of \"MLH_SK\" named by the key script (\"button C\", C the",
    "  mnemonic), switches status indicators and prints the items of \"@\",",
    "  shows a help text, a tooltip and a scrolled list window with its scroll",
    "  bars. --png DIR writes mlh-screen.png (both boxes), mlh-error.png,",
    "  mlh-warning.png, mlh-help.png and mlh-list.png;",
    "  --objects names the object path holding the directory \"samples\"",
    "  (default: the staged objects).",
    nullptr};

std::vector<char> g_buttons;  // the mnemonics still to press
std::string g_png;            // picture folder, empty for none
int g_shots = 0;

// The staged object path beside the program (build/stage/objects).
std::string stagedObjects() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "objects";
  std::string dir(exe, static_cast<size_t>(n));
  dir.resize(dir.rfind('/'));
  return dir + "/../stage/objects";
}

// During an acknowledgement: the box's buttons are printed and pictured,
// then the next button of the script is pressed.
void onAck(MLH_BOX *box) {
  VTH_LS *ls = mlh_boxWindow(box);
  skh_displ();
  vth_peek();
  std::printf("buttons:");
  for (VTH_PB *b = ls != nullptr ? vth_pbFirst(ls) : nullptr; b != nullptr; b = b->next) std::printf(" [%s]", b->text);
  std::printf("\n");
  if (!g_png.empty() && ls != nullptr) {
    const char *name = g_shots++ == 0 ? "/mlh-error.png" : "/mlh-warning.png";
    if (g_shots == 1) pm_headlessWritePng(vth_glob()->primary->frame, (g_png + "/mlh-screen.png").c_str());
    if (pm_headlessWritePng(ls->frame, (g_png + name).c_str()) == 0) std::fprintf(stderr, "mlhdemo: %s not written (frame %lu)\n", name, static_cast<unsigned long>(ls->frame));
  }
  if (g_buttons.empty() || ls == nullptr) {
    // The script is used up: the enter key answers, so the demo never waits.
    std::printf("no button left: key 8/5\n");
    vth_keybuf(nullptr, 8, 5);
    return;
  }
  {
    const char c = g_buttons.front();
    g_buttons.erase(g_buttons.begin());
    vth_scpb(ls, c);
    vth_peek();
    // The soft-key events the button queued are answered as the key
    // reader answers them: the action ("k") puts its key into the key
    // buffer, which ends the acknowledgement.
    std::string q;
    for (int b; (b = vth_pmkb(0, nullptr, 0, 0)) >= 0;) q += static_cast<char>(b);
    for (size_t i = 0; i + 2 < q.size(); i += 3) {
      if (q[i] != 28 || q[i + 1] != 4) continue;
      char text[64] = {};
      int kt = 0, kv = 0;
      const int rc = skh_getkey(4, static_cast<unsigned char>(q[i + 2]), text, sizeof text, &kt, &kv);
      if (rc == 0) vth_keybuf(text, kt, kv);
      std::printf("press button %c: event 4/'%c' of %s gives key %d/%d\n", c, q[i + 2], skh_qsetn(skh_qansw()), kt,
                  kv);
    }
  }
}

// The help window's timer: once the window's key read waits (its soft
// keys are made by then), it is pictured and the first button's key
// answers it.
PM_MR helpTimer(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (hth_glob == nullptr || hth_glob->window == nullptr || vth_evme_readers() == 0) return 0;
  pm_stopTimer(vth_glob()->hab, hwnd, 1);
  skh_displ();
  vth_peek();
  std::printf("help buttons:");
  for (VTH_PB *b = vth_pbFirst(hth_glob->window); b != nullptr; b = b->next) std::printf(" [%s]", b->text);
  std::printf("\n");
  if (!g_png.empty()) pm_headlessWritePng(hth_glob->window->frame, (g_png + "/mlh-help.png").c_str());
  vth_evme_keyOp(8, 5);
  return 0;
}

// Lines of an account statement: date, text and amount, wider than the
// window.
int statementLine(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  for (int32_t r = first; r <= last; ++r) {
    char text[80];
    std::snprintf(text, sizeof text, "%02d.11.  Transfer %04d to account DE%06d         %6d.%02d EUR", r % 28 + 1,
                  4700 + r, 500105 + r * 37, (r * 733) % 5000, (r * 17) % 100);
    vth_geds(ls, 0, r, 0, text, static_cast<int32_t>(std::strlen(text)));
  }
  return 1;
}

void printBox(int n) {
  MLH_BOX *box = mlh_boxAt(n);
  int32_t col = 0, row = 0, width = 0, height = 0;
  mlh_boxPlace(box, &col, &row, &width, &height);
  std::printf("box %d at %d,%d size %dx%d:", n, col, row, width, height);
  for (int i = 0; i < mlh_lineCount(box); ++i) std::printf(" \"%s\"", mlh_line(box, i));
  std::printf("\n");
}

int run(const char *keyFile, const std::string &objects) {
  if (std::getenv("VEQ_DISPLAY") == nullptr) setenv("VEQ_DISPLAY", "headless", 1);
  setenv("VEQ_PATH", objects.c_str(), 1);
  setenv("VEQ_SYSPATH", objects.c_str(), 1);
  setenv("VEQ_PWIN", "S[640,400][0,0]{cb,sf,sm,me,mi,ma}", 1);
  unsetenv("VEQ_OPT");
  if (keyFile != nullptr) {
    std::ifstream in(keyFile);
    if (!in) {
      std::fprintf(stderr, "mlhdemo: cannot read %s\n", keyFile);
      return 1;
    }
    std::string verb, arg;
    while (in >> verb) {
      if (verb[0] == '#') {
        std::getline(in, arg);
        continue;
      }
      if (!(in >> arg)) break;
      if (verb == "button" && !arg.empty()) g_buttons.push_back(arg[0]);
    }
  }
  if (comOpenDll() == nullptr) return 1;
  int32_t *st = nullptr;
  KOZ_PB *pb = nullptr;
  if (fih_Open(&st) != 0 || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) {
    std::fprintf(stderr, "mlhdemo: the runtime does not start\n");
    return 1;
  }
  TLV_ADM *curr = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
  TLV_ADM *cust = tlv_openUsr("customizing", 0, 2048);
  const char *customs[][2] = {{"ht1", "Help"},
                              {"ht2", "There is no help for this field."},
                              {"slIRtx", "Insert"},
                              {"slGUtx", "Guidance"}};
  for (const auto &c : customs) tlv_witem(cust, TLV_TEXT, c[0], static_cast<int32_t>(std::strlen(c[1]) + 1), c[1]);
  hoi_cddr()->globalCurr = hoi_cddr()->curr = curr;
  hoi_cddr()->customizing = cust;
  if (vth_pmin() != 1 || hoi_func(0, 0, &pb) != 0 || hoi_func(2, 0, &pb) != 0) {
    std::fprintf(stderr, "mlhdemo: no window manager\n");
    return 1;
  }
  HOI_DD *dd = hoi_cddr()->cur;
  std::free(dd->dirPath);
  dd->dirPath = strdup("samples");  // the sample sets' object directory
  if (vth_glob()->primary == nullptr) vth_open(dd);
  pm_registerClass(vth_glob()->hab, "MlhDemoHelp", helpTimer, 0, 0);
  mlh_ackHook(onAck);

  // A warning through the message line's send request, then an error
  // stacked over it.
  const char *warning = "The balance of account 4711 will be negative after this transfer.";
  TLV_ADM *args = hoi_fpbd(pb)->level;
  tlv_wall(args, 0, nullptr);
  tlv_wnid(args, 0xC706, static_cast<int32_t>(std::strlen(warning) + 1), warning);
  std::printf("send warning: rc=%d\n", hoi_func((2 << 11) | 5, 0x10, &pb));
  // The error as the Basic message-box statement makes it: a box of its
  // own, placed a little lower, then drawn.
  mlh_displ(mlh_box(nullptr, "Error", 1, "Account 4711 is blocked.\nCall the branch office.", 0x08, 20, 11, 43, 9));
  std::printf("messages: %d\n", mlh_count());
  printBox(0);
  printBox(1);
  // Each receive request answers the newest message and removes it.
  for (const char *which : {"error", "warning"}) {
    const int rc = hoi_func((2 << 11) | 4, 0x2, &pb);
    std::printf("answer %s: rc=%d key=%d/%d left=%d\n", which, rc, pb->bytes[HOI_KEY_TYPE], pb->bytes[HOI_KEY_VAL],
                mlh_count());
  }
  mlh_ackHook(nullptr);

  // Status indicators, as the tool bar and programs read them.
  slh_switch(SLH_ON, SLH_INSERT);
  slh_switch(SLH_TOGGLE, SLH_GUID);
  slh_switch(SLH_TOGGLE, SLH_GUID);
  slh_switch(SLH_ON, 8);
  TLV_ADM *at = tlv_gbid("@", 0, 0);
  std::printf("items of @:");
  for (const char *item : {"_auto_t", "_insert_t", "_guid_t", "_basdeb_t", "_insert_x", "_guid_x"}) {
    char value[64] = {};
    tlv_rfid(at, item, sizeof value - 1, value);
    std::printf(" %s=\"%s\"", item, value);
  }
  std::printf("\n");

  // The runtime's question set: its three levels.
  std::printf("levels of VEQ_SK:");
  for (int level : {18, 25, 31}) {
    SKH_BAR *bar = nullptr;
    char label[64] = {};
    const int rc = skh_qins(level, "VEQ_SK", "samples", &bar);
    if (rc == 0 && bar != nullptr) skh_laab(bar, label, sizeof label);
    std::printf(" %d=\"%s\"", level, label);
    if (bar != nullptr) skh_qdel(bar);
  }
  std::printf("\n");

  // A help text with the "HTH_SK" buttons, answered by its first button
  // once it shows (a timer of the demo pictures it and queues the key).
  PM_HWND helper = pm_createWindow(PM_HWND_OBJECT, "MlhDemoHelp", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr,
                                   nullptr);
  if (helper == 0 || pm_startTimer(vth_glob()->hab, helper, 1, 1) == 0) vth_keybuf(nullptr, 8, 5);
  uint8_t type = 0, value = 0;
  const int hrc = hth_dmlin("Enter the account number of the payee, 4 to 10 digits.", &type, &value);
  std::printf("help: rc=%d key=%d/%d text=\"%s\"\n", hrc, type, value & 0x7F, hth_text());
  if (helper != 0) pm_destroyWindow(helper);

  // A tooltip at the pointer over the primary window: 200 characters show
  // their first 127.
  VTH_LS *prim = vth_glob()->primary;
  PM_POINT pointer{40, 60};
  pm_mapWindowPoints(prim->client, PM_HWND_DESKTOP, &pointer, 1);
  pm_setPointerPos(pointer.x, pointer.y);
  const std::string tip = "Right mouse button: the account's last transactions. " + std::string(147, '.');
  const int shown = vth_ttip_show(prim->client, tip.c_str());
  std::printf("tooltip: shown=%d visible=%d length=%zu\n", shown, pm_isWindowVisible(vth_ttip_window()),
              std::strlen(vth_ttip_text()));
  vth_ttip_hide();

  // A list window too small for its virtual screen: both scroll bars, then
  // scrolled through them.
  VTH_LS *list = vth_opls("Transactions", 40, 72, 0, 0, VTH_KIND_TEXT, statementLine, 0, 0, 0);
  vth_sbarAllow(list, 1);
  vth_opwi(list, 0, 0, 0, 3, 4, 10, 36);
  pm_sendMsg(list->client, WM_VSCROLL, VTH_SBAR_VERT, static_cast<PM_MP>(12u | 6u << 16));
  pm_sendMsg(list->client, WM_HSCROLL, VTH_SBAR_HORZ, static_cast<PM_MP>(8u | 6u << 16));
  vth_peek();
  std::printf("list window %dx%d of %dx%d: vertical bar %s at %d, horizontal bar %s at %d\n", list->visLines,
              list->visCols, list->virtLines, list->virtCols, list->vScroll != 0 ? "shown" : "none",
              static_cast<int>(pm_sendMsg(list->vScroll, SBM_QUERYPOS, 0, 0)), list->hScroll != 0 ? "shown" : "none",
              static_cast<int>(pm_sendMsg(list->hScroll, SBM_QUERYPOS, 0, 0)));
  if (!g_png.empty()) pm_headlessWritePng(list->frame, (g_png + "/mlh-list.png").c_str());
  vth_clls(list);

  hoi_func(1, 0, &pb);
  hoi_ddend();
  hoi_pbfree(&pb);
  tlv_close(curr);
  tlv_close(cust);
  comCloseDll();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "mlhdemo")) return 0;
  const char *keyFile = nullptr;
  std::string objects;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keys" && i + 1 < argc) {
      keyFile = argv[++i];
    } else if (a == "--png" && i + 1 < argc) {
      g_png = argv[++i];
    } else if (a == "--objects" && i + 1 < argc) {
      objects = argv[++i];
    } else {
      std::fprintf(stderr, "mlhdemo: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  return run(keyFile, objects.empty() ? stagedObjects() : objects);
}
