// Sessions and their graph debuggers: the geometry that cascades the
// debugger windows, the list of debuggers, and the interpreter's question
// before each node.
#include <cstring>

#include "dec_int.h"
#include "veq/bind.h"
#include "veq/ged_ctl.h"
#include "veq/pm_ctl.h"

namespace {

constexpr long kCascadeX = 10, kCascadeY = 20;
constexpr uint8_t kGo = 105, kStepInto = 102, kStep = 107, kMenu = 3;

bool g_sessionCommon = false, g_debuggerCommon = false;

void openCommon(bool &done) {
  if (done) return;
  done = comOpenDll() != nullptr;
}

const char *const kDescription[] = {
    "Linedelim=@",
    "Namedelim=:@",
    "Attrdelim=;@",
    "Breakpoint:class=bitmap;org=dll;name=breakpoint;dll=veqged$$.dll@",
    "Cursor:class=bitmap;org=dll;name=cursor;dll=veqged$$.dll@",
    "Condition:class=condfield;visible=true;frame=true;input=yes;fullWidth=yes;height=16;width=100;nid=1@",
    "Subroutine:class=condfield;visible=true;frame=true;input=yes;fullWidth=yes;height=16;width=100;nid=2@",
    "Comment:class=field;visible=true;frame=true;input=yes;pos=326;height=16;width=290;nid=3@",
    "Expand:class=expand;bitmap=veqged$$.plus;bitmapOpen=veqged$$.minus@",
    "SaveBin:class=savebin;bitmap=veqged$$.clossave;bitmapOpen=veqged$$.opensave@",
    "DropBin:class=dropbin;bitmap=veqged$$.closdrop;bitmapOpen=veqged$$.opendrop@",
    "Main:class=head;bitmap=veqged$$.main;nid=1024@",
    "Iteration:class=node;bitmap=veqged$$.iter;field=Comment;field=Condition;nid=1@",
    "Condition:class=node;bitmap=veqged$$.cond;field=Comment;field=Condition;nid=2@",
    "Switch:class=node;bitmap=veqged$$.select;field=Comment;nid=3@",
    "Processing:class=leaf;bitmap=veqged$$.proc;field=Comment;nid=4@",
    "Subroutine:class=leaf;bitmap=veqged$$.subr;field=Comment;field=Subroutine;nid=5@",
    "Break:class=leaf;bitmap=veqged$$.break;field=Comment;nid=6@",
    "Except:class=node;bitmap=veqged$$.except;field=Comment;nid=9@",
    "Deffunc:class=leaf;bitmap=veqged$$.func;field=Comment;nid=7@",
    "Defstruc:class=leaf;bitmap=veqged$$.struct;field=Comment;nid=8@",
};

}  // namespace

std::string dec_description() {
  std::string text;
  for (const char *line : kDescription) text += line;
  return text;
}

dec_ses_Adm::dec_ses_Adm(COM_DLL *ctx, PM_HAB anchor, PM_HWND parentWindow, intptr_t last)
    : context(ctx), parent(parentWindow), value(last), dll(ctx, anchor) {
  ged_deb_anchor(parentWindow);
  windowClass = new oscWindowClass;
  if (windowClass) {
    windowClass->Register();
    window = new dec_win(windowClass);
  }
  screenCx = pm_querySysValue(SV_CXSCREEN);
  screenCy = pm_querySysValue(SV_CYSCREEN);
  x = screenCx / 16;
  y = screenCy / 16;
  cx = screenCx;
  cy = screenCy / 2;
}

dec_ses_Adm::~dec_ses_Adm() {
  while (debuggers.count() > 0) {
    debuggers.start();
    delete static_cast<dec_nsk_Adm *>(debuggers.get());
  }
  delete window;
  delete windowClass;
}

bool dec_ses_Adm::Unlink(dec_nsk_Adm *debugger) {
  if (!debugger || debuggers.count() == 0 || debuggers.position(debugger) != 0) return false;
  debuggers.linkout();
  return true;
}

