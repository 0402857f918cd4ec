// Soft-key push buttons along the bottom of a list window (veq/vth_pb.h),
// the rows they take (vth_sipb), their focus and their mnemonics.
#include "veq/vth_pb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "vth_pctx.h"
#include "veq/vth_key.h"
#include "veq/vth_sipb.h"

namespace {

constexpr int kShortcutIndicator = 15;  // status indicator: buttons show their shortcut

// Width of "confirm" in the primary window: buttons are at least that wide
// plus a quarter of it.
int32_t confirmWidth() {
  static int32_t width = 0;
  if (width == 0) width = vth_lbTextWidth(nullptr, "confirm");
  return width > 0 ? width : 56;
}

const VTH_LS *primaryOr(const VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  return g != nullptr && g->primary != nullptr ? g->primary : ls;
}

VTH_PB *last(VTH_LS *ls) {
  VTH_PB *b = ls->buttons;
  while (b != nullptr && b->next != nullptr) b = b->next;
  return b;
}

void setDefault(VTH_PB *b, int on) {
  if (b != nullptr && b->hwnd != 0) pm_sendMsg(b->hwnd, BM_SETDEFAULT, static_cast<PM_MP>(on), 0);
}

// The first button makes room below the window: its frame grows by the
// button rows when the window shows all its virtual rows.
void makeRoom(VTH_LS *ls, int32_t height) {
  const int32_t cell = ls->cellCy > 0 ? ls->cellCy : 16;
  ls->buttonRows = (height + 3) / cell + 1;
  const int kind = ls->kind & 0xFF;
  if ((kind == VTH_KIND_TEXT || kind == VTH_KIND_LISTBOX) && ls->frame != 0 && ls->visLines >= ls->virtLines) {
    PM_SWP swp{};
    pm_queryWindowPos(ls->frame, &swp);
    const int32_t add = ls->buttonRows * cell;
    int32_t y = swp.y - add;
    if (y < cell) y = swp.y;  // near the screen's bottom it only grows in size
    pm_setWindowPos(ls->frame, PM_HWND_TOP, swp.x, y, swp.cx, swp.cy + add, SWP_MOVE | SWP_SIZE);
  }
  if (ls->listBox != 0 && ls->popupShown == 0 && ls->client != 0) {
    PM_RECT rc{};
    pm_queryWindowRect(ls->client, &rc);
    const int32_t bottom = ls->buttonRows * cell;
    int32_t h = rc.yTop - rc.yBottom - bottom - ls->headerRows * cell;
    if (ls->lbLineH > 0) h -= h % ls->lbLineH;
    pm_setWindowPos(ls->listBox, PM_HWND_TOP, rc.xLeft, bottom, rc.xRight - rc.xLeft, std::max<int32_t>(h, 1),
                    SWP_MOVE | SWP_SIZE);
  }
  if (ls->client != 0) {
    const PM_RECT area{0, 0, ls->cx, ls->buttonRows * cell};
    pm_invalidateRect(ls->client, &area, 0);
  }
}

}  // namespace

extern "C" {

int vth_sipb(VTH_LS *ls) {
  if (ls == nullptr || ls->cellCy <= 0) return 0;
  if (skh_isFound(ls, ls->fkeyNo) == 0) return 0;
  const VTH_LS *p = primaryOr(ls);
  const int32_t d = p->cellCy - p->descender;
  return ((d / 2) + d + 2) / ls->cellCy + 1;
}

VTH_PB *vth_adpb(VTH_LS *ls, void *bar, const char *label, int keyKind, int keyValue) {
  if (ls == nullptr || ls->client == 0) return nullptr;
  std::string text = label != nullptr ? label : "";
  bool perm = false;
  if (!text.empty() && text[0] == '_') {
    perm = true;
    text.erase(0, 1);
  }
  std::string shortcut;
  if (const size_t tab = text.find('\t'); tab != std::string::npos) {
    shortcut = text.substr(tab + 1);
    text.resize(tab);
  }
  if (!shortcut.empty() && slh_switch(4, kShortcutIndicator) == 1) text = shortcut + "=" + text;
  auto *b = new (std::nothrow) VTH_PB{};
  if (b == nullptr) return nullptr;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '~') {
      b->mnemonic = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(text[i + 1])));
      break;
    }
  // The mnemonic is the key as typed; the text is drawn in the PC code page.
  text = vth_pcText(text.c_str());
  std::snprintf(b->text, sizeof b->text, "%s", text.c_str());
  const VTH_LS *p = primaryOr(ls);
  const int32_t pad = confirmWidth() / 4;
  const int32_t h = std::max<int32_t>(p->cellCy - p->descender - 1, 4);
  b->cx = std::max(vth_lbTextWidth(nullptr, text.c_str()) + pad, confirmWidth() + pad);
  b->cy = h + h / 2 - 1;
  VTH_PB *prev = last(ls);
  b->x = prev != nullptr ? prev->x + prev->cx + 2 : 2;
  b->y = 2;
  b->ls = ls;
  b->bar = bar;
  b->keyKind = static_cast<uint8_t>(keyKind);
  b->keyValue = static_cast<uint8_t>(keyValue);
  b->permDisabled = perm ? 1 : 0;
  if (prev == nullptr) makeRoom(ls, b->cy);
  if (ls->buttonCounter < 0 || ls->buttonCounter > 999) ls->buttonCounter = 0;
  b->id = static_cast<uint16_t>(1000 + ls->buttonCounter);
  ls->buttonCounter = ls->buttonCounter >= 999 ? 0 : ls->buttonCounter + 1;
  const uint32_t style = WS_VISIBLE | BS_PUSHBUTTON | (perm ? WS_DISABLED : 0u);
  b->hwnd = pm_createWindow(ls->client, WC_BUTTON, b->text, style, b->x, b->y, b->cx, b->cy, ls->client, PM_HWND_TOP,
                            b->id, nullptr, nullptr);
  if (b->hwnd == 0) {
    delete b;
    return nullptr;
  }
  if (prev != nullptr)
    prev->next = b;
  else
    ls->buttons = b;
  vth_peek();
  return b;
}

