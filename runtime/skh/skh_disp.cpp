// Soft-key display: bars shown as action-bar menus, push buttons, drop-down
// lists and menus and tool-bar labels; dimming and dialogue switching
// (veq/skh.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "skh_bar.h"
#include "veq/bind.h"
#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pb.h"
#include "veq/vth_sipb.h"
#include "veq/vth_tbar.h"

namespace {

constexpr int kLabelMost = 256;  // characters of a label as shown
constexpr uint16_t kTextItem = 0xCF00;

SKH_BAR *g_menuOwner = nullptr;  // the menu bar that stays the action bar's last entry
SKH_BAR *g_onToolbar = nullptr;  // the bar whose labels the tool bar shows
uint8_t g_emptyKey[8] = {};      // key i of the tool bar's bar has an empty label
std::vector<int16_t> g_lineKeys;  // key index per line of the drop-down list

// Option t: menu items of interrupted dialogues are removed, not dimmed.
int g_optT = -1;  // -1: as VEQ_OPT says
bool optT() { return g_optT >= 0 ? g_optT != 0 : com_fwopt("t") != 0; }

TLV_ADM *toolbarBuffer() {
  const char *name = vth_tbar_getsoftkeyname();
  return name != nullptr && name[0] != '\0' ? tlv_gbid(name, 0, 0) : nullptr;
}

// The keys of the level a bar has in use (0) or of another level.
bool keysOf(SKH_BAR *bar, int level, std::vector<SKH_KEY> &keys, std::string *label = nullptr) {
  const std::vector<SKH_KEY> *k = nullptr;
  const std::string *l = nullptr;
  if (skh_qkeys(bar, level, &k, &l) != 0) return false;
  keys = *k;
  if (label != nullptr) *label = *l;
  return true;
}

int dialNoOf(HOI_DD *dd) { return dd != nullptr ? dd->dialNo : 0; }
int groupNoOf(HOI_DD *dd) {
  HOI_DD *p = hoi_ddge_parallel(dd);
  return p != nullptr ? p->dialNo : 0;
}

// The window a bar of a kind other than 1 and 64 shows in: its own, or
// that of its form.
VTH_LS *windowOf(SKH_BAR *bar) {
  if (bar->formNo < 0) return static_cast<VTH_LS *>(bar->window);
  SSM_FD *fd = ssm_fdsrch(hoi_ddge_current(), bar->formNo);
  return fd != nullptr ? fd->lwin : static_cast<VTH_LS *>(bar->window);
}

std::string shownLabel(const std::string &label, int *check) {
  char text[kLabelMost + 1] = {};
  skh_glab(label.c_str(), text, sizeof text, check);
  std::string t = text;
  if (const size_t tab = t.find("\\t"); tab != std::string::npos) t.replace(tab, 2, "\t");
  return t;
}

// A bar's action-bar entry with the menu owner kept last.
void addEntry(SKH_BAR *bar) {
  bool ownerShown = false;
  if (g_menuOwner != nullptr && g_menuOwner != bar && skh_known(g_menuOwner)) {
    ownerShown = g_menuOwner->shown;
    if (g_menuOwner->menuNode != nullptr) vth_rqme(g_menuOwner);
    g_menuOwner->curLevel = g_menuOwner->level;
  }
  const std::string text = skh_laabs(bar);
  VTH_MENU *node = vth_adme(VTH_MENU_SUB, 0, nullptr, text.c_str(), bar, 0, 0);
  bar->menuNode = node;
  if (bar->keep) {
    g_menuOwner = bar;
  } else if (g_menuOwner != nullptr && g_menuOwner != bar && skh_known(g_menuOwner) && ownerShown) {
    // The owner's entry goes back behind the new one, with its shown flag.
    const std::string ownerText = skh_laabs(g_menuOwner);
    g_menuOwner->menuNode = vth_adme(VTH_MENU_SUB, 0, nullptr, ownerText.c_str(), g_menuOwner, 0, 0);
    g_menuOwner->shown = ownerShown;
  }
  bar->dimmed = false;
}

bool usableText(SKH_BAR *bar) {
  const std::string t = skh_laabs(bar);
  return !t.empty() && t[0] != '_';
}

// Dims a bar because another dialogue is active: its own dimmed flag is
// kept, the mark says why it looks dimmed.
void dimForDialogue(SKH_BAR *bar) {
  const bool was = bar->dimmed;
  skh_dimm(bar, 1);
  if (bar->shown) bar->dimmed = was;
  bar->dimForDial = true;
}

// Undims anew: the dimmed flag is set first so that the entry really is
// enabled again.
void undimAnew(SKH_BAR *bar) {
  bar->dimmed = true;
  skh_dimm(bar, 0);
}

}  // namespace

