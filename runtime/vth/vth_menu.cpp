// Menu nodes of the primary window's action bar: entries with submenus,
// their items and the placeholder that lets a submenu open before its items
// are built. Interface: veq/vth.h.
#include <cstring>
#include <new>
#include <string>

#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "vth_pctx.h"

namespace {

constexpr const char *kPlaceholder = "******";

PM_HWND actionBar(const VTH_LS *ls) { return ls != nullptr ? pm_windowFromId(ls->frame, FID_MENU) : 0; }

// The menu a node's item lives in: its parent's submenu, or the action bar.
PM_HWND ownerMenu(const VTH_MENU *node) {
  return node->parent != nullptr ? node->parent->menu : actionBar(node->ls);
}

void insertItem(PM_HWND menu, uint16_t style, uint16_t attr, uint16_t id, PM_HWND sub, const char *text) {
  PM_MENUITEM mi{static_cast<int16_t>(MIT_END), style, attr, id, sub, 0};
  pm_sendMsg(menu, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>(text));
}

VTH_MENU **childList(VTH_MENU *parent, VTH_LS *ls) { return parent != nullptr ? &parent->children : &ls->menus; }

void append(VTH_MENU **list, VTH_MENU *node) {
  while (*list != nullptr) list = &(*list)->next;
  *list = node;
}

void unlinkFrom(VTH_MENU **list, VTH_MENU *node) {
  for (; *list != nullptr; list = &(*list)->next) {
    if (*list == node) {
      *list = node->next;
      return;
    }
  }
}

// Adds the placeholder item to a submenu.
void addPlaceholder(VTH_MENU *sub) {
  auto *ph = new (std::nothrow) VTH_MENU{};
  if (ph == nullptr) return;
  ph->kind = VTH_MENU_ITEM;
  ph->keyValue = VTH_MENU_PLACEHOLDER;
  ph->ls = sub->ls;
  ph->parent = sub;
  ph->id = static_cast<uint16_t>(sub->nextPos++);
  insertItem(sub->menu, MIS_TEXT, 0, ph->id, 0, kPlaceholder);
  append(&sub->children, ph);
}

void destroyNode(VTH_MENU *node);

VTH_MENU *findMenu(VTH_MENU *list, PM_HWND menu) {
  for (VTH_MENU *n = list; menu != 0 && n != nullptr; n = n->next) {
    if (n->menu == menu) return n;
    if (VTH_MENU *found = findMenu(n->children, menu); found != nullptr) return found;
  }
  return nullptr;
}

// Removes and frees every child of a node.
void destroyChildren(VTH_MENU *node) {
  while (node->children != nullptr) {
    VTH_MENU *c = node->children;
    node->children = c->next;
    destroyNode(c);
  }
}

// Removes a node's item from its menu and frees it with everything below.
void destroyNode(VTH_MENU *node) {
  destroyChildren(node);
  const PM_HWND owner = ownerMenu(node);
  if (owner != 0) pm_sendMsg(owner, MM_DELETEITEM, static_cast<PM_MP>(node->id), 0);
  if (node->menu != 0) pm_destroyWindow(node->menu);
  delete node;
}

}  // namespace

// Closes a popup node: its bar goes back home, the popup frame hides, the
// menu and the node go, and the window's combo button is drawn released.
void vth_closePopup(VTH_MENU *node) {
  VTH_GLOB *g = vth_glob();
  destroyChildren(node);
  if (node->bar != nullptr) {
    auto *bar = static_cast<SKH_BAR *>(node->bar);
    skh_qline(1, bar, nullptr);
    if (skh_qmnode(bar) == node) skh_qsmid(bar, nullptr);
  }
  if (g != nullptr && g->popupFrame != 0) vth_pume_DeactivateMenu(g->popupFrame);
  else if (node->menu != 0) pm_destroyWindow(node->menu);
  VTH_LS *ls = node->ls;
  if (g != nullptr && g->primary != nullptr) pm_sendMsg(g->primary->client, WM_ACTIVATE, 1, 0);
  if (ls != nullptr) {
    if (ls->comboRect.xRight > ls->comboRect.xLeft) vth_combo(ls, 0, &ls->comboRect);
    if (ls->popupNode == node) ls->popupNode = nullptr;
    ls->popupShown = 0;
  }
  if (g != nullptr && g->popupNode == node) {
    g->popupNode = nullptr;
    g->popupDone = 1;  // a popup's message loop ends however it closed
  }
  delete node;
}

