// Message line: row 2 of the runtime's handler table.
//
// Messages are small box windows over the dialogue, stacked newest first;
// each keeps its own copy of its text split into at most 30 lines of 32
// characters (and "..." when more remains). A message is acknowledged by a
// key read in its box, with the soft-key set "MLH_SK" shown there as push
// buttons. Guidance texts go to the guidance area of the primary window.
// When the tool bar shows messages or guidance, the texts go to item
// "guidance" of the tool bar's message or guidance buffer instead.
#pragma once

#include <cstdint>

#include "veq/hoi_func.h"

extern "C" {

struct HOI_DD;
struct MLH_BOX;  // one message box (opaque)
struct VTH_LS;
struct SKH_BAR;

enum : int {
  MLH_LINEWIDTH = 32,  // characters of a line
  MLH_MAXLINES = 30,   // lines before "..."
  MLH_ACKLEN = 52,     // bytes of the acknowledge key list
};

// The handler's operation table: init and kill com_nullf, open, close,
// receive, send, the count 6, and mlh_umera.
struct MLH_OTAB {
  HOI_HROW row;
  int count;
  int (*umera)(void);
};
const MLH_OTAB *mlh_otab(void);

// Handler operations. open empties the message list (0); close removes
// messages until none is left or the newest is being acknowledged (0).
int mlh_open(HOI_DD *dd);
int mlh_close(HOI_DD *dd);
// The acknowledgement request (sub_fun flag 0x2; else nothing, 0): with
// flag 0x400 the set name is the block's section name and the directory
// item 0xC704 of the request's data (90 over 82 bytes) or the dialogue's
// (47 none). The answer goes to key_type / key_val (bit 0x80 of the value
// cleared), the newest message is removed; 41 for key 3/0, else 0.
int mlh_receiv(HOI_DD *dd);
// sub_fun 0x80000000 redraws the newest message, flag 0x1 removes it;
// else the text is item 0xC706 (95 missing), the attribute item 0xC407
// (four bytes, most significant first; 1 missing), sub_fun the icon kind;
// the data is emptied and the text written (28 when that fails); flag 0x4
// sounds the alarm afterwards. 0.
int mlh_send(HOI_DD *dd);

// Shows text as the current message: the newest box gets the text (a first
// one is made when none is shown). 1, or -1 when no box could be made.
int mlh_write(uint32_t attr, const char *text, uint32_t icon);
// Makes a box (box null) or updates the given one: text (null: empty)
// copied and split, attribute and icon stored. A negative width or height
// takes the default for all of column 26, row 8, width 43, height lines + 8;
// else a negative column or row or a zero width or height takes its own.
// Position, size and title are used only when the box's window is made.
// The box, or null when memory fails.
MLH_BOX *mlh_box(MLH_BOX *box, const char *title, uint32_t attr, const char *text, uint32_t icon, int32_t col,
                 int32_t row, int32_t width, int32_t height);
// Draws a box (nothing without its window or while one is being drawn).
MLH_BOX *mlh_displ(MLH_BOX *box);
// Redraws the newest box. 0.
int mlh_redsp(void);
// Removes the newest message: 1 when there is none, 0 otherwise (also when
// it is being acknowledged, which leaves it in place).
int mlh_erase(void);
// The handler's further operation: the same as mlh_erase.
int mlh_umera(void);
// Waits until the operator answers the newest message with a key of the
// list: 28 and key 1/1 when there is no message; 0 with the key (a key of
// type 3 with value 7 or 10 and more, but not 24, is read over; value 50
// takes two entries of the key FIFO first); without the box's window one
// key read in the primary window, with bit 0x80 of its type set, and 28.
// level 0 is 3; a null set name is "MLH_SK" of the runtime's directory.
int mlh_ack(int32_t tableLength, const uint8_t *table, uint8_t *type, uint8_t *value, int level,
            const char *setName, const char *directory);
// Called by mlh_ack once the box's soft keys are in place and before the
// first key is read (the demo takes its pictures and presses buttons
// there). Installs hook (null: none) and returns the one before.
typedef void (*MLH_ACKHOOK)(MLH_BOX *box);
MLH_ACKHOOK mlh_ackHook(MLH_ACKHOOK hook);
// Shows a guidance text (null or empty: erases it): the result of the
// window handler's guidance, or 0.
int mlh_guid(const char *text);
// The guidance text last given to mlh_guid ("" when none).
const char *mlh_guidText(void);
// Blanks the current list window with attribute 1: 1, 0 without one.
int mlh_clline(void);

// The acknowledge key list of the receive operation (MLH_ACKLEN bytes).
const uint8_t *mlh_acklist(void);

// For callers and tests: the newest box's text ("" when none), its lines
// and line count, the number of boxes, the box at n (0 newest), its
// window, its soft-key bar, how many texts were written and how often the
// line was cleared or a message removed since the process began.
const char *mlh_text(void);
// The text last given to mlh_write, kept after its message is removed.
const char *mlh_lastWritten(void);
int mlh_count(void);
MLH_BOX *mlh_boxAt(int n);
int mlh_lineCount(const MLH_BOX *box);
const char *mlh_line(const MLH_BOX *box, int n);
const char *mlh_boxText(const MLH_BOX *box);
VTH_LS *mlh_boxWindow(const MLH_BOX *box);
SKH_BAR *mlh_boxBar(const MLH_BOX *box);
void mlh_boxPlace(const MLH_BOX *box, int32_t *col, int32_t *row, int32_t *width, int32_t *height);
int mlh_writeCount(void);
int mlh_clearCount(void);

}  // extern "C"
