// Ruler sections (type 4): one line that sets the margins and tab stops of
// the text sections below it. The line shows a scale of the columns with
// '(' ')' ('{' '}', '[' ']' for the other margin kinds) at the margins and
// '*' at the tab stops. A valid line becomes the current ruler, which the
// text section editor reads; the ruler it replaces becomes the previous one.
// In page descriptions and dialogue data a ruler is the two texts "ma"
// (margin positions) and "tp" (tab positions), counted from 1.
#pragma once

#include <cstdint>

#include "veq/ssm_rec.h"
#include "veq/tse.h"

extern "C" {

// The editor's record of one ruler section (the section's editor_data).
struct Rle_Sect {
  uint16_t len;       // characters of the two lines
  char *saved_line;   // the last accepted line (len + 1 bytes)
  char *work_line;    // the line being edited (len + 1 bytes)
  char *disp;         // the line drawn: saved_line or work_line
  uint16_t accepted;  // 1: validated and made the current ruler
};

// Row 4 of the section-editor table.
extern const SSM_EOPS rle_ftab;

// Builds the start rulers ("Rulle": margins 1 and 77, tabs 5 .. 75;
// "ruler2" empty) and hands the current one to the text section editor: 0.
int rle_init(void);
// Frees the rulers: 0.
int rle_kill(void);
int rle_open(void);
int rle_close(void);
int rle_deatt(SSM_SD *sd, TLV_ADM *dial);
// A new ruler section of the block's sec_width (78 when 0) drawn from the
// current ruler: 0, 51 without memory (no record stays).
int rle_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *objName);
// The saved line becomes the current ruler again: 0, 90 when it is invalid.
int rle_oldsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd);
// Draws the line in the ruler attribute: 0.
int rle_displ(SSM_SD *sd, int first, int count);
// The input loop: the block's rc. Without a block: the column of the first
// '(' of the saved line, 0 when there is none.
int rle_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
// sub_fun 8: the default ruler of sec_width; else the ruler of the 0xD41A
// sub-buffer of db: rle_uded's result, 90 without the sub-buffer.
int rle_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
int rle_delete(SSM_SD *sd);
// Writes "ma" and "tp" of the saved line: 0, 90 when a list passes 253
// characters (nothing written).
int rle_pded(SSM_SD *sd, TLV_ADM *buf);
// Loads the line from "ma" and "tp": 0, 51 without memory, 90 when an item
// is missing, holds no numbers or gives no valid ruler.
int rle_uded(SSM_SD *sd, TLV_ADM *buf);

// The current and the previous ruler (either out pointer may be null): 0.
int rle_rlinfo(const veq::tse::Ruler **cur, const veq::tse::Ruler **prev);
// Checks line (a '*' outside the margins is replaced by the scale) and, when
// valid, makes it the current ruler: 1 valid (at once when rec is accepted),
// 0 not (both rulers unchanged). sd may be null.
int rle_valid(char *line, Rle_Sect *rec, SSM_SD *sd);
// The section's two lines from the current ruler: 0 or 51.
int rle_buildrul(SSM_SD *sd);
// Puts the scale character of the 0-based position at *at; draws it when the
// section is shown.
void rle_fill(SSM_SD *sd, char *at, int pos);
// The scale character of a 0-based position.
char rle_scale(int pos);
// Reads a key and gives its function code.
int rle_gfunc(KOZ_PB *pb, TLV_ADM *dial, SSM_SD *sd);
// Shows the function-key texts of the editor's keys: 0.
int rle_xfkt(SSM_SD *sd);
// Runs one function of the input loop on the work line: -1 when input goes
// on, else the code that ends it (the block's rc is set). cursor, left and
// right are the cursor column and the columns of the margins.
int rle_efunc(KOZ_PB *pb, SSM_SD *sd, int code, int *cursor, int *left, int *right);

}  // extern "C"
