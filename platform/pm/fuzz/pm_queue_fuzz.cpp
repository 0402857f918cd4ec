// Fuzz target: a thread's message queue against a plain model of it. The
// bytes are a script of posts to three windows, typed keys, focus moves,
// disabling and enabling the focus window, message datagrams from another
// process (any bytes; those the queue takes are modelled as posts), and
// takes and peeks with and without a window or message filter. The model is
// a list in arrival order looked through from the front on every take, with
// keyboard input going to the focus window (else the active one) as it is
// when the key is taken, and dropped while that window takes no input. Every
// take must give what the model gives; a difference ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <optional>

#include "veq/pm.h"

namespace {

PM_MR rec_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defWindowProc(h, msg, mp1, mp2); }

struct model_msg {
  PM_HWND hwnd;
  uint32_t msg;
  PM_MP mp1, mp2;
  bool keyboard;
};

struct world {
  PM_HAB hab = 0;
  PM_HWND t = 0, a = 0, b = 0;
  PM_HWND focus = 0;
  bool a_disabled = false;
  PM_MP serial = 0;
  std::deque<model_msg> model;

  PM_HWND win(unsigned i) const { return i == 0 ? a : i == 1 ? b : t; }

  PM_HWND key_target(bool *drop) const {
    PM_HWND to = focus ? focus : t;
    *drop = to == a && a_disabled;
    return to;
  }

  std::optional<PM_QMSG> model_take(PM_HWND filter, uint32_t first, bool remove) {
    bool drop = false;
    PM_HWND to = key_target(&drop);
    for (auto it = model.begin(); it != model.end();) {
      if (it->keyboard) {
        if (drop) {
          it = remove ? model.erase(it) : it + 1;
          continue;
        }
        it->hwnd = to;
      }
      if ((first && it->msg != first) || (filter && it->hwnd != filter)) {
        ++it;
        continue;
      }
      PM_QMSG m{};
      m.hwnd = it->hwnd;
      m.msg = it->msg;
      m.mp1 = it->mp1;
      m.mp2 = it->mp2;
      if (remove) model.erase(it);
      return m;
    }
    return std::nullopt;
  }

  // A datagram of another process: mostly well formed for one of the
  // windows, its message and parameters from the bytes.
  void remote(const uint8_t *p, size_t n) {
    uint8_t d[32] = {'P', 'M', 'W', 'M', 1, 0, 0, 0};
    const uint8_t mode = n > 0 ? p[0] : 0;
    const PM_HWND h = win(mode % 3);
    for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    for (size_t i = 1; i < n && i <= 20; ++i) d[11 + i] = p[i];  // message, mp1, mp2
    if (mode & 0x80) d[mode & 31] ^= p[n > 1 ? 1 : 0];  // a spoilt datagram now and then
    const size_t length = (mode & 0x40) ? mode % 40 : 32;
    if (pm_deliverRemotePost(d, length) != 1) return;
    auto get = [&](int at, int bytes) {
      uint64_t v = 0;
      for (int i = 0; i < bytes; ++i) v = v << 8 | d[at + i];
      return v;
    };
    model.push_back({static_cast<PM_HWND>(get(8, 4)), static_cast<uint32_t>(get(12, 4)),
                     static_cast<PM_MP>(get(16, 8)), static_cast<PM_MP>(get(24, 8)), false});
  }

  void take(unsigned how) {
    const PM_HWND filter = how == 3 ? a : 0;
    const uint32_t first = how == 1 ? uint32_t{WM_CHAR} : how == 2 ? uint32_t{WM_USER} : 0u;
    const bool remove = how != 4;
    PM_QMSG m{};
    const bool got = pm_peekMsg(hab, &m, filter, first, first, remove ? uint32_t{PM_REMOVE} : 0u) != 0;
    const std::optional<PM_QMSG> want = model_take(filter, first, remove);
    if (got != want.has_value()) std::abort();
    if (got && (m.hwnd != want->hwnd || m.msg != want->msg || m.mp1 != want->mp1 || m.mp2 != want->mp2))
      std::abort();
  }

  // Empties queue and model, the focus on a, a enabled.
  void reset() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) {
    }
    model.clear();
    pm_enableWindow(a, 1);
    a_disabled = false;
    pm_setFocus(a);
    focus = a;
  }
};

world &the_world() {
  static world *w = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    auto *x = new world;
    x->hab = pm_initialize();
    if (!x->hab || !pm_createMsgQueue(x->hab, 0) || !pm_registerClass(x->hab, "Rec", rec_proc, 0, 16)) std::abort();
    // Invisible windows: nothing to paint, so only what is posted comes out.
    x->t = pm_createWindow(PM_HWND_DESKTOP, "Rec", "top", 0, 0, 0, 100, 100, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    x->a = pm_createWindow(x->t, "Rec", "", 0, 0, 0, 20, 20, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    x->b = pm_createWindow(x->t, "Rec", "", 0, 30, 0, 20, 20, 0, PM_HWND_TOP, 2, nullptr, nullptr);
    if (!x->t || !x->a || !x->b || pm_setActiveWindow(x->t) != 1) std::abort();
    return x;
  }();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  world &w = the_world();
  w.reset();
  for (size_t i = 0; i < size;) {
    const uint8_t op = data[i++];
    switch (op % 8) {
      case 0:  // a post to a, b or the top window
        ++w.serial;
        if (pm_postMsg(w.win(op >> 3 & 3), WM_USER, w.serial, 0) != 1) std::abort();
        w.model.push_back({w.win(op >> 3 & 3), WM_USER, w.serial, 0, false});
        break;
      case 1: {  // a typed key
        ++w.serial;
        const auto ch = static_cast<uint16_t>('a' + w.serial % 26);
        pm_headlessKey(KC_CHAR, 0, ch, 0);
        bool drop = false;
        const PM_HWND to = w.key_target(&drop);
        if (!drop) w.model.push_back({to, WM_CHAR, KC_CHAR | PM_MP(1) << 16, ch, true});
        break;
      }
      case 2:  // the focus to a, b, the top window or none
        w.focus = (op >> 3 & 3) == 3 ? 0 : w.win(op >> 3 & 3);
        pm_setFocus(w.focus);
        break;
      case 3:  // a disabled or enabled
        w.a_disabled = (op >> 3 & 1) != 0;
        pm_enableWindow(w.a, w.a_disabled ? 0 : 1);
        break;
      case 4: {  // a datagram of another process
        const size_t n = std::min<size_t>(size - i, 21);
        w.remote(data + i, n);
        i += n;
        break;
      }
      default:  // takes: any, WM_CHAR, WM_USER, a's only, a peek
        w.take((op >> 3) % 5);
        break;
    }
  }
  return 0;
}
