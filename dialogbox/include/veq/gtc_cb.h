// The callback block that the runtime's graphic-tool step hands to a
// control plug-in (GTC_CB): sixteen procedures, in this order. Every one
// but the shortcut procedure takes the host handle first. The control
// plug-in reaches its form plug-in only through unpack, pack, remove and
// exchange, which the host forwards to the form plug-in's frmUnpack,
// frmPack, frmRemove and frmExchange.
//
// Pointer-sized throughout: the host handle, the packet, the form data and
// the blocks are addresses; results that carry one are intptr_t.
#pragma once

#include <cstdint>

#include "veq/pm_types.h"
#include "veq/sdp.h"

extern "C" {

typedef void *GTC_HOST;  // the host's handle of the step

struct GTC_CB {
  intptr_t (*window)(GTC_HOST host, PM_HWND hwnd);  // the plug-in's window was made
  intptr_t (*exit)(GTC_HOST host);                  // answers 1
  intptr_t (*cancel)(GTC_HOST host);                // answers 2
  intptr_t (*menu)(GTC_HOST host);                  // answers 3
  intptr_t (*click)(GTC_HOST host);                 // 4, or 0 when the step takes no click events
  intptr_t (*dclick)(GTC_HOST host);                // 5
  // frmUnpack(user data, packet, node, block): the form data of the node.
  void *(*unpack)(GTC_HOST host, SDP_ADM *packet, SDP_ITEM *node, void *block);
  // frmPack(form, user data, packet): 0 or the form plug-in's error.
  intptr_t (*pack)(GTC_HOST host, void *form, SDP_ADM *packet);
  intptr_t (*create)(GTC_HOST host, void *form);
  intptr_t (*copy)(GTC_HOST host, void *form);
  intptr_t (*remove)(GTC_HOST host, void *form);  // frmRemove(form)
  intptr_t (*consist)(GTC_HOST host, intptr_t value);
  // frmExchange(request); with no request the common-library context.
  intptr_t (*exchange)(GTC_HOST host, void *request);
  intptr_t (*dlgMessage)(GTC_HOST host, intptr_t message);
  // (Shift, Ctrl, Alt, character, function-key code): 0 or the value to report.
  intptr_t (*shortcut)(int shift, int ctrl, int alt, int character, int fkey);
  intptr_t (*help)(GTC_HOST host);  // answers 15
};

}  // extern "C"