dec_nsk_Adm::dec_nsk_Adm(dec_ses_Adm *owner, const SDP_ITEM *graph, const char *title)
    : program(graph), session(owner) {
  const std::string description = dec_description();
  view = ged_deb_new(description.c_str(), graph, reinterpret_cast<GTC_HOST>(&session->dll), session->dll.Block(),
                     session->parent, title, static_cast<int>(session->x), static_cast<int>(session->y),
                     static_cast<int>(session->cx), static_cast<int>(session->cy));
  if (session->debuggers.count() == 0 || session->debuggers.position(this) != 0) {
    session->debuggers.end();
    session->debuggers.linkin(this);
  }
  session->x += kCascadeX;
  session->y += kCascadeY;
}

dec_nsk_Adm::~dec_nsk_Adm() {
  session->Unlink(this);
  session->x -= kCascadeX;
  session->y -= kCascadeY;
  ged_deb_delete(view);
}

extern "C" {

VEQ_API dec_ses_Adm *dec_ses_new(COM_DLL *context, PM_HAB hab, PM_HWND parent, intptr_t value) {
  openCommon(g_sessionCommon);
  return new dec_ses_Adm(context, hab, parent, value);
}

VEQ_API intptr_t dec_ses_delete(dec_ses_Adm *session) {
  delete session;
  return 1;
}

VEQ_API dec_ses_Adm *dec_ses_setUserPointer(dec_ses_Adm *session, void *pointer) {
  if (session) session->user = pointer;
  return session;
}

VEQ_API void *dec_ses_userPointer(dec_ses_Adm *session) { return session ? session->user : nullptr; }

VEQ_API PM_HWND dec_ses_window(dec_ses_Adm *session) {
  return session && session->window ? session->window->Client() : 0;
}

VEQ_API dec_nsk_Adm *dec_nsk_new(dec_ses_Adm *session, const SDP_ITEM *program, const char *title) {
  openCommon(g_debuggerCommon);
  if (!session) return nullptr;
  auto *d = new dec_nsk_Adm(session, program, title);
  if (d && !d->view) {
    delete d;
    return nullptr;
  }
  return d;
}

VEQ_API intptr_t dec_nsk_delete(dec_nsk_Adm *debugger) {
  if (!debugger) return 0;
  const bool listed = debugger->session->Unlink(debugger);
  delete debugger;
  return listed ? 1 : 0;
}

VEQ_API intptr_t dec_nsk_onStep(dec_nsk_Adm *d, const SDP_ITEM *node) {
  if (!d) return kGo;
  const intptr_t answer = ged_deb_onStep(d->view, node);
  if (!d->stopNext && !d->stopAfterInterrupt && answer != 101 && answer != 106) {
    d->stopNext = 0;
    d->stopAfterInterrupt = 0;
    return kGo;
  }
  const intptr_t code = ged_deb_execute(d->view, node);
  if (code == kMenu) {
    d->stopNext = 0;
    d->stopAfterInterrupt = 1;
    return kMenu;
  }
  d->stopNext = (code == kStepInto || code == kStep) ? 1 : 0;
  d->stopAfterInterrupt = 0;
  return static_cast<uint8_t>(code);
}

VEQ_API intptr_t dec_nsk_event(dec_nsk_Adm *d, intptr_t code) { return ged_deb_event(d ? d->view : nullptr, code); }

VEQ_API dec_nsk_Adm *dec_nsk_setUserPointer(dec_nsk_Adm *d, void *pointer) {
  if (d) d->user = pointer;
  return d;
}

VEQ_API void *dec_nsk_userPointer(dec_nsk_Adm *d) { return d ? d->user : nullptr; }

VEQ_API PM_HWND dec_nsk_window(dec_nsk_Adm *d) { return d ? ged_deb_window(d->view) : 0; }

}  // extern "C"
