// Opening and closing the window handler (veq/vth_open.h, veq/vth.h).
//
// Not yet here, because their own components come later: the special
// pointer, the tooltip window and the DDE conversations. The graph
// debuggers' session is made with the primary window and kept in the root
// record.
#include "veq/vth_open.h"
#include "veq/vth_ttip.h"
#include "veq/vth_tbar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bas.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/dec.h"
#include "veq/ddc_dde.h"
#include "veq/dds.h"
#include "veq/evt.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/osd.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"
#include "veq/vth_twin.h"
#include "vth_keys.h"

extern "C" const uint8_t vth_presetKeys[53] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 42, 50, 51, 52, 53, 54, 55, 56, 93, 94};

namespace {

constexpr uint16_t kPresetItem = 0xC403;
constexpr uint16_t kNameType = 0xCF00;
constexpr size_t kPwinMax = 511;
constexpr int kBars = 5;  // [0] the debugger's bar, [1..4] the pop-up bars
constexpr intptr_t kDecMessageBase = 4196;  // handed to the debugger session, kept there

OSD_SIGNAL *g_signals = nullptr;
SKH_BAR *g_bars[kBars] = {};

void writeCurr(const char *name, const char *text) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  tlv_witem(root->curr, kNameType, name, static_cast<int32_t>(std::strlen(text) + 1), text);
}

void presetFunctionKeys() {
  vth_ufkt(1, kPresetItem, static_cast<int32_t>(sizeof vth_presetKeys), vth_presetKeys);
  vth_ufkt(1, 0xC411, 0, nullptr);
  vth_ufkt(1, 0xC412, 0, nullptr);
  for (uint16_t t = 0xC41F; t >= 0xC417; --t) vth_ufkt(1, t, 0, nullptr);
}

// A number of a VEQ_PWIN field; 0 when the text is none.
int32_t fieldNumber(const std::string &s) {
  const char *p = s.c_str();
  while (*p == ' ') ++p;
  char *end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p) return 0;
  if (v > 1000000) return 1000000;
  if (v < -1000000) return -1000000;
  return static_cast<int32_t>(v);
}

void splitPair(const std::string &field, int32_t *first, int32_t *second) {
  const size_t comma = field.find(',');
  *first = fieldNumber(field.substr(0, comma));
  *second = comma == std::string::npos ? 0 : fieldNumber(field.substr(comma + 1));
}

// The frame options of a VEQ_PWIN text "S{...}": the text between the
// braces; false when it has none.
bool frameOptions(const std::string &t, std::string *opts) {
  if (t.empty() || t[0] != 'S') return false;
  const size_t open = t.find('{'), close = open == std::string::npos ? open : t.find('}', open);
  if (close == std::string::npos) return false;
  *opts = t.substr(open + 1, close - open - 1);
  return true;
}

// The frame's place, shown or hidden, minimised or maximised as asked.
void placeFrame(VTH_LS *ls, const VTH_PWIN &w, bool hidden) {
  uint32_t fl = SWP_MOVE | SWP_SIZE | SWP_ZORDER;
  fl |= hidden ? SWP_HIDE : SWP_SHOW | SWP_ACTIVATE;
  pm_setWindowPos(ls->frame, PM_HWND_TOP, w.x, w.y, w.cx, w.cy, fl);
  if (w.minimise != 0)
    pm_sendMsg(ls->frame, WM_SYSCOMMAND, static_cast<PM_MP>(SC_MINIMIZE), 0);
  else if (w.maximise != 0)
    pm_sendMsg(ls->frame, WM_SYSCOMMAND, static_cast<PM_MP>(SC_MAXIMIZE), 0);
  if (hidden) pm_showWindow(ls->frame, 0);
}

void deleteBar(int n) {
  if (g_bars[n] != nullptr) skh_qdel(g_bars[n]);
  g_bars[n] = nullptr;
}

// Pop-up bars 2, 3, 4, the debugger's bar and pop-up bar 1 of the set,
// from the action lists "SET.n>pm"; bar 1 keeps its place as the action
// bar's last entry and the bars are shown.
void makeBars(const char *set, const char *dir, bool debug) {
  if (set == nullptr || set[0] == '\0') return;
  const std::string name = set;
  VTH_GLOB *g = vth_glob();
  for (int n = 2; n <= 4; ++n)
    skh_gact(nullptr, -1, 0, 0, dir, (name + "." + std::to_string(n) + ">pm").c_str(), &g_bars[n]);
  if (debug) skh_gact(g->primary, -1, 0, 0, dir, "VEQDEB.1>pm", &g_bars[0]);
  skh_gact(g->primary, -1, 0, 0, dir, (name + ".1>pm").c_str(), &g_bars[1]);
  if (g_bars[1] != nullptr) {
    if (g->primary != nullptr) g->current = g->primary;
    skh_qtype(g_bars[1], 0x8000, g->primary, -1);
    skh_displ();
  }
}

