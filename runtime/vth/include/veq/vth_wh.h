// Window requests of creators and plain windows: numbered creator windows
// (list windows with a line store that remembers every character and
// attribute written, so that they can be redrawn at any time), the primary
// window's last line and two views of the current creator window.
//
// Requests come in a parameter block (veq/hoi_pb.h) through the window
// handler's send (main function 0x4005) or receive (key reading),
// sub-function 0x80000000 or 0x40000000: the request code in rc, the window
// id (16 bits) in zdl_task_id with the 4-byte attribute behind it, line and
// column in cur_row and cur_col, sizes in sec_len and sec_width, the text
// length in sec_mlen, exit_no non-zero for text without control codes.
// Items of the request: 0xC714 a title, 0xC715 (else 0xC407) the text,
// 0xD409 a key table. Window ids: > 0 the creator window of that number
// (line offset 1), 0 the current creator window (the same offsets), -1/-2 the primary window (its last line), -3 the current
// creator window at column offset 38 with a remembered cursor and
// attribute, -4 the same at offset 0, other negative ids the current
// creator window at line offset 1.
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"
#include "veq/tlv.h"
#include "veq/vth.h"

extern "C" {

enum : int32_t { VTH_WH_MAXLINES = 201, VTH_WH_WIDTH = 256, VTH_WH_TABLE = 202 };

struct VTH_WHWIN;

// Runs one request; the result, also stored in rc (requests 11 and 21 put
// theirs into ext_rc and leave rc). 28 when no window is found (except for
// open), 95 when a display request has no text.
int vth_whacc(KOZ_PB *pb, TLV_ADM *request);
// Writes length characters at (line, col) of the creator window (-1: the
// cursor's line or column) with its current attribute, into the window and
// its line store; cells outside the store's lines and 256 columns are not
// stored.
int vth_whge(VTH_WHWIN *win, int32_t line, int32_t col, const char *text, int32_t length);
// Blanks a block (clamped to the line count and width) in the window and
// its line store.
int vth_whbc(VTH_WHWIN *win, int32_t l0, int32_t c0, int32_t l1, int32_t c1);
// Redisplay callback of creator windows (user1 the creator window): writes
// the stored cells back in runs of equal attribute. 0.
int vth_whre(VTH_LS *ls, int32_t firstLine, int32_t lastLine, int32_t firstCol, int32_t lastCol, intptr_t win,
             intptr_t, intptr_t);

// For tests and tools: the creator window of a number (null when none),
// its list window, its line count, and one stored cell (0 for an empty or
// unknown cell).
VTH_WHWIN *vth_whfind(int32_t number);
VTH_LS *vth_whls(VTH_WHWIN *win);
int32_t vth_whlines(VTH_WHWIN *win);
int vth_whcell(VTH_WHWIN *win, int32_t line, int32_t col, uint32_t *ch, uint32_t *attr);
// Closes every creator window (the handler's kill).
void vth_whcloseAll(void);

}  // extern "C"