extern "C" {

VTH_MENU *vth_adme(int kind, PM_HWND, VTH_MENU *parent, const char *label, void *bar, uint16_t keyValue,
                   int check) {
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = g != nullptr ? g->primary : nullptr;
  if (ls == nullptr) return nullptr;
  // The action bar is needed for its own entries; items of submenus and
  // popups live in their menus (a popup has its own frame).
  const PM_HWND ab = actionBar(ls);
  if (ab == 0 && (parent == nullptr || kind == VTH_ADME_DISABLE || kind == VTH_ADME_ENABLE || kind == VTH_ADME_HELP))
    return nullptr;
  switch (kind) {
    case VTH_ADME_DISABLE:
    case VTH_ADME_ENABLE: {
      // The action-bar entry of the bar.
      VTH_MENU *n = ls->menus;
      while (n != nullptr && n->bar != bar) n = n->next;
      if (n == nullptr || bar == nullptr) return nullptr;
      n->disabled = kind == VTH_ADME_DISABLE ? 1 : 0;
      pm_sendMsg(ab, MM_SETITEMATTR, static_cast<PM_MP>(n->id | 1u << 16),
                 static_cast<PM_MP>(MIA_DISABLED | (n->disabled != 0 ? MIA_DISABLED : 0u) << 16));
      return n;
    }
    case VTH_ADME_TEXT: {
      if (parent == nullptr) return nullptr;
      std::string t = vth_pcText(label);
      parent->disabled = 0;
      if (!t.empty() && t[0] == '_') {
        parent->disabled = 1;
        t.erase(0, 1);
      }
      const PM_HWND owner = ownerMenu(parent);
      pm_sendMsg(owner, MM_SETITEMTEXT, static_cast<PM_MP>(parent->id), reinterpret_cast<PM_MP>(t.c_str()));
      pm_sendMsg(owner, MM_SETITEMATTR, static_cast<PM_MP>(parent->id | 1u << 16),
                 static_cast<PM_MP>(MIA_DISABLED | (parent->disabled != 0 ? MIA_DISABLED : 0u) << 16));
      parent->keyValue = keyValue;
      if (bar != nullptr) parent->bar = bar;
      return parent;
    }
    case VTH_ADME_HELP:
      insertItem(ab, static_cast<uint16_t>(MIS_TEXT | MIS_HELP), 0, 0, 0, vth_pcText(label).c_str());
      return nullptr;
    default:
      break;
  }
  if (kind != VTH_MENU_ITEM && kind != VTH_MENU_SUB) return nullptr;
  if ((kind == VTH_MENU_ITEM && parent == nullptr) || (parent != nullptr && parent->menu == 0)) return nullptr;
  std::string text = vth_pcText(label);
  bool disabled = parent != nullptr && parent->disabled != 0;
  if (!text.empty() && text[0] == '_') {
    disabled = true;
    text.erase(0, 1);
  }
  auto *node = new (std::nothrow) VTH_MENU{};
  if (node == nullptr) return nullptr;
  node->kind = static_cast<int16_t>(kind);
  node->keyValue = keyValue;
  node->ls = ls;
  node->bar = bar;
  node->parent = parent;
  node->nextPos = 1;
  node->disabled = disabled ? 1 : 0;
  const auto attr = static_cast<uint16_t>((disabled ? MIA_DISABLED : 0) | ((check & 1) != 0 ? MIA_CHECKED : 0));
  if (kind == VTH_MENU_ITEM) {
    node->id = static_cast<uint16_t>(parent->nextPos++);
    if (text.empty())
      insertItem(parent->menu, MIS_SEPARATOR, 0, node->id, 0, nullptr);
    else
      insertItem(parent->menu, MIS_TEXT, attr, node->id, 0, text.c_str());
  } else {
    node->menu = pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, ls->frame, PM_HWND_TOP, 0, nullptr,
                                 nullptr);
    if (node->menu == 0) {
      delete node;
      return nullptr;
    }
    if (parent != nullptr) {
      node->id = static_cast<uint16_t>(parent->nextPos++);
    } else {
      if (ls->abId < 2000 || ls->abId > 2999) ls->abId = 2000;
      node->id = static_cast<uint16_t>(ls->abId++);
      ++ls->abPos;
    }
    insertItem(ownerMenu(node), static_cast<uint16_t>(MIS_TEXT | MIS_SUBMENU), attr, node->id, node->menu,
               text.c_str());
    if (ls->popupShown == 0) addPlaceholder(node);
  }
  append(childList(parent, ls), node);
  return node;
}

