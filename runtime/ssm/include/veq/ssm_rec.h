// Section manager records: forms, pages and sections of a dialogue, the
// manager's state record and the section-editor table.
//
// A dialogue (HOI_DD) holds its forms in `sections`, sorted by form number;
// a form holds its pages in order; a page holds its sections in display
// order and, in a list of their own, its rulers (type 4). Every list is a
// ring through a head link (COM_LINK); the record's link is its first
// member. Records come from fixed-block pools of the common library
// (forms 10 then 5, pages 10 then 5, sections 30 then 10), made on first use
// and released at the manager's kill. They live in the memory of the process
// only.
//
// Page coordinates: rows count from 0 at the top of the page; a visible
// section covers rows `row` to `row` + `rows` - 1. The first `top_rows`
// rows of a page are fixed at the top of its list window, the last
// `bottom_rows` at the bottom; the body between scrolls. The body in view
// runs from page row top_rows + first to end - 1. Window lines: a header row
// is its own line; a footer row r is line r + lines - rows; a body row r is
// line r - first while that lies between the fixed lines.
#pragma once

#include <cstdint>

#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/lst.h"
#include "veq/tlv.h"

extern "C" {

struct VTH_LS;
struct VTH_FIELD;
struct SSM_PD;
struct SSM_FD;
struct SSM_SD;

// Section types (the row of ssm_etab).
enum : uint8_t {
  SSM_DATA = 0, SSM_PLAIN = 1, SSM_LIST = 2, SSM_TEXT = 3, SSM_RULER = 4, SSM_BAR = 5, SSM_EMPTY = 6,
  SSM_ESIZ = 7,
};

// Placements.
enum : uint8_t { SSM_TOP1 = 1, SSM_TOP2 = 2, SSM_BODY = 17, SSM_TEMP = 18, SSM_BOTTOM = 40 };

// Display states.
enum : uint8_t { SSM_NOTSHOWN = 0, SSM_SHOWN = 1, SSM_PAINTING = 2, SSM_REPAINT = 3 };

// Section flags (`sd_flags`) and second flags (`sd_flags2`).
enum : uint8_t {
  SSM_SDF_FIRSTSCROLL = 0x01, SSM_SDF_KEEPOBJ = 0x20, SSM_SDF_NOWRITE = 0x40, SSM_SDF_KEEP = 0x80,
  SSM_SDF2_BYCOLS = 0x01, SSM_SDF2_NOINPUT = 0x02, SSM_SDF2_BYROWS = 0x04, SSM_SDF2_HIDDENFORM = 0x08,
};

// Page layout flags.
enum : uint16_t { SSM_PL_REPOS = 1, SSM_PL_FULL = 2 };

struct SSM_SD {
  COM_LINK link;        // in the page's section list or ruler list (first)
  SSM_PD *pd;
  uint16_t seq_no;      // 1 .. 32,766, unique in the dialogue
  uint16_t row, col;    // first page row and page column
  uint16_t rul_no;      // sequence number of the governing ruler, 0 none
  uint16_t shown;       // rows that have lines in the window
  uint8_t type;
  uint8_t attached;
  uint32_t stamp;
  char name[33];
  uint8_t state;        // display state
  uint8_t input_prot;
  uint8_t fixed_ruler;  // not shown or hidden by the ruler toggle
  uint8_t visible;
  uint8_t growable;
  uint16_t rows, cols, max_rows;
  uint8_t exp;          // 1 may change its height, 2 fixed
  uint8_t place;
  uint8_t sd_flags;
  uint8_t sd_flags2;
  void *editor_data;
  TLV_ADM *infb;        // field-input buffer ("sectattr" while attached)
};

struct SSM_PD {
  COM_LINK link;        // in the form's page list (first)
  COM_LINK sects;       // sections in display order
  COM_LINK rulers;      // ruler sections
  SSM_SD *attached;
  SSM_SD *cur_ruler;
  SSM_SD *cur_sect;
  SSM_FD *fd;
  uint16_t rows, cols;
  uint16_t top_rows, bottom_rows;
  uint16_t first, end;  // body in view: page rows top_rows + first .. end - 1
  uint16_t prev_first;
  SSM_SD *first_sd;     // first section in view
  uint16_t ruler_lines; // ruler rows inserted in the window
  uint16_t layout;      // SSM_PL_*
  uint32_t stamp;
};

struct SSM_FD {
  COM_LINK link;        // in the dialogue's form list (first)
  COM_LINK pages;
  SSM_PD *cur_page;
  SSM_PD *shown_page;
  HOI_DD *dlg;
  int16_t form_no;      // -1 at allocation, 0 the root form
  VTH_LS *lwin;         // list window
  VTH_LS *fwin;         // view (frame) window
  char *title;
  uint16_t lines, cols;
  uint16_t top_lines, bottom_lines;
  uint16_t req_lines, req_cols, pos_row, pos_col;
  uint32_t stamp;
  uint8_t show;         // 0: the form is not displayed
  char *font;
  uint32_t wflags;
};

// Editor operations of a row of ssm_etab, in slot order.
struct SSM_EOPS {
  int (*init)(void);
  int (*kill)(void);
  int (*open)(void);
  int (*close)(void);
  int (*newsec)(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *objName);
  int (*deatt)(SSM_SD *sd, TLV_ADM *dial);
  int (*oldsec)(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd);
  int (*displ)(SSM_SD *sd, int first, int count);
  int (*receiv)(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
  int (*send)(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial);
  int (*del)(SSM_SD *sd);
  int (*pded)(SSM_SD *sd, TLV_ADM *buf);
  int (*uded)(SSM_SD *sd, TLV_ADM *buf);
  int (*ptunit)(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int kind);
  int (*ue1_3)(SSM_SD *sd, TLV_ADM *buf);
};

// A row: operations and the sizes used when the parameter block gives 0.
struct SSM_EROW {
  const SSM_EOPS *ops;
  uint16_t grow, rows, max_rows, width;
};

// The manager's state (ssm_cur points to it).
struct SSM_CUR {
  void *skq[SSM_ESIZ];  // soft-key queue (SKH_BAR) per section type
  HOI_DD *attaching;    // the dialogue that holds the attached section
  int16_t fkt_type;     // section type whose function-key texts are on show, -1 none
  uint16_t max_lines;   // 32,767
  uint16_t max_fixed;   // 24
  int16_t pend_row, pend_col;  // cursor waiting for the next key read, -1 none
  void *fpool, *ppool, *spool;
};

extern SSM_CUR *ssm_cur;

// ---- Section-editor table (ssm_etab.cpp) -----------------------------------
const SSM_EROW *ssm_etab(int type);
// Replaces a row (null: the built-in row again): 0, or 99 for a type out of
// range. For tests and for the editors that later replace a least form.
int ssm_esetrow(int type, const SSM_EROW *row);
// The do-nothing editor of the empty type: init .. close 0, the others 99.
extern const SSM_EOPS ssm_noedit;
// An editor every operation of which answers 0: a base for programs and
// tests that put an editor of their own in a row (copy it, set displ).
extern const SSM_EOPS ssm_zeroedit;

// ---- Small services (ssm_util.cpp) -----------------------------------------
int ssm_adfunc(int slot);
int ssm_edfunc(int slot, HOI_DD *dd);
int ssm_cfps(HOI_DD *dd, SSM_FD **fd, SSM_PD **pd, SSM_SD **sd);
SSM_FD *ssm_fdsrch(HOI_DD *dd, int n);
SSM_SD *ssm_sdsrch(HOI_DD *dd, int seq);
SSM_SD *ssm_sdget(SSM_PD *pd, int row);
SSM_SD *ssm_grd(SSM_SD *sd);
SSM_SD *ssm_sdname(HOI_DD *dd, const char *name, int kind);
SSM_SD *ssm_nxtsec(int reach, SSM_FD *fd, SSM_PD *pd, SSM_SD *sd);
SSM_SD *ssm_presec(int reach, SSM_FD *fd, SSM_PD *pd, SSM_SD *sd);
SSM_FD *ssm_fdallc(void);
SSM_PD *ssm_pdallc(void);
SSM_SD *ssm_sdallc(void);
void ssm_fdins(HOI_DD *dd, SSM_FD *fd);
void ssm_pdins(SSM_FD *fd, SSM_PD *pd);
void ssm_pdfree(SSM_PD *pd);
void ssm_sdfree(SSM_SD *sd);
void ssm_fdfree(SSM_FD *fd);
int ssm_ddkill(HOI_DD *dd);
int ssm_fdkill(SSM_FD *fd);
int ssm_pdkill(SSM_PD *pd, SSM_SD *after);
int ssm_seqno(HOI_DD *dd);
// The lowest form number from 1 upward behind the unbroken run of used ones.
int ssm_freefno(HOI_DD *dd);
TLV_ADM *ssm_infb(SSM_SD *sd, int create);
const char *ssm_gtitle(HOI_DD *dd);
int ssm_wtitle(SSM_FD *fd, const char *text);
void ssm_ftitle(SSM_FD *fd);
int ssm_eskh(SSM_SD *sd, int level, const char *name, const char *data, const char *action);
int ssm_xfkt(SSM_SD *sd, TLV_ADM *text, int a, int b);
int ssm_refkt(void);
int ssm_sfod(SSM_SD *sd);
int ssm_date(void);
int ssm_scls(SSM_PD *pd, int row);
int ssm_pded(SSM_SD *sd, TLV_ADM *buf);
int ssm_uded(int type, SSM_SD *a, TLV_ADM *b);
int ssm_ue1_3(int type, SSM_SD *a, TLV_ADM *b);
// First section / next section of a page's list (null at the end).
SSM_SD *ssm_first(COM_LINK *head);
SSM_SD *ssm_last(COM_LINK *head);
SSM_SD *ssm_next(SSM_SD *sd);
SSM_SD *ssm_prev(SSM_SD *sd);
SSM_PD *ssm_firstpd(SSM_FD *fd);
SSM_PD *ssm_nextpd(SSM_PD *pd);
SSM_FD *ssm_firstfd(HOI_DD *dd);
SSM_FD *ssm_nextfd(SSM_FD *fd);
// The list a section belongs in (rulers apart).
COM_LINK *ssm_sdlist(SSM_SD *sd);
// The dialogue buffer "dial" of the current dialogue.
TLV_ADM *ssm_dial(void);

// ---- Attaching, detaching, deleting (ssm_sect.cpp, ssm_del.cpp) ------------
SSM_SD *ssm_anew(KOZ_PB *pb, HOI_DD *dd, int type);
SSM_SD *ssm_aold(KOZ_PB *pb, HOI_DD *dd);
int ssm_deatt(HOI_DD *dd, SSM_SD *sd);
int ssm_dett(HOI_DD *dd);
int ssm_fdcur(SSM_FD *fd);
void ssm_sdins(SSM_PD *pd, SSM_SD *sd, SSM_SD *after);
int ssm_sddel(int mode, SSM_SD *sd);
int ssm_pddel(int mode, SSM_PD *pd);
int ssm_fddel(int mode, SSM_FD *fd);
int ssm_dlname(const char *name);
void ssm_ard(SSM_SD *ruler);

// ---- Display, layout and rulers (ssm_disp.cpp, ssm_lay.cpp) -----------------
int ssm_displ(HOI_DD *dd, int row);
// The list window's paint routine for window lines r0..r1, columns c0..c1
// of the form fd: 0, or the first error of an editor's displ (which stops).
int ssm_redisp(VTH_LS *ls, int32_t r0, int32_t r1, int32_t c0, int32_t c1, intptr_t fd, intptr_t,
               intptr_t);
int ssm_red0(void);
int ssm_adls(SSM_PD *pd);
int ssm_szrls(SSM_PD *pd, int mode, int n, int line);
void ssm_mvls(SSM_SD *sd, int row, int mode);
int ssm_vtr(int scroll, SSM_FD *fd, SSM_PD *pd, SSM_SD *sd, int row);
int ssm_viwi(SSM_SD *sd, int row, int col, int lastCol);
void ssm_rasd(SSM_PD *pd);
void ssm_drpos(SSM_PD *pd);
void ssm_dnos(SSM_PD *pd);
int ssm_trul(void);
int ssm_sdmove(SSM_SD *sd);
int ssm_gpos(SSM_SD *sd, SSM_SD **out, int *row, int *col);
// Has the section's editor paint rows (display state 2 or 3 meanwhile, then
// 1; 0 on error): the editor's result.
int ssm_paint(SSM_SD *sd, int first, int count, uint8_t state);

// ---- Section display services of the editors (ssm_serv.cpp, ssm_szh.cpp) ---
int ssm_geds(SSM_SD *sd, int row, int col, const char *text, uint16_t length);
int ssm_blcl(SSM_SD *sd, int r0, int c0, int r1, int c1);
int ssm_blat(SSM_SD *sd, int kind, int r0, int c0, int r1, int c1, uint32_t attr);
int ssm_rgcl(SSM_SD *sd, int r0, int c0, int r1, int c1);
int ssm_rgat(SSM_SD *sd, int kind, int r0, int c0, int r1, int c1, uint32_t attr);
int ssm_blsc(SSM_SD *sd, uint16_t dir, uint16_t count, int r0, int c0, int r1, int c1);
int ssm_adse(SSM_SD *sd, int r0, int c0, int r1, int c1);
int ssm_szh(SSM_SD *sd, int16_t n, int at);
int ssm_szw(SSM_SD *sd, int16_t n);
int ssm_abwi(SSM_SD *sd, int row, int col);
uint8_t *ssm_bpcu(uint8_t *buf, SSM_SD *sd, int row, int col);
// Key reads in the section's window (vth_kack, vth_kadr, vth_kgchar) with the
// read's key-type mask and function-key table. Without a list window each
// answers key type 8 with key value 5 (end of input); ssm_kadr stores them in
// the record's first two bytes.
int ssm_kack(SSM_SD *sd, int row, int col, int32_t mask, uint16_t tableLength, const uint8_t *table,
             uint8_t *keyType, uint8_t *keyVal);
// The record's row and column count from the section's first row and column.
VTH_FIELD *ssm_kadr(SSM_SD *sd, VTH_FIELD *record, int32_t mask, uint16_t tableLength, const uint8_t *table);
// ssm_kgchar takes vth_kgchar's arguments (the object whose subroutines run).
int ssm_kgchar(SSM_SD *sd, int32_t mask, int32_t tableLength, const uint8_t *table, TLV_ADM *object,
               uint8_t *keyType, uint8_t *keyVal);
int ssm_bord(SSM_SD *sd, int top, int bottom);
int ssm_ewsize(SSM_SD *sd, uint16_t lines, uint16_t cols);
int ssm_oplb(uint32_t flags, SSM_SD *sd);
int ssm_edispl(SSM_SD *sd);
int ssm_fzero(int mode, HOI_DD *dd);

}  // extern "C"