// The start and end subroutines: "init" and "kill" of the Basic object
// "stdsub" of the runtime's object directory.
void stdsub(const char *routine) {
  HOI_ROOT *root = hoi_cddr();
  std::string dir = root != nullptr && root->objBase != nullptr ? root->objBase : "";
  const size_t dot = dir.find('.');
  if (dot != std::string::npos) dir.resize(dot);
  const std::string ref = dir + ".stdsub." + routine;
  skh_gosub(ref.c_str(), 0, nullptr, nullptr, nullptr);
}

void signalToDialogue(int32_t signo) { hoi_signal(static_cast<int>(signo)); }

}  // namespace

extern "C" {

void vth_pwin(const char *text, int32_t screenCx, int32_t screenCy, int32_t iconCy, VTH_PWIN *out) {
  *out = VTH_PWIN{0, 0, screenCx, screenCy, 0, 0, 0, 0};
  if (text == nullptr) return;
  const std::string t(text, strnlen(text, kPwinMax));
  int32_t x = 0, top = 0, cx = screenCx, cy = screenCy;
  if (std::string opts; frameOptions(t, &opts)) {
    out->hidden = opts.find("in") != std::string::npos ? 1 : 0;
    out->menusOff = opts.find("me") == std::string::npos ? 1 : 0;
    out->maximise = opts.find("mx") != std::string::npos ? 1 : 0;
    out->minimise = opts.find("mn") != std::string::npos ? 1 : 0;
  }
  // The bracket pair: the first of '[', '{' and '(' in the text.
  char lb = '[', rb = ']';
  const size_t first = t.find_first_of("[{(");
  if (first != std::string::npos && t[first] != '[') {
    lb = t[first];
    rb = lb == '{' ? '}' : ')';
  }
  std::string fields[4];
  int n = 0;
  for (char c : t) {
    if (c == lb) {
      if (n < 3) {
        ++n;
        continue;
      }
    } else if (c == rb) {
      continue;
    }
    fields[n] += c;
  }
  int32_t a = 0, b = 0, second = 0;
  splitPair(fields[1], &a, &b);
  int32_t px = 0;
  splitPair(fields[2], &px, &second);
  const char letter = fields[0].empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(fields[0][0])));
  const int32_t pt = -second;
  switch (letter) {
    case 'E':
      cx += a, cy += b, x = px, top = pt;
      break;
    case 'I': {
      // The window manager answers version 2.45: icons sit in two rows.
      const int32_t iconRow = 2 * iconCy + 2;
      cx = screenCx + a, cy = screenCy + b - iconRow, x = px, top = pt;
      break;
    }
    case 'M':
      out->maximise = 1;
      out->minimise = 0;
      [[fallthrough]];
    case 'A':
    case 'S':
      if (a > 0 && b > 0) x = px, top = pt, cx = a, cy = b;
      break;
    default:
      break;
  }
  out->x = x;
  out->cx = cx;
  out->cy = cy;
  out->y = screenCy - top - cy;
}

uint32_t vth_pwinFrameFlags(const char *text, uint32_t flags) {
  std::string opts;
  if (text == nullptr || !frameOptions(std::string(text, strnlen(text, kPwinMax)), &opts)) return flags;
  uint32_t out = flags & (FCF_ICON | FCF_NOBYTEALIGN);
  const struct {
    const char *word;
    uint32_t flag;
  } words[] = {{"cb", FCF_TITLEBAR},  {"sf", FCF_SIZEBORDER}, {"sm", FCF_SYSMENU}, {"me", FCF_MENU},
               {"ma", FCF_MAXBUTTON}, {"mi", FCF_MINBUTTON},  {"lf", FCF_BORDER},  {"df", FCF_DLGBORDER}};
  for (const auto &w : words)
    if (opts.find(w.word) != std::string::npos) out |= w.flag;
  return out;
}

SKH_BAR *vth_popupBar(int n) { return n >= 0 && n < kBars ? g_bars[n] : nullptr; }

