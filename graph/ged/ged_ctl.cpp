// The three ways into the graph editor besides the debugger view: the
// window class "VeqGraphControl" (its procedure and the control record it
// keeps in the third window word), the plug-in control entries that run the
// editor modally in a frame of its own, and the graph-content functions.
#include <cstdio>
#include <cstring>

#include "ged_ctl_int.h"
#include "ged_default.h"
#include "veq/bind.h"
#include "veq/ged_ctl.h"
#include "veq/osd_win.h"
#include "veq/pm_ctl.h"

namespace {

constexpr int32_t kRecordWord = 8;  // the third window word
constexpr size_t kDescriptionBuffer = 4096;
const char kUntitled[] = "Graph Editor - (Untitled)";

bool g_comOpened = false;

void openCommon() {
  if (g_comOpened) return;
  g_comOpened = comOpenDll() != nullptr;
}

char *copyString(const char *text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto *p = static_cast<char *>(com_mem(n));
  if (p) std::memcpy(p, text, n);
  return p;
}

gedWindow *windowOf(gedAdm *control) { return control ? control->window : nullptr; }
gedGraph *graphOf(gedAdm *control) {
  gedWindow *w = windowOf(control);
  return w ? w->Graph() : nullptr;
}

// Step or branch: the branch for a head step or with Ctrl down.
bool wholeBranch(gedWindow *w) {
  BCLBOOL alt = 0, ctrl = 0, shift = 0;
  w->KeyState(&alt, &ctrl, &shift);
  gedGraphStep *s = w->Graph()->currentStep;
  return (s && s->IsHead()) || ctrl;
}

intptr_t writeFlag(TLV_ADM *buffer, const char *name, int on) {
  char text[16];
  std::snprintf(text, sizeof text, "%+d", on ? 1 : 0);
  return tlv_witem(buffer, 0xCE00, name, 0, text) ? 0 : 1;
}

}  // namespace

gedAdm::~gedAdm() {
  if (binFile) com_free(binFile);
  if (title) com_free(title);
  if (owner) osd_win_bringToTop(owner);
  delete window;
  delete windowClass;
}

gedRecord *GedGetAdm(PM_HWND window) { return static_cast<gedRecord *>(pm_queryWindowPtr(window, kRecordWord)); }
void GedSetAdm(PM_HWND window, gedRecord *record) { pm_setWindowPtr(window, kRecordWord, record); }

gedRecord *GedNewAdm(PM_HWND window) {
  if (gedRecord *held = GedGetAdm(window)) return held;
  auto *buffer = static_cast<char *>(com_imem(kDescriptionBuffer, 0));
  if (!buffer) return nullptr;
  const std::string &d = gedDefaultDescription();
  std::memcpy(buffer, d.data(), d.size() < kDescriptionBuffer - 1 ? d.size() : kDescriptionBuffer - 1);
  auto *record = new gedRecord;
  if (!record) {
    com_free(buffer);
    return nullptr;
  }
  // Kept before anything is built: building sends the window messages.
  GedSetAdm(window, record);
  oscEngine::Anchor(window);
  if (auto *adm = new gedAdm) {
    record->adm = adm;
    adm->window = new gedWindow(buffer, window);
    if (adm->window) adm->window->ExecutingOn();
  }
  com_free(buffer);
  return record;
}

gedAdm *GedControlOf(PM_HWND window) {
  gedRecord *r = GedGetAdm(window);
  return r ? r->adm : nullptr;
}

void GedDeleteAdm(gedRecord *record) {
  if (!record) return;
  delete record->adm;
  delete record;
}

extern "C" {

PM_MR GedWndFn(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CREATE:
      openCommon();
      return GedNewAdm(window) ? 0 : static_cast<PM_MR>(-1);
    case WM_DESTROY:
      if (gedRecord *record = GedGetAdm(window)) {
        GedSetAdm(window, nullptr);
        GedDeleteAdm(record);
      }
      return 1;
    default: return osd_win_defProc(window, msg, mp1, mp2);
  }
}