void skh_setOptT(int on) { g_optT = on; }
int skh_emptyKey(int index) { return index >= 0 && index < 8 ? g_emptyKey[index] : 1; }

void skh_qdown(SKH_BAR *bar) {
  if (bar == nullptr) return;
  const int kinds[2] = {bar->kind, bar->prevKind};
  for (const int k : kinds) {
    if (k == SKH_KIND_MENU || k == SKH_KIND_DDMENU) vth_rqme(bar);
    if (k == SKH_KIND_BUTTONS) {
      vth_clpb(0, static_cast<VTH_LS *>(bar->window), bar);
      if (bar->prevWindow != bar->window) vth_clpb(0, static_cast<VTH_LS *>(bar->prevWindow), bar);
    }
  }
  if (bar == g_onToolbar || vth_tbar_getsoftkeyqel() == bar) {
    skh_clskl(toolbarBuffer());
    vth_tbar_setsoftkeyqel(nullptr);
    g_onToolbar = nullptr;
  }
  // An open popup menu or drop-down list of the bar closes.
  if (VTH_GLOB *g = vth_glob(); g != nullptr && g->popupNode != nullptr && g->popupNode->bar == bar)
    vth_closePopup(g->popupNode);
  if (auto *ls = static_cast<VTH_LS *>(bar->window); ls != nullptr && ls->ddBar == bar) vth_delb(ls);
  if (g_menuOwner == bar) g_menuOwner = nullptr;
  bar->menuNode = nullptr;
  bar->shown = false;
}

std::string skh_laabs(SKH_BAR *bar) {
  std::vector<SKH_KEY> keys;
  std::string label;
  if (bar != nullptr && keysOf(bar, bar->level, keys, &label) && !label.empty()) {
    // A level label may name a field of "skey" or the dialogue's buffers.
    if (label[0] == '%') {
      HOI_ROOT *root = hoi_cddr();
      TLV_ADM *skey = root != nullptr ? root->skey : nullptr;
      TLV_ADM *dial = root != nullptr ? root->dial : nullptr;
      const char *v = skey != nullptr ? com_gfid(label.c_str(), skey, skey, dial) : nullptr;
      if (v != nullptr) return v;
    }
    return label;
  }
  if (bar == nullptr) return "";
  char name[SKH_NAMESIZE + 8];
  std::snprintf(name, sizeof name, "%s%d", bar->set.c_str(), bar->level);
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->skey != nullptr) {
    char text[kLabelMost + 1] = {};
    if (tlv_rfid(root->skey, name, sizeof text - 1, text) > 0) return text;
  }
  return name;
}