int vth_open(HOI_DD *) {
  // A runtime main that started no window system (the external and DLL
  // mains) has nothing to open here.
  if (vth_pmup() == 0) return 0;
  if (vth_inal_glob() != 0) return 28;
  VTH_GLOB *g = vth_glob();
  if (g->primary != nullptr) return 0;
  HOI_ROOT *root = hoi_cddr();
  const bool terminal = root == nullptr || root->noTerminal == 0;
  bool hidden = com_fwopt("h") != 0;
  presetFunctionKeys();
  if (VTH_KEYS &keys = vth_keys(); keys.tablesLoaded == 0) {
    // On the first open of the handler only: VEQ_CTAB, else the standard
    // tables.
    vth_ctget(nullptr, nullptr);
    keys.tablesLoaded = 1;
  }
  const bool debug = terminal && com_fwopt("d") != 0 && com_fwopt("n") == 0;
  if (debug) {
    if (com_fwopt("b") != 0) slh_switch(1, 8);
    if (com_fwopt("M") != 0 || com_fwopt("m") != 0) slh_switch(1, 9);
  }
  if (com_fwopt("T") != 0) g->optT = 1;
  if (debug && root != nullptr && root->dial != nullptr) {
    const char *names[3] = {"_deb1", "_deb2", "_deb3"}, *keys[3] = {"vt3", "vt4", "vt5"};
    for (int i = 0; i < 3; ++i) {
      const char *label = hoi_custom(keys[i]);
      tlv_witem(root->dial, kNameType, names[i], static_cast<int32_t>(std::strlen(label) + 1), label);
    }
  }
  // Hooks are stored untyped and called with their own types.
  bas_proc(4, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(vth_keybuf)));
  bas_proc(7, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(vth_twin)));

  if (vth_tbar_current() == nullptr) vth_tbar_setCurrent(vth_tbar_new());
  VTH_LS *ls = vth_opls("", 100, 200, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (ls == nullptr) return 28;
  char text[48];
  std::snprintf(text, sizeof text, "+%lu", static_cast<unsigned long>(ls->client));
  writeCurr("!pw_hwnd", text);
  const int32_t screenCx = pm_querySysValue(SV_CXSCREEN), screenCy = pm_querySysValue(SV_CYSCREEN);
  std::snprintf(text, sizeof text, "%ld@%ld", static_cast<long>(screenCx), static_cast<long>(screenCy));
  writeCurr("!screensize", text);

  VTH_PWIN place{};
  vth_pwin(com_genv("VEQ_PWIN"), screenCx, screenCy, pm_querySysValue(SV_CYICON), &place);
  if (place.minimise != 0 && root != nullptr) root->background = 1;
  if (root != nullptr && root->background != 0 && place.maximise == 0) place.minimise = 1;
  hidden = hidden || place.hidden != 0;
  if (terminal) placeFrame(ls, place, hidden);

  vth_peek();
  pm_queryWindowRect(ls->client, &ls->clientRect);
  // The graph debuggers' windows are children of the primary client.
  if (root != nullptr && root->decSession == nullptr)
    root->decSession = dec_ses_new(comOpenDll(), pm_queryAnchorBlock(ls->client), ls->client, kDecMessageBase);
  vth_task(nullptr);
  g->initialIcon = static_cast<PM_HPTR>(pm_sendMsg(ls->frame, WM_QUERYICON, 0, 0));
  vth_accelRewrite(ls->frame);
  slh_switch(1, 14);
  slh_switch(1, 15);
  if (g_signals == nullptr) g_signals = osd_signal_register(signalToDialogue, ls->frame, VTH_WM_SIGNAL9);
  stdsub("init");
  vth_ttip_new();
  if (place.menusOff == 0 && root != nullptr)
    makeBars(root->menuSet != nullptr ? root->menuSet : "VEQ_PM", root->objBase, debug);
  return 0;
}

int vth_close(HOI_DD *) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->primary == nullptr) return 0;  // not open
  if (g_signals != nullptr) g_signals = osd_signal_unregister(g_signals);
  if (evt_kill() == 0) {
    HOI_ROOT *root = hoi_cddr();
    if (root != nullptr && root->veqevent != nullptr) tlv_witem(root->veqevent, kNameType, "event", 5, "kill");
    stdsub("kill");
  }
  vth_ufktClose();
  if (slh_switch(4, 8) == 1) slh_switch(2, 8);
  if (slh_switch(4, 9) == 1) slh_switch(2, 9);
  dds_exit();
  ddc_exit();
  vth_peek();
  deleteBar(1);
  deleteBar(0);
  for (int n = 4; n >= 2; --n) deleteBar(n);
  vth_twin_terminateThread();
  vth_tbar_delete(vth_tbar_setCurrent(nullptr));
  if (g != nullptr && g->popupNode != nullptr) vth_closePopup(g->popupNode);
  if (g != nullptr && g->popupFrame != 0) {
    vth_pume_DestroyMenuHab(g->popupFrame);
    g->popupFrame = 0;
  }
  vth_ttip_delete();
  if (HOI_ROOT *root = hoi_cddr(); root != nullptr && root->decSession != nullptr) {
    dec_ses_delete(static_cast<dec_ses_Adm *>(root->decSession));
    root->decSession = nullptr;
  }
  if (g != nullptr && g->primary != nullptr) vth_clls(g->primary);
  if (g != nullptr && g->accel != 0) {
    pm_destroyAccelTable(g->accel);
    g->accel = 0;
  }
  vth_taskRemove();
  bas_proc(7, nullptr);
  return 0;
}

}  // extern "C"