int vth_rmme(int kind, VTH_MENU *node) {
  if (node == nullptr) return 1;
  VTH_MENU **list = &node->children;
  if (kind == VTH_MENU_PLACEHOLDER) {
    while (*list != nullptr) {
      VTH_MENU *c = *list;
      if (c->keyValue != VTH_MENU_PLACEHOLDER) {
        list = &c->next;
        continue;
      }
      *list = c->next;
      destroyNode(c);
    }
    node->nextPos = static_cast<int16_t>(node->children != nullptr ? node->children->id + 1 : 1);
  } else {
    if (node->menu != 0) pm_showWindow(node->menu, 0);
    destroyChildren(node);
    node->nextPos = 1;
  }
  if (kind == VTH_MENU_SUB && node->kind == VTH_MENU_SUB) {
    if (node->parent == nullptr && node->ls != nullptr) --node->ls->abPos;
    unlinkFrom(childList(node->parent, node->ls), node);
    skh_qrab(node);
    destroyNode(node);
  } else if (node->kind == VTH_MENU_POPUP) {
    vth_closePopup(node);
  }
  return 1;
}

int vth_rqme(void *bar) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || bar == nullptr) return 1;
  for (VTH_LS *ls = g->head.next; ls != nullptr && ls != &g->head; ls = ls->next) {
    for (VTH_MENU *n = ls->menus; n != nullptr;) {
      VTH_MENU *next = n->next;
      if (n->bar == bar) vth_rmme(VTH_MENU_SUB, n);
      n = next;
    }
  }
  return 1;
}

void *vth_qyme(VTH_MENU *node, int what) {
  if (node == nullptr) return nullptr;
  if (what == 0) return node->bar;
  if (what == 1) return node->parent;
  return nullptr;
}

int vth_sumenu(VTH_LS *ls, VTH_MENU *node, int depth) {
  if (node == nullptr || depth >= 7 || node->bar == nullptr) return 0;
  auto *bar = static_cast<SKH_BAR *>(node->bar);
  int level = node->level;
  skh_qline(1, bar, level > 0 ? &level : nullptr);
  skh_qset(1, nullptr, bar);
  for (VTH_MENU *c = node->children; c != nullptr; c = c->next) {
    if (c->kind != VTH_MENU_SUB) continue;
    char text[8];
    int kt = 0, kv = 0;
    // The child's key switches the level ("s"); its items come from there.
    if (skh_getkey(4, c->keyValue, text, sizeof text, &kt, &kv) != 0) continue;
    c->bar = bar;
    int now = 0;
    skh_qline(0, bar, &now);
    c->level = static_cast<int16_t>(now);
    skh_qset(1, nullptr, bar);
    skh_qaab(ls, c, bar);
    vth_sumenu(ls, c, depth + 1);
    skh_qline(1, bar, level > 0 ? &level : nullptr);
    skh_qset(1, nullptr, bar);
  }
  if (depth > 0) {
    skh_qline(1, bar, level > 0 ? &level : nullptr);
    skh_qset(1, nullptr, bar);
  }
  return 0;
}

VTH_MENU *vth_menuOfWindow(VTH_MENU *list, PM_HWND menu) {
  if (VTH_MENU *found = findMenu(list, menu); found != nullptr) return found;
  VTH_GLOB *g = vth_glob();
  return g != nullptr ? findMenu(g->popupNode, menu) : nullptr;
}

VTH_MENU *vth_seme(VTH_MENU *list, uint16_t id) {
  for (VTH_MENU *n = list; n != nullptr; n = n->next) {
    if (n->id == id) return n;
    if (VTH_MENU *found = vth_seme(n->children, id); found != nullptr) return found;
  }
  return nullptr;
}

}  // extern "C"
