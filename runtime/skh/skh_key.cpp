// Soft-key events, shortcuts and the switch key (veq/skh.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"
#include "veq/slh.h"
#include "veq/stk_veq.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "skh_bar.h"

namespace {

constexpr int kNestMost = 20;  // levels a shortcut search follows through "s" keys


// The keys of a bar's level (0: the level in use): 0, or -1 when the bar
// has no set or the level is missing.
int levelKeys(SKH_BAR *bar, int level, std::vector<SKH_KEY> &keys) {
  if (skh_qbytes(bar) == nullptr) return -1;
  const std::vector<SKH_KEY> *k = nullptr;
  if (skh_qkeys(bar, level, &k, nullptr) != 0) return -1;
  keys = *k;
  return 0;
}

const SKH_KEY *keyAt(const std::vector<SKH_KEY> &keys, int index) {
  for (const SKH_KEY &k : keys)
    if (k.index == index) return &k;
  return nullptr;
}

void putText(char *text, int32_t room, const std::string &s) {
  if (text == nullptr || room <= 0) return;
  std::snprintf(text, static_cast<size_t>(room), "%s", s.c_str());
}

// Searches a bar's level for a key whose label ends with the key name,
// following "s" keys to their levels up to kNestMost deep: the level and
// key index found, or false.
bool findKey(SKH_BAR *bar, int level, const char *keyName, int depth, int &foundLevel, int &foundIndex) {
  if (depth > kNestMost) return false;
  std::vector<SKH_KEY> keys;
  if (levelKeys(bar, level, keys) != 0) return false;
  for (const SKH_KEY &k : keys) {
    if (k.label.empty() || k.label[0] == '_' || !k.hasArgument[1]) continue;
    if (!k.action[1].empty() && k.action[1][0] == 's') {
      const int sub = std::atoi(k.argument[1].c_str());
      if (sub > 0 && sub != level && findKey(bar, sub, keyName, depth + 1, foundLevel, foundIndex)) return true;
      continue;
    }
    if (skh_lmatch(k.label.c_str(), keyName) != 0) {
      foundLevel = level;
      foundIndex = k.index;
      return true;
    }
  }
  return false;
}

// The buffers a field reference of a key looks at: the section buffer
// "sect" (the dialogue buffer without it) and the dialogue buffer.
void refBuffers(TLV_ADM *&sect, TLV_ADM *&dial) {
  HOI_ROOT *root = hoi_cddr();
  dial = root != nullptr ? root->dial : nullptr;
  sect = tlv_gbid("sect", 0, 0);
  if (sect == nullptr) sect = dial;
}

// A key's action or argument: a text beginning with '%' is resolved as a
// field reference, against the section and dialogue buffers first, then
// against the runtime buffer "skey".
std::string gval(const std::string &t) {
  if (t.empty() || t[0] != '%') return t;
  TLV_ADM *sect = nullptr, *dial = nullptr;
  refBuffers(sect, dial);
  const char *v = com_gfid(t.c_str(), sect, sect, dial);
  if (v != nullptr && t != v) return v;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *skey = root != nullptr ? root->skey : nullptr;
  if (skey == nullptr) return t;
  v = com_gfid(t.c_str(), skey, skey, dial);
  return v != nullptr ? std::string(v) : t;
}

// The data of the field a reference names; empty when it names none.
std::string gdat(const std::string &reference) {
  TLV_ADM *sect = nullptr, *dial = nullptr;
  refBuffers(sect, dial);
  uint16_t type = 0;
  const char *v = com_gdata(1, reference.c_str(), sect, sect, dial, &type);
  if (v == nullptr) {
    HOI_ROOT *root = hoi_cddr();
    if (root != nullptr && root->skey != nullptr) v = com_gdata(1, reference.c_str(), root->skey, root->skey, dial, &type);
  }
  return v != nullptr ? std::string(v) : std::string();
}

// A toggling key's label "@%@buffer.name": item name + "_t" of the runtime
// buffer "@buffer" turns "+0" into "+1" and back (not for a name that
// begins with '_').
void toggle(const std::string &label) {
  if (label.rfind("@%@", 0) != 0) return;
  const size_t dot = label.find('.', 3);
  if (dot == std::string::npos) return;
  TLV_ADM *buffer = tlv_gbid(label.substr(2, dot - 2).c_str(), 0, 0);
  if (buffer == nullptr) return;
  std::string name = label.substr(dot + 1, 254);
  if (const size_t tab = name.find("\\t"); tab != std::string::npos) name.resize(tab);
  if (name.empty() || name[0] == '_') return;
  name += "_t";
  char now[32] = {};
  const bool has = tlv_rfid(buffer, name.c_str(), sizeof now, now) > 0;
  const char *next = skh_toggle(has ? now : nullptr);
  tlv_witem(buffer, TLV_NUMBER, name.c_str(), static_cast<int32_t>(std::strlen(next) + 1), next);
}

bool g_switched = false;  // the current bar is not on its home level

}  // namespace

int skh_qswitched(int set) {
  if (set >= 0) g_switched = set != 0;
  return g_switched ? 1 : 0;
}

