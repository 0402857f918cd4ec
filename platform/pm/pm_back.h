// The interface between the window core and a back end (internal to veqpm).
//
// The core owns every window, its geometry and its pixels: each top-level
// window (child of the desktop) has a cairo ARGB32 image surface of its size
// (made when the window is first drawn, shown or read) that the core and the
// presentation spaces draw into. A back end only
// mirrors top-level windows on a screen and feeds input back:
// - the core calls the pm_backend methods below, from whatever thread owns
//   the window, never while holding a lock of its own; a back end with a
//   display connection does its own locking;
// - the back end reports input and window-manager changes through the
//   pm_back* functions at the end of this file, from any thread (an X back
//   end typically runs one reading thread on its connection); they queue
//   the work on the owning thread of the window and never wait for it, so
//   the message loops do not call into the back end.
// Rectangles given to the back end are in desktop coordinates (origin at the
// bottom-left of the screen, y upwards); the back end converts to its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "veq/pm.h"

typedef struct _cairo_surface cairo_surface_t;

namespace veq::pm {

// A back end's object for one top-level window.
struct back_window {
  virtual ~back_window() = default;
};

class backend {
 public:
  virtual ~backend() = default;
  // "headless" or "x11".
  virtual const char *name() const = 0;
  // Size of the screen (the desktop window) in pixels.
  virtual PM_SIZE screen_size() = 0;
  // Makes the counterpart of a new top-level window at `rect`, hidden.
  // Null when the back end cannot (the window then exists without one).
  virtual std::unique_ptr<back_window> create(PM_HWND hwnd, const PM_RECT &rect,
                                              const std::string &title) = 0;
  // Shows or hides it.
  virtual void show(back_window &w, bool visible) = 0;
  // Moves and resizes it to `rect` (the core has already made the surface of
  // the new size; a present of the whole window follows).
  virtual void move(back_window &w, const PM_RECT &rect) = 0;
  // Puts it directly below `above` (null: on top of all top-level windows).
  virtual void restack(back_window &w, back_window *above) = 0;
  // Sets the title shown by the screen's window manager.
  virtual void set_title(back_window &w, const std::string &title) = 0;
  // Asks the screen's window manager to activate a top-level window of
  // process `pid` that the desktop's window list holds; false when there is
  // none (or no screen).
  virtual bool activate_process(uint32_t pid) {
    (void)pid;
    return false;
  }
  // The screen's handle of a top-level window of process `pid` that the
  // desktop's window list holds, 0 when there is none (or no screen).
  virtual uint64_t process_window(uint32_t pid) {
    (void)pid;
    return 0;
  }
  // Sets the name shown for the window in task lists (empty: none).
  virtual void set_icon_name(back_window &, const std::string &) {}
  // Copies the area `dirty` (window coordinates, bottom-left origin) of the
  // window's surface to the screen. The surface is the top-level window's,
  // cx x cy pixels, row 0 at the top; it stays valid until the next move()
  // or destruction of the window.
  virtual void present(back_window &w, cairo_surface_t *surface,
                       const PM_RECT &dirty) = 0;
  // Grabs the pointer for the capture window w (null releases it).
  virtual void capture(back_window *w) = 0;
  // Current pointer position in desktop coordinates; false when unknown
  // (the core then keeps the last position it saw in input).
  virtual bool pointer_pos(PM_POINT &pt) = 0;
  // Moves the pointer (desktop coordinates).
  virtual void set_pointer_pos(const PM_POINT &pt) = 0;
  // Sounds the warning alarm.
  virtual void beep() = 0;
  // The mouse pointer over the process's windows: system pointer `id`
  // (SPTR_*; 0 for a pointer the process loaded itself, shown as the arrow).
  // A back end without a screen shows nothing.
  virtual void pointer_shape(int32_t id) { (void)id; }
  // The text cursor: shown over `rect` (window coordinates, bottom-left
  // origin) of top-level window w, steady or flashing; null w hides it. The
  // back end draws it over what it shows of the window (inverted pixels), so
  // the surface keeps the window's own drawing. A back end without a screen
  // draws nothing.
  virtual void cursor(back_window *w, const PM_RECT &rect, bool flash) {
    (void)w;
    (void)rect;
    (void)flash;
  }

