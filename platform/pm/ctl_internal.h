// Shared parts of the standard controls: class registration, per-window
// state, notifications to the owner, and the simple drawing every control
// uses (flat fills, one-pixel lines, 3-D edges, text in the default font).
#pragma once

#include <cstdint>
#include <string>

#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace veq::pm::ctl {

// A class that pm_ctlRegisterAll registers: each control module defines one
// static ctl_class per class it implements.
struct ctl_class {
  ctl_class(const char *name, PM_WNDPROC proc, uint32_t windowBytes);
  const char *name;
  PM_WNDPROC proc;
  uint32_t bytes;
  ctl_class *next;
};

// Window words of the controls: slot 0 (offset 0) is left to the
// application, which keeps a pointer of its own there (the dialog boxes hang
// their item objects on it); slot 1 (offset 4) holds the control's state.
inline constexpr uint32_t kCtlBytes = 8;
inline constexpr int32_t kCtlStateSlot = 4;

template <class T>
T *state_of(PM_HWND hwnd) {
  return static_cast<T *>(pm_queryWindowPtr(hwnd, kCtlStateSlot));
}
// WM_CREATE / WM_DESTROY helpers: make and free the state object.
template <class T>
T *make_state(PM_HWND hwnd) {
  T *s = new T();
  pm_setWindowPtr(hwnd, kCtlStateSlot, s);
  return s;
}
template <class T>
void free_state(PM_HWND hwnd) {
  delete state_of<T>(hwnd);
  pm_setWindowPtr(hwnd, kCtlStateSlot, nullptr);
}

inline PM_MP mp2s(uint32_t lo, uint32_t hi) {
  return static_cast<PM_MP>((lo & 0xFFFF) | (hi & 0xFFFF) << 16);
}
inline uint16_t lo16(PM_MP mp) { return static_cast<uint16_t>(mp & 0xFFFF); }
inline uint16_t hi16(PM_MP mp) { return static_cast<uint16_t>((mp >> 16) & 0xFFFF); }
inline int16_t slo16(PM_MP mp) { return static_cast<int16_t>(mp & 0xFFFF); }
inline int16_t shi16(PM_MP mp) { return static_cast<int16_t>((mp >> 16) & 0xFFFF); }

// The window that hears from a control: its owner, else its parent.
PM_HWND owner_of(PM_HWND hwnd);
// Sends WM_CONTROL (id | code << 16, data) to the owner; its result.
PM_MR notify(PM_HWND hwnd, uint32_t code, PM_MP data);
// Sends WM_CONTROL with the control's handle as data.
PM_MR notify(PM_HWND hwnd, uint32_t code);

std::string text_of(PM_HWND hwnd);
PM_RECT rect_of(PM_HWND hwnd);

