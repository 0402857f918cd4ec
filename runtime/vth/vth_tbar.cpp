// The tool bar record and its elements (veq/vth_tbar.h), and the push
// buttons and drop-down lists the key road asks for, least form
// (veq/vth_key.h): no button takes a mnemonic and no drop-down opens.
#include "veq/vth_tbar.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

VTH_TBAR *g_tbar = nullptr;
int g_softkeys = 0;  // the key road's switch: the tool bar shows the soft keys

VTH_TBAR_EL *findWindow(PM_HWND window) {
  if (g_tbar == nullptr || g_tbar->first == nullptr) return nullptr;
  VTH_TBAR_EL *e = g_tbar->first;
  do {
    if (e->window == window) return e;
    e = e->next;
  } while (e != g_tbar->first);
  return nullptr;
}

// Links e in front of `at` (a list member).
void linkBefore(VTH_TBAR_EL *e, VTH_TBAR_EL *at) {
  e->next = at;
  e->prev = at->prev;
  at->prev->next = e;
  at->prev = e;
}

void unlink(VTH_TBAR_EL *e) {
  if (e->next == e) {
    g_tbar->first = nullptr;
  } else {
    e->prev->next = e->next;
    e->next->prev = e->prev;
    if (g_tbar->first == e) g_tbar->first = e->next;
  }
  e->next = e->prev = nullptr;
}

void *firstWord(const void *object) {
  if (object == nullptr) return nullptr;
  void *word = nullptr;
  std::memcpy(&word, object, sizeof word);
  return word;
}

void fill(VTH_TBAR_EL *e, PM_HWND window, VTH_TBAR_CALLBACK callback, void *userData, const void *object,
          int32_t dxbid, int32_t objbid, void *hook) {
  e->window = window;
  e->shown = 1;
  e->visible = 0;
  e->callback = callback;
  e->userData = userData;
  e->adm = firstWord(object);
  e->dxbid = dxbid;
  e->objbid = objbid;
  e->tlvUpdateHook = hook;
}

// Gives up a role the element holds, and the role's buffer name.
void clearRoles(VTH_TBAR_EL *e) {
  struct Role {
    VTH_TBAR_EL **el;
    char **name;
  } roles[] = {{&g_tbar->softkey, &g_tbar->softkeyName},
               {&g_tbar->status, &g_tbar->statusName},
               {&g_tbar->guidance, &g_tbar->guidanceName},
               {&g_tbar->message, &g_tbar->messageName}};
  for (const Role &r : roles)
    if (*r.el == e) {
      *r.el = nullptr;
      std::free(*r.name);
      *r.name = nullptr;
    }
}

void detachElement(VTH_TBAR_EL *e) {
  clearRoles(e);
  if (e->callback != nullptr) e->callback(e->userData);
  unlink(e);
  delete e;
}

}  // namespace

