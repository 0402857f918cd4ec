// The session, the graph debugger and the form-handler binding behind the
// handles of veq/dec.h (for the library and its tests).
#pragma once

#include <string>

#include "veq/bcl.h"
#include "veq/dec.h"
#include "veq/gtc.h"
#include "veq/osc.h"
#include "veq/osd.h"

struct gedDebug;

// The form handler "veqbfh$$" bound by name, and the callback block that
// the debugger views get with the binding's address as host handle.
class dec_dll_Callb {
 public:
  // The library is "veqbfh$$.dll" unless named otherwise (the tests).
  dec_dll_Callb(COM_DLL *context, PM_HAB hab, const char *library = "veqbfh$$.dll");
  ~dec_dll_Callb();
  dec_dll_Callb(const dec_dll_Callb &) = delete;
  dec_dll_Callb &operator=(const dec_dll_Callb &) = delete;
  // Loads the library and its seven entries; a library lacking one is
  // freed again. True when bound.
  bool load();
  void unload();
  bool Loaded() const { return module_ != nullptr; }
  const GTC_CB *Block() const { return &block_; }

  COM_DLL *context;
  PM_HAB hab;
  int (*frmConsist)(BFH_FORM *, intptr_t) = nullptr;
  BFH_FORM *(*frmCopy)(BFH_FORM *, intptr_t) = nullptr;
  BFH_FORM *(*frmCreate)(intptr_t, uint16_t) = nullptr;
  int (*frmPack)(BFH_FORM *, intptr_t, SDP_ADM *) = nullptr;
  int (*frmRemove)(BFH_FORM *, intptr_t) = nullptr;
  BFH_FORM *(*frmUnpack)(intptr_t, SDP_ADM *, SDP_ITEM *, intptr_t) = nullptr;
  int (*frmExchange)(BFH_EXCHANGE *) = nullptr;

 private:
  OSD_HMODULE module_ = nullptr;
  const char *library_;
  GTC_CB block_{};
};

// The session's window object: made on the session's class, never shown.
class dec_win : public oscWindow {
 public:
  explicit dec_win(const oscWindowClass *cls) : oscWindow(cls) {}
  ~dec_win() override = default;
};

struct dec_ses_Adm : public bclObject {
  dec_ses_Adm(COM_DLL *context, PM_HAB hab, PM_HWND parent, intptr_t value);
  ~dec_ses_Adm();
  dec_ses_Adm(const dec_ses_Adm &) = delete;
  dec_ses_Adm &operator=(const dec_ses_Adm &) = delete;
  // Takes the debugger out of the list: true when it was there.
  bool Unlink(dec_nsk_Adm *debugger);

  COM_DLL *context;
  PM_HWND parent;
  intptr_t value;
  dec_win *window = nullptr;
  dec_dll_Callb dll;
  bclList debuggers;
  oscWindowClass *windowClass = nullptr;
  long x = 0, y = 0, cx = 0, cy = 0;
  long screenCx = 0, screenCy = 0;
  void *user = nullptr;
};

struct dec_nsk_Adm : public bclObject {
  dec_nsk_Adm(dec_ses_Adm *session, const SDP_ITEM *program, const char *title);
  ~dec_nsk_Adm();
  dec_nsk_Adm(const dec_nsk_Adm &) = delete;
  dec_nsk_Adm &operator=(const dec_nsk_Adm &) = delete;

  gedDebug *view = nullptr;
  const SDP_ITEM *program;
  dec_ses_Adm *session;
  BCLBOOL stopNext = 0;
  BCLBOOL stopAfterInterrupt = 0;
  void *user = nullptr;
};

// The 21 lines of the debugger view's element description, joined.
std::string dec_description();
