// The keyboard stream: WM_CHAR messages of handler windows become bytes of
// the keyboard queue (characters, raw keys 27 shift key-code), the
// type-ahead key buffer is read before the keyboard, and every wait for a
// key ends in vth_gckb's message loop. Interface: veq/vth_key.h.
//
// Key buffer: the handler state's keyBuf, linear, keyBufLimit bytes:
// characters as themselves, key events as key type (below 32) and key
// value. Filled by vth_keybuf (text and pairs), read by vth_kbr and
// vth_evkb; a buffer read to its fill end is empty again.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "veq/bas_ip.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/osd.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/tdb.h"
#include "veq/vth_bcr.h"
#include "veq/vth_evme.h"
#include "vth_keys.h"

namespace {

VTH_KEYS *g_keys = nullptr;

void put(const uint8_t *bytes, int32_t n, int32_t repeat) {
  vth_pmkb(1, bytes, n, repeat);
  if (VTH_GLOB *g = vth_glob(); g != nullptr) g->eventPending = 1;
}

void putRaw(uint8_t shift, uint8_t code, int32_t repeat) {
  const uint8_t raw[3] = {27, shift, code};
  put(raw, 3, repeat);
}

bool isModifierOrLock(int vk) {
  return vk == VK_SHIFT || vk == VK_CTRL || vk == VK_ALT || vk == VK_ALTGRAF || vk == VK_CAPSLOCK ||
         vk == VK_SCRLLOCK || vk == VK_NUMLOCK;
}

// The fields of one WM_CHAR message.
struct Key {
  uint32_t flags;
  int32_t repeat;
  int scan;
  int ch;
  int vk;
  bool up() const { return (flags & KC_KEYUP) != 0; }
  bool character() const { return (flags & KC_CHAR) != 0; }
  bool virtualKey() const { return (flags & KC_VIRTUALKEY) != 0; }
  bool modified() const { return (flags & (KC_SHIFT | KC_CTRL | KC_ALT)) != 0; }
  bool altOrCtrl() const { return (flags & (KC_CTRL | KC_ALT)) != 0; }
};

Key unpack(const PM_QMSG *msg) {
  const auto mp1 = static_cast<uint64_t>(msg->mp1);
  const auto mp2 = static_cast<uint64_t>(msg->mp2);
  Key k{};
  k.flags = static_cast<uint32_t>(mp1 & 0xFFFF);
  k.repeat = static_cast<int32_t>(mp1 >> 16 & 0xFF);
  if (k.repeat <= 0) k.repeat = 1;
  k.scan = static_cast<int>(mp1 >> 24 & 0xFF);
  k.ch = static_cast<int>(mp2 & 0xFFFF);
  k.vk = static_cast<int>(mp2 >> 16 & 0xFFFF);
  return k;
}

// The raw key of a numeric-pad key: the character with bit 7 set, the
// virtual key, or the scan code.
void putNumpad(const Key &k) {
  if (k.character())
    putRaw(static_cast<uint8_t>((k.flags | KC_VIRTUALKEY) & 0x3A), static_cast<uint8_t>(k.ch | 0x80),
           k.repeat);
  else if (k.virtualKey())
    putRaw(static_cast<uint8_t>(k.flags & 0x3A), static_cast<uint8_t>(k.vk), k.repeat);
  else
    putRaw(static_cast<uint8_t>((k.flags | KC_CHAR | KC_VIRTUALKEY) & 0x3B), static_cast<uint8_t>(k.scan),
           k.repeat);
}

int toUpper(int c) { return c >= 'a' && c <= '~' ? c & ~0x20 : c; }

int g_keyPresses = 0;  // WM_CHAR key presses given to vth_char

// Focus state 1 (the grid), or a window without one.
int gridChar(VTH_LS *ls, const Key &k, uint8_t *shift, uint8_t *alt, uint8_t *ctrl) {
  VTH_GLOB *g = vth_glob();
  if (k.up()) {
    if (k.vk == VK_SHIFT && shift != nullptr) *shift = 0;
    if (k.vk == VK_CTRL && ctrl != nullptr) *ctrl = 0;
    if (k.vk == VK_ALT && alt != nullptr) *alt = 0;
    if (ls != nullptr && ls == g->primary && vth_keys().reader == nullptr) return -1;
    return 0;
  }
  if (k.vk == VK_SHIFT && shift != nullptr) *shift = 0;
  if (k.vk == VK_CTRL && ctrl != nullptr) *ctrl = 0;
  const bool numpad = vth_numpad(k.scan) != 0;
  if (k.character() && !k.virtualKey() && !numpad && !k.altOrCtrl()) {
    // A card reader that blocks the keyboard leaves typing to the window.
    if (vth_bcblocks() != 0) return 0;
    uint8_t c = static_cast<uint8_t>(k.ch);
    if (c >= 128) {
      int state = 0;
      uint8_t out = c;
      osd_char_vthPcToAnsi(&out, c, &state);
      c = out;
    }
    put(&c, 1, k.repeat);
    if (vth_bcactive() != 0) vth_bcdisable();  // typed instead of a card
    return 1;
  }
  if (k.virtualKey() && k.vk >= VK_F1 && k.vk <= VK_F24) {
    const char *label = vth_scut((k.flags & KC_SHIFT) != 0, (k.flags & KC_CTRL) != 0,
                                 (k.flags & KC_ALT) != 0, 0, k.vk);
    if (skh_scut(label) == 1) {
      g->eventPending = 1;
      return 1;
    }
  }
  if (k.altOrCtrl() && k.character() && !k.virtualKey() && !numpad) {
    const bool isAlt = (k.flags & KC_ALT) != 0, isCtrl = (k.flags & KC_CTRL) != 0;
    if (isAlt && !isCtrl && vth_scpb(ls, toUpper(k.ch)) == 1) return 1;
    if (skh_scut(vth_scut(0, isCtrl, isAlt, k.ch, 0)) == 1) {
      g->eventPending = 1;
      return 1;
    }
    if (isCtrl && (k.ch == 'M' || k.ch == 'm')) {
      putRaw(static_cast<uint8_t>(k.flags & 0x3A), 13, k.repeat);
      return 1;
    }
    return 0;
  }
  if (numpad) {
    putNumpad(k);
    return 1;
  }
  if (k.virtualKey() && !isModifierOrLock(k.vk)) {
    putRaw(static_cast<uint8_t>(k.flags & 0x3A), static_cast<uint8_t>(k.vk), k.repeat);
    return 1;
  }
  return 0;
}

// Handles the key in state 1 and puts the window back into its state.
int viaGrid(VTH_LS *ls, const Key &k, uint8_t *s, uint8_t *a, uint8_t *c, int32_t back) {
  ls->inputState = VTH_FOCUS_GRID;
  const int r = gridChar(ls, k, s, a, c);
  if (back != 0) ls->inputState = back;
  return r;
}

bool plainMove(int vk) {
  return vk == VK_SPACE || vk == VK_BACKSPACE || vk == VK_PAGEUP || vk == VK_PAGEDOWN || vk == VK_END ||
         vk == VK_HOME || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN;
}

bool functionKey(int vk) { return vk >= VK_F1 && vk <= VK_F24; }

// Focus state 6: a control of the dialogue has the focus.
int controlChar(VTH_LS *ls, const Key &k, uint8_t *s, uint8_t *a, uint8_t *c) {
  VTH_GLOB *g = vth_glob();
  if (k.up()) return 0;
  if (vth_numpad(k.scan) != 0) {
    if (k.character() && k.ch == 13) return 1;
    putNumpad(k);
    return 1;
  }
  if (k.character() && !k.virtualKey()) {
    if (k.altOrCtrl()) return viaGrid(ls, k, s, a, c, VTH_FOCUS_CONTROL);
    if (k.ch == 13) return 1;
    const uint8_t ch = static_cast<uint8_t>(k.ch);
    put(&ch, 1, k.repeat);
    return 0;
  }
  if (!k.virtualKey()) return 0;
  if (!k.modified()) {
    if (k.vk == VK_ENTER || k.vk == VK_NEWLINE) return 1;
    if (k.vk == VK_F3 || k.vk == VK_ESC) {
      VTH_LS *target = k.vk == VK_F3 && g->primary != nullptr ? g->primary : ls;
      pm_postMsg(target->client, WM_CLOSE, 0, 0);
      return 0;
    }
    if (plainMove(k.vk)) return 1;
  }
  if (functionKey(k.vk) || plainMove(k.vk) || k.vk == VK_ENTER || k.vk == VK_NEWLINE)
    return viaGrid(ls, k, s, a, c, 0);
  return 0;
}

// Focus state 2: the window's push-button row.
int buttonChar(VTH_LS *ls, const Key &k, uint8_t *s, uint8_t *a, uint8_t *c) {
  if (k.up()) return 0;
  if (k.altOrCtrl()) return viaGrid(ls, k, s, a, c, 0);
  if (k.character() && !k.virtualKey()) {
    if (k.ch == 13) return 1;  // clicks the current button
    return vth_scpb(ls, toUpper(k.ch)) == 1 ? 1 : 0;
  }
  if (!k.virtualKey()) return 0;
  switch (k.vk) {
    case VK_ENTER:
    case VK_NEWLINE:
    case VK_LEFT:
    case VK_RIGHT: return 1;
    case VK_PAGEUP:
    case VK_PAGEDOWN:
      vth_scroll(ls, WM_VSCROLL, 0, k.vk == VK_PAGEUP ? 3 : 4);
      return 1;
    case VK_TAB:
    case VK_BACKTAB:
    case VK_DOWN:
    case VK_UP:
    case VK_ESC:
      viaGrid(ls, k, s, a, c, 0);
      return 1;
    default:
      if (functionKey(k.vk)) {
        viaGrid(ls, k, s, a, c, 0);
        return 1;
      }
      if (!isModifierOrLock(k.vk)) putRaw(static_cast<uint8_t>(k.flags & 0x3A), static_cast<uint8_t>(k.vk), k.repeat);
      return 1;
  }
}

// Focus state 5: an open drop-down list.
int dropChar(VTH_LS *ls, const Key &k) {
  if (k.up()) return 0;
  if (k.character() && !k.virtualKey()) return k.ch == 13 ? 1 : 0;
  if (!k.virtualKey()) return 0;
  if (k.vk == VK_ENTER || k.vk == VK_NEWLINE) return 1;
  if (k.vk == VK_ESC) {
    vth_acdd(ls, 0);
    vth_glob()->eventPending = 1;
    return 1;
  }
  if (functionKey(k.vk)) {
    putRaw(static_cast<uint8_t>(k.flags & 0x3A), static_cast<uint8_t>(k.vk), k.repeat);
    return 1;
  }
  return plainMove(k.vk) ? 1 : 0;
}

// The action bar of a window's frame, 0 when it has none.
PM_HWND barOf(const VTH_LS *ls) { return ls != nullptr && ls->frame != 0 ? pm_windowFromId(ls->frame, FID_MENU) : 0; }

// Focus states 3 and 4 (menu mode, reached through the input hook): Left
// and Right past either end of this window's menus move menu mode to the
// other window's menus: the primary window's, or the reading window's when
// this is the primary one. Pull-down items are numbered from 2000.
int menuChar(VTH_LS *ls, const Key &k) {
  VTH_KEYS &keys = vth_keys();
  if (k.up() || !k.virtualKey() || (k.vk != VK_LEFT && k.vk != VK_RIGHT)) return 0;
  if (keys.menuMovePass != 0) {
    // The key that made the move arrives a second time, through the window.
    keys.menuMovePass = 0;
    return 0;
  }
  const PM_HWND bar = barOf(ls);
  if (bar == 0) return 0;
  bool leave = ls->inputState == VTH_FOCUS_ACTIONBAR;
  if (!leave) {
    const auto open = static_cast<uint16_t>(pm_sendMsg(bar, MM_QUERYSELITEMID, 0, 0));
    PM_MENUITEM item{};
    if (pm_sendMsg(bar, MM_QUERYITEM, open, reinterpret_cast<PM_MP>(&item)) == 0 || item.hwndSubMenu == 0) return 0;
    const auto id = static_cast<int32_t>(pm_sendMsg(item.hwndSubMenu, MM_QUERYSELITEMID, 0, 0));
    const auto count = static_cast<int32_t>(pm_sendMsg(item.hwndSubMenu, MM_QUERYITEMCOUNT, 0, 0));
    leave = k.vk == VK_RIGHT ? id == 1999 + count : id == 2000;
  }
  if (!leave) return 0;
  VTH_GLOB *g = vth_glob();
  VTH_LS *other = ls == g->primary ? keys.reading : g->primary;
  const PM_HWND otherBar = barOf(other);
  if (other == ls || otherBar == 0) return 0;
  pm_sendMsg(bar, MM_ENDMENUMODE, 0, 0);
  ls->inputState = VTH_FOCUS_GRID;
  pm_setFocus(other->client);
  pm_sendMsg(otherBar, MM_STARTMENUMODE, 0, 0);
  other->inputState = VTH_FOCUS_ACTIONBAR;
  keys.menuMovePass = 1;
  return 1;
}

bool keyBufHas(const VTH_KEYS &k) { return k.kbRead >= 0 && k.kbRead < k.kbFill; }

void keyBufEmpty(VTH_KEYS &k) {
  k.kbRead = -1;
  k.kbFill = 0;
}

// The next byte of the key buffer, -1 when empty.
int keyBufTake(VTH_KEYS &k) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->keyBuf == nullptr || !keyBufHas(k)) {
    keyBufEmpty(k);
    return -1;
  }
  const int b = g->keyBuf[k.kbRead++];
  if (k.kbRead >= k.kbFill) keyBufEmpty(k);
  return b;
}

