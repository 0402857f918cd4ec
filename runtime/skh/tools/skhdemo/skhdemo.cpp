// skhdemo: shows how the soft-key handler reads action lists and how the
// tool bar lays its elements out.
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

#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"
#include "veq/usage.h"
#include "veq/vth_key.h"
#include "veq/vth_tbar.h"

namespace {

const char *const kUsage[] = {
    "usage: skhdemo --actions LIST [--dir DIR] [--lists] [--toolbar-keys]",
    "       skhdemo --press KEYS",
    "       skhdemo --toolbar",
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

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "skhdemo")) return 0;
  const char *list = nullptr, *dir = "";
  int mode = 0, toolbarKeys = 0;
  bool tbar = false;
  const char *keys = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--actions" && i + 1 < argc) {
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
  if (tbar) return toolbar();
  if (keys != nullptr) return press(keys);
  if (list == nullptr) return veq_usageFail(kUsage, 2);
  return actions(list, dir, mode, toolbarKeys);
}