// WM_CHAR fields.
struct key {
  uint16_t flags;
  uint16_t ch;
  uint16_t vk;
  bool up() const { return flags & KC_KEYUP; }
  bool is_vk(uint16_t v) const { return (flags & KC_VIRTUALKEY) && vk == v; }
  bool shift() const { return flags & KC_SHIFT; }
  bool ctrl() const { return flags & KC_CTRL; }
  bool alt() const { return flags & KC_ALT; }
  // A character to insert: KC_CHAR without Ctrl / Alt, printable.
  bool printable() const {
    return (flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT)) && ch >= 0x20 && ch <= 0xFF &&
           ch != 0x7F && !(flags & KC_VIRTUALKEY && (vk == VK_ENTER || vk == VK_NEWLINE ||
                                                     vk == VK_TAB || vk == VK_BACKSPACE ||
                                                     vk == VK_ESC));
  }
};
inline key key_of(PM_MP mp1, PM_MP mp2) {
  return key{static_cast<uint16_t>(mp1 & 0xFFFF), static_cast<uint16_t>(mp2 & 0xFFFF),
             static_cast<uint16_t>((mp2 >> 16) & 0xFFFF)};
}
// Mouse position of a mouse message (window coordinates).
inline PM_POINT mouse_of(PM_MP mp1) { return PM_POINT{slo16(mp1), shi16(mp1)}; }
inline bool in_rect(const PM_RECT &r, PM_POINT p) {
  return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

// 1 when the text marks `ch` (either case) as its mnemonic with '~'.
inline bool has_mnemonic(const std::string &t, PM_MP ch) {
  size_t p = t.find('~');
  if (p == std::string::npos || p + 1 >= t.size()) return false;
  uint32_t a = static_cast<uint8_t>(t[p + 1]), b = static_cast<uint32_t>(ch & 0xFF);
  if (a >= 'A' && a <= 'Z') a += 32;
  if (b >= 'A' && b <= 'Z') b += 32;
  return a == b;
}

// The clipboard's CF_TEXT: put replaces its contents; get is false when
// it holds no text.
bool clip_put_text(const std::string &t);
bool clip_get_text(std::string &t);

// ---- Editing, shared by the entry field and the multi-line entry field ----
// The text of an edit control and its selection, from the anchor (where it
// began) to the cursor.
struct edit_text {
  std::string text;
  size_t anchor = 0, cursor = 0;
  bool readonly = false;
  bool changed = false;
  bool storing = false;  // our own pm_setWindowText is running
};
inline size_t sel_min(const edit_text &e) { return e.anchor < e.cursor ? e.anchor : e.cursor; }
inline size_t sel_max(const edit_text &e) { return e.anchor < e.cursor ? e.cursor : e.anchor; }
// Puts the cursor at `to` (at most the end of the text); the anchor
// follows it unless the selection is being extended.
void edit_put_cursor(edit_text &e, size_t to, bool extend);
// Sets the window text to `window_text`; the control's WM_SETWINDOWPARAMS
// sees `storing` and leaves its text alone.
void edit_store(PM_HWND hwnd, edit_text &e, const std::string &window_text);
// The clipboard keys: Shift+Insert sends `paste`, Ctrl+Insert `copy`,
// Shift+Delete `cut` to the control; false when k is none of them.
bool edit_clip_key(PM_HWND hwnd, const key &k, uint32_t paste, uint32_t copy, uint32_t cut);
// True, after a beep, when the text is read-only and an edit is refused.
bool edit_refused(const edit_text &e);

// ---- Drawing (PS coordinates, bottom-left origin) ----
// Colours of the controls.
inline constexpr int32_t kFace = CLR_PALEGRAY;     // buttons, frames, statics
inline constexpr int32_t kField = CLR_WHITE;       // inside of entry fields, lists
inline constexpr int32_t kInk = CLR_BLACK;         // text and borders
inline constexpr int32_t kLight = CLR_WHITE;       // lit edge of 3-D shapes
inline constexpr int32_t kShadow = CLR_DARKGRAY;   // shaded edge
inline constexpr int32_t kSelBack = CLR_DARKBLUE;  // selected text / items
inline constexpr int32_t kSelInk = CLR_WHITE;
inline constexpr int32_t kActiveTitle = CLR_DARKBLUE;

// The colours a control paints with: its presentation parameter
// (PP_FOREGROUNDCOLOR / PP_BACKGROUNDCOLOR) when it has one, else `deflt`;
// an RGB value is put into the PS's colour table (indexes 20 and 21) and
// that index returned.
int32_t pp_fore(PM_HWND hwnd, PM_HPS ps, int32_t deflt);
int32_t pp_back(PM_HWND hwnd, PM_HPS ps, int32_t deflt);
// A system colour (SYSCLR_*) as an index of the PS's table (index 22 and up
// by `slot`).
int32_t sys_index(PM_HPS ps, int32_t sysColour, int32_t slot = 0);
// The inside of an edit field or list: its background parameter, else the
// system's window colour.
int32_t field_colour(PM_HWND hwnd, PM_HPS ps);
void fill(PM_HPS ps, const PM_RECT &r, int32_t colour);
// A one-pixel outline just inside r.
void outline(PM_HPS ps, const PM_RECT &r, int32_t colour);
// A 3-D edge one pixel wide just inside r: raised (light top-left) or sunken.
void edge3d(PM_HPS ps, const PM_RECT &r, bool raised);
// Text in r with DT_* flags, colours fore/back (back CLR_... or -255 none).
void text(PM_HPS ps, const std::string &s, PM_RECT r, int32_t fore, uint32_t flags);
// Width in pixels of the first n characters of s in the default font.
int32_t text_width(const std::string &s, size_t n);
// Line height and average width of the default font.
PM_SIZE char_box();
PM_RECT inset(PM_RECT r, int32_t d);
// Background of an edit field: the face colour when `grey` (read-only or
// disabled), else the field colour; with `border`, a two-pixel sunken line.
void edit_frame(PM_HPS ps, const PM_RECT &r, bool grey, bool border, int32_t field = kField);

}  // namespace veq::pm::ctl