extern "C" {

int skh_laab(SKH_BAR *bar, char *text, int32_t room) {
  if (!skh_known(bar)) return 95;
  if (text != nullptr && room > 0) std::snprintf(text, static_cast<size_t>(room), "%s", skh_laabs(bar).c_str());
  return 0;
}

int skh_glab(const char *label, char *text, int32_t room, int *check) {
  if (check != nullptr) *check = 0;
  if (text == nullptr || room <= 0) return 0;
  std::string l = label != nullptr ? label : "";
  std::string out = l;
  if (!l.empty() && l[0] == '@') {
    if (const size_t blank = l.find(' '); blank != std::string::npos) l.resize(blank);
    out = l;
    if (l.rfind("@%@", 0) == 0) {
      // "@%@buffer.name": the text of name + "_x" of "@buffer" (else of
      // name), checked by bit 0 of name + "_t".
      const size_t dot = l.find('.', 3);
      TLV_ADM *buf = dot != std::string::npos ? tlv_gbid(l.substr(2, dot - 2).c_str(), 0, 0) : nullptr;
      if (buf != nullptr) {
        std::string name = l.substr(dot + 1);
        if (const size_t tab = name.find("\\t"); tab != std::string::npos) name.resize(tab);
        char v[kLabelMost + 1] = {};
        if (tlv_rfid(buf, (name + "_x").c_str(), sizeof v - 1, v) > 0 || tlv_rfid(buf, name.c_str(), sizeof v - 1, v) > 0)
          out = v;
        else
          out.clear();
        char t[32] = {};
        if (check != nullptr && tlv_rfid(buf, (name + "_t").c_str(), sizeof t - 1, t) > 0)
          *check = (std::atoi(t[0] == '+' ? t + 1 : t) & 1) != 0 ? 1 : 0;
      }
    } else if (l.rfind("@%", 0) == 0) {
      // "@%field": the field's value, empty when it names none.
      HOI_ROOT *root = hoi_cddr();
      TLV_ADM *dial = root != nullptr ? root->dial : nullptr;
      TLV_ADM *sect = tlv_gbid("sect", 0, 0);
      if (sect == nullptr) sect = dial;
      uint16_t type = 0;
      const char *v = com_gdata(1, l.c_str() + 1, sect, sect, dial, &type);
      out = v != nullptr ? std::string(v).substr(0, kLabelMost) : std::string();
    }
  }
  std::snprintf(text, static_cast<size_t>(room), "%s", out.c_str());
  return 0;
}

int skh_displ(void) {
  auto &list = skh_bars();
  SKH_BAR *cur = skh_curRef();
  SKH_BAR *onToolbar = nullptr;
  TLV_ADM *tbuf = nullptr;
  if (vth_tbar_issoftkey() != 0 && cur != nullptr && cur->kind == SKH_KIND_TOOLBAR) {
    onToolbar = skh_answRef();
    tbuf = toolbarBuffer();
  }
  std::vector<SKH_BAR *> order;
  for (auto &b : list) order.push_back(b.get());
  for (SKH_BAR *bar : order) {
    if (!skh_known(bar) || bar->empty || bar->shown || skh_qcur_toShow(bar) == 0) continue;
    VTH_LS *win = nullptr;
    if (bar->kind != SKH_KIND_MENU && bar->kind != SKH_KIND_TOOLBAR) {
      win = windowOf(bar);
      if (win == nullptr) continue;  // stays not shown until it has a window
    }
    switch (bar->kind) {
      case SKH_KIND_MENU: {
        addEntry(bar);
        HOI_DD *curDd = hoi_ddge_current();
        bar->shown = true;
        if (bar->dialNo != 0 && bar->mark == 0 && bar->dialNo != dialNoOf(curDd)) {
          const bool was = bar->dimmed;
          skh_dimm(bar, 1);
          if (bar->shown) bar->dimmed = was;  // its own dimmed flag is kept
          continue;  // shown as the dimming left it
        }
        break;
      }
      case SKH_KIND_TOOLBAR:
        if (!(onToolbar != nullptr && onToolbar == cur && bar->first != nullptr)) {
          if (tbuf == nullptr) tbuf = toolbarBuffer();
          skh_clskl(tbuf);
          skh_dispSk(tbuf, bar);
          vth_tbar_setsoftkeyqel(bar);
          g_onToolbar = onToolbar = bar;
        }
        break;
      case SKH_KIND_BUTTONS:
        // Marked shown before its buttons are made: making them dispatches
        // messages, and a timer or paint that shows the soft keys again
        // meanwhile would make the bar's buttons a second time.
        bar->shown = true;
        skh_qaab(win, bar->menuNode, bar);
        break;
      default:  // lists and drop-down menus are built when they drop down
        break;
    }
    bar->shown = true;
  }
  skh_swsk();
  return 0;
}

int skh_qaab(void *window, void *menuNode, SKH_BAR *bar) {
  if (!skh_known(bar) || bar->empty) return 0;
  auto *node = static_cast<VTH_MENU *>(menuNode);
  if (node != nullptr && bar->menuNode == node && node->children != nullptr &&
      node->children->keyValue != VTH_MENU_PLACEHOLDER)
    return 0;  // built already
  auto *ls = static_cast<VTH_LS *>(window);
  skh_curRef() = skh_answRef() = bar;
  if (bar->kind == SKH_KIND_DDLIST) {
    bar->curLevel = bar->level;
    vth_adlb(1, ls, nullptr, 0);
    std::fill(g_lineKeys.begin(), g_lineKeys.end(), -1);
    g_lineKeys.clear();
  }
  std::vector<SKH_KEY> keys;
  if (!keysOf(bar, 0, keys)) return 0;
  const bool menu = bar->kind == SKH_KIND_MENU || bar->kind == SKH_KIND_DDMENU || bar->kind == SKH_KIND_CMENU;
  bool firstKey = true;
  int lines = 0;
  for (const SKH_KEY &k : keys) {
    if (k.label.empty()) continue;
    int check = 0;
    std::string label = shownLabel(k.label, &check);
    if (label.empty() || label[0] == '@') continue;
    const int i = k.index;
    if (menu) {
      if (node == nullptr) continue;
      const int kind = !k.action[1].empty() && k.action[1][0] == 's' ? VTH_MENU_SUB : VTH_MENU_ITEM;
      if (!firstKey && !k.group.empty() && k.group[0] == 'g') vth_adme(VTH_MENU_ITEM, 0, node, "", bar, 0, 0);
      if (!k.hasArgument[0] || k.argument[0].empty()) {
        vth_adme(kind, 0, node, label.c_str(), bar, static_cast<uint16_t>('a' + i), check);
      } else {
        std::string first = label;
        if (!label.empty() && label[0] == '*') {
          first = label.substr(1);
          label[0] = '-';
        }
        vth_adme(kind, 0, node, first.c_str(), bar, static_cast<uint16_t>('a' + i), check);
        const int kind2 = !k.action[0].empty() && k.action[0][0] == 's' ? VTH_MENU_SUB : VTH_MENU_ITEM;
        vth_adme(kind2, 0, node, label.c_str(), bar, static_cast<uint16_t>('A' + i), 0);
      }
      bar->window = window;
    } else if (bar->kind == SKH_KIND_BUTTONS) {
      vth_adpb(ls, bar, label.c_str(), 4, 'a' + i);
      bar->window = window;
    } else if (bar->kind == SKH_KIND_DDLIST) {
      g_lineKeys.push_back(static_cast<int16_t>(i));
      vth_adlb(lines == 0 ? 0x103 : 3, ls, label.c_str(), 0);
      ++lines;
      bar->window = window;
    }
    firstKey = false;
  }
  if (bar->kind == SKH_KIND_BUTTONS && bar->window == nullptr) bar->window = window;
  if (menu && node != nullptr) {
    // A popup has no placeholder (and any removal on it closes it).
    if (node->kind != VTH_MENU_POPUP) vth_rmme(VTH_MENU_PLACEHOLDER, node);
    if (node->kind == VTH_MENU_SUB && node->parent == nullptr) bar->menuNode = node;
    node->level = static_cast<int16_t>(bar->curLevel);
  }
  return 0;
}

int skh_dimm(SKH_BAR *bar, int dim) {
  if (!skh_known(bar)) return 0;
  const int old = bar->dimmed ? 1 : 0;
  if (!bar->shown) return old;
  if (!(bar->mark == 0 || (bar->kind == SKH_KIND_MENU && bar->mark == 2))) return old;
  if (bar->dimmed == (dim != 0)) return old;
  auto *ls = static_cast<VTH_LS *>(bar->window);
  switch (bar->kind) {
    case SKH_KIND_MENU:
      if (dim != 0) {
        if (optT()) {
          vth_rqme(bar);
          bar->shown = false;
          bar->dimmed = false;
          return old;
        }
        vth_adme(2, 0, nullptr, nullptr, bar, 0, 0);
      } else if (!optT()) {
        vth_adme(3, 0, nullptr, nullptr, bar, 0, 0);
      }
      bar->dimmed = dim != 0;
      break;
    case SKH_KIND_BUTTONS:
      if (ls != nullptr) {
        vth_clpb(dim != 0 ? 1 : 2, ls, bar);
        bar->dimmed = dim != 0;
      }
      break;
    case SKH_KIND_DDLIST:
    case SKH_KIND_DDMENU:
      if (dim != 0 || !optT()) bar->shown = false;
      break;
    case SKH_KIND_TOOLBAR:
      if (dim != 0) {
        skh_clskl(toolbarBuffer());
        vth_tbar_setsoftkeyqel(nullptr);
        g_onToolbar = nullptr;
        bar->dimmed = true;
      } else {
        bar->shown = false;
        bar->dimmed = false;
      }
      break;
    default:
      break;
  }
  return old;
}

int skh_chgd(HOI_DD *newDd, HOI_DD *oldDd) {
  const int newNo = dialNoOf(newDd), oldNo = dialNoOf(oldDd);
  const int newGroup = groupNoOf(newDd), oldGroup = groupNoOf(oldDd);
  const bool groupChange = newGroup != 0 && oldGroup != 0 && newGroup != oldGroup;
  SKH_BAR *&cur = skh_curRef();
  if (cur == nullptr || (newDd != nullptr && cur->dialNo != 0 && cur->dialNo != newNo)) cur = skh_qcur(nullptr);
  if (cur != nullptr && cur->curLevel != cur->level) skh_qswitched(1);
  skh_answRef() = nullptr;
  std::vector<SKH_BAR *> order;
  for (auto &b : skh_bars()) order.push_back(b.get());
  for (SKH_BAR *bar : order) {
    if (!skh_known(bar) || bar->empty) continue;
    if (!bar->shown) {
      if (bar->kind == SKH_KIND_MENU && bar->groupNo != 0 && bar->groupNo == newGroup && bar->mark != 1) {
        addEntry(bar);
        bar->shown = true;
        if (bar->dialNo != newNo && usableText(bar)) {
          dimForDialogue(bar);
        }
      }
      continue;
    }
    if (oldDd != nullptr) {
      if (groupChange) {
        if (bar->kind == SKH_KIND_MENU && bar->mark != 1 && bar->groupNo != newGroup) {
          const int keepT = g_optT;
          const bool was = bar->dimmed;
          g_optT = 1;  // the entries of another group go
          skh_dimm(bar, 1);
          g_optT = keepT;
          bar->dimmed = was;
        }
      } else if (bar->mark == 0 && bar->dialNo != 0 && bar->dialNo == oldNo && usableText(bar)) {
        dimForDialogue(bar);
      }
    }
    if (newDd != nullptr && skh_known(bar) && bar->shown) {
      if (groupChange) {
        if (bar->kind == SKH_KIND_MENU && bar->groupNo == newGroup && bar->mark == 2 && !bar->dimmed) undimAnew(bar);
      } else if (bar->dialNo == newNo && bar->dimForDial) {
        undimAnew(bar);
        bar->dimForDial = false;
      }
    }
  }
  return 0;
}

int skh_dispSk(TLV_ADM *buffer, SKH_BAR *bar) {
  if (buffer == nullptr || !skh_known(bar)) return 0;
  skh_curRef() = skh_answRef() = bar;
  std::vector<SKH_KEY> keys;
  if (!keysOf(bar, 0, keys)) return 0;
  for (const SKH_KEY &k : keys) {
    const std::string label = shownLabel(k.label, nullptr);
    if (label.empty()) {
      if (k.index < 8) g_emptyKey[k.index] = 1;
      continue;
    }
    if (label[0] == '@') continue;
    char name[24];
    std::snprintf(name, sizeof name, "key[%d]", k.index + 1);
    tlv_witem(buffer, kTextItem, name, static_cast<int32_t>(label.size() + 1), label.c_str());
    if (k.index < 8) g_emptyKey[k.index] = 0;
  }
  return 0;
}

int skh_clskl(TLV_ADM *buffer) {
  if (buffer == nullptr) return 0;
  for (int n = 1; n <= 8; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "key[%d]", n);
    tlv_witem(buffer, kTextItem, name, 1, "");
  }
  tlv_witem(buffer, kTextItem, "swsk", 1, "");
  return 0;
}

