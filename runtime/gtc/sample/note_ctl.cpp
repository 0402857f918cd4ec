// A sample plug-in control: a note text that the control shows in a window
// of its own, that the operator edits there (characters are added at the
// end, Backspace takes the last one away) or a procedure changes, and that
// the control packs as its contents. With a title (the step's "ti") the
// control waits for the operator when it runs: Enter ends it keeping the
// note, Esc cancels; without one a run returns at once. Built as gtcnotep2 (entry points
// exported by name); with GTC_NOTE_UNDERSCORE only under names with a
// leading '_', with GTC_NOTE_NO_ERROR without ctlError.
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/gtc.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/sdp.h"

namespace {

struct Note {
  std::string text;
  intptr_t lastEvent = 0;
  PM_HWND window = 0;
  std::string title;
  int ended = 0;  // 1 Enter, 2 Esc while the operator works in the window
};

Note *note(GTC_CTL h) { return reinterpret_cast<Note *>(h); }

constexpr const char *kClass = "GtcNoteControl";
constexpr int32_t kWidth = 240, kHeight = 64;  // when the step gives no size

void redraw(Note *n) {
  if (n->window) pm_invalidateRect(n->window, nullptr, 0);
}

// A title bar "Note", the text below it on white, a frame round both.
void paint(PM_HWND h, const Note &n) {
  PM_RECT update{};
  PM_HPS ps = pm_beginPaint(h, &update);
  PM_RECT all{};
  pm_queryWindowRect(h, &all);
  pm_gpiFillRect(ps, &all, CLR_WHITE);
  PM_RECT bar{all.xLeft, all.yTop - 18, all.xRight, all.yTop};
  pm_gpiFillRect(ps, &bar, CLR_DARKBLUE);
  pm_gpiSetColor(ps, CLR_WHITE);
  PM_POINT at{6, all.yTop - 14};
  const std::string head = n.title.empty() ? std::string("Note") : n.title;
  pm_gpiCharStringAt(ps, &at, head.c_str(), static_cast<int32_t>(head.size()));
  pm_gpiSetColor(ps, CLR_BLACK);
  at = PM_POINT{6, all.yTop - 38};
  pm_gpiCharStringAt(ps, &at, n.text.c_str(), static_cast<int32_t>(n.text.size()));
  PM_POINT corner{all.xRight - 1, all.yTop - 1};
  PM_POINT origin{all.xLeft, all.yBottom};
  pm_gpiMove(ps, &origin);
  pm_gpiBox(ps, DRO_OUTLINE, &corner, 0, 0);
  pm_endPaint(h, ps);
}

PM_MR noteProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  auto *n = static_cast<Note *>(pm_queryWindowPtr(h, 0));
  if (!n) return pm_defWindowProc(h, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT:
      paint(h, *n);
      return 0;
    case WM_CHAR: {
      const auto flags = static_cast<uint16_t>(mp1 & 0xFFFF);
      const auto ch = static_cast<uint16_t>(mp2 & 0xFFFF);
      const auto vk = static_cast<uint16_t>((mp2 >> 16) & 0xFFFF);
      if (flags & KC_KEYUP) return 1;
      if ((flags & KC_VIRTUALKEY) && (vk == VK_NEWLINE || vk == VK_ENTER)) {
        n->ended = 1;
        return 1;
      }
      if ((flags & KC_VIRTUALKEY) && vk == VK_ESC) {
        n->ended = 2;
        return 1;
      }
      if ((flags & KC_VIRTUALKEY) && vk == VK_BACKSPACE) {
        if (!n->text.empty()) n->text.pop_back();
      } else if ((flags & KC_CHAR) && ch >= 0x20 && ch < 0x7F) {
        n->text += static_cast<char>(ch);
      } else {
        return pm_defWindowProc(h, msg, mp1, mp2);
      }
      redraw(n);
      return 1;
    }
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

// The control's window at the step's place and size (its defaults when
// they are not given), reported to the runtime; none without a window
// system.
void openWindow(Note *n, uint32_t parent, uint32_t owner, GTC_HOST host, GTC_CB *cb, long x, long y, long cx,
                long cy) {
  PM_HAB hab = pm_queryThreadHab();
  if (!hab || !pm_registerClass(hab, kClass, noteProc, 0, sizeof(void *))) return;
  const int32_t w = cx > 0 ? static_cast<int32_t>(cx) : kWidth, ht = cy > 0 ? static_cast<int32_t>(cy) : kHeight;
  n->window = pm_createWindow(parent ? parent : PM_HWND_DESKTOP, kClass, "", WS_VISIBLE, x >= 0 ? static_cast<int32_t>(x) : 8,
                              y >= 0 ? static_cast<int32_t>(y) : 8, w, ht, owner, PM_HWND_TOP, 1, nullptr, nullptr);
  if (!n->window) return;
  pm_setWindowPtr(n->window, 0, n);
  pm_setFocus(n->window);
  if (cb && cb->window) cb->window(host, n->window);
}

void readPacket(Note *n, SDP_ADM *packet) {
  if (!packet) return;
  if (SDP_ITEM *first = sdp_first(packet))
    n->text.assign(reinterpret_cast<const char *>(sdp_data(first)), sdp_dlength(first));
}

}  // namespace

#ifdef GTC_NOTE_UNDERSCORE
#define NOTE_ENTRY(name) _##name
#else
#define NOTE_ENTRY(name) name
#endif

extern "C" {

__attribute__((visibility("default"))) GTC_CTL NOTE_ENTRY(ctlInit)(const char *current, uint32_t parent,
                                                                     uint32_t owner, GTC_HOST host, GTC_CB *cb,
                                                                     const char *title, long x, long y, long cx,
                                                                     long cy, const char *) {
  if (current && std::strcmp(current, "refuse") == 0) return 0;
  auto *n = new Note;
  n->text = current ? current : "";
  n->title = title ? title : "";
  openWindow(n, parent, owner, host, cb, x, y, cx, cy);
  return reinterpret_cast<GTC_CTL>(n);
}

// "click", "help": that notification's answer; "fail": -1; else 0.
__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlExecute)(GTC_CTL h, GTC_HOST host, GTC_CB *cb,
                                                                        SDP_ADM *contents, intptr_t) {
  Note *n = note(h);
  readPacket(n, contents);
  redraw(n);
  if (n->text == "click") return cb->click(host);
  // Once: a click or double click, then the next run ends normally with a
  // note that shows it ran again.
  if (n->text == "clickonce") {
    n->text = "clicked, ran again";
    return cb->click(host);
  }
  if (n->text == "dclickonce") {
    n->text = "double-clicked, ran again";
    return cb->dclick(host);
  }
  if (n->text == "menuonce") {
    n->text = "menu, ran again";
    return cb->menu(host);
  }
  if (n->text == "help") return cb->help(host);
  if (n->text == "fail") return -1;
  if (n->title.empty() || !n->window) return 0;
  // The operator's turn: the thread's messages until Enter or Esc.
  PM_HAB hab = pm_queryAnchorBlock(n->window);
  PM_QMSG m;
  n->ended = 0;
  while (!n->ended) {
    if (!pm_getMsg(hab, &m, 0, 0, 0)) {
      pm_postQueueMsg(hab, WM_QUIT, m.mp1, m.mp2);  // for the loop outside
      return cb->exit(host);
    }
    pm_dispatchMsg(hab, &m);
  }
  return n->ended == 2 ? cb->cancel(host) : 0;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlEvent)(GTC_CTL h, intptr_t event) {
  note(h)->lastEvent = event;
  return event + 1;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlExit)(GTC_CTL h) {
  if (note(h)->window) pm_destroyWindow(note(h)->window);
  delete note(h);
  return 0;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlPack)(GTC_CTL h, SDP_ADM *packet) {
  const std::string &t = note(h)->text;
  return sdp_append(packet, 0, 0, 1, 7, 1, static_cast<uint32_t>(t.size()), t.data()) ? 0 : 1;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlUnpack)(GTC_CTL h, SDP_ADM *packet) {
  readPacket(note(h), packet);
  redraw(note(h));
  return 0;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlCurrent)(GTC_CTL h) {
  return static_cast<intptr_t>(note(h)->text.size());
}

// "noobj": the control keeps no application objects.
__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlObjectType)(GTC_CTL h) {
  return note(h)->text == "noobj" ? 2 : 'X';
}

#ifndef GTC_NOTE_NO_ERROR
__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlError)(GTC_CTL) { return 17; }
#endif

// A procedure for gtc_op: sets the note's text, answers its length.
__attribute__((visibility("default"))) intptr_t noteSet(GTC_CTL h, intptr_t text, intptr_t, intptr_t) {
  note(h)->text = reinterpret_cast<const char *>(text);
  redraw(note(h));
  return static_cast<intptr_t>(note(h)->text.size());
}

}  // extern "C"