extern "C" {

const char *skh_gval(const char *text) {
  thread_local std::string kept;
  kept = gval(text != nullptr ? text : "");
  return kept.c_str();
}

const char *skh_gdat(const char *text) {
  thread_local std::string kept;
  kept = gdat(gval(text != nullptr ? text : ""));
  return kept.c_str();
}

int skh_kexit(void) { return 1; }

int skh_getkey(int type, int value, char *text, int32_t room, int *keyType, int *keyValue) {
  if (type != 4) return -1;
  const bool secondary = value >= 'a';
  const int index = value - (secondary ? 'a' : 'A');
  putText(text, room, "");
  if (keyType != nullptr) *keyType = 0;
  if (keyValue != nullptr) *keyValue = 0;
  if (index < 0) return -1;
  SKH_BAR *bar = skh_qansw();
  if (bar == nullptr) return -1;
  // Keys past the tool bar's eight go to the tool bar's own handling.
  if (vth_tbar_issoftkey() != 0 && skh_qkind(bar) == SKH_KIND_TOOLBAR && (index >= 8 || skh_emptyKey(index) != 0))
    return -1;
  const std::vector<SKH_KEY> *keys = nullptr;
  if (skh_qbytes(bar) == nullptr || skh_qkeys(bar, 0, &keys, nullptr) != 0) return -1;
  const SKH_KEY *key = keyAt(*keys, index);
  const int w = secondary ? 1 : 0;
  if (key == nullptr || !key->hasAction[w] || !key->hasArgument[w] || key->action[w].empty()) return -1;
  // Copies: reading another level below replaces the bar's cached keys.
  const std::string arg = gval(key->argument[w]);
  const std::string act = gval(key->action[w]);
  const std::string label = key->label;
  key = nullptr;
  if (act.empty()) return -1;
  toggle(label);
  int kt = 0, kv = 0;
  const char action = act[0];
  switch (action) {
    case 'T':
    case 't':
      putText(text, room, arg);
      if (action == 't') kt = 3, kv = 'c';
      break;
    case 'F':
    case 'f':
      putText(text, room, gdat(arg));
      if (action == 'f') kt = 3, kv = 'c';
      break;
    case 'k':
      if (skh_kval(arg.c_str(), &kt, &kv) != 0) return -1;
      skh_qswitched(0);
      break;
    case 's': {
      const int level = std::atoi(arg.c_str());
      std::vector<SKH_KEY> target;
      if (level <= 0 || levelKeys(bar, level, target) != 0) return -1;
      int lv = level;
      skh_qline(1, bar, &lv);
      skh_qset(0, nullptr, nullptr);  // answering none until the bar is shown again
      skh_qswitched(1);
      if (bar->kind == SKH_KIND_TOOLBAR) bar->shown = false;  // its labels are written anew
      skh_displ();
      return 0;  // the level stays
    }
    case 'x': {
      const int n = std::atoi(arg.c_str());
      if (n != 0) slh_switch(3, n - 1);
      break;
    }
    case 'M':
    case 'm':
    case 'P':
    case 'p':
      if (skh_model(action, arg.c_str(), &kt, &kv) != 0) return -1;
      break;
    case 'g': {
      // An open popup menu goes first; the subroutine runs inside a frame
      // that names the set, its level and the key.
      if (VTH_GLOB *g = vth_glob(); g != nullptr && g->popupNode != nullptr) vth_closePopup(g->popupNode);
      char dir[SKH_DIRSIZE] = {}, name[SKH_NAMESIZE] = {};
      skh_qname(bar, dir, name, nullptr, nullptr);
      int level = 1;
      skh_qline(0, bar, &level);
      auto *stack = static_cast<STK_VEQ *>(comGetVeqStack());
      const bool framed =
          stack != nullptr && stk_veq_pushMenuSubr(stack, dir[0] != '\0' ? dir : nullptr, name, level, index) == 1;
      skh_gosub(arg.c_str(), 0, &kt, &kv, nullptr);
      if (framed) stk_veq_pop(stack);
      break;
    }
    default:
      return -1;
  }
  if (keyType != nullptr) *keyType = kt;
  if (keyValue != nullptr) *keyValue = kv;
  // Unless "T"/"t" on a tool-bar bar, the current bar goes back home.
  if (!((action == 'T' || action == 't') && skh_qkind(bar) == SKH_KIND_TOOLBAR)) {
    if (SKH_BAR *cur = skh_qcurb()) skh_qline(1, cur, nullptr);
  }
  return 0;
}

int skh_model(int letter, const char *text, int *keyType, int *keyValue) {
  if (keyType != nullptr) *keyType = letter >= 'A' && letter <= 'Z' ? 28 : 29;
  if (keyValue != nullptr) *keyValue = 0;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *skey = root != nullptr ? root->skey : nullptr;
  if (skey != nullptr) {
    tlv_witem(skey, TLV_TEXT, "FIL0", 2, "%");
    tlv_witem(skey, TLV_TEXT, "MOD0", 2, "%");
  }
  HOI_DD *cur = hoi_ddge_current();
  const char *modelDir = cur != nullptr ? (cur->modelDir != nullptr ? cur->modelDir : cur->dirPath) : nullptr;
  // A reference beginning with '%' names a field that holds it.
  std::string resolved = text != nullptr ? text : "";
  if (!resolved.empty() && resolved[0] == '%') {
    TLV_ADM *sect = nullptr, *dial = nullptr;
    refBuffers(sect, dial);
    const char *v = com_gfid(resolved.c_str(), sect, dial, dial);
    if (v != nullptr) resolved = v;
  }
  text = resolved.c_str();
  char reference[256], second[64], buffer[64];
  int rc = skh_mref(text, modelDir, reference, sizeof reference, second, sizeof second, buffer, sizeof buffer);
  if (rc == 0) {
    const bool parallel = letter == 'P' || letter == 'p';
    TLV_ADM *param = buffer[0] != '\0' ? tlv_gbid(buffer, 0, 0) : nullptr;
    HOI_MODQ *queue = parallel ? hoi_ddModQ_para() : hoi_ddModQ_cur();
    rc = hoi_ddModQ_softKey(queue, reference, 3, 0, second, param) == 1 ? 0 : 51;
  }
  if (rc != 0 && skey != nullptr) {
    tlv_ditem(skey, TLV_TEXT, "FIL0");
    tlv_ditem(skey, TLV_TEXT, "MOD0");
  }
  return rc;
}

int skh_model_parallel(int letter, const char *text, int *keyType, int *keyValue) {
  return skh_model(letter == 'M' ? 'P' : letter == 'm' ? 'p' : letter, text, keyType, keyValue);
}

int skh_scut(const char *keyName) {
  if (keyName == nullptr || keyName[0] == '\0') return 0;
  // Drop-down lists and menus first, then buttons, then menu bars.
  const int masks[] = {8 | 32, 4 | 16, 1 | 2};
  for (const int mask : masks)
    if (const int rc = skh_scutMask(keyName, mask, nullptr, -1); rc != 0) return rc;
  return 0;
}

int skh_switch(void) {
  skh_qswitched(0);
  SKH_BAR *cur = skh_qcurb();
  if (cur == nullptr) return 0;
  if (skh_qswitchable(cur, -1) == 0) return -1;
  int level = 0;
  skh_qline(0, cur, &level);
  if (level != skh_qlevel(cur)) {
    skh_qline(1, cur, nullptr);  // back to its home level
    skh_qset(0, nullptr, nullptr);
    return 0;
  }
  // On its home level: the previous bar to show, from the newest again
  // past the first.
  SKH_BAR *prev = skh_qcur(cur);
  SKH_BAR *next = prev != nullptr ? prev : skh_qcur(nullptr);
  // With the tool bar showing soft keys an answering bar hands on to the
  // next tool-bar bar, which is written anew.
  if (vth_tbar_issoftkey() != 0 && skh_qansw() != nullptr) {
    while (next != nullptr && skh_qkind(next) != SKH_KIND_TOOLBAR) next = skh_qcur(next);
    if (next != nullptr) next->shown = false;
  }
  skh_qactiv(next);
  skh_displ();
  return 0;
}


}  // extern "C"

