// Key tables of the X11 back end: keysyms to virtual keys and characters,
// X key codes to the scan codes the system's programs test (the PC keyboard's
// codes, with the enhanced keys numbered 0x5A..0x69 as the keypad tests
// expect: keypad Enter 0x5A, keypad / 0x5C, Home 0x60 ... Delete 0x69), and
// Unicode to PC code page 850 for the character of WM_CHAR.
#include <X11/keysym.h>

#include "pm_cptab.h"
#include "pm_x11.h"
#include "veq/pm.h"

namespace veq::pm::x11 {
namespace {

// Keys with a virtual key; `ch` is the character they also carry (0: none).
struct vk_entry {
  uint32_t keysym;
  uint16_t vk;
  uint16_t ch;
};
const vk_entry kVirtualKeys[] = {
    {XK_BackSpace, VK_BACKSPACE, 0x08},
    {XK_Tab, VK_TAB, 0x09},
    {XK_ISO_Left_Tab, VK_BACKTAB, 0},
    {XK_Return, VK_NEWLINE, 0x0D},
    {XK_KP_Enter, VK_ENTER, 0x0D},
    {XK_Escape, VK_ESC, 0x1B},
    {XK_space, VK_SPACE, 0x20},
    {XK_Pause, VK_PAUSE, 0},
    {XK_Break, VK_BREAK, 0},
    {XK_Print, VK_PRINTSCRN, 0},
    {XK_Sys_Req, VK_SYSRQ, 0},
    {XK_Scroll_Lock, VK_SCRLLOCK, 0},
    {XK_Num_Lock, VK_NUMLOCK, 0},
    {XK_Caps_Lock, VK_CAPSLOCK, 0},
    {XK_Shift_L, VK_SHIFT, 0},
    {XK_Shift_R, VK_SHIFT, 0},
    {XK_Control_L, VK_CTRL, 0},
    {XK_Control_R, VK_CTRL, 0},
    {XK_Alt_L, VK_ALT, 0},
    {XK_Alt_R, VK_ALT, 0},
    {XK_Meta_L, VK_ALT, 0},
    {XK_Meta_R, VK_ALT, 0},
    {XK_ISO_Level3_Shift, VK_ALTGRAF, 0},
    {XK_Mode_switch, VK_ALTGRAF, 0},
    {XK_Home, VK_HOME, 0},
    {XK_KP_Home, VK_HOME, 0},
    {XK_End, VK_END, 0},
    {XK_KP_End, VK_END, 0},
    {XK_Prior, VK_PAGEUP, 0},
    {XK_KP_Prior, VK_PAGEUP, 0},
    {XK_Next, VK_PAGEDOWN, 0},
    {XK_KP_Next, VK_PAGEDOWN, 0},
    {XK_Left, VK_LEFT, 0},
    {XK_KP_Left, VK_LEFT, 0},
    {XK_Up, VK_UP, 0},
    {XK_KP_Up, VK_UP, 0},
    {XK_Right, VK_RIGHT, 0},
    {XK_KP_Right, VK_RIGHT, 0},
    {XK_Down, VK_DOWN, 0},
    {XK_KP_Down, VK_DOWN, 0},
    {XK_Insert, VK_INSERT, 0},
    {XK_KP_Insert, VK_INSERT, 0},
    {XK_Delete, VK_DELETE, 0},
    {XK_KP_Delete, VK_DELETE, 0},
};

// Scan codes of the Linux input codes above 88 (the codes 1..88 are the
// PC keyboard's own scan codes); 0 where the keyboard has none.
struct scan_entry {
  uint16_t input;
  uint8_t scan;
};
const scan_entry kExtendedScan[] = {
    {96, 0x5A},   // keypad Enter
    {97, 0x5B},   // right Ctrl
    {98, 0x5C},   // keypad /
    {99, 0x5D},   // Print Screen
    {100, 0x5E},  // right Alt
    {102, 0x60},  // Home
    {103, 0x61},  // Up
    {104, 0x62},  // Page Up
    {105, 0x63},  // Left
    {106, 0x64},  // Right
    {107, 0x65},  // End
    {108, 0x66},  // Down
    {109, 0x67},  // Page Down
    {110, 0x68},  // Insert
    {111, 0x69},  // Delete
    {119, 0x5F},  // Pause
};

uint8_t scan_of(uint32_t keycode, bool evdev) {
  if (!evdev || keycode < 9) return 0;
  uint32_t input = keycode - 8;
  if (input <= 88) return static_cast<uint8_t>(input);
  for (const scan_entry &e : kExtendedScan)
    if (e.input == input) return e.scan;
  return 0;
}

uint16_t vk_of(uint32_t keysym, uint16_t &ch) {
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<uint16_t>(VK_F1 + (keysym - XK_F1));
  for (const vk_entry &e : kVirtualKeys)
    if (e.keysym == keysym) {
      ch = e.ch;
      return e.vk;
    }
  return 0;
}

}  // namespace

uint32_t keysym_unicode(uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  // Keysyms that name a Unicode character directly.
  if ((keysym & 0xFF000000u) == 0x01000000u) return keysym & 0x00FFFFFFu;
  // The keypad's characters.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return '0' + (keysym - XK_KP_0);
  switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Separator: return ',';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    case XK_idotless: return 0x0131;
    case XK_EuroSign: return 0x20AC;
  }
  return 0;
}

int unicode_to_pc850(uint32_t u) { return cp_pc_byte(850, u); }

uint32_t pc850_unicode(uint8_t b) { return cp_pc_unicode(850, b); }

std::string pc850_to_utf8(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    uint32_t u = pc850_unicode(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::string pc850_to_latin1(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    uint32_t u = pc850_unicode(c);
    out += u <= 0xFF ? static_cast<char>(u) : '?';
  }
  return out;
}

key_msg translate_key(uint32_t keysym, uint32_t keycode, bool evdev, key_mods mods,
                      bool release, bool repeat, bool lone) {
  key_msg k;
  k.scan = scan_of(keycode, evdev);
  uint16_t vch = 0;
  k.vk = vk_of(keysym, vch);
  if (k.vk) {
    k.ch = vch;
  } else {
    uint32_t u = keysym_unicode(keysym);
    int b = u ? unicode_to_pc850(u) : -1;
    if (b > 0) k.ch = static_cast<uint16_t>(b);
  }
  if (k.scan) k.flags |= KC_SCANCODE;
  if (k.vk) k.flags |= KC_VIRTUALKEY;
  // With Ctrl or Alt down the character is still given (the callers read
  // it with the control and alt flags), but it is not typed text.
  if (k.ch && !mods.ctrl && !mods.alt) k.flags |= KC_CHAR;
  if (mods.shift) k.flags |= KC_SHIFT;
  if (mods.ctrl) k.flags |= KC_CTRL;
  if (mods.alt) k.flags |= KC_ALT;
  if (release) {
    k.flags |= KC_KEYUP | KC_PREVDOWN;
    if (lone) k.flags |= KC_LONEKEY;
  } else if (repeat) {
    k.flags |= KC_PREVDOWN;
  }
  return k;
}

}  // namespace veq::pm::x11