extern "C" {

VTH_TBAR *vth_tbar_new(void) { return new (std::nothrow) VTH_TBAR{}; }

int vth_tbar_delete(VTH_TBAR *tbar) {
  if (tbar == nullptr) return -1;
  VTH_TBAR *const saved = g_tbar;
  g_tbar = tbar;
  while (tbar->first != nullptr) detachElement(tbar->first);
  for (char *name : {tbar->softkeyName, tbar->guidanceName, tbar->statusName, tbar->messageName}) std::free(name);
  g_tbar = saved == tbar ? nullptr : saved;
  delete tbar;
  return 0;
}

VTH_TBAR *vth_tbar_current(void) { return g_tbar; }

VTH_TBAR *vth_tbar_setCurrent(VTH_TBAR *tbar) {
  VTH_TBAR *const old = g_tbar;
  g_tbar = tbar;
  return old;
}

int vth_tbar_attach(PM_HWND window, PM_HWND reference, int kind, int mode, VTH_TBAR_CALLBACK callback,
                    void *userData, const void *object, int32_t dxbid, int32_t objbid, void *hook) {
  if (g_tbar == nullptr) return -1;
  if (mode < 0 || mode > 3) return mode;
  auto *e = new (std::nothrow) VTH_TBAR_EL{};
  if (e == nullptr) return -1;
  fill(e, window, callback, userData, object, dxbid, objbid, hook);
  e->kind = static_cast<uint8_t>(kind);
  VTH_TBAR_EL *const first = g_tbar->first;
  if (first == nullptr) {
    e->next = e->prev = e;
    g_tbar->first = e;
    return 0;
  }
  VTH_TBAR_EL *ref = mode == 1 || mode == 2 ? findWindow(reference) : nullptr;
  switch (mode) {
    case 0:
      linkBefore(e, first);
      g_tbar->first = e;
      break;
    case 1:
      linkBefore(e, ref != nullptr ? ref : first);
      g_tbar->first = e;
      break;
    case 2:
      linkBefore(e, ref != nullptr ? ref->next : first);  // in front of the first is at the end
      break;
    default:
      linkBefore(e, first);
      break;
  }
  return 0;
}

int vth_tbar_detach(PM_HWND window) {
  VTH_TBAR_EL *e = findWindow(window);
  if (e == nullptr) return 0;
  detachElement(e);
  return 1;
}

VTH_TBAR_EL *vth_tbar_replace(PM_HWND window, PM_HWND newWindow, VTH_TBAR_CALLBACK callback, void *userData,
                              const void *object, int32_t dxbid, int32_t objbid, void *hook) {
  VTH_TBAR_EL *e = findWindow(window);
  if (e == nullptr) return nullptr;
  if (e->callback != nullptr) e->callback(e->userData);
  fill(e, newWindow, callback, userData, object, dxbid, objbid, hook);
  return e;
}

VTH_TBAR_EL *vth_tbar_show(PM_HWND window) {
  VTH_TBAR_EL *e = findWindow(window);
  if (e == nullptr) return nullptr;
  pm_showWindow(window, 1);
  e->shown = 1;
  return e;
}

VTH_TBAR_EL *vth_tbar_hide(PM_HWND window) {
  VTH_TBAR_EL *e = findWindow(window);
  if (e == nullptr) return nullptr;
  pm_showWindow(window, 0);
  e->shown = 0;
  return e;
}

VTH_TBAR_EL *vth_tbar_setvisible(PM_HWND window) {
  VTH_TBAR_EL *e = findWindow(window);
  if (e != nullptr) e->visible = 1;
  return e;
}

int vth_tbar_isvisible(PM_HWND window) {
  const VTH_TBAR_EL *e = findWindow(window);
  return e != nullptr ? e->visible : 0;
}

void vth_tbar_minimize(VTH_TBAR_EL *first) {
  if (first == nullptr) return;
  VTH_TBAR_EL *e = first;
  do {
    pm_showWindow(e->window, 0);
    e->visible = 0;
    e = e->next;
  } while (e != nullptr && e != first);
}

int vth_tbar_set(PM_HWND window, int role, const char *text) {
  VTH_TBAR_EL *e = findWindow(window);
  if (e == nullptr) return 0;
  VTH_TBAR_EL **el = nullptr;
  char **name = nullptr;
  switch (role) {
    case VTH_TBAR_SOFTKEY: el = &g_tbar->softkey, name = &g_tbar->softkeyName; break;
    case VTH_TBAR_STATUS: el = &g_tbar->status, name = &g_tbar->statusName; break;
    case VTH_TBAR_GUIDANCE: el = &g_tbar->guidance, name = &g_tbar->guidanceName; break;
    case VTH_TBAR_MESSAGE: el = &g_tbar->message, name = &g_tbar->messageName; break;
    default: return role;
  }
  if (text != nullptr && text[0] != '\0') {
    const size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy == nullptr) return -1;
    std::memcpy(copy, text, n);
    std::free(*name);
    *name = copy;
  }
  *el = e;
  return 1;
}

int vth_tbar_istoolbar(void) { return g_tbar != nullptr && g_tbar->first != nullptr ? 1 : 0; }
int vth_tbar_issoftkey(void) { return g_softkeys != 0 || (g_tbar != nullptr && g_tbar->softkey != nullptr) ? 1 : 0; }
int vth_tbar_isstatus(void) { return g_tbar != nullptr && g_tbar->status != nullptr ? 1 : 0; }
int vth_tbar_ismessage(void) { return g_tbar != nullptr && g_tbar->message != nullptr ? 1 : 0; }
int vth_tbar_isguidance(void) { return g_tbar != nullptr && g_tbar->guidance != nullptr ? 1 : 0; }

int vth_tbar_setSoftkey(int on) {
  const int old = g_softkeys;
  g_softkeys = on != 0 ? 1 : 0;
  return old;
}

const char *vth_tbar_getsoftkeyname(void) { return g_tbar != nullptr ? g_tbar->softkeyName : nullptr; }
const char *vth_tbar_getguidancename(void) { return g_tbar != nullptr ? g_tbar->guidanceName : nullptr; }
const char *vth_tbar_getstatusname(void) { return g_tbar != nullptr ? g_tbar->statusName : nullptr; }
const char *vth_tbar_getmessagename(void) { return g_tbar != nullptr ? g_tbar->messageName : nullptr; }

void vth_tbar_setsoftkeyqel(SKH_BAR *bar) {
  if (g_tbar != nullptr) g_tbar->softkeyBar = bar;
}
SKH_BAR *vth_tbar_getsoftkeyqel(void) { return g_tbar != nullptr ? g_tbar->softkeyBar : nullptr; }