int altTake(VTH_KEYS &k) {
  if (k.altRead < 0 || k.altRead >= k.altFill) {
    k.altRead = -1;
    k.altFill = 0;
    return -1;
  }
  const int b = k.alt[static_cast<size_t>(k.altRead++)];
  if (k.altRead >= k.altFill) k.altRead = -1, k.altFill = 0;
  return b;
}

// Type-ahead for a numeric field: digits, the field's separator, key pairs;
// a leading minus goes behind the digits.
std::string numericText(const char *text, const VTH_FIELD *f) {
  std::string out;
  const char sep = (f->flags & VTH_FLD_NOSEP) != 0 ? 0 : (f->flags & VTH_FLD_COMMA) != 0 ? ',' : '.';
  bool minus = false;
  size_t i = 0;
  if (text[0] == '+') ++i;
  else if (text[0] == '-') minus = true, ++i;
  bool minusDone = !minus;
  for (; text[i] != '\0'; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < 32) {
      if (!minusDone) out += '-', minusDone = true;
      out += static_cast<char>(c);
      if (text[i + 1] != '\0') out += text[++i];
    } else if (std::isdigit(c) != 0) {
      out += static_cast<char>(c);
    } else if ((c == '.' || c == ',') && sep != 0) {
      out += sep;
    }
  }
  if (!minusDone) out += '-';
  return out;
}

}  // namespace

