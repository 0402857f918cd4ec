// Editing shared by the entry field and the multi-line entry field: the
// cursor and selection, storing the window text, the clipboard keys, the
// read-only refusal and the field's background.
#include <algorithm>

#include "ctl_internal.h"

namespace veq::pm::ctl {

void edit_put_cursor(edit_text &e, size_t to, bool extend) {
  e.cursor = std::min(to, e.text.size());
  if (!extend) e.anchor = e.cursor;
}

void edit_store(PM_HWND hwnd, edit_text &e, const std::string &window_text) {
  e.storing = true;
  pm_setWindowText(hwnd, window_text.c_str());
  e.storing = false;
}

bool edit_clip_key(PM_HWND hwnd, const key &k, uint32_t paste, uint32_t copy, uint32_t cut) {
  uint32_t msg = 0;
  if (k.is_vk(VK_INSERT) && k.shift())
    msg = paste;
  else if (k.is_vk(VK_INSERT) && k.ctrl())
    msg = copy;
  else if (k.is_vk(VK_DELETE) && k.shift())
    msg = cut;
  if (!msg) return false;
  pm_sendMsg(hwnd, msg, 0, 0);
  return true;
}

bool edit_refused(const edit_text &e) {
  if (!e.readonly) return false;
  pm_alarm();
  return true;
}

void edit_frame(PM_HPS ps, const PM_RECT &r, bool grey, bool border, int32_t field) {
  fill(ps, r, grey ? kFace : field);
  if (border) {
    outline(ps, r, kShadow);
    outline(ps, inset(r, 1), kInk);
  }
}

}  // namespace veq::pm::ctl