  // The clipboard as the screen's selection. Formats travel by name: "" is
  // plain text (code page 850, no terminating NUL), any other name a
  // private format registered under that name. A back end without a screen
  // keeps the defaults: the clipboard then stays inside the process.
  // The process's clipboard now holds `formats`: offer them to the other
  // programs of the screen until one of them takes the clipboard.
  virtual void clip_offer(const std::map<std::string, std::string> &formats) { (void)formats; }
  // Another program holds the screen's clipboard (or nobody does): its
  // contents are read with clip_fetch and clip_names.
  virtual bool clip_foreign() { return false; }
  // Format `name` from the program holding the clipboard; false when it has
  // none or does not answer.
  virtual bool clip_fetch(const std::string &name, std::string &out) {
    (void)name;
    (void)out;
    return false;
  }
  // The names of the formats the holder offers.
  virtual bool clip_names(std::vector<std::string> &names) {
    (void)names;
    return false;
  }
};

// The headless back end (pm_headless.cpp).
std::unique_ptr<backend> headless_open();
// The X11 back end lives in its own shared object, libveqpmx11.so, beside
// libveqpm.so: only a process that opens a display maps Xlib. x11_load
// (pm_x11load.cpp, in veqpm) loads it and opens the display; null with a
// reason in `error` when the plug-in cannot be loaded or the display cannot
// be opened.
std::unique_ptr<backend> x11_load(std::string &error);
// Inside the plug-in (pm_x11.cpp): opens the display.
std::unique_ptr<backend> x11_open(std::string &error);

// The core's side of the back_* functions below, handed to the plug-in when
// it is loaded: the plug-in's own back_* functions call through it.
struct back_calls {
  void (*mouse)(uint32_t msg, int32_t x, int32_t y, uint16_t kc);
  void (*key)(uint16_t flags, uint8_t repeat, uint8_t scan, uint16_t ch, uint16_t vk);
  void (*configure)(PM_HWND hwnd, const PM_RECT &rect);
  void (*close)(PM_HWND hwnd);
  void (*activate)(PM_HWND hwnd, bool active);
  void (*expose)(PM_HWND hwnd, const PM_RECT *rect);
};
// The plug-in's entry point, looked up by this name: records `calls` and
// opens the display as x11_open does (null and `error` set on failure).
#define PM_X11_ENTRY "pm_x11Open"
using x11_entry = backend *(*)(const back_calls *calls, std::string *error);

// ---- From the back end to the core (any thread) ----------------------------

// Mouse input at (x, y) desktop coordinates: moves the pointer and, unless
// msg is 0, posts msg (WM_MOUSEMOVE, WM_BUTTONxDOWN, ...) to the capture
// window or the window under the point, with window coordinates in mp1 and
// the KC_ shift flags in the high word of mp2.
void back_mouse(uint32_t msg, int32_t x, int32_t y, uint16_t kc);
// Keyboard input: posts WM_CHAR to the focus window (mp1 = flags |
// repeat << 16 | scan << 24, mp2 = ch | vk << 16) and records the key state
// of vk (down unless KC_KEYUP).
void back_key(uint16_t flags, uint8_t repeat, uint8_t scan, uint16_t ch,
              uint16_t vk);
// The screen moved or resized top-level window `hwnd` to `rect`: the owner
// thread applies it as pm_setWindowPos does (WM_MOVE / WM_SIZE, repaint).
void back_configure(PM_HWND hwnd, const PM_RECT &rect);
// The screen asked to close top-level window `hwnd`: WM_CLOSE is posted.
void back_close(PM_HWND hwnd);
// The screen gave (true) or took (false) the keyboard focus to `hwnd`: the
// owner thread activates it (focus to it) or deactivates it.
void back_activate(PM_HWND hwnd, bool active);
// The screen lost the pixels of the window: the back end normally presents
// again from the surface itself; this asks the core to present `rect`
// (window coordinates; null = all) from the owner thread.
void back_expose(PM_HWND hwnd, const PM_RECT *rect);

}  // namespace veq::pm