VTH_KEYS &vth_keys() {
  if (g_keys == nullptr) g_keys = new VTH_KEYS{};
  return *g_keys;
}

extern "C" {

void vth_keysFree(void) {
  if (g_keys == nullptr) return;
  vth_ctFree();
  if (g_keys->work != nullptr) tlv_close(g_keys->work);
  if (g_keys->ufkt != nullptr) tlv_close(g_keys->ufkt);
  for (VTH_READER *r : g_keys->saved) delete r;
  delete g_keys->reader;
  delete g_keys;
  g_keys = nullptr;
}

int vth_numpad(int scan) {
  return (scan >= 0x47 && scan <= 0x53) || scan == 0x37 || scan == 0x5A || scan == 0x5C ? 1 : 0;
}

const char *vth_scut(int shift, int ctrl, int alt, int character, int keyCode) {
  static char label[40];
  const char *a = alt != 0 ? "Alt+" : "", *c = ctrl != 0 ? "Ctrl+" : "";
  if (character != 0) {
    const char ch[2] = {static_cast<char>(toUpper(character & 0xFF)), '\0'};
    std::snprintf(label, sizeof label, "\t%s%s%s", a, c, ch);
  } else {
    std::snprintf(label, sizeof label, "\t%s%s%sF%d", a, c, shift != 0 ? "Shift+" : "", keyCode - 31);
  }
  return label;
}

int vth_char(VTH_LS *ls, const PM_QMSG *msg, uint8_t *shift, uint8_t *alt, uint8_t *ctrl) {
  if (msg == nullptr || vth_glob() == nullptr) return 0;
  const Key k = unpack(msg);
  if (!k.up()) ++g_keyPresses;
  switch (ls != nullptr ? ls->inputState : 0) {
    case VTH_FOCUS_CONTROL: return controlChar(ls, k, shift, alt, ctrl);
    case VTH_FOCUS_BUTTONS: return buttonChar(ls, k, shift, alt, ctrl);
    case VTH_FOCUS_ACTIONBAR:
    case VTH_FOCUS_PULLDOWN: return menuChar(ls, k);
    case VTH_FOCUS_DROPDOWN: return dropChar(ls, k);
    default: return gridChar(ls, k, shift, alt, ctrl);
  }
}

int64_t vth_keybuf(const char *text, int type, int value) {
  VTH_GLOB *g = vth_glob();
  VTH_KEYS &k = vth_keys();
  if (g == nullptr || g->keyBuf == nullptr) return 0;
  std::string bytes;
  const size_t textLength = text != nullptr ? std::strlen(text) : 0;
  VTH_READER *ed = k.editing;
  if (text != nullptr && ed != nullptr && ed->field != nullptr) {
    VTH_FIELD *f = ed->field;
    if ((f->flags & VTH_FLD_NUMERIC) != 0) bytes = numericText(text, f);
    else bytes.assign(text, textLength);
  } else if (text != nullptr) {
    bytes.assign(text, textLength);
  }
  if (type != 0) {
    bytes += static_cast<char>(type);
    bytes += static_cast<char>(value);
  }
  if (!keyBufHas(k)) keyBufEmpty(k);
  if (bytes.size() > static_cast<size_t>(g->keyBufLimit - k.kbFill)) return 0;
  if (text != nullptr && ed != nullptr && ed->field != nullptr &&
      (ed->field->flags & VTH_FLD_PROTECTED) != 0) {
    // Text from the key buffer (a card read, a soft key) fills a field that
    // refuses typing.
    ed->field->flags &= ~VTH_FLD_PROTECTED;
    ed->cur = ed->field->text;
    vth_kaShowFromStart(ed);
  }
  if (bytes.empty()) return 0;
  std::memcpy(g->keyBuf + k.kbFill, bytes.data(), bytes.size());
  if (k.kbRead < 0) k.kbRead = k.kbFill;
  k.kbFill += static_cast<int32_t>(bytes.size());
  return static_cast<int64_t>(textLength) << 32 | static_cast<int64_t>(bytes.size());
}

int32_t vth_keybufCount(void) {
  const VTH_KEYS &k = vth_keys();
  return keyBufHas(k) ? k.kbFill - k.kbRead : 0;
}

void *vth_evkb(void) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return nullptr;
  VTH_KEYS &k = vth_keys();
  if (vth_pmkb(-1, nullptr, 0, 0) >= 0) {
    g->eventPending = 1;
    return g;
  }
  const int b = keyBufTake(k);
  if (b < 0) return g;
  if (b >= 32) {
    const uint8_t c = static_cast<uint8_t>(b);
    vth_pmkb(1, &c, 1, 1);
  } else {
    const int v = keyBufTake(k);
    const uint8_t ev[3] = {28, static_cast<uint8_t>(b), static_cast<uint8_t>(v < 0 ? 0 : v)};
    vth_pmkb(1, ev, v < 0 ? 2 : 3, 1);
  }
  g->eventPending = 1;
  return g;
}

