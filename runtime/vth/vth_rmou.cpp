// The right mouse button and popup menus at the pointer (veq/vth_rmou.h).
//
// The popup is a soft-key bar made from an action list, shown as a popup
// node of the primary window (popup state 3) in the popup frame; the
// primary window answers its menu messages: a chosen item queues its soft
// key, the end of the menu closes the node and sets the handler's
// popup-done flag, which ends the message loop of vth_popup_new.
#include "veq/vth_rmou.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"
#include "veq/hoi_dd.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_ttip.h"

namespace {

constexpr size_t kTypeDigits = 20;
constexpr int kBasicDebugger = 8;  // status indicator of the Basic debugger

SKH_BAR *g_popupBar = nullptr;

void push(int type, int value) {
  if (type == 0) return;
  const uint8_t record[3] = {28, static_cast<uint8_t>(type), static_cast<uint8_t>(value)};
  vth_pmkb(1, record, 3, 1);
  if (VTH_GLOB *g = vth_glob(); g != nullptr) g->eventPending = 1;
}

// The directory of the current dialogue's running model, else its start
// directory, else the runtime's object base.
std::string dialogueDir() {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  if (dd != nullptr && dd->modelDir != nullptr) return dd->modelDir;
  if (dd != nullptr && dd->dirPath != nullptr) return dd->dirPath;
  return root != nullptr && root->objBase != nullptr ? root->objBase : "";
}

}  // namespace

extern "C" {

bool vth_rmou_keyText(const char *text, uint8_t *type, uint8_t *value) {
  if (text == nullptr) return false;
  const char *slash = std::strchr(text, '/');
  const size_t typeLen = slash != nullptr ? static_cast<size_t>(slash - text) : std::strlen(text);
  if (typeLen == 0 || typeLen > kTypeDigits) return false;
  unsigned long t = 0;
  for (size_t i = 0; i < typeLen; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    t = t * 10 + static_cast<unsigned long>(text[i] - '0');
    if (t > 255) return false;
  }
  unsigned long v = 0;
  if (slash != nullptr) {
    size_t n = 0;
    for (const char *p = slash + 1; p[n] != '\0'; ++n) {
      if (p[n] < '0' || p[n] > '9' || n >= kTypeDigits) return false;
      v = v * 10 + static_cast<unsigned long>(p[n] - '0');
      if (v > 255) return false;
    }
  }
  if (type != nullptr) *type = static_cast<uint8_t>(t);
  if (value != nullptr) *value = static_cast<uint8_t>(v);
  return true;
}

int vth_popup_delete(void) {
  if (g_popupBar == nullptr) return 0;
  SKH_BAR *bar = g_popupBar;
  g_popupBar = nullptr;
  skh_qdel(bar);
  return 1;
}

SKH_BAR *vth_popup_bar(void) { return g_popupBar; }

int vth_popup_new(const char *directory, const char *actions) {
  VTH_GLOB *g = vth_glob();
  vth_popup_delete();
  if (g == nullptr || g->primary == nullptr || actions == nullptr) return 0;
  SKH_BAR *bar = nullptr;
  if (skh_gact(nullptr, -1, 0, 0, directory != nullptr ? directory : "", actions, &bar) != 0 || bar == nullptr)
    return 0;
  const PM_HWND focus = pm_queryFocus();  // gets the focus back when the popup ends
  g_popupBar = bar;
  VTH_LS *prim = g->primary;
  skh_qtype(bar, 32, prim, -1);
  PM_POINT at{};
  pm_queryPointerPos(&at);
  const int32_t cell = std::min<int32_t>(prim->cellCy > 0 ? prim->cellCy : 15, 15);
  const PM_RECT rect{at.x, at.y, at.x + cell, at.y};
  VTH_MENU *node = vth_crme(0, prim, bar, &rect);
  if (node == nullptr) return 1;
  prim->popupShown = 3;
  skh_qaab(prim, node, bar);
  vth_sumenu(prim, node, 0);
  vth_acme_desktop(0, prim, node, &rect);
  // The menu takes the keyboard and the mouse until an item is chosen or
  // it is left; its end sets the popup-done flag.
  if (g->popupFrame != 0) {
    const PM_HWND menuBar = pm_windowFromId(g->popupFrame, FID_MENU);
    if (menuBar != 0) pm_sendMsg(menuBar, MM_STARTMENUMODE, 1, 0);
  }
  g->popupDone = 0;
  pm_runLoop(g->hab, &g->popupDone);
  // A popup still open (the loop ended by a quit) closes now.
  if (g->popupNode == node) vth_closePopup(node);
  if (focus != 0 && pm_isWindow(0, focus) != 0) pm_setFocus(focus);
  vth_peek();
  return 1;
}

int vth_rmou_action(void) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *dial = root != nullptr ? root->dial : nullptr;
  if (dial == nullptr) return 0;
  const char *r = com_gfid("%curr.RIGHTMOUSEACTION", dial, dial, dial);
  if (r == nullptr || r[0] == '\0' || r[0] == '%') return 0;
  const std::string text = r;  // kept: the buffers may change during the action
  const char letter = text[0];
  const std::string rest = text.substr(1);
  int t = 0, v = 0;
  switch (letter) {
    case 'U':
    case 'u':
      vth_popup_new(dialogueDir().c_str(), rest.c_str());
      vth_popup_delete();
      return 1;
    case 'M':
    case 'm':
      skh_model(letter, rest.c_str(), &t, &v);
      push(t, v);
      return 1;
    case 'P':
    case 'p':
      skh_model_parallel(letter, rest.c_str(), &t, &v);
      push(t, v);
      return 1;
    case 'g': {
      const int debug = slh_switch(4, kBasicDebugger) == 1 ? 1 : 0;
      com_gsub(dialogueDir().c_str(), rest.c_str(), dial, dial, dial, &t, &v, debug,
               const_cast<char *>("Right Mouse"));
      push(t, v);
      return 1;
    }
    case 'k': {
      uint8_t kt = 0, kv = 0;
      if (!vth_rmou_keyText(rest.c_str(), &kt, &kv)) return 0;
      push(kt, kv);
      return 1;
    }
    case 't': {
      VTH_GLOB *g = vth_glob();
      if (g == nullptr || g->primary == nullptr) return 0;
      return vth_ttip_show(g->primary->client, rest.c_str()) != 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

}  // extern "C"
