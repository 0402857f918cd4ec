// skhdemo: shows the soft keys of the sample set on the screen, how the
// soft-key handler reads action lists and how the tool bar lays its
// elements out.
//   skhdemo --run [--keys FILE] [--png DIR] [--objects DIR]
//     the sample set TELLER as a menu bar, push buttons, a drop-down list
//     and tool-bar labels; a key script; PNGs of the two windows.
//   skhdemo --actions LIST [--dir DIR] [--lists] [--toolbar-keys]
//     makes the bars of LIST and prints one line per bar: first or sub,
//     directory, set, level and display kind.
//   skhdemo --press KEYS
//     loads the built-in sample set "TELLER" (old format, converted) into an
//     answering bar and presses the soft keys KEYS ('A' + i primary, 'a' + i
//     secondary action of key i), printing each outcome.
//   skhdemo --toolbar
//     docks one element per edge (and a second at the top) to a 400x300
//     frame on the headless window manager and prints where each goes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_pb.h"
#include "veq/vth_pm.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"
#include "veq/usage.h"
#include "veq/vth_key.h"
#include "veq/vth_tbar.h"

namespace {

const char *const kUsage[] = {
    "usage: skhdemo --run [--keys FILE] [--png DIR] [--objects DIR]",
    "       skhdemo --actions LIST [--dir DIR] [--lists] [--toolbar-keys]",
    "       skhdemo --press KEYS",
    "       skhdemo --toolbar",
    "    --run opens the window handler (headless unless VEQ_DISPLAY says",
    "    otherwise), shows the sample set TELLER of the staged object directory",
    "    \"samples\" as a menu bar, push buttons, a drop-down list and tool-bar",
    "    labels, types the key script (lines \"menu K\", \"button C\", \"line N\",",
    "    \"key K\", \"switch\"), prints each outcome and writes skh-primary.png",
    "    and skh-list.png into DIR;",
    "    --actions makes the soft-key bars of an action list and prints each:",
    "    directory, set, level, display kind (--lists allows drop-down lists,",
    "    --toolbar-keys as when the tool bar shows the soft keys);",
    "    --press presses soft keys of the sample set TELLER (A+i primary,",
    "    a+i secondary action of key i) and prints each outcome;",
    "    --toolbar docks five windows around a frame headless and prints where",
    "    each goes",
    nullptr,
};

// The elements of an action list as the handler reads them: the first
// bar and its sub-bars, each with directory, set, level and display kind.
int actions(const char *list, const char *dir, int mode, int toolbarKeys) {
  std::vector<SKH_AELEM> elems(static_cast<size_t>(std::count(list, list + std::strlen(list), ',') + 1));
  elems.resize(static_cast<size_t>(
      skh_alist(list, dir, mode, toolbarKeys, elems.data(), static_cast<int>(elems.size()))));
  if (elems.empty()) {
    std::printf("no bar: no element of the list is good\n");
    return 0;
  }
  for (size_t i = 0; i < elems.size(); ++i)
    std::printf("%-5s dir=%-8s set=%-10s level=%d kind=%d\n", i == 0 ? "first" : "sub", elems[i].directory,
                elems[i].name, elems[i].level, elems[i].kind);
  return 0;
}

// The sample set "TELLER" as an old-format object (version 1): level 1
// with its eight labels and keys Pay (T "pay" / t "cash"), Transfer
// (k 8/5), More (s 2) and Cancel (secondary k 3/24); level 2 with Back
// (T "back").
std::vector<uint8_t> tellerSet() {
  auto item = [](uint16_t type, const std::vector<uint8_t> &value) {
    const size_t len = value.size() + 4;
    std::vector<uint8_t> out{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
                             static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    out.insert(out.end(), value.begin(), value.end());
    if ((len & 1) != 0) out.push_back(0);
    return out;
  };
  auto labels = [](std::initializer_list<const char *> names) {
    std::vector<uint8_t> out;
    for (const char *n : names) {
      out.insert(out.end(), {0, 0, 0});
      out.insert(out.end(), n, n + std::strlen(n) + 1);
    }
    return out;
  };
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<uint8_t> level1 = cat({
      item(0xC400, labels({"Pay", "Transfer", "More", "Cancel", "", "", "", ""})),
      item(0xC441, {40, 'p', 'a', 'y', 0}),   // 'A': T pay
      item(0xC461, {39, 'c', 'a', 's', 'h', 0}),  // 'a': t cash
      item(0xC442, {53, 8, 5}),               // 'B': k 8/5
      item(0xC443, {52, 2}),                  // 'C': s 2
      item(0xC464, {53, 3, 24}),              // 'd': k 3/24
  });
  const std::vector<uint8_t> level2 = cat({
      item(0xC400, labels({"Back", "", "", "", "", "", "", ""})),
      item(0xC441, {40, 'b', 'a', 'c', 'k', 0}),
  });
  return item(0xB462, cat({item(0xC400, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}), item(0xD401, level1),
                           item(0xD402, level2)}));
}

int press(const char *keys) {
  const std::vector<uint8_t> object = tellerSet();
  std::vector<uint8_t> set;
  if (skh_conv(object.data(), static_cast<int32_t>(object.size()), set) != 0) return 1;
  std::vector<SKH_KEY> defs;
  for (int level = 1; skh_skeys(set.data(), static_cast<int32_t>(set.size()), level, defs, nullptr) == 0; ++level)
    for (const SKH_KEY &k : defs) {
      const std::string a0 = k.action[0].empty() ? "-" : k.action[0] + " " + k.argument[0];
      const std::string a1 = k.action[1].empty() ? "-" : k.action[1] + " " + k.argument[1];
      std::printf("level %d key %d %-10s %s / %s\n", level, k.index, ("\"" + k.label + "\"").c_str(), a0.c_str(),
                  a1.c_str());
    }
  SKH_BAR *bar = nullptr;
  if (skh_qinsSet(1, "TELLER", "", std::move(set), &bar) != 0) return 1;
  for (const char *k = keys; *k != '\0'; ++k) {
    if (*k == ',' || *k == ' ') continue;
    skh_qset(0, nullptr, bar);
    char text[64] = "";
    int type = 0, value = 0;
    const int rc = skh_getkey(4, static_cast<unsigned char>(*k), text, sizeof text, &type, &value);
    int level = 0;
    skh_qline(0, bar, &level);
    std::printf("press %c: rc=%d text=\"%s\" key=%d/%d level=%d\n", *k, rc, text, type, value, level);
  }
  skh_qdel(bar);
  return 0;
}

int toolbar() {
  setenv("VEQ_DISPLAY", "headless", 0);
  PM_HAB hab = pm_initialize();
  if (hab == 0 || pm_createMsgQueue(hab, 0) == 0) {
    std::fprintf(stderr, "skhdemo: no window manager\n");
    return 1;
  }
  VTH_TBAR *tbar = vth_tbar_new();
  vth_tbar_setCurrent(tbar);
  PM_HWND frame = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "frame", 0, 100, 50, 400, 300, 0, PM_HWND_TOP, 0,
                                  nullptr, nullptr);
  struct {
    const char *name;
    int kind;
    int32_t cx, cy;
  } els[] = {{"top", VTH_TBAR_TOP, 400, 24},   {"left", VTH_TBAR_LEFT, 32, 120}, {"right", VTH_TBAR_RIGHT, 40, 80},
             {"bottom", VTH_TBAR_BOTTOM, 300, 20}, {"top2", VTH_TBAR_TOP, 200, 16}};
  PM_HWND ws[5];
  for (int i = 0; i < 5; ++i) {
    ws[i] = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, els[i].name, 0, 0, 0, els[i].cx, els[i].cy, 0, PM_HWND_TOP,
                            0, nullptr, nullptr);
    vth_tbar_attach(ws[i], 0, els[i].kind, 3, nullptr, nullptr, nullptr, 0, 0, nullptr);
  }
  vth_tbar_set(ws[0], VTH_TBAR_SOFTKEY, "skey");
  vth_tbar_move(tbar->first, frame, 0, 0, 0, 0);
  std::printf("frame  x=100 y=50 cx=400 cy=300 (origin bottom-left)\n");
  for (int i = 0; i < 5; ++i) {
    PM_SWP swp{};
    pm_queryWindowPos(ws[i], &swp);
    std::printf("%-6s x=%d y=%d cx=%d cy=%d\n", els[i].name, static_cast<int>(swp.x), static_cast<int>(swp.y),
                static_cast<int>(swp.cx), static_cast<int>(swp.cy));
  }
  std::printf("soft keys on the tool bar: %d, buffer \"%s\"\n", vth_tbar_issoftkey(), vth_tbar_getsoftkeyname());
  vth_tbar_delete(vth_tbar_setCurrent(nullptr));
  for (PM_HWND w : ws) pm_destroyWindow(w);
  pm_destroyWindow(frame);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
  return 0;
}

