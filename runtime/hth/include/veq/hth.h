// Help: row 6 of the runtime's handler table.
//
// A help is either a help text in a small window at the bottom of the
// screen with the soft-key set "HTH_SK" as push buttons, or a help section
// of a help document attached in a help dialogue of its own, in which the
// operator moves up and down. At most one help is shown; every new help
// first removes the one before. "ht1" is the title of both, "ht2" the text
// shown when none is given or the section cannot be attached.
#pragma once

#include <cstdint>

#include "veq/hoi_func.h"

extern "C" {

struct HOI_DD;
struct KOZ_PB;
struct VTH_LS;

struct HTH_GLOB {
  KOZ_PB *pb;       // the help dialogue's parameter block, or null
  VTH_LS *window;   // the help window (a list), or null
  int dialogueOpen; // 1 while the help dialogue is open
  int windowOpen;   // 1 while the help window is open
};
// The help record (set by hth_init).
extern HTH_GLOB *hth_glob;

// Operation table: init hth_init, kill, open and close com_nullf, receive
// com_nimpl, send hth_send; the count 6.
struct HTH_OTAB {
  HOI_HROW row;
  int count;
};
const HTH_OTAB *hth_otab(void);

int hth_init(HOI_DD *dd);
// Removes the current help: 0, or the result of closing the help dialogue.
int hth_erase(void);
// Shows a help text (null: "ht2") and waits for a key of its table: the key
// through the outputs; 3 for value 15, 41 for 3/0, 28 without a window,
// else 0.
int hth_dmlin(const char *text, uint8_t *type, uint8_t *value);
// Shows section sec of document doc in the help dialogue and lets the
// operator move in it until another key: the key through the outputs; 3 for
// value 15, 41 for 3/0, else 0. A section that cannot be attached shows
// "ht2" instead (hth_dmlin).
int hth_ddsec(HOI_DD *dd, const char *sec, const char *doc, uint8_t *type, uint8_t *value);
// Flag 0x1 removes the help; 0x400 a help section (document item 0xC704 or
// the dialogue's directory: 47 none, 51 no memory); else the help text item
// 0xC706 (95 missing). The request's data is emptied.
int hth_send(HOI_DD *dd);

// The cursor row of a help section of last + 1 rows after key 8/value:
// 1 up, 2 and 17 down, 12 first, 13 last; -1 for a key that ends the wait.
int hth_move(int row, int last, int value);
// The last help text shown (for tests and the demo).
const char *hth_text(void);

}  // extern "C"
