// Key tables of the X11 back end: keysyms to virtual keys and characters,
// X key codes to the scan codes the system's programs test (the PC keyboard's
// codes, with the enhanced keys numbered 0x5A..0x69 as the keypad tests
// expect: keypad Enter 0x5A, keypad / 0x5C, Home 0x60 ... Delete 0x69), and
// Unicode to PC code page 850 for the character of WM_CHAR.
#include <X11/keysym.h>

#include "pm_x11.h"
#include "veq/pm.h"

namespace veq::pm::x11 {
namespace {

// Upper half (0x80..0xFF) of code page 850, as Unicode.
const uint16_t kPc850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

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

int unicode_to_pc850(uint32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i)
    if (kPc850[i] == u) return 0x80 + i;
  return -1;
}

uint32_t pc850_unicode(uint8_t b) { return b < 0x80 ? b : kPc850[b - 0x80]; }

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