// ---- The sample set on the screen -------------------------------------------

// The staged object directory beside the tools: <build>/stage/objects.
std::string stagedObjects() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "objects";
  std::string dir(exe, static_cast<size_t>(n));
  dir.resize(dir.rfind('/'));
  return dir + "/../stage/objects";
}

std::string queued() {
  std::string bytes;
  for (int b; (b = vth_pmkb(0, nullptr, 0, 0)) >= 0;) bytes += static_cast<char>(b);
  return bytes;
}

// Answers each soft-key event in the keyboard queue and prints its outcome.
void answer(const char *what) {
  const std::string q = queued();
  bool any = false;
  for (size_t i = 0; i + 2 < q.size(); ++i) {
    if (q[i] != 28 || q[i + 1] != 4) continue;
    const int value = static_cast<unsigned char>(q[i + 2]);
    char text[128] = "";
    int type = 0, kv = 0;
    const int rc = skh_getkey(4, value, text, sizeof text, &type, &kv);
    std::printf("%s: event 4/'%c' rc=%d text=\"%s\" key=%d/%d\n", what, value, rc, text, type, kv);
    any = true;
    i += 2;
  }
  if (!any) std::printf("%s: no soft-key event\n", what);
}

void printMenu(VTH_MENU *node, int depth) {
  for (VTH_MENU *c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next) {
    char t[64] = {};
    pm_sendMsg(node->menu, MM_QUERYITEMTEXT, static_cast<PM_MP>(c->id | sizeof t << 16), reinterpret_cast<PM_MP>(t));
    std::printf("%*s%s%s value=%s%s\n", 2 * depth + 2, "", c->keyValue == 0 ? "----" : t,
                c->kind == VTH_MENU_SUB ? " >" : "",
                c->keyValue == 0 ? "-" : std::string(1, static_cast<char>(c->keyValue)).c_str(),
                c->disabled != 0 ? " (disabled)" : "");
    if (c->kind == VTH_MENU_SUB && depth < 2) printMenu(c, depth + 1);
  }
}

