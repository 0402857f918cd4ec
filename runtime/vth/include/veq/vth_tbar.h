// The tool bar: windows docked to the primary window along its top, left,
// right or bottom edge. Four elements can take over a runtime service: the
// soft-key element shows the soft-key labels, the status, guidance and
// message elements the status line, the guidance texts and the message
// line; each is tied by name to a runtime buffer the handlers write into.
//
// The window handler's open makes the record (vth_tbar_new) and keeps it as
// the current tool bar (vth_tbar_setCurrent); its close deletes it. Every
// operation below without a record argument works on the current record;
// without one, queries give null or 0.
#pragma once

#include <cstdint>

#include "veq/pm.h"

extern "C" {

struct SKH_BAR;

// Called with the element's user data when it is detached or replaced.
typedef void (*VTH_TBAR_CALLBACK)(void *userData);

enum : int {
  VTH_TBAR_TOP = 0,
  VTH_TBAR_LEFT = 1,
  VTH_TBAR_RIGHT = 2,
  VTH_TBAR_BOTTOM = 3,
};

// Roles of vth_tbar_set.
enum : int {
  VTH_TBAR_SOFTKEY = 0,
  VTH_TBAR_STATUS = 1,
  VTH_TBAR_GUIDANCE = 2,
  VTH_TBAR_MESSAGE = 3,
};

struct VTH_TBAR_EL {
  VTH_TBAR_EL *next, *prev;  // circular, in attach order from the first element
  uint8_t kind;              // VTH_TBAR_TOP .. VTH_TBAR_BOTTOM
  PM_HWND window;
  int shown;    // takes part in the layout
  int visible;  // cleared when the tool bar is minimized
  VTH_TBAR_CALLBACK callback;
  void *userData;
  void *adm;  // the first word of the attaching object's record
  int32_t dxbid, objbid;
  void *tlvUpdateHook;
};

struct VTH_TBAR {
  VTH_TBAR_EL *first;
  VTH_TBAR_EL *softkey, *guidance, *status, *message;
  char *softkeyName, *guidanceName, *statusName, *messageName;
  SKH_BAR *softkeyBar;
};

// A zeroed record, or null.
VTH_TBAR *vth_tbar_new(void);
// Frees the names, detaches every element (its callback with its user
// data) and frees the record: 0, or -1 for a null record.
int vth_tbar_delete(VTH_TBAR *tbar);
// The record the operations work on; setting returns the old one.
VTH_TBAR *vth_tbar_current(void);
VTH_TBAR *vth_tbar_setCurrent(VTH_TBAR *tbar);

// A new element, shown and not visible. Insert modes: 0 at the front; 1 in
// front of the reference window's element, becoming the first; 2 behind
// the reference window's element; 3 at the end. A reference window without
// an element puts it at the front (mode 1) or the end (mode 2). 0, -1 when
// memory fails or there is no record; another mode leaves nothing attached
// and returns the mode. `object` is the attaching object's record, whose
// first word is kept as administration data (may be null).
int vth_tbar_attach(PM_HWND window, PM_HWND reference, int kind, int mode, VTH_TBAR_CALLBACK callback,
                    void *userData, const void *object, int32_t dxbid, int32_t objbid, void *hook);
// Calls the element's callback, clears a role it holds (and that role's
// buffer name), unlinks and frees it. The element as it was before it was
// freed is not returned: 1 when one was detached, 0 (null) when the window
// has none.
int vth_tbar_detach(PM_HWND window);
// Calls the old callback with the old user data and puts in the new values;
// shown, not visible. The element, or null.
VTH_TBAR_EL *vth_tbar_replace(PM_HWND window, PM_HWND newWindow, VTH_TBAR_CALLBACK callback, void *userData,
                              const void *object, int32_t dxbid, int32_t objbid, void *hook);
VTH_TBAR_EL *vth_tbar_show(PM_HWND window);
VTH_TBAR_EL *vth_tbar_hide(PM_HWND window);
VTH_TBAR_EL *vth_tbar_setvisible(PM_HWND window);
int vth_tbar_isvisible(PM_HWND window);
// Hides every element of the list and clears every visible flag.
void vth_tbar_minimize(VTH_TBAR_EL *first);
// Gives the window's element a role; a non-empty text becomes that role's
// buffer name, an empty one keeps the old. 0 when the window has no
// element, the role itself when it is not one of the four, -1 when memory
// fails, 1 when set.
int vth_tbar_set(PM_HWND window, int role, const char *text);

int vth_tbar_istoolbar(void);
int vth_tbar_issoftkey(void);
int vth_tbar_isstatus(void);
int vth_tbar_ismessage(void);
int vth_tbar_isguidance(void);
const char *vth_tbar_getsoftkeyname(void);
const char *vth_tbar_getguidancename(void);
const char *vth_tbar_getstatusname(void);
const char *vth_tbar_getmessagename(void);
void vth_tbar_setsoftkeyqel(SKH_BAR *bar);
SKH_BAR *vth_tbar_getsoftkeyqel(void);

void *vth_tbar_getadm(void *userData);
void *vth_tbar_getFirstAdm(void);
void *vth_tbar_getLastAdm(void);
void *vth_tbar_getNextAdm(void *adm);
int32_t vth_tbar_getobjbid(PM_HWND window);
int32_t vth_tbar_getdxbid(PM_HWND window);
void *vth_tbar_gettlvUpdateHook(PM_HWND window);

// Where each shown element of the list goes around a frame rectangle
// (bottom-left origin, y up) with the running offsets left, bottom, right,
// top: out[i] for the i-th element from the first (hidden ones get an
// empty rectangle); at most `count` are written. The number of elements.
int vth_tbar_layout(VTH_TBAR_EL *first, const PM_RECT *frame, int32_t left, int32_t bottom, int32_t right,
                    int32_t top, PM_RECT *out, int count);
// Lays the shown elements out around the frame window (its position in its
// parent) and moves each on top, keeping its size. 0.
int vth_tbar_move(VTH_TBAR_EL *first, PM_HWND frame, int32_t left, int32_t bottom, int32_t right, int32_t top);
// Makes the primary frame recalculate its layout. 0.
int vth_tbar_refresh(void);

}  // extern "C"
