// Action texts of the right mouse button, popup menus at the pointer and
// ordinary dialog boxes run under the runtime's control.
//
// An action text starts with a letter and goes on with its argument:
// 'M'/'m' and 'P'/'p' model commands, 'U'/'u' a popup menu of an action
// list, 'g' a VEQ-Basic subroutine, 'k' a key "type/value" (the type at
// most 20 digits), 't' a tooltip text. A text beginning with '%' is first
// resolved as a field reference.
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

struct DbrAdm;
struct SKH_BAR;

// Shows a popup menu of the action list at the mouse pointer and dispatches
// messages until it ends; a soft key chosen in it reaches the keyboard
// queue as (28, 4, value). 1, or 0 when the list gives no bar.
int vth_popup_new(const char *directory, const char *actions);
// Deletes the popup's bar: 1 when there was one.
int vth_popup_delete(void);
// The popup's bar while it exists (null otherwise).
SKH_BAR *vth_popup_bar(void);
// The right mouse button: carries out the action of "%curr.RIGHTMOUSEACTION"
// (resolved with the dialogue buffer): 'U' a popup of the rest, 'M', 'P',
// 'g' and 'k' push the key they give into the keyboard queue as (28, type,
// value), 't' a tooltip on the primary window. 1 when an action was carried
// out, 0 for none (missing, empty, unresolved, another letter).
int vth_rmou_action(void);
// Reads a key text "type/value" (the type at most 20 digits, both at most
// 255; no value gives 0): true with the key.
bool vth_rmou_keyText(const char *text, uint8_t *type, uint8_t *value);

// A dialogue's box: an ordinary box (type 2) runs in dbox_execute, any
// other through the dialogue-model interpreter. Its result.
int skh_dbox_execute(DbrAdm *adm);
// The request loop of an ordinary box: serves the box's requests until it
// ends or the dialogue changes (2).
int dbox_execute(DbrAdm *adm);
// One action text of a box's control (request kind 1), resolved in the
// box's buffer: a key it gives is handed back to the box (its request's
// key), 'U' pops up a menu; 2 when the box is to end, else 0.
int dbox_action(DbrAdm *adm, const char *text);
// The text resolved as a field reference against the box's buffer when it
// begins with '%', else the text itself (null for an unresolved reference).
const char *dbox_getText(const char *text, TLV_ADM *buffer);

}  // extern "C"
