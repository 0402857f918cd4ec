// Graph-program debugger sessions (veqdecp2): one session per runtime
// window handler, one graph debugger per graph program being run, each
// showing its program in a debugger view of the graph editor and asked by
// the interpreter before every node. Handles and user pointers are
// pointer-sized; the functions are extern "C" and looked up or linked by
// name.
#pragma once

#include <cstdint>

#include "veq/pm.h"
#include "veq/sdp.h"

struct COM_DLL;
struct dec_ses_Adm;
struct dec_nsk_Adm;

extern "C" {

// A session whose debugger windows are children of `parent`; none without
// memory. The anchor block and the last value are kept, not used.
dec_ses_Adm *dec_ses_new(COM_DLL *context, PM_HAB hab, PM_HWND parent, intptr_t value);
// Destroys the session's graph debuggers and the session; 1.
intptr_t dec_ses_delete(dec_ses_Adm *session);
dec_ses_Adm *dec_ses_setUserPointer(dec_ses_Adm *session, void *pointer);
void *dec_ses_userPointer(dec_ses_Adm *session);
// The session's window object is never made: 0.
PM_HWND dec_ses_window(dec_ses_Adm *session);

// A graph debugger of the packed graph program, its window titled `title`
// (the routine's reference the interpreter passes); none without memory.
dec_nsk_Adm *dec_nsk_new(dec_ses_Adm *session, const SDP_ITEM *program, const char *title);
// 1 when it was in its session's list, else 0; destroyed either way.
intptr_t dec_nsk_delete(dec_nsk_Adm *debugger);
// Before each node: 105 ('i') run on at once; after a wait the developer's
// command (102 'f' step into, 104 'h' off, 105 'i' go, 107 'k' step), 2
// when the view's loop was told to quit, or a code given by dec_nsk_event
// during the wait (1 exit, 3 menu).
intptr_t dec_nsk_onStep(dec_nsk_Adm *debugger, const SDP_ITEM *node);
// Ends a running wait with the code: ged_deb_event's answer.
intptr_t dec_nsk_event(dec_nsk_Adm *debugger, intptr_t code);
dec_nsk_Adm *dec_nsk_setUserPointer(dec_nsk_Adm *debugger, void *pointer);
void *dec_nsk_userPointer(dec_nsk_Adm *debugger);
PM_HWND dec_nsk_window(dec_nsk_Adm *debugger);

}  // extern "C"
