// Keyboard and character translation of the X11 back end (pm_x11keys.cpp),
// kept free of Xlib types so that it reads as a plain table: X keysyms
// become the system's virtual keys, X key codes its scan codes, and the
// Unicode of a keysym a character of PC code page 850.
#pragma once

#include <cstdint>
#include <string>

namespace veq::pm::x11 {

// One WM_CHAR's worth of fields.
struct key_msg {
  uint16_t flags = 0;  // KC_*
  uint8_t scan = 0;
  uint16_t ch = 0;
  uint16_t vk = 0;
};

// The modifier state a key event is translated with.
struct key_mods {
  bool shift = false, ctrl = false, alt = false;
};

// Translates a key transition. `keysym` is the event's keysym with Shift,
// Lock, NumLock and the group applied (what XLookupString answers);
// `keycode` the X key code; `evdev` tells that the server numbers its keys
// as the Linux input layer does (key code = input code + 8), which is what
// gives the scan code; `mods` the modifiers after the transition. `repeat`:
// a press of a key that is down already; `lone`: the release of the key
// that was pressed last, with no other key in between.
key_msg translate_key(uint32_t keysym, uint32_t keycode, bool evdev, key_mods mods,
                      bool release, bool repeat, bool lone);

// Unicode of a keysym; 0 when it stands for no character.
uint32_t keysym_unicode(uint32_t keysym);
// PC code page 850: the byte of a Unicode character (-1 when the code page
// has none) and the Unicode of a byte.
int unicode_to_pc850(uint32_t u);
uint32_t pc850_unicode(uint8_t b);
// An 8-bit text of code page 850 as UTF-8 and as ISO 8859-1 ('?' where
// Latin-1 has no such character), for window titles.
std::string pc850_to_utf8(const std::string &text);
std::string pc850_to_latin1(const std::string &text);

}  // namespace veq::pm::x11