int skh_swsk(void) {
  SKH_BAR *cur = skh_curRef();
  if (cur == nullptr || cur->kind != SKH_KIND_TOOLBAR) return 0;
  int count = 0;
  for (auto &b : skh_bars())
    if (b->kind == SKH_KIND_TOOLBAR && !b->empty) ++count;
  TLV_ADM *buf = toolbarBuffer();
  if ((cur->first != nullptr || skh_qswitched(-1) != 0 || count >= 2) && buf != nullptr && cur->switchable)
    tlv_witem(buf, kTextItem, "swsk", 3, "<>");
  return 0;
}

int skh_qddl(void *window, const void *rect) {
  auto *ls = static_cast<VTH_LS *>(window);
  const auto *r = static_cast<const PM_RECT *>(rect);
  std::vector<SKH_BAR *> order;
  for (auto &b : skh_bars()) order.push_back(b.get());
  for (SKH_BAR *bar : order) {
    if (bar->kind != SKH_KIND_DDLIST || bar->empty) continue;
    if (vth_crlb(6000, ls, bar, r) == -1) continue;
    skh_qaab(ls, nullptr, bar);
    vth_crlb(0, ls, bar, r);
    vth_adlb(2, ls, nullptr, 0);
    return 0;
  }
  for (SKH_BAR *bar : order) {
    if (bar->kind != SKH_KIND_DDMENU || bar->empty) continue;
    VTH_MENU *node = vth_crme(6000, ls, bar, r);
    if (node == nullptr) continue;
    skh_qaab(ls, node, bar);
    vth_sumenu(ls, node, 0);
    vth_acme(0, ls, node, r);
    return 0;
  }
  return 1;
}

