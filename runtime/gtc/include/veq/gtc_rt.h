// Plug-in controls in the runtime: a control DLL and a form-handler DLL
// loaded by name for one control step, the callback block handed to the
// control, and the stack of running controls (the newest is current; while
// one exists, the VEQ-Basic statement gtc_op reaches it through hook 9).
#pragma once

#include <cstdint>

#include "veq/gtc.h"
#include "veq/osd.h"
#include "veq/sdp.h"

struct COM_POOLRQ;

extern "C" {

// Entry tables, in the object's order.
inline constexpr int GTC_NCTL = 9;  // ctlCurrent ... ctlError
inline constexpr int GTC_NFRM = 7;  // frmConsist ... frmExchange

struct GTC_OBJ {
  GTC_OBJ *previous;
  GTC_CTL control;    // what ctlInit answered
  intptr_t bufferId;  // the buffer of "bu", passed to the form entry points
  void *ctl[GTC_NCTL];
  OSD_HMODULE ctlModule;
  void *frm[GTC_NFRM];
  OSD_HMODULE frmModule;
  uint32_t window;    // reported through the window callback
  GTC_CB callbacks;
  char *contentsBuffer, *contentsItem, *objectName;
  SDP_ADM *packet;
  void *windowEntry;  // the window handler's list entry of the window
  COM_POOLRQ *pool;   // the pool request of object reads (first read on)
  uint8_t *poolBuf;   // the pool entry the packet of the last read is on
  int running;        // 1 while ctlExecute runs (the operator's turn)
};

// What the control step hands to gtc_init.
struct GTC_START {
  const char *ctlDll, *frmDll;
  const char *current;        // or null
  int16_t x, y, cx, cy;       // -1 when not given
  intptr_t bufferId;
  const char *title;          // or null
  const char *contentsBuffer, *contentsItem;  // or null
  const char *objectName;     // or null
  int suppressClick;
  const char *workFile;
};

// Loads a DLL into *module (nothing when it holds one already) and looks up
// each entry name (without, then with its leading '_') into entries: 0, 2
// the DLL cannot be loaded, 3 an entry is missing (the DLL is freed).
int gtc_ldll(const char *name, OSD_HMODULE *module, const char *const *names, int count, void **entries);
void gtc_fdll(OSD_HMODULE *module);
// A procedure of the control DLL (which 0) or the form DLL: 0, 2 the DLL is
// not loaded, 3 not found (*entry null).
int gtc_proc(GTC_OBJ *obj, int which, const char *name, void **entry);
// Fills and clears the callback block.
void gtc_mkproc(GTC_CB *cb, int suppressClick);
void gtc_frproc(GTC_CB *cb);

GTC_OBJ *gtc_init(const GTC_START *start);
// 1 after a run, 7 when the control failed (-1), 2 without an object.
int gtc_execute(GTC_OBJ *obj, intptr_t *reason, intptr_t active);
intptr_t gtc_event(GTC_OBJ *obj, intptr_t event);  // 2 without an object
intptr_t gtc_error(GTC_OBJ *obj);                  // 0 without an object
intptr_t gtc_objtype(GTC_OBJ *obj);                // 2 without an object
int gtc_exit(GTC_OBJ *obj);
GTC_OBJ *gtc_current(void);

// Application object names: "\dir\file.ext" (or "d:\...") names the object
// "file" in directory "\dir"; "file.object" the object of an object file.
// 0 with the parts, 4 malformed (a path ending in '\', a name without '.').
int gtc_objname(const char *name, char *dirOrFile, char *object, int size);
// Reads the object (name null: the object's stored name) into the
// object's packet through the window handler's pool reader: 0, 1 the
// control keeps no objects (ctlObjectType 2; the pool is not touched), 2
// not read, 4 malformed name. The pool request is given back at gtc_exit.
int gtc_objread(GTC_OBJ *obj, const char *name);
// Writes the object's packet as an object of the control's kind: 0, 2
// nothing to write or the write failed, 4 malformed name, -4 no memory, -5
// a packet of 65,535 bytes or more.
int gtc_objwrite(GTC_OBJ *obj, const char *name);

}  // extern "C"
