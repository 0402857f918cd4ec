// Printing of sections: the print job of the section manager (ssm_print is
// in veq/ssm.h). A job is opened (ssm_palloc, sub_fun bit 0x20; the mode is
// the sub-function's low four bits: 1 into the request buffer, 2 into the
// file the request's item 0xC704 names, 3 or 4 through the spool subroutine
// "VEQPRT.spool"), fed (ssm_pimage: 0x4000 the attached section, 0x4800 its
// dynamic fields, 0x1000 the current page of form form_no, 0x2000 all its
// pages) and released (ssm_prrel, bit 0x10). The print command is the
// block's rc at the call: 0 every section on a new page, 14 a new page when
// the section does not fit, 15 a page feed only.
//
// Print text: lines ended by a newline; a page feed is the character 12
// followed by the top lines as newlines. Print parameters come from the
// request's item 0xC705 (one line of up to 15 fields separated by blanks,
// "=" leaving a value; non-numeric values of the numeric fields leave it
// too) or item 0xD401 (a list of named items, all copied into "veqppar").
//
// Results: 0; 22 no section or form; 40 the print file cannot be made or
// written; 51 out of memory; 95 no file name; 97 wrong job state or a
// refused sub-function; 99 a mode or selection outside those.
#pragma once

#include <cstdint>

#include "veq/hoi_dd.h"

extern "C" {

struct SSM_SD;

// The print parameter record (one, cleared at start).
struct SSM_PP {
  uint8_t mode;        // 0 no job, 1 request buffer, 2 file, 3 spool
  uint8_t unit_kind;   // 2 section, 4 dynamic fields only
  int32_t command;     // the block's rc at the call
  int16_t cur_line;    // 1 is the first line of a page
  int16_t page_len;    // 0: no page breaks
  int16_t top_lines;   // empty lines after each page feed
  int16_t margin;      // left margin in columns
  int16_t copies;
  uint8_t flag;        // 0 for spooling
  int16_t cur_row, cur_col;
  int32_t xc;          // the spool subroutine's "xc", handed out as ext_rc
  uint8_t hidden;      // hidden sections are printed too
  uint8_t conv;        // line conversion with mode bit 0x10
  const char *spool_name;  // the spool file while a spool job is open
};

extern SSM_PP *ssm_pp;

int ssm_palloc(HOI_DD *dd);
int ssm_pimage(HOI_DD *dd);
int ssm_prrel(HOI_DD *dd);
// One section into lines (null: a page feed without top lines), flushed.
int ssm_prsec(SSM_SD *sd);
// A unit of length bytes into lines of the job's text (mode 1, or 17 with
// the conversion to the PC character set), padded to rows lines.
int ssm_ctunit(int mode, const char *unit, int32_t length, int rows);
// Page feed: 0 the character 12 and the top lines, 1 only the character, 2
// only the top lines; nothing with a page length of 0.
int ssm_f_feed(int kind);
// Appends the collected text to the file (file and spool jobs): 0 or 40.
int ssm_prbuf(void);

}  // extern "C"