int vth_rmpb(VTH_LS *ls, VTH_PB *button) {
  if (ls == nullptr || button == nullptr) return 1;
  for (VTH_PB **p = &ls->buttons; *p != nullptr; p = &(*p)->next) {
    if (*p != button) continue;
    *p = button->next;
    break;
  }
  if (ls->curButton == button) ls->curButton = nullptr;
  // The focus comes back to this window only when it was on it: the buttons
  // of a message box that never had the focus must not take it from the
  // form (the box closes next, and the keys typed would reach no window).
  const PM_HWND focus = pm_queryFocus();
  const bool focusHere = focus != 0 && (focus == button->hwnd || focus == ls->client ||
                                        (ls->listBox != 0 && focus == ls->listBox));
  pm_destroyWindow(button->hwnd);
  delete button;
  if (ls->buttons == nullptr && ls->closing == 0) {
    if (ls->listBox == 0) ls->buttonRows = 0;
    ls->relayout = 1;
    if (ls->listBox != 0) {
      if (focusHere) pm_setFocus(ls->listBox);
      ls->inputState = ls->popupShown != 0 ? 5 : 6;
    } else if (ls->buttonRows == 0 && ls->client != 0) {
      pm_invalidateRect(ls->client, nullptr, 0);
      if (focusHere) pm_setFocus(ls->client);
    }
  }
  return 1;
}

int vth_clpb(int op, VTH_LS *ls, void *bar) {
  if (ls == nullptr) return 1;
  for (VTH_PB *b = ls->buttons; b != nullptr;) {
    VTH_PB *next = b->next;
    if (bar == nullptr || b->bar == bar) {
      if (op == 0)
        vth_rmpb(ls, b);
      else if (b->permDisabled == 0)
        pm_enableWindow(b->hwnd, op == 2 ? 1 : 0);
    }
    b = next;
  }
  return 1;
}

int vth_acpb(VTH_LS *ls) {
  if (ls == nullptr || ls->buttons == nullptr) return 1;
  VTH_GLOB *g = vth_glob();
  const PM_HWND focus = pm_queryFocus();
  const bool onWindow = focus == ls->client || (ls->listBox != 0 && focus == ls->listBox) ||
                        (g != nullptr && g->primary != nullptr && focus == g->primary->client);
  if (onWindow) {
    VTH_PB *first = ls->buttons;
    setDefault(first, 1);
    pm_setFocus(first->hwnd);
    ls->inputState = 2;
    ls->curButton = first;
    ls->buttonFocus = 1;
  } else if (ls->buttonFocus == 1) {
    VTH_PB *cur = ls->curButton;
    ls->curButton = nullptr;
    ls->buttonFocus = 0;
    if (cur != nullptr && focus == cur->hwnd) {
      setDefault(cur, 0);
      if (ls->listBox != 0) {
        pm_setFocus(ls->listBox);
        ls->inputState = 6;
      } else {
        pm_setFocus(ls->client);
      }
    }
  }
  return 1;
}

int vth_scpb(VTH_LS *ls, int character) {
  if (ls == nullptr || character == 0) return 0;
  const int want = std::toupper(character & 0xFF);
  VTH_PB *found = nullptr;
  for (VTH_PB *b = ls->buttons; b != nullptr && found == nullptr; b = b->next)
    if (b->mnemonic == want && pm_isWindowEnabled(b->hwnd) != 0) found = b;
  if (found == nullptr) return 0;
  if (ls->curButton != found) {
    setDefault(ls->curButton, 0);
    setDefault(found, 1);
    pm_setFocus(found->hwnd);
    ls->inputState = 2;
    ls->curButton = found;
  }
  setDefault(found, 0);
  pm_sendMsg(found->hwnd, BM_CLICK, 0, 0);
  return 1;
}

VTH_PB *vth_pbFirst(VTH_LS *ls) { return ls != nullptr ? ls->buttons : nullptr; }

int vth_pbCount(VTH_LS *ls) {
  int n = 0;
  for (VTH_PB *b = vth_pbFirst(ls); b != nullptr; b = b->next) ++n;
  return n;
}

}  // extern "C"