// Registers the control's class when the library comes into the process;
// refuses the load when that fails.
VEQ_API int veq_module_init(void) {
  // The class is the process's: a thread without a message queue registers
  // it as well.
  if (pm_registerClass(pm_queryThreadHab(), GED_CONTROL_CLASS, GedWndFn, CS_SIZEREDRAW, 12)) return 0;
  char text[96];
  std::snprintf(text, sizeof text, "_DLL_InitTerm(): RegisterClass() failed. Err=%ld", 1L);
  pm_messageBox(PM_HWND_DESKTOP, PM_HWND_DESKTOP, text, "VEQGEDP2.DLL", 0, MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

// ---- Plug-in control entries ------------------------------------------------------------

VEQ_API gedAdm *ctlInit(const char *description, PM_HWND parent, PM_HWND owner, GTC_HOST host,
                        const GTC_CB *block, const char *title, long x, long y, long cx, long cy,
                        const char *binFile) {
  openCommon();
  auto *adm = new gedAdm;
  if (!adm) return nullptr;
  adm->parent = parent;
  adm->owner = owner ? owner : parent;
  adm->title = copyString(title);
  adm->binFile = copyString(binFile);
  adm->x = x;
  adm->y = y;
  adm->cx = cx;
  adm->cy = cy;
  // A frame on the desktop has no anchor block of its parent: the owner's
  // then.
  if (!oscEngine::Anchor(parent) && adm->owner) oscEngine::Anchor(adm->owner);
  adm->windowClass = new gedWindowClass;
  if (adm->windowClass) adm->windowClass->Register();
  adm->window = adm->windowClass ? new gedWindow(adm->windowClass, description, host, block) : nullptr;
  if (!adm->window) {
    delete adm;
    return nullptr;
  }
  return adm;
}

VEQ_API intptr_t ctlExecute(gedAdm *control, GTC_HOST host, const GTC_CB *block, SDP_ADM *contents,
                            intptr_t activate) {
  gedWindow *w = windowOf(control);
  if (!w || !oscEngine::Hab()) return -1;
  w->SetCallback(host, block);
  const gedCallback *cb = w->Callback();
  w->ExecutingOn();
  if (!w->Client()) {
    if (!w->Make(control->title ? control->title : kUntitled, control->parent, control->x, control->y,
                 control->cx, control->cy, control->binFile)) {
      w->ExecutingOff();
      return -1;
    }
    if (contents)
      w->UnpackGraph(contents);
    else
      w->CreateGraph();
    if (activate) w->ToTop();
    w->Show(1);
    pm_updateWindow(w->Frame());
    cb->Window(static_cast<uint32_t>(w->Frame()));
    if (activate) osd_win_setFocus(w->Client());
  } else if (activate) {
    w->ToTop();
    osd_win_setFocus(w->Client());
  }
  w->Enable();
  if (w->Graph()) w->Graph()->UpdateFields();
  int code = 0;
  for (;;) {
    code = oscEngine::Dispatcher();
    if (code == 0) break;
    intptr_t answer = 0;
    // Only the notification procedures take no data: the data procedures
    // (6 to 14) are never called without their arguments.
    switch (code) {
      case 1: answer = cb->Exit(); break;
      case 2: answer = cb->Cancel(); break;
      case 3: answer = cb->Menu(); break;
      case 4: answer = cb->Click(); break;
      case 5: answer = cb->Dclick(); break;
      case 15: answer = cb->Help(); break;
      default: break;
    }
    if (answer != 0) break;
  }
  w->ExecutingOff();
  return code;
}

VEQ_API intptr_t ctlEvent(gedAdm *, intptr_t code) {
  oscEngine::Event(static_cast<int>(code));
  return 0;
}

VEQ_API intptr_t ctlPack(gedAdm *control, SDP_ADM *packet) {
  gedWindow *w = windowOf(control);
  return w ? w->PackGraph(packet) : 0xFF;
}

VEQ_API intptr_t ctlUnpack(gedAdm *control, SDP_ADM *packet) {
  if (gedWindow *w = windowOf(control)) w->UnpackGraph(packet);
  return 0;
}

VEQ_API GTC_DATA ctlCurrent(gedAdm *control) {
  gedGraph *g = graphOf(control);
  return g && g->currentStep ? g->currentStep->userId : 0;
}

VEQ_API intptr_t ctlObjectType(gedAdm *) { return 0; }
VEQ_API intptr_t ctlError(gedAdm *) { return 0; }

VEQ_API gedAdm *ctlExit(gedAdm *control) {
  delete control;
  return control;
}

// ---- Graph-content functions -------------------------------------------------------------

VEQ_API intptr_t getDclickEvent(gedAdm *control, TLV_ADM *buffer) {
  gedWindow *w = windowOf(control);
  if (!w || !w->Graph() || !buffer) return 1;
  const char *action = nullptr, *field = nullptr;
  w->Graph()->DclickEvent(&action, &field);
  if (!action) return 1;
  BCLBOOL alt = 0, ctrl = 0, shift = 0;
  w->KeyState(&alt, &ctrl, &shift);
  tlv_witem(buffer, 0xCF00, "dbaction", 0, action);
  tlv_witem(buffer, 0xCF00, "dbfield", 0, field ? field : "");
  writeFlag(buffer, "ctrl", ctrl);
  writeFlag(buffer, "shift", shift);
  writeFlag(buffer, "alt", alt);
  return 0;
}

VEQ_API intptr_t updateFields(gedAdm *control, TLV_ADM *) {
  if (gedGraph *g = graphOf(control)) g->UpdateFields();
  return 0;
}

VEQ_API intptr_t stepDelete(gedAdm *control, TLV_ADM *) {
  gedWindow *w = windowOf(control);
  if (!w || !w->Graph() || !w->Graph()->currentStep) return 0;
  if (wholeBranch(w))
    w->BranchRemove();
  else
    w->StepRemove();
  return 0;
}

VEQ_API intptr_t stepCut(gedAdm *control, TLV_ADM *) {
  gedWindow *w = windowOf(control);
  if (!w || !w->Graph() || !w->Graph()->currentStep) return 0;
  if (wholeBranch(w))
    w->BranchCut();
  else
    w->StepCut();
  return 0;
}

VEQ_API intptr_t stepCopy(gedAdm *control, TLV_ADM *) {
  gedWindow *w = windowOf(control);
  if (!w || !w->Graph() || !w->Graph()->currentStep) return 0;
  if (wholeBranch(w))
    w->BranchCopy();
  else
    w->StepCopy();
  return 0;
}

VEQ_API intptr_t stepPaste(gedAdm *control, TLV_ADM *) {
  gedWindow *w = windowOf(control);
  if (w && w->Graph() && w->Graph()->currentStep) w->Paste();
  return 0;
}

VEQ_API intptr_t stepCollapse(gedAdm *, TLV_ADM *) { return 0; }
VEQ_API intptr_t stepExpand(gedAdm *, TLV_ADM *) { return 0; }

VEQ_API intptr_t graphModified(gedAdm *control, TLV_ADM *buffer) {
  gedGraph *g = graphOf(control);
  if (g && buffer) writeFlag(buffer, "graphModif", g->modified);
  return 0;
}

VEQ_API intptr_t graphSyntax(gedAdm *control, TLV_ADM *buffer) {
  gedGraph *g = graphOf(control);
  if (g && buffer) writeFlag(buffer, "graphSyntax", g->Syntax());
  return 0;
}

}  // extern "C"