void *vth_tbar_getadm(void *userData) {
  if (g_tbar == nullptr || g_tbar->first == nullptr) return nullptr;
  VTH_TBAR_EL *e = g_tbar->first;
  do {
    if (e->userData == userData) return e->adm;
    e = e->next;
  } while (e != g_tbar->first);
  return nullptr;
}

void *vth_tbar_getFirstAdm(void) {
  return g_tbar != nullptr && g_tbar->first != nullptr ? g_tbar->first->adm : nullptr;
}

void *vth_tbar_getLastAdm(void) {
  return g_tbar != nullptr && g_tbar->first != nullptr ? g_tbar->first->prev->adm : nullptr;
}

void *vth_tbar_getNextAdm(void *adm) {
  if (g_tbar == nullptr || g_tbar->first == nullptr) return nullptr;
  VTH_TBAR_EL *e = g_tbar->first;
  do {
    if (e->adm == adm) return e->next != g_tbar->first ? e->next->adm : nullptr;
    e = e->next;
  } while (e != g_tbar->first);
  return nullptr;
}

int32_t vth_tbar_getobjbid(PM_HWND window) {
  const VTH_TBAR_EL *e = findWindow(window);
  return e != nullptr ? e->objbid : 0;
}

int32_t vth_tbar_getdxbid(PM_HWND window) {
  const VTH_TBAR_EL *e = findWindow(window);
  return e != nullptr ? e->dxbid : 0;
}

void *vth_tbar_gettlvUpdateHook(PM_HWND window) {
  const VTH_TBAR_EL *e = findWindow(window);
  return e != nullptr ? e->tlvUpdateHook : nullptr;
}

int vth_tbar_layout(VTH_TBAR_EL *first, const PM_RECT *frame, int32_t left, int32_t bottom, int32_t right,
                    int32_t top, PM_RECT *out, int count) {
  if (first == nullptr || frame == nullptr) return 0;
  int n = 0;
  VTH_TBAR_EL *e = first;
  do {
    PM_RECT r{};
    if (e->shown != 0) {
      PM_SWP swp{};
      pm_queryWindowPos(e->window, &swp);
      const int32_t cx = swp.cx, cy = swp.cy;
      switch (e->kind) {
        case VTH_TBAR_TOP:
          r = {frame->xLeft + left, frame->yTop - top - cy, frame->xLeft + left + cx, frame->yTop - top};
          top += cy;
          break;
        case VTH_TBAR_LEFT:
          r = {frame->xLeft + left, frame->yTop - top - cy, frame->xLeft + left + cx, frame->yTop - top};
          left += cx;
          break;
        case VTH_TBAR_RIGHT:
          r = {frame->xRight - right - cx, frame->yTop - top - cy, frame->xRight - right, frame->yTop - top};
          right += cx;
          break;
        case VTH_TBAR_BOTTOM:
          r = {frame->xLeft + left, frame->yBottom + bottom, frame->xLeft + left + cx, frame->yBottom + bottom + cy};
          bottom += cy;
          break;
        default:
          break;
      }
    }
    if (out != nullptr && n < count) out[n] = r;
    ++n;
    e = e->next;
  } while (e != nullptr && e != first);
  return n;
}

int vth_tbar_move(VTH_TBAR_EL *first, PM_HWND frame, int32_t left, int32_t bottom, int32_t right, int32_t top) {
  if (first == nullptr) return 0;
  PM_SWP swp{};
  pm_queryWindowPos(frame, &swp);
  const PM_RECT rect{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
  int n = 0;
  VTH_TBAR_EL *e = first;
  do {
    ++n;
    e = e->next;
  } while (e != nullptr && e != first);
  auto *places = new (std::nothrow) PM_RECT[static_cast<size_t>(n)];
  if (places == nullptr) return 0;
  vth_tbar_layout(first, &rect, left, bottom, right, top, places, n);
  e = first;
  for (int i = 0; i < n; ++i, e = e->next)
    if (e->shown != 0 && e->kind <= VTH_TBAR_BOTTOM)
      pm_setWindowPos(e->window, PM_HWND_TOP, places[i].xLeft, places[i].yBottom, 0, 0, SWP_MOVE | SWP_ZORDER);
  delete[] places;
  return 0;
}

int vth_tbar_refresh(void) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->primary == nullptr) return 0;
  PM_SWP swp{};
  pm_queryWindowPos(g->primary->frame, &swp);
  // The same place once more: the frame procedure lays out the frame and
  // the tool bar around it.
  pm_setWindowPos(g->primary->frame, PM_HWND_TOP, swp.x, swp.y, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
  return 0;
}

}  // extern "C"
