// The plug-in controls' host interface: the callback block a host (the
// runtime's graphic-tool step, the graph-program debugger, a demo host)
// hands to a control plug-in (the graph control, the dialog-box editor)
// with its host handle, and the exchange record through which the graph
// control asks the host for a field's text. Declared here once, where the
// controls, their hosts and the form handlers behind procedures 6 to 12
// all see it. Handles and addresses are pointer-sized.
#pragma once

#include <cstdint>

#include "veq/sdp.h"

extern "C" {

// The host's data of one node (the form handler's; opaque to the control).
struct BFH_FORM;

// The exchange record (procedure 12 of the block; the form handler's
// frmExchange). The control sets result to 0 once per step before the
// step's first field (-1 itself when the block has no exchange procedure);
// 0 after the call means the host has filled the buffer.
struct BFH_EXCHANGE {
  int32_t mode;       // 0 asks for a text; anything else for nothing
  BFH_FORM *form;     // the step's data handle
  const char *field;  // the field definition's name: "Condition", "Comment" or "Subroutine"
  int32_t result;     // the status (-1 at first; 0 done)
  int32_t size;       // size of output (read as an unsigned 16-bit number); the control gives 256
  char *output;       // cleared first; always NUL-terminated within size
};

// The host handle and a step's data handle, as the host makes them.
typedef intptr_t GTC_HOST;
typedef intptr_t GTC_DATA;

// The callback block: sixteen procedures in this order, each taking the
// host handle first but the shortcut procedure; a null procedure is one the
// host does not provide. Procedures 6 to 12 reach the form handler
// (frmUnpack, frmPack, frmCreate, frmCopy, frmRemove, frmConsist,
// frmExchange); the graph control never calls 11, 13 and 14.
// Notification procedures (1 to 5 and 15) answer an event code: 0 none,
// 1 exit, 2 cancel, 3 menu, 4 click, 5 double click, 15 help; the control's
// modal loop calls them by number, so they must not depend on arguments.
struct GTC_CB;

// The entry points of a plug-in pair as the runtime calls them (a control
// DLL exports ctlCurrent ... ctlError, a form-handler DLL frmConsist ...
// frmExchange, each also found with a leading underscore). Handles,
// packets and arguments are pointer-sized; window handles 32 bits.
typedef intptr_t GTC_CTL;  // what ctlInit answered; 0: no control
typedef GTC_CTL (*GTC_CTLINIT)(const char *current, uint32_t parent, uint32_t owner, GTC_HOST host,
                               GTC_CB *callbacks, const char *title, long x, long y, long cx, long cy,
                               const char *workFile);
// Reason: 0 ended, 1 exit, 2 cancel, 3 menu, 4 click, 5 double click,
// 15 help, -1 failure, -2 ended by an event, -3 a key waits.
typedef intptr_t (*GTC_CTLEXECUTE)(GTC_CTL control, GTC_HOST host, GTC_CB *callbacks, SDP_ADM *contents,
                                   intptr_t active);
typedef intptr_t (*GTC_CTLEVENT)(GTC_CTL control, intptr_t event);
typedef intptr_t (*GTC_CTLEXIT)(GTC_CTL control);
typedef intptr_t (*GTC_CTLPACK)(GTC_CTL control, SDP_ADM *packet);  // 0 when packed
typedef intptr_t (*GTC_CTLUNPACK)(GTC_CTL control, SDP_ADM *packet);
typedef intptr_t (*GTC_CTLCURRENT)(GTC_CTL control);
typedef intptr_t (*GTC_CTLOBJTYPE)(GTC_CTL control);  // 2: the control keeps no objects
typedef intptr_t (*GTC_CTLERROR)(GTC_CTL control);
// Form entry points: up to four pointer-sized arguments (see GTC_CB).
typedef intptr_t (*GTC_FRMPROC)(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

struct GTC_CB {
  intptr_t (*window)(GTC_HOST host, uint32_t hwnd);                                  // 0
  intptr_t (*exit)(GTC_HOST host);                                                   // 1
  intptr_t (*cancel)(GTC_HOST host);                                                 // 2
  intptr_t (*menu)(GTC_HOST host);                                                   // 3
  intptr_t (*click)(GTC_HOST host);                                                  // 4
  intptr_t (*dclick)(GTC_HOST host);                                                 // 5
  GTC_DATA (*unpack)(GTC_HOST host, SDP_ADM *packet, SDP_ITEM *item, intptr_t value);  // 6
  intptr_t (*pack)(GTC_HOST host, GTC_DATA data, SDP_ADM *packet);                   // 7: not 0 when packed
  GTC_DATA (*create)(GTC_HOST host, uint16_t nid);                                   // 8
  GTC_DATA (*copy)(GTC_HOST host, GTC_DATA data);                                    // 9
  intptr_t (*remove)(GTC_HOST host, GTC_DATA data);                                  // 10
  intptr_t (*consist)(GTC_HOST host, GTC_DATA data);                                 // 11
  // 12: the form handler's request (the graph control's a BFH_EXCHANGE
  // record); with none the host answers its common-library context.
  intptr_t (*exchange)(GTC_HOST host, void *request);                                // 12
  intptr_t (*dlgmsg)(GTC_HOST host, intptr_t message);                               // 13
  // 14: (Shift, Ctrl, Alt, character, function-key code), one of the last
  // two 0; 0 for no shortcut, else the value to report.
  intptr_t (*scut)(int shift, int ctrl, int alt, int character, int fkey);          // 14
  intptr_t (*help)(GTC_HOST host);                                                   // 15
};

}  // extern "C"