namespace {
int g_readers = 0;  // key reads waiting in vth_gckb
}  // namespace

int vth_evme_readers(void) { return g_readers; }

int vth_evme_keyPresses(void) { return g_keyPresses; }

int vth_gckb(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return -1;
  for (VTH_LS *w = g->head.next; w != &g->head; w = w->next) {
    if (w->pendingMark != 0) {
      w->pendingMark = 0;
      pm_invalidateRect(w->client, &w->pending, 0);
      w->pending = PM_RECT{};
    }
  }
  for (;;) {
    const int b = vth_pmkb(0, nullptr, 0, 0);
    if (b >= 0) return b;
    g->eventPending = 0;
    if (bas_ip_nCalls() == 0 &&
        (hoi_ddModQ_size(hoi_ddModQ_cur()) > 0 || hoi_ddModQ_size(hoi_ddModQ_para()) > 0)) {
      // The interpreter serves its request queue before the next key.
      vth_evme_keyOp(3, 0);
      continue;
    }
    // No window system, no terminal or a run in the background: no
    // operator can type, so nothing can come.
    if (HOI_ROOT *root = hoi_cddr(); g->hab == 0 || (root != nullptr && (root->noTerminal != 0 || root->background != 0)))
      return -1;
    vth_keys().reading = ls;
    bool shown = false;
    if (ls != nullptr) {
      vth_tpls(ls);
      if (vth_active() != 0 && ls->client != 0) {
        pm_setFocus(ls->client);
        if (ls != g->primary) vth_acwi(ls->frame);
      }
      shown = vth_cursorPlace(ls) != 0;
      if (slh_switch(SLH_QUERY, 0) == 0) slh_switch(SLH_ON, 0);
    }
    vth_wait(0);
    struct Waiting {
      Waiting() { ++g_readers; }
      ~Waiting() { --g_readers; }
    } waiting;
    const VTH_EVPROC saved = g->dialopCb;
    g->dialopCb = [](int) {
      vth_evme_keyOp(3, 0);
      return 0;
    };
    while (g->eventPending == 0) {
      PM_QMSG msg{};
      if (pm_getMsg(g->hab, &msg, 0, 0, 0) == 0) {
        // The window system asks the application to end: the exit key.
        ++g->closes;
        vth_evme_keyOp(8, 15);
        break;
      }
      if (msg.msg == WM_SYSCOMMAND && (static_cast<uint64_t>(msg.mp2) & 0xFFFF) == 3 && ls != nullptr &&
          (msg.hwnd == ls->frame || msg.hwnd == ls->client) && g->primary != nullptr)
        msg.hwnd = g->primary->frame;
      pm_dispatchMsg(g->hab, &msg);
    }
    g->dialopCb = saved;
    if (shown && ls != nullptr) pm_showCursor(ls->client, 0);
  }
}

