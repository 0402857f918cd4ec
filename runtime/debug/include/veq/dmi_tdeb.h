// The dialogue-model debugger: for every model it stops in, a list window
// with the model's whole step tree, a cursor on the current step,
// breakpoints on steps, and a wait for the developer's command before the
// interpreter goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {

struct DMI_STATE;
struct VTH_LS;

// Display flags of dmi_tdeb.
enum : int {
  DMI_TDEB_STOP = 1,     // stop and wait for a command
  DMI_TDEB_PLAIN = 4,    // plain characters instead of line graphics
  DMI_TDEB_SAVE = 8,     // save the cursor before moving it
  DMI_TDEB_RESTORE = 16, // restore the saved cursor
};

// type 0 shows the current step and, with DMI_TDEB_STOP, may stop there;
// 1 closes every window of the model; 2 shows the model after its last
// step; 3 opens the window when the model has none and waits without
// moving the cursor. skFile: the directory of the soft-key set "DEB_SK".
// 0, 51 when the rows cannot be had, 3 when the developer leaves with 8/15
// or the wait ends without a key.
int dmi_tdeb(int type, DMI_STATE *state, const char *skFile, int flags);
// The model-debugger key hook (window-handler event 23): 23 switches
// indicator 9 on, any other value toggles it. 1 while the debugger waits.
int dmi_ttog(int value);

// One model window, linked into the model state's list.
struct DMI_DEBWIN {
  DMI_DEBWIN *next, *prev;
  const uint8_t *steps;   // the model's step table (identity)
  VTH_LS *window;
  int32_t count;          // steps
  int16_t width;          // 2 x the greatest depth + 3
  std::vector<std::string> rows;       // width characters each
  std::vector<const uint8_t *> items;  // the step items
  int32_t curRow, curCol;
  uint16_t level;         // nesting level at which the window opened
};

// The step-tree routines (all 0 unless said).
int dmi_tgmax(DMI_DEBWIN *w, const uint8_t *start, const uint8_t *end);
int dmi_tgbuf(DMI_DEBWIN *w);
int dmi_tbmat(DMI_DEBWIN *w);
// The step letter / breakpoint mark of a row, null outside the rows.
char *dmi_tfp(DMI_DEBWIN *w, int row);
char *dmi_tbp(DMI_DEBWIN *w, int row);
// Closes one window record and returns the one in front of it.
DMI_DEBWIN *dmi_tclos(DMI_DEBWIN *w);
int dmi_tredr(DMI_DEBWIN *w, int plain);

// The step letter of a type (0 to 25), '@' outside.
char dmi_tletter(int type);

// Calls noted since the last clear (type and flags), for the
// interpreter's tests; an answer of 0 or more makes every later call give
// it without the debugger (-1: the debugger again).
int dmi_tdeb_count(void);
int dmi_tdeb_code(int i);
int dmi_tdeb_value(int i);
void dmi_tdeb_clear(void);
void dmi_tdeb_answer(int answer);

}  // extern "C"

// The rows as shown: plain ('/' as '|') or line graphics.
std::string dmi_trow(const DMI_DEBWIN *w, int row, int plain);
// The whole window of a model as plain text: tree, letters, identifiers at
// width + 1, comments at width + 12, and "end of model".
std::string dmi_ttext(const uint8_t *start, const uint8_t *end);
