// Plain-row sections (type 1): a block of free text lines in a form, one
// text row per section row, sent in by the dialogue and handed back as one
// text (rows separated by newlines, item 0xC715 of the call's data).
//
// Each section keeps its rows in a row store: a TLV buffer in which row r
// is the text item 0xCF00 named "%04d" of r, its text followed by a newline.
// The rows are contiguous from row 0; the highest row is the largest number
// an item's name gives. One section at a time is attached; its store is the
// editor state's store. In the page description a section is the
// constructor 0xD402 with the named constructor "d" of its presentation
// attributes and the text unit "tu": every row's text followed by the three
// bytes 31, '5', 10.
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/vth_key.h"

extern "C" {

// The editor's state: one record for the runtime, made by pse_init.
struct PSE_CUR {
  SSM_SD *sect;          // section of the current receive or send
  TLV_ADM *store;        // row store of the attached section, null none
  KOZ_PB *pb;            // parameter block of the current receive or send
  TLV_ADM *data;         // data buffer of that call
  int16_t cur_row, cur_col, in_col;
  char *rowbuf;          // row edit buffer: rowbuf_size + 1 bytes
  int16_t modified;      // 1 once a row was changed since the attach
  int32_t rowbuf_size;   // customizing "ps1", at least 100
  VTH_FIELD frec;        // the field read of the row being edited
};
extern PSE_CUR *pse_cur;

// A section's record (its editor_data).
struct PSE_SR {
  TLV_ADM *store;
  uint16_t att_rows;  // rows when made or last attached
  uint16_t in_col;    // input start column
};

// The line end of a text unit: 31, '5', 10.
extern const char pse_hel[3];

// Row 1 of the section-editor table.
extern const SSM_EOPS pse_ftab;

// Makes the state and the row buffer ("ps1" bytes, 100 at least and for a
// text that is no number): 0, or 51. pse_kill frees both: 0.
int pse_init(void);
int pse_kill(void);
int pse_open(void);
int pse_close(void);
// A new section: its record and row store (51 without memory), attached;
// "!modified" "+0"; sizes from the block: max_rows 9,999 when sec_mlen is 0
// or above 9,999, rows from a non-zero sec_len, cols sec_width cut to the
// row buffer's size (78 for 0); the block's cur_row and cur_col 1. 0.
int pse_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *objName);
// Detaches: rows from max_rows on are deleted, a section that may change
// height (exp 1) shrinks to its rows (an empty one keeps its height), the
// store shrinks back, "_overflow" goes off, "_edit1".."_edit4" leave
// "skey". 0.
int pse_deatt(SSM_SD *sd, TLV_ADM *dial);
// Attaches an existing section again: "!modified" "+0". 0.
int pse_oldsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd);
// Draws up to count rows from first (the last row: max_rows - 1 for a fixed
// section, else the highest row). 0.
int pse_displ(SSM_SD *sd, int first, int count);
// Input from the section and the text handed back (item 0xC715 of db). The
// operator edits one row at a time; keys of type 8 move between rows and
// columns (1 up, 2 down, 3/4 tab stops, 10/11 row end and start, 12/13
// first and last row), end the input (5 with 0, 14 with 3), restore (7),
// undo (9) or leave (15) a row, open a new line (17), delete (21), insert
// (22), copy (23) and paste (24) rows through the clipboard. sub_fun bit 1
// only hands back; bit 2 ends with 4 when a changed row is left; 0x20000000
// leaves row operations to the dialogue (they end the input). rc on entry
// 4 resumes, 6 acknowledges first, 7 ends on the next key. The hand-back:
// all rows (0x4; 9 when rows lie past max_rows), the clipboard's text
// (0x08000000) or the cursor row. The result, also in the block's rc: 0,
// 3, 4, 9, 11 (no input taken or nothing to hand back), 41 cancelled, 51.
int pse_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
// The input and the text hand-back of pse_receiv, on pse_cur.
int pse_reinp(void);
int pse_remem(void);
// One row read in the field-read record (read-only: no typing).
int pse_rerow(SSM_SD *sd, VTH_FIELD *frec, int readOnly);
// Kind 1 loads row r into pse_cur's field record, kind 2 stores the
// record's text as row r when it was changed: 0 or 51.
int pse_rfkpb(int kind, int row);
// Waits for an acknowledgement: 41 when the operator cancels, else 0.
int pse_kack(SSM_SD *sd);
// A section that may change height gives back the lines below the cursor,
// its rows and its height at the attach.
void pse_dofl(void);
// The clipboard's text as row r: 1, or 0 when it holds no text. pse_put:
// row r's text with its newline onto the clipboard (0 for a missing row).
int pse_get(int row);
int pse_put(int row);
// Puts text (item 0xC715 of db, lines at newlines) into rows: sub_fun 1
// appends, 2 overwrites from cur_row, 3 inserts before cur_row, 4 replaces
// all; bit 0x100 with bit 4 clears the section, without it deletes the row
// at cur_row. Bit 0x40000000 sets the input start column from cur_col (alone
// it does nothing else). A row takes at most 1,023 characters of its line:
// tabs to the next fifth column, controls '?'. sec_len: the rows. 0; 95 no
// text item; 90 another sub_fun or deleting in an empty section; 51 a row
// that cannot be written.
int pse_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
// Closes the row store and frees the record: 0.
int pse_delete(SSM_SD *sd);
// Writes the section into a page description: the constructor 0xD402 with
// "d" (its attributes) and, when it has rows or is fixed, "tu". 0 or 51.
int pse_pded(SSM_SD *sd, TLV_ADM *buf);
// Reloads rows from the text unit "tu" of buf (none: 0): 0 or 51.
int pse_uded(SSM_SD *sd, TLV_ADM *buf);
// Writes the text unit as one item of the type (and name, for a named
// type): 0 or 51.
int pse_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int kind);
// Reloads rows from the older form: the items of the named constructor
// "i" of buf are copied into the row store (none: 0): 0 or 51.
int pse_ue1_3(SSM_SD *sd, TLV_ADM *buf);

// Row operations.
// The highest row of the section's store, -1 when it has none.
int pse_mxrow(SSM_SD *sd);
// Draws one row at column 0 (nothing past max_rows or for an empty row): 0.
int pse_wrow(SSM_SD *sd, int row);
// Inserts an empty row a (the rows from a move up by one): 0, or 51.
int pse_irow(SSM_SD *sd, int row);
// Deletes row a (the rows behind it move down by one): 0.
int pse_drow(SSM_SD *sd, int row);
// Makes the missing rows 0 to a empty rows: 0, or 51.
int pse_fempty(SSM_SD *sd, int row);
// Appends the text unit's part of a row (its text and pse_hel) to the last
// item of buf: 0 or 51.
int pse_prow(SSM_SD *sd, int row, TLV_ADM *buf);
// Splits a text unit into rows 0, 1, ... (text behind the last line end is
// left out): 0 or 51.
int pse_utunit(SSM_SD *sd, const char *text);
// Writes row r from the text between start and end (end excluded): 0 or 51.
int pse_urow(SSM_SD *sd, int row, const char *start, const char *end);
// Tab stops every five columns: kind 3 the next stop after column x, kind
// 4 the stop before it (0 at least); other kinds 0.
int pse_tabpos(int x, int kind);

}  // extern "C"