int vth_rdkb(VTH_LS *ls) {
  tdb_tinh();
  const int b = vth_gckb(ls);
  tdb_tenb();
  VTH_GLOB *g = vth_glob();
  if (g != nullptr && g->signo != 0) {
    // Woken for a signal: no key; the signal is the interpreter's to serve.
    g->signo = 0;
    return -1;
  }
  return b;
}

int vth_kbr(void) {
  VTH_KEYS &k = vth_keys();
  VTH_READER *r = k.reader;
  if (r == nullptr || r->state != VTH_READING) return 0;
  const bool inhibited = vth_buinhGet() != 0;
  if (!inhibited) {
    if (HOI_ROOT *root = hoi_cddr(); root != nullptr) root->keyboardRead = 1;
  }
  for (;;) {
    int b = -1;
    if (inhibited) b = altTake(k);
    else b = keyBufTake(k);
    if (b < 0) {
      HOI_ROOT *root = hoi_cddr();
      if (root != nullptr && root->background != 0) {
        // Without an operator every read ends at once (while the buttons
        // are inhibited, from the buffer such reads take keys from).
        if (inhibited) vth_altbuf(nullptr, 3, 0);
        else vth_keybuf(nullptr, 3, 0);
        continue;
      }
      b = vth_krconv(r->ls, k.mainTab, k.dbActive != 0 ? k.dbTab : nullptr, nullptr, 0, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    }
    r->lastByte = b;
    return b;
  }
}

void vth_kbclr(void) {
  VTH_GLOB *g = vth_glob();
  VTH_KEYS &k = vth_keys();
  vth_pmkb(1, nullptr, 0, 0);
  if (g != nullptr && g->hab != 0) {
    PM_QMSG msg{};
    while (pm_peekMsg(g->hab, &msg, 0, WM_CHAR, WM_CHAR, PM_REMOVE) != 0) {}
  }
  keyBufEmpty(k);
  vth_rcirc();
  k.pushback = -1;
}

int vth_bekb(int) {
  pm_alarm();
  return 1;
}

int vth_kbsu(void) { return 0; }
int vth_syskey(int value) { return value; }

int vth_altbuf(const char *text, int type, int value) {
  VTH_KEYS &k = vth_keys();
  std::string bytes = text != nullptr ? text : "";
  if (type != 0) bytes += static_cast<char>(type), bytes += static_cast<char>(value);
  if (k.altRead < 0) k.altRead = k.altFill = 0;
  if (bytes.size() > k.alt.size() - static_cast<size_t>(k.altFill)) return 0;
  if (!bytes.empty()) std::memcpy(k.alt.data() + k.altFill, bytes.data(), bytes.size());
  k.altFill += static_cast<int32_t>(bytes.size());
  return static_cast<int>(bytes.size());
}

}  // extern "C"

std::string vth_keybufTakeAll() {
  VTH_KEYS &k = vth_keys();
  std::string out;
  for (int b; (b = keyBufTake(k)) >= 0;) out += static_cast<char>(b);
  return out;
}