// The list window's contents: the label before the combo field. The window
// draws what a repaint asks for (after its push buttons or frame change it),
// so the label is written here rather than once.
int redisplayList(VTH_LS *ls, int32_t firstRow, int32_t lastRow, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  if (firstRow <= 1 && lastRow >= 1) vth_geds(ls, 1, 1, 1, "Account:", 8);
  return 0;
}

int scenario(const char *keyFile, const char *pngDir, std::string objects) {
  if (std::getenv("VEQ_DISPLAY") == nullptr) setenv("VEQ_DISPLAY", "headless", 1);
  if (objects.empty()) objects = stagedObjects();
  setenv("VEQ_PATH", objects.c_str(), 1);
  setenv("VEQ_SYSPATH", objects.c_str(), 1);
  setenv("VEQ_PWIN", "S[640,400][0,0]{cb,sf,sm,me,mi,ma}", 1);
  unsetenv("VEQ_OPT");
  if (comOpenDll() == nullptr) return 1;
  int32_t *st = nullptr;
  KOZ_PB *pb = nullptr;
  if (fih_Open(&st) != 0 || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) {
    std::fprintf(stderr, "skhdemo: the runtime does not start\n");
    return 1;
  }
  TLV_ADM *curr = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
  hoi_cddr()->globalCurr = hoi_cddr()->curr = curr;
  if (vth_pmin() != 1 || hoi_func(0, 0, &pb) != 0 || hoi_func(2, 0, &pb) != 0) {
    std::fprintf(stderr, "skhdemo: no window manager\n");
    return 1;
  }
  if (vth_glob()->primary == nullptr) vth_open(hoi_cddr()->cur);
  VTH_LS *prim = vth_glob()->primary;
  if (prim == nullptr) return 1;
  if (pm_windowFromId(prim->frame, FID_MENU) == 0) {
    // An action bar for the soft keys' menus; the frame lays it out anew.
    pm_createWindow(prim->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, prim->frame, PM_HWND_TOP,
                    FID_MENU, nullptr, nullptr);
    PM_SWP f{};
    pm_queryWindowPos(prim->frame, &f);
    pm_setWindowPos(prim->frame, PM_HWND_TOP, f.x, f.y, f.cx, f.cy - 1, SWP_SIZE);
    pm_setWindowPos(prim->frame, PM_HWND_TOP, f.x, f.y, f.cx, f.cy, SWP_SIZE);
  }
  // The tool bar: one element along the top that shows the soft keys.
  TLV_ADM *tbsk = tlv_openUsr("tbsk", 0, 1024);
  PM_HWND tool = pm_createWindow(prim->client, WC_STATIC, "", WS_VISIBLE | SS_TEXT, 0, 0, 640, 18, prim->client,
                                 PM_HWND_TOP, 77, nullptr, nullptr);
  vth_tbar_attach(tool, 0, VTH_TBAR_TOP, 3, nullptr, nullptr, nullptr, 0, 0, nullptr);
  vth_tbar_set(tool, VTH_TBAR_SOFTKEY, "tbsk");

  // TELLER through the handler's send operation, as a menu bar.
  std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::snprintf(reinterpret_cast<char *>(pb->bytes + HOI_SEC), HOI_SEC_SIZE, "TELLER");
  hoi_pbput16(pb, HOI_CUR_ROW, 1);
  hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
  TLV_ADM *args = hoi_fpbd(pb)->level;
  tlv_wall(args, 0, nullptr);
  tlv_wnid(args, 0xC704, 8, "samples");
  const int rc = hoi_func((7 << 11) | 5, 3, &pb);
  std::printf("send TELLER: rc=%d bar number %d\n", rc, hoi_pbu16(pb, HOI_SEC_SEQ_NO));
  if (rc != 0) return 1;
  SKH_BAR *menuBar = skh_qsrch(hoi_pbu16(pb, HOI_SEC_SEQ_NO));
  skh_qtype(menuBar, 1, nullptr, -1);
  // The old-format set TELLER2 (version 2), converted when it is read.
  SKH_BAR *old = nullptr;
  if (skh_qins(1, "TELLER2", "samples", &old) == 0) {
    const std::vector<uint8_t> *set = skh_qbytes(old);
    std::vector<SKH_KEY> defs;
    std::string label;
    for (int level = 1; set != nullptr &&
                        skh_skeys(set->data(), static_cast<int32_t>(set->size()), level, defs, &label) == 0;
         ++level)
      for (const SKH_KEY &k : defs)
        std::printf("TELLER2 level %d key %d %-10s %s / %s\n", level, k.index, ("\"" + k.label + "\"").c_str(),
                    k.action[0].empty() ? "-" : (k.action[0] + " " + k.argument[0]).c_str(),
                    k.action[1].empty() ? "-" : (k.action[1] + " " + k.argument[1]).c_str());
    skh_qdel(old);
  } else {
    std::printf("TELLER2: not read\n");
  }

  // A list window with TELLER's push buttons and its drop-down list, and
  // the second level on the tool bar.
  VTH_LS *ls = vth_opls("Accounts", 8, 72, 0, 0, VTH_KIND_TEXT, redisplayList, 0, 0, 0);
  vth_opwi(ls, 0, 0, 0, 3, 2, 8, 72);
  vth_geds(ls, 0, 1, 1, "Account:", 8);
  SKH_BAR *listBars = nullptr;
  skh_gact(ls, -1, 1, 0, "samples", "TELLER>pb,TELLER>dl,TELLER.2>sk", &listBars);
  skh_displ();
  std::printf("action bar:\n");
  for (VTH_MENU *n = prim->menus; n != nullptr; n = n->next) {
    char t[64] = {};
    pm_sendMsg(pm_windowFromId(prim->frame, FID_MENU), MM_QUERYITEMTEXT, static_cast<PM_MP>(n->id | sizeof t << 16),
               reinterpret_cast<PM_MP>(t));
    std::printf("  %s\n", t);
    skh_qaab(prim, n, static_cast<SKH_BAR *>(n->bar));
    vth_sumenu(prim, n, 0);
    printMenu(n, 1);
  }
  std::printf("push buttons:");
  for (VTH_PB *b = vth_pbFirst(ls); b != nullptr; b = b->next)
    std::printf(" [%s%s]", b->text, b->permDisabled != 0 ? " disabled" : "");
  std::printf("\ntool bar:");
  for (int k = 1; k <= 8; ++k) {
    char name[16], t[64] = {};
    std::snprintf(name, sizeof name, "key[%d]", k);
    if (tlv_rfid(tbsk, name, sizeof t - 1, t) > 0 && t[0] != '\0') std::printf(" %s=\"%s\"", name, t);
  }
  char sw[8] = {};
  tlv_rfid(tbsk, "swsk", sizeof sw - 1, sw);
  std::printf(" swsk=\"%s\"\n", sw);
  {
    // The tool-bar element shows its buffer's labels, along the client's top.
    std::string shown;
    for (int k = 1; k <= 8; ++k) {
      char name[16], t[64] = {};
      std::snprintf(name, sizeof name, "key[%d]", k);
      if (tlv_rfid(tbsk, name, sizeof t - 1, t) > 0 && t[0] != '\0') shown += std::string(shown.empty() ? "" : " | ") + t;
    }
    if (sw[0] != '\0') shown += std::string("   ") + sw;
    pm_setWindowText(tool, shown.c_str());
    PM_RECT rc{};
    pm_queryWindowRect(prim->client, &rc);
    pm_setWindowPos(tool, PM_HWND_TOP, 0, rc.yTop - 18, rc.xRight, 18, SWP_MOVE | SWP_SIZE);
  }
  // The combo field behind "Account:": its button drops the list down.
  vth_frame(ls, 0x1 | 0x10 | 0x100, 1, 10, 1, 16);
  vth_combo(ls, 1, &ls->comboRect);
  std::printf("drop-down list:");
  for (int32_t i = 0; ls->listBox != 0 && i < static_cast<int32_t>(pm_sendMsg(ls->listBox, LM_QUERYITEMCOUNT, 0, 0)); ++i) {
    char t[64] = {};
    pm_sendMsg(ls->listBox, LM_QUERYITEMTEXT, static_cast<PM_MP>(i | sizeof t << 16), reinterpret_cast<PM_MP>(t));
    std::printf(" \"%s\"=key %d", t, skh_xddl(i));
  }
  std::printf("\n");
  if (pngDir != nullptr) {
    const std::string d = pngDir;
    vth_peek();
    pm_headlessWritePng(prim->frame, (d + "/skh-primary.png").c_str());
    pm_headlessWritePng(ls->frame, (d + "/skh-list.png").c_str());
    if (ls->listBox != 0) pm_headlessWritePng(ls->listBox, (d + "/skh-dropdown.png").c_str());
  }
  // The key script: "menu K" chooses the TELLER menu item of value K,
  // "button C" presses the button of mnemonic C, "line N" chooses line N of
  // the drop-down list, "key K" sends soft key K, "switch" the switch key.
  if (keyFile != nullptr) {
    std::FILE *f = std::fopen(keyFile, "r");
    if (f == nullptr) {
      std::fprintf(stderr, "skhdemo: cannot read %s\n", keyFile);
      return 1;
    }
    char line[256];
    VTH_MENU *entry = static_cast<VTH_MENU *>(skh_qmnode(menuBar));
    while (std::fgets(line, sizeof line, f) != nullptr) {
      char verb[32] = {}, arg[64] = {};
      if (std::sscanf(line, "%31s %63s", verb, arg) < 1 || verb[0] == '#') continue;
      const std::string v = verb;
      const std::string what = v + " " + arg;
      if (v == "menu" && entry != nullptr) {
        skh_qset(1, entry, menuBar);
        for (VTH_MENU *c = entry->children; c != nullptr; c = c->next)
          if (c->keyValue == static_cast<unsigned char>(arg[0]))
            pm_sendMsg(prim->client, WM_MENUSELECT, static_cast<PM_MP>(c->id | 1u << 16), static_cast<PM_MP>(entry->menu));
      } else if (v == "button") {
        skh_qset(1, nullptr, static_cast<SKH_BAR *>(listBars));
        vth_scpb(ls, arg[0]);
        vth_peek();
      } else if (v == "line") {
        const int key = skh_xddl(std::atoi(arg));
        if (key >= 0) vth_evme_keyOp(4, 'a' + key);
      } else if (v == "key") {
        skh_qset(1, entry, menuBar);  // a key of the menu bar, on the level it has in use
        vth_evme_keyOp(4, static_cast<unsigned char>(arg[0]));
      } else if (v == "switch") {
        std::printf("%s: rc=%d\n", what.c_str(), skh_switch());
        continue;
      }
      answer(what.c_str());
    }
    std::fclose(f);
  }
  vth_delb(ls);
  skh_cld(0);
  vth_clls(ls);
  vth_tbar_detach(tool);
  tlv_close(tbsk);
  hoi_func(1, 0, &pb);
  hoi_ddend();
  hoi_pbfree(&pb);
  tlv_close(curr);
  comCloseDll();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "skhdemo")) return 0;
  const char *list = nullptr, *dir = "";
  int mode = 0, toolbarKeys = 0;
  bool tbar = false;
  const char *keys = nullptr, *keyFile = nullptr, *pngDir = nullptr;
  std::string objects;
  bool run = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--run") {
      run = true;
    } else if (a == "--keys" && i + 1 < argc) {
      keyFile = argv[++i];
      run = true;
    } else if (a == "--png" && i + 1 < argc) {
      pngDir = argv[++i];
      run = true;
    } else if (a == "--objects" && i + 1 < argc) {
      objects = argv[++i];
    } else if (a == "--actions" && i + 1 < argc) {
      list = argv[++i];
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--lists") {
      mode = 1;
    } else if (a == "--toolbar-keys") {
      toolbarKeys = 1;
    } else if (a == "--press" && i + 1 < argc) {
      keys = argv[++i];
    } else if (a == "--toolbar") {
      tbar = true;
    } else {
      return veq_usageFail(kUsage, 2);
    }
  }
  if (run) return scenario(keyFile, pngDir, objects);
  if (tbar) return toolbar();
  if (keys != nullptr) return press(keys);
  if (list == nullptr) return veq_usageFail(kUsage, 2);
  return actions(list, dir, mode, toolbarKeys);
}