int skh_flin(const char *keyName, int kindMask, SKH_BAR *bar, int level) {
  if (keyName == nullptr || keyName[0] == '\0' || (skh_qkind(bar) & kindMask) == 0) return 0;
  int foundLevel = 0, index = -1;
  if (!findKey(bar, level, keyName, 1, foundLevel, index)) return 0;
  skh_qline(1, bar, &foundLevel);
  const uint8_t event[3] = {28, 4, static_cast<uint8_t>('a' + index)};
  vth_pmkb(1, event, 3, 1);
  return 1;
}

int skh_scutMask(const char *keyName, int kindMask, void *window, int formNo) {
  if (keyName == nullptr || keyName[0] == '\0') return 0;
  VTH_GLOB *g = vth_glob();
  void *current = g != nullptr ? g->current : nullptr;
  for (int n = 0; SKH_BAR *bar = skh_qbarAt(n); ++n) {
    const int kind = skh_qkind(bar);
    if ((kind & kindMask) == 0 || skh_qisempty(bar) != 0 || skh_qcur_toShow(bar) == 0) continue;
    // Without a window or form only the current list window's bars count.
    if (window == nullptr && formNo < 0 && kind != SKH_KIND_MENU && bar->window != nullptr && bar->window != current)
      continue;
    if (window != nullptr && bar->window != window && !(formNo >= 0 && bar->formNo == formNo)) continue;
    if (kind == SKH_KIND_MENU) {
      // A menu bar dimmed for another dialogue, or whose action-bar text is
      // empty or disabled, is not searched.
      const std::string text = skh_laabs(bar);
      if (bar->dimForDial || text.empty() || text[0] == '_') continue;
    }
    int level = 0, index = -1;
    if (!findKey(bar, skh_qlevel(bar), keyName, 1, level, index)) continue;
    skh_qline(1, bar, &level);
    skh_qset(0, nullptr, bar);
    const uint8_t event[3] = {28, 4, static_cast<uint8_t>('a' + index)};
    vth_pmkb(1, event, 3, 1);
    return 1;
  }
  return 0;
}
