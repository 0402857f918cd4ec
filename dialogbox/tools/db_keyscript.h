// The key scripts of the dialog-box test hosts (dbdemo, dbedemo): key
// names as the window system's keyboard gives them, with shift+, ctrl+ and
// alt+ prefixes, and the pseudo keys snap (write the picture again) and
// click:X,Y (button 1 at X, Y of the box window).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/pm.h"

namespace {

struct key_event {
  uint16_t flags;
  uint8_t scan;
  uint16_t ch, vk;
  bool snap = false;  // not a key: write the picture again
  bool click = false;  // not a key: button 1 pressed and released at x, y
  int32_t x = 0, y = 0;
};

struct named_key {
  const char *name;
  uint16_t vk;
  uint8_t scan;
  uint16_t ch;
};
// The keys as the window system's keyboard gives them.
const named_key kKeys[] = {
    {"tab", VK_TAB, 0x0F, 0x09},       {"enter", VK_NEWLINE, 0x1C, 0x0D}, {"esc", VK_ESC, 0x01, 0x1B},
    {"space", VK_SPACE, 0x39, ' '},    {"backspace", VK_BACKSPACE, 0x0E, 0x08},
    {"home", VK_HOME, 0x60, 0},        {"up", VK_UP, 0x61, 0},           {"pgup", VK_PAGEUP, 0x62, 0},
    {"left", VK_LEFT, 0x63, 0},        {"right", VK_RIGHT, 0x64, 0},     {"end", VK_END, 0x65, 0},
    {"down", VK_DOWN, 0x66, 0},        {"pgdn", VK_PAGEDOWN, 0x67, 0},   {"insert", VK_INSERT, 0x68, 0},
    {"delete", VK_DELETE, 0x69, 0},
};

bool parse_key(std::string tok, key_event &k) {
  if (tok == "snap") {
    k = key_event{0, 0, 0, 0, true};
    return true;
  }
  if (tok.rfind("click:", 0) == 0) {
    k = key_event{};
    k.click = true;
    return std::sscanf(tok.c_str() + 6, "%d,%d", &k.x, &k.y) == 2;
  }
  uint16_t mods = 0;
  for (;;) {
    size_t plus = tok.find('+');
    if (plus == std::string::npos || plus + 1 == tok.size()) break;
    std::string m = tok.substr(0, plus);
    if (m == "shift") mods |= KC_SHIFT;
    else if (m == "ctrl") mods |= KC_CTRL;
    else if (m == "alt") mods |= KC_ALT;
    else return false;
    tok.erase(0, plus + 1);
  }
  k = key_event{static_cast<uint16_t>(mods | KC_SCANCODE), 0, 0, 0};
  bool found = false;
  for (const named_key &n : kKeys)
    if (tok == n.name) {
      k.vk = n.vk;
      k.scan = n.scan;
      k.ch = n.ch;
      found = true;
    }
  if (!found && tok.size() > 1 && (tok[0] == 'f' || tok[0] == 'F')) {
    int n = std::atoi(tok.c_str() + 1);
    if (n < 1 || n > 12) return false;
    k.vk = static_cast<uint16_t>(VK_F1 + n - 1);
    k.scan = static_cast<uint8_t>(n <= 10 ? 0x3A + n : 0x56 + (n - 10));
    found = true;
  }
  if (!found) {
    if (tok.size() != 1) return false;
    unsigned char c = static_cast<unsigned char>(tok[0]);
    k.ch = (mods & KC_SHIFT) ? static_cast<uint16_t>(std::toupper(c)) : c;
  }
  if (k.vk == VK_TAB && (mods & KC_SHIFT)) {  // Shift+Tab comes as back tab
    k.vk = VK_BACKTAB;
    k.ch = 0;
  }
  if (k.vk) k.flags |= KC_VIRTUALKEY;
  if (k.ch && !(mods & (KC_CTRL | KC_ALT))) k.flags |= KC_CHAR;
  return true;
}

}  // namespace