int skh_xddl(int32_t line) {
  if (line < 0 || static_cast<size_t>(line) >= g_lineKeys.size()) return -1;
  return g_lineKeys[static_cast<size_t>(line)];
}

void *skh_qmnode(SKH_BAR *bar) { return skh_known(bar) ? bar->menuNode : nullptr; }

SKH_BAR *skh_qsmid(SKH_BAR *bar, void *menuNode) {
  if (skh_known(bar)) bar->menuNode = menuNode;
  return bar;
}

int skh_qrab(void *menuNode) {
  if (menuNode == nullptr) return 0;
  auto *bar = static_cast<SKH_BAR *>(static_cast<VTH_MENU *>(menuNode)->bar);
  if (skh_known(bar) && bar->menuNode == menuNode) {
    bar->menuNode = nullptr;
    bar->shown = false;
  }
  return 0;
}

int skh_qshown(SKH_BAR *bar) { return skh_known(bar) ? (bar->shown ? 1 : 0) : -1; }
int skh_qdimmed(SKH_BAR *bar) { return skh_known(bar) ? (bar->dimmed ? 1 : 0) : -1; }
void *skh_qwindow(SKH_BAR *bar) { return skh_known(bar) ? bar->window : nullptr; }

int skh_gcsk(char *directory, char *name, int *level, char *kindName) {
  SKH_BAR *cur = skh_curRef();
  if (cur == nullptr) return 3;
  const int rc = skh_qname(cur, directory, name, level, kindName);
  if (rc == 0 && level != nullptr && !cur->empty) *level = cur->curLevel;
  return rc;
}

