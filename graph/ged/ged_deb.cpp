// The debugger view (ged_deb_): a graph program shown in a debugger
// window, the cursor moved onto the node the interpreter is about to run,
// and the developer's command waited for.
#include "ged_ctl_int.h"
#include "veq/bind.h"
#include "veq/osd_win.h"

namespace {

constexpr long kAround = 4;

void invalidateStep(gedWindow *w, const gedGraphStep *s) {
  gedInvalidate(w->Client(), s->x - kAround, s->y - kAround, s->Right() + kAround, s->Bottom() + kAround);
}

}  // namespace

gedDebug::~gedDebug() {
  if (packet) sdp_close(packet);
  if (window) window->Destroy();
  delete windowClass;
  delete window;
}

extern "C" {

VEQ_API PM_HAB ged_deb_anchor(PM_HWND window) { return oscEngine::Anchor(window); }

VEQ_API gedDebug *ged_deb_new(const char *description, const SDP_ITEM *graph, GTC_HOST host, const GTC_CB *block,
                              PM_HWND parent, const char *title, int x, int y, int cx, int cy) {
  comOpenDll();
  auto *view = new gedDebug;
  if (!view) return nullptr;
  view->packet = graph ? sdp_oprd(nullptr, graph) : nullptr;
  view->windowClass = new debWindowClass;
  if (view->windowClass) view->windowClass->Register();
  view->window = view->windowClass ? new debugWindow(view->windowClass, description, host, block) : nullptr;
  if (!view->window || !view->window->Make(title, parent, x, y, cx, cy, nullptr)) {
    delete view;
    return nullptr;
  }
  debugWindow *w = view->window;
  if (view->packet && w->Graph()) w->Graph()->Unpack(view->packet);
  if (gedGraph *g = w->Graph(); g && w->Lists())
    g->DebugBitmaps(w->Lists()->bitmaps.Bitmap("Breakpoint"), w->Lists()->bitmaps.Bitmap("Cursor"));
  w->AdjustHeight(cy);
  w->AdjustWidth(cx);
  if (view->packet) sdp_close(view->packet);
  view->packet = nullptr;
  // Between runs the window and its buttons take no input.
  w->DisableButtons();
  w->Show(1);
  pm_updateWindow(w->Frame());
  return view;
}

VEQ_API intptr_t ged_deb_onStep(gedDebug *view, const SDP_ITEM *node) {
  debugWindow *w = view ? view->window : nullptr;
  gedGraph *g = w ? w->Graph() : nullptr;
  if (!g || !w->Client()) return 100;
  g->StepDeselect();
  if (g->currentStep) {
    invalidateStep(w, g->currentStep);
  } else {
    pm_invalidateRect(w->Client(), nullptr, 1);
  }
  pm_updateWindow(w->Client());
  oscStandardPS ps(w->Client());
  if (view->cursor) view->cursor->EraseCursor(w->Client(), ps);
  gedGraphStep *s = g->FindCurrent(reinterpret_cast<uintptr_t>(node));
  view->cursor = s;
  // A node no step came from: no cursor, run on.
  if (!s) return 100;
  s->DrawCursor(w->Client(), ps);
  invalidateStep(w, s);
  if (s->breakpoint) return 101;
  if (g->IsOnStepOver()) return 106;
  return 100;
}

VEQ_API intptr_t ged_deb_execute(gedDebug *view, const SDP_ITEM *) {
  debugWindow *w = view ? view->window : nullptr;
  if (!w || !w->Client()) return 104;
  w->ToTop();
  w->Enable();
  w->EnableButtons();
  osd_win_setFocus(w->Client());
  w->ExecutingOn();
  if (w->Graph()) w->Graph()->StepSelect();
  pm_updateWindow(w->Client());
  const int code = oscEngine::Dispatcher();
  // The window may have been closed during the run.
  if (view->window->Client()) {
    w->ExecutingOff();
    w->DisableButtons();
    w->Disable();
  }
  return code;
}

VEQ_API intptr_t ged_deb_event(gedDebug *, intptr_t code) { return oscEngine::Event(static_cast<int>(code)); }

VEQ_API PM_HWND ged_deb_window(gedDebug *view) { return view && view->window ? view->window->Frame() : 0; }

VEQ_API gedDebug *ged_deb_delete(gedDebug *view) {
  delete view;
  return view;
}

}  // extern "C"