int skh_ssk(const char *directory, const char *name, int level) {
  std::string dir = directory != nullptr ? directory : "";
  if (const size_t koz = dir.find(".koz"); koz != std::string::npos) dir.resize(koz);
  const std::string set = name != nullptr ? name : "";
  if (level == 0) level = 1;
  SKH_BAR *found = nullptr;
  std::vector<SKH_BAR *> order;
  for (auto &b : skh_bars()) order.push_back(b.get());
  for (SKH_BAR *bar : order) {
    if (bar->empty || skh_qcur_toShow(bar) == 0) continue;
    if (bar->shown && bar->kind == SKH_KIND_BUTTONS) {
      vth_clpb(0, static_cast<VTH_LS *>(bar->window), bar);
      bar->shown = false;
    }
    if (bar->directory != dir || bar->set != set || bar->level != level) continue;
    if (bar->curLevel != bar->level) {
      std::vector<SKH_KEY> keys;
      if (!keysOf(bar, bar->level, keys)) return 3;
      bar->curLevel = bar->level;
    }
    found = bar;
  }
  if (found != nullptr) {
    skh_curRef() = found;
    skh_answRef() = nullptr;
    if (found->shown && found->kind == SKH_KIND_MENU && found->menuNode != nullptr) {
      const std::string text = skh_laabs(found);
      if (text.empty()) {
        vth_rqme(found);
      } else {
        vth_adme(VTH_ADME_TEXT, 0, static_cast<VTH_MENU *>(found->menuNode), text.c_str(), found, 0, 0);
      }
    }
  }
  skh_displ();
  return 0;
}

int skh_fcut(const char *keyName, int kindMask) { return skh_isFoundImpl(keyName, kindMask, nullptr, -1); }

int skh_isFoundImpl(const char *keyName, int kindMask, void *window, int formNo) {
  if (keyName == nullptr) {
    for (auto &b : skh_bars()) {
      if ((b->kind & kindMask) == 0 || b->empty) continue;
      if ((window != nullptr && b->window == window) || (formNo >= 0 && b->formNo == formNo)) return 1;
    }
    return 0;
  }
  return skh_scutMask(keyName, kindMask, window, formNo);
}

int skh_isFound(void *window, int formNo) {
  for (auto &b : skh_bars()) {
    if (b->kind != SKH_KIND_BUTTONS || b->empty || skh_qcur_toShow(b.get()) == 0) continue;
    if ((window != nullptr && b->window == window) || (formNo >= 0 && b->formNo == formNo)) return 1;
  }
  return 0;
}

}  // extern "C"
